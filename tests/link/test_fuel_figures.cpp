#include "fuel_db_fixture.h"
#include "link/fuel_figures.h"

#include <optional>

namespace {

class FuelFigures : public FuelDbTest {};

struct NeighbourCase {
    const char* name;
    QVariant previousOdometer;   // invalid: no previous fuelling
    qint32 odometer;
    QVariant nextOdometer;       // invalid: no following fuelling
    qint32 kmSincePrevious;
    qint32 kmToNext;
    const char* consumption;
    const char* nextConsumption;
    int result;
};

// 40 litres now, 36 litres at the following fuelling.
const NeighbourCase kNeighbourCases[] = {
    {"previous only", 12000, 12500, {}, 500, 0, "8,00", "", kFiguresNoLater},
    {"both neighbours", 12000, 12500, 12900, 500, 400, "8,00", "9,00", kFiguresHasLater},
    {"same reading as before", 12000, 12000, {}, 0, 0, "", "", kFiguresKmBelowOne},
    {"reading below the previous", 12600, 12500, 12900, 0, 400, "", "9,00", kFiguresKmBelowOne},
    {"no reading", 12000, 0, 12900, 0, 0, "", "", kFiguresHasLater},
    {"takeover reading", 12000, -12500, 12900, 0, 400, "", "9,00", kFiguresHasLater},
    {"takeover without reading", 12000, -1, 12900, 0, 0, "", "", kFiguresHasLater},
    {"previous took over without reading", -1, 12500, {}, 0, 0, "", "", kFiguresNoLater},
    {"previous was a takeover reading", -12000, 12500, {}, 500, 0, "8,00", "", kFiguresNoLater},
    {"following without reading", 12000, 12500, QVariant(), 500, 0, "8,00", "", kFiguresNoLater},
    {"following starts a new odometer", 12000, 12500, -300, 500, 0, "8,00", "", kFiguresHasLater},
};

TEST_F(FuelFigures, KilometresAndConsumptionAgainstBothNeighbours)
{
    for (const auto& c : kNeighbourCases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM Tankdaten"));
        if (c.previousOdometer.isValid())
            addFuelling(at(1, 8), 17, QStringLiteral("Diesel"), c.previousOdometer, 5000);
        qint64 next = -1;
        if (c.nextOdometer.isValid())
            next = addFuelling(at(3, 8), 17, QStringLiteral("Diesel"), c.nextOdometer, 3600);
        qint32 km = -9, kmNext = -9, nextNr = -9;
        QString consumption = "x", nextConsumption = "x";
        bool noLater = false;
        const int r = ComputeKmAndConsumption(at(2, 8), "17", "Diesel", c.odometer, km, kmNext, 40.0, consumption,
                                              nextConsumption, nextNr, noLater);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(km, c.kmSincePrevious);
        EXPECT_EQ(kmNext, c.kmToNext);
        EXPECT_EQ(consumption, QString::fromUtf8(c.consumption));
        EXPECT_EQ(nextConsumption, QString::fromUtf8(c.nextConsumption));
        EXPECT_EQ(nextNr, next);
        EXPECT_EQ(noLater, next == -1);
    }
}

TEST_F(FuelFigures, AFollowingFuellingWithoutReadingStillCountsAsFollowing)
{
    addFuelling(at(1, 8), 17, "Diesel", 12000, 5000);
    const qint64 next = addFuelling(at(3, 8), 17, "Diesel", QVariant(), 3600);
    KmAndConsumption f;
    NeighbourSearch search(Shell::MainDatabase);
    EXPECT_EQ(search.compute(at(2, 8), "17", "Diesel", 12500, 40.0, f), kFiguresHasLater);
    EXPECT_EQ(f.nextNr, next);
    EXPECT_EQ(f.kmToNext, 0);
    EXPECT_EQ(f.nextConsumption, QString());
}

TEST_F(FuelFigures, NeighboursAreOfTheSameVehicleAndGradeAndTheSecondCountsBackwards)
{
    const double t = at(2, 8);
    addFuelling(t, 17, "Diesel", 12000, 5000);                      // exactly now: the previous one
    addFuelling(t + 1.0 / 86400.0, 17, "Diesel", 12200, 5000);      // exactly a second later: neither
    addFuelling(at(1, 8), 17, "Super'95", 11000, 5000);             // another grade
    addFuelling(at(3, 8), 18, "Diesel", 13000, 5000);               // another vehicle
    KmAndConsumption f;
    NeighbourSearch search(Shell::MainDatabase);
    EXPECT_EQ(search.compute(t, "17", "diesel", 12500, 40.0, f), kFiguresNoLater);
    EXPECT_EQ(f.kmSincePrevious, 500);
    EXPECT_EQ(search.compute(t, "17", "Super'95", 12500, 40.0, f), kFiguresNoLater);
    EXPECT_EQ(f.kmSincePrevious, 1500);
}

TEST_F(FuelFigures, ADatabaseErrorGivesResultZero)
{
    Shell::MainDatabase.Close();
    qint32 km = 0, kmNext = 0, nextNr = 0;
    QString consumption, nextConsumption;
    bool noLater = false;
    EXPECT_EQ(ComputeKmAndConsumption(at(2, 8), "17", "Diesel", 12500, km, kmNext, 40.0, consumption, nextConsumption,
                                      nextNr, noLater),
              kFiguresFailed);
}

struct DeviationCase {
    const char* consumption;
    double nominal;
    std::optional<double> tolerance;
    double percent;
    const char* text;
    const char* mark;
};

TEST(ConsumptionDeviationOf, PercentTextAndMark)
{
    const DeviationCase cases[] = {
        {"9,00", 8, 10, 12.5, "12,50", ">"},
        {"9,00", 8, 15, 12.5, "12,50", ""},
        {"6,80", 8, 10, -15, "-15,00", "<"},
        {"7,20", 8, 10, -10, "-10,00", ""},
        {"8,84", 8, 10, 10.5, "10,50", ">"},
        // 8.8 / 8 is a hair above 1.1 in binary: shown and compared as 10,00, no mark
        {"8,80", 8, 10, 10, "10,00", ""},
        {"8,10", 8, 0, 1.25, "1,25", ">"},
        {"8,00", 8, 0, 0, "0,00", ""},
        {"9,00", 8, std::nullopt, 12.5, "12,50", ""},
        {"9,00", 0, 10, 0, "", ""},
        {"", 8, 10, 0, "", ""},
        {"0,00", 8, 10, 0, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.consumption) + " / " + std::to_string(c.nominal));
        const ConsumptionDeviation d = DeviationOf(QString::fromUtf8(c.consumption), c.nominal, c.tolerance);
        EXPECT_DOUBLE_EQ(d.percent, c.percent);
        EXPECT_EQ(d.text, QString::fromUtf8(c.text));
        EXPECT_EQ(d.mark, QString::fromUtf8(c.mark));
    }
}

