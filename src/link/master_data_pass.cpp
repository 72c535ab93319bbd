#include "link/master_data_pass.h"

#include "link/link_messages.h"
#include "link/station_frame.h"
#include "link/station_links.h"
#include "link/station_ready.h"
#include "link/transport.h"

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
    if (Link::ConnectionMode == 1 && !OpenAllConnections(progress))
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
        const int linkIndex = static_cast<int>(i) + 1;
        switch (step(station, linkIndex)) {
        case StationStepResult::Accepted:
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
    ShowLinkCaption(progress, true);
    Link::AbortRequested = false;
    const bool result = serveStations(progress, step);
    if (Link::ConnectionMode == 1)
        CloseAllConnections();
    SetLinkCaption(progress, QString());
    ShowLinkCaption(progress, false);
    return result;
}
