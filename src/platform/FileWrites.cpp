#include "platform/FileWrites.h"
#include "platform/FileWritesLooks.h"

#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace FileWrites {

// The files held open for a while, as the holds that are alive. The first of them is a plain
// pointer, made before any code runs and never destroyed: a hold that ends while the program
// ends (one in a static object) finds the list as it left it, whatever was destroyed before.
class HeldFiles {
public:
    static void add(OwnFileHold& hold)
    {
        hold.next_ = first;
        if (first)
            first->previous_ = &hold;
        first = &hold;
    }
    static void remove(OwnFileHold& hold)
    {
        (hold.previous_ ? hold.previous_->next_ : first) = hold.next_;
        if (hold.next_)
            hold.next_->previous_ = hold.previous_;
        hold.previous_ = hold.next_ = nullptr;
    }
    static bool any(const std::function<bool(const QString&)>& matches)
    {
        for (const OwnFileHold* hold = first; hold; hold = hold->next_)
            if (matches(hold->path_))
                return true;
        return false;
    }

private:
    static constinit inline OwnFileHold* first = nullptr;
};

namespace {

Disk& realDisk()
{
    static Disk disk;
    return disk;
}

Disk* current = nullptr;

Disk& disk()
{
    return current ? *current : realDisk();
}

// The system's error of the last failed call of the real disk, taken at once: Qt may call
// other things before it returns, and a short write leaves no error on the file at all.
int lastSystemError = 0;

void noteSystemError()
{
    lastSystemError = errno;
}

// The error of a write that failed: the system's where there is one. A failure that the
// system did not explain (a short count and nothing else) counts as a full disk, which is
// what makes a file shorter than asked for.
int failedWriteError()
{
    const int e = lastSystemError != 0 ? lastSystemError : errno;
    return e != 0 ? e : ENOSPC;
}

std::vector<std::function<QStringList()>>& ownFileSources()
{
    static std::vector<std::function<QStringList()>> sources;
    return sources;
}

std::vector<std::function<std::vector<OwnFilePattern>()>>& ownPatternSources()
{
    static std::vector<std::function<std::vector<OwnFilePattern>()>> sources;
    return sources;
}

// How often this process has read a folder's entries.
std::atomic<std::size_t> folderReadings{0};

// The names in a folder (held open as fd, which is closed) that keep is true for.
std::vector<QByteArray> namesIn(int fd, const std::function<bool(const QByteArray&)>& keep)
{
    std::vector<QByteArray> names;
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return names;
    }
    ++folderReadings;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (keep(name))
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// Where a name leads, as the file system knows it: the file itself (its device and inode),
// or, for a name that leads to no file yet, the folder it would be made in (device and
// inode) and the name there. Nowhere when not even that folder is there. Of a file, also
// the name where its links end and that name's folder, how many names it has and whether
// something is mounted on that name: with these, which file a pattern names is known from
// this one name, without looking at the others in the folder.
struct Place {
    enum class Kind { Nowhere, File, NewName } kind = Kind::Nowhere;
    dev_t device = 0;
    ino_t inode = 0;
    QByteArray name;   // the name in the folder where the links end
    // File: that folder, the file's names, whether it is mounted on its name on its own (or
    // reached by a link that the system follows otherwise than its text says: the name is unsure)
    dev_t folderDevice = 0;
    ino_t folderInode = 0;
    nlink_t links = 0;
    bool mounted = false;

