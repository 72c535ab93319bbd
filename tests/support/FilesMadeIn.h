#pragma once
#include <QFile>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

// The files made in a folder from now on, by this process or any other, as the system tells
// each one made there (the database engine's temporary files among them, which it removes at
// once).
class FilesMadeIn {
public:
    explicit FilesMadeIn(const QString& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ >= 0 && inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_CREATE) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FilesMadeIn()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FilesMadeIn(const FilesMadeIn&) = delete;
    FilesMadeIn& operator=(const FilesMadeIn&) = delete;

    // Whether the system tells what is made in the folder.
    bool watching() const { return fd_ >= 0; }
    // The files made since the last count (or since the watch began); a count the system lost
    // counts as many.
    int count() const
    {
        int made = 0;
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return made;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                made += (event->mask & IN_Q_OVERFLOW) ? kLost : (event->mask & IN_CREATE) ? 1 : 0;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
    }

    static constexpr int kLost = 100000;

private:
    int fd_;
};
