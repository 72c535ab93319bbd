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

// A child process of the test, forked with no other thread running: only the forking thread
// lives on in the child. -1 when there is none (the test has failed then).
inline pid_t ForkTestChild()
{
    // Qt's pool would hand the child's work (a large fill of the raster engine) to its idle
    // threads, which are not there, and wait for ever: the pool ends its threads first, and
    // the child starts its own.
    QThreadPool::globalInstance()->waitForDone();
    // A thread the pool has ended may still be leaving, holding a lock of the memory
    // allocator: a child forked then would find it locked for ever.
    const auto threads = [] {
        return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    };
    for (int i = 0; i < 5000 && threads() > 1; ++i)
        ::usleep(1000);
    const pid_t child = ::fork();
    if (child < 0)
        ADD_FAILURE() << "no child process";
    return child;
}

// Writes all of text to fd, or ends the child.
inline void WriteFromChild(int fd, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            ::_exit(4);
        done += n;
    }
}

// What comes through fd up to its end.
inline QString ReadToEnd(int fd)
{
    QByteArray text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, n);
    }
    return QString::fromUtf8(text);
}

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
    const pid_t child = ForkTestChild();
    if (child < 0)
        return {{}, -1};
    if (child == 0) {
        ::close(pipeFds[0]);
        ::alarm(guardSeconds);
        if (prepare)
            prepare();
        WriteFromChild(pipeFds[1], body());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    const QString text = ReadToEnd(pipeFds[0]);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {text, status};
}

// A second copy of the program at work beside the test: body runs in a child process and
// calls ready(text) once it has got where the test wants it. The constructor returns then,
// with that text, while the child stays where it is, until finish() lets it go on to its
// end. A child that hangs is ended by an alarm after guardSeconds.
class LiveChild {
public:
    using Ready = std::function<void(const QString& text)>;
    explicit LiveChild(const std::function<void(const Ready& ready)>& body, unsigned guardSeconds = 300)
    {
        int told[2];
        int going[2];
        if (::pipe(told) != 0 || ::pipe(going) != 0) {
            ADD_FAILURE() << "no pipe";
            return;
        }
        child_ = ForkTestChild();
        if (child_ == 0) {
            ::close(told[0]);
            ::close(going[1]);
            ::alarm(guardSeconds);
            body([&](const QString& text) {
                WriteFromChild(told[1], text);
                ::close(told[1]);
                char c;
                while (::read(going[0], &c, 1) < 0 && errno == EINTR) {
                }
            });
            ::_exit(0);
        }
        ::close(told[1]);
        ::close(going[0]);
        goOn_ = going[1];
        if (child_ > 0)
            text_ = ReadToEnd(told[0]);
        ::close(told[0]);
    }
    ~LiveChild() { finish(); }
    LiveChild(const LiveChild&) = delete;
    LiveChild& operator=(const LiveChild&) = delete;

    // What the child told when it was ready; empty when it never got there.
    const QString& text() const { return text_; }
    // Lets the child go on and waits for its end.
    ChildEnd finish()
    {
        if (goOn_ >= 0)
            ::close(goOn_);
        goOn_ = -1;
        if (child_ <= 0)
            return {text_, -1};
        int status = 0;
        ::waitpid(child_, &status, 0);
        child_ = -1;
        return {text_, status};
    }

private:
    pid_t child_ = -1;
    int goOn_ = -1;
    QString text_;
};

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
