#pragma once
#include <QDeadlineTimer>
#include <QString>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class ExclusiveLock;

// Private-profile files as the program has always kept its settings: sections and keys
// ignore case, values are read with the blanks around them dropped, a write replaces or
// adds one line and keeps every other line of the file as it was. Files are CP1252 with
// CR LF. Nothing is cached: each call reads (and a write rewrites) the file.
namespace IniFile {

// Returns the value, cut to maxChars - 1 characters; a missing file, section or key and an
// empty value give the default (also cut). Surrounding quotes of a quoted value are dropped.
QString getString(const QString& section, const QString& key, const QString& defaultValue,
                  const QString& path, int maxChars = 80);

// The maxChars of a setting that names a file or a folder, where every cut value would name
// another file: a path the system takes (fewer than PATH_MAX bytes, so fewer than PATH_MAX
// characters) comes back whole, and a longer value still comes back longer than any such path.
inline constexpr int kPathChars = PATH_MAX + 1;
// Whether the system takes the path (fewer than PATH_MAX bytes as a file name), so that a
// setting naming it comes back whole.
bool isWholePath(const QString& path);

// Who may read the file after a write. Keep gives every user and group the rights the file
// gave them (its owner, group, mode and ACL; a write that cannot is refused), and a file made
// anew the database's look, so that every clerk who may write the database may write it
// (see FileWrites::setDatabaseLookSource); OwnerOnly makes it readable and writable by its
// owner alone, for a file that holds a secret. No reader ever sees the new content under the
// old mode.
enum class Access { Keep, OwnerOnly };

// Why a write of the file failed.
struct WriteFailure {
    bool heldElsewhere = false;   // another holder (another copy of the program) kept its Lock
    QString reason;               // otherwise the German reason: "Der Datenträger ist voll" ...
    QString folder;               // the folder that the reason is about; empty when the reason names its file
};

// Writes key=value into the section, creating section and file as needed. The new file is
// written beside the old one and takes its place only when whole (FileWrites). Returns false
// when the file cannot be written (or the old one not read); the file then stays as it was.
// The read and the write run under the file's Lock (below): another copy's write of any key
// cannot come between them and put back a value this one has just stored. Nothing is ever
// written without it: when the Lock cannot be had, the write fails. The Action the write
// belongs to learns why a write failed.
bool writeString(const QString& section, const QString& key, const QString& value,
                 const QString& path, Access access = Access::Keep);

// How long a Lock waits for another holder unless told otherwise.
inline constexpr int kLockPatienceMs = 10000;

// One read and write of the file that no other process may come between (a counter read,
// raised and stored back): an exclusive flock on "<path>.lck" beside the file, which every
// user of the installation can lock. A write puts a new file in the old one's place, so the
// file's own inode could not carry the lock across it. The constructor waits up to
// patienceMs for another holder; held() is false when that was not enough or when the lock
// file cannot be made, and failure() says which. A Lock taken while this process already
// holds the file's lock is held at once and leaves it to the outer one. Inside an Action the
// lock is the action's (see there).
class Lock {
public:
    explicit Lock(const QString& path, int patienceMs = kLockPatienceMs);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    bool held() const { return held_; }
    // Why the lock is not held.
    const WriteFailure& failure() const { return failure_; }

private:
    std::unique_ptr<ExclusiveLock> lock_;
    QString key_;   // the file as this process's holders know it; empty when another holds it for us
    bool held_ = false;
    WriteFailure failure_;
};

// The settings writes of one action of the user (a window that closes, a dialog's "OK"),
// made by this thread while the Action lives. The file's Lock is waited for once, at the
// action's first write of the file, and kept until the action ends, so that another copy
// holding it costs one wait, not one per key; when it could not be had, every further write
// of the file in the action fails at once. An Action begun inside another shares the outer
// one's locks; a failed write is told to the innermost action, which alone reports it.
class Action {
public:
    // waiting is told true when a write of the action begins to wait for another holder,
    // false when the wait is over.
    explicit Action(std::function<void(bool waiting)> waiting = {});
    ~Action();
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

    // Gives the locks back now (before the user is asked or told anything, so that no other
    // copy waits meanwhile); a later write of the action waits for its lock again.
    void release();
    // The first write of the action that failed, and why; empty while none failed.
    const std::optional<WriteFailure>& failure() const { return failure_; }

private:
    friend class Lock;
    friend bool writeString(const QString&, const QString&, const QString&, const QString&, Access);

    std::function<void(bool)> waiting_;
    std::map<QString, std::unique_ptr<ExclusiveLock>> locks_;   // the files whose lock the action holds
    std::map<QString, WriteFailure> refused_;                  // the files whose lock it could not have
    std::optional<WriteFailure> failure_;
};

// Between two tries of a Lock that another holder keeps: pauses a moment and says whether to
// try again before the deadline; pauses counts the pauses of this wait before this one. The
// real one sleeps a few milliseconds until the deadline has passed.
using LockPause = std::function<bool(const QDeadlineTimer& deadline, int pauses)>;
// Replaces the pause (tests: no test waits on the clock); an empty one restores the real one.
// Returns the one in use before.
LockPause setLockPause(LockPause pause);

} // namespace IniFile
