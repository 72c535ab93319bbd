#include "platform/JetDatabaseFolder.h"
#include "platform/JetFileInternals.h"

#include "platform/FileSystems.h"
#include "platform/FileWrites.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace jet {

using namespace internal;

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
// The note of a job that lets a database wait in the folder: where the file goes next.
constexpr char kNote[] = ".quorvel-job";

// A name of the program's own: its prefix and letters drawn at random, which nobody can hold
// ready for it.
QByteArray drawnName()
{
    QByteArray name = kFolderPrefix;
    for (int i = 0; i < kFolderLetters; ++i)
        name += kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))];
    return name;
}

// What mkdtemp does, made in the held folder itself: no name through /proc, which a machine
// may lack. 0 or the system's error number.
int makeFolder(int parent, QByteArray& name)
{
    for (int tries = 0; tries < 100; ++tries) {
        name = drawnName();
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


void removeFolder(int parent, const QByteArray& name, int folder)
{
    removeIfStill(parent, name.constData(), folder);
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
// the program's names that carry its mark and no job's note (a database may wait there) and
// that nobody holds, with all that is in them and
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
            && S_ISREG(mark.st_mode) && ::faccessat(left, kNote, F_OK, AT_SYMLINK_NOFOLLOW) != 0) {
            sweepLeftovers(left, keepsModes);
            // the mark goes last: a sweep cut short is taken up again by the next
            removeNames(left, namesIn(left, [](const QByteArray& n) { return n != kMark; }));
            removeNames(left, {QByteArray(kMark)});
            removeFolder(fd, name, left);
        }
        ::close(left);
    }
}

} // namespace

