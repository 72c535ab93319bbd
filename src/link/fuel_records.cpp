/*
 * Fetches the fuellings a station has stored and rewrites them as fuel-data lines. GetRecordCount
 * and ReadFuelRecord build a framed command, send it through RequestData and cut the answer out of
 * the reply. The raw text from ReadFuelRecord then goes to ConvertFuelRecord, which splits it with
 * Parse and joins it again with FuelDataLine. Reading and converting each look up the operation
 * mode anew, so it must not change between the two.
 */
#include "link/fuel_records.h"

#include "link/link_monitor.h"
#include "link/link_state.h"
#include "link/station_frame.h"
#include "link/station_links.h"
#include "link/transport.h"
#include "shell/conversions.h"
#include "shell/shell_state.h"

namespace {
// Pads to two digits but never cuts: 7 gives "07", 123 stays "123".
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// The frame of a command without data to the station of an entry.
QString commandFrame(const StationLink& link, const QString& command)
{
    return AppendChecksum(QLatin1Char('%') + link.SystemID + command) + QStringLiteral("\r\n");
}

QString requestFrom(int entryIndex, const QString& command, const QString& accepted, qint16 minLength,
                    LinkProgress* progress)
{
    // The index is not checked here, so callers run validEntry first.
    const StationLink& link = Link::InterfaceTable[static_cast<size_t>(entryIndex)];
    QString frame = commandFrame(link, command);
    return RequestData(entryIndex + 1, link.SystemID, frame, accepted, minLength, progress, link.HalfDuplex,
                       false, Link::CommAttempts, Link::WaitForResponse, QString::number(link.Nr));
}

bool validEntry(int entryIndex)
{
    return entryIndex >= 0 && entryIndex < static_cast<int>(Link::InterfaceTable.size());
}
} // namespace

// Takes the lowest field with a modulo, then divides it away so that the next one is lowest.
// B0DEA51E (hex) gives second 30, minute 20, hour 10, day 15, month 3 and offset 44: 2024-03-15
// 10:20:30.
PackedDateTime PackedDateTime::Unpack(quint32 v)
{
    PackedDateTime t;
    t.Second = static_cast<int>(v % 64);
    v /= 64;
    t.Minute = static_cast<int>(v % 64);
    v /= 64;
    t.Hour = static_cast<int>(v % 32);
    v /= 32;
    t.Day = static_cast<int>(v % 32);
    v /= 32;
    t.Month = static_cast<int>(v % 16);
    v /= 16;
    t.YearOffset = static_cast<int>(v);
    return t;
}

// Nothing is masked, so every field must fit its width: a Minute of 64 would set the lowest bit of
// Hour.
quint32 PackedDateTime::Pack() const
{
    return (static_cast<quint32>(YearOffset) << 26) | (static_cast<quint32>(Month) << 22)
           | (static_cast<quint32>(Day) << 17) | (static_cast<quint32>(Hour) << 12)
           | (static_cast<quint32>(Minute) << 6) | static_cast<quint32>(Second);
}

QString PackedDateTime::DateText() const
{
    // Offset 19 gives 99 and so "1999"; offset 44 gives 24 and so "2024".
    const int y = (YearOffset + 80) % 100;
    const QString century = y < 80 ? QStringLiteral("20") : QStringLiteral("19");
    return century + twoDigits(y) + twoDigits(Month) + twoDigits(Day);
}

QString PackedDateTime::TimeText() const
{
    return twoDigits(Hour) + twoDigits(Minute) + twoDigits(Second);
}

// Both layouts share the first ten characters. The short one lacks the 16 of odometer and staff
// id, so its later fields start 16 earlier.
StationFuelRecord StationFuelRecord::Parse(const QString& raw, bool atm)
{
    StationFuelRecord r;
    r.Status = raw.mid(0, 1);
    r.PumpSlot = raw.mid(1, 1);
    r.Quantity = raw.mid(2, 8);
    if (atm) {
        r.VehicleId = raw.mid(10, 8);
        r.DateTime = raw.mid(18, 8);
        r.Price = raw.mid(26, 4);
    } else {
        r.Odometer = raw.mid(10, 8);
        r.StaffId = raw.mid(18, 8);
        r.VehicleId = raw.mid(26, 8);
        r.DateTime = raw.mid(34, 8);
        r.Price = raw.mid(42, 4);
    }
    return r;
}

