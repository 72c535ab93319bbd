/*
 * Books fuellings into the test database, loads them as a report into the fixture's grid and
 * compares the rows, texts and colours that result. Column 0 holds the row marker, the shown
 * fields follow in the order given to load, and the Nr column comes last. Sum rows follow their
 * fuellings, "S" for a sub-group and "G" for a group. Fuellings and added table fields must be in
 * place before load, which can be called again on the same grid. The later tests run thousands of
 * seeded rows through the grid's packed columns.
 */
#include "report_fixture.h"
#include "platform/JetTypes.h"
#include "shell/list_model.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

using namespace Reports;

namespace {

// The order fixes the column numbers used below: the marker is column 0, so Fahrzeug is 1 and
// Menge 3.
const QStringList kVehicleFields{"Fahrzeug", "Sorte", "Menge", "Preis", "KM", "Verbrauch"};

TEST_F(ReportTest, GroupsByVehicleWithASumRowAfterEachGroup)
{
    // Menge is stored in hundredths of a litre: 4550 shows as "45,50", and 4550 + 1000 gives the
    // group's "55,50".
    const qint64 a1 = fuelling({{"Fahrzeug", "A"}, {"Sorte", "Diesel"}, {"Menge", 4550}, {"Preis", 60.15}, {"KM", 500}});
    const qint64 a2 = fuelling({{"Fahrzeug", "A"}, {"Sorte", "Diesel"}, {"Menge", 1000}, {"Preis", 13.2}, {"KM", 120}});
    const qint64 b1 = fuelling({{"Fahrzeug", "B"}, {"Sorte", "Diesel"}, {"Menge", 3333}, {"Preis", 0.1}, {"KM", 0}});

    const ReportLoadResult r = load(kVehicleFields, "Fahrzeug", "");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.fuellings, 3);
    // The last group has no following vehicle to close it; the end of the data does.
    EXPECT_EQ(markers(), QStringList({"", "", "G", "", "G"}));
    EXPECT_EQ(column("Fahrzeug"), QStringList({"A", "A", "A", "B", "B"}));
    EXPECT_EQ(column("Menge"), QStringList({"45,50", "10,00", "55,50", "33,33", "33,33"}));
    EXPECT_EQ(column("Preis"), QStringList({"60,15", "13,20", "73,35", "0,10", "0,10"}));
    // KM 0 leaves the cell empty; the sum row shows the whole number, 0 included
    EXPECT_EQ(column("KM"), QStringList({"500", "120", "620", "", "0"}));
    // the data rows are the fuellings, by their Nr; sum rows have none
    EXPECT_EQ(grid.rowNr(0), a1);
    EXPECT_EQ(grid.rowNr(1), a2);
    EXPECT_EQ(grid.rowNr(2), -1);
    EXPECT_EQ(grid.rowNr(3), b1);
    EXPECT_EQ(grid.cellText(3, grid.nrColumn()), QString::number(b1));
    EXPECT_EQ(grid.cellText(2, grid.nrColumn()), "");
}

TEST_F(ReportTest, AGroupChangeClosesTheRunningSubGroup)
{
    fuelling({{"Fahrzeug", "A"}, {"Sorte", "Diesel"}, {"Menge", 100}});
    fuelling({{"Fahrzeug", "A"}, {"Sorte", "Super"}, {"Menge", 200}});
    // The grade stays Super while the vehicle changes from A to B. The sub-group must close all
    // the same, or B's 4,00 would be added to A's Super.
    fuelling({{"Fahrzeug", "B"}, {"Sorte", "Super"}, {"Menge", 400}});

    ASSERT_TRUE(load(kVehicleFields, "Fahrzeug", "Sorte").ok);
    EXPECT_EQ(markers(), QStringList({"", "S", "", "S", "G", "", "S", "G"}));
    // A sub-group's sum row names its grade alone and a group's sum row its vehicle alone; the
    // other grouping cell stays empty.
    EXPECT_EQ(column("Sorte"), QStringList({"Diesel", "Diesel", "Super", "Super", "", "Super", "Super", ""}));
    EXPECT_EQ(column("Fahrzeug"), QStringList({"A", "", "A", "", "A", "B", "", "B"}));
    EXPECT_EQ(column("Menge"), QStringList({"1,00", "1,00", "2,00", "2,00", "3,00", "4,00", "4,00", "4,00"}));
}

