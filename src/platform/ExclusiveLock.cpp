#include "platform/ExclusiveLock.h"

#include "platform/JetEngineVfs.h"
#include "platform/PlainFile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr mode_t kEveryUser = 0666;
// The byte of the waiting marks: far past the end of the (empty) lock file.
constexpr off_t kWaitingByte = off_t(1) << 30;

struct flock waitingByte(short type)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = kWaitingByte;
    range.l_len = 1;
    return range;
}

// Opens the lock file the one way a name the program makes may be opened (see PlainFile).
// -1 (and errno) when the file is missing or cannot be used; refusal then says why.
int openLockFile(const QString& lockPath, QString* refusal = nullptr, int createFlags = 0, mode_t mode = 0)
{
    const PlainFile::Opened opened = PlainFile::open(lockPath, PlainFile::Access::Lock, createFlags, mode);
    if (!opened.ok() && refusal) {
        const int e = errno;
        *refusal = opened.reason();
        errno = e;
    }
    return opened.fd;
}

// Whether this user may read the database at path and not change it, as the system grants
// rights (root all, a user with all his groups, the ACL, a medium that is read-only). A missing
// database is none he may only read: the start that restores it needs the lock.
bool mayOnlyRead(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(path);
    if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) == 0)
        return false;
    const int e = errno;
    return (e == EACCES || e == EPERM || e == EROFS) && ::faccessat(AT_FDCWD, name.constData(), R_OK, AT_EACCESS) == 0;
}

bool tryFlock(int fd, int operation)
{
    int rc;
    do {
        rc = ::flock(fd, operation | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

} // namespace

ExclusiveLock::ExclusiveLock(const QString& databasePath, Guards guards)
    : databasePath_(guards == Guards::Database ? databasePath : QString()), lockPath_(lockFileFor(databasePath))
{
}

ExclusiveLock::~ExclusiveLock()
{
    release();
}

ExclusiveLock::ExclusiveLock(ExclusiveLock&& other) noexcept
    : databasePath_(std::move(other.databasePath_)),
      lockPath_(std::move(other.lockPath_)),
      refusal_(std::move(other.refusal_)),
      missingForReader_(std::exchange(other.missingForReader_, false)),
      fd_(std::exchange(other.fd_, -1)),
      mode_(std::exchange(other.mode_, Mode::None))
{
}

ExclusiveLock& ExclusiveLock::operator=(ExclusiveLock&& other) noexcept
{
    if (this != &other) {
        release();
        databasePath_ = std::move(other.databasePath_);
        lockPath_ = std::move(other.lockPath_);
        refusal_ = std::move(other.refusal_);
        missingForReader_ = std::exchange(other.missingForReader_, false);
        fd_ = std::exchange(other.fd_, -1);
        mode_ = std::exchange(other.mode_, Mode::None);
    }
    return *this;
}

int ExclusiveLock::MarkWaitingWriter(const QString& databasePath)
{
    const int fd = openLockFile(lockFileFor(databasePath));
    if (fd < 0)
        return -1;
    struct flock range = waitingByte(F_RDLCK);
    if (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool ExclusiveLock::WriterWaiting(const QString& databasePath)
{
    const int fd = openLockFile(lockFileFor(databasePath));
    if (fd < 0)
        return errno != ENOENT;   // no lock file: no copy runs that could wait
    struct flock range = waitingByte(F_WRLCK);
    const bool waiting = ::fcntl(fd, F_OFD_GETLK, &range) != 0 || range.l_type != F_UNLCK;
    ::close(fd);
    return waiting;
}

QString ExclusiveLock::lockFileFor(const QString& databasePath)
{
    return databasePath + QStringLiteral(".lck");
}

bool ExclusiveLock::openFile()
{
    if (fd_ >= 0)
        return true;
    if (lockPath_.isEmpty())
        return false;
    // A clerk who may only read the database makes no lock file: it would be his, and the
    // program would have made a file beside a database he may not change. He finds the one a
    // clerk who may change it made, or is told that such a clerk has to start first.
    missingForReader_ = false;
    if (mayOnlyRead(databasePath_)) {
        fd_ = openLockFile(lockPath_, &refusal_);
        if (fd_ < 0 && errno == ENOENT) {
            missingForReader_ = true;
            refusal_ = jet::missingForReader(databasePath_, lockPath_).description();
        }
        return fd_ >= 0;
    }
    // The first copy makes the file for every user of the installation: a copy started by
    // another user must be able to lock it too, whatever the umask of the first one was.
    // Only a file this copy has just made is opened up so; a file that was there already is
    // left as it is, whoever made it. The lock file is never deleted: a copy that deleted it
    // could leave another copy holding a lock on a file that nobody else can find any more.
    fd_ = openLockFile(lockPath_, &refusal_, O_CREAT | O_EXCL, kEveryUser);
    if (fd_ >= 0) {
        ::fchmod(fd_, kEveryUser);
        return true;
    }
    if (errno != EEXIST)
        return false;
    // flock needs no right to write: a file that another user made read-only to this one
    // (as earlier versions did) is locked through a descriptor that only reads
    fd_ = openLockFile(lockPath_, &refusal_);
    return fd_ >= 0;
}

bool ExclusiveLock::lockShared()
{
    if (mode_ == Mode::Shared)
        return true;
    if (!openFile())
        return false;
    if (tryFlock(fd_, LOCK_SH)) {
        mode_ = Mode::Shared;
        return true;
    }
    // a failed conversion from exclusive has already dropped the old lock
    mode_ = Mode::None;
    return false;
}

bool ExclusiveLock::tryExclusive()
{
    if (mode_ == Mode::Exclusive)
        return true;
    if (!openFile())
        return false;
    if (tryFlock(fd_, LOCK_EX)) {
        mode_ = Mode::Exclusive;
        return true;
    }
    // Converting a flock lock is not atomic: a refused conversion has dropped the shared
    // lock. Take it back; this fails only if another copy got the file alone meanwhile.
    if (mode_ == Mode::Shared) {
        mode_ = Mode::None;
        lockShared();
    }
    return false;
}

void ExclusiveLock::release()
{
    if (fd_ >= 0) {
        ::close(fd_); // closing the only descriptor drops the lock
        fd_ = -1;
    }
    mode_ = Mode::None;
}
