// The files the program keeps for all the clerks of a depot PC, and every file it replaces:
// made anew, a kept file is exactly as open as the database, whatever the creation mask of the
// clerk who makes it; a file replaced gives every user and group what the old one gave them;
// where that cannot be, nothing is written, and the refusal names the file and whose it is.
#include "platform/FileWrites.h"
#include "platform/IniFile.h"
#include "platform/PlainFile.h"
#include "support/AccessAcl.h"
#include "support/ChildProcess.h"
#include "support/CountedUsers.h"
#include "support/DepotUsers.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/FixedModes.h"
#include "support/FolderWatch.h"
#include "support/KeptFiles.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace AccessAcl;

// A user no database of the tests names but through its ACL (no such user need exist), and a group.
constexpr uid_t kSecondClerk = 4242;
constexpr gid_t kReaders = 4343;

// One way the program writes a file; "" when it was written, else what the writer says.
struct Writer {
    const char* name;
    std::function<QString(const QString& path)> write;
};

// A file of a name the program makes (PlainFile), written through as access opens it.
QString plainFile(const QString& path, PlainFile::Access access)
{
    FileWrites::TargetFile file;
    const PlainFile::Opened opened = PlainFile::open(file, path, access);
    if (!opened.ok())
        return opened.reason();
    return FileWrites::append(file, "eine Zeile\r\n").ok() ? QString() : QStringLiteral("nicht geschrieben");
}

QString replaced(const QString& path, bool foreign, bool replaceName, bool shared)
{
    FileWrites::Options options;
    options.foreign = foreign;
    options.replaceName = replaceName;
    options.shared = shared;
    return FileWrites::replaceFile(path, "neu", options).text;
}

// A settings write, with what its action was told where it failed.
QString settings(const QString& path, const QString& value = QStringLiteral("Deutsch"))
{
    IniFile::Action action;
    if (IniFile::writeString("Quorvel", "Sprache", value, path))
        return {};
    return action.failure() ? action.failure()->reason + QLatin1Char('|') + action.failure()->folder
                            : QStringLiteral("nicht geschrieben");
}

// Every writer of a file the program keeps for all clerks.
std::vector<Writer> keptFileWriters()
{
    return {
        {"the fetch's log", [](const QString& p) { return plainFile(p, PlainFile::Access::Rewrite); }},
        {"a copy kept of a fuel-data file", [](const QString& p) { return plainFile(p, PlainFile::Access::Make); }},
        {"a hand-over file", [](const QString& p) { return replaced(p, true, true, true); }},
        {"the invoice template", [](const QString& p) { return replaced(p, true, false, true); }},
        {"the settings", [](const QString& p) { return settings(p); }},
    };
}

// Every writer that replaces a file it does not make under a name of its own.
std::vector<Writer> replacingWriters()
{
    return {
        {"the settings", [](const QString& p) { return settings(p, QStringLiteral("Englisch")); }},
        {"a file written whole", [](const QString& p) { return replaced(p, false, false, false); }},
        {"an export", [](const QString& p) { return replaced(p, true, false, false); }},
        {"the invoice template", [](const QString& p) { return replaced(p, true, false, true); }},
    };
}

// What lies in folder but for the settings' lock files, which every user may lock.
QStringList filesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeIf([](const QString& name) { return name.endsWith(QLatin1String(".lck")); });
    return names;
}

QString thisUser()
{
    return jet::userName(::geteuid());
}

} // namespace

// A clerk whose creation mask opens his files to all (022), or shuts everybody else out (077),
// makes each file the program keeps for all clerks exactly as open as the database: its bits,
// its group and its ACL. Without a database the creation mask decides, as for any new file.
TEST(KeptFiles, AFileMadeAnewIsAsOpenAsTheDatabaseWhateverTheCreationMask)
{
    TempDir dir;
    const QString db = dir.file("Quorvel.MDB");
    PutFile(db, "Datenbank");
    struct Look {
        const char* name;
        mode_t mode;
        QByteArray acl;
    };
    std::vector<Look> looks = {
        {"the clerk's alone", 0600, {}}, {"his group's", 0660, {}}, {"read by his group", 0640, {}}, {"read by all", 0644, {}}};
    if (aclsTakenIn(dir.path()))
        looks.push_back({"shared through its ACL", 0660,
                         make({{kUserObj, 6}, {kUser, 6, kSecondClerk}, {kGroupObj, 4}, {kGroup, 4, kReaders}, {kMask, 6}, {kOther, 0}})});
    const QString file = dir.file("Quorvel.log");
    for (const Look& look : looks) {
        setLook(db, look.mode, look.acl);
        const DatabaseLookOf database(db);
        for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(0)}) {
            for (const Writer& writer : keptFileWriters()) {
                SCOPED_TRACE(testing::Message() << "a database " << look.name << ", creation mask " << std::oct << mask
                                                << ", " << writer.name);
                QFile::remove(file);
                const mode_t before = ::umask(mask);
                const QString told = writer.write(file);
                ::umask(before);
                EXPECT_EQ(told, "");
                EXPECT_EQ(LookText(file), LookText(db));
            }
        }
    }
    const DatabaseLookOf none({});
    for (const Writer& writer : keptFileWriters()) {
        SCOPED_TRACE(testing::Message() << "no database, " << writer.name);
        QFile::remove(file);
        const mode_t before = ::umask(022);
        const QString told = writer.write(file);
        ::umask(before);
        EXPECT_EQ(told, "");
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
    }
}

