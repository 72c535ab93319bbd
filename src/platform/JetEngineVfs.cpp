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
#include <mutex>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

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
void forgetRefusal(const QByteArray& database);

// The files the engine has open in this process, by descriptor, with the name it opened each
// under: the look of a side file comes from the database the engine has open, through its
// descriptor, never from the database's name, which another user who may rename in its folder
// can point at a file of his at any moment.
struct OpenFiles {
    std::mutex lock;
    std::unordered_map<int, QByteArray> names;
};

OpenFiles& openFiles()
{
    static OpenFiles files;
    return files;
}

int heldOpen(const char* path, int flags, int mode)
{
    int folder = AT_FDCWD;
    const char* name = path;
    const bool held = throughHold(path, folder, name);
    if (const size_t stem = sideFileStem(path)) {
        const int fd = openSideFile(path, stem, folder, name, flags);
        // a refusal the engine got past (its shared memory opened for reading after all) is none
        if (fd >= 0)
            forgetRefusal(QByteArray(path, qsizetype(stem)));
        return fd;
    }
    const int fd = held ? ::openat(folder, name, flags, mode) : systemOpen(path, flags, mode);
    if (fd >= 0) {
        OpenFiles& files = openFiles();
        const std::lock_guard<std::mutex> guard(files.lock);
        files.names[fd] = path;
    }
    return fd;
}

// The side file the engine has just opened on this thread and that has its look now; -1 when
// there is none.
thread_local int lookJustGiven = -1;

using CloseCall = int (*)(int);
CloseCall systemClose = nullptr;

int heldClose(int fd)
{
    {
        OpenFiles& files = openFiles();
        const std::lock_guard<std::mutex> guard(files.lock);
        files.names.erase(fd);
    }
    if (fd == lookJustGiven)
        lookJustGiven = -1;
    return systemClose(fd);
}

using FchmodCall = int (*)(int, mode_t);
FchmodCall systemFchmod = nullptr;
using FchownCall = int (*)(int, uid_t, gid_t);
FchownCall systemFchown = nullptr;

// The engine gives an empty file it has just opened the database's permission bits, which
// with an ACL are its mask, and where it runs as root the owner and group it read under the
// database's name: a side file given its whole look keeps it instead.
int heldFchmod(int fd, mode_t mode)
{
    return fd >= 0 && fd == lookJustGiven ? 0 : systemFchmod(fd, mode);
}