TEST_F(ReportTest, NullGroupingValuesJoinTheRunningGroup)
{
    // sorted by vehicle, Null comes first: it joins the first group that shows a value
    fuelling({{"Sorte", "Diesel"}, {"Menge", 100}});
    fuelling({{"Fahrzeug", "A"}, {"Menge", 200}});
    fuelling({{"Fahrzeug", "B"}, {"Menge", 400}});
    ASSERT_TRUE(load(kVehicleFields, "Fahrzeug", "").ok);
    EXPECT_EQ(markers(), QStringList({"", "", "G", "", "G"}));
    // The fuelling without a vehicle counts in A's sum: 1,00 + 2,00 = 3,00.
    EXPECT_EQ(column("Menge"), QStringList({"1,00", "2,00", "3,00", "4,00", "4,00"}));
    EXPECT_EQ(column("Fahrzeug"), QStringList({"", "A", "A", "B", "B"}));
}

TEST_F(ReportTest, GroupingFieldsThatAreNotShown)
{
    fuelling({{"Fahrzeug", "A"}, {"Sorte", "Diesel"}, {"Menge", 100}});
    fuelling({{"Fahrzeug", "B"}, {"Sorte", "Super"}, {"Menge", 200}});
    const QStringList shown{"Datum", "Menge"};

    // no group changes: one group, its label without a value
    ASSERT_TRUE(load(shown, "Fahrzeug", "", true).ok);
    EXPECT_EQ(markers(), QStringList({"", "", "G"}));
    EXPECT_EQ(grid.cellText(2, columnOf("Datum")), "Fahrzeug: ");
    EXPECT_EQ(grid.cellText(2, columnOf("Menge")), "3,00");

    // a hidden sub-grouping still closes with a sub-group row of the same totals
    ASSERT_TRUE(load(QStringList{"Fahrzeug", "Datum", "Menge"}, "Fahrzeug", "Sorte", true).ok);
    // Each vehicle has one grade here, so the change of vehicle and the end of the data are enough
    // to close the sub-groups.
    EXPECT_EQ(markers(), QStringList({"", "S", "G", "", "S", "G"}));
    EXPECT_EQ(column("Menge"), QStringList({"1,00", "1,00", "1,00", "2,00", "2,00", "2,00"}));
    // The label is the field's name, a colon and the value. Sorte has no column, so its value
    // stays empty, while the shown Fahrzeug gives "Fahrzeug: A".
    EXPECT_EQ(grid.cellText(1, columnOf("Datum")), "Sorte: ");
    EXPECT_EQ(grid.cellText(2, columnOf("Datum")), "Fahrzeug: A");
}

TEST_F(ReportTest, WithoutGroupingOneTotalLabelledGesamt)
{
    fuelling({{"Fahrzeug", "A"}, {"Menge", 100}, {"Preis", 1.0049}});
    // The single prices would show as 1,00 and 2,00. Adding those rounded texts would give 3,00,
    // so the sum has to be rounded after adding, not before.
    fuelling({{"Fahrzeug", "B"}, {"Menge", 250}, {"Preis", 2.0001}});
    ASSERT_TRUE(load(QStringList{"Datum", "Fahrzeug", "Menge", "Preis"}, "", "", true).ok);
    EXPECT_EQ(markers(), QStringList({"", "", "G"}));
    EXPECT_EQ(grid.cellText(2, columnOf("Datum")), "Gesamt: ");
    EXPECT_EQ(grid.cellText(2, columnOf("Fahrzeug")), "");
    EXPECT_EQ(grid.cellText(2, columnOf("Menge")), "3,50");
    // 1.0049 + 2.0001 = 3.0050 exactly, rounded half away from zero
    EXPECT_EQ(grid.cellText(2, columnOf("Preis")), "3,01");
    // without the marker flag the Datum cell of a sum row stays empty
    ASSERT_TRUE(load(QStringList{"Datum", "Menge"}, "", "", false).ok);
    EXPECT_EQ(grid.cellText(2, columnOf("Datum")), "");
}

