/*
 * Merges an address and its fuellings into small RTF templates and checks the text, the table and
 * the sum lines that result; further tests cover invoice numbers, the rounding of cents and the
 * stepping from invoice to invoice. A merge test stores its rows and calls merge(), which writes
 * and loads the template and then fills address data, fuellings and sums in that order. The sums
 * must come last, since they are gathered while the fuelling table is filled. The helpers then
 * read the finished document. The stepping tests need no database, only a list of lines and a
 * position kept between steps.
 */
#include "invoice_fixture.h"
#include "invoices/invoice_merge.h"
#include "platform/StoredLimits.h"
#include "platform/TextControl.h"
#include "shell/ini_access.h"

#include <QFile>
#include <QFont>
#include <QTextBlock>
#include <QTextFrame>
#include <limits>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <gtest/gtest.h>

using namespace Invoices;

namespace {

// The header ends in a blank, which closes the last control word; without it the first letters of
// the body could be read as part of that word. The closing brace ends the group opened at the
// start.
QByteArray Document(const QByteArray& body)
{
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\r\n"
           "\\paperw11900\\paperh16800\\margl850\\margr850\\margt992\\margb992\r\n"
           "\\pard\\plain\\f0\\fs20 " +
           body + "}";
}

// One table row of the given cell texts.
QByteArray Row(const QList<QByteArray>& cells)
{
    // The right edges of the cells have to be declared before their contents. They lie at 1500,
    // 3000, 4500 and so on, which is why the loop counts from 1. The last "\pard" leaves the table
    // again, so whatever a test appends is an ordinary paragraph.
    QByteArray row = "\\trowd\\trgaph70";
    for (int i = 1; i <= cells.size(); ++i)
        row += "\\cellx" + QByteArray::number(1500 * i);
    row += "\r\n\\pard\\intbl ";
    for (const QByteArray& c : cells)
        row += c + "\\cell ";
    return row + "\\row\r\n\\pard ";
}

// The fuelling table most tests use: quantity and price each followed by its unit.
const QList<QByteArray> kFuelRow{"%Datum%", "%Menge%", "l", "%Preis%", "EUR", "%Sorte%"};

// What a merge leaves behind (the document, the error text and the grade totals) is kept in
// members for the test to look at. A test may merge several times, and each call replaces the
// results of the one before.
class InvoiceMergeTest : public InvoiceTest {
protected:
    void SetUp() override
    {
        InvoiceTest::SetUp();
        address(1, QStringLiteral("Müller"));
    }

    // Loads the template and merges the address and fuellings into it.
    void merge(const QByteArray& body, qint32 pPtr, const QStringList& fuelNrs, MergeSettings s = {})
    {
        const QString path = dir.file(QStringLiteral("vorlage.rtf"));
        QFile f(path);
        // A failed ASSERT leaves merge() only; the test that called it goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Document(body));
        // The file has to be closed before it is loaded, as the bytes written may still sit in the
        // buffer.
        f.close();
        tx.LoadDocument(path);
        // Opened again at each merge, after the test has written or changed its rows.
        personal = db.OpenTable(QStringLiteral("Personal"));
        tankdaten = db.OpenTable(QStringLiteral("Tankdaten"));
        // A test that sets no field list gets the one built from the table's own columns, and one
        // that sets no date gets a fixed day, so that the expected texts do not depend on when the
        // test runs.
        if (s.addressDocFields.isEmpty())
            s.addressDocFields = LoadAddressDocFields(db.tableDef(QStringLiteral("Personal")).fieldNames());
        if (s.todayText.isEmpty())
            s.todayText = QStringLiteral("13.12.2026");
        InvoiceMerge m(tx, personal, tankdaten, s);
        m.FillAddressData(pPtr, QStringLiteral("00000042"));
        // Keeps the error text, which is empty when everything was filled. The sums are put in
        // even after an error, which the test with the unknown field relies on.
        fillError = m.FillFuelData(fuelNrs);
        m.FillSumData();
        totals = m.SorteTotals();
    }
    QStringList nrs(const QList<qint64>& list)
    {
        QStringList out;
        for (qint64 n : list)
            out << QString::number(n);
        return out;
    }
    // Every fuelling made here has address 1 and the same day, so tests differ only in what they
    // pass. A quantity of 5000 is 50 litres.
    qint64 fuel(const QString& sorte, qint64 mengeHundredths, double preis, Fields more = {})
    {
        more.push_back({"Sorte", sorte});
        more.push_back({"Menge", mengeHundredths});
        more.push_back({"Preis", preis});
        return fuelling(1, march(1), more);
    }
    // The search starts at the beginning of the document and so gives the first table. 0 stands
    // for no table.
    int tableId()
    {
        int from = 0, id = 0;
        return tx.FindTable(from, id) ? id : 0;
    }
    // The control counts rows and columns from 1, the returned list from 0. Column 4 of the table
    // is therefore entry 3.
    QStringList rowTexts(int row)
    {
        QStringList out;
        const int t = tableId();
        for (int c = 1; c <= tx.TableColumnCount(t); ++c)
            out << tx.TableCellText(t, row, c);
        return out;
    }
    // Without a table the list is empty, so a comparison fails plainly instead of reading cells of
    // a table that is not there.
    QList<QStringList> table()
    {
        QList<QStringList> rows;
        const int t = tableId();
        if (t == 0)
            return rows;
        for (int r = 1; r <= tx.TableRowCount(t); ++r)
            rows << rowTexts(r);
        return rows;
    }
    // A group row is told by the value of its first cell's attribute: 240 in each of the three
    // lower bytes, together 15790320. As the three are equal, their order does not matter.
    bool groupRow(int row)
    {
        return tx.TableCellAttribute(tableId(), row, 1, 4) == 240 + 240 * 256 + 240 * 65536;
    }
    QString text() const { return tx.DocumentText(); }
    // the text before the fuelling table (the sum lines of these templates)
    QString sumLines() const
    {
        const QString t = tx.DocumentText();
        int from = 0, id = 0;
        // FindTable cannot be called on a const control, and this method is const. The member
        // itself is not const, so casting that away is allowed.
        TextControl& control = const_cast<TextControl&>(tx);
        if (!control.FindTable(from, id))
            return t;
        // Positions count from 1, so the start of the first cell less 1 is the number of
        // characters ahead of the table.
        return t.left(control.TableCellStart(id, 1, 1) - 1);
    }

