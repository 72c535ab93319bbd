#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QThreadPool>

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// A disk that really fills up: `write` runs in a child process in which no file may grow
// beyond `limit` bytes (0: no limit). With SIGXFSZ ignored, a write past the limit fails with
// EFBIG, as a write on a full disk fails with ENOSPC, in the system itself, below every buffer
// of Qt. A child of root runs as "nobody", so that the modes of files and folders hold for it
// as for a user. The text that `write` returns comes back through a pipe; an empty optional
// text means the child did not end normally (the test fails then).
inline QString RunWithFileSizeLimit(qint64 limit, const std::function<QString()>& write)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    // Only the forking thread lives on in the child. Qt's pool would hand the child's work (a
    // large fill of the raster engine) to its idle threads, which are not there, and wait for
    // ever: the pool ends its threads first, and the child starts its own.
    QThreadPool::globalInstance()->waitForDone();
    // A thread the pool has ended may still be leaving, holding a lock of the memory
    // allocator: a child forked then would find it locked for ever.
    const auto threads = [] {
        return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    };
    for (int i = 0; i < 5000 && threads() > 1; ++i)
        ::usleep(1000);
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "no child process";
        return {};
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        // a child that hangs all the same ends, and the test fails, instead of the test run
        ::alarm(300);
        ::signal(SIGXFSZ, SIG_IGN);
        if (limit > 0) {
            const rlimit size{rlim_t(limit), rlim_t(limit)};
            ::setrlimit(RLIMIT_FSIZE, &size);
        }
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        const QByteArray text = write().toUtf8();
        qsizetype done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(pipeFds[1], text.constData() + done, size_t(text.size() - done));
            if (n <= 0)
                ::_exit(4);
            done += n;
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    QByteArray text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, n);
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child process did not end normally";
    return QString::fromUtf8(text);
}

// Makes a folder and the files in it writable for the child of RunWithFileSizeLimit, or takes
// the right to create files in the folder away.
inline void OpenFolderToAll(const QString& folder)
{
    QFile::setPermissions(folder, QFileDevice::Permissions(0x7777));
}
inline void MakeFolderReadOnly(const QString& folder)
{
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                      | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
}
inline void OpenFileToAll(const QString& file)
{
    QFile::setPermissions(file, QFileDevice::Permissions(0x6666));
}