TEST_F(ReportTest, PricesAddUpWithoutFloatingPointDrift)
{
    // ten times 0.10 is exactly 1.00; 0.1 has no exact binary form
    for (int i = 0; i < 10; ++i)
        fuelling({{"Fahrzeug", "A"}, {"Preis", 0.1}, {"Menge", 1}});
    // The exact sum is 1.005 and rounds up to 1,01. Added as doubles, ten times 0.1 stays just
    // below 1 and the result would round down to 1,00.
    fuelling({{"Fahrzeug", "A"}, {"Preis", 0.005}, {"Menge", 1}});
    ASSERT_TRUE(load(kVehicleFields, "Fahrzeug", "").ok);
    // Eleven fuellings fill rows 0 to 10, so row 11 is the total.
    EXPECT_EQ(grid.cellText(11, columnOf("Preis")), "1,01");
    EXPECT_EQ(grid.cellText(11, columnOf("Menge")), "0,11");
}

TEST_F(ReportTest, AverageConsumptionCountsNonZeroRowsOfOneGrade)
{
    fuelling({{"Fahrzeug", "A"}, {"Sorte", "Diesel"}, {"Verbrauch", 8.0}});
    fuelling({{"Fahrzeug", "A"}, {"Sorte", "Diesel"}, {"Verbrauch", 0.0}});
    fuelling({{"Fahrzeug", "A"}, {"Sorte", "Diesel"}, {"Verbrauch", 10.0}});
    fuelling({{"Fahrzeug", "B"}, {"Sorte", "Diesel"}, {"Verbrauch", 8.0}});
    fuelling({{"Fahrzeug", "B"}, {"Sorte", "Super"}, {"Verbrauch", 10.0}});
    ASSERT_TRUE(load(kVehicleFields, "Fahrzeug", "").ok);
    // A's average leaves out the row with 0: (8 + 10) / 2 = 9,00, where counting it would give
    // 6,00. B mixes Diesel and Super, so its average stays empty.
    EXPECT_EQ(column("Verbrauch"), QStringList({"8,00", "", "10,00", "9,00", "8,00", "10,00", ""}));

    // Sorte not shown: no grade is seen, the mixed group gets its average too
    ASSERT_TRUE(load(QStringList{"Fahrzeug", "Verbrauch"}, "Fahrzeug", "").ok);
    EXPECT_EQ(column("Verbrauch").last(), "9,00");
}

