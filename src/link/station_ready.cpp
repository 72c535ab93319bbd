/*
 * Asks stations for a ready reply with a J0 request sent through RequestData. The check over all
 * of them skips inactive entries and ends at the first station that does not answer ready.
 */
#include "link/station_ready.h"

#include "link/link_state.h"
#include "link/station_frame.h"
#include "link/station_links.h"
#include "link/transport.h"

short CheckAllStationsReady(LinkProgress* progress)
{
    bool asked = false;
    for (int i = 0; i < static_cast<int>(Link::InterfaceTable.size()); ++i) {
        if (!Link::InterfaceTable[i].Aktiv)
            continue;
        asked = true;
        // A failure at entry 2 gives 3, which keeps 0 free for success.
        if (!CheckStationReady(i, progress))
            return static_cast<short>(i + 1);
    }
    return asked ? 0 : -1;
}

bool CheckStationReady(int entryIndex, LinkProgress* progress)
{
    const StationLink& link = Link::InterfaceTable.at(static_cast<size_t>(entryIndex));
    QString frame = AppendChecksum(QStringLiteral("%") + link.SystemID + QStringLiteral("J0")) + QStringLiteral("\r\n");
    const QString reply = RequestData(entryIndex + 1, link.SystemID, frame, QStringLiteral("0"), 15, progress,
                                      link.HalfDuplex, false, 3, Link::ReadyCheckTimeout, QString::number(link.Nr));
    // The empty text of a failed request and the "True" for an inactive entry both count as not
    // ready.
    return reply.startsWith(QLatin1Char('0'));
}
