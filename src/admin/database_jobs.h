#pragma once
#include "platform/ExclusiveLock.h"
#include "platform/JetDatabase.h"

#include <QString>
#include <functional>

// The file-level jobs of the administration on the one database of the installation:
// archiving old fuellings, backup, restore. Each works on a closed or reopened database
// and never leaves the installation without a database file at its path.

// Names ------------------------------------------------------------------------------

// The database's base name: the file's own name (after the last "\" or "/") up to its
// first "."; a name without "." is the whole base name. A dot in a folder's name stays in
// the folder: "/home/max.mustermann/Quorvel.MDB" gives "Quorvel".
QString DatabaseBaseName(const QString& databasePath);

// The backup database as configured: DBBakRoot (a "\" added when it ends in no separator;
// empty stays empty, which names the root of the current drive) & base name & "_bak.mdb".
QString BackupFileName(const QString& bakRoot, const QString& databasePath);

// The archive: RootDirectory (a "\" added when missing) & "QV" & dd & mm & yy & ".mdb",
// taken from the characters of the date text dd.mm.yyyy.
QString ArchiveFileName(const QString& rootDirectory, const QString& dateText);

// What the clerk is told when a database file would be made under a name past the database
// engine's own limit (jet::Database::takesName), so that it could never be opened again: the
// place is refused before anything is made or stored.
QString NameTooLongText(const QString& path);

// The first moment that stays when fuellings up to the given day are archived (the day
// "dd.mm.yyyy" at 00:00:00 plus one second), as a day serial. Stored times are whole
// seconds, so the limit lies half a second before that second: everything stamped up to
// 00:00:00 of the day goes, 00:00:01 stays, whatever the rounding of the stored numbers.
double ArchiveLimit(const QString& dateText);

// Progress texts for the window's message line.
using JobProgress = std::function<void(const QString& text)>;

// Archive -----------------------------------------------------------------------------

struct ArchiveResult {
    enum class Outcome {
        Done,          // archive written, old fuellings deleted
        InUse,         // another copy of the program has the database open; nothing done
        CopyFailed,    // the copy reported its own failure; the database is open again, nothing deleted
        ReopenFailed,  // the database could not be opened again (the program ends)
        Failed,        // errorNumber / errorText: nothing deleted
    };
    Outcome outcome = Outcome::Done;
    int deleted = 0;
    int errorNumber = 0;
    QString errorText;
    // What an archive that is done has to tell besides, as a line of its message: the archive
    // could not be given all of the database's look (DatabaseFiles::LookNotGivenText).
    QString notice;
};

// The error number of a file that cannot be touched (its message names other users).
constexpr int kErrPermissionDenied = 70;

// Takes the database alone through lock (another copy could book fuellings between the copy
// and the delete, and they would be in neither file), copies the database at databasePath
// (open as db) to archivePath, replacing an older archive, reopens it through reopen (which
// makes db the open database again; false when that failed) and deletes in one transaction
// the fuellings before `limit`. The lock goes back to shared use at the end.
ArchiveResult ArchiveFuellings(jet::Database& db, ExclusiveLock& lock, const QString& databasePath,
                               const QString& archivePath, double limit, const std::function<bool()>& reopen,
                               const JobProgress& progress = {});

// Backup and restore ---------------------------------------------------------------------

struct DatabaseNames {
    QString database; // the database file
    QString backup;   // the backup database
    QString scratch;  // the transit file (DBScratchName)
};

struct FileJobResult {
    enum class Outcome {
        Done,
        InUse,     // another copy of the program has the database open; no file changed
        Reported,  // failed, and the failing copy has shown its own message
        Failed,    // errorNumber / errorText
    };
    Outcome outcome = Outcome::Done;
    int errorNumber = 0;
    QString errorText;
    // Set when a failed step could not be taken back either: the database file lies under
    // this name now and no file is at the database's path. The user must be told where.
    QString databaseAt;
    // What a job that is done has to tell besides, as a line of its message: the database's
    // look (its group, its ACL's named users) could not all be given to the file that took its
    // place (DatabaseFiles::LookNotGivenText).
    QString notice;
};

// Closes db, takes the database alone through lock, finishes or takes back a job ended hard
// (DatabaseFiles::SettleLeftJobs), clears the scratch name and makes a compacted copy in a
// folder of the program's own beside the database (jet::PrivateFolder), giving every user and
// group the rights the database gives them, whoever runs the backup; a copy that would shut
// somebody out fails the backup before any name changes. Only when that copy is complete does
// the database wait beside it (DatabaseFiles::DatabaseAside, what its log held written into it)
// while the copy takes the database's name in one step; then it replaces the old backup in one
// step. The backup's name never names the database's file; a hard end at any step leaves a job
// the next start finishes or takes back. A failing step puts the database back under its name
// and leaves the old backup as it was.
// InUse also where another connection holds the database by the engine's locks.
FileJobResult BackupDatabase(jet::Database& db, ExclusiveLock& lock, const DatabaseNames& names,
                             const JobProgress& progress = {});

// Closes db, takes the database alone (finishing or taking back a job ended hard) and copies the
// backup (which stays as it was) beside the database, giving every user and group the rights the
// database gives them; only the complete copy has the database wait beside it
// (DatabaseFiles::DatabaseAside) while the copy takes its name, and then become the scratch
// file. A copy that would shut somebody out is refused with the database untouched; one that
// fails once the database waits puts it back under its name.
FileJobResult RestoreDatabase(jet::Database& db, ExclusiveLock& lock, const DatabaseNames& names,
                              const JobProgress& progress = {});