// A disk that keeps owners and modes but takes no ACL, under a database whose ACL lets in a
// second clerk: a file made there would shut him out, so it is not made, and nothing of it is
// left; what the clerk is told names the file and the database's owner. A database that names
// nobody in its ACL is shared on such a disk all the same.
TEST(KeptFiles, AFileThatCannotBeAsOpenAsTheDatabaseIsNotMade)
{
    TempDir dir;
    if (!aclsTakenIn(dir.path()))
        GTEST_SKIP() << "the file system of the test's folder takes no ACL";
    const QString db = dir.file("Quorvel.MDB");
    PutFile(db, "Datenbank");
    const QString file = dir.file("Quorvel.log");
    const DatabaseLookOf database(db);
    const AclsNotTaken noAcl;
    setLook(db, 0660, make({{kUserObj, 6}, {kUser, 6, kSecondClerk}, {kGroupObj, 6}, {kMask, 6}, {kOther, 0}}));
    const QString refused =
        QStringLiteral("Die Datei %1 kann nicht mit den Zugriffsrechten der Datenbank des Benutzers %2 angelegt werden")
            .arg(file, thisUser());
    for (const Writer& writer : keptFileWriters()) {
        SCOPED_TRACE(writer.name);
        const QString told = writer.write(file);
        // the settings' failure names its file itself: no folder is added
        EXPECT_TRUE(told == refused || told == refused + "|") << told.toStdString();
        EXPECT_EQ(filesIn(dir.path()), QStringList{"Quorvel.MDB"});
    }
    setLook(db, 0660);
    for (const Writer& writer : keptFileWriters()) {
        SCOPED_TRACE(testing::Message() << "a database of its group, " << writer.name);
        QFile::remove(file);
        EXPECT_EQ(writer.write(file), "");
        EXPECT_EQ(LookText(file), LookText(db));
    }
}

// Another clerk's program never finds a kept file made anew before it has the database's look:
// it is made without a name and named once it has the look. Where the disk makes no file
// without a name, or gives it none afterwards, it is made under its name, open to its maker
// alone until it has the look. Either way it ends as open as the database.
TEST(KeptFiles, AKeptFileMadeAnewHasItsLookBeforeItHasItsName)
{
    TempDir dir;
    const QString db = dir.file("Quorvel.MDB");
    PutFile(db, "Datenbank");
    setLook(db, 0640);
    const DatabaseLookOf database(db);
    const QString file = dir.file("Quorvel.log");
    struct Case {
        const char* name;
        std::optional<jet::PrivateFolder::Call> refused;
        QStringList seen;   // what is under the name each time a file made has no look yet
    };
    const Case cases[] = {
        {"the disk makes a file without a name", std::nullopt, {"nichts"}},
        {"the disk makes no file without a name", jet::PrivateFolder::Call::NamelessFile, {"0600"}},
        // the file without a name is given up, and one made under the name
        {"the disk gives a file without a name none", jet::PrivateFolder::Call::SecondName, {"nichts", "0600"}},
    };
    for (const Case& c : cases) {
        const jet::PrivateFolder::Refuses before = jet::PrivateFolder::setRefuses([&c](jet::PrivateFolder::Call call) {
            return c.refused && call == *c.refused ? EOPNOTSUPP : 0;
        });
        for (const PlainFile::Access access : {PlainFile::Access::Rewrite, PlainFile::Access::Make}) {
            SCOPED_TRACE(testing::Message() << c.name << (access == PlainFile::Access::Make ? ", a copy kept" : ", the log"));
            QFile::remove(file);
            QStringList seen;
            {
                const FolderWatch watch([&](const QString& path, jet::PrivateFolder::Step step) {
                    if (step != jet::PrivateFolder::Step::KeptFileMade)
                        return;
                    EXPECT_EQ(path, file);
                    struct stat st {};
                    seen << (::lstat(QFile::encodeName(file).constData(), &st) == 0
                                 ? QString::number(st.st_mode & 07777, 8).rightJustified(4, '0')
                                 : QStringLiteral("nichts"));
                });
                EXPECT_EQ(plainFile(file, access), "");
            }
            EXPECT_EQ(seen.join(' ').toStdString(), c.seen.join(' ').toStdString());
            EXPECT_EQ(LookText(file), LookText(db));
            EXPECT_EQ(FileBytes(file), "eine Zeile\r\n");
        }
        jet::PrivateFolder::setRefuses(before);
    }
}

// On a stick that keeps no owners and modes (exFAT), whoever reaches the stick reaches every
// file on it: a kept file is made there as the stick makes it, also where the database's ACL
// names a second clerk and its own disk takes no ACL.
TEST(KeptFiles, OnADiskWithoutOwnersAndModesAKeptFileIsMadeAsTheDiskMakesIt)
{
    TempDir dir;
    if (!aclsTakenIn(dir.path()))
        GTEST_SKIP() << "the file system of the test's folder takes no ACL";
    const QString db = dir.file("Quorvel.MDB");
    PutFile(db, "Datenbank");
    setLook(db, 0660, make({{kUserObj, 6}, {kUser, 6, kSecondClerk}, {kGroupObj, 6}, {kMask, 6}, {kOther, 0}}));
    const QString stick = dir.file("Stick");
    ASSERT_TRUE(QDir().mkdir(stick));
    const DatabaseLookOf database(db);
    const AclsNotTaken noAcl;
    const FixedModes onStick(fixedLooks(::geteuid())[0], FixedModes::Mounted{stick});
    for (const Writer& writer : keptFileWriters()) {
        SCOPED_TRACE(writer.name);
        const QString file = stick + "/Quorvel.log";
        QFile::remove(file);
        EXPECT_EQ(writer.write(file), "");
        EXPECT_TRUE(QFileInfo::exists(file));
    }
}

