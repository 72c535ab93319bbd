// The maintenance window's commands on what a station holds and on booked data: the status
// query, the fuel records fetched to a file and imported by hand, the card terminal's day
// end, and the repairs of dates, vehicle fields and tank stock.
#include "maintenance/frmWartung.h"

#include "link/fuel_fetch.h"
#include "link/fuel_import.h"
#include "link/fuel_records.h"
#include "link/link_clock.h"
#include "link/link_monitor.h"
#include "link/link_progress.h"
#include "link/link_state.h"
#include "link/station_records.h"
#include "link/transport.h"
#include "maintenance/database_repairs.h"
#include "maintenance/pending_stock.h"
#include "maintenance/station_replies.h"
#include "maintenance/station_status.h"
#include "platform/ExclusiveLock.h"
#include "platform/JetError.h"
#include "platform/Prompt.h"
#include "shell/BusyCursor.h"
#include "shell/conversions.h"
#include "shell/database_open.h"
#include "shell/ini_access.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <exception>
#include <optional>

namespace {
// The fuel-data file of a station as the settings name it; "" when the setting is empty.
QString StationFuelDataPath(int stationNr)
{
    const QString configured =
        ReadIniPath(QStringLiteral("Quorvel"), QStringLiteral("FuelDataFile"), QStringLiteral("Quorvel.tnk"));
    if (configured.isEmpty())
        return {};
    return LocalFilePath(StationDataFileName(configured, stationNr));
}

const QString kSkipQuestion = QStringLiteral("Fehler beim Import der Tankdaten. Soll die Tankung übersprungen und bei "
                                             "der nächsten Tankung fortgesetzt werden? ");
} // namespace

void frmWartung::ConnectRecordCommands()
{
    const auto on = [this](const char* name, void (frmWartung::*handler)()) { ConnectCommand(name, handler); };
    on("btnStatus", &frmWartung::btnStatus_Click);
    on("btnTankzahl", &frmWartung::btnTankzahl_Click);
    on("btnTankDaten", &frmWartung::btnTankDaten_Click);
    on("btnTankdatenImport", &frmWartung::btnTankdatenImport_Click);
    on("btnTagesende", &frmWartung::btnTagesende_Click);
    on("btnAdjustDate", &frmWartung::btnAdjustDate_Click);
    on("btnFillTankdaten", &frmWartung::btnFillTankdaten_Click);
    on("btnDresserLager", &frmWartung::btnDresserLager_Click);
}

// ---- Status ----------------------------------------------------------------------------

void frmWartung::btnStatus_Click()
{
    QPushButton* self = button(QStringLiteral("btnStatus"));
    self->setEnabled(false);
    Link::AbortRequested = false;
    ShowStatusControls(true);
    try {
        const StatusMessage shown = Shell::IsAtm() ? AtmStatusMessage(RequestBKUsage()) : UsageStatusMessage(RequestUsage());
        Prompt::message(shown.text, shown.icon, shown.title);
    } catch (const std::exception& e) {
        Link::CommBusy = false;
        Warn(QStringLiteral("Fehler, Code: ") + QString::fromUtf8(e.what()));
    }
    self->setEnabled(true);
    ShowStatusControls(false);
    lblMessage->clear();
}

// ---- Fuel records by hand --------------------------------------------------------------

void frmWartung::btnTankzahl_Click()
{
    Link::AbortRequested = false;
    ShowStatusControls(true);
    lblTankzahl->clear();
    if (GetCommportToUse() && CheckConnection(MessageLine())) {
        QString count = GetRecordCount(MessageLine(), CommPtr);
        if (!count.isEmpty() && count != QLatin1String("-1")) {
            QString digits = count.left(5).leftJustified(5, QLatin1Char(' '));
            lblTankzahl->setText(QString::number(HexToLong(digits)));
        }
    }
    ShowStatusControls(false);
}

