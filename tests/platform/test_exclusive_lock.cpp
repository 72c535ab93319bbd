#include "platform/ExclusiveLock.h"
#include "platform/IniFile.h"
#include "platform/JetDatabase.h"
#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <functional>
#include <string>
#include <thread>

using Mode = ExclusiveLock::Mode;

namespace {
const char* const kHolderVar = "QUORVEL_TEST_LOCK_HOLDER";
const char* const kDatabaseHolderVar = "QUORVEL_TEST_DATABASE_HOLDER";
const char* const kOtherUserVar = "QUORVEL_TEST_OTHER_USER_HOLDER";
const char* const kAloneVar = "QUORVEL_TEST_ALONE_HOLDER";
constexpr uid_t kNobody = 65534;

// Starts this test program again as a second program copy running one helper test, with the
// database path in its environment, and waits until it reports "held".
bool startHolder(QProcess& holder, const char* variable, const QString& db, const char* helperTest)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(variable, db);
    holder.setProcessEnvironment(env);
    holder.start(QCoreApplication::applicationFilePath(), {QString("--gtest_filter=") + helperTest});
    if (!holder.waitForStarted())
        return false;
    QByteArray out;
    while (!out.contains("held") && holder.waitForReadyRead(30000))
        out += holder.readAllStandardOutput();
    return out.contains("held");
}

// While the holder runs, this copy shares the database but cannot have it alone; once the
// holder has ended, it can.
void expectSharedUntilTheHolderEnds(QProcess& holder, const QString& db)
{
    ExclusiveLock mine(db);
    EXPECT_TRUE(mine.lockShared());
    EXPECT_FALSE(mine.tryExclusive());
    EXPECT_EQ(mine.mode(), Mode::Shared);

    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_EQ(holder.exitCode(), 0);
    EXPECT_TRUE(mine.tryExclusive());
}

// In a helper copy: tells the parent that the database is held, then waits until the parent
// closes the pipe.
void reportHeldAndWait()
{
    std::puts("held");
    std::fflush(stdout);
    QFile in;
    ASSERT_TRUE(in.open(stdin, QIODevice::ReadOnly));
    in.readAll();
}
}

// Not a test of its own: the body of the second program copy started by
// AnotherProcessHoldingTheDatabaseBlocksExclusiveUse. It holds the shared lock until its
// standard input closes.
TEST(ExclusiveLockHelper, HoldShared)
{
    const QString db = qEnvironmentVariable(kHolderVar);
    if (db.isEmpty())
        GTEST_SKIP() << "runs only as the helper process";
    ExclusiveLock lock(db);
    ASSERT_TRUE(lock.lockShared());
    reportHeldAndWait();
}

// Not a test of its own: the body of the copy that ALockFileLeftByAKilledCopyWorksAtOnce
// kills while it holds the database alone.
TEST(ExclusiveLockHelper, HoldAlone)
{
    const QString db = qEnvironmentVariable(kAloneVar);
    if (db.isEmpty())
        GTEST_SKIP() << "runs only as the helper process";
    ExclusiveLock lock(db);
    ASSERT_TRUE(lock.tryExclusive());
    reportHeldAndWait();
}

// Not a test of its own either: a second program copy that works on the database the way the
// program does, sharing it, until its standard input closes; then it reports what it sees.
TEST(ExclusiveLockHelper, WorkOnTheDatabase)
{
    const QString path = qEnvironmentVariable(kDatabaseHolderVar);
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the helper process";
    ExclusiveLock lock(path);
    ASSERT_TRUE(lock.lockShared());
    jet::Database db = jet::Database::open(path);
    db.Execute("INSERT INTO Tankdaten (Menge) VALUES (?)", {1});
    reportHeldAndWait();
    db.Execute("INSERT INTO Tankdaten (Menge) VALUES (?)", {3});
    std::printf("sum %d\n", db.scalar("SELECT sum(Menge) FROM Tankdaten").toInt());
    std::fflush(stdout);
    db.Close();
}