// A file replaced, whoever replaces it, gives every user and group exactly what the old one
// gave them: its bits whatever the creation mask, its group and its ACL. The old file of
// another clerk's (shown so as an ordinary user can have it) stays his to write: he is named
// in the new file's ACL with his rights, where the writer cannot make the file his; root
// gives it back to him.
TEST(KeptFiles, AReplacementGivesEveryUserAndGroupWhatTheOldFileGaveThem)
{
    TempDir dir;
    const QString file = dir.file("Quorvel.INI");
    const bool acls = aclsTakenIn(dir.path());
    const QString me = QStringLiteral("%1:%2").arg(::geteuid()).arg(::getegid());
    struct Case {
        const char* name;
        mode_t mode;
        QByteArray acl;
        std::optional<uid_t> shownOwner;
        QString expected;
    };
    std::vector<Case> cases = {
        {"the clerk's own, read by his group", 0640, {}, std::nullopt, "0640 " + me + " (keine ACL)"},
        {"the clerk's own, open to all", 0666, {}, std::nullopt, "0666 " + me + " (keine ACL)"},
    };
    if (acls) {
        const QByteArray shared =
            make({{kUserObj, 6}, {kUser, 6, kSecondClerk}, {kGroupObj, 0}, {kGroup, 4, kReaders}, {kMask, 6}, {kOther, 0}});
        cases.push_back({"shared through its ACL", 0660, shared, std::nullopt,
                         "0660 " + me + " user::rw- user:4242:rw- group::--- group:4343:r-- mask::rw- other::---"});
        cases.push_back({"the second clerk's, of the clerk's group", 0660, {}, kSecondClerk,
                         ::geteuid() == 0 ? QStringLiteral("0660 4242:%1 (keine ACL)").arg(::getegid())
                                          : "0660 " + me + " user::rw- user:4242:rw- group::rw- mask::rw- other::---"});
    }
    for (const Case& c : cases) {
        for (const Writer& writer : replacingWriters()) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << writer.name);
            QFile::remove(file);
            PutFile(file, "[Quorvel]\r\nSprache=Deutsch\r\n");
            setLook(file, c.mode, c.acl);
            std::optional<ShownOwner> his;
            if (c.shownOwner)
                his.emplace(file, *c.shownOwner);
            const mode_t before = ::umask(077);
            EXPECT_EQ(writer.write(file), "");
            ::umask(before);
            his.reset();
            EXPECT_EQ(LookText(file), c.expected);
        }
    }
}

namespace {

// A file as the system decides who may do what with it: its mode, owner, group and ACL.
struct Seen {
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    QByteArray acl;
};

// A user of the depot PC as these tests count him: his number and all his groups.
struct Clerk {
    const char* role;
    uid_t id;
    std::vector<gid_t> groups;
};

// What the clerk may do with the file ("rw", "r-", "--"), as the system decides it: root all,
// the owner by the owner's bits, a user the ACL names by his entry, a member of the file's group
// or of a group the ACL names by what those entries give together, anybody else by the others'.
QString mayDo(const Clerk& clerk, const Seen& file)
{
    const auto text = [](unsigned perm) {
        return QStringLiteral("%1%2").arg(perm & 4 ? 'r' : '-').arg(perm & 2 ? 'w' : '-');
    };
    if (clerk.id == 0)
        return text(6);
    if (clerk.id == file.owner)
        return text((file.mode >> 6) & 07);
    const std::vector<Entry> entries = entriesOf(file.acl);
    unsigned mask = 07;
    for (const Entry& e : entries)
        if (e.tag == kMask)
            mask = e.perm;
    for (const Entry& e : entries)
        if (e.tag == kUser && e.id == clerk.id)
            return text(e.perm & mask);
    const auto in = [&](gid_t group) {
        return std::find(clerk.groups.begin(), clerk.groups.end(), group) != clerk.groups.end();
    };
    bool matched = false;
    unsigned perm = 0;
    if (in(file.group)) {
        matched = true;
        perm |= entries.empty() ? (file.mode >> 3) & 07 : 0;
        for (const Entry& e : entries)
            if (e.tag == kGroupObj)
                perm |= e.perm & mask;
    }
    for (const Entry& e : entries)
        if (e.tag == kGroup && in(gid_t(e.id))) {
            matched = true;
            perm |= e.perm & mask;
        }
    return text(matched ? perm : file.mode & 07);
}

// The file at path as it is, or as it shows where it is still the file old shown as another's.
Seen seenAt(const QString& path, const struct stat& old, const Seen& shown)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    Seen seen{st.st_mode & 0777, st.st_uid, st.st_gid, AccessAcl::of(path)};
    if (st.st_dev == old.st_dev && st.st_ino == old.st_ino) {
        seen.owner = shown.owner;
        seen.group = shown.group;
    }
    return seen;
}

// The clerk who writes a test's files: this user; where root runs the test and other users can
// reach its folder, a clerk of a group of his own whose part root takes by switching the file
// system's user and group (and with them root's rights to give a file any owner): as for an
// ordinary user, the new file cannot be given another's owner or a group he is not in.
class WritingClerk {
public:
    static constexpr uid_t kClerk = 4405;
    static constexpr gid_t kClerksGroup = 4345;

    explicit WritingClerk(const TempDir& dir) : switched_(::geteuid() == 0 && dir.othersCanReach() && canSwitch())
    {
        if (switched_)
            OpenFolderToAll(dir.path());
    }
    uid_t id() const { return switched_ ? kClerk : ::geteuid(); }
    gid_t group() const { return switched_ ? kClerksGroup : ::getegid(); }
    // Whether the writer may give a file any owner and group (root as himself).
    bool givesAnyOwner() const { return ::geteuid() == 0 && !switched_; }
    // Makes the file at path, which root made, the writer's own where root takes his part, as
    // an ordinary user's files are his (a test shows them as another's).
    void makeHis(const QString& path) const
    {
        if (switched_) {
            EXPECT_EQ(::chown(QFile::encodeName(path).constData(), kClerk, kClerksGroup), 0);
        }
    }
    // What write returns, written by the clerk.
    QString write(const std::function<QString()>& write) const
    {
        if (!switched_)
            return write();
        ::setfsgid(kClerksGroup);
        ::setfsuid(kClerk);
        const QString told = write();
        ::setfsuid(0);
        ::setfsgid(0);
        return told;
    }

private:
    // root without the right to change users keeps his own
    static bool canSwitch()
    {
        ::setfsuid(kClerk);
        const bool switched = uid_t(::setfsuid(uid_t(-1))) == kClerk;
        ::setfsuid(0);
        return switched;
    }

