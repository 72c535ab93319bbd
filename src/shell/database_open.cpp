#include "shell/database_open.h"
#include "shell/BusyCursor.h"
#include "shell/database_files.h"

#include "platform/FileSystems.h"
#include "platform/FileWrites.h"
#include "platform/JetDatabase.h"
#include "platform/JetDatabaseFolder.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "platform/Terminate.h"
#include "shell/ini_access.h"
#include "shell/shell_state.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using DatabaseFiles::moveDatabaseAside;
using DatabaseFiles::removeDatabaseFiles;
using DatabaseFiles::replaceDatabaseWith;
using DatabaseFiles::kErrFileAccess;
using DatabaseFiles::sameFile;

const QString kInUseElsewhere = QStringLiteral(
    "Die Datenbank wird von einer anderen Programmkopie benutzt. Das Programm wird nun beendet");
const QString kInUseAtAnotherComputer = QStringLiteral(
    "Die Datenbank wird bereits an einem anderen Arbeitsplatz verwendet. Mehrere Computer können eine Datenbank "
    "nicht gemeinsam benutzen. Das Programm wird nun beendet");

QString settingPath(const QString& key)
{
    const QString stored = ReadIniPath(QStringLiteral("Quorvel"), key, QString());
    return Paths::resolveIn(stored, Paths::folderOf(Shell::IniFilePath));
}

// "DBScratchName" as a path. A scratch name that names the database itself is no scratch name:
// clearing the scratch place would delete the very file that is to be repaired or set aside.
QString scratchPathFor(const QString& databasePath)
{
    const QString scratch = settingPath(QStringLiteral("DBScratchName"));
    return scratch.isEmpty() || sameFile(scratch, databasePath) ? QString() : scratch;
}

// The code of an engine error as a box shows it. A name past the engine's limit also says so in
// the engine's words: the file and its folder may well be there, and the number alone does not
// tell the clerk what is wrong. So do the rights of a file that keep a user out or that a copy
// could not be given, and a file beside the source that the program does not use or that a clerk
// who may only read it lacks: the clerk has to know which file, whose, and what he needs.
QString engineCode(int number, const QString& description = {})
{
    const QString code = QString::number(number);
    if (number == jet::kPathNotValid)
        return code + QLatin1Char(' ') + jet::standardDescription(number);
    if (number == jet::kRightsNotGiven || number == jet::kNoReadPermission || number == jet::kSideFileNotUsed
        || (number == jet::kDiskFull && !description.isEmpty()))
        return code + QLatin1Char(' ') + description;
    return code;
}

[[noreturn]] void warnAndEnd(const QString& text)
{
    Prompt::message(text, Prompt::Icon::Warning);
    Terminate::End(0);
}

// Nothing can be made or replaced on a medium nobody can write (a stick or a CD mounted
// read-only): neither the files beside the database that a clerk's start makes, nor the backup's
// copy. The clerk is told what holds him up, and offered nothing.
[[noreturn]] void endOnReadOnlyMedium(const QString& path)
{
    const QString code = QStringLiteral("%1 %2").arg(jet::kReadOnly).arg(jet::standardDescription(jet::kReadOnly));
    warnAndEnd(QStringLiteral("Fehler beim Öffnen der Datenbank, Code: %1\rDer Datenträger, auf dem die Datenbank %2 "
                              "liegt, ist schreibgeschützt. Das Programm wird nun beendet")
                   .arg(code, path));
}

// Opens the database into db. The engine finds a file that is no database at
// all; damage further in is found by SQLite's quick check, which reports it as the
// engine's error for a damaged file as well. Returns 0 or the engine's error number;
// description: the engine's words for it.
int openDatabase(jet::Database& db, const QString& path, QString* description = nullptr)
{
    db.Close();
    try {
        db = Shell::WorkgroupWorkspace.OpenDatabase(path);
        if (db.scalar(QStringLiteral("PRAGMA quick_check(1)")).toString() != QLatin1String("ok"))
            throw jet::Error::fromNumber(jet::kDamagedFile);
        return 0;
    } catch (const jet::Error& e) {
        db.Close();
        if (description)
            *description = e.description();
        return e.number();
    }
}

// The names a job of an earlier version may have left the database under.
QStringList jobNames(const QString& path)
{
    return {settingPath(QStringLiteral("DBBakName")), scratchPathFor(path)};
}

// A pack, a restore or a repair ended hard is finished or taken back before the database is
// opened, without asking: the clerk finds the database under its name with every booking. Only
// a copy that holds the database alone judges what it finds (another running copy's job holds
// it alone to its end); a start with nothing to look at costs a few file states.
void settleLeftJobs(const QString& path)
{
    const QStringList names = jobNames(path);
    if (!DatabaseFiles::JobMayHaveLeft(path, names) || !Shell::DatabaseLock.tryExclusive())
        return;
    DatabaseFiles::SettleLeftJobs(path, names);
    Shell::DatabaseLock.downgrade();
}

