#include "platform/JetDatabaseFolder.h"

#include "platform/FileSystems.h"
#include "platform/FileWrites.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <grp.h>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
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

// A folder held: its descriptor, and the folder it was made in as the user knows it.
struct Held {
    int fd = -1;
    QString madeIn;
};

// The folders held now, by their numbers. SQLite may look names up from any thread.
struct HeldFolders {
    std::mutex lock;
    std::unordered_map<quint64, Held> byNumber;
};

HeldFolders& heldFolders()
{
    static HeldFolders held;
    return held;
}

// Gives the folder a number of its own; 0 is never given.
quint64 holdFolder(int fd, const QString& madeIn)
{
    HeldFolders& held = heldFolders();
    const std::lock_guard<std::mutex> guard(held.lock);
    for (;;) {
        const quint64 number = QRandomGenerator::system()->generate64() >> 1;
        if (number != 0 && held.byNumber.emplace(number, Held{fd, madeIn}).second)
            return number;
    }
}

void releaseFolder(quint64 number)
{
    HeldFolders& held = heldFolders();
    const std::lock_guard<std::mutex> guard(held.lock);
    held.byNumber.erase(number);
}

// The folder held under number; a descriptor of -1 when none is.
Held heldFolder(quint64 number)
{
    HeldFolders& held = heldFolders();
    const std::lock_guard<std::mutex> guard(held.lock);
    const auto it = held.byNumber.find(number);
    return it == held.byNumber.end() ? Held{} : it->second;
}

QByteArray heldPath(quint64 number)
{
    return kHeldFolder + QByteArray::number(number);
}

// The held folder and the name in it ("" for the folder itself), for a name through a folder
// this process holds; a descriptor of -1 for any other name.
Held heldOf(const char* path, const char*& name)
{
    if (std::strncmp(path, kHeldFolder, sizeof kHeldFolder - 1) != 0)
        return {};
    const char* p = path + sizeof kHeldFolder - 1;
    quint64 number = 0;
    const char* digits = p;
    while (*p >= '0' && *p <= '9' && p - digits < 19)
        number = number * 10 + quint64(*p++ - '0');
    if (p == digits || (*p != '/' && *p != '\0'))
        return {};
    while (*p == '/')
        ++p;
    name = p;
    return heldFolder(number);
}