void frmWartung::btnTankDaten_Click()
{
    Link::AbortRequested = false;
    if (!GetCommportToUse())
        return;
    const QString configured =
        ReadIniPath(QStringLiteral("Quorvel"), QStringLiteral("FuelDataFile"), QStringLiteral("Quorvel.tnk"));
    if (configured.isEmpty()) {
        Warn(QStringLiteral("Vorgabe für Tankdatendatei fehlt"));
        return;
    }
    const StationLink link = Link::InterfaceTable.at(size_t(CommPtr));
    const QString path = LocalFilePath(StationDataFileName(configured, link.Nr));
    const bool dataOpen = OpenDataFile(path, 0);
    const bool logOpen = OpenLogFile();
    if (!dataOpen || !logOpen) {
        // neither file stays open behind a command that did not run
        CloseFile(Link::kDataFileNumber);
        CloseFile(Link::kLogFileNumber);
        return;
    }

    ShowStatusControls(true);
    Link::MonitorClear();

    int skipped = 0;
    // The link is this command's only from the read on: before, a count the link layer
    // declined (another exchange holds the link) must leave that exchange's busy flag alone.
    bool holdsLink = false;
    const auto releaseLink = [&holdsLink] {
        if (holdsLink)
            Link::CommBusy = false;
        holdsLink = false;
    };
    // Closing B: the run stopped; the station keeps every record, nothing is offered.
    const auto closingB = [this, &releaseLink] {
        CloseFile(Link::kDataFileNumber);
        CloseFile(Link::kLogFileNumber);
        releaseLink();
        Link::MonitorHide();
        ShowStatusControls(false);
    };
    const auto notWritten = [&path] {
        Warn(QStringLiteral("Fehler beim Lesen der Tankdaten\rCode: Die Zeile konnte nicht in die Datei '%1' "
                            "geschrieben werden")
                 .arg(path));
    };
    // Closing A: the read ended (complete when loopRan); the station's records may be cleared,
    // but only once the file holds every one of them, written through to the disk. The next
    // run of this button or a fetch rewrites that file: while the records are not booked, a
    // copy of it under a name of its own stays their copy once the station forgets them.
    const auto closingA = [this, &skipped, &notWritten, &path, &link, &releaseLink](bool loopRan) {
        const bool written = loopRan && CloseAndCheckFile(Link::kDataFileNumber);
        // what decides the station's clear is the file as it was checked, read through the
        // descriptor held since: a file put under its name meanwhile is refused (and told)
        const std::optional<QByteArray> checked =
            written ? ReadDataFile(path) : std::optional<QByteArray>();
        const bool complete = checked.has_value();
        CloseFile(Link::kDataFileNumber);
        CloseFile(Link::kLogFileNumber);
        releaseLink();
        ShowStatusControls(false);
        if (loopRan && !written) {
            notWritten();
            QFile::remove(path);
        }
        if (skipped > 0)
            Warn(QStringLiteral("Beim Import der Tankungen sind %1 Tankungen übersprungen worden. Informationen zu "
                                "diesen Tankungen finden Sie in der Logdatei")
                     .arg(skipped));
        // the records are booked already, or kept apart from the file that the next run rewrites
        bool safe = complete;
        QString kept;
        if (complete && HoldsUnbookedRecords(Shell::MainDatabase, *checked, link.Nr)) {
            kept = KeepDataFileCopy(path, *checked);
            safe = !kept.isEmpty();
            if (!safe)
                Warn(QStringLiteral("Die Tankdaten konnten nicht neben der Datei '%1' gesichert werden, sie bleiben "
                                    "im Gerät.")
                         .arg(path));
        }
        const bool clear = safe && Prompt::askYesNo(QStringLiteral("Löschen der externen Tankungen?"));
        Link::MonitorHide();
        if (!clear) {
            if (!kept.isEmpty())
                QFile::remove(kept);   // the station still holds them
            return;
        }
        ClearStationTankungen();
        if (!kept.isEmpty())
            Prompt::message(QStringLiteral("Die Tankdaten bleiben bis zu ihrer Buchung auch in der Datei '%1' "
                                           "erhalten.")
                                .arg(kept),
                            Prompt::Icon::Information);
    };

    if (!CheckConnection(MessageLine())) {
        closingB();
        return;
    }
    QString count = GetRecordCount(MessageLine(), CommPtr);
    if (count.isEmpty()) {
        Warn(QStringLiteral("Fehler beim Abfragen der Daten vom Gerät"));
        closingA(false);
        return;
    }
    if (count == QLatin1String("-1")) {
        closingA(false);
        return;
    }
    const qint32 value = HexToLong(count);
    if (value > 32767 || value < -32768) {
        Warn(QStringLiteral("Fehler beim Lesen der Tankdaten\rCode: Überlauf"));
        closingB();
        return;
    }
    if (value == 0) {
        Warn(QStringLiteral("Keine Tankungen verfügbar"));
        closingA(false);
        return;
    }
    lblTankzahl->setText(QString::number(value));
    Link::MonitorShowAt(MonitorPosition());

    // the link stays this command's for the whole read: another button waits its turn
    Link::CommBusy = true;
    holdsLink = true;
    // a file that did not take every line is of no use: the station keeps all its records
    const auto writeFailed = [&notWritten, &closingB, &path] {
        notWritten();
        closingB();
        QFile::remove(path);
    };
    for (int k = 1; k <= value; ++k) {
        QString raw;
        const QString letter = ReadFuelRecord(CommPtr, k - 1, MessageLine(), raw);
        QString shown = raw + QLatin1Char('\r');
        Link::MonitorAppend(shown);
        QCoreApplication::processEvents();
        if (letter == QLatin1String("N")) {
            Warn(QStringLiteral("Keine Verbindung"));
            closingB();
            return;
        }
        if (letter == QLatin1String("1")) {
            Warn(QStringLiteral("Station nicht gesperrt oder Gerät in Benutzung, Datentransfer derzeit nicht möglich"));
            closingB();
            return;
        }
        if (letter == QLatin1String("0")) {
            if (!PrintLine(Link::kDataFileNumber, ConvertFuelRecord(raw))) {
                writeFailed();
                return;
            }
            continue;
        }
        if (!Prompt::askYesNo(kSkipQuestion)) {
            closingB();
            return;
        }
        ++skipped;
        if (!PrintLine(Link::kLogFileNumber, raw.isEmpty() ? QStringLiteral("Leerzeile") : ConvertFuelRecord(raw))) {
            writeFailed();
            return;
        }
    }
    closingA(true);
}

