/*
 * Checks how distance, litres per 100 km and the deviation from a vehicle's nominal consumption
 * are worked out for a fuelling and its follower. Some tests store neighbours in a database and
 * let NeighbourSearch::compute find them; others hand ready-made neighbours to MeasureBetween or
 * to the editor's compute. DeviationOf is tested with plain numbers first, then with what
 * ReadVehicleNominal fetches. Odometer values share one convention: above zero is a plain reading,
 * below zero starts a new odometer at the absolute value, and -1 is a takeover without a reading.
 * Stored quantities are hundredths of a litre, the current fuelling's are litres.
 */
#include "fuel_db_fixture.h"
#include "link/fuel_figures.h"

#include <optional>

namespace {

class FuelFigures : public FuelDbTest {};

// A distance of 0 and an empty consumption both mean that nothing was measured. The result packs
// two answers into one value: kFiguresKmBelowOne wins when the reading does not exceed the
// previous one, even with a later fuelling present (12600, 12500, 12900); otherwise it tells
// whether a later fuelling exists.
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

// Consumption is litres x 100 / km: 40 l over 12500 - 12000 = 500 km gives 8,00, and the
// follower's own 36 l over 12900 - 12500 = 400 km gives 9,00. The legs are independent: a takeover
// reading of -12500 measures nothing back, yet the way forward counts from 12500 and keeps its 400
// km.
TEST_F(FuelFigures, KilometresAndConsumptionAgainstBothNeighbours)
{
    NeighbourSearch search(Shell::MainDatabase);
    for (const auto& c : kNeighbourCases) {
        SCOPED_TRACE(c.name);
        // The cases reuse the same two moments, so rows left from the case before would turn up as
        // neighbours.
        exec(QStringLiteral("DELETE FROM Tankdaten"));
        // The fuelling under test on day 2 is not stored; compute gets it as arguments, and the
        // rows of day 1 and day 3 become its neighbours.
        if (c.previousOdometer.isValid())
            addFuelling(at(1, 8), 17, QStringLiteral("Diesel"), c.previousOdometer, 5000);
        // -1 is also what compute reports as nextNr when no later fuelling exists.
        qint64 next = -1;
        if (c.nextOdometer.isValid())
            next = addFuelling(at(3, 8), 17, QStringLiteral("Diesel"), c.nextOdometer, 3600);
        KmAndConsumption f;
        // A number that is neither a stored row nor the -1 for none, so the check below proves
        // that compute writes nextNr itself in both cases.
        f.nextNr = -9;
        const int r = search.compute(at(2, 8), "17", "Diesel", c.odometer, 40.0, f);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(f.kmSincePrevious, c.kmSincePrevious);
        EXPECT_EQ(f.kmToNext, c.kmToNext);
        EXPECT_EQ(f.consumption, QString::fromUtf8(c.consumption));
        EXPECT_EQ(f.nextConsumption, QString::fromUtf8(c.nextConsumption));
        EXPECT_EQ(f.nextNr, next);
        EXPECT_EQ(f.noLaterFuelling, next == -1);
    }
}

// A Null odometer stops the measuring but not the search: the row is still named in nextNr and
// still decides the result. The case table cannot express this, because an invalid QVariant there
// means that no follower is stored.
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

// Dates count in days, so 1 / 86400 is one second. A previous fuelling may lie exactly at t, while
// a following one must be more than a second later. If the 12200 row were taken as the previous
// one, the distance would be 300 instead of 500; as a follower it would turn the result into
// kFiguresHasLater.
TEST_F(FuelFigures, NeighboursAreOfTheSameVehicleAndGradeAndTheSecondCountsBackwards)
{
    const double t = at(2, 8);
    addFuelling(t, 17, "Diesel", 12000, 5000);                      // exactly now: the previous one
    addFuelling(t + 1.0 / 86400.0, 17, "Diesel", 12200, 5000);      // exactly a second later: neither
    addFuelling(at(1, 8), 17, "Super'95", 11000, 5000);             // another grade
    addFuelling(at(3, 8), 18, "Diesel", 13000, 5000);               // another vehicle
    KmAndConsumption f;
    NeighbourSearch search(Shell::MainDatabase);
    // The lower-case name has to find the rows stored as "Diesel".
    EXPECT_EQ(search.compute(t, "17", "diesel", 12500, 40.0, f), kFiguresNoLater);
    EXPECT_EQ(f.kmSincePrevious, 500);
    // The apostrophe would end a quoted SQL literal, so this also checks that the grade reaches
    // the query intact. 12500 - 11000 gives the 1500.
    EXPECT_EQ(search.compute(t, "17", "Super'95", 12500, 40.0, f), kFiguresNoLater);
    EXPECT_EQ(f.kmSincePrevious, 1500);
}

// A database failure must not pass for a missing neighbour or an unknown vehicle, both of which
// are ordinary results, so it has to reach the caller as an exception.
TEST_F(FuelFigures, ADatabaseErrorIsThrown)
{
    Shell::MainDatabase.Close();
    KmAndConsumption f;
    EXPECT_THROW(NeighbourSearch(Shell::MainDatabase).compute(at(2, 8), "17", "Diesel", 12500, 40.0, f), jet::Error);
    EXPECT_THROW(ReadVehicleNominal(Shell::MainDatabase, 1, false), jet::Error);
}

// A percent of 0 is ambiguous: the text tells an exact hit ("0,00") from a deviation that cannot
// be computed (empty), as with a nominal or a consumption of 0.
struct DeviationCase {
    const char* consumption;
    double nominal;
    std::optional<double> tolerance;
    double percent;
    const char* text;
    const char* mark;
};

// The percentage is (consumption / nominal - 1) x 100: 9 / 8 = 1.125 gives 12.5. A mark needs a
// deviation strictly beyond the tolerance in either direction: 7,20 lands on -10 against a
// tolerance of 10 and stays unmarked, while 8,84 gives 10.5 and gets ">".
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
        // a tolerance of 0 is none: no mark, however far off
        {"8,10", 8, 0, 1.25, "1,25", ""},
        {"16,00", 8, 0, 100, "100,00", ""},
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
    addVehicle(3, "C", 8.0, 0.0);          // tolerance 0: no mark either
    addVehicle(4, "D", QVariant(), 10.0);
    // The number is 5 with bit 31 set, which makes it negative as a qint32.
    exec("INSERT INTO Fuhrpark (Nr, Kennzeichen, Verbrauch, Toleranz) VALUES (?, 'E', 10, 5)", {qint32(0x80000005u)});
    // Vehicle 4 has no nominal consumption and vehicle 99 does not exist; both must come out as a
    // deviation of 0 without a mark, so the result of the lookup can go straight into DeviationOf.
    struct { qint32 vehicle; const char* consumption; double deviation; const char* mark; } cases[] = {
        {1, "9,00", 12.5, ">"}, {1, "6,80", -15, "<"}, {2, "9,00", 12.5, ""}, {3, "8,10", 1.25, ""},
        {3, "4,00", -50, ""},   {4, "9,00", 0, ""},    {99, "9,00", 0, ""},  {1, "", 0, ""},
        {5, "8,00", -20, "<"},   // found under the number with its highest bit set
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vehicle);
        const ConsumptionDeviation d =
            DeviationOf(QString::fromUtf8(c.consumption), ReadVehicleNominal(Shell::MainDatabase, c.vehicle, true));
        EXPECT_DOUBLE_EQ(d.percent, c.deviation);
        EXPECT_EQ(d.mark, QString::fromUtf8(c.mark));
    }
    // With the last argument false the number is looked up as given, and no vehicle is stored
    // under a plain 5.
    EXPECT_FALSE(ReadVehicleNominal(Shell::MainDatabase, 5, false));
}

