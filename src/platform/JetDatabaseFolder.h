#pragma once
#include "platform/JetError.h"

#include <QByteArray>
#include <QString>
#include <functional>

struct stat;

namespace jet {

// A folder of this program's own (mode 0700), made beside a database file that SQLite is to
// make by name: a copy, a compacted copy. SQLite makes the file and its journals in it and
// the finished file is then renamed into place, which replaces the name itself (a link there
// is replaced, never followed). So no other user who may write the target's folder can put
// a link or a file under any name SQLite makes on the way.
//
// SQLite reaches the folder through the descriptor this object holds open, never through
// the folder's name: another user who renames the folder and puts something else under its
// name changes nothing either. What is left in the folder goes with the object.
//
// A file system that keeps no Unix owner and mode (an exFAT, FAT or NTFS stick, a Windows share
// without Unix extensions) shows every folder with one fixed owner and mode, whatever was asked.
// It cannot tell one user from another, so there is nobody to keep out: the folder is taken
// there as it shows itself. A folder that is not taken is removed at once.
class PrivateFolder {
public:
    // Makes the folder in the folder of besideFile; the file in it takes besideFile's name.
    explicit PrivateFolder(const QString& besideFile) : PrivateFolder(besideFile, true) {}
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    bool made() const { return folder_ >= 0; }
    // The system's error number when no folder could be made.
    int error() const { return error_; }
    // That error as the engine's error for the file.
    Error failure() const;

    // The file's name as SQLite and the calls below (openName ...) are given it: through the
    // held folder.
    QString file() const;
    // The file's name as others see it, while the folder is still under the name it was made with.
    QString shownFile() const;

    // Says that the file is complete and is about to be put in place (see setWatch).
    void filled() const;
    // Renames the file to target; replace false: not over anything at target (EEXIST then).
    // 0 or the system's error number.
    int putAt(const QString& target, bool replace) const;

    // 0 when a folder of the program's own can be made beside file, else the system's error
    // number: the try of a copy's target before the copy is made.
    static int tryBeside(const QString& file);

    // What a test sees of the folders made (it may act at each moment as another user would).
    enum class Step {
        Made,     // the folder is made, nothing is in it yet
        Filled,   // the file is complete, not yet in place
    };
    using Watch = std::function<void(const QString& folderPath, Step step)>;
    static Watch setWatch(Watch watch);

    // How the file system shows the folders and files made here (a test stands in for one that
    // shows a fixed owner and mode); an empty one shows them as they are. Returns the previous one.
    using Shown = std::function<void(struct stat& st)>;
    static Shown setShown(Shown shown);

private:
    PrivateFolder(const QString& besideFile, bool watched);

    int parent_ = -1;     // the target's folder, as it was when the folder was made in it
    int folder_ = -1;     // the folder itself
    quint64 held_ = 0;    // its number in the names through it (file())
    QByteArray madeAs_;   // its name in the target's folder
    QString parentPath_;
    QString fileName_;
    int error_ = 0;
};

// A file's name as PrivateFolder::file() gives it reaches the file through the folder held,
// not through /proc (a machine may lack it), for as long as the folder is held; any other
// name is taken as it is. The system's calls for such names (no link followed where a name is
// looked at):
int openName(const QString& path, int flags, unsigned mode = 0);   // the descriptor, or -1 and errno
int renameName(const QString& from, const QString& to);            // 0 or the system's error number
int statName(const QString& path, struct stat& st);                // 0 or the system's error number
int removeName(const QString& path);                               // 0 or the system's error number

// The engine's error for a system error number of a file operation on path.
Error fileSystemError(int systemError, const QString& path);

namespace detail {
// The name of the VFS every connection of the program runs on (see JetDatabaseFolder.cpp).
const char* programVfs();
} // namespace detail

} // namespace jet
