#include "link/fuel_fetch.h"

#include "link/fleet_sync.h"
#include "link/link_monitor.h"
#include "link/link_progress.h"
#include "link/fuel_import.h"
#include "link/fuel_records.h"
#include "link/link_messages.h"
#include "link/link_state.h"
#include "link/station_frame.h"
#include "link/station_links.h"
#include "link/station_records.h"
#include "link/transport.h"
#include "platform/Calendar.h"
#include "platform/Cp1252.h"
#include "platform/FileWrites.h"
#include "platform/JetError.h"
#include "platform/Paths.h"
#include "platform/PlainFile.h"
#include "platform/Terminate.h"
#include "shell/conversions.h"
#include "shell/exchange_guard.h"
#include "shell/ini_access.h"
#include "shell/shell_state.h"
#include "shell/startup.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>


namespace {
const QString kSection = QStringLiteral("Quorvel");

// A numbered file and every byte that reached it since it was opened. While it is open it
// is one of the program's own files: no export may be written over it. A file written and
// checked (CloseAndCheckFile) stays open for reading as it was checked, with the bytes the
// check found in it.
struct NumberedFile {
    std::unique_ptr<FileWrites::TargetFile> file;
    QByteArray written;
    std::unique_ptr<FileWrites::OwnFileHold> held;
    bool checked = false;

