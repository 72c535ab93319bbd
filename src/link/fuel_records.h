#pragma once
#include <QString>
#include <QtGlobal>

class LinkProgress;

// The fuellings a station holds in its memory, as it reports them, and the line of the
// fuel-data file ("Tankdatendatei") each one becomes.

// Date and time of a fuelling packed into 32 bits (read from the least significant bit):
// seconds 6 bits, minutes 6, hours 5, day 5, month 4, years since 1980 6.
struct PackedDateTime {
    int YearOffset = 0; // years since 1980 (0 to 63)
    int Month = 0;
    int Day = 0;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;

    static PackedDateTime Unpack(quint32 packed);
    quint32 Pack() const;
    // "yyyymmdd": offsets 0 to 19 are 1980 to 1999, 20 to 63 are 2000 to 2043.
    QString DateText() const;
    // "hhmmss".
    QString TimeText() const;
};

// Widths of the raw record after the reply letter.
inline constexpr int kStandardRecordLength = 46;
inline constexpr int kAtmRecordLength = 30;

// A raw fuel record cut into its fields; every field is the text as the station sent it.
// Standard mode: status, pump slot, quantity (8 hex digits, 1/100 l), odometer (8, signed),
// staff ID8, vehicle ID8, PackedDateTime (8), price (4). ATM mode has no odometer and no
// staff id, and the vehicle field holds the account id. A field beyond the end of a short
// record is empty.
struct StationFuelRecord {
    QString Status;
    QString PumpSlot;
    QString Quantity;
    QString Odometer;
    QString StaffId;
    QString VehicleId;
    QString DateTime;
    QString Price;

    static StationFuelRecord Parse(const QString& raw, bool atm);
    // The record as the station sends it (the simulator's side).
    QString Raw(bool atm) const;
};

// True when the stations run in the mode "ATM" (the short record).
bool AtmModeActive();
// The record width of the active operation mode.
int FuelRecordLength();

// The nine fields of a fuel-data line, one blank between each: pump slot, status, quantity,
// odometer ("0" in ATM mode), staff id ("0" in ATM mode), vehicle (account) id, date
// "yyyymmdd", time "hhmmss", price. The hexadecimal fields are copied unchanged.
QString FuelDataLine(const StationFuelRecord& record, bool atm);

// Asks the station of InterfaceTable entry entryIndex how many records it holds ("J0").
// Returns the five hexadecimal digits of the count, or "" when there is none (no or a
// wrong reply, or the link was busy and the user was asked "Abbrechen?").
QString GetRecordCount(LinkProgress* progress, int entryIndex);

// Reads record recordNumber ("R" + four digits). Returns "N" for a number above 9999
// (nothing sent), "L" when no valid record came, else the reply letter: "0" with the record
// in rawRecord, "1" when the station is not locked or in use. A reply "0" that does not carry
// a whole record (the bare acknowledgement a station sends after a time-out) is no record:
// it counts as "L", so that it can never become a line of the fuel-data file.
QString ReadFuelRecord(int entryIndex, int recordNumber, LinkProgress* progress, QString& rawRecord);

// The fuel-data line of a raw record; rawRecord is replaced by that line as well.
QString ConvertFuelRecord(QString& rawRecord);
