#pragma once
#include "platform/JetDatabaseFolder.h"

#include <QString>
#include <QStringList>
#include <cerrno>
#include <functional>
#include <memory>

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

// A closed database that waits in a folder of the program's own beside it while a complete
// new file takes its name, and only then goes to its other name (the backup, the scratch file)
// by one rename. At no moment does that other name name the file under the database's name:
// a booking made after the job never reaches it. Where the disk gives a second name the
// database waits as one and never leaves its name; where it gives none it is moved there (a
// rename on the same disk, never a copy), and for that moment no file is under its name. The
// folder notes where the file goes next: a job ended hard at any step is finished or taken
// back by the next start or job (SettleLeftJobs).
class DatabaseAside {
public:
    DatabaseAside(QString database, QString destination);
    ~DatabaseAside();
    DatabaseAside(const DatabaseAside&) = delete;
    DatabaseAside& operator=(const DatabaseAside&) = delete;

    // Lets the database wait: what its log holds is written into it (Operations::emptyLog); a
    // log the engine cannot write into it (the database cannot be opened) waits beside it. Its
    // engine files go, and the file is given a second name in the folder or moved there. EBUSY
    // (FileStep::error) when another connection holds the database; nothing is changed then.
    FileStep keep();
    // The new file has the database's name: the waiting file goes to the destination (its log
    // first), replacing what was there in one step; across drives through a copy.
    FileStep finish();
    // The new file could not take the database's name, or the job cannot finish: the waiting
    // file goes back under the database's name (replacing a new file there), with its log.
    FileStep putBack();
    // Where the database lies when putBack failed (its folder is kept for the next start).
    QString lyingAt() const;

private:
    QString database_;
    QString destination_;
    std::unique_ptr<jet::PrivateFolder> place_;
};

// What a job ended hard may have left beside the database, judged by a look that costs a few
// file states, also while other copies use the database: no database under its name, its log
// missing (every copy that used the database leaves one, a job takes it away), a second name
// of it, or an old backup under another name (names: the backup and scratch names the caller
// knows).
bool JobMayHaveLeft(const QString& database, const QStringList& names);
// Puts what jobs ended hard left beside the database where a finished or an unbegun job would
// have left it, with every booking made before the job: a database or its log waiting in a
// folder of a job's own, no database under its name, an old backup (".alt") without a backup,
// the backup's or the scratch name on the database's own file with its log there. Only while
// the database is held alone; a folder of another user's, or a step that fails, is left as it
// is (the database's own name is taken up first).
void SettleLeftJobs(const QString& database, const QStringList& names);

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
