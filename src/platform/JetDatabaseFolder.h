#pragma once
#include "platform/JetError.h"

#include <QByteArray>
#include <QString>
#include <functional>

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

    // The file's name as SQLite and rename(2) are given it (through the held folder).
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

private:
    PrivateFolder(const QString& besideFile, bool watched);

    int parent_ = -1;     // the target's folder, as it was when the folder was made in it
    int folder_ = -1;     // the folder itself
    QByteArray madeAs_;   // its name in the target's folder
    QString parentPath_;
    QString fileName_;
    int error_ = 0;
};

// The engine's error for a system error number of a file operation on path.
Error fileSystemError(int systemError, const QString& path);

namespace detail {
// The name of the VFS every connection of the program runs on (see JetDatabaseFolder.cpp).
const char* programVfs();
} // namespace detail

} // namespace jet
