#pragma once
#include "platform/JetDatabaseFolder.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <functional>
#include <vector>
#include <sys/stat.h>
#include <sys/types.h>

// File system types as statfs gives them (f_type).
namespace FileSystemType {
inline constexpr long kExt4 = 0xEF53;
inline constexpr long kTmpfs = 0x01021994;
inline constexpr long kVfat = 0x4d44;
inline constexpr long kExfat = 0x2011BAB0;
inline constexpr long kNtfs3 = 0x7366746e;
inline constexpr long kFuse = 0x65735546;   // also ntfs-3g ("fuseblk") and every share through FUSE
inline constexpr long kCifs = long(0xFF534D42);
inline constexpr long kSmb2 = long(0xFE534D42);
inline constexpr long kNfs = 0x6969;
} // namespace FileSystemType

// How a file system shows every folder and every file, whoever made it and whatever mode was
// asked: an exFAT stick mounted for the program's user (0755 and 0644), a FAT stick mounted
// for another user and open to all (0777), an NTFS stick whose files are left to the user
// alone (folders 0755, files 0600: the masks dmask=0022,fmask=0177), a Windows share without
// Unix extensions mounted for another user, an NTFS disk through ntfs-3g without options.
struct FixedLook {
    const char* name;
    long type;
    uid_t owner;
    mode_t folders;
    mode_t files;
    gid_t group = gid_t(-1);   // the group a mount with "gid=" shows; -1: the group each one has
};

inline uid_t anotherUser(uid_t user)
{
    return user == 65534 ? 65533 : 65534;
}

// The looks a test runs its copies under, for a process running as user.
inline std::vector<FixedLook> fixedLooks(uid_t user)
{
    return {{"an exFAT stick mounted for this user", FileSystemType::kExfat, user, 0755, 0644},
            {"a FAT stick mounted for another user, open to all", FileSystemType::kVfat, anotherUser(user), 0777, 0777},
            {"an NTFS stick whose files are this user's alone", FileSystemType::kNtfs3, user, 0755, 0600},
            {"a Windows share mounted for another user", FileSystemType::kCifs, anotherUser(user), 0755, 0755},
            {"an NTFS disk through ntfs-3g without options, mounted by another user", FileSystemType::kFuse,
             anotherUser(user), 0777, 0777}};
}

// For as long as it lives, the file systems the program makes its copies on show the type of
// another (a real one would do so from its mount, whatever anyone renames on it).
class ShownType {
public:
    explicit ShownType(long type)
        : previous_(jet::PrivateFolder::setShownType([type](int, long) { return type; }))
    {
    }
    // Only what is open as an fd that shows returns true lies on a file system of the type.
    ShownType(long type, std::function<bool(int fd)> shows)
        : previous_(jet::PrivateFolder::setShownType(
            [type, shows = std::move(shows)](int fd, long real) { return shows(fd) ? type : real; }))
    {
    }
    ~ShownType() { jet::PrivateFolder::setShownType(std::move(previous_)); }
    ShownType(const ShownType&) = delete;
    ShownType& operator=(const ShownType&) = delete;

private:
    jet::PrivateFolder::ShownType previous_;
};

