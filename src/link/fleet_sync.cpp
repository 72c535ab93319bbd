/*
 * Collects the highest odometer per vehicle and sends the collection to the active stations.
 * Entries are gathered first with AddFleetSyncEntry in the shared FleetSyncList, whose last
 * element is a blank spare that FleetSyncCount leaves out. SyncFleetOdometers then opens the links
 * if the connection mode needs it, checks the stations, and sends each active one an F5 frame per
 * vehicle and a closing X7. It does not empty the list, so ClearFleetSyncList has to run before a
 * new collection.
 */
#include "link/fleet_sync.h"

#include "link/link_messages.h"
#include "link/link_state.h"
#include "link/station_frame.h"
#include "link/station_links.h"
#include "link/station_ready.h"
#include "link/station_records.h"
#include "link/transport.h"
#include "shell/exchange_guard.h"
#include "shell/shell_state.h"

#include <algorithm>

void ClearFleetSyncList()
{
    Link::FleetSyncList.assign(1, FleetSyncEntry{});
}

int FleetSyncCount()
{
    // Three elements mean two used entries; an empty vector gives 0, not -1.
    return Link::FleetSyncList.empty() ? 0 : static_cast<int>(Link::FleetSyncList.size()) - 1;
}

void AddFleetSyncEntry(qint32 vehicleNr, qint32 odometer)
{
    auto& list = Link::FleetSyncList;
    if (list.empty())
        list.emplace_back();
    for (int j = 0; j < FleetSyncCount(); ++j) {
        FleetSyncEntry& entry = list[static_cast<size_t>(j)];
        if (entry.Nr == vehicleNr) {
            // With 120500 listed, a later 120300 changes nothing.
            entry.KMStand = std::max(entry.KMStand, odometer);
            return;
        }
    }
    // Fills the spare and adds a new one, which keeps the last element blank.
    list.back() = FleetSyncEntry{vehicleNr, odometer};
    list.emplace_back();
}

QString BuildFleetSyncFrame(const FleetSyncEntry& entry, const QString& stationSystemId)
{
    // Eight upper-case hex digits: 123456 becomes 0001E240. The unsigned cast keeps a negative
    // value at eight digits too.
    const QString odometer =
        QStringLiteral("%1").arg(static_cast<quint32>(entry.KMStand), 8, 16, QLatin1Char('0')).toUpper();
    return AppendChecksum(QLatin1Char('%') + stationSystemId + QStringLiteral("F5") + ID8(entry.Nr) + odometer
                          + QStringLiteral("00"))
           + QStringLiteral("\n\r");
}

bool SyncFleetOdometers(LinkProgress* progress, bool* sent)
{
    const ExchangeGuard guard;
    bool result = true;
    if (sent)
        *sent = false;
    Link::AbortRequested = false;
    if (Link::CommBusy) {
        if (Prompt::askYesNo(QStringLiteral("Abbrechen?")))
            return true;
        // Sending is skipped, but the clean-up below still runs and clears CommBusy.
        result = false;
    }

    QString errors;
    // A lambda, so that an early return ends only the sending and still reaches the clean-up and
    // the error report.
    auto sendAll = [&] {
        if (Shell::LinkSetup.ConnectionMode == 1 && !OpenAllConnections(progress))
            return;
        const short ready = CheckAllStationsReady(progress);
        if (ready == -1)
            LinkWarning(QStringLiteral("Funktion abgebrochen, da keine Station aktiviert ist"));
        if (ready != 0)
            return;
        Link::CommBusy = true;
        if (sent)
            *sent = true;
        for (size_t i = 0; i < Link::InterfaceTable.size(); ++i) {
            const StationLink& link = Link::InterfaceTable[i];
            if (!link.Aktiv)
                continue;
            const int linkIndex = static_cast<int>(i) + 1;
            const QString station = QString::number(link.Nr);
            for (int j = 0; j < FleetSyncCount(); ++j) {
                const FleetSyncEntry& entry = Link::FleetSyncList[static_cast<size_t>(j)];
                QString frame = BuildFleetSyncFrame(entry, link.SystemID);
                const qint16 reply = SendCommand(linkIndex, link.SystemID, frame, QStringLiteral("012"),
                                                 Link::WaitForResponse, progress, link.HalfDuplex, station);
                const QString vehicle = QString::number(entry.Nr);
                // The reply is a character code: '0' is 48, so a failed exchange, which returns 0,
                // lands in the last branch.
                if (reply == '1')
                    errors += QStringLiteral("Die Station %1 ist in Verwendung, ID %2 wurde nicht übertragen.")
                                  .arg(station, vehicle);
                else if (reply == '2')
                    errors += QStringLiteral("Der Eintrag %1 konnte in der Station %2 nicht gefunden werden.")
                                  .arg(vehicle, station);
                else if (reply != '0')
                    errors += QStringLiteral("In der Station %1 ist bei der Datenübertragung von %2 ein Fehler "
                                             "aufgetreten")
                                  .arg(station, vehicle);
                if (reply != '0')
                    errors += QStringLiteral("\r\n");
            }
            QString frame = AppendChecksum(QLatin1Char('%') + link.SystemID + QStringLiteral("X7"))
                            + QStringLiteral("\n\r");
            // Leaves the sending without adding to errors; refusals collected so far are still
            // reported.
            if (SendCommand(linkIndex, link.SystemID, frame, QStringLiteral("0"), Link::WaitForResponse, progress,
                            link.HalfDuplex, station)
                != '0')
                return;
        }
    };
    if (result)
        sendAll();

    if (Shell::LinkSetup.ConnectionMode == 1)
        CloseAllConnections();
    Link::CommBusy = false;
    if (!errors.isEmpty())
        LinkWarning(QStringLiteral("Bei der Synchronisation sind Fehler aufgetreten: \r\n") + errors);
    // Still true when stations refused entries or were not ready.
    return result;
}