    TextControl tx;
    jet::Recordset personal;
    jet::Recordset tankdaten;
    QString fillError;
    SorteTotalSlots totals;
};

// Sets nothing but the grouping; merge() supplies the field list and the date.
MergeSettings Grouped(const QString& field, bool sumsOnly = false)
{
    MergeSettings s;
    s.groupingOn = true;
    s.sumsOnly = sumsOnly;
    s.groupField = field;
    return s;
}

TEST(InvoiceNumbers, RenumberingCountsOnAndGivesNumbersToUnnumbered)
{
    QStringList numbers{"---", "---", "---"};
    // nr holds the last number given out, so 99 makes the first invoice 100, and afterwards it
    // stands at 102. Whatever an entry held before is overwritten.
    qint32 nr = 99;
    UpdateRechnungsNrs(numbers, nr);
    EXPECT_EQ(numbers, QStringList({"00000100", "00000101", "00000102"}));
    EXPECT_EQ(nr, 102);

    QStringList nine{"x"};
    // Numbers are padded to eight digits but not cut to eight: a ninth digit stays.
    qint32 big = 123456788;
    UpdateRechnungsNrs(nine, big);
    EXPECT_EQ(nine, QStringList({"123456789"}));

    // never past the largest number into negative ones
    QStringList last{"a", "b"};
    // One number is left below the limit. The first entry gets 2147483647 and the second "---",
    // the mark for an invoice without a number.
    qint32 top = std::numeric_limits<qint32>::max() - 1;
    UpdateRechnungsNrs(last, top);
    EXPECT_EQ(last, QStringList({"2147483647", "---"}));
}

TEST(InvoiceNumbers, AddressDocFieldsLeaveOutHiddenAndInternalFields)
{
    // The first four names do not come from the table; they are put in front of its fields. Nr,
    // Sperre, "#PPtr" and "Gruppe" drop out, but "gruppe" stays because upper and lower case are
    // told apart.
    EXPECT_EQ(LoadAddressDocFields({"Nr", "Anrede", "Name", "Sperre", "#PPtr", "Gruppe", "gruppe", "Notiz"}),
              QStringList({"RechnungsNr", "Heute", "DatumVon", "DatumBis", "Anrede", "Name", "gruppe", "Notiz"}));
}

TEST(InvoiceSums, CentsAreRoundedOnTheirOwn)
{
    // raw counts ten-thousandths, so 1000000 is 100,00. It is multiplied by factor, divided by den
    // and then rounded to cents: 1000000 × 10 / 12 = 833333.3, which gives "83,33". An empty text
    // marks the case where the largest raw value times 12 would not fit 64 bits; there the check
    // is merely that some text comes back.
    struct Case {
        qint64 raw, factor, den;
        const char* text;
    };
    const Case cases[] = {
        {1000000, 1, 1, "100,00"}, {1000000, 10, 12, "83,33"}, {1000000, 2, 12, "16,67"},
        {1000000, 12, 10, "120,00"}, {1000000, 2, 10, "20,00"},
        {250, 1, 1, "0,03"},   // halves away from zero
        {-250, 1, 1, "-0,03"}, // also below zero
        {std::numeric_limits<qint64>::max(), 12, 10, ""},
    };
    for (const Case& c : cases) {
        if (*c.text)
            EXPECT_EQ(CentsText(c.raw, c.factor, c.den), QString::fromUtf8(c.text)) << c.raw << "*" << c.factor;
        else
            EXPECT_FALSE(CentsText(c.raw, c.factor, c.den).isEmpty()); // no overflow into nonsense
    }
}

TEST_F(InvoiceMergeTest, AddressPlaceholdersOutsideTablesOnly)
{
    // A Null, the calendar's day zero (30.12.1899) and an ordinary date: the first two must leave
    // their places empty.
    exec("UPDATE Personal SET Vorname = NULL, Termin1 = ?, GebDatum = ?, Ort = 'Graz' WHERE Nr = 1",
         {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), QDateTime(QDate(1970, 5, 4), QTime(0, 0))});
    // Placeholders stand before, inside and after the table, and %Name% twice in one line, so that
    // skipping the table and replacing repeats are both seen. No fuellings are passed, which
    // leaves the table row as the template has it.
    const QByteArray body = "%Name% %Name%|%Vorname%|%Termin1%|%GebDatum%|%RechnungsNr%|%Heute%|%DatumVon%-%DatumBis%\\par " +
                            Row({"%Name%", "%Ort%"}) + "%Ort% %Name%\\par ";
    MergeSettings s;
    s.datumVonText = "01.03.2024";
    s.datumBisText = "31.03.2024";
    merge(body, 1, {}, s);
    EXPECT_TRUE(text().startsWith("Müller Müller|||04.05.1970|00000042|13.12.2026|01.03.2024-31.03.2024\n"))
        << text().toStdString();
    EXPECT_TRUE(text().contains("Graz Müller")) << text().toStdString();
    // the placeholders inside the table are not text placeholders
    EXPECT_EQ(rowTexts(1), QStringList({"%Name%", "%Ort%"}));
}

