#include "platform/FileSystems.h"
#include "platform/JetDatabase.h"
#include "platform/JetEngineVfs.h"
#include "platform/JetDatabaseFolder.h"
#include "platform/JetError.h"
#include "support/AccessAcl.h"
#include "support/ChildProcess.h"
#include "support/CountedUsers.h"
#include "support/DepotUsers.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/FixedModes.h"
#include "support/FolderWatch.h"
#include "support/SlowFileCalls.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <optional>
#include <vector>

// The engine's side files beside a database (its log, shared memory and rollback journal) as
// the clerks who share the database meet them: every clerk who may write the database uses
// them, whoever made them, and nobody the database shuts out reads them.

namespace {

// A ledger of bookings, each with the clerk who booked it.
void makeLedger(const QString& path)
{
    jet::Database db = jet::Database::create(path);
    db.Execute("CREATE TABLE Buchung (Nr INTEGER PRIMARY KEY, Wer INTEGER)");
    db.Close();
}

int bookingsIn(jet::Database& db)
{
    return db.scalar("SELECT count(*) FROM Buchung").toInt();
}

// Books one line as who; the bookings then, or the error.
QString bookAs(jet::Database& db, int who)
{
    db.Execute("INSERT INTO Buchung (Wer) VALUES (?)", {who});
    return QString::number(bookingsIn(db));
}

QString errorText(const jet::Error& e)
{
    return QStringLiteral("Fehler %1: %2").arg(e.number()).arg(e.description());
}

// A clerk's program: opens the database, books a line as who and tells the bookings then, or
// the error.
QString openAndBook(const QString& db, int who)
{
    try {
        jet::Database mine = jet::Database::open(db);
        return bookAs(mine, who);
    } catch (const jet::Error& e) {
        return errorText(e);
    }
}

// A clerk's program that books lines lines as who in as many transactions: "gebucht", or the error.
QString openAndBookLines(const QString& db, int who, int lines)
{
    try {
        jet::Database mine = jet::Database::open(db);
        for (int i = 0; i < lines; ++i)
            mine.Execute("INSERT INTO Buchung (Wer) VALUES (?)", {who});
        mine.Close();
        return QStringLiteral("gebucht");
    } catch (const jet::Error& e) {
        return errorText(e);
    }
}

// A clerk's program that works while the test goes on (a LiveChild's body): it becomes the
// clerk as become says, books a line as who and tells the bookings then (or the error), and
// books another line once the test lets it go on.
std::function<void(const LiveChild::Ready&)> bookingTwice(const QString& db, std::function<void()> become, int who)
{
    return [db, become = std::move(become), who](const LiveChild::Ready& ready) {
        become();
        try {
            jet::Database mine = jet::Database::open(db);
            ready(bookAs(mine, who));
            bookAs(mine, who);
            mine.Close();
        } catch (const jet::Error& e) {
            ready(errorText(e));
        }
    };
}

// Removes the side files a database's last connection left beside it.
void removeSideFiles(const QString& db)
{
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        QFile::remove(db + suffix);
}

// A log that holds one booking of clerk 47, made on a copy of the database and put beside it
// in place of the log and shared memory the database's last connection left there.
QByteArray plantLog(const QString& db)
{
    const QString copy = db + ".kopie";
    QFile::copy(db, copy);
    removeSideFiles(db);
    {
        jet::Database other = jet::Database::open(copy);
        other.Execute("PRAGMA wal_autocheckpoint=0");
        bookAs(other, 47);
        QFile::copy(copy + "-wal", db + "-wal");
        other.Close();
    }
    QFile::remove(copy);
    removeSideFiles(copy);
    return FileBytes(db + "-wal");
}

} // namespace

namespace {

// Another copy of the program that has opened the database and read it, and has not yet come to
// its log and shared memory: it holds what every copy of the engine holds for as long as it has
// the database open in log mode, the read lock on the shared range of the database's lock page,
// and nothing else.
std::function<void(const LiveChild::Ready&)> holdingTheDatabaseOpen(const QString& db)
{
    return [db](const LiveChild::Ready& ready) {
        const int fd = ::open(QFile::encodeName(db).constData(), O_RDONLY | O_CLOEXEC);
        struct flock lock {};
        lock.l_type = F_RDLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = 0x40000002;
        lock.l_len = 510;
        ready(fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? "offen" : "nicht offen");
    };
}

ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

namespace {

QString userNameOf(uid_t id)
{
    const struct passwd* user = ::getpwuid(id);
    return user ? QString::fromLocal8Bit(user->pw_name) : QString::number(id);
}

} // namespace

// A log lies beside the database, left by another copy of the program or put there by somebody
// else, and it shows as the file of its maker. As an ordinary user can have it shown: whoever
// made it, another user, root or this user himself, it is read into the database only where its
// maker may write the database and it gives nobody more than the database does; any other is
// neither read nor written, and the error names it, its owner and why.
TEST(SideFiles, AnotherUsersLogIsUsedExactlyWhereItOpensTheDatabaseToNobodyMore)
{
    constexpr uid_t kSharer = 4242;
    constexpr gid_t kShutOut = 4343;
    const uid_t self = ::geteuid();
    using namespace AccessAcl;
    struct Case {
        const char* name;
        uid_t maker;
        mode_t database;
        QByteArray databaseAcl;
        mode_t log;
        QByteArray logAcl;
        bool used;
        const char* why;
        int databaseAclFails = 0;   // the error the database's ACL is read with
    };
    const char* const openToMore = "denen die Datenbank nicht zugänglich ist";
    std::vector<Case> cases = {
        {"every user may change the database, the log as open", kSharer, 0606, {}, 0606, {}, true, ""},
        {"every user may change the database, the log open to his group besides", kSharer, 0606, {}, 0666, {}, false,
         openToMore},
        {"the database is this user's alone", kSharer, 0600, {}, 0600, {}, false,
         "ihr Eigentümer darf die Datenbank nicht ändern"},
        {"this user's log as private as the database", self, 0640, {}, 0640, {}, true, ""},
        {"this user's notes, open to his group, under the log's name", self, 0600, {}, 0660, {}, false, openToMore},
        {"root's log as private as the database", 0, 0600, {}, 0600, {}, true, ""},
        {"a file of root's open to all (a lock file an administrator's start left)", 0, 0600, {}, 0666, {}, false,
         openToMore},
        {"a file of root's every user may read", 0, 0600, {}, 0644, {}, false, openToMore},
    };
    TempDir dir;
    if (aclsTakenIn(dir.path())) {
        const QByteArray database = make({{kUserObj, 6}, {kUser, 6, kSharer}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}});
        const QByteArray sharers = make({{kUserObj, 6}, {kUser, 6, self}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}});
        cases.push_back({"the ACL names him, his log names the database's owner", kSharer, 0660, database, 0660, sharers,
                         true, ""});
        cases.push_back({"the ACL names him, his log names another reader", kSharer, 0660, database, 0660,
                         make({{kUserObj, 6}, {kUser, 6, self}, {kUser, 4, 4343}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}}),
                         false, openToMore});
        cases.push_back({"the ACL names him, his log is open to every user besides", kSharer, 0660, database, 0606, {},
                         false, openToMore});
        // a member of the group the database shuts out reads the log as one of every user
        cases.push_back({"every user may read the database but a group it names, his log does not name that group",
                         kSharer, 0664,
                         make({{kUserObj, 6}, {kUser, 6, kSharer}, {kGroupObj, 6}, {kGroup, 0, kShutOut}, {kMask, 6},
                               {kOther, 4}}),
                         0664, make({{kUserObj, 6}, {kUser, 6, self}, {kGroupObj, 6}, {kMask, 6}, {kOther, 4}}), false,
                         openToMore});
        cases.push_back({"the ACL names him, but the database's ACL cannot be read", kSharer, 0660, database, 0660,
                         sharers, false, "die Zugriffsrechte der Datenbank können nicht gelesen werden", EIO});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString db = dir.file("q.mdb");
        QFile::remove(db);
        makeLedger(db);
        const QByteArray planted = plantLog(db);
        ASSERT_FALSE(planted.isEmpty());
        setLook(db, c.database, c.databaseAcl);
        setLook(db + "-wal", c.log, c.logAcl);
        QString result;
        {
            const ShownOwner his(db + "-wal", c.maker);
            std::optional<AclNotRead> unread;
            if (c.databaseAclFails)
                unread.emplace(c.databaseAclFails, db);
            try {
                jet::Database again = jet::Database::open(db);
                result = QString::number(again.scalar("SELECT count(*) FROM Buchung WHERE Wer = 47").toInt());
                bookAs(again, 1);
                again.Close();
            } catch (const jet::Error& e) {
                result = errorText(e);
            }
        }
        if (c.used) {
            EXPECT_EQ(result, "1");
            continue;
        }
        EXPECT_TRUE(result.startsWith("Fehler 3033: ")) << result.toStdString();
        EXPECT_TRUE(result.contains(db + "-wal des Benutzers " + userNameOf(c.maker))) << result.toStdString();
        EXPECT_TRUE(result.contains(c.why)) << result.toStdString();
        EXPECT_TRUE(result.contains("Systemadministrator")) << result.toStdString();
        EXPECT_EQ(FileBytes(db + "-wal"), planted);
        removeSideFiles(db);
        jet::Database after = jet::Database::open(db);
        EXPECT_EQ(bookingsIn(after), 0);
        after.Close();
    }
}