TEST_F(FuelFigures, DeviationOfAVehicleUsesItsNominalConsumptionAndTolerance)
{
    addVehicle(1, "A", 8.0, 10.0);
    addVehicle(2, "B", 8.0, QVariant());   // no tolerance: never a mark
    addVehicle(3, "C", 8.0, 0.0);          // tolerance 0: every deviation is marked
    addVehicle(4, "D", QVariant(), 10.0);
    struct { qint32 vehicle; const char* consumption; double deviation; const char* mark; } cases[] = {
        {1, "9,00", 12.5, ">"}, {1, "6,80", -15, "<"}, {2, "9,00", 12.5, ""}, {3, "8,10", 1.25, ">"},
        {4, "9,00", 0, ""},     {99, "9,00", 0, ""},   {1, "", 0, ""},
    };
    for (const auto& c : cases) {
        double deviation = -1;
        QString mark = "x";
        EXPECT_TRUE(CheckConsumptionDeviation(c.vehicle, QString::fromUtf8(c.consumption), deviation, mark));
        EXPECT_DOUBLE_EQ(deviation, c.deviation) << c.vehicle;
        EXPECT_EQ(mark, QString::fromUtf8(c.mark)) << c.vehicle;
    }
    Shell::MainDatabase.Close();
    double deviation = 0;
    QString mark;
    EXPECT_FALSE(CheckConsumptionDeviation(1, "9,00", deviation, mark));
}

TEST_F(FuelFigures, TheUpgradeGivesAnOlderDatabaseTheNeighbourIndexOnce)
{
    exec(QStringLiteral("DROP INDEX \"Tankdaten.FahrzeugSorte\""));
    ASSERT_EQ(Shell::MainDatabase.tableDef("Tankdaten").index("FahrzeugSorte"), nullptr);
    UpgradeDatabaseSchema();
    UpgradeDatabaseSchema();
    const jet::TableDef def = Shell::MainDatabase.tableDef("Tankdaten");
    const jet::IndexDef* ix = def.index("FahrzeugSorte");
    ASSERT_NE(ix, nullptr);
    EXPECT_EQ(ix->fields, QStringList({"FPtr", "Sorte", "Datum"}));
    // the neighbour queries are answered by it, not by reading the fuellings of a period
    QString plan;
    jet::Recordset rs = Shell::MainDatabase.OpenRecordset(
        "EXPLAIN QUERY PLAN SELECT \"KM-Stand\" FROM Tankdaten WHERE FPtr = 1 AND Sorte = 'x' AND Datum < 5 "
        "ORDER BY Datum DESC LIMIT 1");
    for (; !rs.IsEOF(); rs.MoveNext())
        plan += rs.value(rs.fieldCount() - 1).toString();
    EXPECT_TRUE(plan.contains("FahrzeugSorte")) << plan.toStdString();
    EXPECT_FALSE(plan.contains("TEMP B-TREE")) << plan.toStdString();
}

} // namespace
