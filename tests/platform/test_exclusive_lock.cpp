#include "platform/ExclusiveLock.h"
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
    std::puts("held");
    std::fflush(stdout);
    QFile in;
    ASSERT_TRUE(in.open(stdin, QIODevice::ReadOnly));
    in.readAll(); // until the parent closes the pipe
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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kHolderVar, db);
    holder.setProcessEnvironment(env);
    holder.start(QCoreApplication::applicationFilePath(),
                 {"--gtest_filter=ExclusiveLockHelper.HoldShared"});
    ASSERT_TRUE(holder.waitForStarted());
    QByteArray out;
    while (!out.contains("held") && holder.waitForReadyRead(30000))
        out += holder.readAllStandardOutput();
    ASSERT_TRUE(out.contains("held")) << out.constData();

    ExclusiveLock mine(db);
    EXPECT_TRUE(mine.lockShared());
    EXPECT_FALSE(mine.tryExclusive());
    EXPECT_EQ(mine.mode(), Mode::Shared);

    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_EQ(holder.exitCode(), 0);
    EXPECT_TRUE(mine.tryExclusive());
}
