#include "platform/JetDatabaseFolder.h"

#include "platform/FileWrites.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace jet {

namespace {

// A folder held open, named through the descriptor: the kernel takes the path to the folder
// itself, whatever its name is now.
constexpr char kHeldFolder[] = "/proc/self/fd/";

QByteArray heldPath(int fd)
{
    return kHeldFolder + QByteArray::number(fd);
}

// The user that owns what this process makes (it differs from the effective user only while
// the process works for another one). An invalid id changes nothing and returns the current one.
uid_t fileSystemUser()
{
    return uid_t(::setfsuid(uid_t(-1)));
}

PrivateFolder::Watch& currentWatch()
{
    static PrivateFolder::Watch watch;
    return watch;
}

void removeContents(int folder)
{
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return;
    }
    std::vector<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    for (const QByteArray& name : names) {
        if (::unlinkat(folder, name.constData(), 0) != 0 && errno == EISDIR)
            ::unlinkat(folder, name.constData(), AT_REMOVEDIR);
    }
}

sqlite3_vfs* systemVfs = nullptr;

// SQLite's own reading of a name follows every link in it, and so would turn a held folder
// back into the name it has now, which another user may change. A name through a held folder
// stays as it is; every other name is read as SQLite reads it.
int fullPathname(sqlite3_vfs*, const char* path, int size, char* out)
{
    if (std::strncmp(path, kHeldFolder, sizeof kHeldFolder - 1) != 0)
        return systemVfs->xFullPathname(systemVfs, path, size, out);
    const size_t length = std::strlen(path);
    if (length >= size_t(size))
        return SQLITE_CANTOPEN;
    std::memcpy(out, path, length + 1);
    return SQLITE_OK;
}

} // namespace

Error fileSystemError(int systemError, const QString& path)
{
    const FileWrites::Result told = FileWrites::failureOf(systemError);
    switch (told.failure) {
    case FileWrites::Failure::DiskFull: return Error::fromNumber(kDiskFull);
    case FileWrites::Failure::NoFolder: return Error::fromNumber(kPathNotValid, path);
    default: return Error(kGenericError, path + QLatin1String(": ") + told.text);
    }
}

PrivateFolder::PrivateFolder(const QString& besideFile, bool watched)
{
    const QFileInfo info(besideFile);
    fileName_ = info.fileName();
    parentPath_ = info.absolutePath();
    parent_ = ::open(QFile::encodeName(parentPath_).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (parent_ < 0) {
        error_ = errno;
        return;
    }
    QByteArray made = heldPath(parent_) + "/.quorvel-XXXXXX";
    if (!::mkdtemp(made.data())) {
        error_ = errno;
        return;
    }
    madeAs_ = made.mid(made.lastIndexOf('/') + 1);
    // Between the making and the opening another user may have put something else under the
    // name: only a folder that is this user's and open to nobody else is taken.
    const int fd = ::openat(parent_, madeAs_.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != fileSystemUser()
        || (st.st_mode & 077) != 0) {
        error_ = fd < 0 ? errno : EACCES;
        if (fd >= 0)
            ::close(fd);
        return;
    }
    folder_ = fd;
    if (watched && currentWatch())
        currentWatch()(parentPath_ + QLatin1Char('/') + QFile::decodeName(madeAs_), Step::Made);
}

PrivateFolder::~PrivateFolder()
{
    if (folder_ >= 0) {
        removeContents(folder_);
        // the folder goes by its name only while that name still leads to it
        struct stat mine {};
        struct stat named {};
        if (::fstat(folder_, &mine) == 0
            && ::fstatat(parent_, madeAs_.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && mine.st_dev == named.st_dev && mine.st_ino == named.st_ino)
            ::unlinkat(parent_, madeAs_.constData(), AT_REMOVEDIR);
        ::close(folder_);
    }
    if (parent_ >= 0)
        ::close(parent_);
}

Error PrivateFolder::failure() const
{
    return fileSystemError(error_, parentPath_);
}

QString PrivateFolder::file() const
{
    return QFile::decodeName(heldPath(folder_)) + QLatin1Char('/') + fileName_;
}

QString PrivateFolder::shownFile() const
{
    return parentPath_ + QLatin1Char('/') + QFile::decodeName(madeAs_) + QLatin1Char('/') + fileName_;
}

void PrivateFolder::filled() const
{
    if (made() && currentWatch())
        currentWatch()(parentPath_ + QLatin1Char('/') + QFile::decodeName(madeAs_), Step::Filled);
}

int PrivateFolder::putAt(const QString& target, bool replace) const
{
    const QByteArray from = QFile::encodeName(fileName_);
    const QByteArray to = QFile::encodeName(target);
    if (::renameat2(folder_, from.constData(), AT_FDCWD, to.constData(), replace ? 0 : RENAME_NOREPLACE) == 0)
        return 0;
    if (replace || errno != EINVAL)
        return errno;
    // a file system that cannot refuse in the rename itself: nothing may be under the name now
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0)
        return EEXIST;
    return ::renameat(folder_, from.constData(), AT_FDCWD, to.constData()) == 0 ? 0 : errno;
}

int PrivateFolder::tryBeside(const QString& file)
{
    const PrivateFolder tried(file, false);
    return tried.error();
}

PrivateFolder::Watch PrivateFolder::setWatch(Watch watch)
{
    Watch previous = std::move(currentWatch());
    currentWatch() = std::move(watch);
    return previous;
}

namespace detail {

const char* programVfs()
{
    static const char* const name = [] {
        static sqlite3_vfs vfs = *sqlite3_vfs_find(nullptr);
        systemVfs = sqlite3_vfs_find(nullptr);
        vfs.zName = "quorvel";
        vfs.xFullPathname = &fullPathname;
        sqlite3_vfs_register(&vfs, 0);
        return vfs.zName;
    }();
    return name;
}

} // namespace detail

} // namespace jet
