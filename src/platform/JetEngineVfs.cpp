// The engine's way to the disk. Every connection of the program runs on the VFS "quorvel",
// which is the system's own with these changes:
// - names through a folder the program holds (JetDatabaseFolder.h) reach that folder;
// - the engine's side files beside a database ("-wal", "-shm", "-journal") are opened here
//   (openSideFile): made private first, given the database's look, and another user's taken
//   only where it opens the database to nobody more than the database does;
// - the engine's settings for the whole process are made before it starts (programVfs).
#include "platform/JetEngineVfs.h"
#include "platform/JetDatabaseFolder.h"
#include "platform/JetFileInternals.h"

#include <QFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace jet {

using namespace internal;

namespace {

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
    const std::optional<QByteArray> acl = aclOfDescriptor(fd);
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
