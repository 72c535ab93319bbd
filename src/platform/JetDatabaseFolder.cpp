#include "platform/JetDatabaseFolder.h"

#include "platform/FileSystems.h"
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
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/vfs.h>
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

PrivateFolder::ShownType& currentShownType()
{
    static PrivateFolder::ShownType shown;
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

// Whether what is open lies on a file system that keeps owners and modes, by its type (see
// setShownType): nothing anyone renames changes that. A file system that does not tell its
// type counts as one that keeps them, so that only what shows as private is taken there.
bool keepsOwnersAndModes(int fd)
{
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0)
        return true;
    const long type = long(info.f_type);
    return FileSystems::keepsOwnersAndModes(currentShownType() ? currentShownType()(type) : type);
}

// The program's folders are named kFolderPrefix and six letters or digits.
constexpr char kFolderPrefix[] = ".quorvel-";
constexpr int kFolderLetters = 6;
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

bool isFolderName(const QByteArray& name)
{
    const qsizetype prefix = qsizetype(sizeof kFolderPrefix - 1);
    if (name.size() != prefix + kFolderLetters || !name.startsWith(kFolderPrefix))
        return false;
    for (const char c : name.mid(prefix))
        if (!std::strchr(kLetters, c) || c == '\0')
            return false;
    return true;
}

// The mark each folder gets once it is held: only what carries it is ever taken for what a
// copy ended hard left. Nobody else can put it into a folder that is this user's alone, and a
// folder the program has not held yet (another copy is only just making it) carries none.
constexpr char kMark[] = ".quorvel-copy";

// What mkdtemp does, made in the held folder itself: no name through /proc, which a machine
// may lack. 0 or the system's error number.
int makeFolder(int parent, QByteArray& name)
{
    for (int tries = 0; tries < 100; ++tries) {
        name = kFolderPrefix;
        for (int i = 0; i < kFolderLetters; ++i)
            name += kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))];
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

// Removes what is open as fd by its name in parent, as long as that name still leads to it:
// another user who put something else under the name meanwhile keeps it. A folder with
// anything in it stays.
void removeIfStill(int parent, const char* name, int fd)
{
    struct stat mine {};
    struct stat named {};
    if (::fstat(fd, &mine) == 0 && ::fstatat(parent, name, &named, AT_SYMLINK_NOFOLLOW) == 0
        && mine.st_dev == named.st_dev && mine.st_ino == named.st_ino)
        ::unlinkat(parent, name, S_ISDIR(mine.st_mode) ? AT_REMOVEDIR : 0);
}

void removeFolder(int parent, const QByteArray& name, int folder)
{
    removeIfStill(parent, name.constData(), folder);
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
    // The file has no name where the file system allows: nothing is removed by a name then,
    // which another user could have put a file of this user's under meanwhile.
    static const char probe[] = ".quorvel-probe";
    int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    const bool named = fd < 0;
    if (named)
        fd = ::openat(folder, probe, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat made {};
    const bool shown = shownStat(fd, made);
    if (named)
        removeIfStill(folder, probe, fd);
    ::close(fd);
    if (!shown || made.st_uid != st.st_uid)
        return false;
    const uid_t user = fileSystemUser();
    if ((made.st_mode & 077) != 0 || made.st_uid != user)
        return true;
    struct stat madeFolder {};
    return probeFolderLook(folder, madeFolder) && madeFolder.st_dev == st.st_dev && madeFolder.st_uid == user
           && (madeFolder.st_mode & 077) != 0;
}

// The names in the folder open as fd that keep is true for ("." and ".." never).
std::vector<QByteArray> namesIn(int fd, const std::function<bool(const QByteArray&)>& keep)
{
    std::vector<QByteArray> names;
    const int listing = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return names;
    DIR* dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != ".." && keep(name))
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// Removes the names from the folder: a link as the link, a folder only when it is empty.
void removeNames(int folder, const std::vector<QByteArray>& names)
{
    for (const QByteArray& name : names) {
        if (::unlinkat(folder, name.constData(), 0) != 0 && errno == EISDIR)
            ::unlinkat(folder, name.constData(), AT_REMOVEDIR);
    }
}

// Holds the folder open as fd as in use (flock), for as long as that descriptor stays open;
// a sweep (below) leaves it alone then. A sweep of another copy holds a folder it looks at
// for a moment: that moment is waited for. Where the file system keeps no such locks, the
// folder is used without being held.
enum class Hold { Held, Unheld, Busy };
Hold holdInUse(int fd)
{
    for (int tries = 0; tries < 200; ++tries) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
            return Hold::Held;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return Hold::Unheld;
        ::usleep(1000);
    }
    return Hold::Busy;
}