namespace internal {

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

At::At(const QString& path) : bytes(QFile::encodeName(path))
{
    if (!throughHold(bytes.constData(), folder, name))
        name = bytes.constData();
}

PrivateFolder::Watch& currentWatch()
{
    static PrivateFolder::Watch watch;
    return watch;
}

// Removes what is open as fd by its name in parent, as long as that name still leads to it:
// another user who put something else under the name meanwhile keeps it. A folder with
// anything in it stays.
void removeIfStill(int parent, const char* name, int fd)
{
    struct stat mine {};
    struct stat named {};
    if (::fstat(fd, &mine) == 0 && ::fstatat(parent, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(mine, named))
        ::unlinkat(parent, name, S_ISDIR(mine.st_mode) ? AT_REMOVEDIR : 0);
}

void removeIfStillAt(int folder, const char* name, const struct stat& st)
{
    struct stat named {};
    if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == st.st_dev
        && named.st_ino == st.st_ino)
        ::unlinkat(folder, name, S_ISDIR(named.st_mode) ? AT_REMOVEDIR : 0);
}

bool showsModes(int fd, mode_t first, mode_t second)
{
    struct stat a {};
    struct stat b {};
    // a mode that is not taken shows as not given; why it was not taken does not matter
    ::fchmod(fd, first);
    const bool firstShown = shownStat(fd, a);
    ::fchmod(fd, second);
    return firstShown && shownStat(fd, b) && (a.st_mode & 07777) == first && (b.st_mode & 07777) == second
           && a.st_uid == fileSystemUser() && b.st_uid == a.st_uid;
}

TypeSays modesByType(int fd)
{
    const std::optional<long> type = shownFileSystemType(fd);
    // a file system that does not tell its type counts as one that keeps them, so that only
    // what shows as private is taken there
    if (!type || FileSystems::keepsOwnersAndModes(*type))
        return TypeSays::Kept;
    return FileSystems::keepsNoOwnersAndModes(*type) ? TypeSays::NotKept : TypeSays::Unknown;
}

bool madeFileKeepsModes(int fd)
{
    switch (modesByType(fd)) {
    case TypeSays::Kept: return true;
    case TypeSays::NotKept: return false;
    case TypeSays::Unknown: break;
    }
    // ends as the maker's alone, as a file given a look is made
    return showsModes(fd, 0400, 0600);
}

Probed judgeFolder(int fd, const struct stat& shown)
{
    switch (modesByType(fd)) {
    case TypeSays::Kept: return {true, true, fileSystemUser()};
    case TypeSays::NotKept: return {true, false, shown.st_uid};
    case TypeSays::Unknown: break;
    }
    // The folder takes a mode that lets in nobody more, and then its own again.
    if (showsModes(fd, 0500, 0700))
        return {true, true, fileSystemUser()};
    // It takes none. A file made in it tells why: one that takes each mode lies where modes are
    // kept, and the folder is not this user's folder as it was made (somebody's who may rename
    // here); on a disk that keeps none, it shows the owner every file and folder there shows.
    // It has no name where the disk allows, else one of its own, and goes at once.
    QByteArray name;
    int file = ::openat(fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    for (int tries = 0; file < 0 && tries < 100; ++tries) {
        name = drawnName();
        file = ::openat(fd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file < 0 && errno != EEXIST)
            break;
    }
    if (file < 0)
        return {};
    Probed probed;
    struct stat st {};
    if (showsModes(file, 0400, 0600))
        probed = {true, true, fileSystemUser()};
    else if (shownStat(file, st))
        probed = {true, false, st.st_uid};
    if (!name.isEmpty())
        removeIfStill(fd, name.constData(), file);
    ::close(file);
    return probed;
}

bool keepsModesBeside(int folder, const struct stat& file)
{
    QByteArray name;
    if (makeFolder(folder, name) != 0)
        return false;
    const int fd = ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool keeps = false;
    if (shownStat(fd, st) && S_ISDIR(st.st_mode) && st.st_dev == file.st_dev) {
        const Probed probed = judgeFolder(fd, st);
        // what shows no modes counts as a disk that keeps none only where it tells no owners
        // apart either; anything else is somebody's who may rename here, on a disk that keeps them
        keeps = probed.keepsModes || !probed.made || probed.owner != st.st_uid;
    }
    removeIfStill(folder, name.constData(), fd);
    ::close(fd);
    return keeps;
}

PrivateFolder::Refuses& currentRefuses()
{
    static PrivateFolder::Refuses refuses;
    return refuses;
}

int refused(PrivateFolder::Call call)
{
    return currentRefuses() ? currentRefuses()(call) : 0;
}

int makeNameless(int folder, int flags)
{
    if (const int e = refused(PrivateFolder::Call::NamelessFile)) {
        errno = e;
        return -1;
    }
    return ::openat(folder, ".", O_TMPFILE | (flags & O_ACCMODE) | O_CLOEXEC, 0600);
}

int nameNameless(int fd, int folder, const char* name)
{
    if (const int e = refused(PrivateFolder::Call::SecondName))
        return e;
    // Through /proc, as any user may; where there is none, as only root may.
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, proc.constData(), folder, name, AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno == EEXIST)
        return EEXIST;
    return ::linkat(fd, "", folder, name, AT_EMPTY_PATH) == 0 ? 0 : errno;
}

int placeWithoutReplacing(int from, const char* fromName, int to, const char* name)
{
    int e = refused(PrivateFolder::Call::RenameNoReplace);
    if (e == 0)
        e = ::renameat2(from, fromName, to, name, RENAME_NOREPLACE) == 0 ? 0 : errno;
    if (e != EINVAL && e != ENOSYS && e != ENOTSUP)
        return e;
    // A file system that cannot refuse in the rename itself (an NTFS disk through ntfs-3g): a
    // second name is made only where none is, and the first one is then taken away.
    e = refused(PrivateFolder::Call::SecondName);
    if (e == 0)
        e = ::linkat(from, fromName, to, name, 0) == 0 ? 0 : errno;
    if (e == 0) {
        ::unlinkat(from, fromName, 0);
        return 0;
    }
    if (e == EEXIST)
        return EEXIST;
    return e == EPERM || e == EOPNOTSUPP || e == ENOSYS || e == EMLINK || e == EINVAL ? ENOTSUP : e;
}

} // namespace internal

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

