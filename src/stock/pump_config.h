#pragma once
#include <QString>
#include <QtGlobal>
#include <array>
#include <vector>

class LinkProgress;
namespace jet { class Database; }

// What one station must be sent after a tank or grade changed. Slots 0 to 3 are the pump
// slots A to D; element 4 exists and is never used.
struct StationConfigRecord {
    qint32 Nr = -1;            // Stationen.Nr; -1 nothing to send to this station
    qint16 LockMask = 0;       // bit k set: the tank of slot k is locked
    qint16 SendLockMask = 0;   // non-zero: send LockMask
    std::array<double, 5> Prices{-1, -1, -1, -1, -1};   // -1: the slot's price stays
    std::array<qint16, 5> SendLabels{};                  // non-zero: send the slot's label
    std::array<QString, 5> Labels;

    bool HasSomethingToSend() const;
};

// The highest price per litre the four hexadecimal digits of a price message carry.
inline constexpr double kHighestPumpPrice = 65.535;

// The price per litre times 1000, rounded, as four upper-case hexadecimal digits. Throws
// std::out_of_range for a price that does not fit them (below 0 or above 65.535): a price
// cut to four digits would reach the pumps as another price.
QString PumpPriceHex(double price);
// The pump label as the station takes it: exactly 16 characters, cut or padded with blanks.
QString PumpLabelText(const QString& label);

// The frames of the pump configuration, each "%" + SystemID + command + data, checksum and
// LF CR: SetPumpLabel (T0..T3), SetPumpPrice (Q0..Q3), SetTankLockMask (Q8).
QString SetPumpLabelFrame(const QString& systemId, int slot, const QString& label);
QString SetPumpPriceFrame(const QString& systemId, int slot, double price);
QString SetTankLockMaskFrame(const QString& systemId, qint16 mask);

// What the tank editor holds of an edited tank, against what it was handed.
struct TankStationChange {
    qint32 NrOrg = -1;            // Lager.Nr of the tank
    int Sperre = 0;               // the lock box now: 0 or 1
    int SperreOrg = 0;            // the lock box after filling
    bool Force = false;           // "Alle Werte aktualisieren"
    double VKPreis = 0;           // the sales price typed
    double VKPreisOrg = 0;        // the sales price handed over, 0 when there was none
    qint32 SelectedGradeNr = -1;  // the grade chosen, -1 none
    QString SelectedGradeLabel;   // its pump label
    qint32 SorteOrg = -1;         // the grade handed over, -1 none
};

// The records of a tank change: false at once, touching nothing, when neither the lock, the
// price nor the grade changed and nothing is forced. Otherwise StationTable is reloaded from
// db, `records` rebuilt with one record per station (its LockMask the stored locks of its
// slots' tanks with the edited tank's new state), and the result tells whether any station
// has something to send. Database errors reach the caller.
bool BuildTankConfigRecords(jet::Database& db, const TankStationChange& change,
                            std::vector<StationConfigRecord>& records);

// The records of a changed pump label of a grade: StationTable reloaded from db, `records`
// rebuilt with one record per station, and every slot whose tank holds the grade `gradeNr`
// (tanks found by that number) given the label to send; a station without such a slot gets
// Nr -1. True when any station has a label to send. Database errors reach the caller.
bool BuildGradeLabelRecords(jet::Database& db, qint32 gradeNr, const QString& label,
                            std::vector<StationConfigRecord>& records);

// Sends the records to the active stations as one master-data pass: per station, slot by
// slot, the label (T) and the price (Q), then the lock mask (Q8), each followed by X7. A
// station in use stops everything with "Station in Verwendung, Funktion nicht möglich".
// With labelsOnly only the labels go. True when every active station was gone through.
bool SendPumpConfig(const std::vector<StationConfigRecord>& records, LinkProgress* progress, bool labelsOnly = false);