TEST_F(InvoiceMergeTest, MissingAddressEmptiesPersonalFieldsOnly)
{
    // -1 stands for no address and 77 for a number that is not stored. Both empty the address
    // fields, while the invoice number, today's date and the period come from the caller and are
    // still filled in.
    for (qint32 pPtr : {-1, 77}) {
        MergeSettings s;
        s.datumVonText = "01.03.2024";
        merge("[%Name%][%Ort%][%RechnungsNr%][%Heute%][%DatumVon%]\\par ", pPtr, {}, s);
        EXPECT_TRUE(text().startsWith("[][][00000042][13.12.2026][01.03.2024]")) << pPtr << text().toStdString();
    }
}

TEST_F(InvoiceMergeTest, AddressFieldHoldingItsOwnPlaceholderIsPutInOnce)
{
    // The inserted text contains what is being searched for. The search has to go on behind it;
    // starting again in front would find the same place without end.
    exec("UPDATE Personal SET Name = '%Name%!', Ort = '%Ort%' WHERE Nr = 1");
    merge("%Name% und %Name%, %Ort%\\par ", 1, {});
    EXPECT_TRUE(text().startsWith("%Name%! und %Name%!, %Ort%")) << text().toStdString();
}

TEST_F(InvoiceMergeTest, SumsOfATotalOfHundred)
{
    // 60 + 40 = 100. The plain lines take this as the net amount: 20 tax, 120 to pay. The lines
    // with "B" take it as the gross amount: 100 × 10 / 12 = 83,33 net and 16,67 tax, with 100 to
    // pay. Slot 1 belongs to Diesel; slots 2 and 50 have no grade, so their placeholders vanish
    // and leave just the bars.
    const qint64 a = fuel("Diesel", 5000, 60);
    const qint64 b = fuel("Diesel", 3000, 40);
    merge("%Summe%\\par %MwSt%\\par %GSumme%\\par %BSumme%\\par %BMwSt%\\par %BGSumme%\\par %Summe1%\\par "
          "%BSumme1%\\par %Summe2%|%BSumme2%|%Summe50%\\par " + Row({"%Sorte%"}),
          1, nrs({a, b}));
    EXPECT_EQ(fillError, "");
    EXPECT_EQ(sumLines(), QString::fromUtf8("Summe\t100,00 €\nMwSt\t20,00 €\nZahlbetrag\t120,00 €\nSumme\t83,33 €\n"
                                        "MwSt\t16,67 €\nZahlbetrag\t100,00 €\nSumme Diesel\t100,00 €\n"
                                        "Summe Diesel\t83,33 €\n||\n"));
}