// Replacing the file under another running copy would lose what that copy writes.
void requireSoleUse()
{
    if (!Shell::DatabaseLock.tryExclusive())
        warnAndEnd(kInUseElsewhere);
}

// The backup file named in the settings, or the end of the program with a warning.
QString requireBackupFile()
{
    const QString backup = settingPath(QStringLiteral("DBBakName"));
    if (backup.isEmpty())
        warnAndEnd(DatabaseFiles::kNoBackupFileName);
    if (!QFileInfo(backup).isFile())
        warnAndEnd(DatabaseFiles::kNoBackupFile);
    return backup;
}

[[noreturn]] void reportRestoreAndEnd(const QString& scratch, const QString& backup, const QString& notice)
{
    Prompt::message(DatabaseFiles::WithNotice(DatabaseFiles::RestoredFromBackupText(scratch, backup), notice),
                    Prompt::Icon::None, Prompt::kAppTitle);
    Terminate::End(0);
}

// The backup is copied beside the database and, once the copy is complete and has the look of
// the database it replaces, the database waits in a folder of the program's own beside it while
// the copy takes its name in one step, and then becomes the scratch file
// (DatabaseFiles::DatabaseAside); the backup itself stays. A copy that would shut somebody out is
// refused before the database is touched, and one that fails once the database waits puts it
// back under its own name.
// True only when the backup's copy is the database now; notice: what the restore has to tell
// besides.
bool putBackupInPlace(const QString& path, const QString& scratch, const QString& backup, QString& notice)
{
    const bool setAside = QFileInfo::exists(path);
    const jet::FileLook look = jet::FileLook::of(path);
    DatabaseFiles::DatabaseAside aside(path, scratch);
    std::optional<DatabaseFiles::FileStep> kept;
    const auto setDatabaseAside = [&] {
        if (!setAside)
            return true;
        kept = aside.keep();
        return bool(*kept);
    };
    if (CopyDatabaseFile(backup, path, look, &notice, setDatabaseAside)) {
        if (!setAside)
            return true;
        const DatabaseFiles::FileStep placed = aside.finish();
        if (placed)
            return true;
        // the scratch name takes no file (a medium that is full or write-protected): the database
        // goes back under its name
        if (!aside.putBack())
            Prompt::message(DatabaseFiles::DatabaseLiesAtText(aside.lyingAt()), Prompt::Icon::Critical);
        throw jet::Error(kErrFileAccess, QStringLiteral("Die Datei %1 kann nicht angelegt werden: %2")
                                             .arg(scratch, FileWrites::failureOf(placed.error()).text));
    }
    // another connection holds the database by the engine's locks: its log is in use
    if (kept && kept->error() == EBUSY)
        warnAndEnd(kInUseElsewhere);
    if (kept && !*kept)
        throw jet::Error(kErrFileAccess, kept->why().isEmpty()
                                             ? QStringLiteral("Die Datei %1 kann nicht nach %2 verschoben werden: %3")
                                                   .arg(path, scratch, FileWrites::failureOf(kept->error()).text)
                                             : kept->why());
    if (kept && !aside.putBack() && !QFileInfo::exists(path))
        Prompt::message(DatabaseFiles::DatabaseLiesAtText(aside.lyingAt()), Prompt::Icon::Critical);
    return false;
}

[[noreturn]] void restoreAfterOpenFailure(jet::Database& db, const QString& path, int errorNumber)
{
    if (!Prompt::askYesNo(QStringLiteral("Fehler beim Öffnen der Datenbank, Code: ") + engineCode(errorNumber)
                          + QStringLiteral("\rWollen Sie die Sicherungskopie einlesen?")))
        Terminate::End(0);
    const QString backup = requireBackupFile();
    requireSoleUse();
    BusyCursor busy;
    db.Close();
    // nothing of a job ended hard is left after this one
    DatabaseFiles::SettleLeftJobs(path, jobNames(path));
    // with no database file there is nothing to set aside, and no scratch name is needed
    QString scratch;
    const bool setAside = QFileInfo::exists(path);
    if (setAside) {
        scratch = scratchPathFor(path);
        if (scratch.isEmpty()) {
            busy.done();
            warnAndEnd(DatabaseFiles::kNoBackupFileName);
        }
    }
    QString notice;
    const bool restored = putBackupInPlace(path, scratch, backup, notice);
    busy.done();
    if (!restored)
        Terminate::End(0);
    if (setAside)
        reportRestoreAndEnd(scratch, backup, notice);
    // A restore cut short (a crash after the database was set aside, before the backup's copy
    // took its place) leaves no file at the database's name and the database from before
    // under the scratch name: the clerk is told that it lies there. With no such file, the
    // current database is the backup's copy at the database's place.
    const QString earlier = scratchPathFor(path);
    reportRestoreAndEnd(!earlier.isEmpty() && QFileInfo(earlier).isFile() ? earlier : path, backup, notice);
}