// A shared depot's database opened beside another clerk's log (shown so), in a group look and in
// an ACL look, and opened by a clerk who makes the side files beside the owner's database, with
// 50 and with 5,000 users of the system stood in for: each open asks for a user's groups and a
// group's members at most once, asks the same whatever the number of users, and never asks for
// the groups of the database's owner or of a clerk its ACL names (their own entries decide).
TEST(SideFiles, AnOpenAsksAboutEachUserOnceWhateverTheirNumber)
{
    TempDir dir;
    if (!aclsTakenIn(dir.path()))
        GTEST_SKIP() << "the file system of the test's folder takes no ACL";
    using namespace AccessAcl;
    constexpr uid_t kClerk = 4242;
    constexpr uid_t kOwner = 4311;
    constexpr gid_t kOwnersGroup = 4312;
    const uid_t self = ::geteuid();
    const gid_t depot = ::getegid();
    struct Case {
        const char* name;
        mode_t mode;
        QByteArray acl;
        std::optional<uid_t> shownOwner;   // the database's, where not this user's
        QByteArray logAcl;                 // the clerk's log beside it, where there is one
        std::vector<uid_t> unasked;        // whose groups decide nothing
    };
    const Case cases[] = {
        {"the owner beside a clerk's log, a group look", 0660, {}, std::nullopt,
         make({{kUserObj, 6}, {kUser, 6, self}, {kGroupObj, 6}, {kMask, 6}, {kOther, 0}}), {self}},
        {"the owner beside a clerk's log, an ACL look", 0660,
         make({{kUserObj, 6}, {kUser, 6, kClerk}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}}), std::nullopt,
         make({{kUserObj, 6}, {kUser, 6, self}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}}), {self, kClerk}},
        {"a clerk making the side files, a group look", 0660, {}, kOwner, {}, {kOwner}},
        {"a clerk making the side files, an ACL look", 0660,
         make({{kUserObj, 6}, {kUser, 6, self}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}}), kOwner, {}, {kOwner, self}},
    };
    const QString db = dir.file("q.mdb");
    for (const Case& c : cases) {
        std::optional<CountedUsers::Asked> fifty;
        for (const int users : {50, 5000}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << users << " users");
            QFile::remove(db);
            makeLedger(db);
            removeSideFiles(db);
            const bool planted = !c.logAcl.isEmpty();
            if (planted) {
                ASSERT_FALSE(plantLog(db).isEmpty());
                setLook(db + "-wal", 0660, c.logAcl);
            }
            setLook(db, c.mode, c.acl);
            CountedUsers counted(
                depotPcUsers({{self, {depot}}, {kClerk, {depot}}, {kOwner, {kOwnersGroup, depot}}}, users));
            QString result;
            CountedUsers::Asked asked;
            {
                std::optional<ShownOwner> log;
                if (planted)
                    log.emplace(db + "-wal", kClerk);
                std::optional<ShownOwner> database;
                if (c.shownOwner)
                    database.emplace(db, *c.shownOwner);
                try {
                    jet::Database again = jet::Database::open(db);
                    asked = counted.take();
                    result = QString::number(again.scalar("SELECT count(*) FROM Buchung WHERE Wer = 47").toInt());
                    again.Close();
                } catch (const jet::Error& e) {
                    result = errorText(e);
                }
            }
            EXPECT_EQ(result, planted ? "1" : "0");
            EXPECT_LE(asked.mostOften(), 1);
            for (const uid_t user : c.unasked)
                EXPECT_EQ(asked.groupsOf.count(user), 0u) << "user " << user;
            if (!fifty) {
                fifty = asked;
                continue;
            }
            EXPECT_EQ(asked.groupsOf, fifty->groupsOf);
            EXPECT_EQ(asked.membersOf, fifty->membersOf);
        }
    }
}

// What lies under a side file's name and is no file of the database's own: it is never
// written, never given a look, and the error says which file it is and what it is.
TEST(SideFiles, WhatIsNoFileOfItsOwnIsNeverWrittenAndIsNamed)
{
    struct Case {
        const char* name;
        const char* suffix;
        std::function<void(const QString& sideFile, const QString& notes)> plant;
        const char* why;
        // the log and shared memory a clean end keeps stay beside the database, but for the
        // file planted
        bool kept = false;
    };
    const auto emptyFileOfHis = [](const QString& side, const QString& notes) {
        const QString his = QFileInfo(notes).absolutePath() + "/leer";
        PutFile(his, "");
        ASSERT_TRUE(QFile::link(his, side));
    };
    const std::vector<Case> cases = {
        {"a link to the clerk's notes under the kept log", "-wal",
         [](const QString& side, const QString& notes) { ASSERT_TRUE(QFile::link(notes, side)); }, "Verknüpfung", true},
        {"a link to an empty file under the kept log", "-wal", emptyFileOfHis, "Verknüpfung", true},
        // (the engine takes a log it cannot make where nothing is for a folder it may not write)
        {"a link to nothing under the kept log", "-wal",
         [](const QString& side, const QString& notes) {
             ASSERT_TRUE(QFile::link(QFileInfo(notes).absolutePath() + "/fehlt/nichts", side));
         },
         "Verknüpfung", true},
        {"a link to nothing where no log is", "-wal",
         [](const QString& side, const QString& notes) {
             ASSERT_TRUE(QFile::link(QFileInfo(notes).absolutePath() + "/fehlt/nichts", side));
         },
         "Verknüpfung"},
        {"a link to an empty file under the kept shared memory", "-shm", emptyFileOfHis, "Verknüpfung", true},
        {"a second name of the clerk's notes", "-wal",
         [](const QString& side, const QString& notes) {
             ASSERT_EQ(::link(QFile::encodeName(notes).constData(), QFile::encodeName(side).constData()), 0);
         },
         "sie hat mehr als einen Namen"},
        {"a link to the clerk's notes", "-wal",
         [](const QString& side, const QString& notes) { ASSERT_TRUE(QFile::link(notes, side)); }, "Verknüpfung"},
        {"a folder", "-shm", [](const QString& side, const QString&) { ASSERT_TRUE(QDir().mkdir(side)); }, "Ordner"},
        {"a FIFO", "-wal",
         [](const QString& side, const QString&) { ASSERT_EQ(::mkfifo(QFile::encodeName(side).constData(), 0660), 0); },
         "Pipe (FIFO)"},
        {"a socket", "-wal",
         [](const QString& side, const QString&) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             struct sockaddr_un address {};
             address.sun_family = AF_UNIX;
             const QByteArray name = QFile::encodeName(side);
             ASSERT_LT(size_t(name.size()), sizeof address.sun_path);
             std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
             ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
             ::close(fd);
         },
         "ein Socket und keine Datei"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString db = dir.file("q.mdb");
        makeLedger(db);
        setLook(db, 0640);
        const QString notes = dir.file("Notizen.txt");
        PutFile(notes, "Schlüssel im Tresor");
        setLook(notes, 0660);
        if (c.kept)
            QFile::remove(db + c.suffix);
        else
            removeSideFiles(db);
        c.plant(db + c.suffix, notes);
        const ChildEnd end = RunInChild([&] { return openAndBook(db, 1); }, {}, 60);
        ASSERT_TRUE(end.endedNormally());
        EXPECT_TRUE(end.text.startsWith("Fehler 3033: ")) << end.text.toStdString();
        EXPECT_TRUE(end.text.contains(db + c.suffix + " des Benutzers ")) << end.text.toStdString();
        EXPECT_TRUE(end.text.contains(c.why)) << end.text.toStdString();
        EXPECT_EQ(FileBytes(notes), "Schlüssel im Tresor");
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(notes).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0660u);
        EXPECT_EQ(AccessAcl::of(notes), QByteArray());
    }
}

// Between its making and its look a side file is its maker's alone: no user of the folder's
// group or of its default ACL, nor anybody else, may open it at that moment.
TEST(SideFiles, ASideFileIsItsMakersAloneUntilItHasItsLook)
{
    TempDir dir;
    const QString db = dir.file("q.mdb");
    makeLedger(db);
    setLook(db, 0640);
    QStringList seen;
    {
        const FolderWatch watch([&](const QString& path, jet::PrivateFolder::Step step) {
            if (step != jet::PrivateFolder::Step::SideFileMade)
                return;
            // the file as it is made, whether it has its name yet or none
            const int fd = jet::PrivateFolder::sideFileBeingMade();
            struct stat st {};
            const bool there = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
            seen << QFileInfo(path).fileName() + (there ? " " + QString::number(st.st_mode & 07777, 8) : " fehlt")
                        + (AccessAcl::of("/proc/self/fd/" + QString::number(fd)).isEmpty() ? "" : " mit ACL");
        });
        jet::Database again = jet::Database::open(db);
        bookAs(again, 1);
        again.Execute("PRAGMA journal_mode=DELETE");
        again.BeginTrans();
        bookAs(again, 2);
        again.CommitTrans();
        again.Close();
    }
    // the journal may be made more than once
    seen.removeDuplicates();
    EXPECT_EQ(seen, QStringList({"q.mdb-wal 600", "q.mdb-shm 600", "q.mdb-journal 600"}));
}

// The look a side file is given comes from the database the engine has open, not from the
// file under its name: another user who may rename in the folder puts a file open to all under
// the database's name the moment the program makes its log, and the database back afterwards.
// The log and shared memory stay as private as the database the program writes.
TEST(SideFiles, TheLookComesFromTheDatabaseTheEngineHasOpen)
{
    TempDir dir;
    const QString db = dir.file("q.mdb");
    const QString aside = dir.file("weg.mdb");
    makeLedger(db);
    setLook(db, 0600);
    int swapped = 0;
    {
        const FolderWatch watch([&](const QString& path, jet::PrivateFolder::Step step) {
            if (step != jet::PrivateFolder::Step::SideFileMade || !path.endsWith("-wal") || swapped)
                return;
            if (QFile::rename(db, aside)) {
                PutFile(db, "eine Datei für alle");
                ::chmod(QFile::encodeName(db).constData(), 0666);
                ++swapped;
            }
        });
        jet::Database open = jet::Database::open(db);
        ASSERT_EQ(swapped, 1);
        ASSERT_TRUE(QFile::remove(db));
        ASSERT_TRUE(QFile::rename(aside, db));
        EXPECT_EQ(bookAs(open, 1), "1");
        for (const char* suffix : {"-wal", "-shm"}) {
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(db + suffix).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u) << suffix;
        }
        open.Close();
    }
}

namespace {

// Why the depot's users cannot work in the test's folder dir (the test skips with it), or
// nothing: the folder is then open to all, and the depot's users are written to users.
enum class NeedsAcls { No, Yes };
QString whyNoDepot(const TempDir& dir, const QString& users, NeedsAcls acls)
{
    if (::geteuid() != 0)
        return QStringLiteral("only root can run the programs of two users");
    if (!dir.othersCanReach())
        return QString::fromLatin1(TempDir::kNoFolderForOthers);
    if (acls == NeedsAcls::Yes && !aclsTakenIn(dir.path()))
        return QStringLiteral("the file system of the test's folder takes no ACL");
    OpenFolderToAll(dir.path());
    DepotUsers::writeUsers(users);
    return DepotUsers::whyNoDepotUsers(users);
}

// A ledger of the depot's at db in the folder (made anew), which belongs to the depot group and
// gives that group to what is made in it: the database is owner's, of the depot group, of the
// mode, with nothing beside it.
void makeDepotLedger(const QString& folder, uid_t owner, mode_t mode)
{
    ASSERT_TRUE(QDir(folder).removeRecursively() || !QFileInfo::exists(folder));
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 0, DepotUsers::kDepotGroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 02770), 0);
    const QString db = folder + "/Quorvel.mdb";
    makeLedger(db);
    removeSideFiles(db);
    ASSERT_EQ(::chown(QFile::encodeName(db).constData(), owner, DepotUsers::kDepotGroup), 0);
    setLook(db, mode);
}

// Which of the database's log and shared memory the depot user may open to read.
QString sideFilesReadBy(const QString& users, uid_t user, const QString& db)
{
    const ChildEnd end = RunInChild(
        [&] {
            QStringList read;
            for (const char* suffix : {"-wal", "-shm"}) {
                const int fd = ::open(QFile::encodeName(db + suffix).constData(), O_RDONLY | O_NONBLOCK);
                if (fd >= 0) {
                    read << suffix;
                    ::close(fd);
                }
            }
            return read.join(' ');
        },
        DepotUsers::becomeDepotUser(users, user), 60);
    EXPECT_TRUE(end.endedNormally()) << end.status;
    return end.text;
}

} // namespace

