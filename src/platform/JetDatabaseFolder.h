#pragma once
#include "platform/JetError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>
#include <sys/types.h>

struct stat;

namespace jet {

// What a file that takes the place of another, or is a copy of another, is given of that one
// before it is put in place: its permission bits (never its set-id or sticky bits), its group
// and its access ACL. So a database stays exactly as private as it was, and no copy of it can
// be read by more users than the database itself.
struct FileLook {
    // The look of the file path names now (a link followed); none when there is none. Where
    // the file lies on a file system that keeps no owners and modes, what it shows may be the
    // mount's and not the file's own: a new file then takes none of the bits it does not have
    // already, and keeps its own group.
    static FileLook of(const QString& path);

    // What the file's own group may do (rwx as the three lowest bits): with an ACL its group
    // entry as far as the ACL's mask lets it through, else the group's permission bits.
    mode_t groupRights() const;

    bool known = false;
    bool exact = false;        // the bits, the group and the ACL are the file's own
    mode_t permissions = 0;    // 0777 at most; with an ACL the group's bits are the ACL's mask
    uid_t owner = 0;
    gid_t group = 0;
    // The access ACL as the system keeps it ("system.posix_acl_access"); empty where the file
    // has none beyond its permission bits.
    QByteArray acl;
};

// A user or a group named in an ACL.
struct NamedAccess {
    bool group = false;
    quint32 id = 0;
    bool operator==(const NamedAccess&) const = default;
};

// What became of a look given to a file.
struct LookGiven {
    // The system's error that kept the file from its permission bits, on a file system that
    // keeps them; 0 when they were given (or the file system keeps none).
    int error = 0;
    // The group could not be given: this user is not in it. The file keeps its own group then,
    // and its group has no rights on it, so that no other group reaches it. Only told where
    // the group had rights on the file it stands for.
    bool groupRefused = false;
    gid_t group = 0;           // the group that was to be given
    // The file system of the new file keeps owners and modes but takes no ACL: the users and
    // groups the ACL named, and that had rights, have none on the new file. It is given no
    // more than the owner's, its group's and the others' bits.
    std::vector<NamedAccess> accessLost;
    // The file system of the new file keeps no owners and modes (an exFAT or FAT stick, a
    // Windows share): who may read the file is what its mount shows for every file. Those who
    // could read the file it stands for and cannot read the new one are in accessLost (its
    // owner, its group, the users and groups its ACL named); those who can read the new file
    // and could not read that one are in accessGained, or openToAll where every user can;
    // closedToOthers where every user could read that one and not every user can read this one.
    bool keepsNoModes = false;
    std::vector<NamedAccess> accessGained;
    bool openToAll = false;
    bool closedToOthers = false;
};

// A folder of this program's own (mode 0700), made beside a database file that SQLite is to
// make by name: a copy, a compacted copy. SQLite makes the file and its journals in it and
// the finished file is then renamed into place, which replaces the name itself (a link there
// is replaced, never followed). So no other user who may write the target's folder can put
// a link or a file under any name SQLite makes on the way.
//
// SQLite reaches the folder through the descriptor this object holds open, never through
// the folder's name: another user who renames the folder and puts something else under its
// name changes nothing either. What the copy left in the folder (the file, SQLite's journals
// of it) goes with the object, and nothing else.
//
// The folder is given mode 0700 through the descriptor the program works with, and only then
// looked at; what is in it is looked at last. Where the file system keeps owners and modes (its
// type says so, or a file made in the folder shows each mode it is given), only a folder that
// then shows as this user's and open to nobody else is taken, and only while it is empty:
// nobody else can put anything into it from then on, whoever put it under the name. Neither
// the type nor what the program's own descriptors show can be arranged by another user. A file
// system that keeps no Unix owner and mode (an exFAT, FAT or NTFS stick, a Windows share
// without Unix extensions) shows every folder with one fixed owner and mode, whatever was
// asked. It cannot tell one user from another, so there is nobody to keep out: the folder is
// taken there as it shows itself. A folder that is not taken is removed at once.
//
// A copy of the program ended hard (kill -9, a power cut) leaves its folder behind, with a
// nearly whole copy of a database in it. Each folder is held (flock) for as long as it is in
// use and carries a mark of the program's own; the next folder made beside it removes what
// carries the mark and nobody holds, never one that another running copy holds.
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