TEST_F(ReportTest, CellFormatsOfTheFuellingFields)
{
    // The field has to be in the table before the first fuelling that sets it.
    db.AppendField("Tankdaten", {"BK-Bezahlung", jet::FieldType::Integer});
    fuelling({{"FPtr", 0}, {"Menge", 4550}, {"KM-Stand", 0}, {"Schnitt", 12.5}, {"#Overflow", ">"}, {"Preis", 0},
              {"Preis/L", 1.459}, {"BK-Bezahlung", 0}, {"Rabatt", 0}});
    fuelling({{"FPtr", 7}, {"Menge", 5}, {"KM-Stand", 1}, {"Schnitt", 0}, {"#Overflow", "<"}, {"Preis", 12.5},
              {"Preis/L", 0}, {"BK-Bezahlung", -1}, {"Rabatt", 3}});
    fuelling({{"Menge", -250}, {"KM-Stand", -123456}, {"Schnitt", -3.25}, {"Preis/L", 1.5}, {"BK-Bezahlung", 2}});
    fuelling({{"KM-Stand", 123456}});
    const QStringList shown{"FPtr", "Menge", "KM-Stand", "Schnitt", "Preis", "Preis/L", "BK-Bezahlung", "Rabatt"};
    ASSERT_TRUE(load(shown, "", "").ok);
    EXPECT_EQ(column("FPtr"), QStringList({"", "7", "", "", ""}));
    // The total is 4550 + 5 - 250 = 4305 hundredths; the Null in the last fuelling adds nothing.
    EXPECT_EQ(column("Menge"), QStringList({"45,50", "0,05", "-2,50", "", "43,05"}));
    // Both 0 and 1 read "N.A.", and a negative reading shows its amount after an "N". Readings are
    // not summed, so the total's cell is empty.
    EXPECT_EQ(column("KM-Stand"), QStringList({"N.A.", "N.A.", "N 123456", "123456", ""}));
    // The overflow mark is appended to the average. In the second fuelling the average is 0, so
    // the cell stays empty and its "<" does not show either.
    EXPECT_EQ(column("Schnitt"), QStringList({"12,5>", "", "-3,25", "", ""}));
    EXPECT_EQ(column("Preis"), QStringList({"", "12,50", "", "", "12,50"}));
    EXPECT_EQ(column("Preis/L"), QStringList({"1,459", "", "1,500", "", ""}));
    // -1 is "Ja" and 0 is "Nein"; another number is shown as it is, and Null stays empty.
    EXPECT_EQ(column("BK-Bezahlung"), QStringList({"Nein", "Ja", "2", "", ""}));
    EXPECT_EQ(column("Rabatt"), QStringList({"", "3", "", "", ""}));
}

TEST_F(ReportTest, DatesShowDayAndTime)
{
    addFuelling({{"Datum", DateSerial(2024, 3, 5)}, {"Fahrzeug", "A"}});
    addFuelling({{"Datum", DateSerial(2024, 3, 5) + TimeSerial(7, 30, 15)}, {"Fahrzeug", "B"}});
    ASSERT_TRUE(load(QStringList{"Datum", "Fahrzeug"}, "Datum", "").ok);
    // Midnight shows the day alone. The two fuellings share a day but not a time, so they form two
    // groups, and each sum row repeats the full value of its group.
    EXPECT_EQ(column("Datum"), QStringList({"05.03.2024", "05.03.2024", "05.03.2024 07:30:15", "05.03.2024 07:30:15"}));
}

TEST_F(ReportTest, GroupsByFieldsWhoseNamesNeedBrackets)
{
    // Without brackets a query would read the hyphen as a minus sign and the blank as the end of
    // the name.
    db.AppendField("Tankdaten", {"KM-ULimit", jet::FieldType::Long});
    db.AppendField("Tankdaten", {"Kosten Stelle", jet::FieldType::Text, 20});
    fuelling({{"KM-ULimit", 500}, {"Kosten Stelle", "K/1"}, {"Menge", 100}});
    fuelling({{"KM-ULimit", 500}, {"Kosten Stelle", "K/2"}, {"Menge", 200}});
    fuelling({{"KM-ULimit", 900}, {"Kosten Stelle", "K/1"}, {"Menge", 400}});
    const QStringList shown{"KM-ULimit", "Kosten Stelle", "Menge"};
    const ReportLoadResult r = load(shown, "KM-ULimit", "Kosten Stelle");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Both vehicles' worth of rows aside, K/1 occurs under 500 and again under 900 and is summed
    // separately in each.
    EXPECT_EQ(markers(), QStringList({"", "S", "", "S", "G", "", "S", "G"}));
    EXPECT_EQ(column("KM-ULimit"), QStringList({"500", "", "500", "", "500", "900", "", "900"}));
}

