/*
 * Works out which pump settings each station needs after a tank or grade change and sends them
 * over the link. A builder reloads StationTable and fills one record per station in table order; a
 * record with nothing to send gets Nr -1. SendPumpConfig then finds the record of each station it
 * is handed, turns it into frames and exchanges these one at a time. The records carry their own
 * send flags, so the sender needs to know nothing about the change behind them.
 */
#include "stock/pump_config.h"

#include "link/link_messages.h"
#include "link/link_state.h"
#include "link/master_data_pass.h"
#include "link/station_frame.h"
#include "link/transport.h"
#include "platform/JetDatabase.h"
#include "shell/caches.h"
#include "shell/shell_state.h"
#include "stock/grade_store.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace {

// The order is LF before CR, the reverse of the usual CR LF.
const QString kLineEnd = QStringLiteral("\n\r");
constexpr int kSlots = 4;

// The checksum is taken over the percent sign, the id and the command; the line end is added
// afterwards and is not covered by it.
QString Frame(const QString& systemId, const QString& command)
{
    return AppendChecksum(QLatin1Char('%') + systemId + command) + kLineEnd;
}

// Pads to four digits but does not cut: 1450 gives "05AA", while 65536 would give five digits.
// Callers have to keep the value within 0 to 0xFFFF.
QString Hex4(qint64 value) { return QStringLiteral("%1").arg(value, 4, 16, QLatin1Char('0')).toUpper(); }

// Every slot other than 0 to 2 falls through to LagerD, so callers must stay within 0 to 3. The
// builders treat a negative result as a slot without a tank.
int SlotTank(const StationTableEntry& s, int slot)
{
    switch (slot) {
    case 0: return s.LagerA;
    case 1: return s.LagerB;
    case 2: return s.LagerC;
    default: return s.LagerD;
    }
}

// One record per station of StationTable, in its order, filled by `fill`; a record left
// with nothing to send gets Nr -1. True when any station has something to send.
template <typename Fill>
bool BuildStationRecords(std::vector<StationConfigRecord>& records, Fill fill)
{
    records.clear();
    bool any = false;
    for (const StationTableEntry& station : Shell::StationTable) {
        StationConfigRecord r;
        r.Nr = station.Nr;
        fill(station, r);
        // Nr -1 takes the record out of the sender's lookup by station number, while the vector
        // stays parallel to StationTable.
        if (r.HasSomethingToSend())
            any = true;
        else
            r.Nr = -1;
        records.push_back(r);
    }
    return any;
}

} // namespace

bool StationConfigRecord::HasSomethingToSend() const
{
    // LockMask alone does not count: it is filled with the stored locks even where nothing has
    // changed.
    if (SendLockMask != 0)
        return true;
    for (int k = 0; k < kSlots; ++k)
        if (Prices[k] != -1 || SendLabels[k] != 0)
            return true;
    return false;
}

QString PumpPriceHex(double price)
{
    // Rounding, not cutting, keeps a price whose binary value lies just below the typed one: 1.459
    // becomes 1459 and then "05B3".
    const double thousandths = std::round(price * 1000.0);
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused as well.
    if (!(thousandths >= 0 && thousandths <= 0xFFFF))
        throw std::out_of_range("Der Preis ist für die Station zu hoch");
    return Hex4(qint64(thousandths));
}

QString PumpLabelText(const QString& label) { return label.left(16).leftJustified(16, QLatin1Char(' ')); }

QString SetPumpLabelFrame(const QString& systemId, int slot, const QString& label)
{
    return Frame(systemId, QStringLiteral("T%1").arg(slot) + PumpLabelText(label));
}

QString SetPumpPriceFrame(const QString& systemId, int slot, double price)
{
    return Frame(systemId, QStringLiteral("Q%1").arg(slot) + PumpPriceHex(price));
}

QString SetTankLockMaskFrame(const QString& systemId, qint16 mask)
{
    // The cast to quint16 keeps a mask with its top bit set from widening to a negative number.
    // Slots 0 and 2 locked is mask 5 and gives the data "0005".
    return Frame(systemId, QStringLiteral("Q8") + Hex4(quint16(mask)));
}

