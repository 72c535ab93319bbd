#pragma once
#include "platform/SerialLocks.h"
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QSysInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// While it lives, the program's lock folder is one of the test's own (also for the children the
// test starts), and in it lie the lock files that programs of another user left when they ended
// hard, on every line of a pseudo terminal a program may get (the kernel numbers them from 0 and
// hands out the lowest free number, and there are never more than kernel.pty.max, 4096): Qt's
// layout under Qt's name, minicom's under minicom's. The folder is sticky and open to all, as
// the machine's own.
class StaleSerialLocks {
public:
    static constexpr int kLines = 4096;

    // owner: the other user (root only may make his files; others make their own).
    StaleSerialLocks(const QString& folder, uid_t owner) : folder_(folder) { lay(owner); }
    ~StaleSerialLocks()
    {
        if (set_)
            SerialLocks::SetLockFolders(previous_);
    }
    StaleSerialLocks(const StaleSerialLocks&) = delete;
    StaleSerialLocks& operator=(const StaleSerialLocks&) = delete;

    // Whether every file still lies there as it was laid: a program never removes another's.
    bool allThere() const { return QDir(folder_).entryList(QDir::Files).size() == 2 * kLines; }

private:
    void lay(uid_t owner)
    {
        const QString& folder = folder_;
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
        // a process number no process has: the kernel hands out only numbers below pid_max
        const QByteArray gone = FileBytes(QStringLiteral("/proc/sys/kernel/pid_max")).trimmed();
        const QByteArray host = QSysInfo::machineHostName().toUtf8();
        for (int n = 0; n < kLines; ++n) {
            for (const auto& [name, bytes] : {std::pair{QStringLiteral("LCK..pts_%1").arg(n), gone + "\nstation-tool\n" + host + '\n'},
                                              std::pair{QStringLiteral("LCK..%1").arg(n), "  " + gone + " minicom root\n"}}) {
                const QString path = folder + QLatin1Char('/') + name;
                PutFile(path, bytes);
                if (::geteuid() == 0)
                    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, owner), 0);
                ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
            }
        }
        previous_ = SerialLocks::SetLockFolders({folder});
        set_ = true;
    }

    QString folder_;
    QStringList previous_;
    bool set_ = false;
};