TEST_F(ReportTest, CardPaymentAsGroupingShowsJaOrNein)
{
    db.AppendField("Tankdaten", {"BK-Bezahlung", jet::FieldType::Integer});
    fuelling({{"BK-Bezahlung", -1}, {"Menge", 100}});
    fuelling({{"BK-Bezahlung", 0}, {"Menge", 200}});
    ASSERT_TRUE(load(QStringList{"Datum", "BK-Bezahlung", "Menge"}, "BK-Bezahlung", "", true).ok);
    // The groups are sorted by the stored number, so -1 ("Ja") comes before 0 ("Nein").
    EXPECT_EQ(markers(), QStringList({"", "G", "", "G"}));
    EXPECT_EQ(column("BK-Bezahlung"), QStringList({"Ja", "Ja", "Nein", "Nein"}));
    EXPECT_EQ(grid.cellText(1, columnOf("Datum")), "BK-Bezahlung: Ja");
    EXPECT_EQ(grid.cellText(3, columnOf("Datum")), "BK-Bezahlung: Nein");
}

TEST_F(ReportTest, AnEmptyResultWritesNoSumRow)
{
    const ReportLoadResult r = load(kVehicleFields, "Fahrzeug", "Sorte");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.fuellings, 0);
    EXPECT_EQ(grid.rowCount(), 0);
    // The columns are set up even without rows: the six fields plus the marker and the Nr column.
    EXPECT_EQ(grid.columnCount(), int(kVehicleFields.size()) + 2);
}

TEST_F(ReportTest, AQueryTheDatabaseRejectsFailsTheLoad)
{
    // With a fuelling present, a failed load cannot be mistaken for an empty result.
    fuelling({{"Fahrzeug", "A"}});
    const ReportLoadResult r = load(kVehicleFields, "Gibtsnicht", "");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(r.fuellings, 0);
}