// Stored extremes (a damaged row, a value another program wrote) are held at the amount's
// limits, as the report holds its sums: a second extreme of the same sign changes nothing,
// and no sum turns round to the other sign.
TEST_F(InvoiceMergeTest, SumsOfStoredExtremesAreHeldAtTheLimits)
{
    const double largest = 922337203685477.5807; // the Currency column's largest value
    struct Case {
        const char* what;
        QList<double> prices;
        QList<qint64> amounts; // hundredths of a litre, one per price
        QList<double> asOne;   // the prices whose sums must read the same
        QList<qint64> amountsAsOne;
    } cases[] = {
        {"two largest prices", {largest, largest}, {100, 100}, {largest}, {200}},
        {"two smallest prices", {-largest, -largest}, {100, 100}, {-largest}, {200}},
        {"beyond the column", {1e300, 5}, {100, 100}, {1e300}, {200}},
        // a quantity beyond the Long field counts as the field's largest, which its cell shows
        {"largest quantities", {1, 1}, {std::numeric_limits<qint64>::max(), 1000}, {1, 1}, {2147483647, 1000}},
    };
    const QByteArray body =
        "%Summe%|%GSumme%|%BMwSt%|%Summe1%\\par " + Row(kFuelRow);
    // The fuellings of the case go to station A. The one at station B has quantity and price 0, so
    // it changes no sum. A's group row comes right after its fuellings, which makes its index from
    // 0 equal to their number. value() gives an empty row, not a crash, should it be missing.
    auto mergeOf = [&](const QList<double>& prices, const QList<qint64>& amounts) {
        exec("DELETE FROM Tankdaten");
        QList<qint64> list;
        for (int i = 0; i < prices.size(); ++i)
            list << fuel("Diesel", amounts[i], prices[i], {{"Station", "A"}});
        // a second group, so that the first gets its group row
        list << fuel("Super", 0, 0, {{"Station", "B"}});
        merge(body, 1, nrs(list), Grouped("Station"));
        EXPECT_EQ(fillError, "");
        return std::pair(sumLines(), table().value(int(prices.size()))); // the sums, the group row of A
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same template is merged twice, once with two rows and once with the rows that should
        // come to the same. For the prices the quantities are 100 + 100 against 200, so the
        // group's quantity has to agree as well.
        const auto [sums, groupRow] = mergeOf(c.prices, c.amounts);
        const auto [oneSums, oneGroupRow] = mergeOf(c.asOne, c.amountsAsOne);
        EXPECT_EQ(sums.toStdString(), oneSums.toStdString());
        ASSERT_TRUE(groupRow.value(0).startsWith("Station: A"));
        EXPECT_EQ(groupRow.value(3).toStdString(), oneGroupRow.value(3).toStdString()); // the group's price
        EXPECT_EQ(groupRow.value(1).toStdString(), oneGroupRow.value(1).toStdString()); // the group's quantity
        // the sign of what was stored
        EXPECT_EQ(sums.startsWith(QStringLiteral("Summe\t-")), c.prices.first() < 0) << sums.toStdString();
    }
}