    bool switched_;
};

} // namespace

// Whoever of the clerks writes a file the program keeps for all of them, or a file that takes
// another's place, every user keeps what the old file (for a file made anew: the database) let
// him do, counted with all his groups, and nobody may more: root loses nothing and is never a
// reason for a refusal, the writer's own group gives its members no more than each of them had
// (a clerk in the depot group and in a group the old file shuts out reads nothing), and a write
// is refused where a user would lose a right or gain one, saying which file and whose. A stick
// that keeps no owners and modes is given none: what it shows for every file stands. Each row
// tells what the old file's owner, a member of the depot group named nowhere, a clerk an ACL
// names, an outsider, a clerk of the depot group and the store's group ("lager") and one of the
// store's group alone may do after the write, and at any moment before (the old file's and the
// database's owner are shown as another user's or root's, as an ordinary user can have them;
// the users of the system are stood in for; where root runs the test, a clerk writes, whose part
// root takes). On a FUSE disk that keeps modes, a file or a folder under a name the program makes
// in the folder changes nothing; on one that keeps none (ntfs-3g without options), as on a
// stick, nothing is given.
TEST(KeptFiles, EveryUserMayDoWhatTheOldFileLetHimAndNoMore)
{
    TempDir dir(::geteuid() == 0 ? TempDir::For::OtherUsersToo : TempDir::For::ThisUser);
    const WritingClerk writing(dir);
    const gid_t depot = writing.group();
    const bool root = writing.givesAnyOwner();
    constexpr uid_t kMax = 4242;
    constexpr gid_t kMaxsGroup = 4343;
    constexpr uid_t kNamedClerk = 4245;
    constexpr gid_t kLager = 4344;
    const QString db = dir.file("Quorvel.MDB");
    const QString stick = dir.file("Stick");
    ASSERT_TRUE(QDir().mkdir(stick));
    struct Look {
        const char* name;
        mode_t mode;
        QByteArray acl;
        uid_t owner;
        gid_t group;
        QString expected;   // owner, member, named clerk, outsider, clerk of depot and store, of the store
        // as another user writes it, only an ACL keeps it: it names the members of his group
        bool namesMembers = false;
    };
    const std::vector<Look> looks = {
        {"root's database of the depot group", 0660, {}, 0, depot, "rw rw -- -- rw --"},
        {"max's file open to all", 0666, {}, kMax, kMaxsGroup, "rw rw rw rw rw rw"},
        {"root's settings every user may read", 0644, {}, 0, 0, "rw r- r- r- r- r-"},
        {"max's file of the depot group, an ACL naming a clerk", 0660,
         make({{kUserObj, 6}, {kUser, 6, kNamedClerk}, {kGroupObj, 6}, {kMask, 6}, {kOther, 0}}), kMax, depot,
         "rw rw rw -- rw --"},
        {"max's settings of the store's group, which alone may not read them", 0604, {}, kMax, kLager,
         "rw r- r- r- -- --", true},
        {"max's file open to all, an ACL shutting the store's group out", 0666,
         make({{kUserObj, 6}, {kGroupObj, 6}, {kGroup, 0, kLager}, {kMask, 6}, {kOther, 6}}), kMax, kMaxsGroup,
         "rw rw rw rw -- --", true},
    };
    const auto clerksOf = [&](const Look& look) {
        return std::vector<Clerk>{{"owner", look.owner, {}},
                                  {"member", 4401, {depot}},
                                  {"named", kNamedClerk, {}},
                                  {"outsider", 4402, {}},
                                  {"depot and store", 4403, {depot, kLager}},
                                  {"store", 4404, {kLager}}};
    };
    // the users of the depot PC, as the program counts them
    const jet::SystemUsers realUsers = jet::setSystemUsers(jet::SystemUsers::listed(
        {{writing.id(), {depot}}, {kMax, {kMaxsGroup}}, {4401, {depot}}, {kNamedClerk, {}}, {4402, {}},
         {4403, {depot, kLager}}, {4404, {kLager}}}));
    const auto restoreUsers = qScopeGuard([&] { jet::setSystemUsers(realUsers); });
    const auto rightsOn = [&](const Look& look, const Seen& file) {
        QStringList rights;
        for (const Clerk& clerk : clerksOf(look))
            rights << mayDo(clerk, file);
        return rights.join(' ');
    };
    enum class Disk { WithAcls, WithoutAcls, NtfsWithPermissions, NtfsFileAtProbe, NtfsFolderAtProbe };
    std::vector<std::pair<const char*, Disk>> disks = {
        {"modes without ACL", Disk::WithoutAcls},
        {"NTFS through ntfs-3g with permissions", Disk::NtfsWithPermissions},
        {"NTFS through ntfs-3g with permissions, a file under a name of the program's", Disk::NtfsFileAtProbe},
        {"NTFS through ntfs-3g with permissions, a folder under a name of the program's", Disk::NtfsFolderAtProbe}};
    if (aclsTakenIn(dir.path()))
        disks.insert(disks.begin(), {"modes and ACL", Disk::WithAcls});
    struct Kind {
        const char* name;
        bool madeAnew;
        std::vector<Writer> writers;
    };
    const Kind kinds[] = {{"made anew", true, keptFileWriters()}, {"replaced", false, replacingWriters()}};
    const QByteArray old = "[Quorvel]\r\nSprache=Deutsch\r\n";
    for (const auto& [diskName, disk] : disks) {
        std::optional<AclsNotTaken> noAcl;
        std::optional<ShownType> fuse;
        std::optional<AclNotRead> unread;
        if (disk != Disk::WithAcls)
            noAcl.emplace();
        const bool ntfs = disk != Disk::WithAcls && disk != Disk::WithoutAcls;
        if (ntfs) {
            fuse.emplace(FileSystemType::kFuse);
            unread.emplace(EOPNOTSUPP);
        }
        // what another copy, a copy ended hard or a co-user may leave under the names the
        // program makes in the folder for itself
        const QStringList programsNames = {".quorvel-probe", ".quorvel-copy"};
        for (const QString& name : programsNames) {
            if (disk == Disk::NtfsFileAtProbe)
                PutFile(dir.file(name), "");
            if (disk == Disk::NtfsFolderAtProbe) {
                ASSERT_TRUE(QDir().mkdir(dir.file(name)));
            }
        }
        const auto clearNames = qScopeGuard([&] {
            for (const QString& name : programsNames)
                QFileInfo(dir.file(name)).isDir() ? QDir().rmdir(dir.file(name)) : QFile::remove(dir.file(name));
        });
        for (const Look& look : looks) {
            // ntfs-3g keeps no ACL a file could have had
            if (ntfs && !look.acl.isEmpty())
                continue;
            // root gives the new file the old file's owner and group: nobody need be named
            const bool loses = disk != Disk::WithAcls && (!look.acl.isEmpty() || (look.namesMembers && !root));
            for (const Kind& kind : kinds) {
                for (const Writer& writer : kind.writers) {
                    SCOPED_TRACE(testing::Message()
                                 << diskName << ", " << look.name << ", " << kind.name << ", " << writer.name);
                    const QString file = dir.file(kind.madeAnew ? "Quorvel.log" : "Quorvel.INI");
                    const QString like = kind.madeAnew ? db : file;
                    QFile::remove(db);
                    QFile::remove(file);
                    PutFile(like, old);
                    setLook(like, look.mode, look.acl);
                    writing.makeHis(like);
                    const Seen before{look.mode, look.owner, look.group, look.acl};
                    ASSERT_EQ(rightsOn(look, before), look.expected);
                    struct stat was {};
                    ASSERT_EQ(::stat(QFile::encodeName(like).constData(), &was), 0);
                    QString told;
                    // The new file as it is each time its look is read back, on a disk whose
                    // files have their bits alone: at no moment may anybody do more with it.
                    std::vector<Seen> readBack;
                    {
                        const DatabaseLookOf database(db);
                        const ShownOwner his(like, look.owner, look.group);
                        std::optional<jet::PrivateFolder::ReadsAcl> reads;
                        if (disk == Disk::WithoutAcls)
                            reads = jet::PrivateFolder::setReadsAcl([&](const struct stat& st) {
                                if (S_ISREG(st.st_mode) && !(st.st_dev == was.st_dev && st.st_ino == was.st_ino))
                                    readBack.push_back({st.st_mode & 0777, st.st_uid, st.st_gid, {}});
                                return 0;
                            });
                        const mode_t mask = ::umask(077);
                        told = writing.write([&] { return writer.write(file); });
                        ::umask(mask);
                        if (reads)
                            jet::PrivateFolder::setReadsAcl(std::move(*reads));
                    }
                    for (const Seen& seen : readBack) {
                        const QString may = rightsOn(look, seen);
                        for (qsizetype i = 0; i < may.size(); ++i)
                            EXPECT_FALSE(may[i] != '-' && look.expected[i] == '-')
                                << "read back as " << std::oct << seen.mode << ": " << may.toStdString();
                    }
                    if (!loses) {
                        EXPECT_EQ(told, "");
                        EXPECT_EQ(rightsOn(look, seenAt(file, was, before)), look.expected);
                        // root may do all: naming him would give him nothing
                        for (const Entry& entry : entriesOf(AccessAcl::of(file)))
                            EXPECT_FALSE(entry.tag == kUser && entry.id == 0) << LookText(file).toStdString();
                        continue;
                    }
                    const QString refused =
                        kind.madeAnew
                            ? QStringLiteral("Die Datei %1 kann nicht mit den Zugriffsrechten der Datenbank des Benutzers %2 "
                                             "angelegt werden")
                                  .arg(file, jet::userName(look.owner))
                            : QStringLiteral("Die Datei %1 des Benutzers %2 kann nicht mit ihren bisherigen Zugriffsrechten "
                                             "neu geschrieben werden")
                                  .arg(file, jet::userName(look.owner));
                    EXPECT_TRUE(told == refused || told == refused + "|") << told.toStdString();
                    if (kind.madeAnew) {
                        EXPECT_EQ(LookText(file), "fehlt");
                    } else {
                        EXPECT_EQ(FileBytes(file), old);
                        EXPECT_EQ(rightsOn(look, seenAt(file, was, before)), look.expected);
                    }
                }
            }
        }
    }
    // A stick shows one owner, group and mode for every file, whatever anybody asks: nothing is
    // given, nothing refused, and what it shows stands. The database lies on a disk of its own.
    const FixedLook sticks[] = {
        {"an exFAT stick mounted uid=max,gid=depot,fmask=0117", FileSystemType::kExfat, kMax, 0770, 0660, depot},
        {"an exFAT stick open to all", FileSystemType::kExfat, kMax, 0777, 0777, depot},
        // its type does not tell: the file written does
        {"an NTFS disk through ntfs-3g without options (FUSE), mounted by max", FileSystemType::kFuse, kMax, 0777, 0777,
         depot},
    };
    const Look onStick[] = {{"", 0660, {}, kMax, depot, "rw rw -- -- rw --"},
                            {"", 0777, {}, kMax, depot, "rw rw rw rw rw rw"},
                            {"", 0777, {}, kMax, depot, "rw rw rw rw rw rw"}};
    for (size_t i = 0; i < std::size(sticks); ++i) {
        const FixedLook& mounted = sticks[i];
        const FixedModes shows(mounted, FixedModes::Mounted{stick});
        for (const Kind& kind : kinds) {
            for (const Writer& writer : kind.writers) {
                SCOPED_TRACE(testing::Message() << mounted.name << ", " << kind.name << ", " << writer.name);
                const QString file = stick + (kind.madeAnew ? "/Quorvel.log" : "/Quorvel.INI");
                QFile::remove(db);
                QFile::remove(file);
                PutFile(db, old);
                setLook(db, 0660);
                // the old file's own bits, which the stick would refuse a clerk to set
                if (!kind.madeAnew) {
                    PutFile(file, old);
                    setLook(file, 0644);
                }
                const DatabaseLookOf database(db);
                const mode_t mask = ::umask(077);
                EXPECT_EQ(writer.write(file), "");
                ::umask(mask);
                // as the clerk's creation mask made it: no mode was set
                struct stat st {};
                ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &st), 0);
                EXPECT_EQ(st.st_mode & 0777, 0600u);
                EXPECT_EQ(rightsOn(onStick[i], Seen{mounted.files, mounted.owner, mounted.group, {}}), onStick[i].expected);
            }
        }
    }
}

