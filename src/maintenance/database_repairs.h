#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

struct StationTableEntry;
namespace jet {
class Database;
}

// Repairs of booked data from the maintenance window: dates of fuellings the station stored
// before its clock was set, vehicle fields copied into the fuellings, and the tank stock
// reconciled with what the pumps dispensed.

// The first valid date (1 January 2000) and the step between corrected fuellings (5 minutes).
inline constexpr double kValidDateBase = 36526.0;
inline constexpr int kCorrectionStepSeconds = 300;

struct DateCorrection {
    bool noValidRow = false; // no fuelling after the base date: nothing was changed
    int changed = 0;         // rows given a new date (written one by one)
    QString error;           // the error that stopped the run; rows before it stay corrected
};
// Gives every fuelling dated before the base a date one step after the last valid fuelling
// before it (by Nr), or after the valid one with the lowest Nr when none precedes it. A date
// another fuelling holds already within the same second moves on one step more, once. New
// dates fall on whole seconds.
DateCorrection AdjustFuellingDates(jet::Database& db);

// The vehicle fields that Tankdaten also has under the same name (letter case included), in
// Fuhrpark's order, less the hidden fields and those that belong to the fuelling itself.
QStringList FleetFieldsToFill(jet::Database& db);
// The single UPDATE that copies those fields from each fuelling's vehicle; "" for none.
QString FillStatement(const QStringList& fields);
struct FillResult {
    bool nothingToFill = false;
    QString error; // the database's text; no row changed then
};
FillResult FillFuellingsFromFleet(jet::Database& db);

// The four quantities of a JK reply ("0", then 10 characters per pump A-D, signed
// hundredths of a litre). An error text ("Typen unverträglich", "Überlauf") when a field is
// no number or does not fit 32 bits.
struct DispensedQuantities {
    std::array<qint32, 4> hundredths{};
    QString error;
};
DispensedQuantities ParseDispensedQuantities(const QString& reply);

// The warnings of the slots whose tank is not in Lager ("Die Menge kann Lager A nicht
// zugeordnet werden"); a slot without a tank has none.
QStringList MissingTankWarnings(jet::Database& db, const StationTableEntry& station);

// What a reconciliation takes off the stock of one tank: the quantity a pump on it dispensed
// (a negative quantity raises the stock).
struct TankBooking {
    int tank = -1; // Lager.Nr
    qint32 hundredths = 0;
    bool operator==(const TankBooking&) const = default;
};
// One booking per pump slot A-D that has a tank, in slot order; a slot without a tank drops
// its quantity.
std::vector<TankBooking> DispensedBookings(const StationTableEntry& station, const std::array<qint32, 4>& hundredths);
// Takes each booking off its tank's Menge; a tank that is not in Lager is passed over. Runs
// inside the caller's transaction; throws jet::Error on a database error.
void BookStock(jet::Database& db, const std::vector<TankBooking>& bookings);