// The held folder and the name in it ("." for the folder itself), for a name through a folder
// this process holds; false for any other name.
bool throughHold(const char* path, int& folder, const char*& name)
{
    const Held held = heldOf(path, name);
    if (held.fd < 0)
        return false;
    folder = held.fd;
    if (!*name)
        name = ".";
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

// The engine's files beside a database: its log, its shared memory, its rollback journal.
constexpr const char* kSideFileSuffixes[] = {"-wal", "-shm", "-journal"};

// The length of the database's name in the name of one of its side files; 0 for any other name.
size_t sideFileStem(const char* path)
{
    const size_t length = std::strlen(path);
    for (const char* suffix : kSideFileSuffixes) {
        const size_t n = std::strlen(suffix);
        if (length > n + 1 && std::strcmp(path + length - n, suffix) == 0 && path[length - n - 1] != '/')
            return length - n;
    }
    return 0;
}

int openSideFile(const char* path, size_t stem, int folder, const char* name, int flags);

int heldOpen(const char* path, int flags, int mode)
{
    int folder = AT_FDCWD;
    const char* name = path;
    const bool held = throughHold(path, folder, name);
    if (const size_t stem = sideFileStem(path))
        return openSideFile(path, stem, folder, name, flags);
    return held ? ::openat(folder, name, flags, mode) : systemOpen(path, flags, mode);
}

// The side file the engine has just opened on this thread and that has the database's look
// now; -1 when there is none.
thread_local int lookJustGiven = -1;

using FchmodCall = int (*)(int, mode_t);
FchmodCall systemFchmod = nullptr;

// The engine gives an empty file it has just opened the database's permission bits, which
// with an ACL are its mask: a side file given the whole look keeps it instead.
int heldFchmod(int fd, mode_t mode)
{
    if (fd >= 0 && fd == lookJustGiven) {
        lookJustGiven = -1;
        return 0;
    }
    return systemFchmod(fd, mode);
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
    return FileSystems::keepsOwnersAndModes(currentShownType() ? currentShownType()(fd, type) : type);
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

// What a file made in a folder shows of the file system it lies on.
struct Probed {
    bool made = false;
    // Each mode given to the file shows: the file system keeps modes, and the file shows this
    // user as its owner. One that keeps none shows one mode for every file, whatever is given.
    bool keepsModes = false;
    uid_t owner = 0;   // the owner the file shows
};

// Makes a file in the folder open as fd and gives it two modes in turn, through its own
// descriptor: what shows of them cannot be arranged by anyone else. The file has no name
// where the file system allows: nothing is removed by a name then, which another user could
// have put a file of this user's under meanwhile.
Probed probeModes(int folder)
{
    static const char probe[] = ".quorvel-probe";
    int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    const bool named = fd < 0;
    if (named)
        fd = ::openat(folder, probe, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return {};
    struct stat first {};
    struct stat second {};
    // a mode that is not taken shows as not given; why it was not taken does not matter
    ::fchmod(fd, 0600);
    const bool firstShown = shownStat(fd, first);
    ::fchmod(fd, 0640);
    const bool shown = firstShown && shownStat(fd, second);
    if (named)
        removeIfStill(folder, probe, fd);
    ::close(fd);
    if (!shown)
        return {};
    Probed probed;
    probed.made = true;
    probed.owner = second.st_uid;
    probed.keepsModes = (first.st_mode & 07777) == 0600 && (second.st_mode & 07777) == 0640
                        && first.st_uid == fileSystemUser() && second.st_uid == first.st_uid;
    return probed;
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
// kept (keepsModes) only a folder of this user's that is open to nobody else is taken: anything
// else under such a name is somebody else's. Costs one reading of the folder.
void sweepLeftovers(int fd, bool keepsModes)
{
    struct stat here {};
    if (::fstat(fd, &here) != 0)
        return;
    for (const QByteArray& name : namesIn(fd, &isFolderName)) {
        const int left = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (left < 0)
            continue;
        struct stat st {};
        struct stat mark {};
        if (shownStat(left, st) && S_ISDIR(st.st_mode) && st.st_dev == here.st_dev && (!keepsModes || madePrivate(st))
            && ::flock(left, LOCK_EX | LOCK_NB) == 0 && ::fstatat(left, kMark, &mark, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(mark.st_mode)) {
            sweepLeftovers(left, keepsModes);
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

QString shownName(const QString& path)
{
    const QByteArray bytes = QFile::encodeName(path);
    const char* name = nullptr;
    const Held held = heldOf(bytes.constData(), name);
    if (held.fd < 0)
        return path;
    return *name ? held.madeIn + QLatin1Char('/') + QFile::decodeName(name) : held.madeIn;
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
    shownParent_ = shownName(parentPath_);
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
    if (watched && currentWatch())
        currentWatch()(parentPath_ + QLatin1Char('/') + QFile::decodeName(madeAs_), Step::Named);
    // Between the making and the opening another user who may rename in the target's folder
    // may have put something else under the name: a folder of his, or one of this user's that
    // he may write. What is taken is decided by what this user's descriptors show, never by a
    // name. The folder opened is given mode 0700 first: where the file system keeps owners and
    // modes, a folder of this user's is then open to nobody else, whoever put it there, and
    // one of another user's shows as his. Only then is looked at what is in it: it must be as
    // empty as a folder just made, or it is not the program's to work in, mark or clear.
    // Either way the folder lies on the file system of the target's folder (nothing mounted
    // under its name speaks for that one).
    const int fd = ::openat(parent_, madeAs_.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        return;
    }
    struct stat st {};
    struct stat there {};
    struct stat before {};
    const bool seenBefore = ::fstat(fd, &before) == 0;
    // a mode that is not taken shows as not given; why it was not taken does not matter
    ::fchmod(fd, 0700);
    bool taken = ::fstat(parent_, &there) == 0 && shownStat(fd, st) && S_ISDIR(st.st_mode) && there.st_dev == st.st_dev;
    if (taken) {
        const Probed probed = keepsOwnersAndModes(fd) ? Probed{true, true, fileSystemUser()} : probeModes(fd);
        keepsModes_ = probed.keepsModes;
        // Where owners and modes are kept, only a folder that shows as this user's alone now.
        // Where they are not, every folder and file shows the owner of the mount: a file made in
        // the folder shows the folder's owner. The file system cannot tell users apart then,
        // and there is nobody to keep out.
        taken = keepsModes_ ? madePrivate(st) : probed.made && probed.owner == st.st_uid;
    }
    taken = taken && namesIn(fd, [](const QByteArray&) { return true; }).empty();
    // held as in use before it is marked as the program's, so that no sweep takes it meanwhile
    const Hold hold = taken ? holdInUse(fd) : Hold::Busy;
    if (!taken || hold == Hold::Busy) {
        error_ = EACCES;
        // a folder of this user's that someone else put under the name keeps its mode
        if (seenBefore && (before.st_mode & 07777) != 0700)
            ::fchmod(fd, before.st_mode & 07777);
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
    held_ = holdFolder(fd, shownParent_);
    // A job that makes a copy clears up after copies ended hard in the same place; a mere try
    // of the place does not. What they left is judged as the folder just made: where owners
    // and modes are kept, a folder of this user's that is open to nobody else.
    if (watched)
        sweepLeftovers(parent_, keepsModes_);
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
    return fileSystemError(error_, shownParent_);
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

// An access ACL as the system keeps it: a version, then one entry per user or group it names
// and one each for the owner, the group, the mask and the others, in little-endian order.
constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr quint32 kAclVersion = 2;
constexpr qsizetype kAclHeader = 4;
constexpr qsizetype kAclEntry = 8;
enum AclTag : quint16 { kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08, kMask = 0x10, kOther = 0x20 };

struct AclEntry {
    quint16 tag = 0;
    quint16 perm = 0;
    quint32 id = 0;
};

// The entries of an ACL; none when it is not one this program reads.
std::vector<AclEntry> aclEntries(const QByteArray& acl)
{
    std::vector<AclEntry> entries;
    if (acl.size() < kAclHeader || (acl.size() - kAclHeader) % kAclEntry != 0
        || qFromLittleEndian<quint32>(acl.constData()) != kAclVersion)
        return entries;
    for (qsizetype at = kAclHeader; at < acl.size(); at += kAclEntry) {
        const char* entry = acl.constData() + at;
        entries.push_back({qFromLittleEndian<quint16>(entry), qFromLittleEndian<quint16>(entry + 2),
                           qFromLittleEndian<quint32>(entry + 4)});
    }
    return entries;
}

// What the entry of tag in the ACL permits (rwx as the three lowest bits); missing where it has none.
quint16 aclPerm(const std::vector<AclEntry>& entries, quint16 tag, quint16 missing)
{
    for (const AclEntry& entry : entries)
        if (entry.tag == tag)
            return entry.perm & 07;
    return missing;
}

// The ACL with the group entry permitting nothing.
QByteArray withoutGroupRights(QByteArray acl)
{
    for (qsizetype at = kAclHeader; at + kAclEntry <= acl.size(); at += kAclEntry) {
        if (qFromLittleEndian<quint16>(acl.constData() + at) == kGroupObj)
            qToLittleEndian<quint16>(0, acl.data() + at + 2);
    }
    return acl;
}

// The permission bits that give no one more than the ACL's owner, group and other entries do.
mode_t bitsWithoutNamed(const QByteArray& acl)
{
    const std::vector<AclEntry> entries = aclEntries(acl);
    const mode_t group = aclPerm(entries, kGroupObj, 0) & aclPerm(entries, kMask, 07);
    return mode_t(aclPerm(entries, kUserObj, 0) << 6) | mode_t(group << 3) | aclPerm(entries, kOther, 0);
}

// The users and groups the ACL names that have rights through it.
std::vector<NamedAccess> namedWithRights(const QByteArray& acl)
{
    const std::vector<AclEntry> entries = aclEntries(acl);
    const quint16 mask = aclPerm(entries, kMask, 07);
    std::vector<NamedAccess> named;
    for (const AclEntry& entry : entries) {
        if ((entry.tag == kUser || entry.tag == kGroup) && (entry.perm & mask) != 0)
            named.push_back({entry.tag == kGroup, entry.id});
    }
    return named;
}

PrivateFolder::ReadsAcl& currentReadsAcl()
{
    static PrivateFolder::ReadsAcl reads;
    return reads;
}

// The access ACL through get (a name's or a descriptor's getxattr): empty where there is none
// (or the file system keeps none), nothing where it could not be read.
template <typename Get>
std::optional<QByteArray> readAcl(Get getxattr)
{
    const auto get = [&](void* buffer, size_t size) -> ssize_t {
        if (currentReadsAcl() && !currentReadsAcl()()) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return getxattr(buffer, size);
    };
    for (int tries = 0; tries < 4; ++tries) {
        const ssize_t size = get(nullptr, 0);
        if (size < 0)
            return errno == ENODATA || errno == EOPNOTSUPP ? std::optional<QByteArray>(QByteArray()) : std::nullopt;
        if (size == 0)
            return QByteArray();
        QByteArray acl(size, Qt::Uninitialized);
        const ssize_t read = get(acl.data(), size_t(acl.size()));
        if (read >= 0) {
            acl.truncate(read);
            return acl;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
    return std::nullopt;
}

// The access ACL of the file at (st, a link followed). Where a descriptor of it is opened and
// closed again, the system drops every lock this process holds on the file, SQLite's on an open
// database among them: it is read by the name, and taken only when the name still names the
// same file afterwards. Only a file in a folder the program holds, which no connection keeps
// open, is read through a descriptor.
std::optional<QByteArray> aclOf(const At& at, const struct stat& st)
{
    std::optional<QByteArray> acl;
    if (at.folder == AT_FDCWD) {
        acl = readAcl([&](void* buffer, size_t size) { return ::getxattr(at.name, kAccessAcl, buffer, size); });
        struct stat still {};
        if (::stat(at.name, &still) != 0 || still.st_dev != st.st_dev || still.st_ino != st.st_ino)
            return std::nullopt;
        return acl;
    }
    const int fd = ::openat(at.folder, at.name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat same {};
    if (::fstat(fd, &same) == 0 && same.st_dev == st.st_dev && same.st_ino == st.st_ino)
        acl = readAcl([&](void* buffer, size_t size) { return ::fgetxattr(fd, kAccessAcl, buffer, size); });
    ::close(fd);
    return acl;
}

PrivateFolder::TakesAcl& currentTakesAcl()
{
    static PrivateFolder::TakesAcl takes;
    return takes;
}

// Gives the file open as fd the ACL (and with it its permission bits); 0 or the system's error.
int giveAcl(int fd, const QByteArray& acl)
{
    if (currentTakesAcl() && !currentTakesAcl()())
        return EOPNOTSUPP;
    return ::fsetxattr(fd, kAccessAcl, acl.constData(), size_t(acl.size()), 0) == 0 ? 0 : errno;
}

// Takes the access ACL from the file open as fd (one it took from its folder's default ACL);
// 0 or the system's error. A file without one, or on a file system without any, has none to lose.
int removeAcl(int fd)
{
    if (::fremovexattr(fd, kAccessAcl) == 0 || errno == ENODATA || errno == EOPNOTSUPP)
        return 0;
    return errno;
}

// Gives the file open as fd (st) the look; keepsModes: its file system keeps owners and modes.
LookGiven giveLookTo(int fd, const struct stat& st, const FileLook& look, bool keepsModes)
{
    LookGiven given;
    given.group = look.group;
    mode_t bits = look.exact ? look.permissions : mode_t(look.permissions & st.st_mode & 0777);
    QByteArray acl = look.exact ? look.acl : QByteArray();
    if (look.exact && st.st_gid != look.group && ::fchown(fd, uid_t(-1), look.group) != 0) {
        // only a group that had rights loses them
        given.groupRefused = errno == EPERM && keepsModes && look.groupRights() != 0;
        if (errno != EPERM && keepsModes)
            given.error = errno;
        // another group than the one asked must not reach the file
        bits &= ~mode_t(070);
        acl = withoutGroupRights(acl);
    }
    if (!acl.isEmpty()) {
        const int e = giveAcl(fd, acl);
        if (e == 0)
            return given;
        if (keepsModes && e != EOPNOTSUPP && given.error == 0)
            given.error = e;
        // A file system that takes no ACL: the users and groups it names lose their rights,
        // and its mask, which the group's bits show, must not become the group's rights.
        bits = bitsWithoutNamed(acl);
        if (keepsModes && e == EOPNOTSUPP)
            given.accessLost = namedWithRights(acl);
    } else if (const int e = removeAcl(fd); e != 0 && keepsModes && given.error == 0) {
        given.error = e;
    }
    struct stat now {};
    if (::fstat(fd, &now) == 0 && (now.st_mode & 07777) == bits)
        return given;
    if (::fchmod(fd, bits) != 0 && keepsModes && given.error == 0)
        given.error = errno;
    return given;
}

// Whether the file open as fd (st) lies where owners and modes are kept: its file system's type
// says so, or a file made beside it, in the folder of path, shows the modes it is given.
bool keepsModesAt(int fd, const struct stat& st, const QString& path)
{
    if (keepsOwnersAndModes(fd))
        return true;
    const At folderAt(QFileInfo(path).absolutePath());
    const int folder = ::openat(folderAt.folder, folderAt.name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    struct stat there {};
    const bool kept = ::fstat(folder, &there) == 0 && there.st_dev == st.st_dev && probeModes(folder).keepsModes;
    ::close(folder);
    return kept;
}

// Who could read a file of the look and cannot read the new file that shows shown, and who can
// read that one and could not read the other: on a disk that keeps no owners and modes, the
// mount decides for every file, and the program can give none of the look. This user, who
// reads the file to copy it, could read it.
void tellWhoReads(const FileLook& look, const struct stat& shown, LookGiven& given)
{
    constexpr mode_t kRead = 04;
    const std::vector<AclEntry> entries = aclEntries(look.acl);
    const mode_t mask = aclPerm(entries, kMask, 07);
    const bool othersRead = (look.permissions & kRead) != 0;
    const bool allRead = (shown.st_mode & kRead) != 0;
    const auto userReads = [&](uid_t user) {
        if (user == look.owner)
            return (look.permissions & (kRead << 6)) != 0;
        for (const AclEntry& entry : entries)
            if (entry.tag == kUser && entry.id == user)
                return (entry.perm & mask & kRead) != 0;
        return othersRead;
    };
    const auto groupReads = [&](gid_t group) {
        if (group == look.group)
            return (look.groupRights() & kRead) != 0;
        for (const AclEntry& entry : entries)
            if (entry.tag == kGroup && entry.id == group)
                return (entry.perm & mask & kRead) != 0;
        return othersRead;
    };
    const auto readsNow = [&](const NamedAccess& who) {
        if (allRead)
            return true;
        return who.group ? gid_t(who.id) == shown.st_gid && (shown.st_mode & (kRead << 3)) != 0
                         : uid_t(who.id) == shown.st_uid && (shown.st_mode & (kRead << 6)) != 0;
    };
    std::vector<NamedAccess> readers;
    if (look.permissions & (kRead << 6))
        readers.push_back({false, quint32(look.owner)});
    if (look.groupRights() & kRead)
        readers.push_back({true, quint32(look.group)});
    for (const AclEntry& entry : entries) {
        const NamedAccess named{entry.tag == kGroup, entry.id};
        if ((entry.tag == kUser || entry.tag == kGroup) && (entry.perm & mask & kRead)
            && std::find(readers.begin(), readers.end(), named) == readers.end())
            readers.push_back(named);
    }
    given.closedToOthers = othersRead && !allRead;
    if (!given.closedToOthers) {
        for (const NamedAccess& reader : readers)
            if (!readsNow(reader))
                given.accessLost.push_back(reader);
    }
    given.openToAll = allRead && !othersRead;
    if (!given.openToAll) {
        if ((shown.st_mode & (kRead << 6)) && shown.st_uid != fileSystemUser() && !userReads(shown.st_uid))
            given.accessGained.push_back({false, quint32(shown.st_uid)});
        if ((shown.st_mode & (kRead << 3)) && !groupReads(shown.st_gid))
            given.accessGained.push_back({true, quint32(shown.st_gid)});
    }
}

// What the user may do with a file of the look (rwx as the three lowest bits), as the system
// decides it: as its owner, as a user its ACL names, as a member of its group or of a group its
// ACL names, else as anybody.
mode_t rightsOf(uid_t user, const FileLook& look)
{
    if (user == look.owner)
        return (look.permissions >> 6) & 07;
    const std::vector<AclEntry> entries = aclEntries(look.acl);
    const mode_t mask = aclPerm(entries, kMask, 07);
    for (const AclEntry& entry : entries)
        if (entry.tag == kUser && entry.id == user)
            return entry.perm & mask;
    std::vector<gid_t> groups(64);
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        int count = int(groups.size());
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
            groups.resize(size_t(count));
            ::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count);
        }
        groups.resize(size_t(std::max(count, 0)));
    } else {
        groups.clear();
    }
    bool inAGroup = false;
    mode_t rights = 0;
    for (const gid_t group : groups) {
        if (group == look.group) {
            inAGroup = true;
            rights |= look.groupRights();
        }
        for (const AclEntry& e : entries) {
            if (e.tag == kGroup && e.id == group) {
                inAGroup = true;
                rights |= e.perm & mask;
            }
        }
    }
    return inAGroup ? rights : look.permissions & 07;
}

// Whether a side file another user made (open as fd, st) may be used: its maker may read and
// write the database, so that it is a file of another copy of the program at work on it, and
// it is open to no more users than the database. What the engine finds in a log or journal
// it writes into the database, and what it writes there can be read by whoever may read the
// file: one anybody else put under the name is neither read nor written.
bool anotherUsersSideFileFits(int fd, const struct stat& st, const FileLook& look)
{
    if (!look.exact || st.st_uid == 0)
        return true;   // the file system cannot tell users apart; or the system's own
    if ((rightsOf(st.st_uid, look) & 06) != 06)
        return false;
    const std::optional<QByteArray> acl =
        readAcl([&](void* buffer, size_t size) { return ::fgetxattr(fd, kAccessAcl, buffer, size); });
    if (!acl)
        return false;
    if (!acl->isEmpty())
        return *acl == look.acl && st.st_gid == look.group;
    const mode_t bits = st.st_mode & 077;
    const mode_t group = (bits >> 3) & 07;
    return (bits & 07 & ~look.permissions) == 0
           && (group == 0 || (st.st_gid == look.group && (group & ~look.groupRights()) == 0));
}

// The look of the database whose name is the first stem bytes of path.
FileLook databaseLook(const char* path, size_t stem)
{
    return FileLook::of(QFile::decodeName(QByteArray(path, qsizetype(stem))));
}

// A side file is as private as its database: whoever may not read the database must not read
// the bookings in its log either. The engine would give a new one the database's permission
// bits, which with an ACL are the ACL's mask, and no ACL, and its folder's group or default ACL
// besides. So it is made open to this user alone, and given the database's whole look (bits,
// group, ACL) before the engine has it and can write anything into it. One that is there
// already is this user's to give the look again, or else another user's, who gave it what he
// may when he made it; the engine takes that one only from a user who shares the database
// (anotherUsersSideFileFits), also where it only reads it.
int openSideFile(const char* path, size_t stem, int folder, const char* name, int flags)
{
    lookJustGiven = -1;
    const bool create = (flags & O_CREAT) != 0;
    for (int tries = 0; tries < 100; ++tries) {
        // a FIFO put under the name makes no open wait
        int fd = ::openat(folder, name, (flags & ~O_CREAT) | O_NONBLOCK, 0);
        if (fd < 0 && (errno != ENOENT || !create))
            return -1;
        const bool made = fd < 0;
        if (made) {
            fd = ::openat(folder, name, flags | O_EXCL | O_NONBLOCK, 0600);
            if (fd < 0 && errno == EEXIST)
                continue;   // another connection made it meanwhile
            if (fd < 0)
                return -1;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
            || ((flags & O_NONBLOCK) == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)) {
            // the engine reads and writes only a file; anything else under the name is none of its
            ::close(fd);
            errno = EACCES;
            return -1;
        }
        const FileLook look = databaseLook(path, stem);
        if (!look.known)
            return fd;   // nothing to go by: one made here stays this user's alone
        if (!made && st.st_uid != fileSystemUser()) {
            if (anotherUsersSideFileFits(fd, st, look))
                return fd;
            ::close(fd);
            errno = EACCES;
            return -1;
        }
        if (!create)
            return fd;   // the engine only reads it (it may not write the database)
        if (const int e = giveLookTo(fd, st, look, look.exact).error; e != 0 && made) {
            // a log that would be open to more users than the database is not used
            removeIfStill(folder, name, fd);
            ::close(fd);
            errno = e;
            return -1;
        }
        lookJustGiven = fd;
        return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

mode_t FileLook::groupRights() const
{
    if (const std::vector<AclEntry> entries = aclEntries(acl); !entries.empty())
        return aclPerm(entries, kGroupObj, 0) & aclPerm(entries, kMask, 07);
    return (permissions >> 3) & 07;
}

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
        look.owner = st.st_uid;
        look.group = st.st_gid;
        // Where the ACL cannot be read, nothing of the look is taken for the file's own: the new
        // file then gets no bit it does not have already, and no other group.
        if (keepsModesAt(fd, st, path)) {
            if (const std::optional<QByteArray> acl = aclOf(at, st)) {
                look.exact = true;
                look.acl = *acl;
            }
        }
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
    struct stat shown {};
    if (!keepsModes_ && given.error == 0 && shownStat(fd, shown)) {
        given.keepsNoModes = true;
        tellWhoReads(look, shown, given);
    }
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

PrivateFolder::TakesAcl PrivateFolder::setTakesAcl(TakesAcl takes)
{
    TakesAcl previous = std::move(currentTakesAcl());
    currentTakesAcl() = std::move(takes);
    return previous;
}

PrivateFolder::ReadsAcl PrivateFolder::setReadsAcl(ReadsAcl reads)
{
    ReadsAcl previous = std::move(currentReadsAcl());
    currentReadsAcl() = std::move(reads);
    return previous;
}

PrivateFolder::Watch PrivateFolder::setWatch(Watch watch)
{
    Watch previous = std::move(currentWatch());
    currentWatch() = std::move(watch);
    return previous;
}

namespace detail {

namespace {

QStringList& refusedSettings()
{
    static QStringList refused;
    return refused;
}

// A setting the engine did not take is told where someone may look, and kept for the asking.
void takeSetting(int rc, const char* name)
{
    if (rc == SQLITE_OK)
        return;
    refusedSettings() << QString::fromLatin1(name);
    qWarning("Quorvel: die Datenbank-Maschine lief schon und hat die Einstellung %s nicht angenommen (%s)", name,
             sqlite3_errstr(rc));
}

// The engine's settings for the whole process. It takes them only before it starts, and
// anything that reaches it starts it: a name check, a VFS lookup, an open, a login to the
// workgroup file. So they are made here, in the one call every way into the engine passes
// first, and before anything else here asks the engine for something.
void makeEngineSettings()
{
    // A write inside a transaction keeps the pages it changes in a statement journal until it
    // is done, and a savepoint keeps them until it is released. The engine moves that journal
    // into a temporary file once it passes 64 KiB, which made each booked fuelling of an
    // import (a savepoint inside a larger transaction) pay for creating, writing and removing
    // a file. It stays in memory up to 4 MiB.
    takeSetting(sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, 4 << 20), "SQLITE_CONFIG_STMTJRNL_SPILL");
}

} // namespace

QStringList refusedEngineSettings()
{
    programVfs();
    return refusedSettings();
}

const char* programVfs()
{
    static const char* const name = [] {
        makeEngineSettings();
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
        replaceCall<FchmodCall>(&vfs, "fchmod", &heldFchmod, systemFchmod);
        sqlite3_vfs_register(&vfs, 0);
        return vfs.zName;
    }();
    return name;
}

} // namespace detail

} // namespace jet