// The second upgrade run must accept the index made by the first instead of failing on a name that
// exists.
TEST_F(FuelFigures, TheUpgradeGivesAnOlderDatabaseTheNeighbourIndexOnce)
{
    exec(QStringLiteral("DROP INDEX \"Tankdaten.FahrzeugSorte\""));
    // Without this check a DROP that had no effect would let the test pass with an upgrade that
    // creates nothing.
    ASSERT_EQ(Shell::MainDatabase.tableDef("Tankdaten").index("FahrzeugSorte"), nullptr);
    UpgradeDatabaseSchema(Shell::MainDatabase);
    UpgradeDatabaseSchema(Shell::MainDatabase);
    const jet::TableDef def = Shell::MainDatabase.tableDef("Tankdaten");
    const jet::IndexDef* ix = def.index("FahrzeugSorte");
    ASSERT_NE(ix, nullptr);
    // The order of the fields matters: vehicle and grade are compared for equality and lead, so
    // that Datum behind them can serve both the range and the descending sort.
    EXPECT_EQ(ix->fields, QStringList({"FPtr", "Sorte", "Datum"}));
    // the neighbour queries are answered by it, not by reading the fuellings of a period
    QString plan;
    // SQLite puts the readable description of a plan step, including the index used, into the last
    // column.
    jet::Recordset rs = Shell::MainDatabase.OpenRecordset(
        "EXPLAIN QUERY PLAN SELECT \"KM-Stand\" FROM Tankdaten WHERE FPtr = 1 AND Sorte = 'x' AND Datum < 5 "
        "ORDER BY Datum DESC LIMIT 1");
    for (; !rs.IsEOF(); rs.MoveNext())
        plan += rs.value(rs.fieldCount() - 1).toString();
    EXPECT_TRUE(plan.contains("FahrzeugSorte")) << plan.toStdString();
    // SQLite names a temporary B-tree when it has to sort the rows itself; its absence shows that
    // the order comes from the index.
    EXPECT_FALSE(plan.contains("TEMP B-TREE")) << plan.toStdString();
}