// Programs of two clerks who may both write the database, on one PC or a terminal server: in
// either order, the second opens and books while the first runs, and after the first ended
// hard (a PC switched off) the second finds the first one's bookings and books on. A user the
// database shuts out reads none of the side files meanwhile.
TEST(SideFiles, EveryClerkWhoMayWriteTheDatabaseOpensItWhoeverStartedFirst)
{
    using namespace DepotUsers;
    TempDir dir(TempDir::For::OtherUsersToo);
    const QString users = dir.file("users");
    if (const QString why = whyNoDepot(dir, users, NeedsAcls::Yes); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    using namespace AccessAcl;
    enum class Folder { Plain, SetgidDepot, DepotWithDefaultAcl };
    enum class When { WhileTheFirstRuns, AfterTheFirstEndedHard, AtTheSameMoment };
    struct Case {
        const char* name;
        Folder folder;
        uid_t owner;
        gid_t group;
        mode_t mode;
        QByteArray acl;
        uid_t one;
        uid_t other;
    };
    const QByteArray forB = make({{kUserObj, 6}, {kUser, 6, kClerkB}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}});
    const Case cases[] = {
        {"A's database with B in its ACL, in a setgid depot folder", Folder::SetgidDepot, kClerkA, kClerkA, 0660, forB,
         kClerkA, kClerkB},
        {"A's database with B in its ACL, in a folder open to all", Folder::Plain, kClerkA, kClerkA, 0660, forB, kClerkA,
         kClerkB},
        {"an administrator's database with A and B in its ACL", Folder::Plain, 0, 0, 0660,
         make({{kUserObj, 6}, {kUser, 6, kClerkA}, {kUser, 6, kClerkB}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}}), kClerkA,
         kClerkB},
        {"the depot group's database with C in its ACL, in a depot folder with a default ACL", Folder::DepotWithDefaultAcl,
         kClerkA, kDepotGroup, 0660,
         make({{kUserObj, 6}, {kUser, 6, kClerkC}, {kGroupObj, 6}, {kMask, 6}, {kOther, 0}}), kClerkA, kClerkC},
        {"the depot group's database, both clerks members", Folder::SetgidDepot, kClerkA, kDepotGroup, 0660, {}, kClerkA,
         kClerkB},
    };
    for (const Case& c : cases) {
        for (const bool reversed : {false, true}) {
            for (const When when : {When::WhileTheFirstRuns, When::AfterTheFirstEndedHard, When::AtTheSameMoment}) {
                const bool endedHard = when == When::AfterTheFirstEndedHard;
                const uid_t first = reversed ? c.other : c.one;
                const uid_t second = reversed ? c.one : c.other;
                SCOPED_TRACE(testing::Message() << c.name << ", first " << first << ", then " << second
                                                << (when == When::WhileTheFirstRuns        ? ", while the first runs"
                                                    : when == When::AfterTheFirstEndedHard ? ", after the first ended hard"
                                                                                           : ", at the same moment"));
                const QString folder = dir.file("Depot");
                ASSERT_TRUE(QDir(folder).removeRecursively() || !QFileInfo::exists(folder));
                ASSERT_TRUE(QDir().mkdir(folder));
                const QByteArray folderName = QFile::encodeName(folder);
                switch (c.folder) {
                case Folder::Plain:
                    ASSERT_EQ(::chmod(folderName.constData(), 0777), 0);
                    break;
                case Folder::SetgidDepot:
                    ASSERT_EQ(::chown(folderName.constData(), 0, kDepotGroup), 0);
                    ASSERT_EQ(::chmod(folderName.constData(), 02770), 0);
                    break;
                case Folder::DepotWithDefaultAcl:
                    ASSERT_EQ(::chown(folderName.constData(), 0, kDepotGroup), 0);
                    ASSERT_EQ(give(folder, make({{kUserObj, 7}, {kUser, 7, kClerkC}, {kGroupObj, 7}, {kMask, 7}, {kOther, 0}})), 0);
                    ASSERT_EQ(give(folder, make({{kUserObj, 7}, {kGroupObj, 7}, {kGroup, 7, kDepotGroup}, {kMask, 7}, {kOther, 0}}),
                                   kDefault),
                              0);
                    break;
                }
                const QString db = folder + "/Quorvel.mdb";
                makeLedger(db);
                ASSERT_EQ(::chown(QFile::encodeName(db).constData(), c.owner, c.group), 0);
                setLook(db, c.mode, c.acl);
                // nobody the database shuts out may read its side files while they are there
                const auto outsiderReads = [&] { return sideFilesReadBy(users, kOutsider, db); };
                const auto program = [&](int who) { return openAndBook(db, who); };
                if (when == When::AtTheSameMoment) {
                    // Both make the side files at once; each books twice, closing in between.
                    // (Root's files that making the ledger left, which give more than the
                    // database now, are made anew only by a copy that has the database alone:
                    // two copies that start together are both told of them.)
                    removeSideFiles(db);
                    const auto twice = [&](uid_t who) {
                        return std::pair<std::function<QString()>, std::function<void()>>(
                            [&, who] {
                                const QString once = program(int(who));
                                return once.startsWith("Fehler") ? once : program(int(who));
                            },
                            becomeDepotUser(users, who));
                    };
                    const std::vector<ChildEnd> ends = RunAtOnce({twice(first), twice(second)});
                    ASSERT_EQ(ends.size(), 2u);
                    for (const ChildEnd& end : ends) {
                        EXPECT_TRUE(end.endedNormally()) << end.status;
                        EXPECT_FALSE(end.text.startsWith("Fehler")) << end.text.toStdString();
                    }
                } else if (endedHard) {
                    const ChildEnd ended = RunInChild(
                        [&] {
                            try {
                                jet::Database mine = jet::Database::open(db);
                                bookAs(mine, int(first));
                                // ends with the database still open
                                ::kill(::getpid(), SIGKILL);
                            } catch (const jet::Error& e) {
                                return errorText(e);
                            }
                            return QString();
                        },
                        becomeDepotUser(users, first), 60);
                    ASSERT_TRUE(ended.killedBy(SIGKILL)) << ended.status << ' ' << ended.text.toStdString();
                    ASSERT_TRUE(QFileInfo::exists(db + "-wal"));
                    EXPECT_EQ(outsiderReads(), "");
                    const ChildEnd next = RunInChild([&] { return program(int(second)); }, becomeDepotUser(users, second), 60);
                    EXPECT_EQ(next.text.toStdString(), "2");
                } else {
                    LiveChild running(bookingTwice(db, becomeDepotUser(users, first), int(first)), 60);
                    ASSERT_EQ(running.text().toStdString(), "1");
                    const ChildEnd next = RunInChild([&] { return program(int(second)); }, becomeDepotUser(users, second), 60);
                    EXPECT_EQ(next.text.toStdString(), "2");
                    EXPECT_EQ(outsiderReads(), "");
                    EXPECT_TRUE(running.finish().endedNormally());
                }
                // counted by a clerk of the depot: this process knows neither clerk's groups
                const ChildEnd counted = RunInChild(
                    [&] {
                        try {
                            jet::Database after = jet::Database::open(db);
                            return after.scalar("SELECT count(DISTINCT Wer) FROM Buchung").toString() + ' '
                                   + QString::number(bookingsIn(after));
                        } catch (const jet::Error& e) {
                            return errorText(e);
                        }
                    },
                    becomeDepotUser(users, c.one), 60);
                EXPECT_EQ(counted.text.toStdString(),
                          when == When::WhileTheFirstRuns ? "2 3" : when == When::AfterTheFirstEndedHard ? "2 2" : "2 4");
            }
        }
    }
}

namespace {

// The descriptors of this process and the names the system gives for what each has open (a
// name taken from its file meanwhile with " (deleted)").
std::vector<std::pair<int, QString>> openDescriptors()
{
    std::vector<std::pair<int, QString>> open;
    for (int fd = 0; fd < 1024; ++fd) {
        char target[4096];
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
        const ssize_t n = ::readlink(link.constData(), target, sizeof target);
        if (n > 0)
            open.emplace_back(fd, QFile::decodeName(QByteArray(target, n)));
    }
    return open;
}

// Which of the files under the names this process has open (by what they are, as a file made
// without a name has none in the system's list of descriptors).
QStringList openHere(const QStringList& paths)
{
    QStringList open;
    for (const QString& path : paths) {
        struct stat named {};
        if (::stat(QFile::encodeName(path).constData(), &named) != 0)
            continue;
        for (const auto& descriptor : openDescriptors()) {
            struct stat st {};
            if (::fstat(descriptor.first, &st) == 0 && st.st_dev == named.st_dev && st.st_ino == named.st_ino) {
                open << QFileInfo(path).fileName();
                break;
            }
        }
    }
    return open;
}


// How a file system lets the program put a new file at a name only where none is, and how it
// shows its files.
struct Disk {
    const char* name;
    int nameless = 0;     // the error a file without a name is refused with
    int noReplace = 0;    // the error a rename that refuses to replace is refused with
    int secondName = 0;   // the error a second name is refused with
    bool keepsNoModes = false;
    // FUSE (NTFS through ntfs-3g with permissions): a name taken from a file still open stays
    // as a hidden one, so that every second name given stays one; the stand-in marks it
    bool fuse = false;
};

// For as long as it lives, the disk stands in for the file system of the test's folder.
class DiskStandIn {
public:
    // secondNameMark: made where a second name is given on a FUSE disk
    DiskStandIn(const Disk& disk, const QString& secondNameMark = {})
        : previous_(jet::PrivateFolder::setRefuses([disk, secondNameMark](jet::PrivateFolder::Call call) {
              switch (call) {
              case jet::PrivateFolder::Call::NamelessFile: return disk.nameless;
              case jet::PrivateFolder::Call::RenameNoReplace: return disk.noReplace;
              case jet::PrivateFolder::Call::SecondName:
                  if (disk.fuse && disk.secondName == 0 && !secondNameMark.isEmpty())
                      PutFile(secondNameMark, "");
                  return disk.secondName;
              case jet::PrivateFolder::Call::SideFileFound: return 0;
              }
              return 0;
          }))
    {
        if (disk.keepsNoModes)
            modes_.emplace(FixedLook{"an exFAT stick", FileSystemType::kExfat, ::geteuid(), 0755, 0644});
        if (disk.fuse)
            type_.emplace(FileSystemType::kFuse);
    }
    ~DiskStandIn() { jet::PrivateFolder::setRefuses(std::move(previous_)); }
    DiskStandIn(const DiskStandIn&) = delete;
    DiskStandIn& operator=(const DiskStandIn&) = delete;

private:
    jet::PrivateFolder::Refuses previous_;
    std::optional<FixedModes> modes_;
    std::optional<ShownType> type_;
};

} // namespace

