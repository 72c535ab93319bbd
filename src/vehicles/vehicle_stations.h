#pragma once
#include <QString>
#include <QStringList>
#include <QtGlobal>

class LinkProgress;
namespace jet {
class Database;
}

// The vehicle and account records the stations keep. A station knows a vehicle by its ID8:
// the last five hexadecimal digits of Fuhrpark.Nr and the installation's three.

// How the odometer option of the editor stores KM-Stand: a reading, none asked, or a
// reading to be taken over.
enum class KmOption { Reading = 0, NotAsked = 1, TakeOver = 2 };

// What the editor holds of the fields the stations keep, after its checks.
struct VehicleStationFields {
    qint64 code = 0;
    QString codeText;
    QString maxMengeText;
    QString kmText;           // the box of KM-Stand
    QString uLimitText;
    QString oLimitText;
    KmOption km = KmOption::Reading;
    bool hours = false;       // "Stunden": an hour meter instead of km
    int slotBits = 0;            // bits 1, 2, 4, 8: the grade boxes not unchecked
    int groups = 0;           // bit i: group i + 1
    bool locked = false;
    bool cardPayment = false; // BK-Bezahlung (operation mode "ATM")
    bool force = false;       // "Aktualisieren erzwingen"
};

// KM-Stand as the table keeps it: "Nicht angeben" 1; "Übernehmen" the reading negated, -2
// without one; "KM-Stand" the reading, 0 for an empty box.
qint32 StoredKmStand(KmOption option, const QString& kmText);
// KM-Stand as the stations get it: the box's reading (0 when empty), except that the option
// "KM-Stand" with an empty box reaches them as 1. The box itself keeps its text.
qint32 StationKmStand(KmOption option, const QString& kmText);
// Sorte as the table keeps it: the slot bits, and 64 for the hour meter.
int StoredSorte(const VehicleStationFields& v);

// The record lines BuildStationRecordF and BuildStationRecordA turn into StoreVehicle and
// StoreAccount: "F", the identity (Nr in hexadecimal with the InstallationId), Code,
// MaxMenge, KM-Stand, KM-ULimit, KM-OLimit, Sorte (slotBits only), Gruppe, Mode (16 locked, 1
// none asked, 2 take over, 64 hours) and kmProc "1", all in upper-case hexadecimal; "A", the
// identity and the account value (the code with bit 31 for BK-Bezahlung; 1 when locked).
QString VehicleRecordLine(qint32 nr, const VehicleStationFields& v);
QString AccountRecordLine(qint32 nr, const VehicleStationFields& v);

// DeleteVehicle / DeleteAccount: "%" + SystemID + "F2" ("A2" in ATM mode) + ID8, checksum, CR LF.
QString DeleteVehicleFrame(qint32 nr, const QString& systemId, bool atm);

// False, after a warning, for a vehicle whose Nr has no ID8 of its own.
bool VehicleNrSendable(qint32 nr);

// Sends the record line (vehicle or account) to every active station: F0/A0 for a new one
// (isNew), F1/A1 for a change, each taken record followed by X7. True when every active
// station took it or the user went on past one that answered "2".
bool StoreVehicleAtStations(const QString& recordLine, bool isNew, LinkProgress* progress);
// Deletes a vehicle (account) at every active station (F2 / A2, then X7); true as above.
bool DeleteVehicleAtStations(qint32 nr, bool atm, LinkProgress* progress);

// Whether a change must go to the stations (BerechneDifferenz): forced, or KM-Stand, the
// limits, MaxMenge, Code, Sperre, Sorte or Gruppe differ from the handed-over row. An empty
// stored KM-Stand, Sorte or Gruppe counts as 0; other fields (BK-Bezahlung included) never
// reach the stations by themselves.
bool VehicleChangeConcernsStations(const QStringList& names, const QStringList& values,
                                   const VehicleStationFields& now);

// Removes every fuelling of the vehicle (Tankdaten.FPtr = nr). Throws on failure.
void DeleteVehicleFuellings(jet::Database& db, qint32 nr);
