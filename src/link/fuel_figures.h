#pragma once
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

namespace jet { class Database; }

// Kilometres, consumption and deviation of a fuelling, measured against the neighbouring
// fuellings of the same vehicle (Tankdaten.FPtr) and grade (Tankdaten.Sorte) in the order of
// Tankdaten.Datum.
//
// Odometer readings (Tankdaten.KM-Stand): a positive value is a reading; a value below -1 a
// takeover reading stored negated (a new odometer: it starts a new count, so no distance is
// measured across it); -1 a takeover without reading, 0 or Null no reading. Neither -1, 0 nor
// Null ever yields kilometres.

// Result of ComputeKmAndConsumption.
inline constexpr int kFiguresFailed = 0;       // a database error
inline constexpr int kFiguresKmBelowOne = 2;   // a computed kilometre difference was below 1
inline constexpr int kFiguresNoLater = 1;      // no following fuelling
inline constexpr int kFiguresHasLater = -1;    // a following fuelling exists

// Finds the previous fuelling (Datum before fuellingTime plus one second, the latest) and the
// following one (Datum after that, the earliest) of the vehicle and grade and computes:
// kmSincePrevious and consumption (litres per 100 km, "0,00") of this fuelling, kmToNext and
// nextConsumption of the following one against this one, nextNr (-1 none) and
// noLaterFuelling. A difference below 1 is not kept: its kilometres stay 0 and its
// consumption empty, and the result is kFiguresKmBelowOne. Works on Shell::MainDatabase.
int ComputeKmAndConsumption(double fuellingTime, const QString& vehicleNrText, const QString& gradeName,
                            qint32 odometer, qint32& kmSincePrevious, qint32& kmToNext, double litres,
                            QString& consumption, QString& nextConsumption, qint32& nextNr, bool& noLaterFuelling);

// The deviation of consumptionText from the vehicle's nominal consumption (Fuhrpark.Verbrauch)
// in percent, rounded to two decimals, and its mark ">" / "<" when it lies beyond the
// vehicle's Toleranz. False only on a database error. Works on Shell::MainDatabase.
bool CheckConsumptionDeviation(qint32 vehicleNr, const QString& consumptionText, double& deviation,
                               QString& overflowMark);

// ---- the pieces, for the import and the editors ----

// What ComputeKmAndConsumption finds.
struct KmAndConsumption {
    qint32 kmSincePrevious = 0;
    qint32 kmToNext = 0;
    QString consumption;
    QString nextConsumption;
    qint32 nextNr = -1;
    bool noLaterFuelling = true;
};

// The two neighbour queries, prepared once for many fuellings (the import keeps one for a
// whole file). Errors are thrown as jet::Error.
class NeighbourSearch {
public:
    explicit NeighbourSearch(jet::Database& db);
    ~NeighbourSearch();
    NeighbourSearch(const NeighbourSearch&) = delete;
    NeighbourSearch& operator=(const NeighbourSearch&) = delete;

    // The result codes above (never kFiguresFailed: errors are thrown).
    int compute(double fuellingTime, const QString& vehicleNrText, const QString& gradeName, qint32 odometer,
                double litres, KmAndConsumption& out);

private:
    struct Statements;
    std::unique_ptr<Statements> s_;
};

// A deviation as it is stored and shown: percent with two decimals, its text ("0,00") and
// its mark.
struct ConsumptionDeviation {
    double percent = 0;
    QString text;
    QString mark;
};

// Litres per 100 km as text with two decimals ("8,00").
QString ConsumptionText(double litres, qint32 km);
// A number text of the program (decimal comma) as a number; 0 when it is none.
double NumberFromText(const QString& text);
// The deviation of a consumption from the nominal one, (consumption / nominal - 1) x 100,
// rounded to two decimals; the mark compares that rounded figure with the tolerance, so a
// deviation shown equal to the tolerance is never marked. No tolerance: no mark. An empty or
// zero consumption, or a nominal consumption not above 0, gives no deviation at all.
ConsumptionDeviation DeviationOf(const QString& consumptionText, double nominal, std::optional<double> tolerance);