int linkName(const QString& file, const QString& name)
{
    const At from(file);
    const At to(name);
    return ::linkat(from.folder, from.name, to.folder, to.name, 0) == 0 ? 0 : errno;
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

Error lookError(const LookGiven& given, const QString& path)
{
    if (!given.refused)
        return fileSystemError(given.error, path);
    if (!given.wouldGain.empty()) {
        const QString why = given.takesNoAcl
                                ? QStringLiteral("der Datenträger speichert keine Zugriffsrechte für einzelne Benutzer und Gruppen")
                                : QStringLiteral("Sie können der Datei nicht dieselben Zugriffsrechte geben, die die Datenbank hat");
        return Error(kRightsNotGiven, QStringLiteral("Die Datei %1 wurde nicht angelegt: %2. Mehr Zugriff auf die Datei als "
                                                     "auf die Datenbank hätten: %3. Setzen Sie sich mit dem "
                                                     "Systemadministrator in Verbindung")
                                          .arg(path, why, namesOf(given.wouldGain)));
    }
    const QString why = given.takesNoAcl
                            ? QStringLiteral("Sie sind nicht der Eigentümer der Datenbank, und der Datenträger speichert "
                                             "keine Zugriffsrechte für einzelne Benutzer und Gruppen")
                            : QStringLiteral("Sie sind nicht der Eigentümer der Datenbank und können der Datei nicht "
                                             "dieselben Zugriffsrechte geben, die die Datenbank hat");
    return Error(kRightsNotGiven, QStringLiteral("Die Datei %1 wurde nicht angelegt: %2. Keinen Zugriff auf die Datei "
                                                 "hätten: %3. Setzen Sie sich mit dem Systemadministrator in Verbindung")
                                      .arg(path, why, namesOf(given.accessLost)));
}

PrivateFolder::PrivateFolder(const QString& besideFile, Watched watchedAs)
{
    const bool watched = watchedAs == Watched::Yes;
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
        const Probed probed = judgeFolder(fd, st);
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

PrivateFolder::PrivateFolder(const QString& besideFile, int parent, int folder, QByteArray name, bool keepsModes)
    : parent_(parent), folder_(folder), madeAs_(std::move(name)), keepsModes_(keepsModes)
{
    const QFileInfo info(besideFile);
    fileName_ = info.fileName();
    parentPath_ = info.absolutePath();
    shownParent_ = shownName(parentPath_);
    held_ = holdFolder(folder_, shownParent_);
}

std::vector<std::unique_ptr<PrivateFolder>> PrivateFolder::leftBeside(const QString& besideFile)
{
    std::vector<std::unique_ptr<PrivateFolder>> left;
    const At parent(QFileInfo(besideFile).absolutePath());
    const int fd = ::openat(parent.folder, parent.name, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return left;
    const int listing = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat here {};
    if (listing < 0 || ::fstat(fd, &here) != 0) {
        if (listing >= 0)
            ::close(listing);
        ::close(fd);
        return left;
    }
    std::optional<bool> keepsModes;
    for (const QByteArray& name : namesIn(listing, &isFolderName)) {
        const int folder = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (folder < 0)
            continue;
        struct stat st {};
        struct stat mark {};
        struct stat note {};
        const bool ownFolder = shownStat(folder, st) && S_ISDIR(st.st_mode) && st.st_dev == here.st_dev;
        const bool marked = ownFolder && ::fstatat(folder, kMark, &mark, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(mark.st_mode);
        bool taken = marked && ::fstatat(folder, kNote, &note, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(note.st_mode);
        // A copy ended hard between making a folder and marking it left it empty. Nobody else
        // makes one beside the database while it is held alone, and only an empty one goes.
        if (ownFolder && !marked && ::flock(folder, LOCK_EX | LOCK_NB) == 0
            && namesIn(folder, [](const QByteArray&) { return true; }).empty()
            && (modesByType(fd) == TypeSays::NotKept || madePrivate(st)))
            removeFolder(fd, name, folder);
        if (taken && !keepsModes) {
            switch (modesByType(fd)) {
            case TypeSays::Kept: keepsModes = true; break;
            case TypeSays::NotKept: keepsModes = false; break;
            case TypeSays::Unknown: keepsModes = keepsModesBeside(listing, st); break;
            }
        }
        // held alone from here on: a running job holds its folder, and is passed over
        taken = taken && (!*keepsModes || madePrivate(st)) && ::flock(folder, LOCK_EX | LOCK_NB) == 0;
        if (!taken) {
            ::close(folder);
            continue;
        }
        const int parentFd = ::dup(fd);
        left.push_back(std::unique_ptr<PrivateFolder>(new PrivateFolder(besideFile, parentFd, folder, name, *keepsModes)));
    }
    ::close(listing);
    ::close(fd);
    return left;
}

int PrivateFolder::writeNote(const QString& text) const
{
    const int fd = ::openat(folder_, kNote, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    const QByteArray bytes = text.toUtf8();
    int e = 0;
    if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
        e = errno != 0 ? errno : ENOSPC;
    else if (::fsync(fd) != 0)
        e = errno;
    ::close(fd);
    if (e != 0)
        ::unlinkat(folder_, kNote, 0);
    return e;
}

QString PrivateFolder::note() const
{
    const int fd = ::openat(folder_, kNote, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray bytes(4096, Qt::Uninitialized);
    const ssize_t n = ::read(fd, bytes.data(), size_t(bytes.size()));
    ::close(fd);
    return n > 0 ? QString::fromUtf8(bytes.constData(), qsizetype(n)) : QString();
}

PrivateFolder::~PrivateFolder()
{
    if (folder_ >= 0) {
        releaseFolder(held_);
        if (!kept_) {
            // only what the copy made: the file and SQLite's journals of it, the note, the mark last
            const QByteArray file = QFile::encodeName(fileName_);
            removeNames(folder_, {file, file + "-journal", file + "-wal", file + "-shm", QByteArray(kNote)});
            removeNames(folder_, {QByteArray(kMark)});
            removeFolder(parent_, madeAs_, folder_);
        }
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
    else if (keepsModes_ && look.exact)
        // every user and group gets what the database gives them, whoever runs the job
        given = giveDatabaseLook(fd, look);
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
    if (replace)
        return ::renameat(folder_, from.constData(), to.folder, to.name) == 0 ? 0 : errno;
    const int e = placeWithoutReplacing(folder_, from.constData(), to.folder, to.name);
    if (e != ENOTSUP)
        return e;
    // A file system that neither refuses in the rename nor gives a second name (an exFAT or FAT
    // stick): the name is taken by a file made under it, which fails where anything is there,
    // and the finished file then replaces that one alone. Such a disk tells no users apart, and
    // no copy of the program takes a file of this kind for its own meanwhile.
    const int claim = ::openat(to.folder, to.name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (claim < 0)
        return errno;
    ::close(claim);
    return ::renameat(folder_, from.constData(), to.folder, to.name) == 0 ? 0 : errno;
}

int PrivateFolder::placeAt(const QString& target) const
{
    const At to(target);
    return placeWithoutReplacing(folder_, QFile::encodeName(fileName_).constData(), to.folder, to.name);
}

int PrivateFolder::tryBeside(const QString& file)
{
    const PrivateFolder tried(file, Watched::No);
    return tried.error();
}

PrivateFolder::Refuses PrivateFolder::setRefuses(Refuses refuses)
{
    Refuses previous = std::move(currentRefuses());
    currentRefuses() = std::move(refuses);
    return previous;
}

PrivateFolder::Watch PrivateFolder::setWatch(Watch watch)
{
    Watch previous = std::move(currentWatch());
    currentWatch() = std::move(watch);
    return previous;
}

} // namespace jet
