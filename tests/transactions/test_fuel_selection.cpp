/*
 * Checks how the entries of a fuelling selection become an SQL condition on Tankdaten, and how
 * those entries are stored and linked to other lists. The first tests compare the text from
 * BuildTankSelection with an expected string, or look for an error with an empty condition. Others
 * cover the helpers for numbers, operators, storage slots and links. The FuelSelectionQuery tests
 * then run such conditions against a fresh database with three known fuellings and compare the row
 * numbers found, so wording and effect are both covered.
 */
#include "platform/JetDatabase.h"
#include "shell/schema.h"
#include "support/TempDir.h"
#include "transactions/fuel_selection.h"

#include <gtest/gtest.h>
#include <optional>
#include <functional>

namespace {

// One row of the table: fill changes the entries prepared by built(), and sql is the exact text
// expected, blanks included. A personNr or vehicleNr of -1 adds no link condition.
struct SqlCase {
    const char* name;
    std::function<void(TankSelectionEntries&)> fill;
    bool atm;
    int personNr, vehicleNr;
    const char* sql;
};

TankSelectionEntries built(const SqlCase& c)
{
    TankSelectionEntries e;
    // Both user columns start empty and so add nothing until a case fills one by its index. The
    // names differ on purpose: KostenNr appears bare in the SQL, while Kosten-Nr needs brackets
    // because of its hyphen.
    e.userFields = {{"KostenNr", ""}, {"Kosten-Nr", ""}};
    c.fill(e);
    return e;
}

const SqlCase kCases[] = {
    {"nothing", [](auto&) {}, false, -1, -1, ""},
    {"documented example",
     [](auto& e) {
         e.station = "Nord*";
         // Menge is compared in hundredths, so the entry 20,50 has to appear as 2050 in the
         // condition.
         e.menge = {"20,50", ">"};
         e.userFields[0].second = "12*";
     },
     false, -1, -1,
     "Tankdaten.Station LIKE 'Nord*'  AND Tankdaten.Menge > 2050 AND Tankdaten.KostenNr LIKE '12*' "},
    {"links first, then the fixed order",
     [](auto& e) {
         e.status = "System*";
         e.sorte = "Diesel";
         e.preis = {"1,50", "<"};
         e.preisL = {"1,239", ">"};
         // This typed FPtr stands beside the link to vehicle 9: the link gives FPtr = 9 near the
         // front, the entry gives FPtr = 4 in its own place, and neither replaces the other.
         e.fptr = {"4", "="};
         e.fahrzeug = "HO-*";
         e.kmStand = {"1000", ">"};
         e.verbrauch = {"8,00", "<"};
         e.rabatt = {"3", "="};
         e.km = {"500", ">"};
         e.pptr = {"2", "="};
         e.schnitt = {"5,00", ">"};
         e.overflow = true;
     },
     false, 7, 9,
     "Tankdaten.PPtr = 7  AND Tankdaten.FPtr = 9  AND Tankdaten.Status LIKE 'System*'  AND "
     "Tankdaten.Sorte LIKE 'Diesel' AND Tankdaten.Preis < 1.50 AND Tankdaten.[Preis/L] > 1.239 AND "
     "Tankdaten.FPtr = 4 AND Tankdaten.Fahrzeug LIKE 'HO-*' AND Tankdaten.[KM-Stand] > 1000 AND "
     "Tankdaten.Verbrauch < 8.00 AND Tankdaten.Rabatt = 3 AND Tankdaten.KM > 500 AND Tankdaten.PPtr = 2 AND "
     "Tankdaten.Schnitt > 5.00 AND (Tankdaten.[#Overflow] = '>' OR Tankdaten.[#Overflow] = '<') "},
    {"mode ATM leaves out staff, odometer and consumption, keeps Rabatt and card payment",
     [](auto& e) {
         e.kmStand = {"1000", ">"};
         e.verbrauch = {"8", "<"};
         e.km = {"500", ">"};
         e.pptr = {"2", "="};
         e.schnitt = {"5", ">"};
         e.overflow = true;
         e.rabatt = {"-3", "<"};
         e.bkBezahlung = true;
     },
     true, -1, -1, "Tankdaten.Rabatt < -3 AND Tankdaten.[BK-Bezahlung] = -1 "},
    {"card payment only counts in mode ATM", [](auto& e) { e.bkBezahlung = true; }, false, -1, -1, ""},
    {"apostrophes are doubled",
     [](auto& e) {
         // The expected text ends in three apostrophes: two for the doubled one after Süd and one
         // that closes the literal.
         e.station = "Hof 'Süd'";
         e.fahrzeug = "O'Neil*";
         e.userFields[1].second = "A'B";
     },
     false, -1, -1,
     "Tankdaten.Station LIKE 'Hof ''Süd'''  AND Tankdaten.Fahrzeug LIKE 'O''Neil*' AND "
     "Tankdaten.[Kosten-Nr] LIKE 'A''B' "},
    // only a number's decimal comma becomes a point: names and quoted texts keep theirs
    {"a comma in a name or a text stays a comma",
     [](auto& e) {
         e.sorte = "Super,95";
         e.preis = {"1,5", ">"};
         // Appended as a third column, behind the two empty ones, which must be skipped without
         // leaving a stray AND.
         e.userFields.push_back({"Kosten,Stelle", "4,7*"});
     },
     false, -1, -1,
     "Tankdaten.Sorte LIKE 'Super,95' AND Tankdaten.Preis > 1.5 AND Tankdaten.[Kosten,Stelle] LIKE '4,7*' "},
};

TEST(FuelSelectionSql, BuildsTheConditionOfTheEntries)
{
    for (const SqlCase& c : kCases) {
        const SelectionSql s = BuildTankSelection(built(c), c.atm, c.personNr, c.vehicleNr);
        EXPECT_TRUE(s.ok) << c.name;
        EXPECT_EQ(s.sql.toStdString(), c.sql) << c.name;
    }
}

TEST(FuelSelectionSql, ANumberThatIsNoneIsAnErrorAndNeverReachesTheCondition)
{
    // Each entry is tried alone, with the other fields at their defaults, so the failure can only
    // come from that one number.
    for (auto fill : std::vector<std::function<void(TankSelectionEntries&)>>{
             [](auto& e) { e.menge.entry = "zwanzig"; },
             [](auto& e) { e.preis.entry = "1 OR 1=1"; },
             [](auto& e) { e.kmStand.entry = "5;DROP TABLE Tankdaten"; },
         }) {
        TankSelectionEntries e;
        fill(e);
        const SelectionSql s = BuildTankSelection(e, false, -1, -1);
        EXPECT_FALSE(s.ok);
        EXPECT_TRUE(s.sql.isEmpty());
        EXPECT_FALSE(s.error.isEmpty());
    }
    // a hidden row in mode ATM is not looked at at all
    TankSelectionEntries e;
    e.kmStand.entry = "abc";
    EXPECT_TRUE(BuildTankSelection(e, true, -1, -1).ok);
}

TEST(FuelSelectionSql, OperatorButtonsCycle)
{
    EXPECT_EQ(NextOperator("="), ">");
    EXPECT_EQ(NextOperator(">"), "<");
    EXPECT_EQ(NextOperator("<"), "=");
    EXPECT_EQ(NextOperator(NextOperator(NextOperator("="))), "=");
    // An operator outside the cycle, here an empty one, starts it again at "=".
    EXPECT_EQ(NextOperator(""), "=");
}

TEST(FuelSelectionSql, NumbersAsSqlReadsThem)
{
    struct Case {
        const char* entry;
        int factor;
        // Holds nullopt where the entry is refused, which keeps a refusal distinct from an empty
        // text.
        std::optional<QString> sql;
    };
    // With factor 1 the digits stay as typed apart from the comma, so 1.50 keeps its zero. With
    // factor 100 the value is scaled to a whole number: 12,5 gives 1250 and 0,01 gives 1.
    const Case cases[] = {
        {"1,5", 1, "1.5"},    {"1.50", 1, "1.50"}, {"-3", 1, "-3"},       {",5", 1, ".5"},
        {"12,5", 100, "1250"}, {"0,01", 100, "1"}, {"20", 100, "2000"},   {"1,2,3", 1, std::nullopt},
        {"", 1, std::nullopt}, {"1e5", 1, std::nullopt}, {"5 OR 1=1", 1, std::nullopt}, {"zwölf", 100, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SqlNumberFromEntry(c.entry, c.factor), c.sql) << c.entry;
}

TEST(FuelSelectionSlots, EntriesComeBackFromTheirSlots)
{
    TankSelectionEntries e;
    e.station = "Hof";
    e.status = "System";
    e.sorte = "Diesel";
    e.fahrzeug = "HO*";
    e.menge = {"20,50", ">"};
    e.schnitt = {"5,00", "<"};
    e.overflow = true;
    e.markF = true;
    QStringList store;
    SaveSelectionSlots(e, store);
    // The positions are part of the stored format, so moving one would make RestoreSelectionSlots
    // read the wrong field. The overflow tick is kept as "1", the two marks as "True" and "False".
    ASSERT_EQ(store.size(), 101);
    EXPECT_EQ(store[3], "20,50");
    EXPECT_EQ(store[4], ">");
    EXPECT_EQ(store[21], "5,00");
    EXPECT_EQ(store[23], "1");
    EXPECT_EQ(store[24], "False");
    EXPECT_EQ(store[25], "True");
    EXPECT_EQ(store[26], "0");
    EXPECT_EQ(store[27], "HO*");

    TankSelectionEntries back;
    RestoreSelectionSlots(store, back);
    EXPECT_EQ(back.station, "Hof");
    EXPECT_EQ(back.menge.entry, "20,50");
    EXPECT_EQ(back.menge.op, ">");
    EXPECT_EQ(back.schnitt.op, "<");
    EXPECT_EQ(back.preis.op, "=");
    EXPECT_TRUE(back.overflow);
    EXPECT_FALSE(back.markP);
    EXPECT_TRUE(back.markF);
    EXPECT_EQ(back.fahrzeug, "HO*");
    // store never filled leave everything as it is
    TankSelectionEntries untouched;
    // Null slots must not overwrite the defaults, or the operator would turn from "=" into an
    // empty text.
    RestoreSelectionSlots(QStringList(101, QString()), untouched);
    EXPECT_TRUE(untouched.station.isEmpty());
    EXPECT_EQ(untouched.menge.op, "=");
    EXPECT_FALSE(untouched.overflow);
}

TEST(FuelSelectionLink, TakesTheConditionOfTheListQuery)
{
    // The result is the list's letter followed directly by the text after WHERE, with the trailing
    // blank removed. LinkedSelection reads that letter to choose the pointer column and the table
    // of its subquery.
    EXPECT_EQ(LinkFromListQuery('P', "SELECT * FROM Personal WHERE Name LIKE 'M*' "), "PName LIKE 'M*'");
    EXPECT_EQ(LinkFromListQuery('F', "SELECT * FROM Fuhrpark "), "");
    EXPECT_EQ(LinkFromListQuery('F', "SELECT * FROM Fuhrpark where x"), "");   // exact case only
    EXPECT_EQ(LinkedSelection(""), "");
    EXPECT_EQ(LinkedSelection("FKennzeichen LIKE 'HO*'"),
              "Tankdaten.FPtr IN (SELECT Fuhrpark.Nr FROM Fuhrpark WHERE Kennzeichen LIKE 'HO*')");
}

// The conditions run against a database: they select what they say, whatever the entries hold.
class FuelSelectionQuery : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = CreateNewDatabase(dir.file("Quorvel.MDB"));
        db.Execute("ALTER TABLE Tankdaten ADD COLUMN \"Kosten-Nr\" TEXT COLLATE NOCASE");
        db.Execute("INSERT INTO Fuhrpark (Nr, Kennzeichen, Gruppe) VALUES (1, 'HO-AB 1', 'A'), (2, 'O''Neil 2', 'B')");
        db.Execute("INSERT INTO Personal (Nr, Name) VALUES (1, 'Meier'), (2, 'D''Angelo')");
        // The rows are expected to get Nr 1, 2 and 3 in this order, and the tests below name them
        // by these numbers. Rows 1 and 3 share vehicle 1, rows 2 and 3 share staff member 2.
        add(1, 1, "Hof", 2050, ">", "12/7");
        add(2, 2, "Hof 'Süd'", 1000, "<", "A'B");
        add(1, 2, "Nord", 3000, "", "");
    }
    void add(int fptr, int pptr, const QString& station, int menge, const QString& overflow, const QString& kosten)
    {
        // Values are bound as parameters, so apostrophes go in undoubled here. Empty overflow and
        // kosten are stored as NULL, and the counter gives each row its own Datum.
        db.Execute("INSERT INTO Tankdaten (Datum, FPtr, PPtr, Station, Menge, \"#Overflow\", \"Kosten-Nr\") "
                   "VALUES (?, ?, ?, ?, ?, ?, ?)",
                   {45000 + ++count, fptr, pptr, station, menge, overflow.isEmpty() ? QVariant() : QVariant(overflow),
                    kosten.isEmpty() ? QVariant() : QVariant(kosten)});
    }
    // Without a condition the WHERE is dropped and all rows come back. The fixed order by Nr lets
    // the lists be compared directly.
    QList<int> select(const QString& condition)
    {
        QList<int> nrs;
        jet::Recordset rs = db.OpenRecordset("SELECT Nr FROM Tankdaten "
                                            + (condition.isEmpty() ? QString() : "WHERE " + condition) + " ORDER BY Nr");
        for (; !rs.IsEOF(); rs.MoveNext())
            nrs << rs.value(0).toInt();
        return nrs;
    }
    QList<int> select(const TankSelectionEntries& e)
    {
        const SelectionSql s = BuildTankSelection(e, false, -1, -1);
        // A failed build returns an empty condition, which would select every row, so ok is
        // checked as well.
        EXPECT_TRUE(s.ok);
        return select(s.sql);
    }
    // Declared before db, so it is destroyed after it and the directory object outlives the
    // database object whose file lies there.
    TempDir dir;
    jet::Database db;
    int count = 0;
};

