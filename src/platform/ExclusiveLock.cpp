#include "platform/ExclusiveLock.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace {

bool tryFlock(int fd, int operation)
{
    int rc;
    do {
        rc = ::flock(fd, operation | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

} // namespace

ExclusiveLock::ExclusiveLock(const QString& databasePath) : lockPath_(lockFileFor(databasePath)) {}

ExclusiveLock::~ExclusiveLock()
{
    release();
}

ExclusiveLock::ExclusiveLock(ExclusiveLock&& other) noexcept
    : lockPath_(std::move(other.lockPath_)),
      fd_(std::exchange(other.fd_, -1)),
      mode_(std::exchange(other.mode_, Mode::None))
{
}

ExclusiveLock& ExclusiveLock::operator=(ExclusiveLock&& other) noexcept
{
    if (this != &other) {
        release();
        lockPath_ = std::move(other.lockPath_);
        fd_ = std::exchange(other.fd_, -1);
        mode_ = std::exchange(other.mode_, Mode::None);
    }
    return *this;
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
    // the lock file is never deleted: a copy that deleted it could leave another copy
    // holding a lock on a file that nobody else can find any more
    fd_ = ::open(QFile::encodeName(lockPath_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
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
