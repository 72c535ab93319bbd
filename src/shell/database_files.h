#pragma once
#include "platform/JetDatabaseFolder.h"

#include <QString>
#include <cerrno>
#include <functional>

// Moving, replacing and removing closed database files. SQLite keeps its log ("-wal") and
// shared memory ("-shm", "-journal") beside a database; these helpers take them along or
// leave none behind, or a stale log would be applied to the wrong file.
//
// Every file operation goes through one table of primitives, so that a test can make any
// single step fail and look at what the caller leaves behind.
namespace DatabaseFiles {

// The warning when the settings name no backup or scratch file for a database step.
inline const QString kNoBackupFileName = QStringLiteral(
    "Kein Name für Sicherungsdatei angegeben, Setzen Sie sich mit dem Systemadministrator in Verbindung");
// The warning when the backup the settings name does not exist.
inline const QString kNoBackupFile = QStringLiteral("Kein Sicherungsdatei vorhanden");
// The report after the backup was put in the database's place: where the old database lies
// now, and that the program ends.
QString RestoredFromBackupText(const QString& scratch, const QString& backup);
// Where the database lies when it could not be put back under its own name.
QString DatabaseLiesAtText(const QString& path);
// What a job tells when the file it put at path could not be given all of the look of the file
// it stands for: its group, because the user is not in that group (the file is left to its
// owner alone then), or the users and groups its ACL named, because the file's disk takes no
// ACL, or, on a disk that keeps no owners and modes, who can no longer read it, who can read or
// change it now and whether the user himself can no longer change it; empty when there is
// nothing to tell. The job itself has succeeded.
QString LookNotGivenText(const jet::LookGiven& given, const QString& path);
// A job's message with what it has to tell besides (LookNotGivenText) as a line of its own.
QString WithNotice(const QString& text, const QString& notice);

// The engine's error for a file that cannot be moved or removed.
inline constexpr int kErrFileAccess = 75;

// What a step on a file came to: done, or the system's error number (errno) that stopped it,
// so that a failure can say why ("Der Datenträger ist voll"). A step done by a copy to another
// drive says what became of the look the copy was given (LookNotGivenText); a rename keeps the
// file's own and has nothing to tell.
class FileStep {
public:
    FileStep() = default;
    // why: what the failure says in place of the system's reason, where it has more to say
    // (jet::lookError)
    static FileStep failed(int systemError, QString why = {})
    {
        FileStep step(systemError != 0 ? systemError : EIO);
        step.why_ = std::move(why);
        return step;
    }
    static FileStep copied(jet::LookGiven given)
    {
        FileStep step;
        step.given_ = std::move(given);
        return step;
    }
    explicit operator bool() const { return error_ == 0; }
    int error() const { return error_; }
    const jet::LookGiven& given() const { return given_; }
    const QString& why() const { return why_; }

private:
    explicit FileStep(int error) : error_(error) {}
    int error_ = 0;
    QString why_;
    jet::LookGiven given_;
};

struct Operations {
    // Renames a file in one step, replacing the target; across drives through a copy.
    std::function<FileStep(const QString& from, const QString& to)> rename;
    // Removes a file; true when it is gone (also when it was never there).
    std::function<bool(const QString& path)> remove;
    // A compacted copy of the closed database at source into target, with the rights the source
    // gives every user and group (throws jet::Error, kRightsNotGiven where it cannot).
    std::function<jet::LookGiven(const QString& source, const QString& target)> compact;
    // Gives a file a second name where nothing is under it; 0 or the system's error (EPERM and
    // the like on a disk that gives none).
    std::function<int(const QString& file, const QString& name)> secondName;
    // Writes what the log of the closed database holds into the database and empties the log,
    // under the engine's locks (jet::EmptyLog): 0, EBUSY or the system's error.
    std::function<int(const QString& database)> emptyLog;
};

// The real operations.
Operations realOperations();
// Replaces the operations (tests); returns the ones in use before. An empty member keeps the
// real operation.
Operations setOperations(Operations ops);
// The operations in use.
const Operations& operations();

// Removes the database file and its companions. False when the database file is still there.
bool removeDatabaseFiles(const QString& path);

// Moves a closed database to another name, replacing whatever was there, with its log so
// that committed work the log still holds stays with it. Across drives the file is copied and
// the source deleted only then, so the file is never lost on the way.
FileStep moveDatabaseAside(const QString& from, const QString& to);

// Keeps a closed database under another name as well, replacing whatever was there, while it
// stays under its own name until a file that replaces it in one step takes that name: a hard end
// at any moment leaves the database under its name, whole. What its log holds is written into
// it first (Operations::emptyLog); a log the engine cannot write into it (the database cannot be
// opened) goes along as a copy. The database goes as a second name of it; a disk that gives none
// (a FAT or exFAT stick, NTFS through ntfs-3g, the other name on another drive) takes a copy
// (copyBeside). No side file is ever given a second name. EBUSY (FileStep::error) when another
// connection holds the database; nothing is changed then.
FileStep keepDatabaseAside(const QString& from, const QString& to);
// Gives up the other name of a database kept aside (keepDatabaseAside) that still lies under its
// own name, with a log that went there, which goes back first where the database's own is gone;
// a database no longer under its name (moved by an earlier version) is moved back.
FileStep putDatabaseBack(const QString& aside, const QString& name);

// Puts a complete replacement (a compacted copy) in place of a database in one step: the
// old file goes only when the replacement has fully taken its name. What the old file's log
// holds is written into it first, so that a hard end before the rename leaves it whole; a log
// that cannot be emptied so stops the step (EBUSY, or the system's error) with nothing changed.
FileStep replaceDatabaseWith(const QString& database, const QString& replacement);

// What a rename does when the two names lie on different drives: the file is copied into a
// folder of the program's own beside the target, given the rights the source gives every user
// and group, as a rename would keep them, put in place from there, and the source goes only then
// (tests take this road on one drive, as for a stick). A copy that would shut somebody out of
// it is not put in place, and the failure says why (FileStep::why).
FileStep moveAcrossDrives(const QString& from, const QString& to);
// The copy of moveAcrossDrives, with the source left where it is: a copy of the closed file at
// from under the name to (replacing whatever is there in one step), made in a folder of the
// program's own beside it and given the rights from gives every user and group first.
FileStep copyBeside(const QString& from, const QString& to);

// A compacted copy of the closed database at source into target, through the operations.
jet::LookGiven compactDatabase(const QString& source, const QString& target);

// True when both paths name the same file (or, while one is missing, the same path).
bool sameFile(const QString& a, const QString& b);

} // namespace DatabaseFiles