// Another clerk's settings (max's, of the writer's group, which an ACL opens to a clerk of
// another group too) rewritten by a clerk, with 50 and with 5,000 users of the system stood in
// for: the write asks for a user's groups and a group's members at most once each, asks the
// same whatever the number of users, never asks for the groups of the old file's owner or of
// the clerk its ACL names, and every user may do with the new file what he could with the old.
TEST(KeptFiles, ARewriteAsksAboutEachUserOnceWhateverTheirNumber)
{
    TempDir dir(::geteuid() == 0 ? TempDir::For::OtherUsersToo : TempDir::For::ThisUser);
    if (!aclsTakenIn(dir.path()))
        GTEST_SKIP() << "the file system of the test's folder takes no ACL";
    const WritingClerk writing(dir);
    constexpr uid_t kMax = 4242;
    constexpr uid_t kNamedClerk = 4245;
    constexpr gid_t kOthers = 4347;
    const gid_t depot = writing.group();
    const QString file = dir.file("Quorvel.INI");
    const QByteArray acl = make({{kUserObj, 6}, {kUser, 6, kNamedClerk}, {kGroupObj, 6}, {kMask, 6}, {kOther, 4}});
    const Seen before{0664, kMax, depot, acl};
    const std::vector<Clerk> clerks = {
        {"owner", kMax, {}}, {"member", 4401, {depot}}, {"named", kNamedClerk, {kOthers}}, {"outsider", 4402, {kOthers}}};
    std::optional<CountedUsers::Asked> fifty;
    for (const int users : {50, 5000}) {
        SCOPED_TRACE(testing::Message() << users << " users");
        QFile::remove(file);
        PutFile(file, "[Quorvel]\r\nSprache=Deutsch\r\n");
        setLook(file, 0664, acl);
        writing.makeHis(file);
        struct stat was {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &was), 0);
        CountedUsers counted(depotPcUsers({{writing.id(), {depot}}, {kMax, {depot}}, {4401, {depot}},
                                           {kNamedClerk, {kOthers}}, {4402, {kOthers}}},
                                          users));
        QString told;
        {
            const ShownOwner his(file, kMax);
            told = writing.write([&] { return settings(file, QStringLiteral("Englisch")); });
        }
        const CountedUsers::Asked asked = counted.take();
        EXPECT_EQ(told, "");
        EXPECT_EQ(IniFile::getString("Quorvel", "Sprache", {}, file), "Englisch");
        QStringList rights;
        for (const Clerk& clerk : clerks)
            rights << mayDo(clerk, seenAt(file, was, before));
        EXPECT_EQ(rights.join(' '), "rw rw rw r-");
        EXPECT_LE(asked.mostOften(), 1);
        EXPECT_EQ(asked.groupsOf.count(kMax), 0u);
        EXPECT_EQ(asked.groupsOf.count(kNamedClerk), 0u);
        if (writing.givesAnyOwner())
            continue;   // root gives the new file max's owner: nobody need be counted
        EXPECT_GT(asked.questions(), 0);
        if (!fifty) {
            fifty = asked;
            continue;
        }
        EXPECT_EQ(asked.groupsOf, fifty->groupsOf);
        EXPECT_EQ(asked.membersOf, fifty->membersOf);
    }
}