TEST_F(ReportTest, ColumnsKeysHeadersAndColours)
{
    fuelling({{"Fahrzeug", "A"}, {"Menge", 100}});
    // Gives one row of each kind: row 0 is the fuelling, row 1 the sum of the hidden sub-grouping,
    // row 2 the group's sum.
    ASSERT_TRUE(load(QStringList{"Fahrzeug", "Menge"}, "Fahrzeug", "Sorte").ok);
    EXPECT_EQ(grid.columnCount(), 4);
    EXPECT_EQ(grid.headerText(0), "");
    EXPECT_EQ(grid.headerText(1), "Fahrzeug");
    EXPECT_EQ(grid.headerText(3), "Nr");
    EXPECT_EQ(grid.columnAlignment(1), int(Qt::AlignLeft));
    EXPECT_EQ(grid.columnAlignment(2), int(Qt::AlignRight));
    EXPECT_EQ(grid.columnAlignment(3), 0);
    const auto colour = [this](int row, int col, int role) {
        return grid.data(grid.index(row, col), role).value<QColor>();
    };
    EXPECT_EQ(colour(1, 1, Qt::BackgroundRole), QColor(168, 220, 255));
    EXPECT_EQ(colour(1, 3, Qt::ForegroundRole), QColor(32, 32, 255));
    EXPECT_EQ(colour(2, 2, Qt::BackgroundRole), QColor(64, 64, 255));
    EXPECT_EQ(colour(2, 2, Qt::ForegroundRole), QColor(255, 255, 255));
    // The marker cell of a sum row and the cells of a fuelling report no background of their own.
    EXPECT_FALSE(grid.data(grid.index(2, 0), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(grid.data(grid.index(0, 1), Qt::BackgroundRole).isValid());
}

// A report longer than the blocks its columns are packed in, groups crossing the blocks'
// ends: every cell at its place, whether a block's values are one repeated text, Nulls
// among numbers or numbers at the type's limits, and the Nr column whether or not the Nr
// field is shown (a second load on the same grid).
TEST_F(ReportTest, ALongReportKeepsEveryCellThroughItsPackedBlocks)
{
    // What was booked, kept beside the database as the expected content of the grid.
    struct Booked {
        qint64 nr;
        QString vehicle;
        QVariant km;
        QString station;
    };
    std::vector<Booked> booked;
    // The fixed seed gives the same fuellings on each run, so a failing row can be found again.
    std::mt19937 random(57);
    // One transaction around all the inserts saves a commit for each of the 9000.
    Shell::MainDatabase.BeginTrans();
    for (int i = 0; i < 9000; ++i) {
        const QString vehicle = QStringList{"A", "B", "C"}.at(int(random() % 3));
        QVariant km = qint64(random() % 100000);
        if (i % 97 == 0)
            km = QVariant();
        else if (i == 4500)
            km = std::numeric_limits<qint64>::max();
        else if (i == 4501)
            km = std::numeric_limits<qint64>::min();
        // A single differing text among equal ones: the block that holds it can no longer be kept
        // as one repeated value.
        const QString station = i == 6000 ? "Süd" : "Nord";
        booked.push_back({fuelling({{"Fahrzeug", vehicle}, {"KM", km}, {"Station", station}}), vehicle, km, station});
    }
    Shell::MainDatabase.CommitTrans();
    // the report's order: by vehicle, then by date, i.e. as booked
    std::stable_sort(booked.begin(), booked.end(),
                     [](const Booked& a, const Booked& b) { return a.vehicle < b.vehicle; });

    // The second pass hides Nr and Station, yet the Nr column at the end must still be filled.
    for (const QStringList& shown : {QStringList{"Nr", "Fahrzeug", "KM", "Station"}, QStringList{"Fahrzeug", "KM"}}) {
        SCOPED_TRACE(shown.join(' ').toStdString());
        ASSERT_TRUE(load(shown, "Fahrzeug", "").ok);
        // One sum row for each of the three vehicles.
        ASSERT_EQ(grid.rowCount(), 9000 + 3);
        size_t next = 0;
        for (int r = 0; r < grid.rowCount(); ++r) {
            if (grid.rowKind(r) == RowKind::GroupSum) {
                // after the last fuelling of its vehicle
                ASSERT_GT(next, 0u);
                // next is the first fuelling not yet met, so a sum row is in place only if that
                // one has another vehicle or none is left. The test for the end comes first
                // because booked[next] does not exist there.
                ASSERT_TRUE(next == booked.size() || booked[next].vehicle != booked[next - 1].vehicle) << r;
                EXPECT_EQ(grid.rowNr(r), -1);
                EXPECT_EQ(grid.cellText(r, grid.nrColumn()), "");
                continue;
            }
            ASSERT_LT(next, booked.size());
            const Booked& b = booked[next++];
            ASSERT_EQ(grid.rowNr(r), b.nr) << r;
            ASSERT_EQ(grid.cellText(r, grid.nrColumn()), QString::number(b.nr)) << r;
            if (shown.first() == "Nr") {
                ASSERT_EQ(grid.cellText(r, 1), QString::number(b.nr)) << r;
                ASSERT_EQ(grid.cellText(r, columnOf("Station")), b.station) << r;
            }
            ASSERT_EQ(grid.cellText(r, columnOf("Fahrzeug")), b.vehicle) << r;
            // A Null converts to 0, so a Null and a real 0 are both expected as an empty cell.
            const qint64 km = b.km.toLongLong();
            ASSERT_EQ(grid.cellText(r, columnOf("KM")), km == 0 ? QString() : QString::number(km)) << r;
        }
        // No fuelling may be missing at the end, which the checks inside the loop would not
        // notice.
        EXPECT_EQ(next, booked.size());
    }
}

// A double is kept as whole hundredths or thousandths only where that gives back its very
// bits: every cell shows its stored double's shortest text, also at the ends of the type, of
// the whole numbers a double holds exactly, a bit beside an exact hundredth, and in dates;
// seeded, over several packed blocks.
TEST_F(ReportTest, EveryStoredDoubleReadsBackAsStored)
{
    db.AppendField("Tankdaten", {"Faktor", jet::FieldType::Double});
    constexpr double kMax = std::numeric_limits<double>::max();
    constexpr double kTiny = std::numeric_limits<double>::denorm_min();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // Up to here a double holds each whole number exactly; divided by 100 or 1000, the values
    // around it test the largest counts of hundredths and thousandths.
    constexpr double kWhole = 9007199254740992.0;   // 2^53
    // 0.1 + 0.2 is not the double nearest to 0.3, so storing it as 30 hundredths would change its
    // bits.
    std::vector<double> values{0.0, 0.01, -0.01, 0.1 + 0.2, 1.459, -3.25, 2.675, 12.34, kMax, -kMax,
                               kTiny, -kTiny, std::numeric_limits<double>::min(), kInf, -kInf, kWhole / 100,
                               (kWhole - 1) / 100, -(kWhole - 1) / 1000, kWhole / 1000, 9.2233720368547758e18,
                               -9.2233720368547758e18, std::nextafter(12.34, 13.0), std::nextafter(1.459, 0.0),
                               std::nextafter(0.0, 1.0)};
    std::mt19937_64 random(70);
    // Gives whole numbers from -range to range - 1.
    const auto whole = [&](qint64 range) { return double(qint64(random() % quint64(2 * range)) - range); };
    while (values.size() < 9000) {
        switch (values.size() % 4) {
        case 0: values.push_back(whole(qint64(1) << 40) / 100.0); break;
        case 1: values.push_back(whole(qint64(1) << 40) / 1000.0); break;
        case 2: {   // any finite double
            double d;
            do {
                // Random bits can also form an infinity or a NaN, so the draw is repeated until
                // the number is finite.
                const quint64 bits = random();
                std::memcpy(&d, &bits, sizeof d);
            } while (!std::isfinite(d));
            values.push_back(d);
            break;
        }
        // The double right next to a hundredth, above or below it: rounding to hundredths would
        // look right but lose the last bit.
        default: values.push_back(std::nextafter(whole(100000) / 100.0, random() % 2 ? kInf : -kInf)); break;
        }
    }
    // quarter days are whole hundredths; a few seconds more are not
    std::vector<double> dates;
    Shell::MainDatabase.BeginTrans();
    for (size_t i = 0; i < values.size(); ++i) {
        // For i = 1 this is 06:00:01 on 1 March. At most six seconds are added to steps of a
        // quarter day, so the dates keep rising with i and row i can be compared with values[i].
        dates.push_back(DateSerial(2024, 3, 1) + double(i) * 0.25 + (i % 2 ? (i % 7) / 86400.0 : 0.0));
        addFuelling({{"Datum", dates.back()}, {"FPtr", qint64(i)}, {"Faktor", values[i]}});
    }
    Shell::MainDatabase.CommitTrans();

    ASSERT_TRUE(load(QStringList{"Datum", "Faktor"}, "", "").ok);
    // The extra row is the total.
    ASSERT_EQ(grid.rowCount(), int(values.size()) + 1);
    for (size_t i = 0; i < values.size(); ++i) {
        ASSERT_EQ(grid.cellText(int(i), 2), StandardText(values[i])) << i << ": " << values[i];
        ASSERT_EQ(grid.cellText(int(i), 1), StandardText(jet::fromSerial(dates[i]))) << i;
    }
}

TEST_F(ReportTest, SumsOnlyViewKeepsTheRows)
{
    fuelling({{"Fahrzeug", "A"}, {"Menge", 100}});
    fuelling({{"Fahrzeug", "B"}, {"Menge", 200}});
    ReportRowsFilter view;
    // The view is attached before the load, so it has to follow the rows that the load brings in.
    view.setSourceModel(&grid);
    ASSERT_TRUE(load(kVehicleFields, "Fahrzeug", "").ok);
    EXPECT_EQ(view.rowCount(), 4);
    view.setSumsOnly(true);
    // The four rows are A, its sum, B and its sum; the filter leaves the sums, so view row 1 is
    // grid row 3.
    ASSERT_EQ(view.rowCount(), 2);
    EXPECT_EQ(view.data(view.index(0, 0), Qt::DisplayRole).toString(), "G");
    EXPECT_EQ(view.data(view.index(1, 3), Qt::DisplayRole).toString(), "2,00");
    EXPECT_EQ(grid.rowCount(), 4);
    view.setSumsOnly(false);
    // Switched off again, view row 2 is once more B's fuelling.
    EXPECT_EQ(view.data(view.index(2, 1), Qt::DisplayRole).toString(), "B");
}

} // namespace
