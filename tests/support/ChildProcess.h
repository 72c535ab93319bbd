#pragma once
#include <QByteArray>
#include <QDir>
#include <QString>
#include <QThreadPool>

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

// How a child of RunInChild ended, and the text its body returned.
struct ChildEnd {
    QString text;
    int status = 0;   // as waitpid reports it; -1 when no child could be started
    bool endedNormally() const { return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
    bool exitedWith(int code) const { return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == code; }
    bool killedBy(int signal) const { return status >= 0 && WIFSIGNALED(status) && WTERMSIG(status) == signal; }
};

// Runs body in a child process of the test (a copy of the program that may end hard, or that
// changes what only a process of its own may change: its user, its limits, its mounts) and
// returns its text through a pipe. prepare runs in the child first. A child that hangs all
// the same is ended by an alarm after guardSeconds, so the test fails instead of the run.
inline ChildEnd RunInChild(const std::function<QString()>& body, const std::function<void()>& prepare = {},
                           unsigned guardSeconds = 300)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        ADD_FAILURE() << "no pipe";
        return {{}, -1};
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
        return {{}, -1};
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        ::alarm(guardSeconds);
        if (prepare)
            prepare();
        const QByteArray text = body().toUtf8();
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
    return {QString::fromUtf8(text), status};
}

// The exit code of a child that could not make what its test needs (ChildEnd::exitedWith);
// the test is skipped then, with its reason.
inline constexpr int kChildCannotPrepare = 77;

// In a child of RunInChild (its prepare step): a mount namespace of its own, in which mounts
// change nothing for the rest of the machine. Only root may; a child that cannot ends with
// kChildCannotPrepare.
inline void EnterOwnMountNamespace()
{
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        ::_exit(kChildCannotPrepare);
}
