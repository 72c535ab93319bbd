// The engine's way to the disk. Every connection of the program runs on the VFS "quorvel",
// which is the system's own with these changes:
// - names through a folder the program holds (JetDatabaseFolder.h) reach that folder;
// - the engine's side files beside a database ("-wal", "-shm", "-journal") are opened here
//   (openSideFile): made only by a user who may write the database, given the database's look
//   before they take their names, never put over another's, and every one found judged by one
//   rule, whoever made it: taken only where its maker may write the database and it opens the
//   database to nobody more than the database does;
// - the engine's settings for the whole process are made before it starts (programVfs).
#include "platform/JetEngineVfs.h"
#include "platform/JetDatabaseFolder.h"
#include "platform/JetFileInternals.h"
#include "platform/FileSystems.h"
#include "platform/JetSqlite.h"

#include <QFile>

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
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
int refuseMissing(const char* path, size_t stem);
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
    int fd = -1;
    if (const size_t stem = sideFileStem(path)) {
        fd = openSideFile(path, stem, folder, name, flags);
        // a refusal the engine got past (its shared memory opened for reading after all) is none
        if (fd >= 0)
            forgetRefusal(QByteArray(path, qsizetype(stem)));
    } else {
        fd = held ? ::openat(folder, name, flags, mode) : systemOpen(path, flags, mode);
    }
    if (fd >= 0) {
        OpenFiles& files = openFiles();
        const std::lock_guard<std::mutex> guard(files.lock);
        files.names[fd] = path;
    }
    return fd;
}

// Whether the engine has a file open under the name in this process.
bool openHere(const QByteArray& path)
{
    OpenFiles& files = openFiles();
    const std::lock_guard<std::mutex> guard(files.lock);
    for (const auto& entry : files.names)
        if (entry.second == path)
            return true;
    return false;
}

// Whether the engine has the file st open in this process, under whatever name (a connection
// may reach the database through a folder the program holds): a side file another connection
// of this process took, and judged, when it opened it.
bool openHereAs(const struct stat& st)
{
    OpenFiles& files = openFiles();
    const std::lock_guard<std::mutex> guard(files.lock);
    for (const auto& [fd, name] : files.names) {
        struct stat open {};
        if (sideFileStem(name.constData()) != 0 && ::fstat(fd, &open) == 0 && sameFile(open, st))
            return true;
    }
    return false;
}

// The side file the engine has just opened on this thread and that has its look now; -1 when
// there is none.
thread_local int lookJustGiven = -1;
// The side file being made on this thread, while a test's watch sees it (Step::SideFileMade).
thread_local int sideFileMadeNow = -1;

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

// Whether fd is a side file the engine has open (its log, shared memory or journal).
bool sideFileOpen(int fd)
{
    OpenFiles& files = openFiles();
    const std::lock_guard<std::mutex> guard(files.lock);
    const auto it = files.names.find(fd);
    return it != files.names.end() && sideFileStem(it->second.constData()) != 0;
}

// The engine gives an empty file it has just opened the database's permission bits, which
// with an ACL are its mask, and where it runs as root every log or journal it opens, also one
// another clerk's copy made, the owner and group it read under the database's name: that
// clerk would lose the rights the file gave him as its owner. A side file keeps the look it
// was given when it was made (openSideFile) instead.
int heldFchmod(int fd, mode_t mode)
{
    return fd >= 0 && (fd == lookJustGiven || sideFileOpen(fd)) ? 0 : systemFchmod(fd, mode);
}

int heldFchown(int fd, uid_t owner, gid_t group)
{
    return fd >= 0 && (fd == lookJustGiven || sideFileOpen(fd)) ? 0 : systemFchown(fd, owner, group);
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
    bool openForWriting = false;   // the engine has it open for writing
    // on a FUSE disk (NTFS through ntfs-3g): a name taken from a file still open stays there as
    // a hidden one, and the file keeps a second name
    bool fuse = false;
};