// Not a test of its own: a second program copy run by another system user, which holds the
// shared lock until its standard input closes.
TEST(ExclusiveLockHelper, HoldSharedAsAnotherUser)
{
    const QString db = qEnvironmentVariable(kOtherUserVar);
    if (db.isEmpty())
        GTEST_SKIP() << "runs only as the helper process";
    ASSERT_EQ(::setgid(kNobody), 0);
    ASSERT_EQ(::setuid(kNobody), 0);
    ExclusiveLock lock(db);
    ASSERT_TRUE(lock.lockShared());
    reportHeldAndWait();
}

TEST(ExclusiveLock, CopiesShareTheDatabaseButExclusiveUseNeedsItAlone)
{
    TempDir dir;
    const QString db = dir.file("Quorvel.MDB");
    ExclusiveLock first(db);
    ExclusiveLock second(db);
    EXPECT_EQ(first.lockFilePath(), db + ".lck");

    ASSERT_TRUE(first.lockShared());
    ASSERT_TRUE(second.lockShared());
    EXPECT_TRUE(QFile::exists(db + ".lck"));

    // refused while the other copy holds it; the refused one keeps sharing
    EXPECT_FALSE(first.tryExclusive());
    EXPECT_EQ(first.mode(), Mode::Shared);
    EXPECT_FALSE(second.tryExclusive());

    second.release();
    ASSERT_TRUE(first.tryExclusive());
    EXPECT_EQ(first.mode(), Mode::Exclusive);

    // nobody joins while the database is held alone, not even for shared use
    EXPECT_FALSE(second.lockShared());
    EXPECT_EQ(second.mode(), Mode::None);
    EXPECT_FALSE(second.tryExclusive());

    ASSERT_TRUE(first.downgrade());
    EXPECT_EQ(first.mode(), Mode::Shared);
    EXPECT_TRUE(second.lockShared());
}

TEST(ExclusiveLock, ReleasingOrDestroyingFreesTheDatabase)
{
    TempDir dir;
    const QString db = dir.file("Quorvel.MDB");
    ExclusiveLock other(db);
    {
        ExclusiveLock holder(db);
        ASSERT_TRUE(holder.tryExclusive());
        ExclusiveLock moved = std::move(holder); // the lock moves with the object
        EXPECT_EQ(holder.mode(), Mode::None);
        EXPECT_FALSE(other.lockShared());
    }
    EXPECT_TRUE(other.tryExclusive());
}

TEST(ExclusiveLock, AnotherProcessHoldingTheDatabaseBlocksExclusiveUse)
{
    TempDir dir;
    const QString db = dir.file("Quorvel.MDB");

    QProcess holder;
    ASSERT_TRUE(startHolder(holder, kHolderVar, db, "ExclusiveLockHelper.HoldShared"));
    expectSharedUntilTheHolderEnds(holder, db);
}

TEST(ExclusiveLock, TwoProcessesWorkOnTheDatabaseTogetherButNeitherHasItAlone)
{
    TempDir dir;
    const QString path = dir.file("Quorvel.MDB");
    {
        jet::Database created = jet::Database::create(path);
        created.Execute("CREATE TABLE Tankdaten (Nr INTEGER PRIMARY KEY AUTOINCREMENT, Menge INTEGER)");
    }

    QProcess other;
    ASSERT_TRUE(startHolder(other, kDatabaseHolderVar, path, "ExclusiveLockHelper.WorkOnTheDatabase"));

    ExclusiveLock mine(path);
    ASSERT_TRUE(mine.lockShared());
    jet::Database db = jet::Database::open(path);
    // what the other copy booked is seen here, and this copy books beside it
    EXPECT_EQ(db.scalar("SELECT sum(Menge) FROM Tankdaten").toInt(), 1);
    db.Execute("INSERT INTO Tankdaten (Menge) VALUES (?)", {2});
    // an archiving, a backup or a restore is refused while the other copy works on it
    EXPECT_FALSE(mine.tryExclusive());
    EXPECT_EQ(mine.mode(), Mode::Shared);

    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(30000));
    EXPECT_EQ(other.exitCode(), 0);
    EXPECT_TRUE(other.readAllStandardOutput().contains("sum 6"));
    EXPECT_EQ(db.scalar("SELECT sum(Menge) FROM Tankdaten").toInt(), 6);
    db.Close();
    EXPECT_TRUE(mine.tryExclusive());
}

