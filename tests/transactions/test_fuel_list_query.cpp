/*
 * Checks how the fuelling list turns filters and header clicks into SQL, and how it captions,
 * aligns and formats its columns. The first tests compare plain strings and use a hand-made table
 * definition, so they need no rows. The later ones put fuellings into the fixture's database, run
 * the built SQL and look at which rows come back, in what order and with how much work. They chain
 * the pieces as the list needs them: columns give a sort field, the field gives an ORDER BY, and
 * that goes with the date range, selection and link into one statement.
 */
#include "fuel_fixture.h"
#include "transactions/fuel_list_query.h"
#include "transactions/transactions_state.h"

namespace {

// One row of the table below: the four strings go to BuildTankListSql in this order. The
// comparison is exact, so even doubled blanks in the expected text count.
struct SqlCase {
    const char* name;
    QString dateRange, selection, join, sortOrder;
    QString expected;
};

TEST(FuelListQuery, BuildsTheQueryFromItsParts)
{
    const QString main = QStringLiteral("SELECT Tankdaten.* FROM Tankdaten ");
    const QString byDate = QStringLiteral(" ORDER BY Tankdaten.Datum ");
    // The end day is included, so the upper bound is the day after: 31.03.2024 is day 45382 and
    // the condition reads < 45383.
    const QString dates = DateRangeSql("01.03.2024", "31.03.2024", true);
    // The first letter of the join picks the link: P goes through PPtr to Personal, F through FPtr
    // to Fuhrpark. That letter is dropped and the rest becomes the subquery's condition, so "PName
    // LIKE" turns into "Name LIKE". Parts that are present are joined with AND in the order dates,
    // selection, link; with none of them there is no WHERE.
    const std::vector<SqlCase> cases{
        {"nothing", "", "", "", byDate, main + byDate},
        {"dates", dates, "", "", byDate,
         main + " WHERE  Datum >= 45352 AND  Datum < 45383" + byDate},
        {"dates and selection", dates, " Tankdaten.FPtr = 7", "", byDate,
         main + " WHERE  Datum >= 45352 AND  Datum < 45383 AND  Tankdaten.FPtr = 7" + byDate},
        {"staff link", "", "", "PName LIKE 'M*' AND Ort = 'Bad Tölz'", byDate,
         main + " WHERE Tankdaten.PPtr IN (SELECT Personal.Nr FROM Personal WHERE Name LIKE 'M*' AND Ort = 'Bad Tölz')"
             + byDate},
        {"vehicle link, doubled quote kept whole", "", "", "FKennzeichen = 'O''Neil 1'", byDate,
         main + " WHERE Tankdaten.FPtr IN (SELECT Fuhrpark.Nr FROM Fuhrpark WHERE Kennzeichen = 'O''Neil 1')" + byDate},
        {"condition of the vehicle selection, bracketed", "", "", "F(Fuhrpark.[KM-Stand] > 5) AND (Sorte = 1)", byDate,
         main + " WHERE Tankdaten.FPtr IN (SELECT Fuhrpark.Nr FROM Fuhrpark WHERE (Fuhrpark.[KM-Stand] > 5) AND (Sorte = 1))"
             + byDate},
        {"all parts, descending", DateRangeSql("", "31.03.2024", false), " Tankdaten.Sorte = 'Diesel'",
         "FKennzeichen = 'A'", TankListDescending("Tankdaten.[Preis/L]"),
         main + " WHERE  Datum < 45382 AND  Tankdaten.Sorte = 'Diesel' AND Tankdaten.FPtr IN (SELECT Fuhrpark.Nr "
                "FROM Fuhrpark WHERE Kennzeichen = 'A')" + " ORDER BY Tankdaten.[Preis/L] DESC, Datum DESC "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildTankListSql(c.dateRange, c.selection, c.join, c.sortOrder), c.expected) << c.name;
}

TEST(FuelListQuery, DateRangeIncludesOrExcludesTheEndDay)
{
    // Two empty dates must give an empty text, because BuildTankListSql writes a WHERE as soon as
    // a part has content.
    EXPECT_EQ(DateRangeSql("", "", true), "");
    EXPECT_EQ(DateRangeSql("01.03.2024", "", true), " Datum >= 45352");
    // The upper bound is a strict "less than" in both modes, so times during the day need no
    // special case. Including 01.03.2024 (45352) moves the bound to 45353, excluding it leaves
    // 45352.
    EXPECT_EQ(DateRangeSql("", "01.03.2024", true), " Datum < 45353");
    EXPECT_EQ(DateRangeSql("", "01.03.2024", false), " Datum < 45352");
}

TEST(FuelListQuery, SortFieldsAndTheirDirections)
{
    jet::TableDef def{"Tankdaten", {}, {}};
    // Eight fields go in and seven sort fields come out, since "#Overflow" gets no column. Names
    // with a hyphen, slash or blank must come back in brackets to be valid in SQL.
    for (const char* f : {"Nr", "Datum", "KM-Stand", "Preis/L", "Schnitt", "#Overflow", "BK-Bezahlung", "Kosten Stelle"})
        def.fields.push_back({f, jet::FieldType::Text, 0, false, {}});
    const auto columns = TankListColumns(def, false);
    QStringList fields;
    for (const auto& c : columns)
        fields << TankListSortField(c);
    EXPECT_EQ(fields, QStringList({"Tankdaten.Nr", "Tankdaten.Datum", "Tankdaten.[KM-Stand]", "Tankdaten.[Preis/L]",
                                   "Tankdaten.Schnitt", "Tankdaten.[BK-Bezahlung]", "Tankdaten.[Kosten Stelle]"}));
    // The date is the second key behind every sort field, so equal values keep a fixed order.
    // Sorting by the date itself merely names it twice.
    EXPECT_EQ(TankListAscending("Tankdaten.Datum"), " ORDER BY Tankdaten.Datum, Tankdaten.Datum ");
    // Both keys turn to DESC, which makes this order the exact reverse of the ascending one.
    EXPECT_EQ(TankListDescending("Tankdaten.Nr"), " ORDER BY Tankdaten.Nr DESC, Datum DESC ");
}

TEST(FuelListQuery, NarrowedBySelectionOrLinkOnly)
{
    EXPECT_FALSE(TankListNarrowed("", ""));
    // A link letter without a condition behind it narrows nothing.
    EXPECT_FALSE(TankListNarrowed("", "P"));
    EXPECT_TRUE(TankListNarrowed(" Tankdaten.Nr = 1", ""));
    EXPECT_TRUE(TankListNarrowed("", "PName = 'X'"));
}

struct CellCase {
    QString field;
    QVariant value;
    QString shown;
};

TEST(FuelListCells, FormattedCellTexts)
{
    // The field name chooses the format. Menge is held in hundredths, so 4523 shows as 45,23. A
    // negative KM-Stand loses its sign and gets an "N", while 0 reads "N.A."; other fields such as
    // KM or Rabatt show 0 as blank. For BK-Bezahlung only -1 becomes "Ja", and 1 stays a number.
    const std::vector<CellCase> cases{
        {"Menge", 4523, "45,23"},         {"Menge", QVariant(), ""},          {"Menge", 0, "0,00"},
        {"KM-Stand", -15000, "N 15000"},  {"KM-Stand", 0, "N.A."},            {"KM-Stand", 123456, "123456"},
        {"KM-Stand", -1, "N 1"},          {"Preis", 61.5, "61,50"},           {"Preis/L", 1.4589, "1,459"},
        {"Verbrauch", 0.0, ""},           {"Verbrauch", 8.456, "8,46"},       {"KM", 0, ""},
        {"KM", 900, "900"},               {"Rabatt", 0, ""},                  {"Rabatt", 2.5, "2,5"},
        {"FPtr", 0, ""},                  {"PPtr", 17, "17"},                 {"BK-Bezahlung", 0, ""},
        {"BK-Bezahlung", -1, "Ja"},       {"BK-Bezahlung", 1, "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TankCellText(c.field, c.value), c.shown) << c.field.toStdString() << " " << c.value.toString().toStdString();
    EXPECT_EQ(SchnittCellText(12.5, ">"), "12,50 >");
    EXPECT_EQ(SchnittCellText(-3.0, QVariant()), "-3,00");
    // A zero deviation hides the mark too, so no lone ">" is left in the cell.
    EXPECT_EQ(SchnittCellText(0.0, ">"), "");
    EXPECT_EQ(SchnittCellText(QVariant(), QVariant()), "");
}

TEST(FuelListColumns, StandardAndAtmColumnsInTableOrder)
{
    jet::TableDef def{"Tankdaten", {}, {}};
    for (const char* f : {"Nr", "Datum", "Station", "Status", "Sorte", "Menge", "KM-Stand", "PPtr", "FPtr", "Personal",
                          "Fahrzeug", "Preis", "Verbrauch", "Schnitt", "KM", "Rabatt", "Preis/L", "#Overflow",
                          "BK-Bezahlung", "Kostenstelle"})
        def.fields.push_back({f, jet::FieldType::Text, 0, false, {}});
    // Folds each column into one string to compare: ">" stands for right aligned, "*" for
    // computed, so Schnitt reads "Schnitt>*".
    const auto captions = [](const std::vector<ListColumn>& cols) {
        QStringList out;
        for (const auto& c : cols)
            out << c.caption + (c.rightAligned ? ">" : "") + (c.computed ? "*" : "");
        return out;
    };
    const auto standard = TankListColumns(def, false);
    EXPECT_EQ(captions(standard),
              QStringList({"Nr", "Datum", "Station", "Status", "Sorte", "Menge>", "KM-Stand>", "PPtr>", "FPtr>", "Personal",
                           "Fahrzeug", "Preis>", "Verbrauch>", "Schnitt>*", "KM>", "Rabatt>", "Preis/L>", "BK-Bezahlung>",
                           "Kostenstelle"}));
    // Index 13 is Schnitt, the computed column. It names no field to read directly, yet still
    // yields a sort field.
    EXPECT_TRUE(standard[13].field.isEmpty());
    // This mode drops KM-Stand, PPtr, Personal, Verbrauch, Schnitt and KM; the remaining columns
    // keep their table order.
    EXPECT_EQ(captions(TankListColumns(def, true)),
              QStringList({"Nr", "Datum", "Station", "Status", "Sorte", "Menge>", "FPtr>", "Fahrzeug", "Preis>", "Rabatt>",
                           "Preis/L>", "BK-Bezahlung>", "Kostenstelle"}));
}

class FuelListSql : public FuelFixture {};

TEST_F(FuelListSql, StaffLinkLeavesOutFuellingsOfNoMatchingPerson)
{
    db.Execute("INSERT INTO Personal (Name, Vorname, Ort) VALUES ('O''Brien', 'Pat', 'Köln')");
    // Read before the next insert, which would replace the last row id.
    const int person = int(db.lastInsertRowid());
    db.Execute("INSERT INTO Tankdaten (Datum, PPtr, Menge) VALUES (?, ?, 100)", {at(1, 3, 2024), person});
    // Inside the date range, but PPtr 99 is not the person just added; the next row has the right
    // person and lies one day after the range. Only the quantity 100 passes both conditions.
    db.Execute("INSERT INTO Tankdaten (Datum, PPtr, Menge) VALUES (?, 99, 200)", {at(2, 3, 2024)});
    db.Execute("INSERT INTO Tankdaten (Datum, PPtr, Menge) VALUES (?, ?, 300)", {at(1, 4, 2024), person});
    jet::Recordset rs = db.OpenRecordset(BuildTankListSql(DateRangeSql("01.03.2024", "31.03.2024", true), "",
                                                          "PName = 'O''Brien' AND Ort LIKE 'K*'", kTankListDefaultOrder));
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.value("Menge").toInt(), 100);
    // The link is an IN subquery and not a join, so the rows come from Tankdaten alone and can
    // still be edited.
    EXPECT_TRUE(rs.updatable());
}

// A header click on Fahrzeug reads the fuellings in the order of an index, both ways: the
// first screen does not wait until every fuelling is sorted.
TEST_F(FuelListSql, SortedByVehicleReadsAnIndexInOrder)
{
    // Menge serves as the row's identity. 'a' and 'A' must count as equal, leaving the date to
    // decide: 2, 4, then 1, 3, and the exact reverse when descending.
    db.Execute("INSERT INTO Tankdaten (Datum, Fahrzeug, Menge) VALUES (?, 'B', 1), (?, 'a', 2), (?, 'B', 3), (?, 'A', 4)",
               {at(1, 3, 2024), at(2, 3, 2024), at(3, 3, 2024), at(4, 3, 2024)});
    QString field;
    for (const ListColumn& c : TankListColumns(db.tableDef("Tankdaten"), false))
        if (c.caption == "Fahrzeug")
            field = TankListSortField(c);
    ASSERT_FALSE(field.isEmpty());
    const struct {
        QString order;
        QList<int> quantities;
    } cases[] = {{TankListAscending(field), {2, 4, 1, 3}}, {TankListDescending(field), {3, 1, 4, 2}}};
    for (const auto& c : cases) {
        const QString sql = BuildTankListSql("", "", "", c.order);
        SCOPED_TRACE(sql.toStdString());
        QList<int> quantities;
        for (jet::Recordset rs = db.OpenRecordset(sql); !rs.IsEOF(); rs.MoveNext())
            quantities << rs.value("Menge").toInt();
        EXPECT_EQ(quantities, c.quantities);
        QString plan;
        // The last column of SQLite's query plan holds the readable description of each step.
        for (jet::Recordset rs = db.OpenRecordset("EXPLAIN QUERY PLAN " + sql); !rs.IsEOF(); rs.MoveNext())
            plan += rs.value(rs.fieldCount() - 1).toString() + "; ";
        EXPECT_TRUE(plan.contains("FahrzeugDatum")) << plan.toStdString();
        // SQLite reports a separate sorting step with these words; it would have to read every row
        // before giving out the first.
        EXPECT_FALSE(plan.contains("TEMP B-TREE")) << plan.toStdString();
    }
}

// The list by number over a date range shows its first rows once the first block of numbers
// is read: the fuellings of the range are keyed block by block, in number order both ways.
TEST_F(FuelListSql, ADateRangeByNumberIsKeyedBlockByBlock)
{
    // One transaction around all 1500 inserts saves a commit for each row.
    db.BeginTrans();
    std::vector<qint64> inRange;
    for (int k = 0; k < 1500; ++k) {
        const qint64 nr = 100 + qint64(k) * 131;   // numbers over four blocks
        // Every third row falls in February, which leaves 1000 of the 1500 in range, scattered
        // evenly over the numbers.
        const bool march = k % 3 != 0;
        db.Execute("INSERT INTO Tankdaten (Nr, Datum, FPtr, Menge) VALUES (?, ?, ?, ?)",
                   {nr, march ? at(1 + k % 31, 3, 2024, k % 24) : at(1 + k % 28, 2, 2024), k, k});
        if (march)
            inRange.push_back(nr);
    }
    db.CommitTrans();
    for (const bool descending : {false, true}) {
        const QString sql = BuildTankListSql(DateRangeSql("01.03.2024", "31.03.2024", true), "", "",
                                             descending ? TankListDescending("Tankdaten.Nr") : TankListAscending("Tankdaten.Nr"));
        SCOPED_TRACE(sql.toStdString());
        jet::Recordset rs = db.OpenRecordsetInSteps(sql, 40);
        // Has to be checked before the loop below, because reading to the end completes the keys.
        EXPECT_FALSE(rs.KeysComplete());
        EXPECT_LT(rs.KeyedCount(), int(inRange.size()));
        std::vector<qint64> read;
        for (; !rs.IsEOF(); rs.MoveNext())
            read.push_back(rs.value("Nr").toLongLong());
        std::vector<qint64> expected = inRange;
        if (descending)
            std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(read, expected);
    }
}

TEST_F(FuelListSql, EndDayExcludedStopsBeforeMidnight)
{
    db.Execute("INSERT INTO Tankdaten (Datum, Menge) VALUES (?, 1)", {at(30, 3, 2024, 23, 59)});
    // Midnight already belongs to the excluded end day, whereas 23:59 the evening before is still
    // in.
    db.Execute("INSERT INTO Tankdaten (Datum, Menge) VALUES (?, 2)", {at(31, 3, 2024, 0, 0)});
    jet::Recordset rs = db.OpenRecordset(BuildTankListSql(DateRangeSql("", "31.03.2024", false), "", "", kTankListDefaultOrder));
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.value("Menge").toInt(), 1);
}

} // namespace

namespace {

TEST_F(FuelListSql, UserColumnWithABlankSorts)
{
    // The field is appended at the end of the table, which is why the test can take it as the last
    // column.
    db.AppendField("Tankdaten", {"Kosten Stelle", jet::FieldType::Text, 80, false, {}});
    db.Execute("INSERT INTO Tankdaten (Datum, Menge, [Kosten Stelle]) VALUES (?, 1, 'B'), (?, 2, 'A')",
               {at(1, 3, 2024), at(2, 3, 2024)});
    const auto columns = TankListColumns(db.tableDef("Tankdaten"), false);
    const ListColumn& last = columns.back();
    ASSERT_EQ(last.caption, "Kosten Stelle");
    jet::Recordset rs = db.OpenRecordset(BuildTankListSql("", "", "", TankListAscending(TankListSortField(last))));
    ASSERT_EQ(rs.RecordCount(), 2);
    // 'A' belongs to the later fuelling, so quantity 2 comes first only if the blank-named column
    // really sorts; by date alone it would be 1.
    EXPECT_EQ(rs.value("Menge").toInt(), 2);
}

} // namespace