// compactedAtScratch: the repair made its compacted copy but could not put it in place. That
// copy holds everything of the damaged file that can still be read, so it stays where the
// final message says the current database lies, and the backup's copy replaces the damaged
// file only once it is complete.
[[noreturn]] void restoreAfterFailedRepair(jet::Database& db, const QString& path, const QString& scratch, bool compactedAtScratch)
{
    const QString backup = requireBackupFile();
    BusyCursor busy;
    db.Close();
    QString notice;
    const bool restored = compactedAtScratch ? CopyDatabaseFile(backup, path, jet::FileLook::of(path), &notice)
                                             : putBackupInPlace(path, scratch, backup, notice);
    busy.done();
    if (!restored)
        Terminate::End(0);
    reportRestoreAndEnd(scratch, backup, notice);
}

// The compaction of a repair. The compacted copy is made in a folder of the program's own
// beside the database and goes from there to the database's name, so that no name another
// user can put a link under is written through or becomes the database; it has the rights the
// damaged file gives every user and group before it goes anywhere. A complete copy that could not
// take the database's place is kept at the scratch name (true then); a half-written one goes
// with the folder. notice: what the repair has to tell besides; refused: why no copy was made
// where the copy could not be given the rights the database gives every user and group.
bool compactInPlace(const QString& path, const QString& scratch, QString& notice, QString& refused)
{
    const jet::PrivateFolder place(path);
    jet::LookGiven given;
    try {
        if (!place.made())
            return false;
        given = jet::CompactDatabase(path, place.file());
    } catch (const jet::Error& e) {
        if (e.number() == jet::kRightsNotGiven)
            refused = e.description();
        return false;
    }
    struct stat made {};
    if (jet::statName(place.file(), made) != 0 || !S_ISREG(made.st_mode))
        return false;
    notice = DatabaseFiles::LookNotGivenText(given, path);
    place.filled();
    return !replaceDatabaseWith(path, place.file()) && moveDatabaseAside(place.file(), scratch);
}

int repairDatabase(jet::Database& db, const QString& path)
{
    if (!Prompt::askYesNo(QStringLiteral("Die Datenbank ist fehlerhaft. Soll sie repariert werden?"))) {
        db.Close();
        return -1;
    }
    const QString scratch = scratchPathFor(path);
    if (scratch.isEmpty())
        warnAndEnd(DatabaseFiles::kNoBackupFileName);
    requireSoleUse();
    db.Close();
    DatabaseFiles::SettleLeftJobs(path, jobNames(path));

    // Failures from here on are judged only by reopening the database. The damaged file
    // is replaced only by a complete compacted copy; otherwise it stays as it was.
    removeDatabaseFiles(scratch);
    QString notice;
    QString refused;
    const bool keptAtScratch = compactInPlace(path, scratch, notice, refused);
    // the damaged file stays as it was: neither a repair nor the backup's copy, which would take
    // its place the same way, may shut out anybody the database lets in
    if (!refused.isEmpty())
        warnAndEnd(refused);

    if (openDatabase(db, path) == 0) {
        db.Close();
        warnAndEnd(DatabaseFiles::WithNotice(QStringLiteral("Die Datenbank wurde repariert, das Programm wird nun beendet"),
                                             notice));
    }
    if (!Prompt::askYesNo(QStringLiteral("Der Reparaturversuch ist fehlgeschlagen. Soll die Sicherungskopie eingelesen werden?")))
        Terminate::End(0);
    restoreAfterFailedRepair(db, path, scratch, keptAtScratch);
}

} // namespace

