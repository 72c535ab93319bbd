/*
 * Carries one master-data change to the active stations one after another and turns each reply
 * into going on, passing over or stopping. StoreRecordAtStations and DeleteRecordAtStations supply
 * the step that builds and sends the command; RunMasterDataPass puts the guard, the status line
 * and the closing of the links around the walk that serveStations makes. An accepted step is
 * followed by X7 to the same station before the next one is tried. Nothing is rolled back when a
 * pass stops early.
 */
#include "link/master_data_pass.h"

#include "link/link_messages.h"
#include "link/station_frame.h"
#include "link/station_links.h"
#include "link/station_ready.h"
#include "link/station_records.h"
#include "link/transport.h"
#include "platform/Prompt.h"
#include "shell/exchange_guard.h"
#include "shell/shell_state.h"

// The line end is added after AppendChecksum, so it does not count in the checksum. For SystemID
// "000001" the codes of "%000001X7" add up to 469; 469 mod 256 is 213, 255 - 213 is 42, and the
// frame is "%000001X72A" plus LF CR.
QString ChecksumCommandFrame(const QString& systemId)
{
    return AppendChecksum(QLatin1Char('%') + systemId + QStringLiteral("X7")) + QStringLiteral("\n\r");
}

bool GenerateEepromChecksum(const StationLink& station, int linkIndex, LinkProgress* progress)
{
    QString frame = ChecksumCommandFrame(station.SystemID);
    return SendCommand(linkIndex, station.SystemID, frame, QStringLiteral("0"), Link::WaitForResponse, progress,
                       station.HalfDuplex, QString::number(station.Nr))
        == '0';
}

namespace {

bool serveStations(LinkProgress* progress, const StationStep& step)
{
    // The links must be open before the readiness check can reach the stations. A failure halfway
    // leaves some of them open; RunMasterDataPass closes those after the return.
    if (Shell::LinkSetup.ConnectionMode == 1 && !OpenAllConnections(progress))
        return false;
    const short ready = CheckAllStationsReady(progress);
    if (ready == -1)
        LinkWarning(QStringLiteral("Funktion abgebrochen, da keine Station aktiviert ist"));
    if (ready != 0)
        return false;
    // a copy: a step's message box lets events run, and nothing may pull the entries away
    const std::vector<StationLink> stations = Link::InterfaceTable;
    for (size_t i = 0; i < stations.size(); ++i) {
        const StationLink& station = stations[i];
        if (!station.Aktiv)
            continue;
        // Counted from the table position, skipped stations included: with entry 0 inactive, entry
        // 1 still has link 2.
        const int linkIndex = static_cast<int>(i) + 1;
        switch (step(station, linkIndex)) {
        case StationStepResult::Accepted:
            // The record is already stored or deleted at this station when X7 fails; the pass ends
            // without undoing it.
            if (!GenerateEepromChecksum(station, linkIndex, progress))
                return false;
            break;
        case StationStepResult::PassedOver:
            break;
        case StationStepResult::Stop:
            return false;
        }
    }
    return true;
}

} // namespace

bool RunMasterDataPass(LinkProgress* progress, const StationStep& step)
{
    // the whole pass, the dial and the waits between its stations included
    const ExchangeGuard guard;
    ShowLinkCaption(progress, true);
    Link::AbortRequested = false;
    // The result is kept instead of returned at once, so that each way out of serveStations passes
    // through the closing and the status line reset below.
    const bool result = serveStations(progress, step);
    if (Shell::LinkSetup.ConnectionMode == 1)
        CloseAllConnections();
    SetLinkCaption(progress, QString());
    ShowLinkCaption(progress, false);
    return result;
}

namespace {

qint16 SendFrame(const StationLink& station, int linkIndex, QString frame, const QString& accepted,
                 LinkProgress* progress)
{
    return SendCommand(linkIndex, station.SystemID, frame, accepted, Link::WaitForResponse, progress,
                       station.HalfDuplex, QString::number(station.Nr));
}

// Declining ends the whole pass, not just this station; agreeing skips its X7.
StationStepResult GoOnPast(const QString& question)
{
    return Prompt::askYesNo(question) ? StationStepResult::PassedOver : StationStepResult::Stop;
}

} // namespace

// The command is built anew for each station, because it carries that station's own data.
// Capturing by reference is enough, since the pass has finished before this function returns.
// isNew changes nothing but the question asked on reply "2".
bool StoreRecordAtStations(const StationFrame& frame, bool isNew, LinkProgress* progress)
{
    return RunMasterDataPass(progress, [&](const StationLink& station, int linkIndex) {
        switch (SendFrame(station, linkIndex, frame(station), QStringLiteral("0123"), progress)) {
        case '0':
            return StationStepResult::Accepted;
        case '1':
            LinkWarning(QStringLiteral("Die Station ist in Verwendung, Funktion nicht durchgeführt"));
            return StationStepResult::Stop;
        case '2':
            return GoOnPast(isNew ? QStringLiteral("Ein Eintrag mit dieser ID ist in der Station bereits vorhanden. "
                                                   "Trotzdem Weiter?")
                                  : QStringLiteral("Dieser Eintrag konnte im Gerät nicht gefunden werden. Trotzdem Weiter?"));
        case '3':
            LinkWarning(QStringLiteral("Im Gerät ist kein freier Speicherplatz mehr verfügbar"));
            return StationStepResult::Stop;
        default:
            LinkWarning(QStringLiteral("Im Gerät ist bei der Datenübertragung ein Fehler aufgetreten"));
            return StationStepResult::Stop;
        }
    });
}

bool DeleteRecordAtStations(const StationFrame& frame, LinkProgress* progress)
{
    return RunMasterDataPass(progress, [&](const StationLink& station, int linkIndex) {
        switch (SendFrame(station, linkIndex, frame(station), QStringLiteral("012"), progress)) {
        case '0':
            return StationStepResult::Accepted;
        case '1':
            LinkWarning(QStringLiteral("Station in Verwendung, Funktion nicht durchgeführt"));
            return StationStepResult::Stop;
        case '2':
            return GoOnPast(QStringLiteral("Der Eintrag konnte im Gerät nicht gefunden werden. Trotzdem Weiter?"));
        default:
            return StationStepResult::Stop;
        }
    });
}

// Both limits themselves pass. The passes above do not test the Nr, so the caller has to ask here
// before starting one.
bool StationNrSendable(qint64 nr)
{
    if (nr >= 0 && nr <= kHighestID8Nr)
        return true;
    LinkWarning(QStringLiteral("Die Nr %1 ist für die Stationen zu groß, der Eintrag wird nicht an die "
                               "Stationen übertragen")
                    .arg(nr));
    return false;
}
