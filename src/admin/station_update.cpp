/*
 * Sends a station the prices, labels and lock mask of one record as a chain of single messages.
 * SendPumpAssignment walks the pumps and hands each frame to sendStep, which reduces the station's
 * reply to taken or not taken. The first message not taken ends the chain, so the pumps before it
 * keep their new values and nothing later is sent.
 */
#include "admin/station_update.h"

#include "link/link_messages.h"
#include "link/master_data_pass.h"
#include "link/transport.h"

namespace {
constexpr int kPumps = 4;

// One message of the series; true when the station took it.
bool sendStep(const StationLink& station, int linkIndex, QString frame, LinkProgress* progress)
{
    const qint16 reply = SendCommand(linkIndex, station.SystemID, frame, QStringLiteral("01"), Link::WaitForResponse,
                                     progress, station.HalfDuplex, QString::number(station.Nr));
    // The reply is compared as a character code: '0' is 48, so a numeric 0 does not count as
    // taken.
    if (reply == '0')
        return true;
    if (reply == '1')
        LinkWarning(QStringLiteral("Station in Verwendung, Funktion nicht möglich"));
    return false;
}
} // namespace

bool SendPumpAssignment(const StationLink& station, int linkIndex, const StationConfigRecord& record,
                        LinkProgress* progress, const std::function<void(const QString&)>& showStep)
{
    const auto step = [&](const QString& text) {
        if (showStep)
            showStep(text);
    };
    for (int i = 0; i < kPumps; ++i) {
        // The texts count pumps from 1, the frames from 0: "Preis 1" goes with index 0.
        step(QStringLiteral("Preis %1").arg(i + 1));
        if (!sendStep(station, linkIndex, SetPumpPriceFrame(station.SystemID, i, record.Prices[size_t(i)]), progress))
            return false;
        step(QStringLiteral("Sorte %1").arg(i + 1));
        if (!sendStep(station, linkIndex, SetPumpLabelFrame(station.SystemID, i, record.Labels[size_t(i)]), progress))
            return false;
    }
    step(QStringLiteral("Sperren"));
    if (!sendStep(station, linkIndex, SetTankLockMaskFrame(station.SystemID, record.LockMask), progress))
        return false;
    // the station renews the checksum of what it stored; its answer changes nothing here
    GenerateEepromChecksum(station, linkIndex, progress);
    return true;
}