int OpenDatabaseWithRecovery(jet::Database& db, const QString& databasePath)
{
    // This copy reopening the database it holds (an archive closes and reopens it) keeps its
    // lock: held alone, the database stays alone until the job is done.
    const bool ownLock = Shell::DatabaseLock.mode() != ExclusiveLock::Mode::None
                      && Shell::DatabaseLock.lockFilePath() == ExclusiveLock::lockFileFor(databasePath);
    if (!ownLock) {
        Shell::DatabaseLock = ExclusiveLock(databasePath, ExclusiveLock::Guards::Database);
        if (!Shell::DatabaseLock.lockShared()) {
            if (FileSystems::onReadOnlyMedium(databasePath))
                endOnReadOnlyMedium(databasePath);
            // without the lock no other copy could tell that this one works on the database
            // a clerk who may only read the database is told that a clerk who may change it
            // has to start first, as for the engine's files beside it
            if (Shell::DatabaseLock.missingForReader())
                warnAndEnd(Shell::DatabaseLock.openRefusal());
            if (!Shell::DatabaseLock.fileOpen())
                warnAndEnd(QStringLiteral("Die Sperrdatei %1 kann nicht geöffnet werden, ohne sie wäre die Datenbank nicht "
                                          "vor anderen Programmkopien geschützt. Das Programm wird nun beendet")
                               .arg(Shell::DatabaseLock.lockFilePath()));
            // a copy that holds the database alone is replacing or archiving it right now
            warnAndEnd(kInUseElsewhere);
        }
    }

    if (!ownLock)
        settleLeftJobs(databasePath);
    QString description;
    const int error = openDatabase(db, databasePath, &description);
    if (error == 0)
        return 0;
    // A file beside the database that the program does not use (another user's log it may not
    // take, a link, a FIFO, a folder), or one that is missing and that a clerk who may only
    // read the database may not make, is no fault of the database, nor are rights of the
    // database that keep this user out: the backup would only set the bookings since it aside.
    // The clerk is told which file it is and whose.
    if (error == jet::kNoReadPermission)
        warnAndEnd(description);
    // a database the engine cannot open for change on a write-protected medium (a packed one,
    // without its log) needs what nobody can make there
    if (error != jet::kDamagedFile && FileSystems::onReadOnlyMedium(databasePath))
        endOnReadOnlyMedium(databasePath);
    if (error == jet::kSideFileNotUsed)
        warnAndEnd(description);
    // a database on a network file system is held by one copy alone (see jet::Database::open)
    if (error == jet::kFileInUse && FileSystems::onNetwork(databasePath))
        warnAndEnd(kInUseAtAnotherComputer);
    if (error == jet::kDamagedFile)
        return repairDatabase(db, databasePath);
    restoreAfterOpenFailure(db, databasePath, error);
}

bool CopyDatabaseFile(const QString& source, const QString& target, const jet::FileLook& look, QString* notice,
                      const std::function<bool()>& beforePlacing)
{
    // Q and K carry the engine's error numbers, Z the system's
    const auto fail = [](char kind, int code, const QString& description = {}) {
        Prompt::message(QStringLiteral("Fehler beim Erstellen der Datenbankkopie\rCode: ") + QLatin1Char(kind)
                            + (kind == 'Z' ? QString::number(code) : engineCode(code, description)),
                        Prompt::Icon::None, Prompt::kAppTitle);
        return false;
    };
    // the open database on a network file system lets no second connection read it: the copy
    // is made through the connection that holds it
    const auto told = [&](const jet::LookGiven& given) {
        if (notice)
            *notice = DatabaseFiles::LookNotGivenText(given, target);
        return true;
    };
    // a copy refused for room names the medium the clerk has to make room on
    const auto fullMedium = [&](const jet::Error& e) {
        return e.number() == jet::kDiskFull
                   ? QStringLiteral("Die Datei %1 kann nicht angelegt werden: Der Datenträger ist voll").arg(target)
                   : e.description();
    };
    // what the caller does before the copy takes the target's name; its refusal ends the copy
    struct NotPlaced {};
    std::function<void()> placing;
    if (beforePlacing)
        placing = [&] {
            if (!beforePlacing())
                throw NotPlaced{};
        };
    if (Shell::MainDatabase.heldAlone() && sameFile(source, Shell::MainDatabase.name())) {
        try {
            return told(Shell::MainDatabase.CopyTo(target, look, placing, DatabaseFiles::operations().remove));
        } catch (const NotPlaced&) {
            return false;
        } catch (const jet::Error& e) {
            return fail('K', e.number(), fullMedium(e));
        }
    }
    jet::Database db;
    try {
        // only read: a backup on write-protected storage must be usable as well
        db = jet::Database::openReadOnly(source, Shell::WorkgroupWorkspace.userName());
    } catch (const jet::Error& e) {
        return fail('Q', e.number(), e.description());
    }
    // The target is tried before the copy is made: the copy is made in a folder of the
    // program's own beside it, and what is under the name must be a file the copy may
    // replace. Never through a link (the copy replaces the name itself), never waiting for
    // the other end of a FIFO, and nothing is made under the name here.
    if (const int code = jet::PrivateFolder::tryBeside(target)) {
        db.Close();
        return fail('Z', code);
    }
    const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno != ELOOP && errno != ENOENT) {
        const int code = errno;
        db.Close();
        return fail('Z', code);
    }
    if (fd >= 0)
        ::close(fd);
    jet::LookGiven given;
    try {
        given = db.CopyTo(target, look, placing, DatabaseFiles::operations().remove);
    } catch (const NotPlaced&) {
        db.Close();
        return false;
    } catch (const jet::Error& e) {
        db.Close();
        return fail('K', e.number(), fullMedium(e));
    }
    db.Close();
    return told(given);
}