    // Gives the file the look of another (FileLook), on its descriptor, before it is put in
    // place or renamed anywhere.
    LookGiven giveLook(const FileLook& look) const;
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
        Named,    // the folder has its name, nothing is looked at yet
        Made,     // the folder is made, nothing is in it yet
        Filled,   // the file is complete, not yet in place
    };
    using Watch = std::function<void(const QString& folderPath, Step step)>;
    static Watch setWatch(Watch watch);

    // How the file system shows the folders and files made here (a test stands in for one that
    // shows a fixed owner and mode); an empty one shows them as they are. Returns the previous one.
    using Shown = std::function<void(struct stat& st)>;
    static Shown setShown(Shown shown);
    // The type of the file system the folders are made on, as statfs gives it (f_type), and
    // of the files a look is taken of, for what is open as fd; a test stands in for another
    // type. An empty one gives the real type. Returns the previous one.
    using ShownType = std::function<long(int fd, long type)>;
    static ShownType setShownType(ShownType shown);
    // Whether the file systems the files are made on take an ACL (a test stands in for one that
    // keeps modes but takes no ACL, as ext4 mounted with "noacl"); an empty one leaves it to
    // the system. Returns the previous one.
    using TakesAcl = std::function<bool()>;
    static TakesAcl setTakesAcl(TakesAcl takes);
    // Whether the file systems the looks are taken on answer when an ACL is read (a test stands
    // in for one that answers "not supported", as NTFS through ntfs-3g does); an empty one
    // leaves it to the system. Returns the previous one.
    using ReadsAcl = std::function<bool()>;
    static ReadsAcl setReadsAcl(ReadsAcl reads);

private:
    PrivateFolder(const QString& besideFile, bool watched);

    int parent_ = -1;     // the target's folder, as it was when the folder was made in it
    int folder_ = -1;     // the folder itself
    quint64 held_ = 0;    // its number in the names through it (file())
    QByteArray madeAs_;   // its name in the target's folder
    QString parentPath_;
    QString fileName_;
    int error_ = 0;
    bool keepsModes_ = false;   // the file system keeps owners and modes
    QString shownParent_;       // the target's folder as the user knows it (see shownName)
};

// A file's name as PrivateFolder::file() gives it reaches the file through the folder held,
// not through /proc (a machine may lack it), for as long as the folder is held; any other
// name is taken as it is. The system's calls for such names (no link followed where a name is
// looked at):
int openName(const QString& path, int flags, unsigned mode = 0);   // the descriptor, or -1 and errno
int renameName(const QString& from, const QString& to);            // 0 or the system's error number
int statName(const QString& path, struct stat& st);                // 0 or the system's error number
int removeName(const QString& path);                               // 0 or the system's error number

// A name as the user knows it: a name through a folder the program holds is the name in the
// folder the held one was made in (the name the file made there is about to take); any other
// name as it is. What a message says never names the program's own folders.
QString shownName(const QString& path);

// The engine's error for a system error number of a file operation on path.
Error fileSystemError(int systemError, const QString& path);

namespace detail {
// The name of the VFS every connection of the program runs on (see JetDatabaseFolder.cpp).
// The first call makes the engine's settings for the whole process, before the engine
// starts: whatever reaches the engine calls this first.
const char* programVfs();
// The settings the engine did not take because something had started it before (each also
// told on the standard error output); empty when all were taken.
QStringList refusedEngineSettings();
} // namespace detail

} // namespace jet