int heldFchown(int fd, uid_t owner, gid_t group)
{
    return fd >= 0 && fd == lookJustGiven ? 0 : systemFchown(fd, owner, group);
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

// The look of the database a side file belongs to (the name the engine opened it under),
// read through the descriptor the engine reads it through. Nothing where the engine has none
// open under that name, or several that are not one file (it was replaced meanwhile): which
// of them the side file is for cannot be told then.
struct DatabaseLook {
    FileLook look;
    bool keepsModes = false;
};

std::optional<DatabaseLook> databaseLook(const QByteArray& database)
{
    OpenFiles& files = openFiles();
    // held while the look is read: no descriptor read here is closed meanwhile
    const std::lock_guard<std::mutex> guard(files.lock);
    int found = -1;
    struct stat first {};
    for (const auto& [fd, name] : files.names) {
        struct stat st {};
        if (name != database || ::fstat(fd, &st) != 0)
            continue;
        if (found < 0) {
            found = fd;
            first = st;
        } else if (st.st_dev != first.st_dev || st.st_ino != first.st_ino) {
            return std::nullopt;
        }
    }
    if (found < 0)
        return std::nullopt;
    DatabaseLook look;
    look.look = lookOfOpen(found, QFile::decodeName(database), look.keepsModes);
    if (!look.look.known)
        return std::nullopt;
    return look;
}

// Why a file under a side file's name is not used.
enum class Refused { Link, Fifo, Folder, NotAFile, MoreNames, NoAccess, NoLook, NotShared, OpenToMore };

QString refusedText(Refused why)
{
    switch (why) {
    case Refused::Link: return QStringLiteral("sie ist eine Verknüpfung");
    case Refused::Fifo: return QStringLiteral("sie ist eine Pipe (FIFO) und keine Datei");
    case Refused::Folder: return QStringLiteral("sie ist ein Ordner und keine Datei");
    case Refused::NotAFile: return QStringLiteral("sie ist keine gewöhnliche Datei");
    case Refused::MoreNames: return QStringLiteral("sie hat mehr als einen Namen (eine harte Verknüpfung)");
    case Refused::NoAccess: return QStringLiteral("Sie dürfen sie nicht öffnen");
    case Refused::NoLook: return QStringLiteral("die Zugriffsrechte der Datenbank können nicht gelesen werden");
    case Refused::NotShared: return QStringLiteral("ihr Eigentümer darf die Datenbank nicht ändern");
    case Refused::OpenToMore:
        return QStringLiteral("sie ist Benutzern oder Gruppen zugänglich, denen die Datenbank nicht zugänglich ist");
    }
    return {};
}

QString userName(uid_t id)
{
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(id, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(id);
}

// The side file the engine was last refused on this thread, for the message of the error
// the engine reports for it.
struct Refusal {
    QByteArray database;
    QString text;
};
thread_local std::optional<Refusal> lastRefusal;

void forgetRefusal(const QByteArray& database)
{
    if (lastRefusal && lastRefusal->database == database)
        lastRefusal.reset();
}

// Refuses the file under the side file's name path (name in folder), whose owner shows as
// owner where it was opened: -1 with errno EACCES.
int refuse(const char* path, size_t stem, int folder, const char* name, Refused why,
           std::optional<uid_t> owner = std::nullopt)
{
    struct stat st {};
    if (!owner && ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
        owner = st.st_uid;
    const QString whose =
        owner ? QStringLiteral("des Benutzers ") + userName(*owner) : QStringLiteral("eines unbekannten Benutzers");
    const QByteArray database(path, qsizetype(stem));
    lastRefusal = Refusal{
        database,
        QStringLiteral("Neben der Datenbank %1 liegt die Datei %2 %3, die das Programm nicht benutzt: %4. Solange "
                       "sie dort liegt, kann die Datenbank nicht benutzt werden. Setzen Sie sich mit dem "
                       "Systemadministrator in Verbindung")
            .arg(shownName(QFile::decodeName(database)), shownName(QFile::decodeName(path)), whose, refusedText(why))};
    errno = EACCES;
    return -1;
}

// Why the file under a side file's name could not be opened, where that is the file itself.
std::optional<Refused> refusedForOpen(int error)
{
    switch (error) {
    case ELOOP: return Refused::Link;
    case EISDIR: return Refused::Folder;
    case ENXIO: return Refused::Fifo;   // a FIFO nobody reads, opened for writing only
    case EACCES:
    case EPERM: return Refused::NoAccess;
    default: return std::nullopt;
    }
}

std::optional<Refused> refusedForType(mode_t mode)
{
    if (S_ISREG(mode))
        return std::nullopt;
    if (S_ISFIFO(mode))
        return Refused::Fifo;
    if (S_ISDIR(mode))
        return Refused::Folder;
    return Refused::NotAFile;
}

// Whether another user's side file (open as fd, st) may be used: its maker may read and write
// the database, so that it is a file of another copy of the program at work on it, and it gives
// nobody more than the database does. What the engine finds in a log or journal it writes into
// the database, and what it writes there can be read by whoever may read the file: one anybody
// else put under the name is neither read nor written. Where the database's own look cannot be
// read, no other user's file is taken.
std::optional<Refused> refusedFromAnother(int fd, const struct stat& st, const std::optional<DatabaseLook>& database)
{
    if (st.st_uid == 0 || (database && !database->keepsModes))
        return std::nullopt;   // the system's own; or a file system that cannot tell users apart
    if (!database || !database->look.exact)
        return Refused::NoLook;
    FileLook file;
    file.known = true;
    file.permissions = st.st_mode & 0777;
    file.owner = st.st_uid;
    file.group = st.st_gid;
    const std::optional<QByteArray> acl = aclOfDescriptor(fd);
    if (!acl)
        return Refused::NoLook;
    file.acl = *acl;
    if ((rightsOf(st.st_uid, database->look) & 06) != 06)
        return Refused::NotShared;
    if (!opensToNoMoreThan(file, database->look))
        return Refused::OpenToMore;
    return std::nullopt;
}

// The engine's flags for a file it makes, as an open in a folder of the program's own takes
// them: made there, never found there.
int makingFlags(int flags)
{
    return (flags & ~O_NONBLOCK) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
}

// Makes the side file path (name in folder) open to this user alone, gives it the look of the
// database (its name as the engine has it open) and returns it open: -1 and errno EEXIST
// where another connection made it meanwhile. A log or shared memory other copies may open at
// the same moment is made in a folder of the program's own and given its look there, and only
// then put under its name: no copy ever finds it without its look. A journal, which only its
// maker uses while he writes, is made under its name. error: the system's error where none
// is returned (the folder's clearing up may set errno again).
int makeSideFile(const char* path, int folder, const char* name, int flags, const QByteArray& database,
                 bool beforeOthers, int& error)
{
    const QString shown = QFile::decodeName(path);
    std::optional<PrivateFolder> place;
    if (beforeOthers) {
        place.emplace(shown, PrivateFolder::Watched::No);
        if (!place->made())
            place.reset();   // made under its name, as a journal is
    }
    const int fd = place ? openName(place->file(), makingFlags(flags), 0600)
                         : ::openat(folder, name, makingFlags(flags), 0600);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    const auto fail = [&](int e) {
        if (!place)
            removeIfStill(folder, name, fd);
        lookJustGiven = -1;
        ::close(fd);
        error = e;
        return -1;
    };
    if (currentWatch())
        currentWatch()(place ? place->shownFile() : shownName(shown), PrivateFolder::Step::SideFileMade);
    // where the database's look cannot be read it stays this user's alone
    const std::optional<DatabaseLook> look = databaseLook(database);
    if (look && look->look.exact) {
        // a log that would be open to more users than the database is not used
        if (const int e = giveSideFileLook(fd, look->look); e != 0 && look->keepsModes)
            return fail(e);
        lookJustGiven = fd;
    }
    if (place) {
        if (const int e = place->putAt(shown, false))
            return fail(e);
    }
    return fd;
}

// A side file is as private as its database: whoever may not read the database must not read
// the bookings in its log either, and every user who may write the database uses the same log,
// whoever made it. The engine would give a new one the database's permission bits, which with
// an ACL are the ACL's mask, and no ACL, and its folder's group or default ACL besides. So it is
// made open to this user alone, and given a look that opens it to exactly the users and groups
// the database opens itself to (sideFileLook) before the engine has it and can write anything
// into it. One that is there already is this user's to give the look again, or else another
// user's, taken only where it gives nobody more than the database (refusedFromAnother), also
// where the engine only reads it. What is no file of its own (a link, a FIFO, a folder, a file
// with a second name) is never used; what is refused is told (sideFileRefusal).
int openSideFile(const char* path, size_t stem, int folder, const char* name, int flags)
{
    lookJustGiven = -1;
    const bool create = (flags & O_CREAT) != 0;
    const QByteArray database(path, qsizetype(stem));
    const bool beforeOthers = std::strcmp(path + stem, "-journal") != 0;
    for (int tries = 0; tries < 100; ++tries) {
        // a FIFO put under the name makes no open wait, and a link is not followed
        int fd = ::openat(folder, name, (flags & ~O_CREAT) | O_NONBLOCK | O_NOFOLLOW, 0);
        if (fd < 0 && errno == ENOENT && create) {
            int error = 0;
            fd = makeSideFile(path, folder, name, flags, database, beforeOthers, error);
            if (fd < 0 && error == EEXIST)
                continue;   // another connection made it meanwhile
            if (fd < 0)
                errno = error;
            return fd;
        }
        if (fd < 0) {
            if (const std::optional<Refused> why = refusedForOpen(errno))
                return refuse(path, stem, folder, name, *why);
            return -1;
        }
        // as the file system shows it: on a disk without owners and modes every file shows the
        // mount's owner
        struct stat st {};
        if (!shownStat(fd, st)) {
            ::close(fd);
            return -1;
        }
        std::optional<Refused> why = refusedForType(st.st_mode);
        if (!why && st.st_nlink > 1)
            why = Refused::MoreNames;   // whatever is written into it also lands in another file
        if (!why && (flags & O_NONBLOCK) == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
            why = Refused::NotAFile;
        const std::optional<DatabaseLook> look = why ? std::nullopt : databaseLook(database);
        if (!why && st.st_uid != fileSystemUser())
            why = refusedFromAnother(fd, st, look);
        if (why) {
            ::close(fd);
            return refuse(path, stem, folder, name, *why, st.st_uid);
        }
        if (st.st_uid != fileSystemUser() || !create || !look || !look->look.exact)
            return fd;   // another user's, taken as it is; or this user's, only read
        if (const int e = giveSideFileLook(fd, look->look); e != 0 && look->keepsModes) {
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

std::optional<Error> sideFileRefusal(const char* database)
{
    if (!lastRefusal || (database && lastRefusal->database != database))
        return std::nullopt;
    Error refused(kSideFileNotUsed, lastRefusal->text);
    lastRefusal.reset();
    return refused;
}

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
        replaceCall<FchownCall>(&vfs, "fchown", &heldFchown, systemFchown);
        replaceCall<CloseCall>(&vfs, "close", &heldClose, systemClose);
        sqlite3_vfs_register(&vfs, 0);
        return vfs.zName;
    }();
    return name;
}

} // namespace detail

} // namespace jet