bool BuildTankConfigRecords(jet::Database& db, const TankStationChange& change,
                            std::vector<StationConfigRecord>& records)
{
    // what goes out: a lock state (none: keep), a price (-1: keep), a grade (-1: keep)
    std::optional<int> lock;
    if (change.Force || change.Sperre != change.SperreOrg)
        lock = change.Sperre;
    const double price = change.Force || change.VKPreis != change.VKPreisOrg ? change.VKPreis : -1.0;
    // Changing to no grade at all also yields -1, so no label goes out in that case.
    const qint32 grade = change.Force || change.SelectedGradeNr != change.SorteOrg ? change.SelectedGradeNr : -1;
    // Returns before `records` is cleared, so the vector may still hold an earlier change; the
    // result decides whether it may be used.
    if (!lock && grade < 0 && price <= -1 && !change.Force)
        return false;

    LoadStations(db);
    auto locked = [&db](int tank) {
        jet::Recordset rs = db.OpenRecordset(QStringLiteral("SELECT Sperre FROM Lager WHERE Nr = ?"), {tank});
        // a tank no longer in Lager leaves its slot's bit clear; Null counts as unlocked
        return !rs.IsEOF() && !rs.isNull(QStringLiteral("Sperre")) && rs.value(QStringLiteral("Sperre")).toInt() != 0;
    };

    return BuildStationRecords(records, [&](const StationTableEntry& station, StationConfigRecord& r) {
        // The lock message carries the bits of all four slots at once, so the stored state of the
        // other tanks has to be gathered before the edited tank's bit is laid over it.
        for (int k = 0; k < kSlots; ++k) {
            const int tank = SlotTank(station, k);
            if (tank >= 0 && locked(tank))
                r.LockMask = qint16(r.LockMask | (1 << k));
        }
        for (int k = 0; k < kSlots; ++k) {
            // The loop goes on after a match, because one tank may feed several slots of the same
            // station.
            if (SlotTank(station, k) != change.NrOrg)
                continue;
            if (lock) {
                // With mask 0101, locking the tank of slot 1 gives 0111, and unlocking the tank of
                // slot 0 gives 0100.
                r.LockMask = *lock ? qint16(r.LockMask | (1 << k)) : qint16(r.LockMask & ~(1 << k));
                r.SendLockMask = -1;
            }
            r.Prices[k] = price;
            if (grade >= 0) {
                r.SendLabels[k] = -1;
                r.Labels[k] = change.SelectedGradeLabel;
            }
        }
    });
}

bool BuildGradeLabelRecords(jet::Database& db, qint32 gradeNr, const QString& label,
                            std::vector<StationConfigRecord>& records)
{
    LoadStations(db);
    QList<qint32> tanks;
    for (const NumberedName& tank : NumberedTanksOfGrade(db, gradeNr))
        tanks << tank.nr;

    return BuildStationRecords(records, [&](const StationTableEntry& station, StationConfigRecord& r) {
        for (int k = 0; k < kSlots; ++k) {
            const int tank = SlotTank(station, k);
            if (tank >= 0 && tanks.contains(tank)) {
                r.Labels[k] = label;
                r.SendLabels[k] = -1;
            }
        }
    });
}

bool SendPumpConfig(const std::vector<StationConfigRecord>& records, LinkProgress* progress, bool labelsOnly)
{
    return RunMasterDataPass(progress, [&](const StationLink& station, int linkIndex) {
        // A record with Nr -1 never matches a real station number, so its station is passed over
        // without a message.
        const auto found = std::find_if(records.begin(), records.end(),
                                        [&](const StationConfigRecord& r) { return r.Nr == station.Nr; });
        if (found == records.end())
            return StationStepResult::PassedOver;
        const StationConfigRecord& r = *found;
        // All frames are built before the first one is sent, so a price that does not fit stops
        // the pass before this station has received a part of its settings.
        QStringList frames;
        try {
            for (int k = 0; k < kSlots; ++k) {
                if (r.SendLabels[k] != 0)
                    frames << SetPumpLabelFrame(station.SystemID, k, r.Labels[k]);
                if (!labelsOnly && r.Prices[k] != -1)
                    frames << SetPumpPriceFrame(station.SystemID, k, r.Prices[k]);
            }
        } catch (const std::out_of_range& e) {
            LinkWarning(QString::fromUtf8(e.what()));
            return StationStepResult::Stop;
        }
        if (!labelsOnly && r.SendLockMask != 0)
            frames << SetTankLockMaskFrame(station.SystemID, r.LockMask);
        if (frames.isEmpty())
            return StationStepResult::PassedOver;
        // Three frames go out as frame, X7, frame, X7, frame; the closing X7 is left to the pass.
        for (qsizetype i = 0; i < frames.size(); ++i) {
            // each message is followed by X7; the pass sends the last one
            if (i > 0 && !GenerateEepromChecksum(station, linkIndex, progress))
                return StationStepResult::Stop;
            QString frame = frames[i];
            const qint16 reply = SendCommand(linkIndex, station.SystemID, frame, QStringLiteral("01"),
                                             Link::WaitForResponse, progress, station.HalfDuplex,
                                             QString::number(station.Nr));
            // The reply is a character code, so it is compared with '0' and not with 0. Any reply
            // other than '0' stops the whole pass, but only '1' brings a warning from here.
            if (reply == '0')
                continue;
            if (reply == '1')
                LinkWarning(QStringLiteral("Station in Verwendung, Funktion nicht möglich"));
            return StationStepResult::Stop;
        }
        return StationStepResult::Accepted;
    });
}