// A rewrite whose new file the disk shows open to every user, where the old one was open to its
// owner and group alone, is refused and the old file stays: every user neither file names nor
// lets in through a group would gain, though no user or group they name would.
TEST(KeptFiles, ARewriteThatWouldOpenTheFileToEveryOtherUserIsRefused)
{
    TempDir dir;
    const QString file = dir.file("Quorvel.INI");
    const QByteArray old = "[Quorvel]\r\nSprache=Deutsch\r\n";
    PutFile(file, old);
    setLook(file, 0660);
    struct stat was {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &was), 0);
    const jet::PrivateFolder::Shown real = jet::PrivateFolder::setShown([was](struct stat& st) {
        if (S_ISREG(st.st_mode) && !(st.st_dev == was.st_dev && st.st_ino == was.st_ino))
            st.st_mode |= 0006;
    });
    const QString told = settings(file, QStringLiteral("Englisch"));
    jet::PrivateFolder::setShown(real);
    const QString refused =
        QStringLiteral("Die Datei %1 des Benutzers %2 kann nicht mit ihren bisherigen Zugriffsrechten neu geschrieben werden")
            .arg(file, thisUser());
    EXPECT_TRUE(told == refused || told == refused + "|") << told.toStdString();
    EXPECT_EQ(FileBytes(file), old);
    EXPECT_EQ(LookText(file).left(4), "0660");
}

