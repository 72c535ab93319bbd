#include "admin/database_jobs.h"

#include "platform/FileWrites.h"
#include "platform/JetDatabaseFolder.h"
#include "platform/PageCache.h"
#include "platform/Paths.h"

#include "shell/conversions.h"
#include "shell/database_files.h"
#include "shell/database_open.h"

#include <QFileInfo>
#include <optional>

using namespace DatabaseFiles;

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

QString withSeparator(const QString& folder)
{
    if (folder.isEmpty() || isSeparator(folder.back()))
        return folder;
    return folder + QLatin1Char('\\');
}

void report(const JobProgress& progress, const QString& text)
{
    if (progress)
        progress(text);
}

FileJobResult failed(int number, const QString& text)
{
    return {FileJobResult::Outcome::Failed, number, text};
}

FileJobResult fileError(const QString& what, const QString& path)
{
    return failed(DatabaseFiles::kErrFileAccess, QStringLiteral("Die Datei %1 kann nicht %2 werden.").arg(path, what));
}

// A step at the backup's place failed: the backup is named with the file system's reason, since
// the clerk has to act there (a stick that is full or write-protected), not at the database.
FileJobResult backupError(const QString& what, const QString& backup, const FileStep& step)
{
    if (!step.why().isEmpty())
        return failed(DatabaseFiles::kErrFileAccess, step.why());
    return failed(DatabaseFiles::kErrFileAccess, QStringLiteral("Die Sicherungsdatei %1 kann nicht %2 werden: %3")
                                                     .arg(backup, what, FileWrites::failureOf(step.error()).text));
}

// The database alone, or another copy holds it. A lock file that cannot be opened (a
// read-only folder) says nothing about other copies; the file steps then fail on their own.
bool takeAlone(ExclusiveLock& lock)
{
    return lock.tryExclusive() || !lock.fileOpen();
}

// Closes the database, takes it alone and clears the scratch place; the result of a refusal.
std::optional<FileJobResult> takeAloneAndClearScratch(jet::Database& db, ExclusiveLock& lock,
                                                      const DatabaseNames& names, const JobProgress& progress,
                                                      const QString& closing)
{
    report(progress, closing);
    db.Close();
    if (!takeAlone(lock))
        return FileJobResult{FileJobResult::Outcome::InUse};
    report(progress, QStringLiteral("Löschen der Hilfsdatei"));
    if (!removeDatabaseFiles(names.scratch))
        return fileError(QStringLiteral("gelöscht"), names.scratch);
    return std::nullopt;
}

} // namespace

QString DatabaseBaseName(const QString& databasePath)
{
    return Paths::splitFileName(databasePath).stem;
}

QString BackupFileName(const QString& bakRoot, const QString& databasePath)
{
    const QString root = bakRoot.isEmpty() ? QStringLiteral("\\") : withSeparator(bakRoot);
    return root + DatabaseBaseName(databasePath) + QStringLiteral("_bak.mdb");
}

QString ArchiveFileName(const QString& rootDirectory, const QString& dateText)
{
    return withSeparator(rootDirectory) + QStringLiteral("QV") + dateText.mid(0, 2) + dateText.mid(3, 2)
         + dateText.right(2) + QStringLiteral(".mdb");
}

QString NameTooLongText(const QString& path)
{
    return QStringLiteral("Der Pfad ist zu lang: die Datei %1 könnte nicht wieder geöffnet werden.").arg(path);
}

double ArchiveLimit(const QString& dateText)
{
    return DateFromText(dateText) + 0.5 / 86400.0;
}

ArchiveResult ArchiveFuellings(jet::Database& db, ExclusiveLock& lock, const QString& databasePath,
                               const QString& archivePath, double limit, const std::function<bool()>& reopen,
                               const JobProgress& progress)
{
    using Outcome = ArchiveResult::Outcome;
    if (sameFile(archivePath, databasePath))
        return {Outcome::Failed, 0, kErrPermissionDenied,
                QStringLiteral("Die Auslagerungsdatenbank %1 ist die Datenbank selbst.").arg(archivePath)};
    if (!takeAlone(lock))
        return {Outcome::InUse};
    // held alone from before the copy until the delete has committed
    const struct SharedAgain {
        ExclusiveLock& lock;
        ~SharedAgain() { lock.downgrade(); }
    } sharedAgain{lock};

    report(progress, QStringLiteral("Löschen der Datenbank ") + archivePath);
    if (!removeDatabaseFiles(archivePath))
        return {Outcome::Failed, 0, kErrPermissionDenied,
                QStringLiteral("Die Datei %1 kann nicht gelöscht werden.").arg(archivePath)};

    report(progress, QStringLiteral("Kopieren der Datenbank"));
    db.Close();
    QString notice;
    const bool copied = CopyDatabaseFile(databasePath, archivePath, {}, &notice);

    report(progress, QStringLiteral("Öffnen der Datenbank"));
    if (!reopen() || !db.isOpen())
        return {Outcome::ReopenFailed};
    if (!copied)
        return {Outcome::CopyFailed};

    // the fuellings go only when the archive holds them, and all of them or none
    report(progress, QStringLiteral("Löschen der Tankdaten"));
    // deleting half of a large table changes pages all over its indexes: with the everyday
    // cache each of them is read again and again (ten times the time at ten million fuellings)
    const LargerPageCache cache(db);
    try {
        db.BeginTrans();
        db.Execute(QStringLiteral("DELETE FROM Tankdaten WHERE Datum < ?"), {limit});
        const int deleted = db.RecordsAffected();
        db.CommitTrans();
        return {Outcome::Done, deleted, 0, {}, notice};
    } catch (const jet::Error& e) {
        if (db.inTransaction())
            db.Rollback();
        return {Outcome::Failed, 0, e.number(), e.description()};
    }
}

