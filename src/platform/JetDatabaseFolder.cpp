#include "platform/JetDatabaseFolder.h"

#include "platform/FileWrites.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace jet {

namespace {

// A folder held open, named by a number of its own ("/.quorvel-held/5170339113/q.mdb"). Such a
// name reaches the folder itself, whatever its name is now: the program and SQLite (through
// the calls below) take it apart into the descriptor and the name in the folder, so that no
// name of the folder and no /proc, which a machine may lack, is needed on the way.
//
// Only the numbers of the folders this process holds right now count: any other name is the
// path it says, also one the user gives that happens to begin the same way. The numbers are
// drawn at random, not the descriptors themselves, so that no such name can hit a folder held
// at that moment either.
constexpr char kHeldFolder[] = "/.quorvel-held/";

// The folders held now, by their numbers. SQLite may look names up from any thread.
struct HeldFolders {
    std::mutex lock;
    std::unordered_map<quint64, int> byNumber;
};

HeldFolders& heldFolders()
{
    static HeldFolders held;
    return held;
}

// Gives the folder a number of its own; 0 is never given.
quint64 holdFolder(int fd)
{
    HeldFolders& held = heldFolders();
    const std::lock_guard<std::mutex> guard(held.lock);
    for (;;) {
        const quint64 number = QRandomGenerator::system()->generate64() >> 1;
        if (number != 0 && held.byNumber.emplace(number, fd).second)
            return number;
    }
}

void releaseFolder(quint64 number)
{
    HeldFolders& held = heldFolders();
    const std::lock_guard<std::mutex> guard(held.lock);
    held.byNumber.erase(number);
}

// The descriptor of the folder held under number, or -1.
int heldFolder(quint64 number)
{
    HeldFolders& held = heldFolders();
    const std::lock_guard<std::mutex> guard(held.lock);
    const auto it = held.byNumber.find(number);
    return it == held.byNumber.end() ? -1 : it->second;
}

QByteArray heldPath(quint64 number)
{
    return kHeldFolder + QByteArray::number(number);
}

// The held folder and the name in it ("." for the folder itself), for a name through a folder
// this process holds; false for any other name.
bool throughHold(const char* path, int& folder, const char*& name)
{
    if (std::strncmp(path, kHeldFolder, sizeof kHeldFolder - 1) != 0)
        return false;
    const char* p = path + sizeof kHeldFolder - 1;
    quint64 number = 0;
    const char* digits = p;
    while (*p >= '0' && *p <= '9' && p - digits < 19)
        number = number * 10 + quint64(*p++ - '0');
    if (p == digits || (*p != '/' && *p != '\0'))
        return false;
    const int fd = heldFolder(number);
    if (fd < 0)
        return false;
    while (*p == '/')
        ++p;
    folder = fd;
    name = *p ? p : ".";
    return true;
}

// The folder (or AT_FDCWD) and the name for the *at calls.
struct At {
    explicit At(const QString& path) : bytes(QFile::encodeName(path))
    {
        if (!throughHold(bytes.constData(), folder, name))
            name = bytes.constData();
    }
    QByteArray bytes;
    int folder = AT_FDCWD;
    const char* name = nullptr;
};

// SQLite's own calls that take a name, for the names through a held folder.
using OpenCall = int (*)(const char*, int, int);
using AccessCall = int (*)(const char*, int);
using StatCall = int (*)(const char*, struct stat*);
using UnlinkCall = int (*)(const char*);
OpenCall systemOpen = nullptr;
AccessCall systemAccess = nullptr;
StatCall systemStat = nullptr;
StatCall systemLstat = nullptr;
UnlinkCall systemUnlink = nullptr;

int heldOpen(const char* path, int flags, int mode)
{
    int folder = -1;
    const char* name = nullptr;
    return throughHold(path, folder, name) ? ::openat(folder, name, flags, mode) : systemOpen(path, flags, mode);
}

int heldAccess(const char* path, int mode)
{
    int folder = -1;
    const char* name = nullptr;
    return throughHold(path, folder, name) ? ::faccessat(folder, name, mode, 0) : systemAccess(path, mode);
}

int heldStat(const char* path, struct stat* st)
{
    int folder = -1;
    const char* name = nullptr;
    return throughHold(path, folder, name) ? ::fstatat(folder, name, st, 0) : systemStat(path, st);
}

int heldLstat(const char* path, struct stat* st)
{
    int folder = -1;
    const char* name = nullptr;
    return throughHold(path, folder, name) ? ::fstatat(folder, name, st, AT_SYMLINK_NOFOLLOW) : systemLstat(path, st);
}

int heldUnlink(const char* path)
{
    int folder = -1;
    const char* name = nullptr;
    return throughHold(path, folder, name) ? ::unlinkat(folder, name, 0) : systemUnlink(path);
}

// Puts call in place of SQLite's call of that name; keeps SQLite's own in system.
template <typename Call>
void replaceCall(sqlite3_vfs* vfs, const char* name, Call call, Call& system)
{
    if (!vfs->xGetSystemCall || !vfs->xSetSystemCall)
        return;
    const sqlite3_syscall_ptr own = vfs->xGetSystemCall(vfs, name);
    if (!own)
        return;
    system = reinterpret_cast<Call>(own);
    vfs->xSetSystemCall(vfs, name, reinterpret_cast<sqlite3_syscall_ptr>(call));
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

PrivateFolder::Shown& currentShown()
{
    static PrivateFolder::Shown shown;
    return shown;
}

// fstat as the file system shows what is open (see setShown).
bool shownStat(int fd, struct stat& st)
{
    if (::fstat(fd, &st) != 0)
        return false;
    if (currentShown())
        currentShown()(st);
    return true;
}

// What mkdtemp does, made in the held folder itself: no name through /proc, which a machine
// may lack. 0 or the system's error number.
int makeFolder(int parent, QByteArray& name)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int tries = 0; tries < 100; ++tries) {
        name = ".quorvel-";
        for (int i = 0; i < 6; ++i)
            name += letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))];
        if (::mkdirat(parent, name.constData(), 0700) == 0)
            return 0;
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

