#include "platform/SerialLocks.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace SerialLocks {
namespace {
// where the machine's programs put them: the FHS folder and where Debian keeps it
const QStringList kMachineFolders = {QStringLiteral("/var/lock"), QStringLiteral("/run/lock")};

QStringList& setFolders()
{
    static QStringList folders;
    return folders;
}

// The lock folders that exist, each once (/var/lock is mostly a link to /run/lock).
QStringList lockFolders()
{
    QStringList found;
    std::set<std::pair<dev_t, ino_t>> seen;
    for (const QString& folder : setFolders().isEmpty() ? kMachineFolders : setFolders()) {
        struct stat st {};
        if (::stat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode)
            && seen.emplace(st.st_dev, st.st_ino).second)
            found << folder;
    }
    return found;
}

bool allDigits(const QByteArray& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool processRuns(qint64 pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    // another user's process answers "not permitted": it runs all the same
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// Whether a running program holds the lock file that fd has open (it is closed here).
bool heldThrough(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        const bool locked = errno == EWOULDBLOCK;
        ::close(fd);
        return locked;
    }
    char buffer[256];
    ssize_t n;
    do
        n = ::pread(fd, buffer, sizeof buffer, 0);
    while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0)
        return false;
    const QByteArray text(buffer, n);
    // the old binary layout: the process number as a machine word
    if (n == sizeof(int) && !allDigits(text.trimmed())) {
        int pid = 0;
        std::memcpy(&pid, buffer, sizeof pid);
        return processRuns(pid);
    }
    QList<QByteArray> lines = text.split('\n');
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return false;
    const QByteArray first = lines.front().trimmed();
    // Qt's layout: its program locks the file as long as it holds the device, so nobody holds
    // a file of that layout that nobody locks; the number may name another process by now
    if (lines.size() >= 2 && allDigits(first))
        return false;
    const QByteArray pid = first.split(' ').front();
    return allDigits(pid) && processRuns(pid.toLongLong());
}

QString ownProgramName()
{
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section(QLatin1Char('/'), -1);
}

bool sameFile(int fd, const QString& path)
{
    struct stat byFd {};
    struct stat byName {};
    return ::fstat(fd, &byFd) == 0 && ::lstat(QFile::encodeName(path).constData(), &byName) == 0
        && byFd.st_dev == byName.st_dev && byFd.st_ino == byName.st_ino;
}
} // namespace

QStringList SetLockFolders(const QStringList& folders)
{
    return std::exchange(setFolders(), folders);
}

QStringList LockFileNames(const QString& device)
{
    QString below = device;
    if (below.startsWith(QLatin1String("/dev/")))
        below.remove(0, 5);
    QStringList names{QStringLiteral("LCK..") + QString(below).replace(QLatin1Char('/'), QLatin1Char('_'))};
    const QString base = QStringLiteral("LCK..") + device.section(QLatin1Char('/'), -1);
    if (!names.contains(base))
        names << base;
    return names;
}

bool HeldByLiveProgram(const QString& path)
{
    // a link or a FIFO planted under the name is no lock, and must not hold the open
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // gone, or a file this user may not read: it tells nothing, and the lock on the device
    // still keeps the copies of this program apart
    if (fd < 0)
        return false;
    return heldThrough(fd);
}

bool DeviceLockFile::take(const QString& device)
{
    release();
    const QStringList folders = lockFolders();
    const QStringList names = LockFileNames(device);
    for (const QString& folder : folders)
        for (const QString& name : names)
            if (HeldByLiveProgram(folder + QLatin1Char('/') + name))
                return false;
    if (folders.isEmpty())
        return true;
    // The file under Qt's name in the first folder, as Qt's serial port makes it. Another
    // program may make it between the look above and here: then it is judged again.
    const QString path = folders.front() + QLatin1Char('/') + names.front();
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno == EEXIST ? !HeldByLiveProgram(path) : true;
    // Locked before anything is in it, so that nobody takes it for stale while it is written.
    // Only a program that looks at it this moment holds it (shortly): then the file is given
    // up, and the lock on the device alone keeps the other copies off.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (sameFile(fd, path))
            ::unlink(encoded.constData());
        ::close(fd);
        return true;
    }
    // readable by every user, whatever this user's creation mask, so that anyone can judge it
    ::fchmod(fd, 0644);
    const QByteArray text = QByteArray::number(qint64(::getpid())) + '\n' + ownProgramName().toUtf8() + '\n'
        + QSysInfo::machineHostName().toUtf8() + '\n';
    if (::write(fd, text.constData(), size_t(text.size())) != text.size()) {
        // a lock file that names nobody is taken for stale; better none
        if (sameFile(fd, path))
            ::unlink(encoded.constData());
        ::close(fd);
        return true;
    }
    fd_ = fd;
    path_ = path;
    return true;
}

void DeviceLockFile::release()
{
    if (fd_ < 0)
        return;
    // while this copy locks it nobody removes it or puts another in its place; removed while
    // still locked, so that no program sees it unlocked with this copy's number in it
    if (sameFile(fd_, path_))
        ::unlink(QFile::encodeName(path_).constData());
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

} // namespace SerialLocks