// Two copies of the program open one database at the same moment and book at once, whatever
// way the disk lets the first put its log and shared memory at their names: without a name
// first, by a rename that refuses to replace, by a second name, or made under the name where
// it takes none of these (an exFAT stick). Neither replaces the other's file, neither is
// refused it, and every booking of both is kept. In the first round the other copy's files are
// put at their names while this one holds its own, not yet named.
TEST(SideFiles, TwoCopiesOpeningTogetherKeepEveryBookingWhateverWayTheDiskTakes)
{
    constexpr int kLines = 40;
    constexpr int kRounds = 4;
    const Disk disks[] = {
        {"a disk as it is"},
        {"a disk that makes no file without a name", EOPNOTSUPP},
        {"a disk that makes no file without a name and cannot refuse in a rename", EOPNOTSUPP, EINVAL},
        {"a disk that keeps modes but takes none of the three ways", EOPNOTSUPP, EINVAL, EPERM},
        {"an exFAT stick", EOPNOTSUPP, EINVAL, EPERM, true},
        {"an NTFS disk through ntfs-3g with permissions", EOPNOTSUPP, EINVAL, 0, false, true},
    };
    for (const Disk& disk : disks) {
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(testing::Message() << disk.name << ", round " << round);
            TempDir dir;
            const QString db = dir.file("q.mdb");
            makeLedger(db);
            removeSideFiles(db);
            const QString secondName = dir.file("zweiter-Name");
            const DiskStandIn standIn(disk, secondName);
            // In the first rounds a third copy has opened the database and not yet come to its
            // files, so that neither has the database alone; in the others the first to come
            // makes the files while the other waits for the database.
            std::optional<LiveChild> third;
            if (round < 2) {
                third.emplace(holdingTheDatabaseOpen(db), 60);
                ASSERT_EQ(third->text().toStdString(), "offen");
            }
            // what one copy books, and which log and shared memory it wrote into; in the first
            // round the first holds its log, made and not yet at its name, until the second
            // has put its own there
            const QString holding = dir.file("erste-haelt-ihr-Protokoll");
            const auto waitFor = [](const QString& path) {
                for (int i = 0; i < 10000 && !QFileInfo::exists(path); ++i)
                    ::usleep(1000);
            };
            const auto copy = [&](int who, bool first) {
                return [&, who, first] {
                    std::optional<FolderWatch> watch;
                    if (round == 0 && first)
                        watch.emplace([&](const QString& name, jet::PrivateFolder::Step step) {
                            if (step != jet::PrivateFolder::Step::SideFileMade || !name.endsWith("-wal"))
                                return;
                            PutFile(holding, "");
                            waitFor(name);
                        });
                    if (round == 0 && !first)
                        waitFor(holding);
                    try {
                        jet::Database mine = jet::Database::open(db);
                        watch.reset();
                        for (int i = 0; i < kLines; ++i)
                            mine.Execute("INSERT INTO Buchung (Wer) VALUES (?)", {who});
                        const QString wrote = openHere({db + "-wal", db + "-shm"}).join(' ');
                        mine.Close();
                        return wrote;
                    } catch (const jet::Error& e) {
                        return errorText(e);
                    }
                };
            };
            const std::vector<ChildEnd> ends =
                DepotUsers::RunAtOnce({{copy(1, true), {}}, {copy(2, false), {}}});
            ASSERT_EQ(ends.size(), 2u);
            // each wrote into the log and shared memory under their names
            for (const ChildEnd& end : ends) {
                EXPECT_TRUE(end.endedNormally()) << end.status;
                EXPECT_EQ(end.text.toStdString(), "q.mdb-wal q.mdb-shm");
            }
            if (third) {
                EXPECT_TRUE(third->finish().endedNormally());
            }
            jet::Database after = jet::Database::open(db);
            EXPECT_EQ(after.scalar("SELECT count(*) FROM Buchung WHERE Wer = 1").toInt(), kLines);
            EXPECT_EQ(after.scalar("SELECT count(*) FROM Buchung WHERE Wer = 2").toInt(), kLines);
            after.Close();
            EXPECT_FALSE(QFileInfo::exists(secondName)) << "a side file got a second name on a FUSE disk";
            // nothing left beside the database
            QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            left.removeAll("q.mdb");
            left.removeAll("q.mdb-wal");
            left.removeAll("q.mdb-shm");
            left.removeAll("erste-haelt-ihr-Protokoll");
            EXPECT_EQ(left.join(' ').toStdString(), "");
        }
    }
}

// Two clerks' copies start together on a disk where a side file gets its look only after its
// name (it takes no file without a name, no rename that refuses to replace, no second name).
// The second meets the first one's log while it is still open to its maker alone, and cannot
// open it: it looks again until the log has its look, however long its maker takes within the
// engine's wait for another copy, and is never refused it in the moment the look is given (nor
// steps back from the database for it). Both book. Where the depot's users cannot be made (an
// ordinary user runs the test), both copies are this user's, and the second is refused the open
// of the log for as long as it shows as just made (0600), as the system refuses another clerk.
TEST(SideFiles, AClerkWhoMeetsAnotherClerksSideFileBeforeItsLookWaitsForIt)
{
    using namespace DepotUsers;
    TempDir dir(TempDir::For::OtherUsersToo);
    const QString users = dir.file("users");
    const bool clerks = whyNoDepot(dir, users, NeedsAcls::No).isEmpty();
    // (set in the second copy's child where both are this user's)
    static bool secondCopy = false;
    const auto asClerk = [&](uid_t clerk) -> std::function<void()> {
        if (clerks)
            return becomeDepotUser(users, clerk);
        return [clerk] { secondCopy = clerk == kClerkB; };
    };
    struct Case {
        const char* name;
        // the look is given while the second clerk's copy looks at the log it could not open
        bool inTheMoment;
        int heldBackMs;   // how long the look is held back after the second's first try
    };
    const Case cases[] = {
        {"the look given a while after the other's first try", false, 300},
        {"the look given between the other's refused open and its look at the file", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.file("Depot");
        const QString db = folder + "/Quorvel.mdb";
        if (clerks) {
            ASSERT_NO_FATAL_FAILURE(makeDepotLedger(folder, kClerkA, 0660));
        } else {
            ASSERT_TRUE(QDir(folder).removeRecursively() || !QFileInfo::exists(folder));
            ASSERT_TRUE(QDir().mkdir(folder));
            makeLedger(db);
            removeSideFiles(db);
            setLook(db, 0660);
        }
        const DiskStandIn standIn({"a disk that keeps modes but takes none of the three ways", EOPNOTSUPP, EINVAL, EPERM});
        const jet::PrivateFolder::Refuses disk = jet::PrivateFolder::setRefuses({});
        jet::PrivateFolder::setRefuses([disk, clerks, wal = QFile::encodeName(db + "-wal")](jet::PrivateFolder::Call call) {
            if (call != jet::PrivateFolder::Call::SideFileFound)
                return disk(call);
            struct stat st {};
            return !clerks && secondCopy && ::stat(wal.constData(), &st) == 0 && (st.st_mode & 07777) == 0600 ? EACCES : 0;
        });
        const auto diskAgain = qScopeGuard([&] { jet::PrivateFolder::setRefuses(disk); });
        // a third copy has the database open, so that the first cannot hold it alone while it
        // makes its log, which would keep the second from it until the log had its look
        LiveChild third(holdingTheDatabaseOpen(db), 60);
        ASSERT_EQ(third.text().toStdString(), "offen");
        // the first clerk's log is made (and has no look yet); the second clerk has tried it
        int made[2];
        int tried[2];
        ASSERT_EQ(::pipe(made), 0);
        ASSERT_EQ(::pipe(tried), 0);
        const auto tell = [](int fd) { WriteFromChild(fd, QStringLiteral(".")); };
        const auto await = [](int fd) {
            char x;
            while (::read(fd, &x, 1) < 0 && errno == EINTR) {
            }
        };
        const auto first = [&] {
            bool held = false;
            const FolderWatch watch([&](const QString& path, jet::PrivateFolder::Step step) {
                if (step != jet::PrivateFolder::Step::SideFileMade || !path.endsWith("-wal") || held)
                    return;
                // (made without a name, or in a folder of the program's own, it has none yet)
                struct stat named {};
                struct stat beingMade {};
                if (::stat(QFile::encodeName(path).constData(), &named) != 0
                    || ::fstat(jet::PrivateFolder::sideFileBeingMade(), &beingMade) != 0 || named.st_ino != beingMade.st_ino)
                    return;
                held = true;
                tell(made[1]);
                await(tried[0]);
                ::usleep(useconds_t(c.heldBackMs) * 1000);
            });
            return openAndBook(db, int(kClerkA));
        };
        const auto second = [&] {
            await(made[0]);
            bool refused = false;
            // a copy refused the file steps back and comes again, and might find the look then
            QString leftFor;
            const FolderWatch watch([&](const QString& path, jet::PrivateFolder::Step step) {
                if (step == jet::PrivateFolder::Step::SideFileLeftForOthers)
                    leftFor += QStringLiteral("zurückgetreten vor ") + QFileInfo(path).fileName() + QStringLiteral(": ");
                if (step != jet::PrivateFolder::Step::SideFileFound || !path.endsWith("-wal") || refused)
                    return;
                refused = true;
                tell(tried[1]);
                // until the log shows the look its maker gives it
                for (int i = 0; c.inTheMoment && i < 10000; ++i) {
                    struct stat st {};
                    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && (st.st_mode & 07777) != 0600)
                        break;
                    ::usleep(1000);
                }
            });
            const QString booked = leftFor + openAndBook(db, int(kClerkB));
            return refused ? booked : QStringLiteral("die Datei war schon zu öffnen: ") + booked;
        };
        const std::vector<ChildEnd> ends =
            RunAtOnce({{first, asClerk(kClerkA)}, {second, asClerk(kClerkB)}});
        for (const int fd : {made[0], made[1], tried[0], tried[1]})
            ::close(fd);
        ASSERT_EQ(ends.size(), 2u);
        for (const ChildEnd& end : ends) {
            EXPECT_TRUE(end.endedNormally()) << end.status;
            EXPECT_TRUE(end.text == "1" || end.text == "2") << end.text.toStdString();
        }
        EXPECT_TRUE(third.finish().endedNormally());
        EXPECT_EQ(RunInChild([&] { return openAndBook(db, int(kClerkA)); }, asClerk(kClerkA), 60)
                      .text.toStdString(),
                  "3");
    }
}

