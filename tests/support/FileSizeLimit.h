#pragma once
#include "support/ChildProcess.h"

#include <QFile>
#include <QString>

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

// A disk that really fills up: `write` runs in a child process in which no file may grow
// beyond `limit` bytes (0: no limit). With SIGXFSZ ignored, a write past the limit fails with
// EFBIG, as a write on a full disk fails with ENOSPC, in the system itself, below every buffer
// of Qt. A child of root runs as "nobody", so that the modes of files and folders hold for it
// as for a user. The text that `write` returns comes back through a pipe; an empty optional
// text means the child did not end normally (the test fails then).
inline QString RunWithFileSizeLimit(qint64 limit, const std::function<QString()>& write)
{
    const ChildEnd end = RunInChild(write, [limit] {
        ::signal(SIGXFSZ, SIG_IGN);
        if (limit > 0) {
            const rlimit size{rlim_t(limit), rlim_t(limit)};
            ::setrlimit(RLIMIT_FSIZE, &size);
        }
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
    });
    EXPECT_TRUE(end.endedNormally()) << "the child process did not end normally";
    return end.text;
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