// A single fuelling stored beyond its fields prints at the fields' limits, as the sums hold
// theirs: the quantity at the Long field's, the price at the currency column's, which is also
// what the invoice's sum says of it. Never a 301-digit amount wrapped over a page.
TEST_F(InvoiceMergeTest, FuellingCellsOfStoredExtremesAreHeldAtTheFieldsLimits)
{
    // The expected texts are built with the function that formats the sums, so the cell and the
    // sum line can be compared with one string. The lower price limit is the upper one with a
    // minus sign, whereas the quantity's limits differ by one hundredth: 21474836,47 and
    // -21474836,48.
    const QString largest = CentsText(jet::kMaxCurrencyUnits, 1, 1);
    const QString smallest = CentsText(-jet::kMaxCurrencyUnits, 1, 1);
    struct Case {
        const char* what;
        QVariant menge;
        QVariant preis;
        QString mengeText;
        QString preisText;
    } cases[] = {
        {"largest whole quantity", std::numeric_limits<qint64>::max(), 12.5, "21474836,47", "12,50"},
        {"smallest whole quantity", std::numeric_limits<qint64>::min(), 12.5, "-21474836,48", "12,50"},
        {"quantity beyond as a real", 1e300, 12.5, "21474836,47", "12,50"},
        {"quantity below as a real", -1e300, 12.5, "-21474836,48", "12,50"},
        {"the Long field's own largest", 2147483647, 12.5, "21474836,47", "12,50"},
        {"quantity one beyond", qint64(2147483648), 12.5, "21474836,47", "12,50"},
        {"price beyond the column", 1234, 1e300, "12,34", largest},
        {"price below the column", 1234, -1e300, "12,34", smallest},
        {"whole price beyond the column", 1234, qint64(1e15), "12,34", largest},
        {"the column's own largest", 1234, 922337203685477.5807, "12,34", largest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM Tankdaten");
        // First stored with ordinary values, to get a row and its number.
        const qint64 nr = fuel("Diesel", 100, 1);
        // written past the program's own checks, as another program would
        exec("UPDATE Tankdaten SET Menge = ?, Preis = ? WHERE Nr = ?", {c.menge, c.preis, nr});
        merge("%Summe%\\par " + Row({"%Menge%", "%Preis%"}), 1, nrs({nr}));
        EXPECT_EQ(fillError, "");
        EXPECT_EQ(table(), (QList<QStringList>{QStringList({c.mengeText, c.preisText})}));
        // With a single fuelling the sum is its price, so the line must repeat what the price cell
        // shows.
        EXPECT_EQ(sumLines(), QString("Summe\t" + c.preisText + " €\n"));
    }
    EXPECT_EQ(largest.size(), 18) << largest.toStdString(); // 15 digits, the comma and two decimals
}

// A group row sums the quantities as their cells show them: one stored beyond the Long field
// adds the field's limit its cell prints, never the number stored.
TEST_F(InvoiceMergeTest, AGroupRowSumsTheQuantitiesItsCellsShow)
{
    const qint64 largest = std::numeric_limits<qint64>::max();
    // The group's sum may go past the limit of a single cell: 2147483647 + 1000 hundredths is
    // "21474846,47", and twice the limit is "42949672,94". Only the values going into the sum are
    // held.
    const struct {
        const char* what;
        QVariantList stored;
        QStringList cells;
        const char* groupQuantity;
    } cases[] = {
        {"largest whole quantity", {largest}, {"21474836,47"}, "21474836,47"},
        {"largest and ten litres", {largest, 1000}, {"21474836,47", "10,00"}, "21474846,47"},
        {"twice beyond as a real", {1e300, 1e300}, {"21474836,47", "21474836,47"}, "42949672,94"},
        {"below, whole and real", {-largest - 1, -1e300}, {"-21474836,48", "-21474836,48"}, "-42949672,96"},
        {"one beyond", {qint64(2147483648)}, {"21474836,47"}, "21474836,47"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM Tankdaten");
        QList<qint64> list;
        for (const QVariant& menge : c.stored) {
            list << fuel("Diesel", 100, 1);
            // written past the program's own checks, as another program would
            exec("UPDATE Tankdaten SET Menge = ? WHERE Nr = ?", {menge, list.last()});
        }
        list << fuel("Super", 100, 1);   // a second group, so that the first gets its group row
        merge(Row(kFuelRow), 1, nrs(list), Grouped("Sorte"));
        EXPECT_EQ(fillError, "");
        const QList<QStringList> rows = table();
        // The fuellings of the case and their group row, then the Super fuelling and its group
        // row.
        ASSERT_EQ(rows.size(), c.stored.size() + 3);
        for (int i = 0; i < c.cells.size(); ++i)
            EXPECT_EQ(rows[i].value(1), c.cells[i]);
        EXPECT_EQ(rows[c.cells.size()].value(0), "Sorte: Diesel");
        EXPECT_EQ(rows[c.cells.size()].value(1), c.groupQuantity);
    }
}

TEST_F(InvoiceMergeTest, DescriptorsFromTheSettingsAndOneHoldingItsPlaceholder)
{
    // The settings must be written before LoadSumDescriptors() reads them. The empty text for the
    // tax line falls back to "MwSt", and the descriptor holding its own placeholder must be put in
    // once and not be searched again.
    WriteIniValue("Quorvel", "SumDescriptor", "Summe %Summe%");
    WriteIniValue("Quorvel", "TotalDescriptor", "Gesamt");
    WriteIniValue("Quorvel", "MwStDescriptor", "");
    // 0.025 is exactly half a cent above 0,02 and rounds up to 0,03. The tax of 0.005 becomes 0,01
    // and the total of 0.03 stays 0,03.
    const qint64 a = fuel("Diesel", 100, 0.025);
    MergeSettings s;
    s.descriptors = LoadSumDescriptors();
    merge("%Summe%|%MwSt%|%GSumme%\\par " + Row({"%Sorte%"}), 1, nrs({a}), s);
    // each amount is rounded on its own: 0,03 + 0,01 is not 0,03
    EXPECT_EQ(sumLines(), QString::fromUtf8("Summe %Summe%\t0,03 €|MwSt\t0,01 €|Gesamt\t0,03 €\n"));
}

TEST_F(InvoiceMergeTest, GradeSlots)
{
    // Grades get slots in the order they first appear, so Diesel has 1 with 10 + 2 = 12 and Super
    // has 2. An empty Sorte is a grade of its own, shown as "Unbekannt", whereas a Null gets no
    // slot. The total is 12 + 5,50 + 1 + 7 = 25,50, and slot 4 stays empty.
    const qint64 d1 = fuel("Diesel", 100, 10);
    const qint64 s1 = fuel("Super", 100, 5.5);
    const qint64 d2 = fuel("Diesel", 100, 2);
    const qint64 u = fuel("", 100, 1);
    const qint64 n = fuelling(1, march(2), {{"Sorte", QVariant()}, {"Preis", 7}}); // in the total only
    const qint64 p = fuelling(1, march(3), {{"Sorte", "Super"}, {"Preis", QVariant()}}); // adds nothing
    merge("%Summe1%|%Summe2%|%Summe3%|%BSumme3%|%Summe4%|%Summe%\\par " + Row({"%Sorte%"}), 1,
          nrs({d1, s1, d2, u, n, p}));
    EXPECT_EQ(sumLines(), QString::fromUtf8("Summe Diesel\t12,00 €|Summe Super\t5,50 €|Summe Unbekannt\t1,00 €|"
                                        "Summe Unbekannt\t0,83 €||Summe\t25,50 €\n"));
}

TEST_F(InvoiceMergeTest, FiftyGradesFillEverySlotAndAFiftyFirstCountsInTheTotalOnly)
{
    // Grade Gn costs n, so the total is 51 × 52 / 2 = 1326, G51 included. Slot 50 must still read
    // 50,00; 101,00 would mean that the last grade had been added to it.
    QList<qint64> list;
    for (int g = 1; g <= 51; ++g)
        list << fuelling(1, march(1), {{"Sorte", QStringLiteral("G%1").arg(g)}, {"Preis", g}});
    merge("%Summe1%|%Summe50%|%BSumme50%|%Summe%\\par " + Row({"%Sorte%"}), 1, nrs(list));
    EXPECT_EQ(sumLines(), QString::fromUtf8("Summe G1\t1,00 €|Summe G50\t50,00 €|Summe G50\t41,67 €|Summe\t1326,00 €\n"));
    // The slots are counted from 1, like the numbers in the placeholders.
    EXPECT_EQ(totals[50].total, Currency::fromWhole(50)); // G51 is in no grade's sum
}

TEST_F(InvoiceMergeTest, UngroupedTableOneRowPerFuelling)
{
    // The template's one row is repeated for each fuelling, together with its fixed "l". A Null
    // Preis/L leaves the cell empty, while 1.5 is printed with three decimals.
    const qint64 a = fuel("Diesel", 1234, 20.5, {{"Preis/L", QVariant()}});
    const qint64 b = fuel("Super", 100, 1.5, {{"Preis/L", 1.5}});
    merge("Rechnung\\par " + Row({"%Menge%", "l", "%Preis/L%", "%Preis%"}) + "%Summe%\\par ", 1, nrs({a, b}));
    EXPECT_EQ(table(), (QList<QStringList>{{"12,34", "l", "", "20,50"}, {"1,00", "l", "1,500", "1,50"}}));
}

TEST_F(InvoiceMergeTest, GroupedFuellingTables)
{
    // Fuellings of one station follow each other here. A's group row adds up 10,00 + 20,00 = 30,00
    // for both quantity and price, and B's repeats its single fuelling.
    const qint64 a1 = fuel("Diesel", 1000, 10, {{"Station", "A"}});
    const qint64 a2 = fuel("Diesel", 2000, 20, {{"Station", "A"}});
    const qint64 b1 = fuel("Diesel", 500, 5, {{"Station", "B"}});
    const QByteArray body = Row(kFuelRow) + "%Summe%\\par ";

    merge(body, 1, nrs({a1, a2, b1}), Grouped("Station"));
    EXPECT_EQ(fillError, "");
    const QList<QStringList> rows = table();
    ASSERT_EQ(rows.size(), 5);
    // mid(1) leaves out the date cell, which these checks are not about.
    EXPECT_EQ(rows[0].mid(1), QStringList({"10,00", "l", "10,00", "EUR", "Diesel"}));
    EXPECT_EQ(rows[1].mid(1), QStringList({"20,00", "l", "20,00", "EUR", "Diesel"}));
    // The group's name takes the place of the date. The units stay beside their sums, and the
    // grade cell is empty.
    EXPECT_EQ(rows[2], QStringList({"Station: A", "30,00", "l", "30,00", "EUR", ""}));
    EXPECT_EQ(rows[3].mid(1), QStringList({"5,00", "l", "5,00", "EUR", "Diesel"}));
    EXPECT_EQ(rows[4], QStringList({"Station: B", "5,00", "l", "5,00", "EUR", ""}));
    // groupRow() counts from 1, so rows[2] above is row 3 here.
    EXPECT_TRUE(groupRow(3));
    EXPECT_TRUE(groupRow(5));
    EXPECT_FALSE(groupRow(1));
    // the header, quantity and price of a group row are bold
    QTextTable* t = tx.document()->rootFrame()->childFrames().isEmpty()
                        ? nullptr
                        : qobject_cast<QTextTable*>(tx.document()->rootFrame()->childFrames().first());
    ASSERT_NE(t, nullptr);
    // Qt's table counts from 0: row 2 is A's group row, and cells 0, 1 and 3 hold its name,
    // quantity and price. Row 1 is an ordinary fuelling for comparison.
    for (int c : {0, 1, 3})
        EXPECT_EQ(t->cellAt(2, c).firstCursorPosition().block().begin().fragment().charFormat().fontWeight(),
                  QFont::Bold)
            << c;
    EXPECT_NE(t->cellAt(1, 1).firstCursorPosition().block().begin().fragment().charFormat().fontWeight(), QFont::Bold);

    // sums only: the two group rows
    merge(body, 1, nrs({a1, a2, b1}), Grouped("Station", true));
    // merge() has loaded the template afresh, so nothing of the five rows above is left over. The
    // fuelling rows are gone, yet their amounts are still in the group sums.
    const QList<QStringList> sums = table();
    ASSERT_EQ(sums.size(), 2);
    EXPECT_EQ(sums[0].first(), "Station: A");
    EXPECT_EQ(sums[0][3], "30,00");
    EXPECT_EQ(sums[1].first(), "Station: B");
    EXPECT_TRUE(groupRow(1) && groupRow(2));
}

TEST_F(InvoiceMergeTest, SingleGroupGetsNoGroupRow)
{
    const qint64 a1 = fuel("Diesel", 1000, 10, {{"Station", "A"}});
    const qint64 a2 = fuel("Diesel", 2000, 20, {{"Station", "A"}});
    const qint64 n = fuel("Diesel", 2000, 20); // Station Null: in no group
    // The fuelling without a station stands between the two of A and must not split them in two.
    // With a single group in the invoice there is no group row at all, just the three fuellings.
    merge(Row(kFuelRow), 1, nrs({a1, n, a2}), Grouped("Station"));
    const QList<QStringList> rows = table();
    ASSERT_EQ(rows.size(), 3);
    for (int r = 1; r <= 3; ++r)
        EXPECT_FALSE(groupRow(r)) << r;
}

TEST_F(InvoiceMergeTest, GroupOfTwoGradesShowsNoQuantity)
{
    // Litres of different grades are not added together, so A's quantity and its unit are empty
    // while the price still shows 30,00. The grade is compared within a group only: B begins with
    // Diesel after A's Super and keeps its quantity.
    const qint64 a1 = fuel("Diesel", 1000, 10, {{"Station", "A"}});
    const qint64 a2 = fuel("Super", 2000, 20, {{"Station", "A"}});
    const qint64 b1 = fuel("Diesel", 500, 5, {{"Station", "B"}}); // first of its group: not compared
    merge(Row(kFuelRow), 1, nrs({a1, a2, b1}), Grouped("Station"));
    const QList<QStringList> rows = table();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[2].mid(0, 5), QStringList({"Station: A", "", "", "30,00", "EUR"}));
    EXPECT_EQ(rows[4].mid(0, 5), QStringList({"Station: B", "5,00", "l", "5,00", "EUR"}));
}

TEST_F(InvoiceMergeTest, GroupRowWithoutQuantityOrPriceColumn)
{
    const qint64 a1 = fuel("Diesel", 1000, 10, {{"Station", "A"}});
    const qint64 b1 = fuel("Diesel", 500, 5, {{"Station", "B"}});
    // With neither a quantity nor a price placeholder in the row, the group row has nothing to
    // sum. It gets its name, and the fixed "Stk" is cleared in it.
    merge(Row({"%Sorte%", "Stk"}), 1, nrs({a1, b1}), Grouped("Station"));
    EXPECT_EQ(fillError, "");
    EXPECT_EQ(table(), (QList<QStringList>{{"Diesel", "Stk"}, {"Station: A", ""}, {"Diesel", "Stk"},
                                           {"Station: B", ""}}));
}

TEST_F(InvoiceMergeTest, MissingFuellingLeavesItsRowEmpty)
{
    const qint64 a = fuel("Diesel", 1000, 10);
    // The number that is not stored and the text that is no number both keep a row in the table.
    // The template's own row serves the first entry and so still shows its placeholder; the rows
    // added behind it start out empty. The sum contains the one fuelling that was found.
    merge(Row({"%Menge%", "l"}) + "%Summe%\\par ", 1, {"99999", QString::number(a), "x"});
    EXPECT_EQ(table(), (QList<QStringList>{{"%Menge%", "l"}, {"10,00", "l"}, {"", ""}}));
    EXPECT_TRUE(text().contains(QString::fromUtf8("Summe\t10,00 €")));
}

TEST_F(InvoiceMergeTest, NoFuellingsAndNoTable)
{
    // With no fuellings the template row stays untouched, the total reads 0,00 and the grade's
    // placeholder is removed, since no grade was met.
    merge(Row(kFuelRow) + "%Summe%|%Summe1%\\par ", 1, {}, Grouped("Station"));
    EXPECT_EQ(table(), (QList<QStringList>{QStringList({"%Datum%", "%Menge%", "l", "%Preis%", "EUR", "%Sorte%"})}));
    EXPECT_TRUE(text().endsWith(QString::fromUtf8("Summe\t0,00 €|\n"))) << text().toStdString();

    // A fuelling is passed this time, but the template has no table. Amounts are added while table
    // rows are filled, so the sums stay at 0,00, and this does not count as an error.
    const qint64 a = fuel("Diesel", 1000, 10);
    merge("%Summe%|%GSumme%|%Summe1%\\par ", 1, nrs({a}));
    EXPECT_EQ(fillError, "");
    EXPECT_EQ(text(), QString::fromUtf8("Summe\t0,00 €|Zahlbetrag\t0,00 €|\n"));
}

TEST_F(InvoiceMergeTest, UnknownFieldInTheTableIsReportedAndTheSumsSoFarStay)
{
    const qint64 a = fuel("Diesel", 1000, 10);
    const qint64 b = fuel("Diesel", 1000, 10);
    // Filling breaks off in the first row, after that fuelling's price has been added: the sum is
    // 10,00 and not 20,00.
    merge(Row({"%Menge%", "%Gibtsnicht%"}) + "%Summe%\\par ", 1, nrs({a, b}));
    EXPECT_TRUE(fillError.startsWith("Fehler beim Füllen der Daten. Code: ")) << fillError.toStdString();
    EXPECT_TRUE(text().contains(QString::fromUtf8("Summe\t10,00 €"))) << text().toStdString();
}

} // namespace