void frmWartung::btnTankdatenImport_Click()
{
    const int index = GetStationIndexFromList();
    if (index < 0)
        return;
    const StationTableEntry station = Shell::StationTable.at(size_t(index));
    QString path = StationFuelDataPath(station.Nr);
    bool take = !path.isEmpty() && QFileInfo(path).isFile()
        && Prompt::askYesNo(QStringLiteral("Wollen Sie die Tankdaten von ") + path + QStringLiteral(" einlesen"));
    // the station's own file is taken only as a plain file of the program's; a file picked in
    // the dialog is read as the user chose it
    const bool picked = !take;
    if (!take) {
        QFileDialog dlgFile(this);
        dlgFile.setObjectName(QStringLiteral("dlgFile"));
        dlgFile.setOption(QFileDialog::DontUseNativeDialog);
        dlgFile.setAcceptMode(QFileDialog::AcceptOpen);
        dlgFile.setFileMode(QFileDialog::AnyFile);
        dlgFile.setDefaultSuffix(QStringLiteral("tnk"));
        dlgFile.setNameFilters({QStringLiteral("Tank-Dateien (*.tnk *.TNK)"), QStringLiteral("Alle Dateien (*)")});
        dlgFile.setDirectory(FileDialogStart());
        if (!path.isEmpty()) {
            dlgFile.setDirectory(FileDialogStart(QFileInfo(path).absolutePath()));
            dlgFile.selectFile(QFileInfo(path).fileName());
        }
        PrepareFileDialog(dlgFile);
        if (dlgFile.exec() != QDialog::Accepted || dlgFile.selectedFiles().isEmpty())
            return;
        path = dlgFile.selectedFiles().constFirst();
    }
    if (!QFileInfo(path).isFile()) {
        Warn(QStringLiteral("Die Tankdatendatei ") + path + QStringLiteral(" kann nicht gefunden werden"));
        return;
    }
    // the records are booked as the chosen station's: a file that another station's records
    // went into would book them a second time under the wrong station
    const std::optional<qint32> producer = StationOfDataFile(
        ReadIniPath(QStringLiteral("Quorvel"), QStringLiteral("FuelDataFile"), QStringLiteral("Quorvel.tnk")), path);
    if (producer && *producer != station.Nr) {
        Warn(QStringLiteral("Die Datei %1 enthält die Tankdaten der Station %2, nicht der gewählten Station %3. "
                            "Die Daten werden nicht importiert.")
                 .arg(path)
                 .arg(*producer)
                 .arg(station.Nr));
        return;
    }
    bool booked = false;
    {
        BusyCursor busy;
        const QString status = QStringLiteral("System") + station.KurzBezeichnung;
        booked = picked ? ImportPickedTankungen(Shell::MainDatabase, path, status, 1, station.Nr)
                        : ImportTankungen(Shell::MainDatabase, path, status, 1, station.Nr);
    }
    Warn(booked ? QStringLiteral("Daten importiert") : QStringLiteral("Daten fehlerhaft oder unvollständig importiert"));
}

