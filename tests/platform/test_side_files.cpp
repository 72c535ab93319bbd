#include "platform/JetDatabase.h"
#include "platform/JetDatabaseFolder.h"
#include "platform/JetError.h"
#include "support/AccessAcl.h"
#include "support/ChildProcess.h"
#include "support/DepotUsers.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/FolderWatch.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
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

// A log that holds one booking of clerk 47, made on a copy of the database and put beside it.
QByteArray plantLog(const QString& db)
{
    const QString copy = db + ".kopie";
    QFile::copy(db, copy);
    {
        jet::Database other = jet::Database::open(copy);
        other.Execute("PRAGMA wal_autocheckpoint=0");
        bookAs(other, 47);
        QFile::copy(copy + "-wal", db + "-wal");
        other.Close();
    }
    QFile::remove(copy);
    return FileBytes(db + "-wal");
}

} // namespace

// Another copy of the program left its log beside the database. As an ordinary user can have it
// shown: the log of a user the database lets write, with no more rights than the database gives,
// is read into the database; one that gives anybody more, or whose maker may not write the
// database, is neither read nor written, and the error names it, its owner and why.
TEST(SideFiles, AnotherUsersLogIsUsedExactlyWhereItOpensTheDatabaseToNobodyMore)
{
    constexpr uid_t kSharer = 4242;
    using namespace AccessAcl;
    struct Case {
        const char* name;
        mode_t database;
        QByteArray databaseAcl;
        mode_t log;
        QByteArray logAcl;
        bool used;
        const char* why;
    };
    std::vector<Case> cases = {
        {"every user may change the database, the log as open", 0606, {}, 0606, {}, true, ""},
        {"every user may change the database, the log open to his group besides", 0606, {}, 0666, {}, false,
         "denen die Datenbank nicht zugänglich ist"},
        {"the database is this user's alone", 0600, {}, 0600, {}, false, "ihr Eigentümer darf die Datenbank nicht ändern"},
    };
    TempDir dir;
    if (aclsTakenIn(dir.path())) {
        const QByteArray database = make({{kUserObj, 6}, {kUser, 6, kSharer}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}});
        const QByteArray sharers = make({{kUserObj, 6}, {kUser, 6, ::geteuid()}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}});
        cases.push_back({"the ACL names him, his log names the database's owner", 0660, database, 0660, sharers, true, ""});
        cases.push_back({"the ACL names him, his log names another reader",
                         0660, database, 0660,
                         make({{kUserObj, 6}, {kUser, 6, ::geteuid()}, {kUser, 4, 4343}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}}),
                         false, "denen die Datenbank nicht zugänglich ist"});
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
            const ShownOwner his(db + "-wal", kSharer);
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
        EXPECT_TRUE(result.contains(db + "-wal des Benutzers 4242")) << result.toStdString();
        EXPECT_TRUE(result.contains(c.why)) << result.toStdString();
        EXPECT_TRUE(result.contains("Systemadministrator")) << result.toStdString();
        EXPECT_EQ(FileBytes(db + "-wal"), planted);
        QFile::remove(db + "-wal");
        QFile::remove(db + "-shm");
        jet::Database after = jet::Database::open(db);
        EXPECT_EQ(bookingsIn(after), 0);
        after.Close();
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
    };
    const std::vector<Case> cases = {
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
        c.plant(db + c.suffix, notes);
        const ChildEnd end = RunInChild(
            [&] {
                try {
                    jet::Database again = jet::Database::open(db);
                    return bookAs(again, 1);
                } catch (const jet::Error& e) {
                    return errorText(e);
                }
            },
            {}, 60);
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
            struct stat st {};
            const bool there = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
            seen << QFileInfo(path).fileName() + (there ? " " + QString::number(st.st_mode & 07777, 8) : " fehlt")
                        + (AccessAcl::of(path).isEmpty() ? "" : " mit ACL");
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

// Programs of two clerks who may both write the database, on one PC or a terminal server: in
// either order, the second opens and books while the first runs, and after the first ended
// hard (a PC switched off) the second finds the first one's bookings and books on. A user the
// database shuts out reads none of the side files meanwhile.
TEST(SideFiles, EveryClerkWhoMayWriteTheDatabaseOpensItWhoeverStartedFirst)
{
    using namespace DepotUsers;
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can run the programs of two users";
    TempDir dir(TempDir::For::OtherUsersToo);
    if (!dir.othersCanReach())
        GTEST_SKIP() << TempDir::kNoFolderForOthers;
    if (!aclsTakenIn(dir.path()))
        GTEST_SKIP() << "the file system of the test's folder takes no ACL";
    OpenFolderToAll(dir.path());
    const QString users = dir.file("users");
    writeUsers(users);
    if (const QString why = whyNoDepotUsers(users); !why.isEmpty())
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
                const auto outsiderReads = [&] {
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
                        becomeDepotUser(users, kOutsider), 60);
                    EXPECT_TRUE(end.endedNormally()) << end.status;
                    return end.text;
                };
                const auto program = [&](int who) {
                    try {
                        jet::Database again = jet::Database::open(db);
                        return bookAs(again, who);
                    } catch (const jet::Error& e) {
                        return errorText(e);
                    }
                };
                if (when == When::AtTheSameMoment) {
                    // both make the side files at once; each books twice, closing in between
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
                    EXPECT_EQ(next.text, "2");
                } else {
                    LiveChild running(
                        [&](const LiveChild::Ready& ready) {
                            becomeDepotUser(users, first)();
                            try {
                                jet::Database mine = jet::Database::open(db);
                                ready(bookAs(mine, int(first)));
                                bookAs(mine, int(first));
                                mine.Close();
                            } catch (const jet::Error& e) {
                                ready(errorText(e));
                            }
                        },
                        60);
                    ASSERT_EQ(running.text(), "1");
                    const ChildEnd next = RunInChild([&] { return program(int(second)); }, becomeDepotUser(users, second), 60);
                    EXPECT_EQ(next.text, "2");
                    EXPECT_EQ(outsiderReads(), "");
                    EXPECT_TRUE(running.finish().endedNormally());
                }
                jet::Database after = jet::Database::open(db);
                EXPECT_EQ(after.scalar("SELECT count(DISTINCT Wer) FROM Buchung").toInt(), 2);
                EXPECT_EQ(bookingsIn(after), when == When::WhileTheFirstRuns ? 3 : when == When::AfterTheFirstEndedHard ? 2 : 4);
                after.Close();
            }
        }
    }
}
