#include "link/fuel_figures.h"

#include "platform/JetPreparedQuery.h"

using jet::PreparedQuery;
#include "shell/conversions.h"
#include "shell/shell_state.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr double kOneSecond = 1.0 / 86400.0;

// Neither Null, 0 nor -1 (a takeover without reading) is a reading.
bool isReading(const QVariant& v) { return v.isValid() && !v.isNull() && v.toLongLong() != 0 && v.toLongLong() != -1; }

// The vehicle number as the database compares it: a whole number when the text is one.
QVariant vehicleKey(const QString& vehicleNrText)
{
    bool ok = false;
    const qlonglong nr = vehicleNrText.trimmed().toLongLong(&ok);
    return ok ? QVariant(nr) : QVariant(vehicleNrText);
}

} // namespace

struct NeighbourSearch::Statements {
    // Equal times are not ordered further; the index on (FPtr, Sorte, Datum) answers both.
    PreparedQuery previous;
    PreparedQuery following;
    explicit Statements(jet::Database& db)
        : previous(db, QStringLiteral("SELECT \"KM-Stand\" FROM Tankdaten WHERE FPtr = ?1 AND Sorte = ?2 AND Datum < ?3 "
                                      "ORDER BY Datum DESC LIMIT 1")),
          following(db, QStringLiteral("SELECT Nr, \"KM-Stand\", Menge FROM Tankdaten WHERE FPtr = ?1 AND Sorte = ?2 "
                                       "AND Datum > ?3 ORDER BY Datum LIMIT 1"))
    {
    }
};

NeighbourSearch::NeighbourSearch(jet::Database& db) : s_(std::make_unique<Statements>(db)) {}
NeighbourSearch::~NeighbourSearch() = default;

int NeighbourSearch::compute(double fuellingTime, const QString& vehicleNrText, const QString& gradeName,
                             qint32 odometer, double litres, KmAndConsumption& out)
{
    out = KmAndConsumption{};
    // A fuelling stored at exactly this second counts as the previous one.
    const QVariantList keys{vehicleKey(vehicleNrText), gradeName, fuellingTime + kOneSecond};

    QVariant previousReading;
    s_->previous.bind(keys);
    if (s_->previous.next())
        previousReading = s_->previous.value(0);
    s_->previous.finish();

    QVariant nextReading;
    double nextLitres = 0;
    s_->following.bind(keys);
    if (s_->following.next()) {
        out.noLaterFuelling = false;
        out.nextNr = qint32(s_->following.intValue(0));
        nextReading = s_->following.value(1);
        if (!s_->following.isNull(2))
            nextLitres = double(s_->following.intValue(2)) * 0.01;
    }
    s_->following.finish();

    bool belowOne = false;
    // A takeover reading (below -1) belongs to a new odometer: no distance reaches back across it.
    if (odometer > 0 && isReading(previousReading)) {
        const qint64 km = qint64(odometer) - std::llabs(previousReading.toLongLong());
        if (km < 1) {
            belowOne = true;
        } else {
            out.kmSincePrevious = qint32(km);
            if (litres != 0)
                out.consumption = ConsumptionText(litres, out.kmSincePrevious);
        }
    }
    if (isReading(QVariant(odometer)) && isReading(nextReading) && nextReading.toLongLong() > 0) {
        const qint64 km = nextReading.toLongLong() - std::llabs(qint64(odometer));
        if (km < 1) {
            belowOne = true;
        } else {
            out.kmToNext = qint32(km);
            if (nextLitres != 0)
                out.nextConsumption = ConsumptionText(nextLitres, out.kmToNext);
        }
    }
    if (belowOne)
        return kFiguresKmBelowOne;
    return out.noLaterFuelling ? kFiguresNoLater : kFiguresHasLater;
}

int ComputeKmAndConsumption(double fuellingTime, const QString& vehicleNrText, const QString& gradeName,
                            qint32 odometer, qint32& kmSincePrevious, qint32& kmToNext, double litres,
                            QString& consumption, QString& nextConsumption, qint32& nextNr, bool& noLaterFuelling)
{
    kmSincePrevious = 0;
    kmToNext = 0;
    consumption.clear();
    nextConsumption.clear();
    nextNr = -1;
    noLaterFuelling = true;
    try {
        NeighbourSearch search(Shell::MainDatabase);
        KmAndConsumption f;
        const int result = search.compute(fuellingTime, vehicleNrText, gradeName, odometer, litres, f);
        kmSincePrevious = f.kmSincePrevious;
        kmToNext = f.kmToNext;
        consumption = f.consumption;
        nextConsumption = f.nextConsumption;
        nextNr = f.nextNr;
        noLaterFuelling = f.noLaterFuelling;
        return result;
    } catch (const jet::Error&) {
        return kFiguresFailed;
    }
}

bool CheckConsumptionDeviation(qint32 vehicleNr, const QString& consumptionText, double& deviation,
                               QString& overflowMark)
{
    deviation = 0;
    overflowMark.clear();
    if (NumberFromText(consumptionText) == 0)
        return true;
    try {
        PreparedQuery vehicle(Shell::MainDatabase, QStringLiteral("SELECT Verbrauch, Toleranz FROM Fuhrpark WHERE Nr = ?"));
        vehicle.bind({vehicleNr});
        if (!vehicle.next() || vehicle.isNull(0))
            return true;
        const double nominal = vehicle.doubleValue(0);
        const std::optional<double> tolerance =
            vehicle.isNull(1) ? std::nullopt : std::optional<double>(vehicle.doubleValue(1));
        const ConsumptionDeviation d = DeviationOf(consumptionText, nominal, tolerance);
        deviation = d.percent;
        overflowMark = d.mark;
        return true;
    } catch (const jet::Error&) {
        return false;
    }
}

QString ConsumptionText(double litres, qint32 km) { return FormatNumber(litres / double(km) * 100.0, QStringLiteral("0.00")); }

double NumberFromText(const QString& text)
{
    QString t = TrimBlanks(text);
    if (t.contains(QLatin1Char(','))) {
        t.remove(QLatin1Char('.'));   // thousands
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0;
}

ConsumptionDeviation DeviationOf(const QString& consumptionText, double nominal, std::optional<double> tolerance)
{
    ConsumptionDeviation d;
    const double consumption = NumberFromText(consumptionText);
    if (consumption == 0 || !(nominal > 0))
        return d;
    d.text = FormatNumber((consumption / nominal - 1.0) * 100.0, QStringLiteral("0.00"));
    // Compared as stored and shown: 10,00 % against a tolerance of 10 is no deviation beyond it.
    d.percent = NumberFromText(d.text);
    if (tolerance) {
        if (d.percent > 0 && d.percent > *tolerance)
            d.mark = QStringLiteral(">");
        else if (d.percent < 0 && -d.percent > *tolerance)
            d.mark = QStringLiteral("<");
    }
    return d;
}