// A side file made for a database that shows as another user's, in a group this user is not
// in: the database's owner and group are named in its ACL with their rights on the database,
// and its own group gets nothing. Where root runs the test, a clerk makes it (root would give
// it the database's owner and group themselves).
TEST(SideFiles, ASideFileNamesTheDatabasesOwnerAndGroupWhereItCannotBeTheirs)
{
    constexpr uid_t kOwner = 4242;
    constexpr gid_t kDepot = 4343;
    constexpr uid_t kClerk = 65534;
    const bool root = ::geteuid() == 0;
    TempDir dir(root ? TempDir::For::OtherUsersToo : TempDir::For::ThisUser);
    if (root && !dir.othersCanReach())
        GTEST_SKIP() << TempDir::kNoFolderForOthers;
    if (!aclsTakenIn(dir.path()))
        GTEST_SKIP() << "the file system of the test's folder takes no ACL";
    OpenFolderToAll(dir.path());
    const QString db = dir.file("q.mdb");
    makeLedger(db);
    removeSideFiles(db);
    setLook(db, 0666);
    const ChildEnd end = RunInChild(
        [&] {
            const ShownOwner his(db, kOwner, kDepot);
            QStringList seen;
            try {
                jet::Database open = jet::Database::open(db);
                bookAs(open, 1);
                for (const char* suffix : {"-wal", "-shm"}) {
                    struct stat st {};
                    if (::stat(QFile::encodeName(db + suffix).constData(), &st) != 0)
                        return QStringLiteral("fehlt");
                    using namespace AccessAcl;
                    // the maker, not the owner and not in the group, gets what every user gets
                    const QByteArray expected = make(
                        {{kUserObj, 6}, {kUser, 6, kOwner}, {kGroupObj, 0}, {kGroup, 6, kDepot}, {kMask, 6}, {kOther, 6}});
                    seen << QString::fromLatin1(suffix)
                                + (st.st_uid == ::geteuid() ? " ist des Erstellers" : " ist nicht des Erstellers")
                                + (AccessAcl::of(db + suffix) == expected ? " mit den Rechten der Datenbank"
                                                                          : " mit anderen Rechten");
                }
                open.Close();
            } catch (const jet::Error& e) {
                return errorText(e);
            }
            return seen.join('|');
        },
        [&] {
            if (root && (::setgroups(0, nullptr) != 0 || ::setgid(kClerk) != 0 || ::setuid(kClerk) != 0))
                ::_exit(kChildCannotPrepare);
        },
        60);
    if (end.exitedWith(kChildCannotPrepare))
        GTEST_SKIP() << "the clerk's child could not be made";
    EXPECT_EQ(end.text.toStdString(), "-wal ist des Erstellers mit den Rechten der Datenbank|"
                                      "-shm ist des Erstellers mit den Rechten der Datenbank");
}

// The engine's descriptors are known for as long as they are open: a file that takes the number
// of the database's descriptor after the database was closed is not taken for the database
// when its side files are made anew, and they get the database's look.
TEST(SideFiles, ADescriptorOfTheDatabaseIsForgottenWhenItIsClosed)
{
    TempDir dir;
    // a look the engine's own permission bits do not give a side file: with an ACL
    if (!aclsTakenIn(dir.path()))
        GTEST_SKIP() << "the file system of the test's folder takes no ACL";
    const QString db = dir.file("q.mdb");
    makeLedger(db);
    removeSideFiles(db);
    using namespace AccessAcl;
    const QByteArray acl = make({{kUserObj, 6}, {kUser, 4, 4242}, {kGroupObj, 4}, {kMask, 4}, {kOther, 0}});
    setLook(db, 0640, acl);
    jet::Database first = jet::Database::open(db);
    const QStringList numbers = [&] {
        QStringList open;
        for (const auto& [fd, target] : openDescriptors())
            if (target == db)
                open << QString::number(fd);
        return open;
    }();
    ASSERT_FALSE(numbers.isEmpty());
    first.Close();
    removeSideFiles(db);
    // other files take the numbers the database had
    const QString other = dir.file("andere.txt");
    PutFile(other, "");
    std::vector<int> held;
    for (int i = 0; i < 256; ++i) {
        const int fd = ::open(QFile::encodeName(other).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        held.push_back(fd);
        if (numbers.contains(QString::number(fd)))
            break;
    }
    ASSERT_TRUE(numbers.contains(QString::number(held.back())));
    jet::Database again = jet::Database::open(db);
    bookAs(again, 1);
    for (const char* suffix : {"-wal", "-shm"}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(db + suffix).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u) << suffix;
        EXPECT_EQ(AccessAcl::of(db + suffix), acl) << suffix;
    }
    again.Close();
    for (const int fd : held)
        ::close(fd);
}

// The depot's database may be changed by its owner and read by the members of the depot group.
// A member who may only read it reads beside the owner's program, whoever starts first: his
// program makes no side file of its own (the owner could not take it, as the member could
// change it), reads with those the owner's program keeps beside the database, sees what the
// owner books while both run, and leaves nothing behind that shuts the owner out, after a
// normal end or a hard one. Where the owner's program never made them, the member is told
// so, and reads once the owner has started.
TEST(SideFiles, AClerkWhoMayOnlyReadReadsBesideTheWriterAndShutsNobodyOut)
{
    using namespace DepotUsers;
    TempDir dir(TempDir::For::OtherUsersToo);
    const QString users = dir.file("users");
    if (const QString why = whyNoDepot(dir, users, NeedsAcls::No); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    constexpr uid_t kWriter = kClerkA;
    constexpr uid_t kReader = kClerkB;
    enum class Order { ReaderWhileItRuns, ReaderEndedNormally, ReaderEndedHard, ReaderWhileTheWriterRuns, AtOnce, NothingThereYet };
    const std::pair<Order, const char*> orders[] = {
        {Order::ReaderWhileItRuns, "the reader first, the writer while it runs"},
        {Order::ReaderEndedNormally, "the reader first, the writer after its end"},
        {Order::ReaderEndedHard, "the reader first, the writer after it ended hard"},
        {Order::ReaderWhileTheWriterRuns, "the writer first, the reader while it runs"},
        {Order::AtOnce, "both at the same moment"},
        {Order::NothingThereYet, "the reader first where the writer's program never ran"},
    };
    for (const auto& [order, name] : orders) {
        SCOPED_TRACE(name);
        const QString folder = dir.file("Depot");
        const QString db = folder + "/Quorvel.mdb";
        ASSERT_NO_FATAL_FAILURE(makeDepotLedger(folder, kWriter, 0640));
        // the programs: each tells the bookings it sees, or its error
        const auto read = [&] {
            try {
                jet::Database mine = jet::Database::open(db);
                return QString::number(bookingsIn(mine));
            } catch (const jet::Error& e) {
                return errorText(e);
            }
        };
        const auto write = [&] { return openAndBook(db, int(kWriter)); };
        const auto asWriter = [&] { return RunInChild(write, becomeDepotUser(users, kWriter), 60).text.toStdString(); };
        const auto asReader = [&] { return RunInChild(read, becomeDepotUser(users, kReader), 60).text.toStdString(); };
        int booked = 0;
        if (order != Order::NothingThereYet) {
            // the writer's program has worked on the database before
            ASSERT_EQ(asWriter(), "1");
            booked = 1;
        }
        switch (order) {
        case Order::ReaderWhileItRuns: {
            LiveChild reader(
                [&](const LiveChild::Ready& ready) {
                    becomeDepotUser(users, kReader)();
                    try {
                        jet::Database mine = jet::Database::open(db);
                        ready(QString::number(bookingsIn(mine)));
                        // it sees what the writer booked meanwhile: its end tells
                        ::_exit(bookingsIn(mine) == 2 ? 0 : 10);
                    } catch (const jet::Error& e) {
                        ready(errorText(e));
                    }
                },
                60);
            ASSERT_EQ(reader.text().toStdString(), "1");
            EXPECT_EQ(asWriter(), "2");
            booked = 2;
            const ChildEnd end = reader.finish();
            EXPECT_TRUE(end.endedNormally()) << "the reader saw the writer's booking: " << end.status;
            break;
        }
        case Order::ReaderEndedNormally:
            EXPECT_EQ(asReader(), "1");
            EXPECT_EQ(asWriter(), "2");
            booked = 2;
            break;
        case Order::ReaderEndedHard: {
            const ChildEnd ended = RunInChild(
                [&] {
                    try {
                        jet::Database mine = jet::Database::open(db);
                        bookingsIn(mine);
                        ::kill(::getpid(), SIGKILL);
                    } catch (const jet::Error& e) {
                        return errorText(e);
                    }
                    return QString();
                },
                becomeDepotUser(users, kReader), 60);
            EXPECT_TRUE(ended.killedBy(SIGKILL)) << ended.status << ' ' << ended.text.toStdString();
            EXPECT_EQ(asWriter(), "2");
            booked = 2;
            break;
        }
        case Order::ReaderWhileTheWriterRuns: {
            LiveChild writer(bookingTwice(db, becomeDepotUser(users, kWriter), int(kWriter)), 60);
            ASSERT_EQ(writer.text().toStdString(), "2");
            EXPECT_EQ(asReader(), "2");
            EXPECT_TRUE(writer.finish().endedNormally());
            booked = 3;
            break;
        }
        case Order::AtOnce: {
            const std::vector<ChildEnd> ends = RunAtOnce({{write, becomeDepotUser(users, kWriter)},
                                                          {read, becomeDepotUser(users, kReader)}});
            ASSERT_EQ(ends.size(), 2u);
            EXPECT_EQ(ends[0].text.toStdString(), "2");
            EXPECT_TRUE(ends[1].text == "1" || ends[1].text == "2") << ends[1].text.toStdString();
            booked = 2;
            break;
        }
        case Order::NothingThereYet: {
            const std::string told = asReader();
            EXPECT_TRUE(QString::fromStdString(told).startsWith("Fehler 3033: Neben der Datenbank " + db + " fehlt die Datei "))
                << told;
            EXPECT_TRUE(QString::fromStdString(told).contains("Sie dürfen die Datenbank nur lesen")) << told;
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                      QStringList{"Quorvel.mdb"});
            EXPECT_EQ(asWriter(), "1");
            EXPECT_EQ(asReader(), "1");
            booked = 1;
            break;
        }
        }
        // nothing of the reader's lies beside the database, and the writer books on
        for (const QString& entry : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            struct stat st {};
            ASSERT_EQ(::lstat(QFile::encodeName(folder + "/" + entry).constData(), &st), 0);
            EXPECT_NE(st.st_uid, kReader) << entry.toStdString();
        }
        EXPECT_EQ(asWriter(), std::to_string(booked + 1));
        EXPECT_EQ(asReader(), std::to_string(booked + 1));
        // and nobody the database shuts out reads its side files
        EXPECT_EQ(sideFilesReadBy(users, kOutsider, db), "");
    }
}