// On a FUSE disk that keeps owners and modes (NTFS through ntfs-3g with "permissions"), whether
// it keeps them is judged from the file being written alone: a settings write ended hard at any
// moment (at each look at a file) leaves nothing that lies about or changes the next write's
// judgement, and two copies that judge at one moment (each stopped at its first look at the
// new file until the other has got there too) each give their file its look.
TEST(KeptFiles, OnAFuseDiskAHardEndOrASecondCopyLeavesTheJudgementOfTheDiskAsItWas)
{
    TempDir dir;
    const ShownType fuse(FileSystemType::kFuse);
    const AclNotRead unread;
    const mode_t mask = ::umask(022);
    const auto restoreMask = qScopeGuard([&] { ::umask(mask); });
    const QString ini = dir.file("Quorvel.INI");
    const QString second = dir.file("Zweiter.INI");
    for (const QString& file : {ini, second}) {
        PutFile(file, "[Quorvel]\r\nSprache=Deutsch\r\n");
        setLook(file, 0664);
    }
    const QString look = LookText(ini);
    int step = 1;
    for (; step < 100; ++step) {
        SCOPED_TRACE(testing::Message() << "ended at look " << step);
        const ChildEnd end = RunInChild([&] {
            int looks = 0;
            jet::PrivateFolder::setShown([&looks, step](struct stat&) {
                if (++looks == step)
                    ::_exit(9);
            });
            return settings(ini, QStringLiteral("Englisch"));
        });
        if (end.endedNormally())
            break;
        ASSERT_TRUE(end.exitedWith(9)) << end.status;
        EXPECT_EQ(settings(ini), "");
        EXPECT_EQ(LookText(ini), look);
        EXPECT_EQ(filesIn(dir.path()), QStringList({"Quorvel.INI", "Zweiter.INI"}));
    }
    EXPECT_LT(step, 100);
    const auto copyWriting = [](const QString& file) {
        return [file](const LiveChild::Ready& ready) {
            bool met = false;
            jet::PrivateFolder::setShown([&](struct stat& st) {
                if (!met && S_ISREG(st.st_mode) && st.st_size == 0) {
                    met = true;
                    ready(QStringLiteral("beim Urteil"));
                }
            });
            settings(file, QStringLiteral("Englisch"));
        };
    };
    {
        LiveChild first(copyWriting(ini));
        LiveChild other(copyWriting(second));
        EXPECT_EQ(first.text(), "beim Urteil");
        EXPECT_EQ(other.text(), "beim Urteil");
        // the later child holds the way on of the earlier one open too: it goes on first
        EXPECT_TRUE(other.finish().endedNormally());
        EXPECT_TRUE(first.finish().endedNormally());
    }
    for (const QString& file : {ini, second}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(IniFile::getString("Quorvel", "Sprache", {}, file), "Englisch");
        EXPECT_EQ(LookText(file), look);
    }
    EXPECT_EQ(filesIn(dir.path()), QStringList({"Quorvel.INI", "Zweiter.INI"}));
}

// On a disk that takes no ACL, a replacement that would take rights from the old file's owner
// (the writer cannot make the new file his, and may himself only read the old one) is refused:
// the old file stays byte for byte and the clerk is told which file and whose it is. A file of
// the writer's own is replaced as before, and so is another's that every user may write: its
// owner keeps his rights as one of them.
TEST(KeptFiles, AReplacementThatWouldTakeRightsFromItsOwnerIsRefused)
{
    AnotherClerksFile clerks;
    if (!clerks.skipReason().isEmpty())
        GTEST_SKIP() << clerks.skipReason().toStdString();
    const QString file = clerks.folder() + "/Quorvel.INI";
    const AclsNotTaken noAcl;
    const QByteArray old = "[Quorvel]\r\nSprache=Deutsch\r\n";
    const QString refused =
        QStringLiteral("Die Datei %1 des Benutzers %2 kann nicht mit ihren bisherigen Zugriffsrechten neu geschrieben werden")
            .arg(file, clerks.owner());
    for (const Writer& writer : replacingWriters()) {
        SCOPED_TRACE(writer.name);
        QFile::remove(file);
        PutFile(file, old);
        setLook(file, ::geteuid() == 0 ? 0664 : 0660);
        const QString told = clerks.write(file, [&] { return writer.write(file); });
        EXPECT_TRUE(told == refused || told == refused + "|") << told.toStdString();
        EXPECT_EQ(FileBytes(file), old);
        EXPECT_EQ(filesIn(clerks.folder()), QStringList{"Quorvel.INI"});
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), ::geteuid(), ::getegid()), 0);
        setLook(file, 0660);
        EXPECT_EQ(writer.write(file), "");
        EXPECT_EQ(LookText(file), QStringLiteral("0660 %1:%2 (keine ACL)").arg(::geteuid()).arg(::getegid()));
        setLook(file, 0666);
        EXPECT_EQ(clerks.write(file, [&] { return writer.write(file); }), "");
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07, 06u);
    }
}