// Whatever the umask of the copy that makes the lock file, every user may lock it.
TEST(ExclusiveLock, TheLockFileIsMadeForEveryUser)
{
    TempDir dir;
    const QString db = dir.file("Quorvel.MDB");
    const mode_t before = ::umask(022);
    ExclusiveLock lock(db);
    const bool locked = lock.lockShared();
    ::umask(before);
    ASSERT_TRUE(locked);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(lock.lockFilePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u);
}

// A lock file that another user made and this one may only read (an older version made it
// so): the copy of this user still takes its shared lock, and the other copy cannot have the
// database alone while it runs.
TEST(ExclusiveLock, ACopyOfAnotherUserLocksAFileItMayOnlyRead)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to start the other copy as another user";
    TempDir dir(TempDir::For::OtherUsersToo);
    if (!dir.othersCanReach())
        GTEST_SKIP() << TempDir::kNoFolderForOthers;
    const QString db = dir.file("Quorvel.MDB");
    {
        QFile made(ExclusiveLock::lockFileFor(db));
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(ExclusiveLock::lockFileFor(db)).constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);   // the other user may look in

    QProcess other;
    ASSERT_TRUE(startHolder(other, kOtherUserVar, db, "ExclusiveLockHelper.HoldSharedAsAnotherUser"));
    expectSharedUntilTheHolderEnds(other, db);
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// Whoever may write the installation's folder can put a link, a FIFO or a folder under a
// lock file's name. The program refuses such a lock file as one it cannot open, at once, and
// changes nothing on what a link leads to (the program may run as root). Each case runs in a
// child, so that a copy that waited for a FIFO would end in failure rather than hang the run.
TEST(ExclusiveLock, ALockFileThatIsNoPlainFileIsRefusedAndLeftAlone)
{
    const auto link = [](const char* suffix) {
        return [suffix](const QString& lockFile, const QString& secret) { QFile::link(secret + suffix, lockFile); };
    };
    struct Case {
        const char* name;
        std::function<void(const QString& lockFile, const QString& secret)> plant;
        mode_t secretMode;
    };
    const Case cases[] = {
        {"link to a private file", link(""), 0600},
        {"link to a setuid program", link(""), 04755},
        {"link to a file not there yet", link(".neu"), 0600},
        {"FIFO", [](const QString& lockFile, const QString&) { ::mkfifo(QFile::encodeName(lockFile).constData(), 0666); },
         0600},
        {"folder", [](const QString& lockFile, const QString&) { QDir().mkdir(lockFile); }, 0600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString secret = dir.file("secret.key");
        PutFile(secret, "geheim");
        ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), c.secretMode), 0);
        const QString db = dir.file("Quorvel.MDB");
        const QString ini = dir.file("Quorvel.INI");
        c.plant(ExclusiveLock::lockFileFor(db), secret);
        c.plant(ExclusiveLock::lockFileFor(ini), secret);
        const ChildEnd end = RunInChild(
            [&] {
                ExclusiveLock lock(db);
                const bool shared = lock.lockShared();
                const bool alone = lock.tryExclusive();
                const bool marked = ExclusiveLock::MarkWaitingWriter(db) >= 0;
                return QStringLiteral("geteilt %1 allein %2 offen %3 markiert %4 wartend %5 INI %6")
                    .arg(shared)
                    .arg(alone)
                    .arg(lock.fileOpen())
                    .arg(marked)
                    .arg(ExclusiveLock::WriterWaiting(db))
                    .arg(IniFile::Lock(ini).held());
            },
            {}, 30);
        EXPECT_TRUE(end.endedNormally());
        // a lock file that cannot be asked counts as a waiting writer: a long booking pauses
        EXPECT_EQ(end.text.toStdString(), "geteilt 0 allein 0 offen 0 markiert 0 wartend 1 INI 0");
        EXPECT_EQ(modeOf(secret), c.secretMode);
        EXPECT_EQ(FileBytes(secret), "geheim");
        EXPECT_FALSE(QFile::exists(secret + ".neu"));
    }
}

