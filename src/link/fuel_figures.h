#pragma once
#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <memory>
#include <optional>

namespace jet {
class Database;
class PreparedQuery;
} // namespace jet

// Kilometres, consumption and deviation of a fuelling, measured against the neighbouring
// fuellings of the same vehicle (Tankdaten.FPtr) and grade (Tankdaten.Sorte) in the order of
// Tankdaten.Datum. The import, the delete and both editors take every figure from here, so
// that a fuelling reads the same whoever measured it.
//
// Odometer readings (Tankdaten.KM-Stand): a positive value is a reading; a value below -1 a
// takeover reading stored negated (a new odometer: it starts a new count, so no distance is
// measured across it); -1 a takeover without reading, 0 or Null no reading.

// ---- numbers ---------------------------------------------------------------------------------

// A number text of the program (decimal comma, "." grouping thousands, or a plain decimal
// point) as a number; 0 when it is none.
double NumberFromText(const QString& text);
// A quantity in litres as the whole hundredths stored in Menge; a half goes to the even
// neighbour in both editors, as the program's conversions to whole numbers always did.
qint32 QuantityHundredths(double litres);
// Litres per 100 km as text with two decimals ("8,00").
QString ConsumptionText(double litres, qint64 km);

// ---- kilometres --------------------------------------------------------------------------------

// A stored odometer reading; none for Null.
using StoredReading = std::optional<qint64>;
StoredReading ReadingOf(const QVariant& value);

// One distance between two readings: measured when both sides count.
struct Leg {
    bool measured = false;
    qint64 km = 0;
    bool belowOne() const { return measured && km < 1; }
};
// From the previous fuelling's reading to this one's: only a positive reading of this
// fuelling reaches back (a takeover starts anew), and the previous one counts unless it is
// Null, 0 or -1; a previous takeover counts with its magnitude.
Leg KmFromPrevious(StoredReading previous, qint64 odometer);
// From this fuelling's reading (or the reading before a deleted one) to the following one's.
// A following takeover reading gives no distance back: it belongs to a new odometer.
Leg KmToFollowing(qint64 odometer, StoredReading following);

// ---- deviation and mark --------------------------------------------------------------------------

// A deviation as it is stored and shown: percent with two decimals, its text ("0,00") and
// its mark.
struct ConsumptionDeviation {
    double percent = 0;
    QString text;
    QString mark;
};
// The deviation of a consumption from the nominal one, (consumption / nominal - 1) x 100,
// rounded to two decimals; the mark compares that rounded figure with the tolerance, so a
// deviation shown equal to the tolerance is never marked. A tolerance that is none or not
// above 0 sets no mark: such a vehicle has no tolerance to check. An empty or zero
// consumption, or a nominal consumption not above 0, gives no deviation at all (empty text).
ConsumptionDeviation DeviationOf(const QString& consumptionText, double nominal, std::optional<double> tolerance);

// A vehicle's nominal consumption and tolerance (Fuhrpark.Verbrauch, Toleranz), Null kept.
struct VehicleNominal {
    QVariant verbrauch;
    QVariant toleranz;
};
// The deviation against a vehicle's figures; none without a vehicle.
ConsumptionDeviation DeviationOf(const QString& consumptionText, const std::optional<VehicleNominal>& vehicle);
// Reads them for vehicle nr; with alsoHighBit a vehicle not found is looked for once more
// under the number with its highest bit set, as old rows may refer to it. Throws jet::Error.
std::optional<VehicleNominal> ReadVehicleNominal(jet::Database& db, qint32 nr, bool alsoHighBit);

// ---- neighbours --------------------------------------------------------------------------------

// A fuelling next to the one measured.
struct Neighbour {
    qint32 nr = -1;
    double datum = 0;                  // day serial
    StoredReading odometer;
    std::optional<qint32> quantity;    // hundredths of a litre; none for Null
    std::optional<qint32> vehicle;     // FPtr
    double litres() const { return quantity ? *quantity * 0.01 : 0.0; }
};
struct Neighbours {
    std::optional<Neighbour> previous;    // the latest with Datum < previousBefore
    std::optional<Neighbour> following;   // the earliest with Datum > followingAfter
};

// Result codes of NeighbourSearch::compute.
inline constexpr int kFiguresFailed = 0;       // a database error (the caller's code; compute throws)
inline constexpr int kFiguresKmBelowOne = 2;   // a measured kilometre difference was below 1
inline constexpr int kFiguresNoLater = 1;      // no following fuelling
inline constexpr int kFiguresHasLater = -1;    // a following fuelling exists

// What the import measures for a new fuelling.
struct KmAndConsumption {
    qint32 kmSincePrevious = 0;
    qint32 kmToNext = 0;
    QString consumption;
    QString nextConsumption;
    qint32 nextNr = -1;
    bool noLaterFuelling = true;
    bool belowOne = false;
};
// Both legs of a fuelling with the given neighbours. A leg below 1 keeps no kilometres and no
// consumption; the other leg keeps what it measured (a fuelling keeps the consumption measured
// from its previous one when only the follower's side fails).
KmAndConsumption MeasureBetween(const Neighbours& n, qint64 odometer, double litres);

