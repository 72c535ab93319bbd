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

bool removeFile(const QString& path)
{
    return QFile::remove(path) || !QFileInfo::exists(path);
}

Operations& current()
{
    static Operations ops = realOperations();
    return ops;
}

int secondNameOf(const QString& file, const QString& name)
{
    return ::link(QFile::encodeName(file).constData(), QFile::encodeName(name).constData()) == 0 ? 0 : errno;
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

} // namespace

FileStep keepDatabaseAside(const QString& from, const QString& to)
{
    const Operations& ops = operations();
    if (!removeDatabaseFiles(to))
        return FileStep::failed(EACCES);
    // The new file's placing removes the log beside the database: what it holds goes into the
    // database first, under the engine's locks, or a hard end after the removal would leave the
    // database under its name without it. A log the engine cannot write into the database
    // goes along as a copy, never as a second name: a log with two names shuts every copy out.
    const QString log = from + kLog;
    if (QFileInfo(log).size() > 0) {
        const int e = ops.emptyLog(from);
        if (QFileInfo(log).size() > 0) {
            if (e == EBUSY)
                return FileStep::failed(EBUSY);
            if (const FileStep copied = copyBeside(log, to + kLog); !copied)
                return copied;
        }
    }
    const int e = ops.secondName(from, to);
    if (e == 0)
        return {};
    const FileStep kept = givesNoSecondName(e) ? copyBeside(from, to) : FileStep::failed(e);
    if (!kept)
        removeDatabaseFiles(to);
    return kept;
}

FileStep putDatabaseBack(const QString& aside, const QString& name)
{
    struct stat named {};
    if (jet::statName(name, named) != 0 || !S_ISREG(named.st_mode))
        return moveDatabaseAside(aside, name);
    // The database never left its name. The copy of its log that went aside goes back before
    // the other name is given up where the placing took the log from beside the database: at
    // no moment is a log that holds anything under neither name.
    const Operations& ops = operations();
    const QString log = aside + kLog;
    if (QFileInfo(log).size() > 0 && !QFileInfo::exists(name + kLog))
        if (const FileStep back = ops.rename(log, name + kLog); !back)
            return back;
    removeDatabaseFiles(aside);
    return {};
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