// The folder is this user's, made as asked: open to nobody else.
bool madePrivate(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == fileSystemUser() && (st.st_mode & 077) == 0;
}

// Removes the folder by its name, as long as that name still leads to it; a folder with
// anything in it stays.
void removeFolder(int parent, const QByteArray& name, int folder)
{
    struct stat mine {};
    struct stat named {};
    if (::fstat(folder, &mine) == 0 && ::fstatat(parent, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && mine.st_dev == named.st_dev && mine.st_ino == named.st_ino)
        ::unlinkat(parent, name.constData(), AT_REMOVEDIR);
}

// The look of a folder made in folder now with 0700, before it is removed again; false when
// none could be made.
bool probeFolderLook(int folder, struct stat& shown)
{
    static const char probe[] = ".quorvel-probe.d";
    if (::mkdirat(folder, probe, 0700) != 0)
        return false;
    const int fd = ::openat(folder, probe, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ::unlinkat(folder, probe, AT_REMOVEDIR);
        return false;
    }
    const bool seen = shownStat(fd, shown);
    removeFolder(folder, QByteArray(probe), fd);
    ::close(fd);
    return seen;
}

// Whether the folder lies on a file system that keeps no owner and mode, so that its fixed
// look says nothing of who made it. Told by what is made in it now. Where owners and modes
// are kept, a file of this user's made with 0600 shows just that, and a folder made with 0700
// shows no bit for others (a umask or a default ACL only takes bits away), whatever folder
// another user put under the name. Where they are not kept, every entry shows the owner and
// the mode of the mount: the file shows bits that were not asked or another owner than this
// user, or, where files show 0600 of this user (a mask that leaves files to their owner), the
// folder shows bits that were not asked. That folder must show this user as well: in a folder
// of this user's that others may write, another user could put a folder of theirs under the
// probe's name, and it would show their name. Everything must lie on the file system of the
// target's folder: nothing mounted under the name speaks for that one.
bool keepsNoModes(int parent, int folder, const struct stat& st)
{
    struct stat there {};
    if (!S_ISDIR(st.st_mode) || ::fstat(parent, &there) != 0 || there.st_dev != st.st_dev)
        return false;
    static const char probe[] = ".quorvel-probe";
    const int fd = ::openat(folder, probe, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat made {};
    const bool shown = shownStat(fd, made);
    ::close(fd);
    ::unlinkat(folder, probe, 0);
    if (!shown || made.st_uid != st.st_uid)
        return false;
    const uid_t user = fileSystemUser();
    if ((made.st_mode & 077) != 0 || made.st_uid != user)
        return true;
    struct stat madeFolder {};
    return probeFolderLook(folder, madeFolder) && madeFolder.st_dev == st.st_dev && madeFolder.st_uid == user
           && (madeFolder.st_mode & 077) != 0;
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
    int folder = -1;
    const char* name = nullptr;
    if (!throughHold(path, folder, name))
        return systemVfs->xFullPathname(systemVfs, path, size, out);
    const size_t length = std::strlen(path);
    if (length >= size_t(size))
        return SQLITE_CANTOPEN;
    std::memcpy(out, path, length + 1);
    return SQLITE_OK;
}

} // namespace

int openName(const QString& path, int flags, unsigned mode)
{
    const At at(path);
    return ::openat(at.folder, at.name, flags, mode);
}

int renameName(const QString& from, const QString& to)
{
    const At source(from);
    const At target(to);
    return ::renameat(source.folder, source.name, target.folder, target.name) == 0 ? 0 : errno;
}

int statName(const QString& path, struct stat& st)
{
    const At at(path);
    return ::fstatat(at.folder, at.name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int removeName(const QString& path)
{
    const At at(path);
    return ::unlinkat(at.folder, at.name, 0) == 0 ? 0 : errno;
}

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
    const At parent(parentPath_);
    parent_ = ::openat(parent.folder, parent.name, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (parent_ < 0) {
        error_ = errno;
        return;
    }
    if (const int e = makeFolder(parent_, madeAs_)) {
        error_ = e;
        return;
    }
    // Between the making and the opening another user may have put something else under the
    // name: only a folder that is this user's and open to nobody else is taken, or one on a
    // file system that cannot tell users apart.
    const int fd = ::openat(parent_, madeAs_.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    struct stat st {};
    if (!shownStat(fd, st) || !(madePrivate(st) || keepsNoModes(parent_, fd, st))) {
        error_ = EACCES;
        removeFolder(parent_, madeAs_, fd);
        ::close(fd);
        return;
    }
    folder_ = fd;
    held_ = holdFolder(fd);
    if (watched && currentWatch())
        currentWatch()(parentPath_ + QLatin1Char('/') + QFile::decodeName(madeAs_), Step::Made);
}

PrivateFolder::~PrivateFolder()
{
    if (folder_ >= 0) {
        releaseFolder(held_);
        removeContents(folder_);
        removeFolder(parent_, madeAs_, folder_);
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
    return QFile::decodeName(heldPath(held_)) + QLatin1Char('/') + fileName_;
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
    const At to(target);
    if (::renameat2(folder_, from.constData(), to.folder, to.name, replace ? 0 : RENAME_NOREPLACE) == 0)
        return 0;
    if (replace || errno != EINVAL)
        return errno;
    // a file system that cannot refuse in the rename itself: nothing may be under the name now
    struct stat st {};
    if (::fstatat(to.folder, to.name, &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(folder_, from.constData(), to.folder, to.name) == 0 ? 0 : errno;
}

int PrivateFolder::tryBeside(const QString& file)
{
    const PrivateFolder tried(file, false);
    return tried.error();
}

PrivateFolder::Shown PrivateFolder::setShown(Shown shown)
{
    Shown previous = std::move(currentShown());
    currentShown() = std::move(shown);
    return previous;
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
        // The system's calls are shared by every connection; other names pass unchanged.
        replaceCall<OpenCall>(&vfs, "open", &heldOpen, systemOpen);
        replaceCall<AccessCall>(&vfs, "access", &heldAccess, systemAccess);
        replaceCall<StatCall>(&vfs, "stat", &heldStat, systemStat);
        replaceCall<StatCall>(&vfs, "lstat", &heldLstat, systemLstat);
        replaceCall<UnlinkCall>(&vfs, "unlink", &heldUnlink, systemUnlink);
        sqlite3_vfs_register(&vfs, 0);
        return vfs.zName;
    }();
    return name;
}

} // namespace detail

} // namespace jet
