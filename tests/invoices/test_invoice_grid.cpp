/*
 * Loads fuellings and addresses from the test database into the invoice grid model and compares
 * the texts, row markers and colours it then shows; the last test checks the plain functions that
 * pick fields and column widths. A grid test first stores its rows, then sets the header and loads
 * with a query, and reads the cells back. Column 0 holds the marker, so the shown fields start at
 * column 1 in header order. A fuelling has an empty marker, a group row has "S" and the closing
 * total row has "G".
 */
#include "invoice_fixture.h"
#include "invoices/invoice_fields.h"
#include "invoices/invoice_grid.h"
#include "invoices/invoice_query.h"

using namespace Invoices;

namespace {

// The fuellings of these tests belong to address 1, the number load() puts into its query. The
// grid is a member, so a second load in the same test must replace what the first one left.
class InvoiceGridTest : public InvoiceTest {
protected:
    void SetUp() override
    {
        InvoiceTest::SetUp();
        address(1, "Eins");
    }
    // Sorts by the grouping field so that equal values stand next to each other, and by Datum when
    // there is none. The field and groupRows are passed on separately: a field with groupRows
    // false still sorts the rows but brings no group rows.
    GridLoadResult load(const QStringList& shown, const QString& groupField, bool groupRows)
    {
        grid.SetGridHeader(shown);
        return grid.LoadFuellings(db, BuildFuellingSql(1, "", "", FuellingSortOrder(groupField.isEmpty() ? "Datum" : groupField)),
                                  {groupField, groupRows});
    }
    // Marker and cell of one column, top to bottom.
    QStringList column(int c) const
    {
        // A fuelling reads ":text", a group row "S:text" and the total "G:text". A bare "G:"
        // therefore means a total row whose cell is empty, not a missing row.
        QStringList t;
        for (int r = 0; r < grid.rowCount(); ++r)
            t << grid.marker(r) + ":" + grid.cellText(r, c);
        return t;
    }
    InvoiceGridModel grid{GridKind::Fuelling};
};

// Stores one fuelling per case with a single field set and reads the cell back, so every text
// depends on that value alone.
TEST_F(InvoiceGridTest, FuellingCellTexts)
{
    // Not among the fixture's columns, so it has to be added before a row can carry a value for
    // it.
    exec("ALTER TABLE Tankdaten ADD COLUMN [BK-Bezahlung] INTEGER");
    struct Case {
        const char* field;
        QVariant value;
        QString text;
    };
    // Menge is stored in hundredths, so 250 reads "2,50", and its zero is still printed. A zero in
    // KM, Preis, Preis/L, Rabatt, Verbrauch or Schnitt leaves the cell blank. KM-Stand gives
    // "N.A." for both 0 and 1, and a negative value becomes "N" with the number without its sign.
    // For BK-Bezahlung -1 is "Ja", while 0 and 1 are "Nein". Half a day added to 2 March prints as
    // 12:00:00.
    const Case cases[] = {
        {"Menge", 250, "2,50"},       {"Menge", 0, "0,00"},          {"KM-Stand", 0, "N.A."},
        {"KM-Stand", 1, "N.A."},      {"KM-Stand", -1, "N 1"},       {"KM-Stand", -250, "N 250"},
        {"KM-Stand", 250, "250"},     {"KM", 0, ""},                 {"KM", 120, "120"},
        {"Preis", 0, ""},             {"Preis", 12.5, "12,50"},      {"Preis/L", 1.5, "1,500"},
        {"Preis/L", 0, ""},           {"Rabatt", 0, ""},             {"Rabatt", 3, "3"},
        {"Verbrauch", 0.0, ""},       {"Verbrauch", 7.456, "7,46"},  {"Schnitt", 0.0, ""},
        {"Schnitt", 5.5, "5,5"},      {"BK-Bezahlung", -1, "Ja"},    {"BK-Bezahlung", 0, "Nein"},
        {"BK-Bezahlung", 1, "Nein"},  {"Sorte", "Diesel", "Diesel"}, {"Menge", QVariant(), ""},
        {"Datum", march(2) + 0.5, "02.03.2024 12:00:00"},
    };
    for (const Case& c : cases) {
        exec("DELETE FROM Tankdaten");
        // fuelling() takes the date as an argument of its own, so the case that tests Datum goes
        // through addFuelling() and gives the date as a field.
        const qint64 nr = c.field == QString("Datum") ? addFuelling({{"FPtr", 1}, {"Datum", c.value}})
                                                     : fuelling(1, march(1), {{c.field, c.value}});
        ASSERT_TRUE(load({c.field}, "", false).ok);
        ASSERT_EQ(grid.recordCount(), 1);
        EXPECT_EQ(grid.cellText(0, 1), c.text) << c.field << " " << c.value.toString().toStdString();
        EXPECT_EQ(grid.nrText(0), QString::number(nr));
    }
}

// The mark is appended to the number, so 12.5 with ">" reads "12,5>". The first row has the mark
// too, but its Schnitt of 0 leaves the cell blank and the mark goes with it. The total row shows
// nothing for Schnitt, as an average cannot be added up.
TEST_F(InvoiceGridTest, OverflowMarkFollowsANonZeroSchnitt)
{
    fuelling(1, march(1), {{"Schnitt", 0.0}, {"#Overflow", ">"}});
    fuelling(1, march(2), {{"Schnitt", 12.5}, {"#Overflow", ">"}});
    fuelling(1, march(3), {{"Schnitt", 4.0}});
    ASSERT_TRUE(load({"Schnitt"}, "", false).ok);
    EXPECT_EQ(column(1), QStringList({":", ":12,5>", ":4", "G:"}));
}

TEST_F(InvoiceGridTest, GroupRowsOnlyWithGliederung)
{
    // Two Diesel rows and one Super row. Diesel adds 1000 + 2050 = 3050 hundredths, shown as
    // "30,50"; with Super's 4000 the total is 7050, "70,50". The KM of 0 is blank in its own row
    // and adds nothing to the group's 100.
    fuelling(1, march(1), {{"Sorte", "Diesel"}, {"Menge", 1000}, {"Preis", 15.1}, {"KM", 100}});
    fuelling(1, march(2), {{"Sorte", "Diesel"}, {"Menge", 2050}, {"Preis", 30.2}, {"KM", 0}});
    fuelling(1, march(3), {{"Sorte", "Super"}, {"Menge", 4000}, {"Preis", 60.3}, {"KM", 250}});
    const QStringList shown{"Sorte", "Menge", "Preis", "KM", "Verbrauch"};

    ASSERT_TRUE(load(shown, "Sorte", true).ok);
    EXPECT_EQ(column(1), QStringList({":Diesel", ":Diesel", "S:Diesel", ":Super", "S:Super", "G:"}));
    EXPECT_EQ(column(2), QStringList({":10,00", ":20,50", "S:30,50", ":40,00", "S:40,00", "G:70,50"}));
    EXPECT_EQ(column(3), QStringList({":15,10", ":30,20", "S:45,30", ":60,30", "S:60,30", "G:105,60"}));
    EXPECT_EQ(column(4), QStringList({":100", ":", "S:100", ":250", "S:250", "G:350"}));
    EXPECT_EQ(column(5), QStringList({":", ":", "S:", ":", "S:", "G:"}));
    // Six rows are on show, but the count takes in the three fuellings alone. Row 2 is Diesel's
    // group row and so has no Nr.
    EXPECT_EQ(grid.recordCount(), 3);
    EXPECT_EQ(grid.nrText(2), "");

    // colours on the sum rows but never in the marker column
    EXPECT_EQ(grid.data(grid.index(2, 1), Qt::BackgroundRole).value<QColor>(), QColor(168, 220, 255));
    EXPECT_EQ(grid.data(grid.index(2, 3), Qt::ForegroundRole).value<QColor>(), QColor(32, 32, 255));
    // Row 5 is the total row, which has colours of its own: white on a darker blue than the group
    // rows.
    EXPECT_EQ(grid.data(grid.index(5, 2), Qt::BackgroundRole).value<QColor>(), QColor(64, 64, 255));
    EXPECT_EQ(grid.data(grid.index(5, 2), Qt::ForegroundRole).value<QColor>(), QColor(255, 255, 255));
    EXPECT_FALSE(grid.data(grid.index(5, 0), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(grid.data(grid.index(0, 1), Qt::BackgroundRole).isValid());
    // The role's value may also hold a vertical flag, so the horizontal one is masked out before
    // comparing. Menge stands right, Sorte left.
    EXPECT_EQ(grid.data(grid.index(0, 2), Qt::TextAlignmentRole).toInt() & Qt::AlignRight, int(Qt::AlignRight));
    EXPECT_EQ(grid.data(grid.index(0, 1), Qt::TextAlignmentRole).toInt() & Qt::AlignLeft, int(Qt::AlignLeft));

    // The same sort field without group rows: the order stays and the total is the one sum row
    // left.
    ASSERT_TRUE(load(shown, "Sorte", false).ok);
    EXPECT_EQ(column(2), QStringList({":10,00", ":20,50", ":40,00", "G:70,50"}));
}

TEST_F(InvoiceGridTest, GroupingEdgeCases)
{
    exec("ALTER TABLE Tankdaten ADD COLUMN [BK-Bezahlung] INTEGER");
    // Two rows without a Sorte, which the sort puts first, and amounts and card values that occur
    // twice each, so that every grouping below has something to join.
    fuelling(1, march(1), {{"Sorte", QVariant()}, {"Menge", 250}, {"BK-Bezahlung", -1}});
    fuelling(1, march(2), {{"Sorte", "Diesel"}, {"Menge", 250}, {"BK-Bezahlung", -1}});
    fuelling(1, march(3), {{"Sorte", QVariant()}, {"Menge", 100}, {"BK-Bezahlung", 0}});
    fuelling(1, march(4), {{"Sorte", "Super"}, {"Menge", 100}, {"BK-Bezahlung", 0}});

    // Nulls join the running group; those before the first value join the first group
    ASSERT_TRUE(load({"Sorte", "Menge"}, "Sorte", true).ok);
    EXPECT_EQ(column(1), QStringList({":", ":", ":Diesel", "S:Diesel", ":Super", "S:Super", "G:"}));

    // by Menge the group row shows the value as stored, not the group's sum
    ASSERT_TRUE(load({"Menge"}, "Menge", true).ok);
    // The key of a group is the stored number, hence "S:100" under cells that read "1,00". The
    // total still adds up: 100 + 100 + 250 + 250 = 700, "7,00".
    EXPECT_EQ(column(1), QStringList({":1,00", ":1,00", "S:100", ":2,50", ":2,50", "S:250", "G:7,00"}));

    // by the card payment "Ja" or "Nein"
    ASSERT_TRUE(load({"BK-Bezahlung", "Menge"}, "BK-Bezahlung", true).ok);
    EXPECT_EQ(column(1), QStringList({":Ja", ":Ja", "S:Ja", ":Nein", ":Nein", "S:Nein", "G:"}));

    // a grouping field that is not shown: no break, one group row with everything
    ASSERT_TRUE(load({"Menge"}, "Sorte", true).ok);
    // The rows are still sorted by Sorte, which is why the two without one (2,50 and 1,00) come
    // first. The single group row and the total agree, as both cover the four fuellings.
    EXPECT_EQ(column(1), QStringList({":2,50", ":1,00", ":2,50", ":1,00", "S:7,00", "G:7,00"}));

    // the field's name in brackets matches too
    grid.SetGridHeader({"Sorte"});
    ASSERT_TRUE(grid.LoadFuellings(db, BuildFuellingSql(1, "", "", FuellingSortOrder("Sorte")), {"[Sorte]", true}).ok);
    // Four fuellings, two group rows and the total. The load is called directly here because
    // load() would use the bracketed name for the sort as well.
    EXPECT_EQ(grid.rowCount(), 7);
}

TEST_F(InvoiceGridTest, ManyAmountsAddUpExactly)
{
    // 0.1 has no exact binary form, so thirty of them are a test of the adding.
    for (int i = 0; i < 30; ++i)
        fuelling(1, march(1), {{"Preis", 0.1}, {"Menge", 1}});
    ASSERT_TRUE(load({"Preis", "Menge"}, "", false).ok);
    // The fuellings take rows 0 to 29, so row 30 is the total. Thirty times 1 hundredth is "0,30".
    EXPECT_EQ(grid.cellText(30, 1), "3,00");
    EXPECT_EQ(grid.cellText(30, 2), "0,30");
}

// Stored extremes are held at the limits in the sum rows, as the report holds its sums: a
// second extreme of the same sign changes nothing, and no sum turns round to the other sign.
TEST_F(InvoiceGridTest, SumRowsOfStoredExtremesAreHeldAtTheLimits)
{
    const double largest = 922337203685477.5807; // the Currency column's largest value
    struct Case {
        const char* field;
        QList<QVariant> values;
        QList<QVariant> asOne; // the values whose sum row must read the same
        const char* sign;      // what the sum begins with
    } cases[] = {
        {"Preis", {largest, largest}, {largest}, "9"},
        {"Preis", {-largest, -largest}, {-largest}, "-9"},
        {"Preis", {1e300, 12.5}, {1e300}, "9"},
        {"KM", {1e300, 1e300}, {1e300}, "9"},
        {"KM", {-1e300, -7}, {-1e300}, "-9"},
        {"Menge", {1e300, 1e300}, {1e300}, "9"},
    };
    // Every row gets the Sorte "Diesel", so there is exactly one group and the column ends in its
    // "S:" row and the "G:" row. A check inside must be EXPECT, because ASSERT needs a function
    // that returns nothing.
    auto sumOf = [&](const char* field, const QList<QVariant>& values) {
        exec("DELETE FROM Tankdaten");
        for (const QVariant& v : values)
            fuelling(1, march(1), {{field, v}, {"Sorte", "Diesel"}});
        EXPECT_TRUE(load({field, "Sorte"}, "Sorte", true).ok);
        return column(1).mid(int(values.size())); // the group row and the total
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.values.first().toString().toStdString());
        const QStringList sums = sumOf(c.field, c.values);
        ASSERT_EQ(sums.size(), 2);
        // The second call loads the grid anew, so the first result is kept as a copy in sums
        // before it.
        EXPECT_EQ(sums.join(" | ").toStdString(), sumOf(c.field, c.asOne).join(" | ").toStdString());
        EXPECT_TRUE(sums.last().startsWith(QStringLiteral("G:") + c.sign)) << sums.last().toStdString();
    }
    // two of the largest whole kilometres add up exactly
    exec("DELETE FROM Tankdaten");
    // 2 × 2147483647 = 4294967294 no longer fits 32 bits, so the sum has to be kept in something
    // wider than the field.
    fuelling(1, march(1), {{"KM", 2147483647}});
    fuelling(1, march(1), {{"KM", 2147483647}});
    ASSERT_TRUE(load({"KM"}, "", false).ok);
    EXPECT_EQ(grid.cellText(2, 1), "4294967294");
}

// Without a fuelling there is not even a total row, although grouping is on. A query that fails is
// reported through ok and an error text.
TEST_F(InvoiceGridTest, NoFuellingNoSumRowAndAFailedQuery)
{
    ASSERT_TRUE(load({"Sorte"}, "Sorte", true).ok);
    EXPECT_EQ(grid.rowCount(), 0);
    grid.SetGridHeader({"Sorte"});
    const GridLoadResult bad = grid.LoadFuellings(db, "SELECT * FROM Gibtsnicht", {});
    EXPECT_FALSE(bad.ok);
    EXPECT_FALSE(bad.error.isEmpty());
}

TEST_F(InvoiceGridTest, AddressCellTexts)
{
    // The set-up has already stored an address, which would add a third row.
    exec("DELETE FROM Personal");
    // Sperre prints the word "Sperre" for -1 and nothing for 0. A Termin1 of 0.0 is the calendar's
    // day zero and stays blank, as a Null does. A whole day prints without a time, while the
    // quarter day added to 10 March below gives 06:00:00.
    insert("Personal", {{"Nr", 7}, {"Name", "Sieben"}, {"Sperre", -1}, {"Termin1", 0.0}, {"Termin2", march(9)},
                        {"GebDatum", QVariant()}});
    insert("Personal", {{"Nr", 8}, {"Name", QVariant()}, {"Sperre", 0}, {"Termin1", march(10) + 0.25}});
    InvoiceGridModel addresses(GridKind::Address);
    addresses.SetGridHeader({"Name", "Sperre", "Termin1", "Termin2", "GebDatum"});
    ASSERT_TRUE(addresses.LoadAddresses(db, "SELECT Personal.* FROM Personal ORDER BY Nr").ok);
    ASSERT_EQ(addresses.rowCount(), 2);   // no total row in the address grid
    const QStringList first{addresses.cellText(0, 1), addresses.cellText(0, 2), addresses.cellText(0, 3),
                            addresses.cellText(0, 4), addresses.cellText(0, 5), addresses.nrText(0)};
    EXPECT_EQ(first, QStringList({"Sieben", "Sperre", "", "09.03.2024", "", "7"}));
    EXPECT_EQ(addresses.cellText(1, 1), "");
    EXPECT_EQ(addresses.cellText(1, 2), "");
    EXPECT_EQ(addresses.cellText(1, 3), "10.03.2024 06:00:00");
    // Nr is not in the header list; the grid puts it behind the five shown fields as column 6.
    EXPECT_EQ(addresses.headerText(6), "Nr");
    EXPECT_EQ(addresses.data(addresses.index(0, 6), Qt::TextAlignmentRole).toInt() & Qt::AlignLeft, int(Qt::AlignLeft));
}

TEST(InvoiceFields, OfferedShownAndSortFields)
{
    // Nr, Gruppe and the field beginning with "#" are left out. "Kunden Gruppe" stays, since the
    // whole name has to match.
    const QStringList personal{"Nr", "Anrede", "Name", "Gruppe", "#Geheim", "Notiz", "Kunden Gruppe"};
    EXPECT_EQ(OfferedAddressFields(personal), QStringList({"Anrede", "Name", "Notiz", "Kunden Gruppe"}));
    // Character n of the string belongs to field n, and "0" hides it. Here Anrede and Notiz are
    // hidden, Name has a blank and is shown, and "Kunden Gruppe" lies beyond the string's end,
    // which also means shown.
    EXPECT_EQ(ShownFields(OfferedAddressFields(personal), "0 0"), QStringList({"Name", "Kunden Gruppe"}));
    EXPECT_EQ(AddressSortFields(personal), QStringList({"Anrede", "Name", "Notiz", "Kunden Gruppe"}));

    const QStringList tank{"Nr", "Datum", "Sorte", "Menge", "KM-Stand", "PPtr", "FPtr", "Personal", "KM",
                           "Schnitt", "#Overflow", "KM-ULimit", "BK-Bezahlung"};
    EXPECT_EQ(OfferedFuellingFields(tank, false),
              QStringList({"Datum", "Sorte", "Menge", "KM-Stand", "Personal", "KM", "Schnitt", "KM-ULimit", "BK-Bezahlung"}));
    // the card-terminal mode leaves out odometer, consumption and staff
    EXPECT_EQ(OfferedFuellingFields(tank, true), QStringList({"Datum", "Sorte", "Menge", "BK-Bezahlung"}));
    EXPECT_EQ(FuellingSortFields(tank, true), QStringList({"Datum", "Sorte", "Menge", "BK-Bezahlung"}));
    EXPECT_EQ(FuellingSortFields(tank, false).first(), "Datum");
    EXPECT_EQ(ShownFields({"A", "B", "C"}, "10"), QStringList({"A", "C"}));
    // More characters than fields do no harm; the surplus is ignored.
    EXPECT_EQ(ShownFields({"A", "B"}, "0000"), QStringList());

    EXPECT_EQ(AddressDefaultWidth("Strasse"), 1550);
    EXPECT_EQ(AddressDefaultWidth("GebDatum"), 920);
    EXPECT_EQ(AddressDefaultWidth("Kunden Gruppe"), 1200);
    EXPECT_EQ(FuellingDefaultWidth("Personal"), 1800);
    EXPECT_EQ(FuellingDefaultWidth("Fahrzeug"), 1500);
    EXPECT_EQ(FuellingDefaultWidth("PPtr"), 1200);
}

} // namespace
