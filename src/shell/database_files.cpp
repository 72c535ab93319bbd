#include "shell/database_files.h"

#include "platform/FileWrites.h"
#include "platform/JetDatabase.h"
#include "platform/JetDatabaseFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace DatabaseFiles {

namespace {

const char* const kCompanions[] = {"-wal", "-shm", "-journal"};

// A byte copy of the file at from as a new file at to, written through to the disk. 0 or the
// system's error number.
int copyFile(const QString& from, const QString& to)
{
    QFile source;
    QFile target;
    const int in = jet::openName(from, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    if (!source.open(in, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(in);
        return EIO;
    }
    const int out = jet::openName(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0)
        return errno;
    if (!target.open(out, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(out);
        return EIO;
    }
    // a write that stops short without a reason of its own found no more room
    const auto writeFailure = [] { return errno != 0 ? errno : ENOSPC; };
    constexpr qint64 kPiece = 1 << 20;
    for (;;) {
        const QByteArray piece = source.read(kPiece);
        if (source.error() != QFileDevice::NoError)
            return EIO;
        if (piece.isEmpty())
            return FileWrites::sync(target) ? 0 : writeFailure();
        if (!FileWrites::write(target, piece))
            return writeFailure();
    }
}

// rename(2), which replaces the target in one step; across drives see moveAcrossDrives. Either
// name may lie in a folder of the program's own.
FileStep renameFile(const QString& from, const QString& to)
{
    const int e = jet::renameName(from, to);
    if (e == 0)
        return {};
    if (e != EXDEV)
        return FileStep::failed(e);
    return moveAcrossDrives(from, to);
}

// Either name may lie in a folder of the program's own.
bool removeFile(const QString& path)
{
    struct stat st {};
    return jet::removeName(path) == 0 || jet::statName(path, st) == ENOENT;
}

Operations& current()
{
    static Operations ops = realOperations();
    return ops;
}

int secondNameOf(const QString& file, const QString& name)
{
    return jet::linkName(file, name);
}

} // namespace

// No name another user can put a link under becomes the target, and the target is never half
// written.
FileStep copyBeside(const QString& from, const QString& to)
{
    const jet::PrivateFolder place(to);
    if (!place.made())
        return FileStep::failed(place.error());
    if (const int e = copyFile(from, place.file()))
        return FileStep::failed(e);
    const jet::LookGiven given = place.giveLook(jet::FileLook::of(from));
    if (given.refused)
        return FileStep::failed(given.error, jet::lookError(given, to).description());
    if (given.error)
        return FileStep::failed(given.error);
    place.filled();
    if (const int e = place.putAt(to, true))
        return FileStep::failed(e);
    return FileStep::copied(given);
}

// The source goes only once the target is complete, so the file is never lost on the way.
FileStep moveAcrossDrives(const QString& from, const QString& to)
{
    const FileStep copied = copyBeside(from, to);
    if (copied)
        jet::removeName(from);
    return copied;
}

Operations realOperations()
{
    return {&renameFile, &removeFile, &jet::CompactDatabase, &secondNameOf, &jet::EmptyLog};
}

Operations setOperations(Operations ops)
{
    const Operations real = realOperations();
    if (!ops.rename)
        ops.rename = real.rename;
    if (!ops.remove)
        ops.remove = real.remove;
    if (!ops.compact)
        ops.compact = real.compact;
    if (!ops.secondName)
        ops.secondName = real.secondName;
    if (!ops.emptyLog)
        ops.emptyLog = real.emptyLog;
    Operations previous = current();
    current() = std::move(ops);
    return previous;
}

const Operations& operations()
{
    return current();
}

bool removeDatabaseFiles(const QString& path)
{
    const Operations& ops = operations();
    const bool gone = ops.remove(path);
    for (const char* suffix : kCompanions)
        ops.remove(path + QLatin1String(suffix));
    return gone;
}

FileStep moveDatabaseAside(const QString& from, const QString& to)
{
    const Operations& ops = operations();
    // what stays under the name cannot be replaced either: its folder takes no change
    if (!removeDatabaseFiles(to))
        return FileStep::failed(EACCES);
    const FileStep renamed = ops.rename(from, to);
    if (!renamed)
        return renamed;
    // a log that holds anything goes with the database; an empty one, as every copy of the
    // program leaves beside it, holds nothing of it
    if (QFileInfo(from + QLatin1String("-wal")).size() > 0)
        ops.rename(from + QLatin1String("-wal"), to + QLatin1String("-wal"));
    for (const char* suffix : kCompanions)
        ops.remove(from + QLatin1String(suffix));
    return renamed;
}

namespace {

const QString kLog = QStringLiteral("-wal");

// A file system that gives a file no second name, or none across drives.
bool givesNoSecondName(int e)
{
    return e == EPERM || e == EOPNOTSUPP || e == ENOSYS || e == EMLINK || e == EXDEV;
}

qint64 sizeOf(const QString& path)
{
    struct stat st {};
    return jet::statName(path, st) == 0 ? qint64(st.st_size) : -1;
}

bool exists(const QString& path)
{
    struct stat st {};
    return jet::statName(path, st) == 0;
}

// Both names lead to one file (a second name), by what it is.
bool oneFile(const QString& a, const QString& b)
{
    struct stat sa {};
    struct stat sb {};
    return jet::statName(a, sa) == 0 && jet::statName(b, sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The engine's files beside a closed database that hold nothing (an empty log, shared memory).
void removeEmptyCompanions(const QString& path)
{
    const Operations& ops = operations();
    if (sizeOf(path + kLog) == 0)
        ops.remove(path + kLog);
    ops.remove(path + QLatin1String("-shm"));
    ops.remove(path + QLatin1String("-journal"));
}

// A log that waits beside a database set aside goes back beside it, unless the database has a
// log that holds something of its own (then both stay, nothing is lost).
FileStep logBack(const QString& waitingLog, const QString& database)
{
    if (sizeOf(waitingLog) <= 0)
        return {};
    if (sizeOf(database + kLog) > 0)
        return FileStep::failed(EEXIST);
    removeEmptyCompanions(database);
    return operations().rename(waitingLog, database + kLog);
}

// The waiting file back under the database's name: where it has that name as well, only the
// other goes; else it replaces what is there (a new file that could not be kept).
FileStep waitingBack(const QString& waiting, const QString& database)
{
    if (const FileStep log = logBack(waiting + kLog, database); !log)
        return log;
    if (!exists(waiting))
        return {};
    if (oneFile(waiting, database))
        return operations().remove(waiting) ? FileStep() : FileStep::failed(EACCES);
    removeEmptyCompanions(database);
    return operations().rename(waiting, database);
}

// The waiting file to its other name, its log first, replacing what was there in one step. An
// old file there keeps its own engine files until it goes, but none of them may be left beside
// the new one; a log under the destination while nothing is there is the waiting file's own,
// put there by a step cut short.
FileStep waitingOn(const QString& waiting, const QString& destination)
{
    const Operations& ops = operations();
    if (sizeOf(waiting + kLog) > 0) {
        if (!removeDatabaseFiles(destination))
            return FileStep::failed(EACCES);
        if (const FileStep log = ops.rename(waiting + kLog, destination + kLog); !log)
            return log;
    } else if (exists(destination)) {
        for (const char* suffix : kCompanions)
            ops.remove(destination + QLatin1String(suffix));
    } else {
        ops.remove(destination + QLatin1String("-shm"));
        ops.remove(destination + QLatin1String("-journal"));
    }
    return ops.rename(waiting, destination);
}

} // namespace

DatabaseAside::DatabaseAside(QString database, QString destination)
    : database_(std::move(database)), destination_(std::move(destination))
{
}

DatabaseAside::~DatabaseAside()
{
    // whatever waits in the folder and is nowhere else stays for the next start
    if (place_ && place_->made()) {
        const QString waiting = place_->file();
        if (sizeOf(waiting + kLog) > 0 || (exists(waiting) && !oneFile(waiting, database_)))
            place_->keep();
    }
}

FileStep DatabaseAside::keep()
{
    const Operations& ops = operations();
    place_ = std::make_unique<jet::PrivateFolder>(database_);
    if (!place_->made())
        return FileStep::failed(place_->error());
    // the next start finishes the job from the note on, or takes it back
    if (const int e = place_->writeNote(destination_))
        return FileStep::failed(e);
    const QString waiting = place_->file();
    // The new file's placing removes the log beside the database: what it holds goes into the
    // database first, under the engine's locks. A log the engine cannot write into the database
    // waits beside it, moved, never with a second name: a log with two names shuts every copy out.
    if (sizeOf(database_ + kLog) > 0) {
        const int e = ops.emptyLog(database_);
        if (sizeOf(database_ + kLog) > 0) {
            if (e == EBUSY)
                return FileStep::failed(EBUSY);
            if (const FileStep moved = ops.rename(database_ + kLog, waiting + kLog); !moved)
                return moved;
        }
    }
    removeEmptyCompanions(database_);
    const int e = ops.secondName(database_, waiting);
    if (e == 0)
        return {};
    if (!givesNoSecondName(e)) {
        waitingBack(waiting, database_);
        return FileStep::failed(e);
    }
    // a disk without second names: the file itself waits there, a rename on the same disk
    const FileStep moved = ops.rename(database_, waiting);
    if (!moved)
        waitingBack(waiting, database_);
    return moved;
}

FileStep DatabaseAside::finish()
{
    if (!place_ || !place_->made())
        return FileStep::failed(ENOENT);
    return waitingOn(place_->file(), destination_);
}

FileStep DatabaseAside::putBack()
{
    if (!place_ || !place_->made())
        return {};
    const FileStep back = waitingBack(place_->file(), database_);
    if (!back && exists(place_->file()))
        place_->keep();
    return back;
}

QString DatabaseAside::lyingAt() const
{
    return place_ && place_->made() ? place_->shownFile() : QString();
}

bool JobMayHaveLeft(const QString& database, const QStringList& names)
{
    struct stat st {};
    if (jet::statName(database, st) != 0 || st.st_nlink > 1 || !exists(database + kLog))
        return true;
    for (const QString& name : names)
        if (!name.isEmpty() && exists(name + QLatin1String(".alt")))
            return true;
    return false;
}

void SettleLeftJobs(const QString& database, const QStringList& names)
{
    // A job's own folder first: what waits there is the database itself, or the file that is
    // to become the backup or the scratch file.
    for (const std::unique_ptr<jet::PrivateFolder>& left : jet::PrivateFolder::leftBeside(database)) {
        const QString waiting = left->file();
        const QString destination = left->note();
        FileStep settled;
        if (!exists(database) || oneFile(waiting, database) || !exists(waiting))
            // the new file never took the name: the job is taken back
            settled = waitingBack(waiting, database);
        else
            // the new file has the name: the job is finished
            settled = destination.isEmpty() ? FileStep::failed(ENOENT) : waitingOn(waiting, destination);
        if (!settled)
            left->keep();
    }
    // What an earlier version's job left: the backup's or the scratch name on the database's
    // own file (its log beside that name), a database under neither its name nor its old
    // backup's, an old backup set aside.
    for (const QString& name : names) {
        if (name.isEmpty() || QFileInfo(name).absoluteFilePath() == QFileInfo(database).absoluteFilePath())
            continue;
        const QString older = name + QLatin1String(".alt");
        if (oneFile(name, database)) {
            if (!logBack(name + kLog, database) || !operations().remove(name))
                continue;
            removeDatabaseFiles(name);
        } else if (!exists(database) && exists(name) && exists(older)) {
            if (!waitingBack(name, database))
                continue;
        }
        if (!exists(older))
            continue;
        if (exists(name))
            removeDatabaseFiles(older);
        else
            moveDatabaseAside(older, name);
    }
}

FileStep replaceDatabaseWith(const QString& database, const QString& replacement)
{
    const Operations& ops = operations();
    // The log of the old file must not be applied to the new one; whoever made the replacement
    // has read everything it held. It is written into the old file before it goes, so that a
    // hard end before the rename leaves the old file whole.
    if (QFileInfo(database + kLog).size() > 0) {
        const int e = ops.emptyLog(database);
        if (QFileInfo(database + kLog).size() > 0)
            return FileStep::failed(e != 0 ? e : EBUSY);
    }
    for (const char* suffix : kCompanions)
        ops.remove(database + QLatin1String(suffix));
    return ops.rename(replacement, database);
}

jet::LookGiven compactDatabase(const QString& source, const QString& target)
{
    return operations().compact(source, target);
}

bool sameFile(const QString& a, const QString& b)
{
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

QString RestoredFromBackupText(const QString& scratch, const QString& backup)
{
    return QStringLiteral("Die aktuelle Datenbank ist unter ") + scratch + QStringLiteral(" abgelegt\r")
           + QStringLiteral("Die Sicherungsdatei ") + backup + QStringLiteral(" wird nun als Datenbank verwendet\r")
           + QStringLiteral("Das Programm wird nun beendet. Beim Neustart wird die Änderung wirksam");
}

QString DatabaseLiesAtText(const QString& path)
{
    return QStringLiteral("Die Datenbank liegt unter: ") + path;
}

QString LookNotGivenText(const jet::LookGiven& given, const QString& path)
{
    QStringList told;
    if (given.groupRefused)
        told << QStringLiteral("Die Datei %1 konnte nicht der Gruppe %2 zugeordnet werden, da Sie nicht Mitglied dieser "
                               "Gruppe sind. Die anderen Mitglieder der Gruppe haben keinen Zugriff mehr auf die Datei. "
                               "Setzen Sie sich mit dem Systemadministrator in Verbindung")
                    .arg(path, jet::groupName(given.group));
    if (given.keepsNoModes) {
        // the mount decides who may read and change every file there, not the program
        const QString everyone = QStringLiteral("alle Benutzer dieses Computers");
        const QString gained = given.openToAll ? everyone : jet::namesOf(given.accessGained);
        const QString changers = given.changeOpenToAll ? everyone : jet::namesOf(given.changeGained);
        QString lost = jet::namesOf(given.accessLost);
        if (given.closedToOthers)
            lost = QStringLiteral("alle anderen Benutzer dieses Computers");
        if (!lost.isEmpty() || !gained.isEmpty() || !changers.isEmpty() || given.changeLost) {
            QString text = QStringLiteral("Die Datei %1 liegt auf einem Datenträger, der keine Zugriffsrechte speichert.")
                               .arg(path);
            if (!lost.isEmpty())
                text += QStringLiteral(" Keinen Zugriff mehr auf die Datei haben: %1.").arg(lost);
            if (!gained.isEmpty())
                text += QStringLiteral(" Lesen können die Datei dort auch: %1.").arg(gained);
            if (!changers.isEmpty())
                text += QStringLiteral(" Ändern können die Datei dort auch: %1.").arg(changers);
            if (given.changeLost)
                text += QStringLiteral(" Sie selbst können die Datei dort nicht mehr ändern.");
            told << text + QStringLiteral(" Setzen Sie sich mit dem Systemadministrator in Verbindung");
        }
    } else if (!given.accessLost.empty()) {
        told << QStringLiteral("Die Datei %1 liegt auf einem Datenträger, der keine Zugriffsrechte für einzelne Benutzer "
                               "und Gruppen speichert. Keinen Zugriff mehr auf die Datei haben: %2. Setzen Sie sich mit "
                               "dem Systemadministrator in Verbindung")
                    .arg(path, jet::namesOf(given.accessLost));
    }
    return told.join(QLatin1Char('\r'));
}

QString WithNotice(const QString& text, const QString& notice)
{
    return notice.isEmpty() ? text : text + QLatin1Char('\r') + notice;
}

} // namespace DatabaseFiles