// Removes what copies of the program ended hard left in the folder open as fd: folders under
// the program's names that carry its mark and that nobody holds, with all that is in them and
// what a compaction left in a folder of its own inside. Nothing is followed that is a link, a
// folder on another file system than this one is passed over, and where owners and modes are
// kept only a folder of this user's that is open to nobody else is taken: anything else under
// such a name is somebody else's. Costs one reading of the folder.
void sweepLeftovers(int fd)
{
    struct stat here {};
    if (::fstat(fd, &here) != 0)
        return;
    const bool keepsModes = keepsOwnersAndModes(fd);
    for (const QByteArray& name : namesIn(fd, &isFolderName)) {
        const int left = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (left < 0)
            continue;
        struct stat st {};
        struct stat mark {};
        if (shownStat(left, st) && S_ISDIR(st.st_mode) && st.st_dev == here.st_dev && (!keepsModes || madePrivate(st))
            && ::flock(left, LOCK_EX | LOCK_NB) == 0 && ::fstatat(left, kMark, &mark, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(mark.st_mode)) {
            sweepLeftovers(left);
            // the mark goes last: a sweep cut short is taken up again by the next
            removeNames(left, namesIn(left, [](const QByteArray& n) { return n != kMark; }));
            removeNames(left, {QByteArray(kMark)});
            removeFolder(fd, name, left);
        }
        ::close(left);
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
    // a job that makes a copy clears up after copies ended hard in the same place; a mere try
    // of the place does not
    if (watched)
        sweepLeftovers(parent_);
    if (const int e = makeFolder(parent_, madeAs_)) {
        error_ = e;
        return;
    }
    // Between the making and the opening another user may have put something else under the
    // name. On a file system that keeps owners and modes only a folder that is this user's and
    // open to nobody else is taken, whatever shows in it; a file system that cannot tell users
    // apart is told by what is made in it. Either way the folder lies on the file system of
    // the target's folder (nothing mounted under its name speaks for that one), and it is as
    // empty as a folder just made: a folder of this user's with anything in it, renamed to the
    // name, is not the program's to work in, mark or clear.
    const int fd = ::openat(parent_, madeAs_.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    struct stat st {};
    struct stat there {};
    keepsModes_ = keepsOwnersAndModes(fd);
    const bool taken = shownStat(fd, st) && S_ISDIR(st.st_mode) && ::fstat(parent_, &there) == 0
                       && there.st_dev == st.st_dev && namesIn(fd, [](const QByteArray&) { return true; }).empty()
                       && (madePrivate(st) || (!keepsModes_ && keepsNoModes(parent_, fd, st)));
    // held as in use before it is marked as the program's, so that no sweep takes it meanwhile
    const Hold hold = taken ? holdInUse(fd) : Hold::Busy;
    if (!taken || hold == Hold::Busy) {
        error_ = EACCES;
        removeFolder(parent_, madeAs_, fd);
        ::close(fd);
        return;
    }
    if (hold == Hold::Held) {
        const int mark = ::openat(fd, kMark, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (mark >= 0)
            ::close(mark);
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
        // only what the copy made: the file and SQLite's journals of it, the mark last
        const QByteArray file = QFile::encodeName(fileName_);
        removeNames(folder_, {file, file + "-journal", file + "-wal", file + "-shm"});
        removeNames(folder_, {QByteArray(kMark)});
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

namespace {

// Gives the file open as fd (st) the look; keepsModes: its file system keeps owners and modes.
LookGiven giveLookTo(int fd, const struct stat& st, const FileLook& look, bool keepsModes)
{
    LookGiven given;
    given.group = look.group;
    mode_t bits = look.exact ? look.permissions : mode_t(look.permissions & st.st_mode & 0777);
    if (look.exact && st.st_gid != look.group && ::fchown(fd, uid_t(-1), look.group) != 0) {
        given.groupRefused = errno == EPERM && keepsModes;
        if (errno != EPERM && keepsModes)
            given.error = errno;
        // another group than the one asked must not reach the file
        bits &= ~mode_t(070);
    }
    if ((st.st_mode & 07777) != bits && ::fchmod(fd, bits) != 0 && keepsModes && given.error == 0)
        given.error = errno;
    return given;
}

} // namespace

FileLook FileLook::of(const QString& path)
{
    const At at(path);
    const int fd = ::openat(at.folder, at.name, O_PATH | O_CLOEXEC);
    if (fd < 0)
        return {};
    FileLook look;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        look.known = true;
        look.permissions = st.st_mode & 0777;
        look.group = st.st_gid;
        look.exact = keepsOwnersAndModes(fd);
    }
    ::close(fd);
    return look;
}

LookGiven PrivateFolder::giveLook(const FileLook& look) const
{
    LookGiven given;
    if (!made() || !look.known)
        return given;
    const int fd = ::openat(folder_, QFile::encodeName(fileName_).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        given.error = errno;
        return given;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        given.error = errno;
    else if (!S_ISREG(st.st_mode))
        given.error = EINVAL;
    else
        given = giveLookTo(fd, st, look, keepsModes_);
    ::close(fd);
    return given;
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

PrivateFolder::ShownType PrivateFolder::setShownType(ShownType shown)
{
    ShownType previous = std::move(currentShownType());
    currentShownType() = std::move(shown);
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
