/*
 * Pins down the SQL that selects the addresses and fuellings for invoices, first as text and then
 * by running it. The plain tests compare period conditions, sort orders and whole statements
 * character by character, so blanks and brackets count. The InvoiceQueryRun tests fill a database,
 * build a statement from a period, a selection and an order, and load it through InvoiceGridModel
 * to check rows and record counts. The last two ask SQLite for its plan instead, so that a change
 * to the joins or indexes which makes the queries read too much shows up here.
 */
#include "invoice_fixture.h"
#include "invoices/invoice_grid.h"
#include "invoices/invoice_query.h"
#include "reports/report_query.h"
#include "shell/schema.h"

using namespace Invoices;

namespace {

// Dates become day numbers: 01.03.2024 is 45352 and 31.03.2024 is 45382. With "E" the last day
// belongs to the period, so the upper bound is below the following day, 45383; with "A" it is
// below 45382 and the 31st drops out. An empty date leaves out its bound, and two empty dates give
// no condition at all.
TEST(InvoiceQuery, PeriodConditions)
{
    struct Case {
        const char* von;
        const char* bis;
        const char* inc;
        const char* expected;
    };
    const Case cases[] = {
        {"01.03.2024", "31.03.2024", "E", " Tankdaten.[Datum] >= 45352 AND  Tankdaten.[Datum] < 45383"},
        {"01.03.2024", "31.03.2024", "A", " Tankdaten.[Datum] >= 45352 AND  Tankdaten.[Datum] < 45382"},
        {"01.03.2024", "", "E", " Tankdaten.[Datum] >= 45352"},
        {"", "31.03.2024", "E", " Tankdaten.[Datum] < 45383"},
        {"", "", "E", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Reports::DateRangeCondition(c.von, c.bis, c.inc), c.expected) << c.von << "-" << c.bis << c.inc;
}

// Range and selection share one pair of parentheses inside the EXISTS, joined by AND, and the
// order follows after the EXISTS is closed. With both empty the parentheses vanish too, because
// "AND ()" would not be valid SQL.
TEST(InvoiceQuery, AddressQueryTermsInOrder)
{
    const QString head = "SELECT Personal.* FROM Personal WHERE EXISTS (SELECT * FROM Fuhrpark INNER JOIN TankDaten ON "
                         "Fuhrpark.Nr = TankDaten.FPtr WHERE Fuhrpark.[#PPtr] = Personal.Nr";
    // The conditions bring their own leading blank, which is why the expected text reads "AND (
    // Tankdaten" with a blank after the parenthesis.
    const QString range = " Tankdaten.[Datum] >= 45352";
    const QString sperre = " Personal.[Sperre] = 0";
    struct Case {
        QString range, select, order, expected;
    };
    // The last row has a column name with a blank, which must come out in brackets, while the
    // plain Name stays as it is.
    const Case cases[] = {
        {"", "", "", head + ")"},
        {range, "", "", head + " AND (" + range + "))"},
        {"", sperre, "", head + " AND (" + sperre + "))"},
        {range, sperre, AddressSortOrder("Name"), head + " AND (" + range + " AND " + sperre + ")) ORDER BY Personal.Name"},
        {"", "", AddressSortOrder("Kunden Gruppe"), head + ") ORDER BY Personal.[Kunden Gruppe]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildAddressSql(c.range, c.select, c.order), c.expected);
    // No sort column gives an empty string, so the result can be appended to a statement without a
    // check.
    EXPECT_EQ(AddressSortOrder(""), "");
}

// Here the terms are appended to the WHERE with a bare AND each, without the parentheses of the
// address query.
TEST(InvoiceQuery, FuellingQueryOfOneAddress)
{
    const QString head = "SELECT DISTINCT Tankdaten.* FROM Tankdaten INNER JOIN Fuhrpark ON Tankdaten.FPtr = "
                         "Fuhrpark.Nr WHERE Fuhrpark.[#PPtr] = 12";
    EXPECT_EQ(FuellingSqlMain(12), head);
    EXPECT_EQ(BuildFuellingSql(12, "", "", FuellingsByDate()), head + " ORDER BY Tankdaten.Datum");
    // The range starts with a blank of its own and the selection does not, hence two blanks after
    // the first AND and one after the second. Preis/L needs brackets because an unbracketed slash
    // would be read as a division.
    EXPECT_EQ(BuildFuellingSql(12, " Tankdaten.[Datum] >= 45352", "Tankdaten.[Sorte] LIKE 'D*'", FuellingSortOrder("Preis/L")),
              head + " AND  Tankdaten.[Datum] >= 45352 AND Tankdaten.[Sorte] LIKE 'D*' ORDER BY Tankdaten.[Preis/L]");
    EXPECT_EQ(FuellingSortOrder("KM-ULimit"), " ORDER BY Tankdaten.[KM-ULimit]");
    EXPECT_EQ(FuellingSortOrder(""), "");
}

class InvoiceQueryRun : public InvoiceTest {
protected:
    // SQLite's plan for a query, one step a line.
    QString planOf(const QString& sql)
    {
        // The readable text of a plan step is in the last column of SQLite's answer, so the column
        // is taken from the end; the ids before it are of no use here.
        QString plan;
        for (jet::Recordset rs = db.OpenRecordset("EXPLAIN QUERY PLAN " + sql); !rs.IsEOF(); rs.MoveNext())
            plan += rs.value(rs.fieldCount() - 1).toString() + "\n";
        return plan;
    }
};

// Names with blanks and "-" used to fail the load when they stood unbracketed in the order.
TEST_F(InvoiceQueryRun, UserColumnsAndOddNamesSortAndGroup)
{
    exec("ALTER TABLE Personal ADD COLUMN [Kunden Gruppe] TEXT");
    exec("ALTER TABLE Tankdaten ADD COLUMN [KM-ULimit] INTEGER");
    address(1, "Zander", {{"Kunden Gruppe", "B"}});
    address(2, "Abel", {{"Kunden Gruppe", "A"}});
    address(3, "Ohne");   // no fuelling: not listed
    // The higher limit is entered first, so the expected order below can only come from the sort
    // and not from the order of entry.
    fuelling(1, march(5), {{"KM-ULimit", 300}});
    fuelling(1, march(6), {{"KM-ULimit", 100}});
    fuelling(2, march(7));
    fuelling(2, march(40));   // outside the period

    const QString range = Reports::DateRangeCondition("01.03.2024", "31.03.2024", "E");
    InvoiceGridModel addresses(GridKind::Address);
    addresses.SetGridHeader({"Name", "Kunden Gruppe"});
    const GridLoadResult a = addresses.LoadAddresses(db, BuildAddressSql(range, "", AddressSortOrder("Kunden Gruppe")));
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    ASSERT_EQ(a.records, 2);
    EXPECT_EQ(addresses.cellText(0, 1), "Abel");
    // Group A sorts before B, so Abel is in row 0 and Zander, number 1, in row 1, the reverse of
    // their numbers.
    EXPECT_EQ(addresses.nrText(1), "1");

    InvoiceGridModel fuellings(GridKind::Fuelling);
    fuellings.SetGridHeader({"KM-ULimit"});
    FuellingGrouping grouping{"KM-ULimit", true};
    const GridLoadResult f = fuellings.LoadFuellings(db, BuildFuellingSql(1, range, "", FuellingSortOrder("KM-ULimit")), grouping);
    ASSERT_TRUE(f.ok) << f.error.toStdString();
    // Only the fuellings count as records; the grid has five rows because the sum rows are added
    // to them.
    EXPECT_EQ(f.records, 2);
    QStringList column;
    for (int r = 0; r < fuellings.rowCount(); ++r)
        column << fuellings.marker(r) + ":" + fuellings.cellText(r, 1);
    // Each limit is a group of its own: the fuelling with 100 is followed by its "S" row, then the
    // same for 300, and one "G" row without a limit closes the grid. The sort must be on the
    // grouping column, or equal values would not stand together.
    EXPECT_EQ(column, QStringList({":100", "S:100", ":300", "S:300", "G:"}));
}

// An address is one row however many of its vehicles and fuellings match.
TEST_F(InvoiceQueryRun, AnAddressIsListedOnceWhateverItsVehiclesAndFuellings)
{
    address(1, "Eins");
    // The second vehicle points to address 1 through #PPtr, so fuellings of vehicles 1 and 11 both
    // belong to that address.
    addVehicle(11, "Zweitwagen", {{"#PPtr", 1}});
    for (int i = 0; i < 5; ++i) {
        fuelling(1, march(3));
        fuelling(11, march(4));
    }
    InvoiceGridModel addresses(GridKind::Address);
    addresses.SetGridHeader({"Name"});
    const GridLoadResult a = addresses.LoadAddresses(db, BuildAddressSql("", "", ""));
    EXPECT_EQ(a.records, 1);
    InvoiceGridModel fuellings(GridKind::Fuelling);
    fuellings.SetGridHeader({"Sorte"});
    // Five rounds with one fuelling for each of two vehicles make 10 records, none lost to the
    // DISTINCT although their data repeat.
    EXPECT_EQ(fuellings.LoadFuellings(db, BuildFuellingSql(1, "", "", FuellingsByDate()), {}).records, 10);
}

// A selection that ORs its terms lists only addresses with a matching fuelling. It binds as it
// stands after the period's AND: "Spaet" is listed through its fuelling outside the period.
TEST_F(InvoiceQueryRun, ASelectionWithOrListsOnlyAddressesWithFuellings)
{
    address(1, "Abel");
    address(2, "Ohne");   // has a vehicle, but no fuelling
    address(3, "Spaet");
    fuelling(1, march(5));
    fuelling(3, march(40));   // outside the period
    const QString range = Reports::DateRangeCondition("01.03.2024", "31.03.2024", "E");
    // AND binds before OR, so the period restricts only the first name. The parentheses that
    // BuildAddressSql puts around everything keep the ORs behind the link from vehicle to address;
    // without them "Ohne" would be listed too.
    const QString select = " Personal.[Name] = 'Abel' OR Personal.[Name] = 'Ohne' OR Personal.[Name] = 'Spaet'";
    InvoiceGridModel addresses(GridKind::Address);
    addresses.SetGridHeader({"Name"});
    const GridLoadResult a = addresses.LoadAddresses(db, BuildAddressSql(range, select, AddressSortOrder("Name")));
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    ASSERT_EQ(a.records, 2);
    EXPECT_EQ(addresses.cellText(0, 1), "Abel");
    EXPECT_EQ(addresses.cellText(1, 1), "Spaet");
}

// The address query stops at an address's first fuelling in the period, through the address's
// vehicles, instead of reading and sorting every fuelling of the period.
TEST_F(InvoiceQueryRun, TheAddressQueryReachesTheFuellingsThroughTheVehicles)
{
    const QString sql = BuildAddressSql(Reports::DateRangeCondition("01.03.2024", "31.03.2024", "E"), "",
                                        AddressSortOrder("Name"));
    const QString plan = planOf(sql);
    EXPECT_TRUE(plan.contains("Halter")) << plan.toStdString();
    EXPECT_FALSE(plan.contains("Tankung")) << plan.toStdString();
    // SQLite names DISTINCT in the plan when it has to build a temporary table for it; the EXISTS
    // needs none.
    EXPECT_FALSE(plan.contains("DISTINCT")) << plan.toStdString();
}

// The fuellings of one address are read through the vehicles assigned to it, not by
// reading every fuelling of the period; an older database gets the index at its upgrade.
TEST_F(InvoiceQueryRun, TheFuellingsOfAnAddressAreReadThroughItsVehicles)
{
    // The index name itself contains a dot and must be quoted, or SQLite would take the part
    // before the dot for a database name.
    exec("DROP INDEX \"Fuhrpark.Halter\"");
    ASSERT_EQ(db.tableDef("Fuhrpark").index("Halter"), nullptr);
    // The upgrade runs twice on purpose: the second run meets the index already there and must
    // leave it usable.
    UpgradeDatabaseSchema(db);
    UpgradeDatabaseSchema(db);
    const jet::TableDef def = db.tableDef("Fuhrpark");
    const jet::IndexDef* ix = def.index("Halter");
    ASSERT_NE(ix, nullptr);
    EXPECT_EQ(ix->fields, QStringList({"#PPtr"}));

    // The plan does not depend on address 12 being present, so no rows are entered.
    const QString sql = BuildFuellingSql(12, Reports::DateRangeCondition("01.03.2024", "31.03.2024", "E"), "",
                                         FuellingSortOrder("Sorte"));
    const QString plan = planOf(sql);
    EXPECT_TRUE(plan.contains("Halter")) << plan.toStdString();
    EXPECT_FALSE(plan.contains("Tankung")) << plan.toStdString();
}

} // namespace