FileJobResult BackupDatabase(jet::Database& db, ExclusiveLock& lock, const DatabaseNames& names,
                             const JobProgress& progress)
{
    if (const std::optional<FileJobResult> refused =
            takeAloneAndClearScratch(db, lock, names, progress, QStringLiteral("Schließen der Datenbank")))
        return *refused;

    // The compacted copy first: until it is complete, no name changes. It is made in a folder
    // of the program's own beside the database and goes from there straight to the
    // database's name: no name another user can put a link under is written through on the
    // way, or becomes the database.
    report(progress, QStringLiteral("Kompaktieren der Datenbank"));
    const jet::PrivateFolder place(names.database);
    FileJobResult done;
    try {
        if (!place.made())
            throw place.failure();
        // the database stays exactly as private as it was, and so does every copy of it
        done.notice = LookNotGivenText(compactDatabase(names.database, place.file()), names.database);
    } catch (const jet::Error& e) {
        return failed(e.number(), e.description());
    }
    place.filled();

    report(progress, QStringLiteral("Umbenennen der Sicherungsdatei"));
    // the old backup waits beside its name until the new one is in place
    const QString oldBackup = names.backup + QStringLiteral(".alt");
    const bool hadBackup = QFileInfo::exists(names.backup);
    const auto putOldBackupBack = [&] {
        if (hadBackup)
            moveDatabaseAside(oldBackup, names.backup);
    };
    if (hadBackup) {
        if (const FileStep aside = moveDatabaseAside(names.backup, oldBackup); !aside)
            return backupError(QStringLiteral("umbenannt"), names.backup, aside);
    }
    // The database is kept under the backup's name as well (a second name, or a copy where the
    // backup's disk gives none) and stays under its own until the compacted copy takes that
    // name in one step: a hard end at any moment leaves the database under its name, whole.
    const FileStep kept = keepDatabaseAside(names.database, names.backup);
    if (!kept) {
        putOldBackupBack();
        if (kept.error() == EBUSY)
            return FileJobResult{FileJobResult::Outcome::InUse};
        return backupError(QStringLiteral("angelegt"), names.backup, kept);
    }
    if (!replaceDatabaseWith(names.database, place.file())) {
        // the compacted copy could not take the database's name: the database never left it,
        // only its other name goes, and the old backup comes back
        putDatabaseBack(names.backup, names.database);
        putOldBackupBack();
        return fileError(QStringLiteral("umbenannt"), names.database);
    }

    report(progress, QStringLiteral("Löschen der alten Sicherungsdatei"));
    // a leftover old backup is only a file too many; the new names stand
    if (hadBackup)
        removeDatabaseFiles(oldBackup);
    // a backup copied onto another drive (a stick) may be open to other users there than the
    // database was
    const QString backupNotice = LookNotGivenText(kept.given(), names.backup);
    done.notice = done.notice.isEmpty() ? backupNotice : WithNotice(done.notice, backupNotice);
    return done;
}

FileJobResult RestoreDatabase(jet::Database& db, ExclusiveLock& lock, const DatabaseNames& names,
                              const JobProgress& progress)
{
    if (const std::optional<FileJobResult> refused =
            takeAloneAndClearScratch(db, lock, names, progress, QStringLiteral("Schließen der Tabellen")))
        return *refused;

    report(progress, QStringLiteral("Umbenennen der Datenbank"));
    // The backup's copy is made first, beside the database and with its look: a copy that would
    // shut somebody out is refused before the database is touched. Only the complete copy has
    // the database kept under the scratch name as well, and takes its name in one step: a hard
    // end at any moment leaves a database under its name. The backup is copied, not moved: it
    // stays usable for the next restore.
    const jet::FileLook look = jet::FileLook::of(names.database);
    std::optional<FileStep> aside;
    FileJobResult done;
    const bool copied = CopyDatabaseFile(names.backup, names.database, look, &done.notice, [&] {
        aside = DatabaseFiles::keepDatabaseAside(names.database, names.scratch);
        return bool(*aside);
    });
    if (copied)
        return done;
    if (aside && !*aside) {
        if (aside->error() == EBUSY)
            return FileJobResult{FileJobResult::Outcome::InUse};
        return aside->why().isEmpty() ? fileError(QStringLiteral("umbenannt"), names.database)
                                      : failed(DatabaseFiles::kErrFileAccess, aside->why());
    }
    FileJobResult result{FileJobResult::Outcome::Reported};
    if (aside && !DatabaseFiles::putDatabaseBack(names.scratch, names.database))
        result.databaseAt = names.scratch;
    return result;
}
