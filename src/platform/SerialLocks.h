#pragma once
#include <QString>
#include <QStringList>

// The lock files by which the programs of a Linux machine keep each other off a serial device:
// "LCK..ttyS0" in /var/lock, made by Qt's serial port, minicom, lockdev and the like while they
// hold the device. Between copies of this program the kernel's lock on the device itself
// decides (SerialLine); these files only tell what other programs hold. A file stays where it
// lies: one whose program ended hard is stale, and the folder is sticky, so a clerk could not
// remove another user's file anyway. What counts is whether a running program holds it:
// - a file locked with flock is held (Qt and this program lock theirs for as long as they
//   hold the device; the kernel lets go at any end of the process);
// - a file in Qt's layout (pid, program, host on lines of their own) that nobody locks is
//   stale, whatever process its number names today;
// - a file that names only a process (minicom, lockdev, UUCP) is held while that process runs.
// An empty or unreadable file names nobody and is stale.
namespace SerialLocks {

// The folders a lock file of a device is looked for in, the machine's own unless a test set
// others (an empty list restores them). Returns the folders set before.
QStringList SetLockFolders(const QStringList& folders);

// The names other programs give the lock file of device (its real path): "LCK..pts_3" as Qt
// names /dev/pts/3, "LCK..3" as minicom and lockdev name it.
QStringList LockFileNames(const QString& device);

// Whether a program that is still running holds the lock file at path (see above).
bool HeldByLiveProgram(const QString& path);

// The lock file this copy holds on a device while it uses it, in Qt's layout, so that other
// programs keep off it. Taking it may fail without harm (no folder it may write, a stale file
// of another user in the way): the lock on the device keeps other copies off in any case.
class DeviceLockFile {
public:
    DeviceLockFile() = default;
    ~DeviceLockFile() { release(); }
    DeviceLockFile(const DeviceLockFile&) = delete;
    DeviceLockFile& operator=(const DeviceLockFile&) = delete;

    // False when a running program holds a lock file of device (the device is in use);
    // otherwise the device's file is this copy's where it could be made.
    bool take(const QString& device);
    // Removes the file this copy made; nothing when it made none.
    void release();
    // The file this copy holds; empty when none.
    QString path() const { return path_; }

private:
    int fd_ = -1;
    QString path_;
};

} // namespace SerialLocks