// Fields are joined without padding, so each must have its full width or Parse would cut the
// following ones at the wrong place.
QString StationFuelRecord::Raw(bool atm) const
{
    return atm ? Status + PumpSlot + Quantity + VehicleId + DateTime + Price
               : Status + PumpSlot + Quantity + Odometer + StaffId + VehicleId + DateTime + Price;
}

bool AtmModeActive()
{
    return Shell::IsAtm();
}

int FuelRecordLength()
{
    return AtmModeActive() ? kAtmRecordLength : kStandardRecordLength;
}

QString FuelDataLine(const StationFuelRecord& record, bool atm)
{
    QString packedText = record.DateTime;
    // Dividing by the scale leaves the whole number. The cast keeps its 32 bits, so a date with
    // the top bit set (offset 32, the year 2012, or later) unpacks alike whether the number is
    // signed or not.
    const auto packed = static_cast<quint32>(HexToCurrency(packedText).raw() / Currency::kScale);
    const PackedDateTime when = PackedDateTime::Unpack(packed);
    const QString none = QStringLiteral("0");
    // Parse leaves odometer and staff id empty in ATM mode; the "0" keeps the line at nine fields
    // instead of leaving blanks side by side.
    return QStringList{record.PumpSlot, record.Status, record.Quantity, atm ? none : record.Odometer,
                       atm ? none : record.StaffId, record.VehicleId, when.DateText(), when.TimeText(),
                       record.Price}
        .join(QLatin1Char(' '));
}

QString GetRecordCount(LinkProgress* progress, int entryIndex)
{
    Link::AbortRequested = false;
    // The index is tested first, so a bad one never takes the link. Once it is taken, the code
    // runs through to EndCommOperation, even without a reply.
    if (!validEntry(entryIndex) || !BeginCommOperation())
        return {};
    const QString reply = requestFrom(entryIndex, QStringLiteral("J0"), QStringLiteral("0"), 15, progress);
    const QString count = reply.startsWith(QLatin1Char('0')) ? reply.mid(1, 5) : QString();
    Link::MonitorHide();
    EndCommOperation();
    return count;
}

// Neither sets nor clears CommBusy; holding the link across a series of reads is left to the
// caller.
QString ReadFuelRecord(int entryIndex, int recordNumber, LinkProgress* progress, QString& rawRecord)
{
    Link::AbortRequested = false;
    rawRecord.clear();
    // The padding below does not cut, so 10000 would make a command with five digits.
    if (recordNumber > 9999)
        return QStringLiteral("N");
    if (!validEntry(entryIndex))
        return QStringLiteral("L");
    const int width = FuelRecordLength();
    const QString command = QStringLiteral("R%1").arg(recordNumber, 4, 10, QLatin1Char('0'));
    const QString reply = requestFrom(entryIndex, command, QStringLiteral("01"),
                                      static_cast<qint16>(width + 11), progress);
    if (reply.isEmpty())
        return QStringLiteral("L");
    const QString letter = reply.left(1);
    const QString data = reply.mid(1, width);
    // Only a whole record is a record: a shorter reply would become a line of empty and
    // zero fields that the import would book as a fuelling, while the real one is then
    // cleared in the station.
    if (letter == QLatin1String("0") && data.size() < width)
        return QStringLiteral("L");
    // Filled for letter "1" as well, so the caller must look at the letter before using it.
    rawRecord = data;
    return letter;
}

// Works in place and only once per record: a second call would cut the finished line as if it were
// raw.
QString ConvertFuelRecord(QString& rawRecord)
{
    const bool atm = AtmModeActive();
    rawRecord = FuelDataLine(StationFuelRecord::Parse(rawRecord, atm), atm);
    return rawRecord;
}
