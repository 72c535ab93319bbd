#include "platform/ExclusiveLock.h"
#include "platform/JetDatabase.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>
#include <gtest/gtest.h>

using Mode = ExclusiveLock::Mode;

namespace {
const char* const kHolderVar = "QUORVEL_TEST_LOCK_HOLDER";
const char* const kDatabaseHolderVar = "QUORVEL_TEST_DATABASE_HOLDER";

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

    ExclusiveLock mine(db);
    EXPECT_TRUE(mine.lockShared());
    EXPECT_FALSE(mine.tryExclusive());
    EXPECT_EQ(mine.mode(), Mode::Shared);

    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_EQ(holder.exitCode(), 0);
    EXPECT_TRUE(mine.tryExclusive());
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