namespace {

// One step's outcome as plain values, which the tests compare entry by entry.
struct Shown {
    int ptr;
    qint32 address;
    QStringList fuels;
};

// Steps through the lines and returns what each step showed (ptr 0: not shown).
QList<Shown> Walk(const QStringList& lines, const QStringList& directions)
{
    // One position serves the whole walk, so each step starts where the one before ended.
    InvoicePointer at;
    QList<Shown> out;
    for (const QString& d : directions) {
        const InvoiceStep s = StepToInvoice(lines, at, d);
        // -9 is a value apart from the -1 that an address without a number gives, so a step that
        // showed nothing cannot pass for one.
        out << (s.status == InvoiceStep::Shown ? Shown{at.documentPtr, s.addressNr, s.fuelNrs} : Shown{0, -9, {}});
    }
    return out;
}

TEST(InvoiceNavigation, StepsOverTheHandOverLines)
{
    // An "A" line opens an invoice with its address number, and the "F" lines up to the next "A"
    // are its fuellings. That makes three invoices, with two, one and two fuellings.
    const QStringList lines{"A10", "F1", "F2", "A20", "F3", "A30", "F4", "F5"};
    struct Case {
        QStringList directions;
        QList<int> ptrs;
        QList<qint32> addresses;
    };
    // ">>" goes to the last invoice and "<<" to the first. Going back beyond the first shows it
    // again, just as going on beyond the last does.
    const Case cases[] = {
        {{">", ">", ">", ">"}, {1, 2, 3, 3}, {10, 20, 30, 30}},   // ">" on the last shows it again
        {{"<"}, {1}, {10}},                                      // before the first step
        {{">", "<"}, {1, 1}, {10, 10}},                          // on invoice 1
        {{">", ">", "<"}, {1, 2, 1}, {10, 20, 10}},              // on invoice 2
        {{">>", "<", "<", ">"}, {3, 2, 1, 2}, {30, 20, 10, 20}}, // back from the last
        {{">", ">", ">", "<<", ">"}, {1, 2, 3, 1, 2}, {10, 20, 30, 10, 20}},
    };
    for (const Case& c : cases) {
        const QList<Shown> shown = Walk(lines, c.directions);
        // The loop runs over the steps taken, so a case must list as many expected values as
        // directions.
        for (int i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].ptr, c.ptrs[i]) << c.directions.join(' ').toStdString() << " step " << i;
            EXPECT_EQ(shown[i].address, c.addresses[i]) << c.directions.join(' ').toStdString() << " step " << i;
        }
    }
    // The fuelling numbers come without their letter.
    EXPECT_EQ(Walk(lines, {">>"}).first().fuels, QStringList({"4", "5"}));
    EXPECT_EQ(Walk(lines, {">", ">"}).last().fuels, QStringList({"3"}));
}