// The two neighbour queries, prepared once for many fuellings (the import keeps one for a
// whole file). Equal times are not ordered further. Errors are thrown as jet::Error.
class NeighbourSearch {
public:
    explicit NeighbourSearch(jet::Database& db);
    ~NeighbourSearch();
    NeighbourSearch(const NeighbourSearch&) = delete;
    NeighbourSearch& operator=(const NeighbourSearch&) = delete;

    // The neighbours of vehicle and grade around a moment; excludeNr (-1 none) is never one.
    Neighbours find(qint32 vehicle, const QString& grade, double previousBefore, double followingAfter,
                    qint32 excludeNr = -1);
    // A fuelling about to be booked at fuellingTime: a fuelling stored at exactly that second
    // counts as the previous one, one a second later as neither. Returns a result code above.
    int compute(double fuellingTime, const QString& vehicleNrText, const QString& gradeName, qint32 odometer,
                double litres, KmAndConsumption& out);

private:
    struct Statements;
    std::unique_ptr<Statements> s_;
};

// ---- the following fuelling ----------------------------------------------------------------

// The new figures of a following fuelling as they are stored: none and a deviation of 0 are
// stored as Null, so nothing measured against the fuelling before it stays behind.
struct FollowerFigures {
    std::optional<qint32> km;
    std::optional<double> consumption;
    double deviation = 0;
    QString mark;
};
// The values of KM, Verbrauch, Schnitt and #Overflow, in this order.
QVariantList FollowerColumns(const FollowerFigures& f);
// Writes them into fuelling nr; false when that row is gone. Throws jet::Error.
bool UpdateFollowingFuelling(jet::Database& db, qint32 nr, const FollowerFigures& f);
// The same write prepared once for many fuellings (the import).
class FollowerUpdate {
public:
    explicit FollowerUpdate(jet::Database& db);
    ~FollowerUpdate();
    void run(qint32 nr, const FollowerFigures& f);

private:
    std::unique_ptr<jet::PreparedQuery> q_;
};

// ---- a fuelling measured anew ------------------------------------------------------------------

// A fuelling measured against the fuelling now before it, after the one that stood between
// them was deleted or moved away: its kilometres from that one's reading (as KmToFollowing
// measures them from a fuelling of its own), its consumption and its deviation against its
// vehicle (vehicle when it has none of its own). Without two readings, or with kilometres
// below one, nothing is measured and the figures are empty. Throws jet::Error.
struct Remeasured {
    Leg leg;
    FollowerFigures figures;
};
Remeasured MeasureAgainstPrevious(jet::Database& db, const std::optional<Neighbour>& previous,
                                  const Neighbour& follower, qint32 vehicle);

// Where a fuelling stands: its vehicle, grade and time.
struct FuellingPlace {
    qint32 vehicle = 0;
    QString grade;
    double datum = 0;
};
// After fuelling leftNr left `place` (moved to another vehicle, grade or time), the fuelling
// that followed it there still holds figures measured against it: that one is measured anew
// against the fuelling now before it and stored, with nothing when the kilometres fall below
// one. skipNr is a fuelling the caller measured already. Returns the Nr measured, -1 none.
// Throws jet::Error.
qint32 RemeasureFollowerOfPlace(jet::Database& db, const FuellingPlace& place, qint32 leftNr, qint32 skipNr);

// ---- the editor -------------------------------------------------------------------------------

// What the fuelling editor shows while the user types, from what its boxes hold and the
// neighbours its search found.
struct EditorInputs {
    QString reading;                     // the odometer box
    int odometerOption = -1;             // -1 none chosen, 0 "Normal", 1 "Übernahme", 2 "Nicht angeben"
    QString quantity;                    // the quantity box, litres
    std::optional<Neighbour> previous;
    std::optional<Neighbour> following;
    std::optional<VehicleNominal> vehicle;   // this fuelling's vehicle, none when it has none
};
struct EditorFigures {
    std::optional<qint64> km;            // since the previous fuelling; may be negative (shown red)
    std::optional<qint64> kmToNext;      // of the following fuelling; may be negative
    QString consumption;                 // "0,00" or empty
    ConsumptionDeviation deviation;
    QString nextConsumption;
    bool highestReading = false;         // no later reading of the vehicle and grade is known
};
// The editor shows a neighbour's reading without its sign and counts from it, so after a
// takeover without reading (-1) the kilometres count from 1; a takeover ("Übernahme") gets
// no kilometres from the previous fuelling and a following takeover none from this one. Negative kilometres are shown for the user to mend; the
// check before saving refuses them.
EditorFigures compute(const EditorInputs& in);
// The reading a neighbour shows: its magnitude, none for Null and 0.
std::optional<qint64> ShownReading(const std::optional<Neighbour>& n);