// A kept file that this clerk may not open: where it is another clerk's, the reason says whose;
// where it is his own, it says no more than before.
TEST(KeptFiles, AFileAnotherClerkMayNotOpenIsToldWithItsOwner)
{
    AnotherClerksFile clerks;
    if (!clerks.skipReason().isEmpty())
        GTEST_SKIP() << clerks.skipReason().toStdString();
    const QString file = clerks.folder() + "/Quorvel.log";
    PutFile(file, "alt");
    setLook(file, 0);
    const auto tries = [&] {
        QStringList told;
        for (const PlainFile::Access access : {PlainFile::Access::Rewrite, PlainFile::Access::Read}) {
            const PlainFile::Opened opened = PlainFile::open(file, access);
            told << QStringLiteral("%1 %2").arg(opened.saysWhy() ? "sagt" : "Code").arg(opened.reason());
        }
        told << settings(file);
        return told.join('\n');
    };
    const QString his = QStringLiteral("Keine Berechtigung, die Datei gehört dem Benutzer %1").arg(clerks.owner());
    EXPECT_EQ(clerks.write(file, tries),
              QStringList({"sagt " + his, "sagt " + his, QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2|").arg(file, his)})
                  .join('\n'));
    EXPECT_EQ(clerks.write(file, tries, false),
              QStringList({"Code Keine Berechtigung", "Code Keine Berechtigung",
                           QStringLiteral("Die Datei %1 kann nicht gelesen werden: Keine Berechtigung|").arg(file)})
                  .join('\n'));
    setLook(file, 0600);
    EXPECT_EQ(FileBytes(file), "alt");
}

// Two clerks of a depot PC, each with his own program, as their login makes it (creation mask
// 022), write the settings, the fetch's log, a copy kept of a fuel-data file and the hand-over
// file turn about: every write of either works, each finds the other's settings, and a user
// the database shuts out reads none of the files. A log an older program made for one clerk
// alone is refused to the other with the name of its owner.
TEST(KeptFiles, TwoClerksTurnAboutKeepTheirFilesOpenToEachOtherAndToNobodyElse)
{
    using namespace DepotUsers;
    TempDir dir(TempDir::For::OtherUsersToo);
    QString users;
    if (const QString why = prepareDepotUsers(dir, users); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const bool acls = aclsTakenIn(dir.path());
    enum class Depot { Group, GroupWithoutAcls, Acl };
    std::vector<std::pair<const char*, Depot>> depots = {{"a group depot", Depot::Group},
                                                         {"a group depot on a disk without ACLs", Depot::GroupWithoutAcls}};
    if (acls)
        depots.push_back({"a depot shared through ACLs", Depot::Acl});
    for (const auto& [name, depot] : depots) {
        SCOPED_TRACE(name);
        const QString folder = dir.file("Depot");
        ASSERT_TRUE(QDir(folder).removeRecursively() || !QFileInfo::exists(folder));
        ASSERT_TRUE(QDir().mkdir(folder));
        const QByteArray folderName = QFile::encodeName(folder);
        const QString db = folder + "/Quorvel.MDB";
        const QString ini = folder + "/Quorvel.INI";
        PutFile(db, "Datenbank");
        PutFile(ini, "[Quorvel]\r\n");
        if (depot == Depot::Acl) {
            // the folder open to pass through, the files to the two clerks alone
            ASSERT_EQ(::chown(folderName.constData(), kClerkA, kClerkA), 0);
            ASSERT_EQ(::chmod(folderName.constData(), 0711), 0);
            ASSERT_EQ(AccessAcl::give(folder, make({{kUserObj, 7}, {kUser, 7, kClerkB}, {kGroupObj, 1}, {kMask, 7}, {kOther, 1}})), 0);
            for (const QString& file : {db, ini}) {
                ASSERT_EQ(::chown(QFile::encodeName(file).constData(), kClerkA, kClerkA), 0);
                setLook(file, 0600, make({{kUserObj, 6}, {kUser, 6, kClerkB}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}}));
            }
        } else {
            ASSERT_EQ(::chown(folderName.constData(), 0, kDepotGroup), 0);
            ASSERT_EQ(::chmod(folderName.constData(), 02770), 0);
            for (const QString& file : {db, ini}) {
                ASSERT_EQ(::chown(QFile::encodeName(file).constData(), kClerkA, kDepotGroup), 0);
                setLook(file, 0660);
            }
        }
        const DatabaseLookOf database(db);
        std::optional<AclsNotTaken> noAcl;
        if (depot == Depot::GroupWithoutAcls)
            noAcl.emplace();
        const QString log = folder + "/Quorvel.log";
        const QString handOver = folder + "/Docdata.dat";
        // each clerk's program as his login starts it
        const auto asClerk = [&](uid_t who) {
            return [&, who] {
                becomeDepotUser(users, who)();
                ::umask(022);
            };
        };
        QStringList kept;
        for (int turn = 0; turn < 4; ++turn) {
            const uid_t clerk = turn % 2 == 0 ? kClerkA : kClerkB;
            SCOPED_TRACE(testing::Message() << "turn " << turn << " of clerk " << clerk);
            const ChildEnd end = RunInChild(
                [&] {
                    QStringList told;
                    told << settings(ini, QStringLiteral("Zug %1").arg(turn));
                    told << plainFile(log, PlainFile::Access::Rewrite);
                    const QString copy = folder + QStringLiteral("/Quorvel_1-%1.tnk").arg(turn);
                    told << plainFile(copy, PlainFile::Access::Make);
                    told << replaced(handOver, true, true, true);
                    told.removeAll(QString());
                    return told.join('\n');
                },
                asClerk(clerk), 60);
            EXPECT_TRUE(end.endedNormally()) << end.status;
            EXPECT_EQ(end.text, "");
            kept << QStringLiteral("Quorvel_1-%1.tnk").arg(turn);
            EXPECT_EQ(IniFile::getString("Quorvel", "Sprache", {}, ini), QStringLiteral("Zug %1").arg(turn));
            // which of the files each of the others may open so
            const QStringList all = QStringList{"Quorvel.INI", "Quorvel.log", "Docdata.dat"} + kept;
            const auto mayOpen = [&](uid_t who, int access) {
                return RunInChild(
                           [&] {
                               QStringList opened;
                               for (const QString& name : all) {
                                   const int fd = ::open(QFile::encodeName(folder + '/' + name).constData(), access | O_NONBLOCK);
                                   if (fd >= 0) {
                                       opened << name;
                                       ::close(fd);
                                   }
                               }
                               return opened.join(' ');
                           },
                           asClerk(who), 60)
                    .text;
            };
            EXPECT_EQ(mayOpen(turn % 2 == 0 ? kClerkB : kClerkA, O_RDWR), all.join(' '));
            EXPECT_EQ(mayOpen(kOutsider, O_RDONLY), "");
        }
    }
    // a log an older program made for its clerk alone: the other clerk is told whose it is
    const QString folder = dir.file("Alt");
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 0, kDepotGroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 02770), 0);
    const QString log = folder + "/Quorvel.log";
    PutFile(log, "alt");
    ASSERT_EQ(::chown(QFile::encodeName(log).constData(), kClerkA, kDepotGroup), 0);
    setLook(log, 0644);
    const ChildEnd end = RunInChild([&] { return plainFile(log, PlainFile::Access::Rewrite); },
                                    becomeDepotUser(users, kClerkB), 60);
    EXPECT_EQ(end.text, "Keine Berechtigung, die Datei gehört dem Benutzer clerka");
    EXPECT_EQ(FileBytes(log), "alt");
}
