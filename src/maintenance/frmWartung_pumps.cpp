// The maintenance window's pump prices and labels, read from and sent to the chosen station,
// and the odometers of the whole fleet sent to every station.
#include "maintenance/frmWartung.h"

#include "link/fleet_sync.h"
#include "link/link_monitor.h"
#include "link/link_state.h"
#include "link/pump_records.h"
#include "link/station_records.h"
#include "link/transport.h"
#include "maintenance/master_data_files.h"
#include "platform/JetError.h"
#include "platform/Prompt.h"
#include "shell/BusyCursor.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"

#include <QLabel>
#include <QLocale>

void frmWartung::btnPreis_Click(int index)
{
    // the decimals come first, also while another exchange runs
    ReadPriceDecimals();
    auto* price = findChild<QLabel*>(QStringLiteral("lblPreis"));
    StationCommand c;
    c.letters = ReadPumpPriceLetters(index);
    c.lineEnd = kCrLf;
    c.routine = ReplyRoutine::RequestData;
    c.minLength = 18;
    c.busy = BusyAnswer::HideStatus;
    c.hideMonitorAfter = true;
    Exchange(
        c, [price](const CommandOutcome& o) { price->setText(PumpPriceText(o.data, Link::PriceDecimals)); },
        [price](QString&) {
            price->clear();
            return true;
        });
}

void frmWartung::btnSorte_Click(int index)
{
    auto* label = findChild<QLabel*>(QStringLiteral("lblSortenNamen"));
    StationCommand c;
    c.letters = ReadPumpLabelLetters(index);
    c.routine = ReplyRoutine::RequestData;
    c.minLength = 26;
    Exchange(
        c,
        [label](const CommandOutcome& o) {
            if (o.data.isEmpty())
                Warn(QStringLiteral("Kommunikationsfehler, Funktion nicht ausgeführt"));
            else
                label->setText(o.data.mid(1).trimmed());
        },
        [label](QString&) {
            label->clear();
            return true;
        });
}

// One field per pump, A to D, until the station refuses one or does not answer.
void frmWartung::SendPumpFields(const std::array<QString, 4>& letters)
{
    if (BeginStationCommand(*this, BusyAnswer::YesLeaves, true) != FrameEnd::Exchanged)
        return;
    ShowStatusControls(true);
    Link::MonitorClear();
    Link::MonitorShowAt(MonitorPosition());
    Link::CommBusy = true;
    for (const QString& l : letters) {
        const qint16 reply = SendStationFrame(*this, {.letters = l, .accepted = QStringLiteral("01")}).code;
        if (reply == '1')
            Warn(QStringLiteral("Station in Verwendung, Funktion nicht möglich"));
        if (reply != '0')
            break;
    }
    Link::MonitorHide();
    Link::CommBusy = false;
    ShowStatusControls(false);
}

void frmWartung::btnPreiseSenden_Click()
{
    if (!GetPreisUndSorte())
        return;
    // a price the four hexadecimal digits cannot carry is not sent cut to another price
    std::array<QString, 4> letters;
    for (int slot = 0; slot < 4; ++slot) {
        const double price = GradePrices[size_t(slot)] == -1 ? 0.0 : GradePrices[size_t(slot)];
        const std::optional<QString> field = PumpPriceField(price);
        if (!field) {
            Warn(QStringLiteral("Der Preis %1 von Zapfsäule %2 liegt nicht zwischen 0 und %3 und kann nicht "
                                "gesendet werden. Es wurden keine Preise gesendet.")
                     .arg(QLocale().toString(price, 'f', 3), QString(QChar(u'A' + slot)),
                          QLocale().toString(kHighestPumpPrice, 'f', 3)));
            return;
        }
        letters[size_t(slot)] = SetPumpPriceLetters(slot, *field);
    }
    for (int slot = 0; slot < 4; ++slot)
        if (GradePrices[size_t(slot)] == -1)
            GradePrices[size_t(slot)] = 0;
    SendPumpFields(letters);
}

void frmWartung::btnSortenSenden_Click()
{
    if (!GetPreisUndSorte())
        return;
    std::array<QString, 4> letters;
    for (int slot = 0; slot < 4; ++slot)
        letters[size_t(slot)] = SetPumpLabelLetters(slot, PumpLabelField(GradeNames[size_t(slot)]));
    SendPumpFields(letters);
}

void frmWartung::btnKMSyncro_Click()
{
    BusyCursor hourglass;
    try {
        if (FillFleetSyncListFromFleet(Shell::MainDatabase) == 0) {
            hourglass.done();
            Warn(QStringLiteral("Keine Daten zum Update gefunden"));
            return;
        }
        ShowStatusControls(true);
        Link::MonitorClear();
        Link::MonitorShowAt(MonitorPosition());
        bool sent = false;
        SyncFleetOdometers(MessageLine(), &sent);
        // only what went out is synchronised: not after a busy link was left, nor when the
        // links did not open or a station was not ready
        if (sent)
            Warn(QStringLiteral("Daten synchronisiert."));
    } catch (const jet::Error& e) {
        hourglass.done();
        Warn(QStringLiteral("Fehler beim Synchronisieren der Fuhrparkdaten, Code: ") + e.description());
    }
    ShowStatusControls(false);
    lblMessage->clear();
    Link::MonitorHide();
}