// For as long as it lives, the folders the program makes for its copies (and what is made in
// them) show the look instead of the owner and mode they have, on a file system of the look's
// type.
class FixedModes {
public:
    explicit FixedModes(const FixedLook& look) : FixedModes(look, [](const struct stat&) { return true; }) {}
    // The same, but for the file at apart (a database on a disk of its own, whose copies are
    // made on the disk of the look), which shows as it is, and so do the engine's side files
    // beside it (its log, shared memory and journal lie on its disk).
    FixedModes(const FixedLook& look, const QString& apart)
        : FixedModes(look, [file = identityOf(apart), apart](const struct stat& st) {
              if (file.of(st))
                  return false;
              for (const char* suffix : {"-wal", "-shm", "-journal"})
                  if (identityOf(apart + QLatin1String(suffix)).of(st))
                      return false;
              return true;
          })
    {
    }
    // A stick mounted at the folder stick: only the folder, what lies in it and what is made in
    // the program's copy folders there show the look; everything else shows as it is. A file
    // without a name is taken for one made on the stick: the program makes one only to see how
    // a folder shows its files, where the folder's type says it keeps no modes.
    struct Mounted {
        QString stick;
    };
    FixedModes(const FixedLook& look, const Mounted& at)
        : FixedModes(look, [stick = at.stick](const struct stat& st) { return liesIn(st, stick); })
    {
    }
    ~FixedModes() { jet::PrivateFolder::setShown(std::move(previous_)); }
    FixedModes(const FixedModes&) = delete;
    FixedModes& operator=(const FixedModes&) = delete;

private:
    // a file's identity; none where both are 0
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        bool of(const struct stat& st) const { return st.st_dev == device && st.st_ino == inode; }
    };
    static Identity identityOf(const QString& path)
    {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return {st.st_dev, st.st_ino};
    }
    // Whether st is the folder, one of the names in it or one in a copy folder of the program's there.
    static bool liesIn(const struct stat& st, const QString& folder)
    {
        if (identityOf(folder).of(st) || (S_ISREG(st.st_mode) && st.st_nlink == 0))
            return true;
        const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        for (const QString& name : QDir(folder).entryList(all)) {
            const QString path = folder + QLatin1Char('/') + name;
            struct stat there {};
            if (::lstat(QFile::encodeName(path).constData(), &there) != 0)
                continue;
            if (there.st_dev == st.st_dev && there.st_ino == st.st_ino)
                return true;
            if (S_ISDIR(there.st_mode) && name.startsWith(QLatin1String(".quorvel-"))) {
                for (const QString& inner : QDir(path).entryList(all))
                    if (identityOf(path + QLatin1Char('/') + inner).of(st))
                        return true;
            }
        }
        return false;
    }
    // shows: whether what stats as st lies on the disk of the look
    FixedModes(const FixedLook& look, std::function<bool(const struct stat& st)> shows)
        : type_(look.type,
                [shows](int fd) {
                    struct stat st {};
                    return ::fstat(fd, &st) != 0 || shows(st);
                }),
          previous_(jet::PrivateFolder::setShown([look, shows](struct stat& st) {
              if (!shows(st))
                  return;
              st.st_uid = look.owner;
              if (look.group != gid_t(-1))
                  st.st_gid = look.group;
              st.st_mode = (st.st_mode & S_IFMT) | (S_ISDIR(st.st_mode) ? look.folders : look.files);
          }))
    {
    }

    ShownType type_;
    jet::PrivateFolder::Shown previous_;
};

// For as long as it lives, the file systems answer "not supported" when an ACL is read (NTFS
// through ntfs-3g with "permissions" does so), or fail with another error.
class AclNotRead {
public:
    explicit AclNotRead(int error = EOPNOTSUPP)
        : previous_(jet::PrivateFolder::setReadsAcl([error](const struct stat&) { return error; }))
    {
    }
    // Only the ACL of the file that lies at path now.
    AclNotRead(int error, const QString& path)
    {
        struct stat at {};
        ::stat(QFile::encodeName(path).constData(), &at);
        previous_ = jet::PrivateFolder::setReadsAcl([error, at](const struct stat& file) {
            return file.st_dev == at.st_dev && file.st_ino == at.st_ino ? error : 0;
        });
    }
    ~AclNotRead() { jet::PrivateFolder::setReadsAcl(std::move(previous_)); }
    AclNotRead(const AclNotRead&) = delete;
    AclNotRead& operator=(const AclNotRead&) = delete;

private:
    jet::PrivateFolder::ReadsAcl previous_;
};

// The program's copy folders left in folder.
inline QStringList copyFoldersIn(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral(".quorvel-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

// Whether st is one of the program's copy folders in folder itself (not a folder made in one).
inline bool isCopyFolderIn(const struct stat& st, const QString& folder)
{
    for (const QString& name : copyFoldersIn(folder)) {
        struct stat there {};
        if (::lstat(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), &there) == 0
            && there.st_dev == st.st_dev && there.st_ino == st.st_ino)
            return true;
    }
    return false;
}

// A descriptor this process holds open on folder, or -1: the number a name could take that
// only looks like one through a folder the program holds ("/.quorvel-held/<number>/...").
inline int descriptorOf(const QString& folder)
{
    struct stat wanted {};
    if (::stat(QFile::encodeName(folder).constData(), &wanted) != 0)
        return -1;
    for (int fd = 3; fd < 4096; ++fd) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev == wanted.st_dev && st.st_ino == wanted.st_ino)
            return fd;
    }
    return -1;
}
