#pragma once
#include "platform/JetError.h"
#include "platform/JetFileLook.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>
#include <sys/types.h>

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
    explicit PrivateFolder(const QString& besideFile) : PrivateFolder(besideFile, Watched::Yes) {}
    // Watched::No: a folder for a moment, which neither sweeps what copies ended hard left nor
    // shows itself to a test's watch (a try of the place, a side file of the engine's).
    enum class Watched { No, Yes };
    PrivateFolder(const QString& besideFile, Watched watched);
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
    // place or renamed anywhere. Where owners and modes are kept, every user and group gets on
    // it the rights the look gives them, whoever makes it (giveSharedLook); a file that would
    // shut somebody out all the same is refused (LookGiven::refused) and must not be put in place.
    LookGiven giveLook(const FileLook& look) const;
    // Says that the file is complete and is about to be put in place (see setWatch).
    void filled() const;
    // Renames the file to target; replace false: not over anything at target (EEXIST then),
    // also where the file system cannot refuse in the rename itself (see placeAt). 0 or the
    // system's error number.
    int putAt(const QString& target, bool replace) const;
    // Puts the file at target only where nothing is, without ever replacing what is there:
    // by a rename that refuses to replace, else by a second name (the first then taken away).
    // 0, EEXIST where something is there, ENOTSUP where the file system takes neither way
    // (nothing is changed then), or the system's error number.
    int placeAt(const QString& target) const;

    // A job that lets the database wait in the folder while a new file takes its name notes
    // there where the waiting file goes next (DatabaseFiles::DatabaseAside). A folder with a note
    // is never swept: it is left to whoever holds the database alone next (leftBeside), who
    // finishes or takes back the job. 0 or the system's error number.
    int writeNote(const QString& text) const;
    // What the note says; empty without one.
    QString note() const;
    // The folder stays with all that is in it when this object goes: what waits in it could not
    // be put anywhere else, and the next start takes it up.
    void keep() const { kept_ = true; }
    // The folders beside besideFile that a job ended hard left with a note, that nobody holds and
    // that are this user's open to nobody else (where owners and modes are kept; on a disk that
    // keeps none every such folder): each one held now, its file() named as a new folder's, and
    // removed with all that is in it when its object goes (unless keep()). Costs one reading of
    // the folder.
    static std::vector<std::unique_ptr<PrivateFolder>> leftBeside(const QString& besideFile);

    // 0 when a folder of the program's own can be made beside file, else the system's error
    // number: the try of a copy's target before the copy is made.
    static int tryBeside(const QString& file);

    // What a test sees of the folders made (it may act at each moment as another user would).
    enum class Step {
        Named,    // the folder has its name, nothing is looked at yet
        Made,     // the folder is made, nothing is in it yet
        Filled,   // the file is complete, not yet in place
        // a side file of the engine's (log, shared memory, journal) is made, open to its maker
        // alone, and has no look yet: the path is the name it is to have, which it may not have
        // yet (it may have none); sideFileBeingMade() gives its descriptor
        SideFileMade,
        // a side file found under its name is open (or was looked at where it cannot be
        // opened), and nothing is judged yet: the path is its name
        SideFileFound,
        // a file kept for all clerks is made anew, open to its maker alone, and has no look
        // yet: the path is the name it is to have, which it may not have yet
        KeptFileMade,
        // a side file found is refused as one this copy would make anew but for another copy
        // that has the database open (the copy steps back from the database and comes again):
        // the path is its name
        SideFileLeftForOthers,
    };
    using Watch = std::function<void(const QString& folderPath, Step step)>;
    static Watch setWatch(Watch watch);
    // The descriptor of the side file being made, while the watch sees Step::SideFileMade; -1
    // at any other moment.
    static int sideFileBeingMade();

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
    // The calls by which a file is put at a name only where nothing is, which a file system
    // may refuse: a file without a name (O_TMPFILE), a rename that refuses to replace
    // (RENAME_NOREPLACE), a second name (a hard link). A test stands in for a file system that
    // refuses one (an exFAT stick refuses all three): the system's error to refuse the call
    // with, 0 to let it through. An empty one leaves it to the system. Returns the previous one.
    // SideFileFound: the open of a side file found under its name, which a test refuses as the
    // system refuses another clerk's file this user may not open (yet).
    enum class Call { NamelessFile, RenameNoReplace, SecondName, SideFileFound };
    using Refuses = std::function<int(Call call)>;
    static Refuses setRefuses(Refuses refuses);
    // What the file systems the looks are taken on answer when the ACL of a file (as it stats)
    // is read (a test stands in for one that answers "not supported", EOPNOTSUPP, as NTFS
    // through ntfs-3g does, or for one that fails): the system's error to answer with, 0 to
    // read it. An empty one leaves it to the system. Returns the previous one.
    using ReadsAcl = std::function<int(const struct stat& file)>;
    static ReadsAcl setReadsAcl(ReadsAcl reads);

private:
    // a folder a job left (leftBeside), held open as folder
    PrivateFolder(const QString& besideFile, int parent, int folder, QByteArray name, bool keepsModes);

    int parent_ = -1;     // the target's folder, as it was when the folder was made in it
    int folder_ = -1;     // the folder itself
    quint64 held_ = 0;    // its number in the names through it (file())
    QByteArray madeAs_;   // its name in the target's folder
    QString parentPath_;
    QString fileName_;
    int error_ = 0;
    bool keepsModes_ = false;   // the file system keeps owners and modes
    QString shownParent_;       // the target's folder as the user knows it (see shownName)
    mutable bool kept_ = false;
};

// A file's name as PrivateFolder::file() gives it reaches the file through the folder held,
// not through /proc (a machine may lack it), for as long as the folder is held; any other
// name is taken as it is. The system's calls for such names (no link followed where a name is
// looked at):
int openName(const QString& path, int flags, unsigned mode = 0);   // the descriptor, or -1 and errno
int renameName(const QString& from, const QString& to);            // 0 or the system's error number
int statName(const QString& path, struct stat& st);                // 0 or the system's error number
int removeName(const QString& path);                               // 0 or the system's error number
int linkName(const QString& file, const QString& name);            // a second name: 0 or the system's error number

// A name as the user knows it: a name through a folder the program holds is the name in the
// folder the held one was made in (the name the file made there is about to take); any other
// name as it is. What a message says never names the program's own folders.
QString shownName(const QString& path);

// The engine's error for a system error number of a file operation on path.
Error fileSystemError(int systemError, const QString& path);
// The engine's error for a look that could not be given to the file at path (LookGiven::error):
// the users and groups a file that another user made would have shut out (kRightsNotGiven),
// else the system's error.
Error lookError(const LookGiven& given, const QString& path);

} // namespace jet
