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

// A step on a file failed: the file is named with the file system's reason (a medium that is
// full or write-protected), or with what the step has to say. named: "Die Datei ..." and the like.
FileJobResult stepFailed(const QString& named, const QString& what, const FileStep& step)
{
    if (!step.why().isEmpty())
        return failed(DatabaseFiles::kErrFileAccess, step.why());
    return failed(DatabaseFiles::kErrFileAccess, QStringLiteral("%1 kann nicht %2 werden: %3")
                                                     .arg(named, what, FileWrites::failureOf(step.error()).text));
}

// A step at the backup's place failed: the backup is named, since the clerk has to act there
// (a stick that is full or write-protected), not at the database.
FileJobResult backupError(const QString& what, const QString& backup, const FileStep& step)
{
    return stepFailed(QStringLiteral("Die Sicherungsdatei ") + backup, what, step);
}

FileJobResult placeError(const QString& what, const QString& path, const FileStep& step)
{
    return stepFailed(QStringLiteral("Die Datei ") + path, what, step);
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
    // a job ended hard is finished or taken back first, so that nothing of it is left after this one
    SettleLeftJobs(names.database, {names.backup, names.scratch});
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
    // The database waits in a folder of the program's own beside it while the compacted copy
    // takes its name in one step, and only then becomes the backup, replacing the old one in one
    // step: the backup's name never names the database's file, and a hard end at any moment
    // leaves a job the next start finishes or takes back.
    DatabaseAside aside(names.database, names.backup);
    if (const FileStep kept = aside.keep(); !kept) {
        if (kept.error() == EBUSY)
            return FileJobResult{FileJobResult::Outcome::InUse};
        return placeError(QStringLiteral("umbenannt"), names.database, kept);
    }
    // A failing step puts the database back under its name. Where that fails too, a file is
    // under its name all the same (the database or its compacted copy, which holds all of it)
    // unless the disk gives no second names: only then is the clerk told where it lies.
    const auto back = [&](FileJobResult result) {
        if (!aside.putBack() && !QFileInfo::exists(names.database))
            result.databaseAt = aside.lyingAt();
        return result;
    };
    if (!replaceDatabaseWith(names.database, place.file()))
        return back(fileError(QStringLiteral("umbenannt"), names.database));

    report(progress, QStringLiteral("Löschen der alten Sicherungsdatei"));
    // the backup's place may take no file (a stick that is full or write-protected): the
    // database as it was goes back to its name, the old backup stays
    const FileStep placed = aside.finish();
    if (!placed)
        return back(backupError(QStringLiteral("angelegt"), names.backup, placed));
    // a backup copied onto another drive (a stick) may be open to other users there than the
    // database was
    const QString backupNotice = LookNotGivenText(placed.given(), names.backup);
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
    // the database wait in a folder of the program's own beside it while the copy takes its name
    // in one step; then the database becomes the scratch file. The scratch name never names the
    // database's file, and a hard end at any moment leaves a job the next start finishes or takes
    // back. The backup is copied, not moved: it stays usable for the next restore.
    const jet::FileLook look = jet::FileLook::of(names.database);
    DatabaseAside aside(names.database, names.scratch);
    std::optional<FileStep> kept;
    FileJobResult done;
    const bool copied = CopyDatabaseFile(names.backup, names.database, look, &done.notice, [&] {
        kept = aside.keep();
        return bool(*kept);
    });
    if (copied) {
        const FileStep placed = aside.finish();
        if (placed)
            return done;
        // the scratch name takes no file (a medium that is full or write-protected): the
        // database goes back under its name; where it cannot, the clerk is told where it lies
        FileJobResult result = placeError(QStringLiteral("angelegt"), names.scratch, placed);
        if (!aside.putBack())
            result.databaseAt = aside.lyingAt();
        return result;
    }
    if (kept && !*kept) {
        if (kept->error() == EBUSY)
            return FileJobResult{FileJobResult::Outcome::InUse};
        return placeError(QStringLiteral("umbenannt"), names.database, *kept);
    }
    FileJobResult result{FileJobResult::Outcome::Reported};
    // the copy never took the database's name: where the database is not back under it, it waits
    if (kept && !aside.putBack() && !QFileInfo::exists(names.database))
        result.databaseAt = aside.lyingAt();
    return result;
}