// 0.125, 0.375 and 0.625 are exact in binary, so their 12.5, 37.5 and 62.5 hundredths are true
// halves and go to 12, 38 and 62. 0.1251 lies above the half and goes up to 13.
TEST(FuelQuantity, BothEditorsRoundAHalfHundredthToTheEvenNeighbour)
{
    const struct {
        double litres;
        qint32 hundredths;
    } cases[] = {
        {12.5, 1250}, {45.12, 4512}, {0.125, 12}, {0.375, 38}, {0.625, 62}, {-0.125, -12}, {0.1251, 13}, {0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuantityHundredths(c.litres), c.hundredths) << c.litres;
}

// The odometer passes through ReadingOf, so a case can state the value as stored, takeover numbers
// and Null included. The quantity is in hundredths: 3600 is 36 l.
Neighbour neighbourAt(qint32 nr, QVariant odometer, qint32 hundredths)
{
    Neighbour n;
    n.nr = nr;
    n.odometer = ReadingOf(odometer);
    n.quantity = hundredths;
    return n;
}

// 40 l at 12500 km after a fuelling at 12000 km; the follower took 36 l.
TEST(FuelFiguresBetween, EachLegStandsAloneAndAFollowerBelowOneKeepsNothing)
{
    const struct {
        const char* name;
        QVariant following;
        qint32 kmToNext;
        const char* nextConsumption;
        // Set when the follower's plain reading does not exceed the current 12500; a takeover
        // leaves it false, although kmToNext is 0 in both situations.
        bool belowOne;
    } cases[] = {
        {"follower measured", 12900, 400, "9,00", false},
        // a following takeover reading gives no distance back, and is no refusal either
        {"following takeover reading", -13000, 0, "", false},
        {"following takeover without reading", -1, 0, "", false},
        {"follower at the same reading", 12500, 0, "", true},
        {"follower below this reading", 12400, 0, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Neighbours n;
        n.previous = neighbourAt(1, 12000, 5000);
        n.following = neighbourAt(3, c.following, 3600);
        const KmAndConsumption f = MeasureBetween(n, 12500, 40.0);
        EXPECT_EQ(f.belowOne, c.belowOne);
        // the fuelling keeps what it measured from its previous one whatever the follower did
        EXPECT_EQ(f.kmSincePrevious, 500);
        EXPECT_EQ(f.consumption, "8,00");
        EXPECT_EQ(f.kmToNext, c.kmToNext);
        EXPECT_EQ(f.nextConsumption, QString::fromUtf8(c.nextConsumption));
        EXPECT_EQ(f.nextNr, 3);
        // what the follower gets stored: a follower measured below 1 loses its stale figures
        FollowerFigures stored;
        // A 0 or an empty text is left unset, so that FollowerColumns yields Null for it rather
        // than a stored zero.
        if (f.kmToNext != 0)
            stored.km = f.kmToNext;
        if (!f.nextConsumption.isEmpty())
            stored.consumption = NumberFromText(f.nextConsumption);
        const QVariantList columns = FollowerColumns(stored);
        ASSERT_EQ(columns.size(), 4);
        EXPECT_EQ(columns[0].isNull(), c.kmToNext == 0);
        EXPECT_EQ(columns[1].isNull(), c.kmToNext == 0);
        EXPECT_TRUE(columns[2].isNull());   // a deviation of 0 is none
        EXPECT_TRUE(columns[3].isNull());
    }
}

// The editor's figures, computed without a window: a vehicle with 8 l/100 km nominal.
TEST(FuelEditorFigures, ComputedFromTheBoxesAndTheNeighbours)
{
    // 40 l over 500 km is 8 l/100 km, hence 0,00 against 8.0. Against 7.5 it is 8 / 7.5 - 1 = 6,67
    // %, beyond a tolerance of 5.
    const VehicleNominal tolerance5{8.0, 5.0};
    const VehicleNominal tolerance0{7.5, 0.0};
    const VehicleNominal toleranceNull{7.5, QVariant()};
    // Unlike KmAndConsumption, the editor keeps "not measured" apart from a number: km has no
    // value then, and a negative distance stays visible, as 475 after 480 gives -5 with an empty
    // consumption.
    const struct {
        const char* name;
        QVariant previous;    // invalid: none
        QVariant following;   // invalid: none
        const char* reading;
        // 0 takes the reading as it is, 1 makes it the start of a new odometer, 2 means that none
        // is given.
        int option;
        VehicleNominal vehicle;
        std::optional<qint64> km, kmToNext;
        const char* consumption;
        const char* deviation;
        const char* mark;
        const char* nextConsumption;
        // In these rows a follower rules this out as soon as its reading is not Null, even a
        // stored 0; a reading below the previous one does so too.
        bool highest;
    } cases[] = {
        {"within tolerance", 12000, {}, "12500", 0, tolerance5, 500, {}, "8,00", "0,00", "", "", true},
        {"over tolerance", 12000, {}, "12500", 0, {7.5, 5.0}, 500, {}, "8,00", "6,67", ">", "", true},
        {"under tolerance", 12000, {}, "12500", 0, {10.0, 5.0}, 500, {}, "8,00", "-20,00", "<", "", true},
        {"tolerance 0 marks nothing", 12000, {}, "12500", 0, tolerance0, 500, {}, "8,00", "6,67", "", "", true},
        {"no tolerance marks nothing", 12000, {}, "12500", 0, toleranceNull, 500, {}, "8,00", "6,67", "", "", true},
        {"both neighbours", 12000, 12900, "12500", 0, tolerance5, 500, 400, "8,00", "0,00", "", "9,00", false},
        {"previous takeover without reading counts from 1", -1, {}, "501", 0, tolerance5, 500, {}, "8,00", "0,00",
         "", "", true},
        {"following takeover", 12000, -1000, "12500", 0, tolerance5, 500, {}, "8,00", "0,00", "", "", false},
        {"following stored without reading", 480, 0, "980", 0, tolerance5, 500, {}, "8,00", "0,00", "", "", false},
        {"following with Null reading", 12000, QVariant(QMetaType::fromType<int>()), "12500", 0, tolerance5, 500, {},
         "8,00", "0,00", "", "", true},
        {"reading below the previous one", 480, {}, "475", 0, tolerance5, -5, {}, "", "", "", "", false},
        // a new odometer: nothing is measured back to the old one's reading, higher or lower
        {"takeover counts no kilometres back, no consumption", 12000, 12900, "12500", 1, tolerance5, {}, 400, "", "",
         "", "9,00", false},
        {"takeover below the old odometer", 12000, 12900, "25", 1, tolerance5, {}, 12875, "", "", "", "0,28", false},
        {"no reading given", 12000, 12900, "", 2, tolerance5, {}, {}, "", "", "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditorInputs in;
        in.reading = QString::fromUtf8(c.reading);
        in.odometerOption = c.option;
        in.quantity = "40,00";
        if (c.previous.isValid())
            in.previous = neighbourAt(1, c.previous, 3000);
        // A QVariant of type int without a value is valid but Null, so that case gets a follower
        // without a reading, not a missing follower.
        if (c.following.isValid())
            in.following = neighbourAt(3, c.following, 3600);
        in.vehicle = c.vehicle;
        // A previous takeover without a reading counts from 1 here, 501 - 1 = 500, while
        // NeighbourSearch::compute measures nothing across it.
        const EditorFigures f = compute(in);
        EXPECT_EQ(f.km, c.km);
        EXPECT_EQ(f.kmToNext, c.kmToNext);
        EXPECT_EQ(f.consumption, QString::fromUtf8(c.consumption));
        EXPECT_EQ(f.deviation.text, QString::fromUtf8(c.deviation));
        EXPECT_EQ(f.deviation.mark, QString::fromUtf8(c.mark));
        EXPECT_EQ(f.nextConsumption, QString::fromUtf8(c.nextConsumption));
        EXPECT_EQ(f.highestReading, c.highest);
    }
}

} // namespace