// ---- Card terminal day end -------------------------------------------------------------

void frmWartung::btnTagesende_Click()
{
    QPushButton* self = button(QStringLiteral("btnTagesende"));
    const auto closing = [this, self] {
        Link::CommBusy = false;
        Link::MonitorHide();
        Link::MonitorClear();
        ShowStatusControls(false);
        self->setEnabled(true);
    };
    if (Link::CommBusy) {
        if (Prompt::askYesNo(QStringLiteral("Abbrechen?")))
            closing();
        return;
    }
    if (!GetCommportToUse() || !CheckConnection(MessageLine())) {
        closing();
        return;
    }
    self->setEnabled(false);
    ShowStatusControls(true);
    Link::MonitorClear();
    Link::MonitorShowAt(MonitorPosition());
    lblTagessumme1->clear();
    lblTagessumme2->clear();
    Link::AbortRequested = false;
    // held through the one-second wait and the whole polling: no other command of the
    // window may talk to the station in between
    Link::CommBusy = true;

    try {
        const qint16 code =
            SendStationFrame(*this, {.letters = QStringLiteral("U2"), .accepted = QStringLiteral("012")}).code;
        if (code != '0') {
            if (code == '1')
                Warn(QStringLiteral("Station nicht gesperrt oder in Verwendung"));
            else if (code == '2')
                Warn(QStringLiteral("Befehl von Station nicht ausgeführt"));
            else
                Warn(QStringLiteral("Fehler beim Übertragen des Befehls"));
            closing();
            return;
        }

        // the terminal needs a moment before it is asked; the wait runs on the link's clock
        Timer1->start(1000);
        const qint64 deadline = Link::Clock().Now() + 1000;
        while (Timer1->isActive()) {
            if (Link::Clock().Now() >= deadline)
                Timer1_Timer();
            else
                Link::Clock().WaitForEvents(deadline);
        }

        QString reply;
        for (;;) {
            reply = SendStationFrame(*this, {.letters = QStringLiteral("U3"),
                                             .routine = ReplyRoutine::RequestData,
                                             .minLength = 31})
                        .data;
            if (Link::AbortRequested) {
                closing();
                return;
            }
            if (reply.isEmpty()) {
                Warn(QStringLiteral("Fehler beim Übertragen der Daten; Kein Resultat"));
                closing();
                return;
            }
            if (!reply.startsWith(QLatin1Char('0'))) {
                Warn(QStringLiteral("Fehler beim Übertragen der Daten; Unerwartetes Resultat"));
                closing();
                return;
            }
            if (reply.mid(11, 10) != QLatin1String("-000000000"))
                break;
        }
        const std::optional<qint64> card = ParseDayTotal(reply.mid(11, 10));
        const std::optional<qint64> local = ParseDayTotal(reply.mid(1, 10));
        if (!card || !local) {
            Warn(QStringLiteral("Fehler: Code: Typen unverträglich"));
            closing();
            return;
        }
        lblTagessumme2->setText(HundredthsText(*card));
        lblTagessumme1->setText(HundredthsText(*local));
    } catch (const std::exception& e) {
        Warn(QStringLiteral("Fehler: Code: ") + QString::fromUtf8(e.what()));
    }
    closing();
}

// ---- Repairs of booked data ------------------------------------------------------------

void frmWartung::btnAdjustDate_Click()
{
    DateCorrection result;
    {
        BusyCursor busy;
        try {
            result = AdjustFuellingDates(Shell::MainDatabase);
        } catch (const jet::Error& e) {
            result.error = e.description();
        }
    }
    if (result.noValidRow)
        Warn(QStringLiteral("Keine Daten mit Normaldatum gefunden, Funktion abgebrochen"));
    else if (!result.error.isEmpty())
        Warn(QStringLiteral("Fehler beim Bearbeiten der Tankdaten, Code: ") + result.error);
    else
        Warn(QStringLiteral("Funktion ausgeführt, %1 Tankungen geändert, mit 5 Minuten Zeitdifferenz an den letzten "
                            "gültigen Datensatz angehängt")
                 .arg(result.changed));
}