TEST_F(FuelSelectionQuery, TextsWithApostrophesAndOddFieldNamesSelect)
{
    TankSelectionEntries e;
    e.station = "Hof 'S*";
    EXPECT_EQ(select(e), QList<int>({2}));
    e = {};
    e.userFields = {{"Kosten-Nr", "A'B"}};
    EXPECT_EQ(select(e), QList<int>({2}));
    e.userFields = {{"Kosten-Nr", "12/*"}};
    EXPECT_EQ(select(e), QList<int>({1}));
    e = {};
    // 20,5 becomes 2050, exactly the amount of row 1, so ">" leaves only row 3 with 3000.
    e.menge = {"20,5", ">"};
    EXPECT_EQ(select(e), QList<int>({3}));
}

// A user column whose name holds a comma selects like any other, and a comma typed in a
// text is looked for as a comma.
TEST_F(FuelSelectionQuery, CommaInAUserColumnOrATextSelects)
{
    db.Execute("ALTER TABLE Tankdaten ADD COLUMN \"Kosten,Stelle\" TEXT COLLATE NOCASE");
    // Row 2 holds the same digits with a point, so turning the typed comma into a point would find
    // row 2 instead of row 1. Row 3 gets NULL, as the CASE has no ELSE.
    db.Execute("UPDATE Tankdaten SET \"Kosten,Stelle\" = CASE Nr WHEN 1 THEN '4,7' WHEN 2 THEN '4.7' END");
    TankSelectionEntries e;
    e.userFields = {{"Kosten-Nr", ""}, {"Kosten,Stelle", "4,7"}};
    EXPECT_EQ(select(e), QList<int>({1}));
    // The pattern alone fits rows 1 and 2, and the amount 2050 narrows them to row 1.
    e.userFields = {{"Kosten,Stelle", "4*"}};
    e.menge = {"20,5", "="};
    EXPECT_EQ(select(e), QList<int>({1}));
}