// What copies of the program left beside the database may hold nothing of it (an empty log,
// shared memory no copy uses) and yet shut a clerk out: made by a clerk who may only read the
// database (as an earlier version made them), or from before the database's look was changed.
// Such files are made anew by the next copy that may write the database; two copies that start
// at the same moment (each holding the engine's read lock on the database while it judges the
// files) both book. A log that holds anything is never put aside, nor files a running copy
// uses: those are named. Whether a log holds anything is judged again once the database is held
// alone: another copy that books into the log between its open and its judgement and ends
// keeps its booking.
TEST(SideFiles, WhatNoCopyUsesAndHoldsNothingIsMadeAnewWhereItShutsAClerkOut)
{
    constexpr uid_t kReader = 4343;
    constexpr uid_t kSharer = 4242;
    const uid_t self = ::geteuid();
    using namespace AccessAcl;
    enum class Then { MadeAnew, Named, KeptWithTheOthersBooking };
    enum class Copies { One, TwoAtOnce, AnotherBooksAtTheJudgement };
    struct Case {
        const char* name;
        uid_t maker;
        mode_t database;
        QByteArray databaseAcl;
        mode_t files;
        bool holdsABooking;
        Then then;
        Copies copies = Copies::One;
    };
    std::vector<Case> cases = {
        {"left by a clerk who may only read the database", kReader, 0600, {}, 0600, false, Then::MadeAnew},
        {"open to more users than the database is now", self, 0600, {}, 0644, false, Then::MadeAnew},
        {"a log that holds a booking, open to more users than the database", self, 0600, {}, 0644, true, Then::Named},
        {"left by a clerk who may only read the database, two copies at once", kReader, 0600, {}, 0600, false,
         Then::MadeAnew, Copies::TwoAtOnce},
        {"open to more users than the database is now, two copies at once", self, 0600, {}, 0644, false,
         Then::MadeAnew, Copies::TwoAtOnce},
        {"giving the database's group less than the database does now, another copy books at the judgement", self,
         0660, {}, 0600, false, Then::KeptWithTheOthersBooking, Copies::AnotherBooksAtTheJudgement},
    };
    TempDir dir;
    if (aclsTakenIn(dir.path()))
        cases.push_back({"giving a user of the ACL less than the database does now", kSharer, 0660,
                         make({{kUserObj, 6}, {kUser, 6, kSharer}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}}), 0600, false,
                         Then::MadeAnew});
    const QString db = dir.file("q.mdb");
    for (const Case& c : cases) {
        // two copies at once meet each other in a few rounds, whatever the machine's load
        const int rounds = c.copies == Copies::TwoAtOnce ? 4 : 1;
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE(testing::Message() << c.name << ", round " << round);
            QFile::remove(db);
            removeSideFiles(db);
            makeLedger(db);
            if (c.holdsABooking) {
                plantLog(db);
                PutFile(db + "-shm", "");
            }
            const QByteArray log = FileBytes(db + "-wal");
            ASSERT_TRUE(QFileInfo::exists(db + "-shm"));
            setLook(db, c.database, c.databaseAcl);
            setLook(db + "-wal", c.files);
            setLook(db + "-shm", c.files);
            struct stat before {};
            ASSERT_EQ(::stat(QFile::encodeName(db + "-wal").constData(), &before), 0);
            // held open, so that a new file cannot take its number
            const int held = ::open(QFile::encodeName(db + "-wal").constData(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(held, 0);
            // another copy, which opens the database, books and ends once it is let go
            std::optional<LiveChild> other;
            if (c.copies == Copies::AnotherBooksAtTheJudgement)
                other.emplace(
                    [&](const LiveChild::Ready& ready) {
                        ready("bereit");
                        ::_exit(openAndBook(db, 2) == "1" ? 0 : 10);
                    },
                    60);
            bool otherBooked = false;
            QStringList results;
            {
                const ShownOwner wal(db + "-wal", c.maker);
                const ShownOwner shm(db + "-shm", c.maker);
                if (c.copies == Copies::TwoAtOnce) {
                    const auto copy = [&](int who) {
                        return std::pair<std::function<QString()>, std::function<void()>>(
                            [&, who] { return openAndBook(db, who); }, std::function<void()>());
                    };
                    for (const ChildEnd& end : DepotUsers::RunAtOnce({copy(1), copy(2)})) {
                        EXPECT_TRUE(end.endedNormally()) << end.status;
                        results << end.text;
                    }
                } else {
                    // the other copy books between the log's open and its judgement
                    std::optional<FolderWatch> watch;
                    if (other)
                        watch.emplace([&](const QString& path, jet::PrivateFolder::Step step) {
                            if (step != jet::PrivateFolder::Step::SideFileFound || !path.endsWith("-wal") || otherBooked)
                                return;
                            otherBooked = true;
                            EXPECT_TRUE(other->finish().endedNormally()) << "the other copy did not book";
                        });
                    results << openAndBook(db, 1);
                }
            }
            EXPECT_EQ(otherBooked, bool(other)) << "the other copy never came to book";
            switch (c.then) {
            case Then::MadeAnew:
                for (const QString& result : results)
                    EXPECT_FALSE(result.startsWith("Fehler")) << result.toStdString();
                break;
            case Then::Named:
                EXPECT_TRUE(results.value(0).startsWith("Fehler 3033: ")) << results.value(0).toStdString();
                break;
            case Then::KeptWithTheOthersBooking:
                EXPECT_EQ(results.value(0).toStdString(), "2");
                break;
            }
            struct stat after {};
            ASSERT_EQ(::stat(QFile::encodeName(db + "-wal").constData(), &after), 0);
            if (c.then == Then::MadeAnew) {
                EXPECT_NE(after.st_ino, before.st_ino);
                EXPECT_EQ(after.st_uid, self);
                EXPECT_EQ(openAndBook(db, 3).toStdString(), std::to_string(results.size() + 1));
            } else {
                EXPECT_EQ(after.st_ino, before.st_ino);
            }
            if (c.then == Then::Named) {
                EXPECT_EQ(FileBytes(db + "-wal"), log);
            }
            ::close(held);
        }
    }
}

// A copy of the program has the database open when its look is made more private: its log and
// shared memory, now open to more users than the database, are not put aside under it. Another
// copy waits for it (it comes again for as long as the engine waits for another copy), is told
// of them meanwhile, also where that copy's booking is still in the log, and makes them anew
// once that copy has let go; a second connection of the same copy (a compacted copy of the
// database made while it works) takes the files the first one took, judged when they were
// opened, and is not refused them.
TEST(SideFiles, FilesACopyUsesAreNotPutAsideUnderIt)
{
    enum class Who { AnotherCopy, AnotherCopyWithItsBookingInTheLog, ThisCopyThroughASecondConnection };
    const std::pair<Who, const char*> cases[] = {
        {Who::AnotherCopy, "another copy of the program opens the database"},
        {Who::AnotherCopyWithItsBookingInTheLog, "another copy of the program has booked, its booking still in the log"},
        {Who::ThisCopyThroughASecondConnection, "this copy compacts the database into a copy through a second connection"},
    };
    for (const auto& [who, name] : cases) {
        SCOPED_TRACE(name);
        TempDir dir;
        const QString db = dir.file("q.mdb");
        makeLedger(db);
        removeSideFiles(db);
        setLook(db, 0640);
        const auto book = [&] { return openAndBook(db, 1); };
        int bookings = 2;
        if (who != Who::ThisCopyThroughASecondConnection) {
            const bool booked = who == Who::AnotherCopyWithItsBookingInTheLog;
            LiveChild running(
                [&](const LiveChild::Ready& ready) {
                    try {
                        jet::Database mine = jet::Database::open(db);
                        if (booked)
                            bookAs(mine, 2);
                        ready(QString::number(bookingsIn(mine)));
                        bookAs(mine, 2);
                        mine.Close();
                    } catch (const jet::Error& e) {
                        ready(errorText(e));
                    }
                },
                60);
            ASSERT_EQ(running.text().toStdString(), booked ? "1" : "0");
            if (booked) {
                ASSERT_GT(QFileInfo(db + "-wal").size(), 0);
                bookings = 3;
            }
            setLook(db, 0600);
            // it comes again while the other copy holds the database
            int cameAgain = -1;
            const FolderWatch watch([&](const QString& path, jet::PrivateFolder::Step step) {
                if (step == jet::PrivateFolder::Step::SideFileLeftForOthers && path.endsWith("-wal"))
                    ++cameAgain;
            });
            const QString told = book();
            EXPECT_GT(cameAgain, 0);
            EXPECT_TRUE(told.startsWith("Fehler 3033: ")) << told.toStdString();
            EXPECT_TRUE(told.contains("denen die Datenbank nicht zugänglich ist")) << told.toStdString();
            // nothing only the administrator could mend: the file is made anew once that copy let go
            EXPECT_TRUE(told.contains("sobald kein anderes Programm die Datenbank mehr geöffnet hat")) << told.toStdString();
            EXPECT_FALSE(told.contains("Systemadministrator")) << told.toStdString();
            EXPECT_TRUE(running.finish().endedNormally());
        } else {
            jet::Database mine = jet::Database::open(db);
            ASSERT_EQ(bookingsIn(mine), 0);
            setLook(db, 0600);
            const QString copy = dir.file("kopie.mdb");
            try {
                jet::CompactDatabase(db, copy);
                EXPECT_TRUE(QFileInfo::exists(copy));
            } catch (const jet::Error& e) {
                ADD_FAILURE() << errorText(e).toStdString();
            }
            bookAs(mine, 2);
            mine.Close();
        }
        EXPECT_EQ(book().toStdString(), std::to_string(bookings));
        for (const char* suffix : {"-wal", "-shm"}) {
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(db + suffix).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0600u) << suffix;
        }
    }
}