void frmWartung::btnFillTankdaten_Click()
{
    if (!Prompt::askYesNo(QStringLiteral("Fuhrparkbezogene Felder in 'Tankdaten' füllen?")))
        return;
    QPushButton* self = button(QStringLiteral("btnFillTankdaten"));
    self->setEnabled(false);
    FillResult result;
    {
        BusyCursor busy;
        result = FillFuellingsFromFleet(Shell::MainDatabase);
    }
    self->setEnabled(true);
    if (!result.error.isEmpty())
        Warn(QStringLiteral("Fehler beim Update der Felddaten, Code: ") + result.error);
    else if (result.nothingToFill)
        Warn(QStringLiteral("Keine Felder zum Update gefunden"));
    else
        Warn(QStringLiteral("Funktion ausgeführt"));
}

void frmWartung::btnDresserLager_Click()
{
    jet::Database& db = Shell::MainDatabase;
    const QString databasePath = db.isOpen() ? db.name() : Shell::DatabasePath;
    const QString safetyCopy = Shell::LinkSetup.DBTDIName;
    if (!safetyCopy.isEmpty() && !CopyDatabaseFile(databasePath, LocalFilePath(safetyCopy)))
        return;

    Link::AbortRequested = false;
    ShowStatusControls(true);
    const auto closing = [this] {
        Link::CommBusy = false;
        ShowStatusControls(false);
        lblMessage->clear();
    };
    if (Link::CommBusy) {
        ShowStatusControls(false);
        lblMessage->clear();
        return;
    }
    // A failed reconciliation books nothing: the station keeps the quantities for the next
    // run. Once it has confirmed them they are in the pending file until they are booked.
    const auto failed = [&closing](const QString& error) {
        closing();
        Warn(QStringLiteral("Fehler beim Einlesen der Lagerdaten, Code: ") + error);
    };
    const QString pendingPath = PendingStockPath(databasePath);
    const auto bookPending = [&db, &pendingPath, &failed] {
        const PendingStockBooking pending = BookPendingStock(db, pendingPath);
        if (pending.error.isEmpty())
            return true;
        if (pending.booked || pending.fileFault)
            failed(pending.error);
        else
            failed(pending.error + QStringLiteral("\rDie gelesenen Mengen liegen in der Datei %1 und werden beim "
                                                  "nächsten Lagerabgleich gebucht")
                                       .arg(pendingPath));
        return false;
    };

    // one reconciliation at a time on this database, also from another copy of the program:
    // each books the pending file of the one before it first
    ExclusiveLock reconciling(pendingPath);
    if (!reconciling.tryExclusive()) {
        failed(reconciling.fileOpen() ? QStringLiteral("Ein Lagerabgleich läuft bereits an einem anderen Arbeitsplatz")
                                      : QStringLiteral("Die Datei %1 kann nicht angelegt werden")
                                            .arg(reconciling.lockFilePath()));
        return;
    }
    if (!bookPending())
        return;
    if (!GetCommportToUse() || !CheckConnection(MessageLine())) {
        closing();
        return;
    }
    Link::CommBusy = true;
    try {
        const QString reply = SendStationFrame(*this, {.letters = QStringLiteral("JK"),
                                                       .lineEnd = kCrLf,
                                                       .routine = ReplyRoutine::RequestData,
                                                       .minLength = 50})
                                  .data;
        if (reply.isEmpty()) {
            closing();
            return;
        }
        const DispensedQuantities quantities = ParseDispensedQuantities(reply);
        if (!quantities.error.isEmpty()) {
            failed(quantities.error);
            return;
        }
        const int index = GetStationIndexFromList();
        if (index < 0) {
            closing();
            return;
        }
        const StationTableEntry station = Shell::StationTable.at(size_t(index));
        for (const QString& warning : MissingTankWarnings(db, station))
            Warn(warning);
        if (const QString error = WritePendingStock(pendingPath, DispensedBookings(station, quantities.hundredths));
            !error.isEmpty()) {
            failed(error);
            return;
        }

        const qint16 code =
            SendStationFrame(*this, {.letters = QStringLiteral("JL"), .accepted = QStringLiteral("01")}).code;
        if (code != '0') {
            // the station holds on to the quantities: the next run reads them again
            QFile::remove(pendingPath);
            failed(QString());
            return;
        }
        if (!bookPending())
            return;
    } catch (const jet::Error& e) {
        failed(e.description());
        return;
    }
    closing();
}
