#pragma once
#include <QString>
#include <memory>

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

// Who may read the file after a write. Keep leaves its mode as it was (a new file gets the
// usual one); OwnerOnly makes it readable and writable by its owner alone, for a file that
// holds a secret. No reader ever sees the new content under the old mode.
enum class Access { Keep, OwnerOnly };

// Writes key=value into the section, creating section and file as needed. The new file is
// written beside the old one and takes its place only when whole (FileWrites). Returns false
// when the file cannot be written (or the old one not read); the file then stays as it was.
// The read and the write run under the file's Lock (below): another copy's write of any key
// cannot come between them and put back a value this one has just stored.
bool writeString(const QString& section, const QString& key, const QString& value,
                 const QString& path, Access access = Access::Keep);

// One read and write of the file that no other process may come between (a counter read,
// raised and stored back): an exclusive flock on "<path>.lck" beside the file, which every
// user of the installation can lock. A write puts a new file in the old one's place, so the
// file's own inode could not carry the lock across it. The constructor waits up to
// patienceMs for another holder; held() is false when that was not enough or when the lock
// file cannot be made (the caller decides whether to go on unprotected). A Lock taken while
// this process already holds the file's lock is held at once and leaves it to the outer one.
class Lock {
public:
    explicit Lock(const QString& path, int patienceMs = 10000);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    bool held() const { return held_; }

private:
    std::unique_ptr<ExclusiveLock> lock_;
    QString key_;   // the file as this process's holders know it; empty for a nested Lock
    bool held_ = false;
};

} // namespace IniFile
