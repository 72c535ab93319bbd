#pragma once
#include "platform/FileWrites.h"

#include <QString>
#include <optional>
#include <sys/types.h>

// Opens a file at a name the program makes itself (the log and the fuel-data files of a fetch,
// the protocol file, the journals, the hand-over file, the system file, the lock files).
// Such names lie in folders that other users of the installation may write, so whatever they
// put under the name is taken only when it is what the program would have made there: never
// a link (the file it names would be written or read instead), never a FIFO or a device (the
// open would wait for good), and, but for a lock file, never a file with a second name (a
// hard link to somebody's file). A file to be written is cut to nothing only after it has
// passed: a hard link must not be emptied on the way to its refusal.
// A file the user picked in a dialog is the user's choice: it is read through a link and
// under any of its names, but it too is only a regular file, so that no open waits.
// The files written here are kept for all clerks: one made anew is made open to its maker
// alone and given the database's look before anything is written into it (see
// FileWrites::setDatabaseLookSource); one that is there keeps its look, whoever writes it.
namespace PlainFile {

enum class Access {
    Read,      // an existing file, read
    Rewrite,   // made when missing, else written from the start (emptied once it passed)
    Make,      // made, as Rewrite makes it; refused (EEXIST) where anything is under the name
    Lock,      // read only and locked; a lock file may have other names (nothing is written)
    ReadPicked,   // a file the user picked, read: a link followed, other names taken
};

// Why a name was not taken.
enum class Refusal {
    None,
    Link,        // a symbolic link
    Folder,      // a folder
    NotPlain,    // a FIFO, a device or a socket
    MoreNames,   // a file with more than one name
    System,      // the system refused (a missing file or folder, no right): see error
    Look,        // made anew, it could not be given the database's look (and was removed)
};

struct Opened {
    int fd = -1;
    Refusal refusal = Refusal::None;
    int error = 0;   // errno of a refusal by the system
    // The file's owner where the system refused this user a file of another one's.
    std::optional<uid_t> owner;
    QString lookText;   // why the look could not be given (Look), naming the file
    bool ok() const { return fd >= 0; }
    // Refused for what is under the name, not by the system.
    bool notPlain() const
    {
        return refusal != Refusal::None && refusal != Refusal::System && refusal != Refusal::Look;
    }
    // The reason says more than the system's error: what is under the name, whose file it is,
    // or why it could not be made.
    bool saysWhy() const { return notPlain() || refusal == Refusal::Look || owner.has_value(); }
    // The reason in German, for the file's own message.
    QString reason() const;
};

// The descriptor (close-on-exec, blocking again) or why there is none. createFlags adds
// O_CREAT / O_EXCL to a lock file's open, made with mode.
Opened open(const QString& path, Access access, int createFlags = 0, mode_t mode = 0666);

// The same, handed to file (which then closes it); file keeps path as its name. Rewrite opens
// it for writing without buffering, so that what is written is on the system at once.
Opened open(FileWrites::TargetFile& file, const QString& path, Access access);

// The whole of a file read through open(path, Read): its bytes, or the refusal.
// The descriptor is closed again: opened tells only why a file was not read.
struct Contents {
    Opened opened;
    QByteArray bytes;
    bool read = false;
    bool ok() const { return read; }
};
Contents readAll(const QString& path);

} // namespace PlainFile