// A lock file that was there already, even one this user made, keeps its mode: only a file
// the program has just made itself is opened up for every user.
TEST(ExclusiveLock, ALockFileThatWasThereKeepsItsMode)
{
    TempDir dir;
    const QString db = dir.file("Quorvel.MDB");
    PutFile(ExclusiveLock::lockFileFor(db), "");
    ASSERT_EQ(::chmod(QFile::encodeName(ExclusiveLock::lockFileFor(db)).constData(), 0644), 0);
    ExclusiveLock lock(db);
    EXPECT_TRUE(lock.lockShared());
    EXPECT_TRUE(lock.tryExclusive());
    EXPECT_EQ(modeOf(lock.lockFilePath()), 0644u);
}

// A copy killed while it held the database alone leaves its lock file behind; the next copy
// has the database at once, alone if it likes.
TEST(ExclusiveLock, ALockFileLeftByAKilledCopyWorksAtOnce)
{
    TempDir dir;
    const QString db = dir.file("Quorvel.MDB");
    QProcess holder;
    ASSERT_TRUE(startHolder(holder, kAloneVar, db, "ExclusiveLockHelper.HoldAlone"));
    ExclusiveLock mine(db);
    EXPECT_FALSE(mine.lockShared());
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_EQ(holder.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(QFile::exists(mine.lockFilePath()));
    EXPECT_TRUE(mine.tryExclusive());
    EXPECT_EQ(mine.mode(), Mode::Exclusive);
}

// Where this user can neither open nor make the lock file, there is no lock: the caller is
// told so (the program then refuses the database).
TEST(ExclusiveLock, NoLockWhereTheFileCannotBeMade)
{
    TempDir dir;
    const QString db = dir.file("missing/Quorvel.MDB");
    ExclusiveLock lock(db);
    EXPECT_FALSE(lock.lockShared());
    EXPECT_FALSE(lock.fileOpen());
    EXPECT_FALSE(lock.tryExclusive());
}

// A write that waits for another connection's write shows it in the lock file while it
// waits, and the mark ends with the write; without a lock file nothing is marked.
TEST(ExclusiveLock, AWaitingWriteIsMarkedUntilItIsThrough)
{
    TempDir dir;
    const QString db = dir.file("warten.mdb");
    {
        jet::Database made = jet::Database::create(db);
        made.Execute("CREATE TABLE t (n INTEGER)");
    }
    EXPECT_FALSE(ExclusiveLock::WriterWaiting(db));   // no lock file: no copy runs
    EXPECT_EQ(ExclusiveLock::MarkWaitingWriter(db), -1);

    ExclusiveLock lock(db);
    ASSERT_TRUE(lock.lockShared());
    EXPECT_FALSE(ExclusiveLock::WriterWaiting(db));

    jet::Database writer = jet::Database::open(db);
    writer.BeginTrans();
    writer.Execute("INSERT INTO t (n) VALUES (1)");
    std::atomic<bool> written{false};
    std::thread other([&] {
        jet::Database waiter = jet::Database::open(db);
        waiter.Execute("INSERT INTO t (n) VALUES (2)");
        written = true;
    });
    bool seen = false;
    for (int tries = 0; tries < 20000 && !seen; ++tries) {
        seen = ExclusiveLock::WriterWaiting(db);
        if (!seen)
            ::usleep(100);
    }
    EXPECT_TRUE(seen);
    EXPECT_FALSE(written);
    writer.CommitTrans();
    other.join();
    EXPECT_TRUE(written);
    EXPECT_FALSE(ExclusiveLock::WriterWaiting(db));
    EXPECT_EQ(writer.scalar("SELECT count(*) FROM t").toInt(), 2);
}