    // Two places are the same file, or the same new name in the same folder.
    bool same(const Place& other) const
    {
        return kind == other.kind && device == other.device && inode == other.inode
            && (kind != Kind::NewName || name == other.name);
    }
    bool isSomewhere() const { return kind != Kind::Nowhere; }
    // Another name of the file may lie anywhere on its file system, unseen from this one.
    bool mayHaveOtherNames() const { return kind == Kind::File && (links > 1 || mounted); }
};

// Where name leads, taken from the folder at (an open folder, or AT_FDCWD for the working
// folder): the links at its end followed as the system would follow them, up to its limit.
Place placeAt(int at, QByteArray name)
{
    if (name.isEmpty())
        return {};
    struct statx st {};
    const auto look = [&st, at](const QByteArray& path) {
        return ::statx(at, path.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_INO | STATX_NLINK,
                       &st)
            == 0;
    };
    // the file as the system reaches it: the walk below finds its name
    struct stat reached {};
    const bool reaches = ::fstatat(at, name.constData(), &reached, 0) == 0;
    bool there = look(name);
    for (int hops = 0; there && S_ISLNK(st.stx_mode); ++hops) {
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlinkat(at, name.constData(), target.data(), size_t(target.size()));
        if (hops == 40 || n <= 0 || n >= target.size())
            return {};
        target.truncate(n);
        const qsizetype slash = name.lastIndexOf('/');
        name = target.startsWith('/') || slash < 0 ? target : name.left(slash + 1) + target;
        there = look(name);
    }
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : name.left(slash);
    QByteArray file = name.mid(slash + 1);
    struct stat folderSt {};
    const bool inFolder = ::fstatat(at, folder.constData(), &folderSt, 0) == 0 && S_ISDIR(folderSt.st_mode);
    const dev_t device = makedev(st.stx_dev_major, st.stx_dev_minor);
    if (reaches && (!there || device != reached.st_dev || st.stx_ino != reached.st_ino)) {
        // a link the system follows otherwise than its text says (/proc/self/fd/...): the file
        // is known, its name is not
        Place place{Place::Kind::File, reached.st_dev, reached.st_ino, {}};
        place.links = reached.st_nlink;
        place.mounted = true;
        return place;
    }
    if (there) {
        // a folder itself ("/x/.", "/x/") has no name in one
        if (file.isEmpty() || file == "." || file == "..")
            file.clear();
        Place place{Place::Kind::File, device, st.stx_ino, file};
        if (inFolder) {
            place.folderDevice = folderSt.st_dev;
            place.folderInode = folderSt.st_ino;
        }
        place.links = st.stx_nlink;
        // where the system cannot say, a file on another device than its folder is mounted
        place.mounted = (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) ? (st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0
                                                                        : place.device != folderSt.st_dev;
        return place;
    }
    if (file.isEmpty() || file == "." || file == ".." || !inFolder)
        return {};
    return {Place::Kind::NewName, folderSt.st_dev, folderSt.st_ino, file};
}

Place placeOf(const QString& path)
{
    return placeAt(AT_FDCWD, QFile::encodeName(path));
}

// Whether place is one of the files a pattern names: a new name in the pattern's folder, or a
// file that is there under one of the pattern's names (reached by whatever name). The one
// name asked about says it, unless the file may have other names: only then is the folder
// read, for a file on the folder's own file system.
bool inPattern(const OwnFilePattern& pattern, const Place& place)
{
    if (pattern.folder.isEmpty() || !pattern.name.isValid())
        return false;
    struct stat folder {};
    if (::stat(QFile::encodeName(pattern.folder).constData(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return false;
    const auto named = [&pattern](const QByteArray& name) {
        return !name.isEmpty() && pattern.name.match(QFile::decodeName(name)).hasMatch();
    };
    if (place.kind == Place::Kind::NewName)
        return place.device == folder.st_dev && place.inode == folder.st_ino && named(place.name);
    if (place.folderDevice == folder.st_dev && place.folderInode == folder.st_ino && named(place.name))
        return true;
    if (!place.mayHaveOtherNames() || place.device != folder.st_dev)
        return false;
    const int fd = ::open(QFile::encodeName(pattern.folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const QByteArray& entry : namesIn(fd, named))
        if (placeOf(pattern.folder + QLatin1Char('/') + QFile::decodeName(entry)).same(place))
            return true;
    return false;
}

bool isOwnPlace(const Place& place)
{
    if (!place.isSomewhere())
        return false;
    const auto same = [&](const QString& own) { return !own.isEmpty() && placeOf(own).same(place); };
    for (const auto& source : ownFileSources())
        for (const QString& own : source())
            if (same(own))
                return true;
    if (HeldFiles::any(same))
        return true;
    for (const auto& source : ownPatternSources())
        for (const OwnFilePattern& pattern : source())
            if (inPattern(pattern, place))
                return true;
    return false;
}

// The hidden names a write gives its new file while it is not whole: "." + the target's name
// (up to 120 characters) + "." + 8 hex digits + ".tmp". prefix is what comes before the digits.
bool isHiddenName(const QByteArray& name, const QByteArray& prefix)
{
    if (name.size() != prefix.size() + 12 || !name.startsWith(prefix) || !name.endsWith(".tmp"))
        return false;
    for (const char c : name.mid(prefix.size(), 8))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool isAnyHiddenName(const QByteArray& name)
{
    return name.size() > 14 && name.startsWith('.') && name.at(name.size() - 13) == '.'
        && isHiddenName(name, name.left(name.size() - 12));
}

// A folder as the file system knows it, as long as it is there: its birth, where the system
// records it, tells it from a folder made later under the same inode.
struct FolderId {
    dev_t device = 0;
    ino_t inode = 0;
    qint64 bornSeconds = 0;
    quint32 bornNanoseconds = 0;
    auto operator<=>(const FolderId&) const = default;
};

// What copies ended hard left in the folders this process writes: each folder is read once,
// at the first write in it, and what lies there under a hidden name is kept here until a write
// of its target comes (and removes what is still a leftover then). A copy ended hard while
// this one runs leaves its file to the next start: written with a name only where the system
// has no nameless files, such files are rare, and they are hidden and harmless meanwhile.
QMutex sweepMutex;
std::map<FolderId, std::vector<QByteArray>>& sweptFolders()
{
    static std::map<FolderId, std::vector<QByteArray>> folders;
    return folders;
}

// The hidden names of one target (prefix as in isHiddenName) in the folder open as fd, as the
// folder was found at this process's first write in it; taken, so that each is tried once.
std::vector<QByteArray> takeLeftovers(int fd, const QByteArray& prefix)
{
    struct statx st {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &st) != 0)
        return {};
    FolderId id{makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino};
    if (st.stx_mask & STATX_BTIME) {
        id.bornSeconds = st.stx_btime.tv_sec;
        id.bornNanoseconds = st.stx_btime.tv_nsec;
    }
    const QMutexLocker locker(&sweepMutex);
    auto folder = sweptFolders().find(id);
    if (folder == sweptFolders().end())
        folder = sweptFolders()
                     .emplace(id, namesIn(::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC), &isAnyHiddenName))
                     .first;
    std::vector<QByteArray> taken;
    std::erase_if(folder->second, [&](const QByteArray& name) {
        if (!isHiddenName(name, prefix))
            return false;
        taken.push_back(name);
        return true;
    });
    return taken;
}

// Writes all of bytes at offset, as far as the system takes them; the system's error or 0.
int writeAt(int fd, const QByteArray& bytes, off_t offset)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        done += n;
    }
    return 0;
}

} // namespace

qint64 Disk::write(QFileDevice& file, const QByteArray& bytes)
{
    errno = 0;
    const qint64 n = file.write(bytes);
    if (n != bytes.size())
        noteSystemError();
    return n;
}

bool Disk::flush(QFileDevice& file)
{
    errno = 0;
    if (file.flush())
        return true;
    noteSystemError();
    return false;
}

bool Disk::sync(QFileDevice& file)
{
    if (::fsync(file.handle()) == 0)
        return true;
    noteSystemError();
    return false;
}

bool write(QFileDevice& file, const QByteArray& bytes)
{
    return disk().write(file, bytes) == bytes.size();
}

bool flush(QFileDevice& file)
{
    return disk().flush(file);
}

bool sync(QFileDevice& file)
{
    return disk().flush(file) && disk().sync(file);
}

Disk* setDisk(Disk* replacement)
{
    return std::exchange(current, replacement);
}

// ---- Failures --------------------------------------------------------------------------

Result failureOf(int systemError)
{
    switch (systemError) {
    case 0:
        return {Failure::Other, QStringLiteral("Schreibfehler")};
    case EACCES:
    case EPERM:
    case EBUSY:
    case ETXTBSY:
        return {Failure::Denied, QStringLiteral("Keine Berechtigung zum Schreiben")};
    case ENOENT:
    case ENOTDIR:
        return {Failure::NoFolder, QStringLiteral("Der Ordner existiert nicht")};
    case EISDIR:
    case EINVAL:
    case ENAMETOOLONG:
        return {Failure::BadName, QStringLiteral("Ungültiger Dateiname")};
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return {Failure::DiskFull, QStringLiteral("Der Datenträger ist voll")};
    case EROFS:
        return {Failure::ReadOnly, QStringLiteral("Der Datenträger ist schreibgeschützt")};
    case EIO:
        return {Failure::Other, QStringLiteral("Ein- oder Ausgabefehler des Datenträgers")};
    default:
        return {Failure::Other, QStringLiteral("Schreibfehler (%1)").arg(QString::fromLocal8Bit(std::strerror(systemError)))};
    }
}

// ---- Files written whole ---------------------------------------------------------------

Replacement::Replacement(const QString& target, Options options) : target_(target), options_(options) {}

Replacement::~Replacement()
{
    if (file_.isOpen())
        cancel();
    closeFolder();
}

void Replacement::closeFolder()
{
    if (folder_ >= 0)
        ::close(folder_);
    folder_ = -1;
}

void Replacement::fail(const Result& result)
{
    if (result_.ok())
        result_ = result;
}

void Replacement::fail(int systemError)
{
    fail(failureOf(systemError));
}

namespace {

const Result kOwnFile{Failure::OwnFile, QStringLiteral("Zugriff auf Datei verweigert, möglicherweise von anderem Programm verwendet")};

// Whether the system gives a nameless file a name: through /proc, as any user may.
bool canBeNamed(int fd)
{
    struct stat st {};
    return ::stat(("/proc/self/fd/" + QByteArray::number(fd)).constData(), &st) == 0;
}

// A new file is held (flock) while it is written: another write of the same target leaves a
// file so held alone, and takes one that nobody holds for what a copy ended hard left behind.
// False only when another holds it; where the file system keeps no such locks, nobody takes
// a file for a leftover either (see heldByNobody).
bool holdAsWritten(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

bool heldByNobody(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

bool Replacement::open()
{
    result_ = {};
    closeFolder();
    temp_.clear();
    inPlace_ = false;
    const QFileInfo given(target_);
    // a name of blanks alone names no file the user could find again
    if (target_.isEmpty() || given.fileName().trimmed().isEmpty()) {
        fail(Result{Failure::BadName, QStringLiteral("Ungültiger Dateiname")});
        return false;
    }
    if (options_.foreign && isOwnFile(target_)) {
        fail(kOwnFile);
        return false;
    }
    // a link is followed: the file it names is replaced, the link stays
    if (given.isSymLink() && !options_.replaceName)
        target_ = given.exists() ? given.canonicalFilePath() : given.symLinkTarget();
    const QFileInfo info(target_);
    if (info.isDir() && !(options_.replaceName && info.isSymLink())) {
        fail(EISDIR);
        return false;
    }
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        fail(ENOENT);
        return false;
    }
    // The folder is held from here on: the new file is made in it and put under the target's
    // name in it, whatever its path leads to meanwhile.
    folder_ = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) {
        fail(errno);
        return false;
    }
    name_ = info.fileName();
    const QByteArray name = QFile::encodeName(name_);
    struct stat old {};
    const bool existed = ::fstatat(folder_, name.constData(), &old, options_.replaceName ? AT_SYMLINK_NOFOLLOW : 0) == 0;
    // what is under the name now, in the folder as it is held
    if (options_.foreign && isOwnPlace(placeAt(folder_, name))) {
        fail(kOwnFile);
        return false;
    }
    // What replaces a link, a FIFO or the like under the name is made as a new file. What
    // replaces a file gives every user and group the rights that file gave them: its owner and
    // group where this user may give them, else named in its ACL, its permission bits and its
    // ACL, never its set-id or sticky bits (the new file may belong to another user than the
    // old one: root writing over what someone else made). At a name the program makes in a
    // folder others may write, it takes no more than a new file gets either (the creation mask
    // narrows the old bits then). A file kept for all clerks gets the database's look where it
    // is made anew, and at such a name also where it replaces one.
    const bool regular = existed && S_ISREG(old.st_mode);
    const bool keepsMode = existed && (regular || !options_.replaceName);
    const mode_t permissions = old.st_mode & 0777;
    jet::FileLook database;
    jet::FileLook kept;
    if (!options_.ownerOnly && options_.shared && (!regular || options_.replaceName))
        database = looks::databaseLook();
    else if (!options_.ownerOnly && regular && !options_.replaceName)
        kept = looks::lookToKeep(target_, old);
    // a file given a look is its maker's alone until it has it
    const bool givesLook = database.exact || kept.exact;
    const bool exactMode = !givesLook && (options_.ownerOnly || (keepsMode && !options_.replaceName));
    const mode_t mode = options_.ownerOnly || givesLook ? mode_t(0600)
                        : !keepsMode                  ? mode_t(0666)
                        : exactMode                   ? permissions
                                                      : mode_t(permissions & 0666);

    const int fd = openNew(mode);
    if (fd < 0) {
        const int e = errno;
        if ((e == EACCES || e == EPERM) && options_.inPlaceWhenNoRoomBeside && existed)
            return openInPlace();
        fail(e);
        return false;
    }
    const auto drop = [&] {
        if (!temp_.isEmpty())
            ::unlinkat(folder_, temp_.constData(), 0);
        temp_.clear();
        if (file_.isOpen())
            file_.close();
        else
            ::close(fd);
    };
    const Result looked = database.exact ? looks::giveDatabaseLook(fd, target_, database)
                          : kept.exact   ? looks::keepLook(fd, target_, kept, old)
                                         : Result{};
    if (!looked.ok()) {
        drop();
        fail(looked);
        return false;
    }
    file_.setTarget(target_);
    // the old file's permissions are set on the new one before it takes its place where they
    // are kept exactly (the creation mask would otherwise narrow them); elsewhere the new file
    // keeps what the creation mask leaves. A disk that keeps no modes is given none: it shows
    // the mount's for every file, and refuses a mode from anybody but the mount's owner.
    errno = 0;
    if ((exactMode && looks::keepsModes(fd) && ::fchmod(fd, mode) != 0)
        || !file_.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        const int e = errno;
        drop();
        fail(e != 0 ? e : EIO);
        return false;
    }
    return true;
}

// The new file in the target's folder, without a name where the file system allows it: a
// copy ended hard while it writes then leaves nothing behind. Elsewhere it gets a hidden name
// at once. Either way it is held as being written until it has taken the target's place.
int Replacement::openNew(mode_t mode)
{
    int fd = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) {
        if (canBeNamed(fd) && holdAsWritten(fd))
            return fd;
        ::close(fd);
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return -1;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_ = hiddenName();
        fd = ::openat(folder_, temp_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            break;
        if (fd < 0)
            continue;
        // Another write of the target may have taken the file for a leftover just before it
        // was held; it is still ours when it is held and still under its name.
        struct stat mine {};
        struct stat named {};
        if (holdAsWritten(fd) && ::fstat(fd, &mine) == 0
            && ::fstatat(folder_, temp_.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(mine, named))
            return fd;
        ::close(fd);
    }
    const int e = fd < 0 ? errno : EEXIST;
    temp_.clear();
    errno = e;
    return -1;
}

// A name beside the target that no other file has: the target's name in front (up to a
// length that leaves room within the system's limit for a name), so that a file left by a
// crash says what it was to become.
QByteArray Replacement::hiddenName() const
{
    return QFile::encodeName(QStringLiteral(".") + name_.left(120)
                             + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
}

// The whole new file gets its hidden name (it has none while it is written where it can).
bool Replacement::giveName()
{
    if (!temp_.isEmpty())
        return true;
    const QByteArray handle = "/proc/self/fd/" + QByteArray::number(file_.handle());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray name = hiddenName();
        if (::linkat(AT_FDCWD, handle.constData(), folder_, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
            temp_ = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

// What a write of this target left when its copy was ended hard before the new file took the
// target's place: files of the hidden names this target's writes use, made by this user, that
// nobody holds as being written. Nothing else is touched, and nothing of another user. The
// folder is read for them once per start (takeLeftovers); each is checked again here.
void Replacement::removeLeftovers() const
{
    const std::vector<QByteArray> names =
        takeLeftovers(folder_, QFile::encodeName(QStringLiteral(".") + name_.left(120) + QLatin1Char('.')));
    for (const QByteArray& name : names) {
        // opened to be written where it may be: a network file system locks only such a file
        const auto openLeft = [this, &name](int access) {
            return ::openat(folder_, name.constData(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        };
        int fd = openLeft(O_RDWR);
        if (fd < 0)
            fd = openLeft(O_RDONLY);
        if (fd < 0)
            continue;
        struct stat left {};
        struct stat named {};
        if (::fstat(fd, &left) == 0 && S_ISREG(left.st_mode) && left.st_uid == ::geteuid() && heldByNobody(fd)
            && ::fstatat(folder_, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(left, named))
            ::unlinkat(folder_, name.constData(), 0);
        ::close(fd);
    }
}

// The target written where it is: its old bytes are kept to be put back on a failure. They
// fit again where they were, so a full disk cannot keep them out. Only a plain file that has
// no other name: a write in place reaches every name of the file, and a file with another
// name elsewhere may be anybody's.
bool Replacement::openInPlace()
{
    const int fd = ::openat(folder_, QFile::encodeName(name_).constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        fail(errno == ELOOP ? EACCES : errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        ::close(fd);
        fail(EACCES);
        return false;
    }
    if (options_.foreign) {
        const Place place = placeAt(folder_, QFile::encodeName(name_));
        // another file under the name since it was opened: this one is no longer the target
        if (place.kind != Place::Kind::File || place.device != st.st_dev || place.inode != st.st_ino) {
            ::close(fd);
            fail(EACCES);
            return false;
        }
        if (isOwnPlace(place)) {
            ::close(fd);
            fail(kOwnFile);
            return false;
        }
    }
    inPlaceOld_.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, off_t(inPlaceOld_.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            inPlaceOld_.clear();
            fail(EIO);
            return false;
        }
        if (n == 0)
            break;
        inPlaceOld_.append(buffer, n);
    }
    file_.setTarget(target_);
    if (!file_.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        inPlaceOld_.clear();
        fail(EACCES);
        return false;
    }
    inPlace_ = true;
    return true;
}

bool Replacement::write(const QByteArray& bytes)
{
    if (!result_.ok() || !file_.isOpen())
        return false;
    errno = lastSystemError = 0;
    if (disk().write(file_, bytes) == bytes.size())
        return true;
    fail(failedWriteError());
    return false;
}

Result Replacement::commit()
{
    if (!file_.isOpen() && result_.ok())
        fail(EBADF);
    if (!result_.ok()) {
        cancel();
        return result_;
    }
    errno = lastSystemError = 0;
    if (!disk().flush(file_) || (inPlace_ && ::ftruncate(file_.handle(), off_t(file_.pos())) != 0)
        || !disk().sync(file_)) {
        fail(failedWriteError());
        cancel();
        return result_;
    }
    if (inPlace_) {
        file_.close();
        inPlaceOld_.clear();
        return result_;
    }
    // whole and on the disk: now it gets a name, and at once the target's
    if (!giveName() || ::renameat(folder_, temp_.constData(), folder_, QFile::encodeName(name_).constData()) != 0) {
        fail(errno);
        cancel();
        return result_;
    }
    temp_.clear();
    file_.close();
    // the new name itself reaches the disk with the folder
    const int folder = ::openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    removeLeftovers();
    return result_;
}

void Replacement::cancel()
{
    if (!file_.isOpen())
        return;
    if (inPlace_) {
        const int fd = file_.handle();
        if (writeAt(fd, inPlaceOld_, 0) == 0 && ::ftruncate(fd, off_t(inPlaceOld_.size())) == 0)
            ::fsync(fd);
        file_.close();
        inPlaceOld_.clear();
        return;
    }
    // the name goes while the file is still held, so that nobody else takes it meanwhile
    if (!temp_.isEmpty())
        ::unlinkat(folder_, temp_.constData(), 0);
    temp_.clear();
    file_.close();
}

Result replaceFile(const QString& target, const QByteArray& bytes, Options options, const StandIn& standIn)
{
    Replacement file(target, options);
    if (!file.open())
        return file.result();
    if (!standIn)
        file.write(bytes);
    else if (!standIn(file.file_, bytes))
        file.fail(failureOf(0));
    return file.commit();
}

// ---- Files written piece by piece ------------------------------------------------------

Result append(QFileDevice& file, const QByteArray& bytes)
{
    if (!file.isOpen())
        return failureOf(EBADF);
    const qint64 before = file.pos();
    errno = lastSystemError = 0;
    const bool whole = disk().write(file, bytes) == bytes.size();
    if (whole && disk().flush(file))
        return {};
    const Result failed = failureOf(failedWriteError());
    // what went through of the piece is taken back
    if (::ftruncate(file.handle(), off_t(before)) == 0)
        file.seek(before);
    return failed;
}

// ---- The program's own files -----------------------------------------------------------

void addOwnFileSource(std::function<QStringList()> source)
{
    ownFileSources().push_back(std::move(source));
}

void addOwnFilePatternSource(std::function<std::vector<OwnFilePattern>()> source)
{
    ownPatternSources().push_back(std::move(source));
}

void OwnFileHold::hold(const QString& path)
{
    release();
    path_ = path;
    if (!path_.isEmpty())
        HeldFiles::add(*this);
}

void OwnFileHold::release()
{
    if (path_.isEmpty())
        return;
    HeldFiles::remove(*this);
    path_.clear();
}

QStringList databaseFiles(const QString& path)
{
    if (path.isEmpty())
        return {};
    return {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm"), path + QStringLiteral("-journal"),
            path + QStringLiteral(".lck")};
}

bool isOwnFile(const QString& path)
{
    return isOwnPlace(placeOf(path));
}

std::size_t foldersRead()
{
    return folderReadings;
}

void forgetSweeps()
{
    const QMutexLocker locker(&sweepMutex);
    sweptFolders().clear();
}

} // namespace FileWrites
