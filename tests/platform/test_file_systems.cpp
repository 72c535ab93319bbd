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

// Only a file system that keeps every owner and mode as it was made tells a folder of this
// user's from one another user arranged to look so: sticks and shares may show the mount's
// owner and mode for everything, and are told by what is made on them. FAT and exFAT keep none
// however they are mounted: nothing need be made there to know.
TEST(FileSystems, TypesThatKeepOwnersAndModesAreTheSystemsOwn)
{
    struct Case {
        const char* name;
        long type;
        bool keeps;
        bool keepsNone = false;
    };
    const Case cases[] = {
        {"ext4", 0xEF53, true},          {"tmpfs", 0x01021994, true},      {"XFS", 0x58465342, true},
        {"Btrfs", long(0x9123683E), true}, {"overlayfs", 0x794C7630, true}, {"ZFS", 0x2FC12FC1, true},
        {"FAT", 0x4D44, false, true},    {"exFAT", 0x2011BAB0, false, true}, {"NTFS (ntfs3)", 0x7366746E, false},
        {"FUSE (ntfs-3g, sshfs)", 0x65735546, false}, {"CIFS", long(0xFF534D42), false},
        {"SMB2", long(0xFE534D42), false}, {"NFS", 0x6969, false},         {"unknown", 0x12345678, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileSystems::keepsNoOwnersAndModes(c.type), c.keepsNone) << c.name;
        EXPECT_EQ(FileSystems::keepsOwnersAndModes(c.type), c.keeps) << c.name;
    }
}

// Behind FUSE the mount's type in the mount table decides: a client of another computer is
// a network, a local disk seen through FUSE is not.
TEST(FileSystems, FuseTypesThatReachAnotherComputerAreNetworks)
{
    struct Case {
        const char* type;
        bool network;
    };
    const Case cases[] = {
        {"fuse.sshfs", true},      {"fuse.rclone", true},     {"fuse.s3fs", true},     {"fuse.gcsfuse", true},
        {"fuse.davfs", true},      {"davfs", true},           {"fuse.glusterfs", true}, {"fuse.cephfs", true},
        {"fuse.ceph-fuse", true},  {"fuse.gvfsd-fuse", true}, {"FUSE.SSHFS", true},    {"nfs4", true},
        {"fuse.bindfs", false},    {"fuse.ntfs-3g", false},   {"fuseblk", false},      {"fuse.mergerfs", false},
        {"fuse", false},           {"ext4", false},           {"", false},             {"fuse.sshfs2", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileSystems::isNetworkMountType(c.type), c.network) << c.type;
}

// The mount that holds a path is the one with the longest mount point above it; a later
// mount on the same point covers the earlier; blanks and backslashes in mount points come
// escaped; a line that is no mount line is passed over.
TEST(FileSystems, TheMountOfAPathIsReadFromTheMountTable)
{
    const QString table = QStringLiteral(
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "40 22 0:38 / /home rw,relatime shared:20 - btrfs /dev/sda2 rw\n"
        "41 40 0:50 / /home/fahrer/remote rw,nosuid,nodev shared:30 - fuse.sshfs depot@server:/daten rw\n"
        "42 40 0:51 / /home/fahrer/Büro\\040Daten rw shared:31 master:2 - fuse.rclone gdrive: rw\n"
        "43 40 0:52 / /home/fahrer/a\\134b rw - fuse.s3fs s3fs rw\n"
        "44 22 0:53 / /mnt/lager rw shared:40 - fuse.bindfs /srv/lager rw\n"
        "45 22 0:54 / /mnt/lager rw shared:41 - fuse.gcsfuse bucket rw\n"
        "kaputte Zeile ohne Trenner\n"
        "46 22 0:55 / /mnt/kurz rw -\n"
        "47 22 0:56 / /mnt/ntfs rw shared:42 - fuseblk /dev/sdb1 rw\n");
    struct Case {
        const char* path;
        const char* type;
    };
    const Case cases[] = {
        {"/home/fahrer/remote/Quorvel.MDB", "fuse.sshfs"},
        {"/home/fahrer/remote", "fuse.sshfs"},
        {"/home/fahrer/remotely/Quorvel.MDB", "btrfs"},   // a longer name is no folder below the mount
        {"/home/fahrer/Büro Daten/Quorvel.MDB", "fuse.rclone"},
        {"/home/fahrer/Büro\\040Daten/Quorvel.MDB", "btrfs"},
        {"/home/fahrer/a\\b/Quorvel.MDB", "fuse.s3fs"},
        {"/mnt/lager/Quorvel.MDB", "fuse.gcsfuse"},
        {"/mnt/kurz/Quorvel.MDB", "ext4"},
        {"/mnt/ntfs/Quorvel.MDB", "fuseblk"},
        {"/opt/quorvel/Quorvel.MDB", "ext4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileSystems::mountTypeOf(table, QString::fromUtf8(c.path)), QString::fromUtf8(c.type)) << c.path;
    EXPECT_EQ(FileSystems::mountTypeOf(QString(), "/opt/quorvel"), QString());
    EXPECT_EQ(FileSystems::mountTypeOf(table, "relativ/Quorvel.MDB"), QString());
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
