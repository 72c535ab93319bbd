/*
 * Translates a vehicle between the editor's fields, the values stored in Fuhrpark and the text
 * records sent to the stations. VehicleChangeConcernsStations compares the old row with the new
 * fields to tell whether sending is needed. VehicleRecordLine or AccountRecordLine then gives the
 * line that StoreVehicleAtStations wraps for each station, while deletion uses a short frame of
 * its own. KM-Stand and the hours flag are coded differently in the table and in the record, so
 * each has separate functions for the two.
 */
#include "vehicles/vehicle_stations.h"

#include "link/link_state.h"
#include "link/master_data_pass.h"
#include "link/station_frame.h"
#include "link/station_records.h"
#include "platform/JetDatabase.h"
#include "shell/shell_state.h"

namespace {

// Upper-case hexadecimal without leading zeros; a value with bit 31 as its eight digits.
QString Hex(qint64 value) { return QString::number(quint32(value), 16).toUpper(); }

// A text that is no whole number counts as 0, so an empty limit goes out as 0.
qint32 Number(const QString& text) { return text.trimmed().toInt(); }

// The flags use separate bits and can be added: locked with take-over is 16 + 2 = 18, sent as "12"
// in hexadecimal. A plain reading adds nothing.
int StationMode(const VehicleStationFields& v)
{
    int mode = 0;
    if (v.locked)
        mode += 16;
    if (v.km == KmOption::NotAsked)
        mode += 1;
    if (v.km == KmOption::TakeOver)
        mode += 2;
    if (v.hours)
        mode += 64;
    return mode;
}

// The number and the installation's ID are joined without a separator and form a single token of
// the record.
QString Identity(qint32 nr) { return Hex(nr) + Shell::InstallationId; }

} // namespace

qint32 StoredKmStand(KmOption option, const QString& kmText)
{
    const qint32 reading = Number(kmText);
    switch (option) {
    case KmOption::NotAsked:
        return 1;
    case KmOption::TakeOver:
        // The minus sign marks the take-over and keeps the reading: 48000 is stored as -48000. A
        // reading of 0 cannot carry a sign, so -2 stands for it.
        return reading > 0 ? -reading : -2;
    case KmOption::Reading:
        break;
    }
    return reading;
}

qint32 StationKmStand(KmOption option, const QString& kmText)
{
    // The station gets 1 for an empty box, while the table stores 0. A take-over goes out as the
    // positive reading, because StationMode already carries that choice.
    if (option == KmOption::Reading && kmText.trimmed().isEmpty())
        return 1;
    return Number(kmText);
}

// The mask keeps stray slot bits out of the hours bit: slots 5 with hours give 69.
int StoredSorte(const VehicleStationFields& v) { return (v.slotBits & 15) + (v.hours ? 64 : 0); }

QString VehicleRecordLine(qint32 nr, const VehicleStationFields& v)
{
    // The record is positional, so the order of the tokens is fixed. Hex gives "0" for zero and
    // never an empty text, which keeps the count right. The hours flag travels in the mode token;
    // the slot token holds only the four slot bits.
    const QStringList tokens = {QStringLiteral("F"),
                                Identity(nr),
                                Hex(v.code),
                                Hex(Number(v.maxMengeText)),
                                Hex(StationKmStand(v.km, v.kmText)),
                                Hex(Number(v.uLimitText)),
                                Hex(Number(v.oLimitText)),
                                Hex(v.slotBits & 15),
                                Hex(v.groups),
                                Hex(StationMode(v)),
                                QStringLiteral("1")};
    return tokens.join(QLatin1Char(' '));
}

QString AccountRecordLine(qint32 nr, const VehicleStationFields& v)
{
    // Bit 31 is kept free for the card payment flag: code 5 with card payment becomes 80000005.
    // The lock has to come last, since it replaces the whole value by 1.
    qint64 value = v.code & 0x7FFFFFFF;
    if (v.cardPayment)
        value |= qint64(0x80000000);
    if (v.locked)
        value = 1;
    return QStringLiteral("A ") + Identity(nr) + QLatin1Char(' ') + Hex(value);
}

QString DeleteVehicleFrame(qint32 nr, const QString& systemId, bool atm)
{
    // The checksum covers the text from the percent sign to the vehicle's number; the line end is
    // added afterwards and is not part of it.
    return AppendChecksum(QLatin1Char('%') + systemId + (atm ? QStringLiteral("A2") : QStringLiteral("F2")) + ID8(nr))
           + QStringLiteral("\r\n");
}

bool VehicleNrSendable(qint32 nr) { return StationNrSendable(nr); }

bool StoreVehicleAtStations(const QString& recordLine, bool isNew, LinkProgress* progress)
{
    // The first letter alone tells an account from a vehicle, so the line must come from
    // AccountRecordLine or VehicleRecordLine.
    const bool account = recordLine.startsWith(QLatin1Char('A'));
    const QString mode = isNew ? QStringLiteral("0") : QStringLiteral("1");
    return StoreRecordAtStations(
        [&](const StationLink& station) {
            return account ? BuildStationRecordA(recordLine, station.SystemID, mode)
                           : BuildStationRecordF(recordLine, station.SystemID, mode);
        },
        isNew, progress);
}

bool DeleteVehicleAtStations(qint32 nr, bool atm, LinkProgress* progress)
{
    return DeleteRecordAtStations(
        [nr, atm](const StationLink& station) { return DeleteVehicleFrame(nr, station.SystemID, atm); }, progress);
}

bool VehicleChangeConcernsStations(const QStringList& names, const QStringList& values,
                                   const VehicleStationFields& now)
{
    // Once set, send is not taken back; the loop can only add reasons. Fields without a branch
    // below do not matter to the stations.
    bool send = now.force;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names.at(i);
        // Names and values are paired by index; a value missing at the end reads as an empty text
        // and as the number 0.
        const QString old = values.value(i).trimmed();
        const qint64 oldNumber = old.toLongLong();
        if (name == QLatin1String("KM-Stand")) {
            if (now.km == KmOption::TakeOver) {
                if (oldNumber != 0)
                    send = true;
            } else if (oldNumber != StoredKmStand(now.km, now.kmText)) {
                // an empty box is stored as 0 and compares as 0
                send = true;
            }
        } else if (name == QLatin1String("KM-ULimit")) {
            // The limits, MaxMenge and Code are compared as text, so "0" and an emptied box count
            // as a change.
            send = send || old != now.uLimitText;
        } else if (name == QLatin1String("KM-OLimit")) {
            send = send || old != now.oLimitText;
        } else if (name == QLatin1String("MaxMenge")) {
            send = send || old != now.maxMengeText;
        } else if (name == QLatin1String("Code")) {
            send = send || old != now.codeText;
        } else if (name == QLatin1String("Sperre")) {
            // An empty old value reads as 0 and thus as not locked.
            if ((oldNumber == 0 && now.locked) || (oldNumber == -1 && !now.locked))
                send = true;
        } else if (name == QLatin1String("Sorte")) {
            // StoredSorte includes the hours bit, so switching the counter alone, from 5 to 69, is
            // a change.
            send = send || oldNumber != StoredSorte(now);
        } else if (name == QLatin1String("Gruppe")) {
            send = send || oldNumber != now.groups;
        }
    }
    return send;
}

void DeleteVehicleFuellings(jet::Database& db, qint32 nr)
{
    // Removes only the fuellings that point to this vehicle; its row in Fuhrpark is not touched.
    db.Execute(QStringLiteral("DELETE FROM Tankdaten WHERE Tankdaten.FPtr = ?;"), {nr});
}