TEST_F(FuelSelectionQuery, OverflowMeansBeyondTheToleranceEitherWay)
{
    TankSelectionEntries e;
    e.overflow = true;
    // Row 3 has NULL in #Overflow, which equals neither '>' nor '<'.
    EXPECT_EQ(select(e), QList<int>({1, 2}));
    e.overflow = false;   // unticked: no restriction
    EXPECT_EQ(select(e), QList<int>({1, 2, 3}));
}

TEST_F(FuelSelectionQuery, LinksWorkWithTheConditionsOfTheStaffAndVehicleSelections)
{
    // plain, table-qualified and bracketed conditions, as the two lists' selections write them
    EXPECT_EQ(select(LinkedSelection(LinkFromListQuery('F', "SELECT * FROM Fuhrpark WHERE Kennzeichen LIKE 'HO*'"))),
              QList<int>({1, 3}));
    EXPECT_EQ(select(LinkedSelection("F((Fuhrpark.Kennzeichen LIKE 'O''N*') AND (Fuhrpark.Gruppe = 'B'))")),
              QList<int>({2}));
    // The ORDER BY behind the condition must not upset the link. D'Angelo is staff member 2, who
    // has rows 2 and 3.
    EXPECT_EQ(select(LinkedSelection(
                  LinkFromListQuery('P', "SELECT * FROM Personal WHERE (Personal.Name LIKE 'D''*') ORDER BY Name"))),
              QList<int>({2, 3}));
}

} // namespace