    bool reading() const { return file && file->isOpen() && !(file->openMode() & QIODevice::WriteOnly); }
};

std::map<int, NumberedFile>& openFiles()
{
    static std::map<int, NumberedFile> files;
    return files;
}

// Error numbers of a file that could not be opened, as the messages give them.
constexpr int kFileNotFound = 53;
constexpr int kPathNotFound = 76;
constexpr int kFileAccessError = 75;
constexpr int kTypeMismatch = 13;
constexpr int kGeneralError = 5;

// Why the last numbered file could not be opened, when it was refused for what stood under
// its name (a link, a FIFO, a hard link, a folder): the messages then name the reason.
QString& refusalReason()
{
    static QString reason;
    return reason;
}

// The reason a file was refused for, after its code; nothing when the system refused it.
QString withReason()
{
    return refusalReason().isEmpty() ? QString() : QStringLiteral(", ") + refusalReason();
}

// The error number of a file that could not be opened; refusalReason() then tells when it was
// refused for what stood under its name.
int openError(const PlainFile::Opened& opened, const QString& path, bool forReading)
{
    refusalReason().clear();
    // what is under the name, whose file it is, or why it could not be made is told with the code
    if (opened.saysWhy()) {
        refusalReason() = opened.reason();
        return kFileAccessError;
    }
    const QFileInfo info(path);
    if (forReading && !info.exists())
        return kFileNotFound;
    if (!info.absoluteDir().exists())
        return kPathNotFound;
    return kFileAccessError;
}

// The log and the fuel-data files lie where other users of the installation may put
// anything under their names: they are opened only as plain files of their own (PlainFile),
// but for a fuel-data file the user picked in a dialog (read as the user chose it).
int openFile(int number, const QString& path, PlainFile::Access access)
{
    CloseFile(number);
    refusalReason().clear();
    auto file = std::make_unique<FileWrites::TargetFile>();
    // unbuffered: each line is on the system, whole or taken back, when PrintLine returns
    const PlainFile::Opened opened = PlainFile::open(*file, path, access);
    if (!opened.ok())
        return openError(opened, path, access != PlainFile::Access::Rewrite);
    openFiles()[number] = NumberedFile{std::move(file), {}, std::make_unique<FileWrites::OwnFileHold>(path)};
    return 0;
}

// The message of a fuel-data file that could not be opened (error as openFile gives it).
void warnDataFile(const QString& path, bool forReading, int error)
{
    const QString purpose = forReading ? QStringLiteral("Lesen") : QStringLiteral("Schreiben");
    if (error == kFileNotFound)
        LinkWarning(QStringLiteral("Datei '%1' zum %2 nicht gefunden").arg(path, purpose));
    else
        LinkWarning(QStringLiteral("Fehler beim Öffnen der Datei '%1' zum %2\rCode: %3").arg(path, purpose).arg(error)
                    + withReason());
}

bool sameFile(const QFileDevice& a, const QFileDevice& b)
{
    struct stat first {};
    struct stat second {};
    return ::fstat(a.handle(), &first) == 0 && ::fstat(b.handle(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

// The bytes of the file the fetch wrote and checked, for its import: only while its name still
// leads to that very file (held open since the check, so that no other file can have taken its
// device and inode) and it holds what was checked. Another file renamed over the name, a link
// put in its place or a change since is none of what the station sent, and is not booked.
std::optional<QByteArray> checkedBytes(const NumberedFile& checked, const QString& path)
{
    FileWrites::TargetFile again;
    const PlainFile::Opened opened = PlainFile::open(again, path, PlainFile::Access::Read);
    if (!opened.ok()) {
        warnDataFile(path, true, openError(opened, path, true));
        return std::nullopt;
    }
    if (!sameFile(again, *checked.file) || again.readAll() != checked.written) {
        refusalReason() = QStringLiteral("Die Datei wurde nach dem Schreiben ersetzt oder verändert");
        warnDataFile(path, true, kFileAccessError);
        return std::nullopt;
    }
    return checked.written;
}

// An error that ends the fetch by its error path; the number goes into the message.
struct FetchFailure {
    int number;
};

void logLine(const QString& line)
{
    PrintLine(Link::kLogFileNumber, line);
}

QString stationFrame(const StationLink& link, const QString& command)
{
    return AppendChecksum(QLatin1Char('%') + link.SystemID + command) + QStringLiteral("\n\r");
}

qint16 sendToStation(int entryIndex, const QString& command, const QString& accepted, qint32 timeoutMs,
                     LinkProgress* progress)
{
    const StationLink& link = Link::InterfaceTable[static_cast<size_t>(entryIndex)];
    QString frame = stationFrame(link, command);
    return SendCommand(entryIndex + 1, link.SystemID, frame, accepted, timeoutMs, progress, link.HalfDuplex,
                       QString::number(link.Nr));
}

// The record count of a station; 0 when none came or it does not fit a 16-bit count.
int recordCount(int entryIndex, LinkProgress* progress)
{
    QString count = GetRecordCount(progress, entryIndex);
    if (count.isEmpty())
        return 0;
    const qint32 value = HexToLong(count);
    return value > 32767 || value < -32768 ? 0 : value;
}

// The whole fetch; the error path lives in FetchFuelData.
class Fetch {
public:
    Fetch(jet::Database& db, FetchProgress* progress) : db_(db), progress_(progress) {}

    void run()
    {
        ClearFleetSyncList();
        QString syncSetting = ReadIniValue(kSection, QStringLiteral("FleetSyncronisation"), QStringLiteral("0"));
        bool ok = false;
        const double sync = syncSetting.trimmed().toDouble(&ok);
        if (!ok)
            throw FetchFailure{kTypeMismatch};
        Link::FleetSyncEnabled = sync == 1;
        logLine(QStringLiteral("Importdatum: ")
                + Calendar::Now().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));

        for (int i = 0; i < static_cast<int>(Link::InterfaceTable.size()); ++i) {
            fetchStation(i);
            if (Shell::LinkSetup.ConnectionMode == 1)
                CloseConnection(i);
        }

        if (FleetSyncCount() >= 1 && Link::FleetSyncEnabled) {
            logLine(QStringLiteral("Fuhrparksynchronisation gestartet."));
            SyncFleetOdometers(progress_);
            logLine(QStringLiteral("Fuhrparksynchronisation beendet."));
        }
        Link::MonitorHide();
        if (skipped_ > 0)
            LinkWarning(QStringLiteral("Beim Import der Tankungen sind %1 Tankungen übersprungen worden. "
                                       "Informationen zu diesen Tankungen finden Sie in der Logdatei")
                            .arg(skipped_));
    }

    // The entry locked right now, -1 for none.
    int lockedEntry() const { return locked_; }

    // Sends the unlock to a station and says so when it is refused.
    static bool Unlock(int entryIndex, LinkProgress* progress)
    {
        if (sendToStation(entryIndex, QStringLiteral("X2"), QStringLiteral("012"), Link::WaitForResponse, progress)
            == '0')
            return true;
        LinkWarning(QStringLiteral("Station konnte nicht entsperrt werden"));
        return false;
    }

private:
    void fetchStation(int i)
    {
        const StationLink link = Link::InterfaceTable[static_cast<size_t>(i)];
        if (!link.Aktiv)
            return;
        if (Shell::LinkSetup.ConnectionMode == 1 && !OpenConnection(i, progress_))
            return;
        const int count = recordCount(i, progress_);
        if (count <= 0)
            return;

        if (Shell::LinkSetup.ConnectionMode == 1 && progress_)
            progress_->StartOnlineWatchdog(Link::AutoFuelOnlineTimeout);
        const QString configured = ReadIniPath(kSection, QStringLiteral("Fueldatafile"), QStringLiteral("Quorvel.tnk"));
        if (configured.isEmpty()) {
            LinkWarning(QStringLiteral("Vorgabe für Tankdatendatei fehlt."));
            logLine(QStringLiteral("Vorgabe für Tankdatendatei fehlt."));
            return;
        }
        const QString fileName = LocalFilePath(StationDataFileName(configured, link.Nr));
        logLine(QStringLiteral("Datei ") + fileName + QStringLiteral(" öffnen."));
        if (!OpenDataFile(fileName, 0))
            return;

        Link::MonitorClear();
        SetLinkCaption(progress_, QString());
        Link::MonitorShowBelowMainWindow();
        locked_ = i;

        logLine(QStringLiteral("Station %1 sperren.").arg(link.Nr));
        const qint16 lock = sendToStation(i, QStringLiteral("X1"), QStringLiteral("0123"), Link::WaitForResponse, progress_);
        if (lock == '1' || lock == '3') {
            LinkWarning(QStringLiteral("Station in Verwendung, die Tankdaten können jetzt nicht abgeholt werden"));
            logLine(QStringLiteral("Station in Verwendung."));
        } else if (lock != 0 && readRecords(i, count, fileName)) {
            // a station is cleared only of what reached the file whole and was booked from it
            if (!CloseAndCheckFile(Link::kDataFileNumber)) {
                dataFileFailed(link.Nr, fileName);
            } else {
                logLine(QStringLiteral("Import der Tankdaten."));
                const QString status = QStringLiteral("System") + shortName(i);
                if (Link::ImportFuelData && Link::ImportFuelData(db_, fileName, status, 1, link.Nr, logLine))
                    clearStation(i);
            }
        }

        CloseFile(Link::kDataFileNumber);
        Pause(Link::UnlockPause);
        logLine(QStringLiteral("Gerät entsperren."));
        if (!Unlock(i, progress_))
            logLine(QStringLiteral("Gerät kann nicht entsperrt werden."));
        locked_ = -1;
        logLine(QStringLiteral("Datei schliessen."));
        CloseFile(Link::kDataFileNumber);
    }

    // Reads records 0 to count - 1 into the fuel-data file; false when the reading stopped.
    bool readRecords(int i, int count, const QString& fileName)
    {
        Pause(qRound(Link::WaitForResponse / 4.0));
        LinkProgress* status = progress_;
        for (int n = 0; n < count; ++n) {
            SetLinkCaption(status, QStringLiteral("Tankung %1").arg(n + 1));
            QString raw;
            const QString letter = ReadFuelRecord(i, n, status, raw);
            QString shown = raw + QLatin1Char('\r');
            Link::MonitorAppend(shown);
            if (letter == QLatin1String("0")) {
                const QString line = ConvertFuelRecord(raw);
                if (!PrintLine(Link::kDataFileNumber, line)) {
                    dataFileFailed(Link::InterfaceTable[size_t(i)].Nr, fileName);
                    return false;
                }
                logLine(line);
            } else if (letter == QLatin1String("N")) {
                LinkWarning(QStringLiteral("Allgemeiner Fehler beim Holen der Tankdaten"));
                logLine(QStringLiteral("Allgemeiner Fehler."));
                return false;
            } else if (letter == QLatin1String("L")) {
                logLine(QStringLiteral("Keine Verbindung."));
                return false;
            } else if (letter == QLatin1String("1")) {
                LinkWarning(QStringLiteral("Station nicht gesperrt oder Gerät in Benutzung, Datentransfer derzeit "
                                           "nicht möglich"));
                logLine(QStringLiteral("Station nicht gesperrt oder in Verwendung."));
                return false;
            } else {
                const bool skip = Prompt::askYesNo(
                    QStringLiteral("Fehler beim Import der Tankdaten. Soll die Tankung übersprungen und bei der "
                                   "nächsten Tankung fortgesetzt werden? (Alternativ wird der Import bei dieser "
                                   "Station abgebrochen)"));
                logLine(QStringLiteral("Fehler beim Import, s1 = ") + letter);
                if (!skip)
                    return false;
                ++skipped_;
                logLine(raw.isEmpty() ? QStringLiteral("Leerzeile") : ConvertFuelRecord(raw));
            }
        }
        return true;
    }

    // The records did not reach the fuel-data file whole (a full disk): none is booked from
    // it, and the station keeps them all for the next fetch. The broken file goes: it holds
    // nothing the station does not hold.
    void dataFileFailed(qint32 stationNr, const QString& path)
    {
        CloseFile(Link::kDataFileNumber);
        QFile::remove(path);
        LinkWarning(QStringLiteral("Die Tankdaten der Station %1 konnten nicht vollständig in die Datei '%2' "
                                   "geschrieben werden.\rDie Daten bleiben im Gerät.")
                        .arg(stationNr)
                        .arg(path));
        logLine(QStringLiteral("Fehler beim Schreiben der Tankdatendatei. Daten im Gerät nicht gelöscht."));
    }

    // Lets the station forget its records: only after they are booked and written through to
    // the database file, so that not even a power cut can take the only copy.
    void clearStation(int i)
    {
        const QString kept = QStringLiteral("Daten im Gerät nicht gelöscht.");
        if (db_.isOpen()) {
            try {
                db_.MakeDurable();
            } catch (const jet::Error& e) {
                LinkWarning(QStringLiteral("Die Tankdaten konnten nicht dauerhaft gespeichert werden, Code: %1\r"
                                           "Die Daten bleiben im Gerät.")
                                .arg(e.number()));
                logLine(kept);
                return;
            }
        }
        logLine(QStringLiteral("Löschen der Daten im Gerät."));
        Link::MonitorClear();
        if (sendToStation(i, QStringLiteral("I"), QStringLiteral("012"), Link::WaitForLongResponse, progress_)
            != '0') {
            // booked but perhaps still held: the next fetch reads them again, and the import
            // then finds them stored already
            LinkWarning(QStringLiteral("Die Tankdaten konnten im Gerät nicht gelöscht werden"));
            logLine(kept);
        }
    }

    QString shortName(int entryIndex)
    {
        if (Link::StationShortName)
            return Link::StationShortName(entryIndex);
        if (!db_.isOpen())
            return {};
        const QVariant name = db_.scalar(QStringLiteral("SELECT KurzBezeichnung FROM Stationen WHERE Nr = ?"),
                                         {Link::InterfaceTable[static_cast<size_t>(entryIndex)].Nr});
        return name.isNull() ? QString() : name.toString();
    }

    jet::Database& db_;
    FetchProgress* progress_;
    int locked_ = -1;
    int skipped_ = 0;
};

// Closes the fetch's links in connection mode 1 and gives the main window back its button
// panel and its automatic fetch.
void restoreMainWindow(FetchProgress* window)
{
    if (Shell::LinkSetup.ConnectionMode == 1)
        CloseAllConnections();
    if (!window)
        return;
    window->StopOnlineWatchdog();
    if (Shell::AutoFetchInterval > 0)
        window->StartAutoFetchTimer();
    window->ShowFetchPanel(false);
}
} // namespace

namespace {
// The numbered names under a configured name, as a pattern for a file's own name: the file of
// each station and the copies kept of it ("Quorvel_3.tnk", "Quorvel_3-20261213101500.tnk"),
// the station's number captured. The numbers go where StationDataFileName and
// KeepDataFileCopy put them.
QRegularExpression numberedNames(const QString& configuredName)
{
    const Paths::NameParts name = Paths::splitFileName(configuredName);
    // a kept copy carries the moment after the number: "Quorvel_3-20261213101500.tnk"
    return QRegularExpression(QStringLiteral("^%1_([0-9]{1,9})(?:-[0-9]+)*%2$")
                                  .arg(QRegularExpression::escape(name.stem), QRegularExpression::escape(name.extensions)),
                              QRegularExpression::CaseInsensitiveOption);
}

// The files the station link lives on, as the settings name them: the fuel-data files (a
// fetched fuelling waits in its station's file until it is booked) and the system files
// (every import takes its price decimals from one), each also numbered per station, and the
// log of a fetch. No export, template or hand-over file may go over one of them.
struct LinkFile {
    const char* key;
    const char* fallback;
    bool perStation;
};
constexpr LinkFile kLinkFiles[] = {
    {"Fueldatafile", "Quorvel.tnk", true},
    {"SystemFile", "Quorvel.sys", true},
    {"LogFileName", "Quorvel.log", false},
};

QString configuredName(const LinkFile& file)
{
    return ReadIniPath(kSection, QLatin1String(file.key), QLatin1String(file.fallback));
}

const bool linkFilesStated = [] {
    FileWrites::addOwnFileSource([] {
        QStringList files;
        for (const LinkFile& file : kLinkFiles) {
            const QString configured = configuredName(file);
            files += LocalFilePath(configured);
            if (file.perStation)
                for (const StationLink& link : Link::InterfaceTable)
                    files += LocalFilePath(StationDataFileName(configured, link.Nr));
        }
        return files;
    });
    // every station's files, also of a station not (or no longer) in the table, and the copies kept
    FileWrites::addOwnFilePatternSource([] {
        std::vector<FileWrites::OwnFilePattern> patterns;
        for (const LinkFile& file : kLinkFiles) {
            const QString configured = configuredName(file);
            if (file.perStation)
                patterns.push_back({QFileInfo(LocalFilePath(configured)).absolutePath(), numberedNames(configured)});
        }
        return patterns;
    });
    return true;
}();
} // namespace

QString StationDataFileName(const QString& configuredName, qint32 stationNr)
{
    return Paths::markFileName(configuredName, QStringLiteral("_%1").arg(stationNr));
}

std::optional<qint32> StationOfDataFile(const QString& configuredName, const QString& path)
{
    const QRegularExpressionMatch match = numberedNames(configuredName).match(QFileInfo(path).fileName());
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}

QString KeepDataFileCopy(const QString& path)
{
    const PlainFile::Contents source = PlainFile::readAll(path);
    return source.ok() ? KeepDataFileCopy(path, source.bytes) : QString();
}

// Names tried for the copies of one file in one second, before giving up: far more than
// fetches can make in a second.
constexpr int kMaxKeptCopiesASecond = 1000;

QString KeepDataFileCopy(const QString& path, const QByteArray& bytes)
{
    const QString stamp = QLatin1Char('-') + Calendar::Now().toString(QStringLiteral("yyyyMMddhhmmss"));
    // A new name of its own: nothing under it yet that could be followed. A name taken
    // meanwhile, by a file or a link, is passed over for the next one. The copy is kept for
    // every clerk as the file it copies (PlainFile).
    QString kept;
    FileWrites::TargetFile copy;
    for (int n = 0; !copy.isOpen(); ++n) {
        if (n == kMaxKeptCopiesASecond)
            return {};
        const QString mark = n == 0 ? stamp : stamp + QLatin1Char('-') + QString::number(n);
        kept = Paths::markFileName(path, mark);
        const PlainFile::Opened opened = PlainFile::open(copy, kept, PlainFile::Access::Make);
        if (!opened.ok() && !(opened.refusal == PlainFile::Refusal::System && opened.error == EEXIST))
            return {};
    }
    const bool written = FileWrites::write(copy, bytes) && FileWrites::sync(copy);
    copy.close();
    if (!written) {
        ::unlink(QFile::encodeName(kept).constData());
        return {};
    }
    return kept;
}

bool OpenDataFile(const QString& path, int forReading)
{
    const int error =
        openFile(Link::kDataFileNumber, path, forReading != 0 ? PlainFile::Access::Read : PlainFile::Access::Rewrite);
    if (error != 0)
        warnDataFile(path, forReading != 0, error);
    return error == 0;
}

bool OpenPickedDataFile(const QString& path)
{
    const int error = openFile(Link::kDataFileNumber, path, PlainFile::Access::ReadPicked);
    if (error != 0)
        warnDataFile(path, true, error);
    return error == 0;
}

std::optional<QByteArray> ReadDataFile(const QString& path)
{
    auto it = openFiles().find(Link::kDataFileNumber);
    if (it == openFiles().end() || !it->second.reading() || it->second.file->fileName() != path) {
        if (!OpenDataFile(path, 1))
            return std::nullopt;
        it = openFiles().find(Link::kDataFileNumber);
    }
    if (it->second.checked)
        return checkedBytes(it->second, path);
    QFile& file = *it->second.file;
    QByteArray bytes;
    if (file.seek(0))
        bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        refusalReason() = QStringLiteral("Ein- oder Ausgabefehler des Datenträgers");
        warnDataFile(path, true, kFileAccessError);
        return std::nullopt;
    }
    return bytes;
}

bool OpenLogFile()
{
    const QString path =
        LocalFilePath(ReadIniPath(kSection, QStringLiteral("LogFileName"), QStringLiteral("Quorvel.log")));
    const int error = openFile(Link::kLogFileNumber, path, PlainFile::Access::Rewrite);
    if (error == 0)
        return true;
    if (error == kFileNotFound)
        LinkWarning(QStringLiteral("Logdatei nicht gefunden (%1)").arg(path));
    else if (!refusalReason().isEmpty())
        LinkWarning(QStringLiteral("Fehler beim Öffnen der Logdatei\rCode: %1, '%2': %3").arg(error).arg(path, refusalReason()));
    else
        LinkWarning(QStringLiteral("Fehler beim Öffnen der Logdatei\rCode: %1").arg(error));
    return false;
}

bool PrintLine(int fileNumber, const QString& line)
{
    const auto it = openFiles().find(fileNumber);
    if (it == openFiles().end())
        return false;
    NumberedFile& open = it->second;
    const QByteArray bytes = Cp1252::encode(line + QStringLiteral("\r\n"));
    // a line that does not fit is taken back whole: the file never ends in half a line
    if (!FileWrites::append(*open.file, bytes).ok())
        return false;
    open.written += bytes;
    return true;
}

void CloseFile(int fileNumber)
{
    openFiles().erase(fileNumber);
}

bool CloseAndCheckFile(int fileNumber)
{
    const auto it = openFiles().find(fileNumber);
    if (it == openFiles().end())
        return false;
    NumberedFile& open = it->second;
    const QString path = open.file->fileName();
    const bool synced = FileWrites::sync(*open.file);
    // read back under its name: what the import will read is the file that was written
    auto back = std::make_unique<FileWrites::TargetFile>();
    const bool same = synced && PlainFile::open(*back, path, PlainFile::Access::Read).ok()
        && sameFile(*back, *open.file) && back->readAll() == open.written;
    if (!same) {
        openFiles().erase(it);
        return false;
    }
    // open for reading from here on, as it was checked: the import books it from there
    open.file = std::move(back);
    open.checked = true;
    return true;
}

bool FileIsOpen(int fileNumber)
{
    return openFiles().count(fileNumber) > 0;
}

void FetchFuelData(jet::Database& db, FetchProgress* progress)
{
    // the whole fetch, its imports and the unlock after a failure included
    const ExchangeGuard guard;
    if (progress)
        progress->StopAutoFetchTimer();
    Shell::AutoFetchCountdown = Shell::AutoFetchInterval;
    if (progress)
        progress->ShowFetchPanel(true);
    ShowLinkCaption(progress, true);
    Link::AbortRequested = false;

    Fetch fetch(db, progress);
    std::optional<int> failure;
    if (!OpenLogFile()) {
        LinkWarning(QStringLiteral("Die Logdatei kann nicht geöffnet werden"));
        failure = 0;
    } else {
        try {
            fetch.run();
        } catch (const Terminate::ProgramTerminated&) {
            throw;
        } catch (const FetchFailure& f) {
            failure = f.number;
        } catch (const jet::Error& e) {
            failure = e.number();
        } catch (const std::exception&) {
            failure = kGeneralError;
        }
    }

    if (!failure) {
        CloseFile(Link::kLogFileNumber);
        restoreMainWindow(progress);
        return;
    }
    if (*failure != 0)
        LinkWarning(QStringLiteral("Fehler beim Lesen der Tankdaten\rCode: %1").arg(*failure));
    CloseFile(Link::kLogFileNumber);
    CloseFile(Link::kDataFileNumber);
    if (progress)
        progress->StopOnlineWatchdog();
    Pause(Link::UnlockPause);
    if (fetch.lockedEntry() >= 0)
        Fetch::Unlock(fetch.lockedEntry(), progress);
    Link::MonitorHide();
    Link::CommBusy = false;
    restoreMainWindow(progress);
}

void ApplyAutoTime(jet::Database& db, const QString& startFlag, FetchProgress* progress)
{
    if (progress)
        progress->StopAutoFetchTimer();
    const short n = ToInt16(ReadIniValue(kSection, QStringLiteral("AutoTime"), QStringLiteral("0")).trimmed());
    if (n < 2) {
        Shell::AutoFetchInterval = 0;
        Shell::AutoFetchCountdown = 0;
        if (n == 1 && startFlag == QLatin1String("I") && Shell::LinkSetup.ConnectionMode == 0)
            FetchFuelData(db, progress);
        return;
    }
    Shell::AutoFetchInterval = n;
    if (Shell::AutoFetchCountdown == 0)
        Shell::AutoFetchCountdown = n;
    if (progress)
        progress->StartAutoFetchTimer();
}