std::optional<DatabaseLook> databaseLook(const QByteArray& database)
{
    OpenFiles& files = openFiles();
    // held while the look is read: no descriptor read here is closed meanwhile
    const std::lock_guard<std::mutex> guard(files.lock);
    int found = -1;
    bool writing = false;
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
        writing = writing || (::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY;
    }
    if (found < 0)
        return std::nullopt;
    DatabaseLook look;
    look.openForWriting = writing;
    look.look = lookOfOpen(found, QFile::decodeName(database), look.keepsModes);
    const std::optional<long> type = shownFileSystemType(found);
    look.fuse = type && FileSystems::isFuseType(*type);
    if (!look.look.known)
        return std::nullopt;
    return look;
}

// Why a file under a side file's name is not used.
enum class Refused { Link, Fifo, Socket, Folder, NotAFile, MoreNames, NoAccess, NoLook, NotShared, OpenToMore };

QString refusedText(Refused why)
{
    switch (why) {
    case Refused::Link: return QStringLiteral("sie ist eine Verknüpfung");
    case Refused::Fifo: return QStringLiteral("sie ist eine Pipe (FIFO) und keine Datei");
    case Refused::Socket: return QStringLiteral("sie ist ein Socket und keine Datei");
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

// The side file the engine was last refused on this thread, for the message of the error
// the engine reports for it. othersOpen: it would have been made anew, but another copy had
// the database open.
struct Refusal {
    QByteArray database;
    QString text;
    bool othersOpen = false;
};
thread_local std::optional<Refusal> lastRefusal;
// The text of the last refusal told (sideFileRefusal) on this thread where another copy had the
// database open; empty where the last one told was none such.
thread_local QString refusalUntilOthersLetGo;

void forgetRefusal(const QByteArray& database)
{
    if (lastRefusal && lastRefusal->database == database)
        lastRefusal.reset();
}

// Whether a side file of the database was refused on this thread and nothing opened since.
bool sideFileRefused(const QByteArray& database)
{
    return lastRefusal && lastRefusal->database == database;
}

// Until when a file under a side file's name is not used: until somebody mends it who may (the
// administrator: only he may take another's file away, or give the database's look), or until
// no other copy has the database open, when the next copy makes it anew by itself.
enum class Until { Mended, OthersLetGo };

// Refuses the file under the side file's name path (name in folder), whose owner shows as
// owner where it was opened: -1 with errno EACCES.
int refuse(const char* path, size_t stem, int folder, const char* name, Refused why,
           std::optional<uid_t> owner = std::nullopt, Until until = Until::Mended)
{
    struct stat st {};
    if (!owner && ::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
        owner = st.st_uid;
    const QString whose =
        owner ? QStringLiteral("des Benutzers ") + userName(*owner) : QStringLiteral("eines unbekannten Benutzers");
    const QByteArray database(path, qsizetype(stem));
    const QString found =
        QStringLiteral("Neben der Datenbank %1 liegt die Datei %2 %3, die das Programm nicht benutzt: %4. ")
            .arg(shownName(QFile::decodeName(database)), shownName(QFile::decodeName(path)), whose, refusedText(why));
    lastRefusal = Refusal{
        database,
        found
            + (until == Until::OthersLetGo
                   ? QStringLiteral("Das Programm legt sie neu an, sobald kein anderes Programm die Datenbank mehr "
                                    "geöffnet hat. Versuchen Sie es dann noch einmal")
                   : QStringLiteral("Solange sie dort liegt, kann die Datenbank nicht benutzt werden. Setzen Sie sich "
                                    "mit dem Systemadministrator in Verbindung")),
        until == Until::OthersLetGo};
    if (until == Until::OthersLetGo && currentWatch())
        currentWatch()(shownName(QFile::decodeName(path)), PrivateFolder::Step::SideFileLeftForOthers);
    errno = EACCES;
    return -1;
}

// A side file that is not there and that this copy may not make, as it may only read the
// database: -1 with errno EPERM (the engine tries to open it for reading then, and finds none).
int refuseMissing(const char* path, size_t stem)
{
    const QByteArray database(path, qsizetype(stem));
    lastRefusal = Refusal{
        database, missingForReader(QFile::decodeName(database), QFile::decodeName(path)).description()};
    errno = EPERM;
    return -1;
}

std::optional<Refused> refusedForType(mode_t mode)
{
    if (S_ISREG(mode))
        return std::nullopt;
    if (S_ISFIFO(mode))
        return Refused::Fifo;
    if (S_ISSOCK(mode))
        return Refused::Socket;
    if (S_ISDIR(mode))
        return Refused::Folder;
    if (S_ISLNK(mode))
        return Refused::Link;
    return Refused::NotAFile;
}

// Why the file under a side file's name (name in folder) could not be opened, where that is
// the file itself: what lies there (a FIFO nobody reads and a socket both fail as ENXIO), or
// that this user may not open it.
std::optional<Refused> refusedForOpen(int error, int folder, const char* name)
{
    struct stat st {};
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
        if (const std::optional<Refused> why = refusedForType(st.st_mode))
            return why;
    switch (error) {
    case ELOOP: return Refused::Link;
    case EISDIR: return Refused::Folder;
    case ENXIO: return Refused::NotAFile;
    case EACCES:
    case EPERM: return Refused::NoAccess;
    default: return std::nullopt;
    }
}

// Whether a user may read and write the database: root may write every file.
bool mayChange(uid_t user, const FileLook& database)
{
    return user == 0 || (rightsOf(user, database) & 06) == 06;
}

// Whether name in folder still leads to the file st (a link as the link).
bool stillAt(int folder, const char* name, const struct stat& st)
{
    struct stat now {};
    return ::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, st);
}

// The look of a file found (st, its ACL).
FileLook lookOf(const struct stat& st, const QByteArray& acl)
{
    FileLook file;
    file.known = true;
    file.exact = true;
    file.permissions = st.st_mode & 0777;
    file.owner = st.st_uid;
    file.group = st.st_gid;
    file.acl = acl;
    return file;
}

// Whether this copy may make a side file of the database, or put one aside for a new one: only
// a copy of a user who may write the database (a file of a clerk who may only read it would be
// his to change, and no other copy could take it), or one where the look cannot be read (it
// makes its files for itself alone then), or on a file system that tells no users apart.
bool mayMake(const std::optional<DatabaseLook>& database)
{
    return !database || !database->keepsModes || database->openForWriting
           || (database->look.exact && mayChange(fileSystemUser(), database->look));
}

// Whether the side file found under its name (st, its ACL) may be used, whoever made it:
// its maker (its owner) may read and write the database, so that it is a file of a copy of the
// program at work on it, and it gives nobody more than the database does. What the engine
// finds in a log or journal it writes into the database, and what it writes there can be read
// by whoever may read the file: one anybody else put under the name, also a file of this
// user's or of root's that more users may read or change, is neither read nor written. Where
// the database's own look cannot be read, no file found is taken.
std::optional<Refused> refusedAsFound(const struct stat& st, const std::optional<QByteArray>& acl,
                                      const std::optional<DatabaseLook>& database)
{
    if (database && !database->keepsModes)
        return std::nullopt;   // a file system that cannot tell users apart
    if (!database || !database->look.exact || !acl)
        return Refused::NoLook;
    if (!mayChange(st.st_uid, database->look))
        return Refused::NotShared;
    if (!opensToNoMoreThan(lookOf(st, *acl), database->look))
        return Refused::OpenToMore;
    return std::nullopt;
}

// The engine's flags for a file it makes, as an open in a folder of the program's own takes
// them: made there, never found there.
int makingFlags(int flags)
{
    return (flags & ~O_NONBLOCK) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
}

// Gives this user's side file path, open as fd, the look of the database (as the engine has it
// open, on a disk that keeps owners and modes): 0, or the system's error. A log or shared
// memory that would let anybody in whom the database lets not is not used: where the disk
// takes no ACL, a database that shuts one group out and lets every other user in has no look
// a file of another owner or group can keep. That is no fault of the database: the refusal
// says which file it is and that its disk cannot keep the database's look for it.
int giveDatabasesLook(int fd, const char* path, size_t stem, const DatabaseLook& database)
{
    const LookGiven given = giveLookFor(fd, database.look, sideFileLook);
    if (given.refused && database.keepsModes) {
        const QByteArray name(path, qsizetype(stem));
        const QString why =
            given.takesNoAcl
                ? QStringLiteral("der Datenträger, auf dem sie liegt, kann die Zugriffsrechte der Datenbank für sie nicht "
                                 "speichern, da er keine Zugriffsrechte für einzelne Benutzer und Gruppen speichert")
                : QStringLiteral("Sie können ihr nicht dieselben Zugriffsrechte geben, die die Datenbank hat");
        lastRefusal = Refusal{
            name, QStringLiteral("Neben der Datenbank %1 kann die Datei %2 nicht benutzt werden: %3. Mehr Zugriff auf die "
                                 "Datei als auf die Datenbank hätten: %4. Solange das so ist, kann die Datenbank nicht "
                                 "benutzt werden. Setzen Sie sich mit dem Systemadministrator in Verbindung")
                      .arg(shownName(QFile::decodeName(name)), shownName(QFile::decodeName(path)), why,
                           namesOf(given.wouldGain))};
        return EACCES;
    }
    return database.keepsModes ? given.error : 0;
}

// Gives the side file just made (open as fd, path) the database's look; 0 or the system's error.
int giveMadeLook(int fd, const char* path, size_t stem, const std::optional<DatabaseLook>& look)
{
    // where the database's look cannot be read it stays this user's alone
    if (!look || !look->look.exact)
        return 0;
    // a log that would be open to more users than the database is not used
    if (const int e = giveDatabasesLook(fd, path, stem, *look))
        return e;
    lookJustGiven = fd;
    return 0;
}

// Makes the side file path (name in folder) open to this user alone, gives it the look of the
// database (its name as the engine has it open) and returns it open: -1 and errno EEXIST
// where another connection made it meanwhile, which is never replaced. Where this copy holds
// the database alone, no other copy can open it meanwhile: the file is made under its name. A
// log or shared memory other copies may open at the same moment (beforeOthers) is made without
// a name (or else in a folder of the program's own), given its look, and only then given its
// name where none is: no copy ever finds it without its look, and no copy's file is ever
// replaced. Where the file system takes no such way (an exFAT stick: no nameless file, no
// rename that refuses to replace, no second name) it keeps no modes either, and there is no
// look to give first: the file is made under its name, where none is; so it is on a FUSE disk,
// where the name a file had in the program's folder would stay as a hidden second name. A
// journal, which only its maker uses while he writes, is made under its name too. error: the
// system's error where none is returned.
int makeSideFile(const char* path, size_t stem, int folder, const char* name, int flags,
                 const std::optional<DatabaseLook>& look, bool beforeOthers, int& error)
{
    const QString shown = shownName(QFile::decodeName(path));
    // the file just made (under its name where named) is given its look; where that fails it is
    // closed, and removed from its name
    const auto givenLook = [&](int fd, bool named) {
        if (currentWatch()) {
            sideFileMadeNow = fd;
            currentWatch()(shown, PrivateFolder::Step::SideFileMade);
            sideFileMadeNow = -1;
        }
        const int e = giveMadeLook(fd, path, stem, look);
        if (e == 0)
            return true;
        if (named)
            removeIfStill(folder, name, fd);
        lookJustGiven = -1;
        ::close(fd);
        error = e;
        return false;
    };
    if (beforeOthers && (!look || look->keepsModes)) {
        // without a name
        const int fd = makeNameless(folder, flags);
        if (fd >= 0) {
            if (!givenLook(fd, false))
                return -1;
            const int e = nameNameless(fd, folder, name);
            if (e == 0)
                return fd;
            lookJustGiven = -1;
            ::close(fd);
            if (e == EEXIST) {
                error = EEXIST;
                return -1;
            }
        }
        // in a folder of the program's own
        std::optional<PrivateFolder> place;
        if (!look || !look->fuse)
            place.emplace(shown, PrivateFolder::Watched::No);
        if (place && place->made()) {
            const int fd = openName(place->file(), makingFlags(flags), 0600);
            if (fd < 0) {
                error = errno;
                return -1;
            }
            if (!givenLook(fd, false))
                return -1;
            const int e = place->placeAt(shown);
            if (e == 0)
                return fd;
            lookJustGiven = -1;
            ::close(fd);
            if (e != ENOTSUP) {
                error = e;
                return -1;
            }
        }
    }
    const int fd = ::openat(folder, name, makingFlags(flags), 0600);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    return givenLook(fd, true) ? fd : -1;
}

// The engine's locks on a database file, in its lock page (SQLite's default): every copy of the
// engine that has the database open in log mode holds a read lock on the shared range from its
// first read until it closes the database; one that needs the database alone (to roll back or
// remove a log, to write with a rollback journal) holds the range, or the reserved byte, for
// writing.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kReservedByte = kPendingByte + 1;
constexpr off_t kSharedFirst = kPendingByte + 2;
constexpr off_t kSharedSize = 510;

struct flock lockOf(short type, off_t start, off_t length)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return lock;
}

// Whether this process holds the bytes of the file open as fd for writing: the engine's own
// locks belong to the process, which the system's answer for a lock of the open file itself
// shows (one of the process's own would never be shown as in the way).
bool heldForWritingHere(int fd, off_t start, off_t length)
{
    struct flock probe = lockOf(F_RDLCK, start, length);
    return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type == F_WRLCK && probe.l_pid == ::getpid();
}

// The database held by this copy alone while a side file is put aside and made anew: no other
// copy of the engine uses the file, and none comes to it until the new file has its name. Only
// the engine's own locks on the database tell, through the engine's own descriptor of it
// (closing another descriptor of the database would drop every lock the engine holds on it):
// - where the engine holds the shared range for writing already (it rolls back a journal, or
//   checkpoints at its close), no other copy has the database open;
// - a copy that makes its log or shared memory holds the shared range for reading, which is
//   taken for writing here where no other copy holds it, and given back for reading at the end;
// - a journal is made by a copy that holds the reserved byte for writing, as the engine does
//   for as long as it writes with one: no other copy opens the journal meanwhile.
// Where the engine has the database open for reading alone, or several files under its name,
// it cannot be held, and nothing another copy may use is touched.
class DatabaseAlone {
public:
    DatabaseAlone() = default;
    DatabaseAlone(const DatabaseAlone&) = delete;
    DatabaseAlone& operator=(const DatabaseAlone&) = delete;
    ~DatabaseAlone()
    {
        if (taken_ >= 0) {
            struct flock back = lockOf(F_RDLCK, kSharedFirst, kSharedSize);
            ::fcntl(taken_, F_SETLK, &back);
        }
    }

    // Whether the database (the name the engine has it open under) is this copy's alone now.
    bool take(const QByteArray& database, bool journal)
    {
        if (held_)
            return true;
        OpenFiles& files = openFiles();
        const std::lock_guard<std::mutex> guard(files.lock);
        int engines = -1;
        std::optional<struct stat> first;
        for (const auto& [fd, name] : files.names) {
            struct stat st {};
            if (name != database || ::fstat(fd, &st) != 0)
                continue;
            if (!first)
                first = st;
            else if (!sameFile(st, *first))
                return false;
            if (engines < 0 && (::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY)
                engines = fd;
        }
        if (engines < 0)
            return false;
        if (heldForWritingHere(engines, kSharedFirst, kSharedSize)
            || (journal && heldForWritingHere(engines, kReservedByte, 1))) {
            held_ = true;
            return true;
        }
        // nor is the reserved byte taken here for a journal: only the engine writes with one
        if (journal)
            return false;
        struct flock alone = lockOf(F_WRLCK, kSharedFirst, kSharedSize);
        if (::fcntl(engines, F_SETLK, &alone) != 0)
            return false;
        taken_ = engines;
        held_ = true;
        return true;
    }

    bool held() const { return held_; }

private:
    bool held_ = false;
    int taken_ = -1;   // the descriptor the shared range was taken for writing through
};


// Whether the side file found (st; name in folder) holds nothing of the database: an empty log
// or journal, or shared memory (which only indexes the log, and is made anew from it). Such a
// file is put aside for a new one, where no other copy has the database open (DatabaseAlone),
// where it is not the program's to use (made by a clerk who may only read the database, as an
// earlier version of the program made them; or open to more users than the database), where
// this user may not open it to write, or where it has not the look the database gives now (the
// database's look was changed since it was made). So no file left beside the database shuts
// out a clerk who may write it. A log that holds anything is never put aside: it may hold
// bookings of a copy that ended hard.
bool holdsNothing(const struct stat& st, const char* name)
{
    return QByteArray(name).endsWith("-shm") || st.st_size == 0;
}

// Whether the file (st, its ACL) shows as a side file another copy has just made and not yet
// given its look: a regular file open to its maker alone, as it is made, and changed no longer
// ago than the engine waits for another copy. (A file kept from an earlier start is judged at
// once; nobody can make a file's change look older than it is.)
bool beingMade(const struct stat& st, const std::optional<QByteArray>& acl)
{
    if (!S_ISREG(st.st_mode) || (st.st_mode & 07777) != 0600 || !acl || !acl->isEmpty())
        return false;
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const qint64 ageMs = (qint64(now.tv_sec) - qint64(st.st_ctim.tv_sec)) * 1000
                         + (qint64(now.tv_nsec) - qint64(st.st_ctim.tv_nsec)) / 1000000;
    return ageMs < detail::kBusyTimeoutMs;
}

// Whether two looks at a file show it unchanged: the same file, with the same owner and mode,
// and nothing about it (its ACL too) changed in between.
bool sameLook(const struct stat& a, const struct stat& b)
{
    return sameFile(a, b) && a.st_mode == b.st_mode && a.st_uid == b.st_uid && a.st_gid == b.st_gid
           && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The file under a side file's name (name in folder), opened as the engine asks for it (a FIFO
// put under the name makes no open wait, and a link is not followed): fd, or -1 with the
// system's error; where this user may not open it, as it shows by its name (st, its ACL;
// shown false where it cannot be looked at either).
struct Found {
    int fd = -1;
    int error = 0;
    bool shown = false;
    struct stat st {};
    std::optional<QByteArray> acl;
};

// A side file another copy makes is its maker's alone until it has its look, and where the disk
// takes no way of giving it its look before its name, this user cannot open it for a moment. A
// refusal is taken only once the file has shown the same look before and after a refused open,
// never in the moment its maker gives it its look; while it shows as just made and open to its
// maker alone, it is looked at again, as long as the engine waits for another copy's lock
// (waitUntil).
Found openFound(const char* path, int folder, const char* name, int flags,
                std::chrono::steady_clock::time_point waitUntil)
{
    std::optional<struct stat> refusedAs;
    for (;;) {
        Found found;
        found.fd = ::openat(folder, name, (flags & ~O_CREAT) | O_NONBLOCK | O_NOFOLLOW, 0);
        if (found.fd >= 0) {
            const int e = refused(PrivateFolder::Call::SideFileFound);
            if (e == 0)
                return found;
            ::close(found.fd);
            found.fd = -1;
            errno = e;
        }
        found.error = errno;
        if (found.error != EACCES && found.error != EPERM)
            return found;
        if (currentWatch())
            currentWatch()(shownName(QFile::decodeName(path)), PrivateFolder::Step::SideFileFound);
        found.shown = shownStatAt(folder, name, found.st);
        if (!found.shown)
            return found;
        found.acl = aclOfName(folder, name);
        const bool unchanged = refusedAs && sameLook(*refusedAs, found.st);
        if ((unchanged && !beingMade(found.st, found.acl)) || std::chrono::steady_clock::now() >= waitUntil)
            return found;
        if (unchanged)
            ::usleep(useconds_t(detail::kBusyRetry.count()));
        refusedAs = found.st;
    }
}

// A side file is as private as its database: whoever may not read the database must not read
// the bookings in its log either, and every user who may write the database uses the same log,
// whoever made it. The engine would give a new one the database's permission bits, which with
// an ACL are the ACL's mask, and no ACL, and its folder's group or default ACL besides. So it is
// made open to this user alone, and given a look that opens it to exactly the users and groups
// the database opens itself to (sideFileLook) before the engine has it and can write anything
// into it. Only a copy that may write the database makes one: a file of a clerk who may only
// read it would be his to change, and no other copy could take it. One that is there already
// is judged before anything is read from it, written into it or given to it, whoever made it,
// this user and root too: it is taken only where its maker may write the database and it gives
// nobody more than the database (refusedAsFound), also where the engine only reads it; this
// user's own is then given the look again. What is no file of its own (a link, a FIFO, a
// socket, a folder, a file with a second name) is never used; what is refused is told
// (sideFileRefusal). A file this copy would make anew, but for another copy that has the
// database open, is refused as waiting for that copy, and so is such a log that holds bookings
// while another copy holds the database (they may be that copy's): two copies that start together beside
// files of an older look both hold the engine's read lock while they judge them, and the one
// refused steps back from the database (see detail::waitsForOtherCopies).
int openSideFile(const char* path, size_t stem, int folder, const char* name, int flags)
{
    lookJustGiven = -1;
    const bool create = (flags & O_CREAT) != 0;
    const QByteArray database(path, qsizetype(stem));
    const bool journal = std::strcmp(path + stem, "-journal") == 0;
    // held from the moment a file is put aside until the new one has its name
    DatabaseAlone alone;
    const auto waitUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(detail::kBusyTimeoutMs);
    for (int tries = 0; tries < 100; ++tries) {
        // A copy that writes the database cannot work with a log or shared memory it may only
        // read: the engine's second try, to open one for reading alone, is refused as the
        // first was.
        if ((flags & O_ACCMODE) == O_RDONLY && !create) {
            const std::optional<DatabaseLook> look = databaseLook(database);
            if (look && look->openForWriting && sideFileRefused(database)) {
                errno = EACCES;
                return -1;
            }
        }
        const Found found = openFound(path, folder, name, flags, waitUntil);
        int fd = found.fd;
        if (fd < 0 && found.error == ENOENT) {
            if (!create) {
                errno = ENOENT;
                return -1;
            }
            const std::optional<DatabaseLook> look = databaseLook(database);
            if (!mayMake(look))
                return refuseMissing(path, stem);
            int error = 0;
            // where no other copy has the database open, none can open it before the file has
            // its look: it is made under its name
            const bool byName = journal || alone.take(database, journal);
            fd = makeSideFile(path, stem, folder, name, flags, look, !byName, error);
            if (fd < 0 && error == EEXIST)
                continue;   // another connection made it meanwhile
            if (fd < 0)
                errno = error;
            return fd;
        }
        // as the file system shows it (on a disk without owners and modes every file shows the
        // mount's owner); one this user may not open is looked at by its name, as it may be one
        // to put aside
        struct stat st {};
        std::optional<QByteArray> acl;
        if (fd >= 0) {
            if (!shownStat(fd, st)) {
                ::close(fd);
                return -1;
            }
            acl = aclOfDescriptor(fd);
        } else {
            if (found.error != EACCES && found.error != EPERM) {
                if (const std::optional<Refused> why = refusedForOpen(found.error, folder, name))
                    return refuse(path, stem, folder, name, *why);
                errno = found.error;
                return -1;
            }
            if (!found.shown)
                return refuse(path, stem, folder, name, Refused::NoAccess);
            st = found.st;
            acl = found.acl;
        }
        // the file another connection of this copy uses is this copy's to use as well
        if (fd >= 0 && openHereAs(st)
            && ((flags & O_NONBLOCK) != 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0))
            return fd;
        // (one this user may not open was shown when its open was refused)
        if (fd >= 0 && currentWatch())
            currentWatch()(shownName(QFile::decodeName(path)), PrivateFolder::Step::SideFileFound);
        std::optional<Refused> why = refusedForType(st.st_mode);
        if (!why && st.st_nlink > 1) {
            // A copy that gives its file the name as a second name takes the first away at
            // once; a second name that stays lets whatever is written into it land in another file.
            if (tries < 50) {
                if (fd >= 0)
                    ::close(fd);
                ::usleep(1000);
                continue;
            }
            why = Refused::MoreNames;
        }
        if (!why && fd >= 0 && (flags & O_NONBLOCK) == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
            why = Refused::NotAFile;
        const std::optional<DatabaseLook> look = why ? std::nullopt : databaseLook(database);
        if (!why)
            why = refusedAsFound(st, acl, look);
        // Put aside for a new one, which this copy makes, only what the engine's locks show no
        // other copy uses, the database held alone until the new file has its name, and what
        // no other connection of this process has open (its locks are one with this copy's).
        const bool outOfLook = !why && (fd < 0 || (look->keepsModes && acl && !hasSideFileLook(lookOf(st, *acl), look->look, takesAcl(fd))));
        const bool judgedAlone = alone.held();
        const bool madeAnewOnceFree = create && look && mayMake(look)
                                      && (why == Refused::NotShared || why == Refused::OpenToMore || outOfLook)
                                      && !openHere(QByteArray(path));
        const bool toPutAside = madeAnewOnceFree && holdsNothing(st, name);
        const bool putAside = toPutAside && alone.take(database, journal);
        // A log that holds bookings is never put aside; but where another copy holds the
        // database, they may be that copy's, which its end writes into the database: this copy
        // waits for it as for one whose log holds nothing. (A journal is only ever another's
        // while he writes, and one left behind is rolled back by whoever holds it alone.)
        const bool othersLog = madeAnewOnceFree && !toPutAside && !journal && look->openForWriting
                               && !alone.take(database, journal);
        // what was looked at was taken from the name meanwhile: look again
        if (!stillAt(folder, name, st)) {
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        if (putAside) {
            // What was judged before the database was held alone is judged again, on the file
            // under its name now: another copy may have opened the database meanwhile, booked
            // into this log and ended, and its close could not write the log into the database
            // while this copy read it. No copy reaches the file any more until it is let go.
            if (judgedAlone)
                removeIfStillAt(folder, name, st);
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        if (!why && fd < 0)
            why = Refused::NoAccess;   // the engine tries to open it for reading then
        if (why) {
            if (fd >= 0)
                ::close(fd);
            return refuse(path, stem, folder, name, *why, st.st_uid,
                          toPutAside || othersLog ? Until::OthersLetGo : Until::Mended);
        }
        if (st.st_uid != fileSystemUser() || !create || !look || !look->look.exact)
            return fd;   // another user's, taken as it is; or this user's, only read
        if (const int e = giveDatabasesLook(fd, path, stem, *look)) {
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
    refusalUntilOthersLetGo = lastRefusal->othersOpen ? lastRefusal->text : QString();
    lastRefusal.reset();
    return refused;
}

bool waitsForOtherCopies(const Error& e)
{
    return e.number() == kSideFileNotUsed && !refusalUntilOthersLetGo.isEmpty()
           && e.description() == refusalUntilOthersLetGo;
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

Error missingForReader(const QString& database, const QString& file)
{
    return Error(kSideFileNotUsed,
                 QStringLiteral("Neben der Datenbank %1 fehlt die Datei %2, ohne die sie nicht gelesen werden kann. Anlegen "
                                "darf sie nur ein Benutzer, der die Datenbank ändern darf; Sie dürfen die Datenbank nur lesen. "
                                "Sobald ein solcher Benutzer das Programm einmal gestartet hat, können Sie die Datenbank lesen")
                     .arg(shownName(database), shownName(file)));
}

int PrivateFolder::sideFileBeingMade()
{
    return sideFileMadeNow;
}

} // namespace jet
