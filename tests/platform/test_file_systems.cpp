#include "platform/FileSystems.h"
#include "platform/JetDatabase.h"
#include "platform/JetError.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

TEST(FileSystems, NetworkTypesAreToldFromLocalOnes)
{
    struct Case {
        const char* name;
        long type;
        bool network;
    };
    const Case cases[] = {
        {"NFS", 0x6969, true},          {"SMB", 0x517B, true},        {"CIFS", long(0xFF534D42), true},
        {"SMB2", long(0xFE534D42), true}, {"9P", 0x01021997, true},    {"ext4", 0xEF53, false},
        {"tmpfs", 0x01021994, false},   {"btrfs", long(0x9123683E), false}, {"xfs", 0x58465342, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileSystems::isNetworkType(c.type), c.network) << c.name;
}

// Where the file system says "network", the database is this connection's alone, with the
// rollback journal; on a local disk several connections share it through the write-ahead log.
TEST(FileSystems, DatabaseOnANetworkIsHeldByOneConnection)
{
    TempDir dir;
    const QString path = dir.file("Quorvel.MDB");
    jet::Database::create(path).Close();
    struct Case {
        bool network;
        const char* journal;
    };
    for (const Case c : {Case{true, "delete"}, Case{false, "wal"}}) {
        SCOPED_TRACE(c.network ? "network" : "local");
        const FileSystems::Probe previous =
            FileSystems::setProbe([&path, c](const QString& p) { return c.network && p == path; });
        jet::Database first = jet::Database::open(path);
        EXPECT_EQ(first.scalar("PRAGMA journal_mode").toString(), c.journal);
        EXPECT_EQ(first.heldAlone(), c.network);
        first.Execute("CREATE TABLE IF NOT EXISTS T (Nr INTEGER)");
        first.Execute("INSERT INTO T VALUES (1)");
        if (c.network) {
            try {
                jet::Database::open(path);
                ADD_FAILURE() << "a second connection opened the database";
            } catch (const jet::Error& e) {
                EXPECT_EQ(e.number(), jet::kFileInUse);
            }
        } else {
            jet::Database second = jet::Database::open(path);
            EXPECT_GE(second.scalar("SELECT count(*) FROM T").toInt(), 1);
        }
        first.Close();
        // let go, the database opens again
        EXPECT_NO_THROW(jet::Database::open(path).Close());
        FileSystems::setProbe(previous);
    }
}

} // namespace