TEST(InvoiceNavigation, LastAddressWithoutFuellings)
{
    // The list ends in an address line with nothing behind it. It still counts as invoice 3 and
    // can be left and reached again, with an empty list of fuellings.
    const QStringList lines{"A10", "F1", "A20", "F3", "F4", "A30"};
    const QList<Shown> shown = Walk(lines, {">>", "<", "<", ">", ">", ">"});
    QList<int> ptrs;
    QList<qint32> addresses;
    for (const Shown& s : shown) {
        ptrs << s.ptr;
        addresses << s.address;
    }
    EXPECT_EQ(ptrs, (QList<int>{3, 2, 1, 2, 3, 3}));
    EXPECT_EQ(addresses, (QList<qint32>{30, 20, 10, 20, 30, 30}));
    EXPECT_TRUE(shown.first().fuels.isEmpty());
    EXPECT_EQ(shown[1].fuels, QStringList({"3", "4"}));
}

TEST(InvoiceNavigation, AddressWithoutNumberEmptyAndCorruptLines)
{
    // A bare "A" gives -1 as the address, the same as a written "A-1" below. A bare "F" has no
    // number to offer and is skipped, which leaves "7" as the one fuelling.
    EXPECT_EQ(Walk({"A", "F7", "F"}, {">"}).first().address, -1);
    EXPECT_EQ(Walk({"A", "F7", "F"}, {">"}).first().fuels, QStringList({"7"}));
    EXPECT_EQ(Walk({"A-1"}, {">"}).first().address, -1);
    InvoicePointer at;
    // An empty list has a status of its own, and the position stays at 0 as if no step had been
    // made.
    EXPECT_EQ(StepToInvoice({}, at, ">").status, InvoiceStep::NoLines);
    EXPECT_EQ(at.documentPtr, 0);
    // a first line that is no address line
    EXPECT_EQ(StepToInvoice({"F1", "A2"}, at, "<<").status, InvoiceStep::Corrupt);
}

} // namespace