// An administrator's copy of the program, run as root, opens the database while a clerk's
// copy works on it: the log and shared memory the clerk's copy made stay his, with the rights
// they give, and a second copy of the clerk's opens and books beside the first.
TEST(SideFiles, RootsCopyLeavesAClerksSideFilesAsTheyAre)
{
    using namespace DepotUsers;
    TempDir dir(TempDir::For::OtherUsersToo);
    const QString users = dir.file("users");
    if (const QString why = whyNoDepot(dir, users, NeedsAcls::Yes); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString folder = dir.file("Depot");
    ASSERT_TRUE(QDir().mkdir(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    const QString db = folder + "/Quorvel.mdb";
    makeLedger(db);
    removeSideFiles(db);
    ASSERT_EQ(::chown(QFile::encodeName(db).constData(), kClerkA, kClerkA), 0);
    using namespace AccessAcl;
    setLook(db, 0660, make({{kUserObj, 6}, {kUser, 6, kClerkB}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}}));
    const auto clerksCopy = [&] { return openAndBook(db, int(kClerkB)); };
    LiveChild clerk(bookingTwice(db, becomeDepotUser(users, kClerkB), int(kClerkB)), 60);
    ASSERT_EQ(clerk.text().toStdString(), "1");
    const QByteArray walLook = AccessAcl::of(db + "-wal");
    {
        jet::Database administrators = jet::Database::open(db);
        EXPECT_EQ(bookingsIn(administrators), 1);
        administrators.Close();
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(db + suffix).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, kClerkB) << suffix;
        EXPECT_EQ(AccessAcl::of(db + suffix), walLook) << suffix;
    }
    EXPECT_EQ(RunInChild(clerksCopy, becomeDepotUser(users, kClerkB), 60).text.toStdString(), "2");
    EXPECT_TRUE(clerk.finish().endedNormally());
}

// Side files that hold nothing and shut a clerk out are made anew only where the engine's own
// lock on the database shows that no other copy has it open: a copy that has opened the
// database and not yet come to its log shows nowhere else. Until it lets go they stay as they
// are, and this copy is told of them.
TEST(SideFiles, NothingIsPutAsideWhileAnotherCopyHasTheDatabaseOpen)
{
    constexpr uid_t kReader = 4343;
    const uid_t self = ::geteuid();
    struct Case {
        const char* name;
        uid_t maker;
        mode_t files;
    };
    const Case cases[] = {
        {"left by a clerk who may only read the database", kReader, 0600},
        {"open to more users than the database is now", self, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString db = dir.file("q.mdb");
        makeLedger(db);
        ASSERT_TRUE(QFileInfo::exists(db + "-shm"));
        setLook(db, 0600);
        setLook(db + "-wal", c.files);
        setLook(db + "-shm", c.files);
        const ino_t wal = inodeOf(db + "-wal");
        const ino_t shm = inodeOf(db + "-shm");
        // held open, so that a new file cannot take their numbers
        const int heldWal = ::open(QFile::encodeName(db + "-wal").constData(), O_RDONLY | O_CLOEXEC);
        const int heldShm = ::open(QFile::encodeName(db + "-shm").constData(), O_RDONLY | O_CLOEXEC);
        const ShownOwner walOwner(db + "-wal", c.maker);
        const ShownOwner shmOwner(db + "-shm", c.maker);
        {
            LiveChild other(holdingTheDatabaseOpen(db), 60);
            ASSERT_EQ(other.text().toStdString(), "offen");
            const QString told = openAndBook(db, 1);
            EXPECT_TRUE(told.startsWith("Fehler 3033: ")) << told.toStdString();
            EXPECT_EQ(inodeOf(db + "-wal"), wal);
            EXPECT_EQ(inodeOf(db + "-shm"), shm);
            EXPECT_TRUE(other.finish().endedNormally());
        }
        EXPECT_EQ(openAndBook(db, 1).toStdString(), "1");
        EXPECT_NE(inodeOf(db + "-wal"), wal);
        EXPECT_NE(inodeOf(db + "-shm"), shm);
        ::close(heldWal);
        ::close(heldShm);
    }
}

// A side file is used only while it is the file under its name: one taken from its name
// between its open and its judgement (a copy of an earlier version puts a new shared memory
// there) is let go, and the one under the name is used, which the next copy uses too.
TEST(SideFiles, ASideFileTakenFromItsNameBeforeItIsJudgedIsNotUsed)
{
    TempDir dir;
    const QString db = dir.file("q.mdb");
    makeLedger(db);
    ASSERT_TRUE(QFileInfo::exists(db + "-shm"));
    const QString fresh = dir.file("neu-shm");
    int found = 0;
    QString wrote;
    {
        const FolderWatch watch([&](const QString& path, jet::PrivateFolder::Step step) {
            if (step != jet::PrivateFolder::Step::SideFileFound || !path.endsWith("-shm") || ++found > 1)
                return;
            PutFile(fresh, "");
            setLook(fresh, 0644);
            ::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(db + "-shm").constData());
        });
        jet::Database mine = jet::Database::open(db);
        bookAs(mine, 1);
        wrote = openHere({db + "-wal", db + "-shm"}).join(' ');
        EXPECT_EQ(RunInChild([&] { return openAndBook(db, 2); }, {}, 60).text.toStdString(), "2");
        EXPECT_EQ(bookAs(mine, 1).toStdString(), "3");
        mine.Close();
    }
    // found, taken from its name, and looked for again
    EXPECT_EQ(found, 2);
    EXPECT_EQ(wrote.toStdString(), "q.mdb-wal q.mdb-shm");
}

// On a disk that keeps owners and modes but takes no ACL, a side file of a clerk who is not the
// database's owner can have only the bits of its look: it keeps them, and is not made anew at
// every start, and two clerks starting at the same moment keep every booking. The database is
// the administrator's; where root runs the test, a clerk's children do the clerk's part (root
// would make the files the administrator's own).
TEST(SideFiles, OnADiskWithoutAclsSideFilesKeepTheLookTheDiskCanStore)
{
    constexpr int kLines = 20;
    constexpr uid_t kClerk = 65534;
    constexpr gid_t kOtherGroup = 4343;
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        mode_t mode;
        bool clerksGroup;   // the database's group is the clerk's own
    };
    const Case cases[] = {
        {"for the depot group the clerk is in", 0660, true},
        // the clerk's own group gets nothing on his files, which the bits alone show
        {"every user may change it, of a group the clerk is not in", 0666, false},
    };
    TempDir dir(TempDir::For::OtherUsersToo);
    if (const QString why = DepotUsers::openForAnotherUser(dir); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const jet::PrivateFolder::TakesAcl noAcl = jet::PrivateFolder::setTakesAcl([] { return false; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString db = dir.file(QStringLiteral("q%1.mdb").arg(c.mode, 0, 8));
        makeLedger(db);
        removeSideFiles(db);
        setLook(db, c.mode);
        const gid_t group = c.clerksGroup ? (root ? kClerk : ::getegid()) : kOtherGroup;
        std::optional<ShownOwner> administrators;
        if (root) {
            ASSERT_EQ(::chown(QFile::encodeName(db).constData(), 0, group), 0);
        } else {
            administrators.emplace(db, 0, group);
        }
        const std::function<void()> asClerk = [root] {
            if (root && (::setgroups(0, nullptr) != 0 || ::setgid(kClerk) != 0 || ::setuid(kClerk) != 0))
                ::_exit(kChildCannotPrepare);
        };
        const auto clerkBooks = [&] {
            return RunInChild([&] { return openAndBook(db, 1); }, asClerk, 60).text.toStdString();
        };
        ASSERT_EQ(clerkBooks(), "1");
        const ino_t wal = inodeOf(db + "-wal");
        const ino_t shm = inodeOf(db + "-shm");
        ASSERT_NE(wal, 0u);
        // held open, so that a new file cannot take their numbers
        const int heldWal = ::open(QFile::encodeName(db + "-wal").constData(), O_RDONLY | O_CLOEXEC);
        const int heldShm = ::open(QFile::encodeName(db + "-shm").constData(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(clerkBooks(), "2");
        EXPECT_EQ(inodeOf(db + "-wal"), wal);
        EXPECT_EQ(inodeOf(db + "-shm"), shm);
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(round);
            const auto copy = [&](int who) {
                return std::pair<std::function<QString()>, std::function<void()>>(
                    [&, who] { return openAndBookLines(db, who, kLines); }, asClerk);
            };
            const std::vector<ChildEnd> ends = DepotUsers::RunAtOnce({copy(10 + round), copy(20 + round)});
            for (const ChildEnd& end : ends)
                EXPECT_EQ(end.text.toStdString(), "gebucht");
            const ChildEnd counted = RunInChild(
                [&] {
                    try {
                        jet::Database after = jet::Database::open(db);
                        const QString seen =
                            after.scalar("SELECT count(*) FROM Buchung WHERE Wer = ?", {10 + round}).toString() + ' '
                            + after.scalar("SELECT count(*) FROM Buchung WHERE Wer = ?", {20 + round}).toString();
                        after.Close();
                        return seen;
                    } catch (const jet::Error& e) {
                        return errorText(e);
                    }
                },
                asClerk, 60);
            EXPECT_EQ(counted.text.toStdString(), std::to_string(kLines) + ' ' + std::to_string(kLines));
        }
        EXPECT_EQ(inodeOf(db + "-wal"), wal);
        ::close(heldWal);
        ::close(heldShm);
    }
    jet::PrivateFolder::setTakesAcl(noAcl);
}

// On a disk that keeps owners and modes but takes no ACL (btrfs mounted "noacl", NTFS through
// ntfs-3g with "permissions"), a database open to every user but one group ("lager") has no
// look a side file of another owner or group could keep: its bits alone would let the members
// of that group in. The clerk who starts is told which file it is and that the disk cannot keep
// the database's look for it, never that the database is write-protected. Where the maker can
// give the file the database's own group, the look fits and is given: the owner's start makes
// the files, and a clerk's start takes them. As root the starts are children of a clerk's, as
// root would give every file the database's owner and group.
TEST(SideFiles, WhereTheDiskCannotKeepTheDatabasesLookForASideFileTheClerkIsToldSo)
{
    TempDir dir(TempDir::For::OtherUsersToo);
    if (const QString why = DepotUsers::openForAnotherUser(dir); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const bool root = ::geteuid() == 0;
    // the clerk who starts, and his own group
    const uid_t self = root ? 4301 : ::geteuid();
    const gid_t own = root ? 4301 : ::getegid();
    // the database's owner where the one who starts is not, a member of the store's group
    // ("lager", which the one who starts is not in), and a user in none of the groups
    constexpr uid_t kMax = 4302;
    constexpr gid_t kMaxsGroup = 4302;
    constexpr uid_t kStoreman = 4303;
    constexpr gid_t kLager = 4344;
    const jet::SystemUsers realUsers = jet::setSystemUsers(jet::SystemUsers::listed(
        {{self, {own}}, {kMax, {kMaxsGroup}}, {kStoreman, {kLager}}, {4304, {}}}));
    const auto restoreUsers = qScopeGuard([&] { jet::setSystemUsers(realUsers); });
    const jet::PrivateFolder::TakesAcl acls = jet::PrivateFolder::setTakesAcl([] { return false; });
    const auto restoreAcls = qScopeGuard([&] { jet::PrivateFolder::setTakesAcl(acls); });
    const std::function<void()> asClerk = [root, self, own] {
        if (root && (::setgroups(1, &own) != 0 || ::setgid(own) != 0 || ::setuid(self) != 0))
            ::_exit(kChildCannotPrepare);
    };
    enum class Then { Told, Booked };
    struct Case {
        const char* name;
        bool owners;     // the one who starts owns the database (else max does)
        bool lagers;     // the database is of the store's group (else of its owner's own group)
        mode_t mode;
        Then then;
    };
    const Case cases[] = {
        {"the owner starts, every user but the store's group may change it", true, true, 0606, Then::Told},
        {"a clerk starts, every user but the store's group may change it", false, true, 0606, Then::Told},
        {"the owner starts, every user but the store's group may read it", true, true, 0604, Then::Told},
        {"the owner starts, the database of his own group shuts that group out", true, false, 0606, Then::Booked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString db = dir.file(QStringLiteral("Quorvel.mdb"));
        QFile::remove(db);
        removeSideFiles(db);
        makeLedger(db);
        removeSideFiles(db);
        const uid_t owner = c.owners ? self : kMax;
        const gid_t group = c.lagers ? kLager : (c.owners ? own : kMaxsGroup);
        std::optional<ShownOwner> shown;
        if (root) {
            ASSERT_EQ(::chown(QFile::encodeName(db).constData(), owner, group), 0);
        } else if (owner != self || group != own) {
            shown.emplace(db, owner, group);
        }
        setLook(db, c.mode);
        const QString told = RunInChild([&] { return openAndBook(db, 1); }, asClerk, 60).text;
        const QString side = db + QStringLiteral("-wal");
        switch (c.then) {
        case Then::Told:
            EXPECT_TRUE(told.startsWith(QStringLiteral("Fehler 3033: Neben der Datenbank %1 kann die Datei %2 nicht benutzt "
                                                       "werden: der Datenträger, auf dem sie liegt, kann die Zugriffsrechte "
                                                       "der Datenbank für sie nicht speichern")
                                            .arg(db, side)))
                << told.toStdString();
            // the store's group, and its member
            for (const QString& gains : {QStringLiteral("Gruppe ") + jet::groupName(kLager),
                                         QStringLiteral("Benutzer ") + jet::userName(kStoreman)})
                EXPECT_TRUE(told.section(QStringLiteral("Mehr Zugriff auf die Datei als auf die Datenbank hätten: "), 1)
                                .section(QLatin1Char('.'), 0, 0)
                                .split(QStringLiteral(", "))
                                .contains(gains))
                    << told.toStdString();
            break;
        case Then::Booked:
            EXPECT_EQ(told.toStdString(), "1");
            break;
        }
        if (c.then != Then::Booked) {
            // nothing made beside the database, and the database as it was
            for (const char* suffix : {"-wal", "-shm", "-journal"})
                EXPECT_FALSE(QFileInfo::exists(db + suffix)) << suffix;
            continue;
        }
        // the owner's files have the database's look, and a clerk takes them
        for (const char* suffix : {"-wal", "-shm"}) {
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(db + suffix).constData(), &st), 0) << suffix;
            EXPECT_EQ(st.st_mode & 07777, c.mode) << suffix;
            EXPECT_EQ(st.st_uid, self) << suffix;
            EXPECT_EQ(st.st_gid, own) << suffix;
        }
        std::optional<ShownOwner> wal;
        std::optional<ShownOwner> shm;
        std::function<void()> asAnotherClerk = asClerk;
        if (root) {
            asAnotherClerk = [] {
                const gid_t group = 4305;
                if (::setgroups(1, &group) != 0 || ::setgid(group) != 0 || ::setuid(4305) != 0)
                    ::_exit(kChildCannotPrepare);
            };
        } else {
            // the owner's files, as a clerk sees them: the test takes the clerk's part
            shown.reset();
            shown.emplace(db, kMax, own);
            wal.emplace(db + "-wal", kMax, own);
            shm.emplace(db + "-shm", kMax, own);
        }
        EXPECT_EQ(RunInChild([&] { return openAndBook(db, 2); }, asAnotherClerk, 60).text.toStdString(), "2");
    }
}

namespace {

// A ledger whose counter row always says how many bookings it holds: a reading that shows
// another number saw half of a writer's work.
void makeCountedLedger(const QString& path)
{
    jet::Database db = jet::Database::create(path);
    db.Execute("CREATE TABLE Buchung (Nr INTEGER PRIMARY KEY, Text TEXT)");
    db.Execute("CREATE TABLE Zaehler (Anzahl INTEGER)");
    db.Execute("INSERT INTO Zaehler VALUES (0)");
    db.Close();
}

// "<bookings> <counter>" as one reading sees them.
QString countedReading(jet::Database& db)
{
    db.BeginTrans();
    const QString seen = db.scalar("SELECT count(*) FROM Buchung").toString() + ' '
                         + db.scalar("SELECT Anzahl FROM Zaehler").toString();
    db.CommitTrans();
    return seen;
}

} // namespace

// A clerk who may only read the database copies it (a new location, a safety copy, the source of
// an archive or a restore) while a clerk who may write it books, each booking in a transaction of
// its own and checkpointed at once. Whatever lies beside the database, the copy is read under
// the engine's locks: it is refused with the text that tells the reader what he needs, or it
// holds exactly what was committed when it was made. Only on a medium nobody can write is the
// file read without them. As an ordinary user the reader is the test itself with the database
// shown as another's, as root a child of another user.
TEST(SideFiles, AReadersCopyIsMadeUnderTheEnginesLocksOrRefused)
{
    TempDir dir(TempDir::For::OtherUsersToo);
    if (const QString why = DepotUsers::openForAnotherUser(dir); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const bool root = ::geteuid() == 0;
    constexpr uid_t kOwner = 4311;
    enum class Beside { Nothing, TheWritersFiles, NothingOnACd };
    const std::pair<Beside, const char*> cases[] = {
        {Beside::Nothing, "nobody's log beside the database (after a pack, before any writer)"},
        {Beside::TheWritersFiles, "the log and shared memory a writer left"},
        {Beside::NothingOnACd, "nothing beside it on a medium nobody can write"},
    };
    constexpr int kBookings = 20;
    for (const auto& [beside, name] : cases) {
        SCOPED_TRACE(name);
        const QString db = dir.file("Quorvel.mdb");
        const QString copy = dir.file("Kopie.mdb");
        const QString likeMine = dir.file("Vorlage");
        for (const QString& file : {db, copy})
            for (const char* suffix : {"", "-wal", "-shm", "-journal"})
                QFile::remove(file + suffix);
        makeCountedLedger(db);
        removeSideFiles(db);
        QFile::remove(likeMine);
        ASSERT_EQ(::chmod(QFile::encodeName(db).constData(), 0644), 0);
        if (beside == Beside::TheWritersFiles)
            jet::Database::open(db).Close();   // the log and shared memory stay, emptied
        const bool writerRuns = beside != Beside::NothingOnACd;
        const FileSystems::Probe previous = FileSystems::setReadOnlyProbe(
            [&](const QString& path) { return beside == Beside::NothingOnACd && path == db; });
        // the reader tells what it saw at first; its end tells what it read and copied after the
        // writer's bookings: 0 all of them, 10 a stale or torn reading, 11 a damaged copy
        LiveChild reader(
            [&](const LiveChild::Ready& ready) {
                if (root && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                    ::_exit(kChildCannotPrepare);
                // the copy is to be as private as a file of the reader's own
                PutFile(likeMine, "");
                std::vector<std::unique_ptr<ShownOwner>> others;
                if (!root)
                    for (const char* suffix : {"", "-wal", "-shm"})
                        if (QFileInfo::exists(db + suffix))
                            others.push_back(std::make_unique<ShownOwner>(db + suffix, kOwner));
                jet::Database mine;
                try {
                    mine = jet::Database::openReadOnly(db);
                    ready(countedReading(mine));
                } catch (const jet::Error& e) {
                    ready(errorText(e));
                    return;
                }
                const QString expected = writerRuns ? QStringLiteral("%1 %1").arg(kBookings) : QStringLiteral("0 0");
                if (countedReading(mine) != expected)
                    ::_exit(10);
                try {
                    mine.CopyTo(copy, jet::FileLook::of(likeMine));
                    mine.Close();
                    jet::Database made = jet::Database::openReadOnly(copy);
                    const bool whole = made.scalar("PRAGMA integrity_check").toString() == "ok"
                                       && countedReading(made) == expected;
                    made.Close();
                    ::_exit(whole ? 0 : 11);
                } catch (const jet::Error&) {
                    ::_exit(11);
                }
            },
            60);
        // the writer starts once the reader has opened the database
        const ChildEnd wrote = RunInChild(
            [&] {
                if (!writerRuns)
                    return QStringLiteral("niemand");
                jet::Database mine = jet::Database::open(db);
                for (int i = 0; i < kBookings; ++i) {
                    mine.BeginTrans();
                    mine.Execute("INSERT INTO Buchung (Text) VALUES (?)", {QString(300, QChar('a' + i % 26))});
                    mine.Execute("UPDATE Zaehler SET Anzahl = Anzahl + 1");
                    mine.CommitTrans();
                    mine.Execute("PRAGMA wal_checkpoint(TRUNCATE)");
                }
                mine.Close();
                return QStringLiteral("gebucht");
            },
            {}, 60);
        EXPECT_TRUE(wrote.endedNormally()) << wrote.status << ' ' << wrote.text.toStdString();
        const ChildEnd read = reader.finish();
        FileSystems::setReadOnlyProbe(previous);
        if (beside == Beside::Nothing) {
            // the reader may make no log or shared memory, and without them no lock is taken: refused
            EXPECT_TRUE(read.text == errorText(jet::missingForReader(db, db + "-wal"))
                        || read.text == errorText(jet::missingForReader(db, db + "-shm")))
                << read.text.toStdString();
            EXPECT_FALSE(QFileInfo::exists(copy));
        } else {
            EXPECT_EQ(read.text, "0 0");
            EXPECT_TRUE(QFileInfo::exists(copy));
        }
        EXPECT_TRUE(read.endedNormally()) << "the reader's end: " << read.status;
        // the writer's bookings are all there
        jet::Database after = jet::Database::open(db);
        EXPECT_EQ(countedReading(after), writerRuns ? QStringLiteral("%1 %1").arg(kBookings) : QStringLiteral("0 0"));
    }
}

// Three clerks' copies start at one moment beside a log and shared memory kept from a clean end
// whose look the database no longer has (it was made more private since), on a disk that
// answers every open, stat and lock of the engine's 1 to 3 ms late. The first to hold the
// database alone makes the files anew; the others, which judged the old files before they were
// replaced, judge the new ones and take them: all three book, every time, and nothing is lost.
TEST(SideFiles, CopiesThatMeetFilesOfAnOlderLookTogetherAllBookOnASlowDisk)
{
    constexpr int kCopies = 3;
    constexpr int kLines = 20;
    constexpr int kRounds = 4;
    constexpr uid_t kMember = 4242;
    using namespace AccessAcl;
    struct Case {
        const char* name;
        mode_t database;
        QByteArray databaseAcl;
    };
    TempDir dir;
    std::vector<Case> cases = {{"the database's group may only read it now", 0640, {}}};
    if (aclsTakenIn(dir.path()))
        cases.push_back({"a member of the database's group may only read it now", 0660,
                         make({{kUserObj, 6}, {kUser, 4, kMember}, {kGroupObj, 6}, {kMask, 6}, {kOther, 0}})});
    const QString db = dir.file("q.mdb");
    const SlowFileCalls slow(139);
    for (const Case& c : cases) {
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(testing::Message() << c.name << ", round " << round);
            QFile::remove(db);
            removeSideFiles(db);
            makeLedger(db);
            setLook(db, 0660);
            // a clean end keeps the log, emptied, and the shared memory
            ASSERT_EQ(openAndBook(db, 0).toStdString(), "1");
            ASSERT_TRUE(QFileInfo::exists(db + "-wal"));
            ASSERT_TRUE(QFileInfo::exists(db + "-shm"));
            setLook(db, c.database, c.databaseAcl);
            std::vector<std::pair<std::function<QString()>, std::function<void()>>> copies;
            for (int who = 1; who <= kCopies; ++who)
                copies.push_back({[&, who] { return openAndBookLines(db, who, kLines); },
                                  [round, who] { SlowFileCalls::reseed(unsigned(1000 * round + who)); }});
            for (const ChildEnd& end : DepotUsers::RunAtOnce(copies)) {
                EXPECT_TRUE(end.endedNormally()) << end.status;
                EXPECT_EQ(end.text.toStdString(), "gebucht");
            }
            jet::Database after = jet::Database::open(db);
            for (int who = 1; who <= kCopies; ++who)
                EXPECT_EQ(after.scalar("SELECT count(*) FROM Buchung WHERE Wer = ?", {who}).toInt(), kLines) << who;
            after.Close();
        }
    }
}
