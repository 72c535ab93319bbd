// The rules of the deliveries: the tank booking of a save, the selection and the sums per grade.
#include "platform/JetError.h"
#include "stock/delivery_selection.h"
#include "stock/delivery_statistics.h"
#include "stock/delivery_store.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>
#include <stdexcept>

// Stock is kept in hundredths of a litre but enters the price calculation in whole litres. Exact
// halves go to the even neighbour: 122.50 becomes 122 and 123.50 becomes 124, and the same holds
// below zero.
TEST(DeliveryRules, StockCountsInWholeLitresHalvesToTheEvenLitre)
{
    // 12251 and 12249 lie one hundredth to either side of the half and round the ordinary way, to
    // 123 and 122, so the even rule touches exact halves alone.
    const std::pair<qint64, qint64> cases[] = {
        {12250, 122}, {12350, 124}, {12251, 123}, {12249, 122}, {0, 0}, {-12250, -122}, {-12350, -124}, {10000, 100},
    };
    for (const auto& [hundredths, litres] : cases)
        EXPECT_EQ(StockLitres(hundredths), litres) << hundredths;
}

// The price is value divided by whole litres, held as a count of ten-thousandths: 185 / 150 =
// 1.23333 gives raw 12333.
TEST(DeliveryRules, MixedPriceRoundsAtTheFourthDecimalAndIsZeroWithoutStock)
{
    EXPECT_EQ(MixedPrice(Currency::fromWhole(185), 150).raw(), 12333);
    EXPECT_EQ(MixedPrice(Currency::fromWhole(2), 3).raw(), 6667);   // 0.66666.. up
    // 5 / 10 is half a unit and becomes 1. Rounding to even, as StockLitres() does, would give 0,
    // so the two roundings must not be merged into one helper.
    EXPECT_EQ(MixedPrice(Currency::fromRaw(5), 10).raw(), 1);       // half a ten-thousandth up
    EXPECT_EQ(MixedPrice(Currency::fromWhole(10), 0).raw(), 0);
    // A negative stock is treated like an empty one. Dividing by it would turn a positive value
    // into a negative price.
    EXPECT_EQ(MixedPrice(Currency::fromWhole(10), -5).raw(), 0);
}

// Fixture for SaveDelivery(): one grade and one tank holding 100 litres worth 120 at a price of
// 1.2, plus an open recordset on the empty delivery table. save() writes through that recordset,
// and tank() reads the result back with separate queries, so the checks see what the database
// holds and not what a recordset has cached.
class DeliverySave : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        addGrade(1, QStringLiteral("Diesel"));
        addTank(1, QStringLiteral("Ost"), 1, 10000, {{"Wert", 120}, {"EK-Preis", 1.2}});
        // SaveDelivery() adds or edits through this recordset. An edit works on its current row,
        // so tests that insert a row directly have to open it again.
        list = db.OpenRecordset(QStringLiteral("SELECT * FROM Lieferungen ORDER BY Datum, Firma "));
    }
    // The expected figures of a tank as integers, so they compare exactly. The stock is in
    // hundredths of a litre, while value and price are in ten-thousandths of the currency unit.
    struct Tank {
        qint64 menge;
        qint64 wert;   // ten-thousandths
        qint64 ek;
    };
    static Tank tank(int nr = 1)
    {
        return {scalar(QStringLiteral("SELECT Menge FROM Lager WHERE Nr = ?"), {nr}).toLongLong(),
                jet::currencyUnits(scalar(QStringLiteral("SELECT Wert FROM Lager WHERE Nr = ?"), {nr})),
                jet::currencyUnits(scalar(QStringLiteral("SELECT [EK-Preis] FROM Lager WHERE Nr = ?"), {nr}))};
    }
    // Quantity, price and date are passed as the text a user types, with a decimal comma and
    // day.month.year. The conversion is therefore part of what the save tests cover.
    static DeliveryEntry entry(const QString& menge, const QString& preis)
    {
        DeliveryEntry e;
        e.firma = QStringLiteral("Brenn & Söhne");
        e.menge = menge;
        e.preis = preis;
        e.datum = QStringLiteral("03.02.2026");
        e.sorte = QStringLiteral("Diesel");
        return e;
    }
    // Books on tank 1. The written flag is dropped here; the failure test calls SaveDelivery()
    // itself to look at it.
    DeliverySaveResult save(const DeliveryEntry& e, DeliveryWrite how, bool stock, bool mix)
    {
        bool written = false;
        return SaveDelivery(db, list, e, how, {stock, mix, 1}, written);
    }

    jet::Recordset list;
};

// 100 l in stock plus 50 l give 150 l, stored as 15000. The value grows from 120 by 50 x 1.30 = 65
// to 185, and 185 / 150 gives the mixed price 1.2333.
TEST_F(DeliverySave, TheWorkedExampleAddsTheStockAndMixesThePrice)
{
    const DeliverySaveResult r = save(entry(QStringLiteral("50"), QStringLiteral("1,300")), DeliveryWrite::New, true, true);
    EXPECT_TRUE(r.tankChanged);
    const Tank t = tank();
    EXPECT_EQ(t.menge, 15000);
    EXPECT_EQ(t.wert, 1850000);
    EXPECT_EQ(t.ek, 12333);
    ASSERT_EQ(rowCount(QStringLiteral("Lieferungen")), 1);
    // The delivery row keeps whole litres, 50, while the tank's stock went up by 5000 hundredths.
    // The factor of 100 applies to the tank alone.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Menge FROM Lieferungen")).toLongLong(), 50);
    EXPECT_EQ(jet::currencyUnits(scalar(QStringLiteral("SELECT Preis FROM Lieferungen"))), 13000);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Sorte FROM Lieferungen")).toString(), "Diesel");
    EXPECT_EQ(scalar(QStringLiteral("SELECT Datum FROM Lieferungen")).toDateTime().date(), QDate(2026, 2, 3));
    // the recordset of the list holds the row as its last modified one
    list.setBookmark(list.LastModified());
    EXPECT_EQ(list.value(QStringLiteral("Firma")).toString(), "Brenn & Söhne");
}

// Walks through the combinations of write mode, quantity, price and ticked boxes. A case lists the
// tank afterwards and whether the save reports a change, which can be true even when the figures
// come out the same.
TEST_F(DeliverySave, WhatEachSaveBooks)
{
    struct Case {
        const char* what;
        QVariant stockBefore;   // Null: a tank whose stock was never set
        DeliveryWrite how;
        QString menge, preis;
        bool stock, mix;
        Tank after;
        bool changed;
    };
    // The price comes from the stock after the delivery. From Null stock, 50 l at 1.30 bring the
    // value to 185, and 185 / 50 = 3.70. With 122.50 l and a quantity of 0 it is 120 / 122 =
    // 0.9836; with 123.50 l it is 120 / 124 = 0.9677. Without a price, as in the copy case, value
    // and price stay as they were.
    const Case cases[] = {
        {"stock only", qint64(10000), DeliveryWrite::New, "50", "1,300", true, false, {15000, 1200000, 12000}, true},
        {"empty quantity", qint64(10000), DeliveryWrite::New, "", "1,300", true, true, {10000, 1200000, 12000}, false},
        {"new with 0 rewrites the price from value and stock", qint64(10000), DeliveryWrite::New, "0", "1,300", true, true,
         {10000, 1200000, 12000}, true},
        {"edited with 0 books nothing", qint64(10000), DeliveryWrite::Edit, "0", "1,300", true, true, {10000, 1200000, 12000}, false},
        {"edited books the whole quantity again", qint64(10000), DeliveryWrite::Edit, "50", "1,300", true, true,
         {15000, 1850000, 12333}, true},
        {"a copy books too", qint64(10000), DeliveryWrite::Copy, "50", "", true, true, {15000, 1200000, 12000}, true},
        // no stock left after the delivery: the delivery's own price is the only one known
        {"stock plus quantity at or below 0", qint64(-20000), DeliveryWrite::New, "100", "1,000", true, true,
         {-10000, 2200000, 10000}, true},
        {"stock plus quantity exactly 0", qint64(-10000), DeliveryWrite::New, "100", "1,250", true, true,
         {0, 2450000, 12500}, true},
        {"a Null stock counts as 0", QVariant(), DeliveryWrite::New, "50", "1,300", true, true,
         {5000, 1850000, 37000}, true},
        {"a Null stock counts as 0 for the stock alone", QVariant(), DeliveryWrite::New, "50", "", true, false,
         {5000, 1200000, 12000}, true},
        {"122,50 litres count as 122", qint64(12250), DeliveryWrite::New, "0", "1,000", true, true, {12250, 1200000, 9836}, true},
        {"123,50 litres count as 124", qint64(12350), DeliveryWrite::New, "0", "1,000", true, true, {12350, 1200000, 9677}, true},
        {"nothing ticked", qint64(10000), DeliveryWrite::New, "50", "1,300", false, false, {10000, 1200000, 12000}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Restores the tank before each case, because the previous one booked on it. A Null
        // QVariant writes Null into Menge.
        exec(QStringLiteral("UPDATE Lager SET Menge = ?, Wert = 120, [EK-Preis] = 1.2 WHERE Nr = 1"), {c.stockBefore});
        if (c.how == DeliveryWrite::Edit) {
            // The edited row already holds 50 litres. The expected stock of 15000 shows that the
            // old quantity is not subtracted: the edit adds its full 50 again.
            insert(QStringLiteral("Lieferungen"), {{"Firma", "Alt"}, {"Menge", 50}});
            // Sorted by Nr descending so that the row just inserted comes first and is the current
            // one the edit writes to.
            list = db.OpenRecordset(QStringLiteral("SELECT * FROM Lieferungen ORDER BY Nr DESC"));
        }
        // Counted after the row for the edit was inserted, so an edit has to leave this number
        // alone, while New and Copy raise it by one.
        const int rowsBefore = rowCount(QStringLiteral("Lieferungen"));
        const DeliverySaveResult r = save(entry(c.menge, c.preis), c.how, c.stock, c.mix);
        const Tank t = tank();
        EXPECT_EQ(t.menge, c.after.menge);
        EXPECT_EQ(t.wert, c.after.wert);
        EXPECT_EQ(t.ek, c.after.ek);
        EXPECT_EQ(r.tankChanged, c.changed);
        EXPECT_EQ(rowCount(QStringLiteral("Lieferungen")), rowsBefore + (c.how == DeliveryWrite::Edit ? 0 : 1));
    }
}

TEST_F(DeliverySave, AnEditWritesEmptyBoxesAsNullACopyLeavesTheRowAlone)
{
    const qint64 nr = insert(QStringLiteral("Lieferungen"),
                             {{"Firma", "Alt"}, {"Kontakt", "Frau Lind"}, {"Menge", 70}, {"Sorte", "Diesel"}, {"Preis", 1.5}});
    // Opened after the insert, so the row is in the recordset and current for both saves below.
    list = db.OpenRecordset(QStringLiteral("SELECT * FROM Lieferungen"));
    DeliveryEntry e;
    e.firma = QStringLiteral("Neu");
    // The entry has a company and nothing else. If the copy wrote into the current row, Kontakt
    // would be lost there.
    save(e, DeliveryWrite::Copy, false, false);
    EXPECT_EQ(rowCount(QStringLiteral("Lieferungen")), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Kontakt FROM Lieferungen WHERE Nr = ?"), {nr}).toString(), "Frau Lind");

    // The same recordset is used without moving it: after the copy was appended the original row
    // is still current, and the edit reaches that one.
    save(e, DeliveryWrite::Edit, false, false);
    // Null and not an empty text or 0, so a quantity or price left blank stays distinguishable
    // from an entered zero.
    for (const char* field : {"Kontakt", "Menge", "Sorte", "Preis", "Datum"})
        EXPECT_TRUE(scalar(QStringLiteral("SELECT %1 FROM Lieferungen WHERE Nr = ?").arg(field), {nr}).isNull()) << field;
    EXPECT_EQ(scalar(QStringLiteral("SELECT Firma FROM Lieferungen WHERE Nr = ?"), {nr}).toString(), "Neu");
}

TEST_F(DeliverySave, AFailureAnywhereStoresNothingAndTheRepeatStoresOnce)
{
    // A fault is a statement that makes the save fail and one that undoes it. The three faults
    // strike at different steps, so each needs more of the earlier writes taken back.
    struct Fault {
        const char* what;
        QString setUp;
        QString tearDown;
    };
    // In the first fault 2147480000 + 5000 = 2147485000 exceeds 2147483647, the largest 32-bit
    // number. The triggers refuse a statement with RAISE(ABORT), one at the tank's value and one
    // at the delivery row, when the stock has already been written.
    const Fault faults[] = {
        {"the stock beyond its 32-bit field", QStringLiteral("UPDATE Lager SET Menge = 2147480000 WHERE Nr = 1"),
         QStringLiteral("UPDATE Lager SET Menge = 10000 WHERE Nr = 1")},
        {"the value refused after the stock was written",
         QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF Wert ON Lager BEGIN SELECT RAISE(ABORT, 'Wert'); END"),
         QStringLiteral("DROP TRIGGER refuse")},
        {"the row refused after the tank was written",
         QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Lieferungen BEGIN SELECT RAISE(ABORT, 'Zeile'); END"),
         QStringLiteral("DROP TRIGGER refuse")},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        // The repeat at the end of the previous round stored a delivery, which would spoil the row
        // counts of this one.
        exec(QStringLiteral("DELETE FROM Lieferungen"));
        exec(QStringLiteral("UPDATE Lager SET Menge = 10000, Wert = 120, [EK-Preis] = 1.2 WHERE Nr = 1"));
        list = db.OpenRecordset(QStringLiteral("SELECT * FROM Lieferungen"));
        exec(f.setUp);
        // Read after the fault was set up, because the first fault itself changes the stock.
        const Tank before = tank();
        // Starts as true so that the check below proves SaveDelivery() resets it, and does not
        // merely leave it untouched.
        bool written = true;
        EXPECT_THROW(SaveDelivery(db, list, entry(QStringLiteral("50"), QStringLiteral("1,300")), DeliveryWrite::New,
                                  {true, true, 1}, written),
                     jet::Error);
        EXPECT_FALSE(written);
        // An open transaction would take in the statements that follow and make the repeat depend
        // on the failed attempt.
        EXPECT_FALSE(db.inTransaction());
        EXPECT_EQ(rowCount(QStringLiteral("Lieferungen")), 0);
        // The recordset must not keep the row it had begun to add, or the list would show a
        // delivery the table does not have.
        EXPECT_EQ(list.RecordCount(), 0);
        const Tank after = tank();
        EXPECT_EQ(after.menge, before.menge);
        EXPECT_EQ(after.wert, before.wert);
        EXPECT_EQ(after.ek, before.ek);

        // the second "&Weiter" after the fault is gone stores the delivery and its stock once
        exec(f.tearDown);
        // Uses the same recordset as the failed attempt, so it also shows that no half-finished
        // edit is left in it. The stock of 15000 means 50 l were booked once.
        save(entry(QStringLiteral("50"), QStringLiteral("1,300")), DeliveryWrite::New, true, true);
        EXPECT_EQ(rowCount(QStringLiteral("Lieferungen")), 1);
        EXPECT_EQ(list.RecordCount(), 1);
        EXPECT_EQ(tank().menge, 15000);
    }
}

// Compares the SQL text alone and needs no database. An empty entry gives an empty string, so the
// caller can tell that no condition was set.
TEST(DeliverySelection, ConditionsAsTheListQueriesThem)
{
    struct Case {
        const char* what;
        DeliveryEntry c;
        QString sql;
    };
    // Builds an entry inside the table of cases: the passed lambda fills the fields it needs, and
    // the others stay as DeliveryEntry sets them.
    auto with = [](auto fill) {
        DeliveryEntry c;
        fill(c);
        return c;
    };
    // Free text is matched with LIKE, whereas price, quantity, grade and date use an equals sign.
    // The price goes from decimal comma to point and keeps its three decimals; 01.01.2026 becomes
    // day 46023.
    const Case cases[] = {
        {"nothing filled", {}, QString()},
        {"a company with a wildcard", with([](DeliveryEntry& c) { c.firma = QStringLiteral("Brenn*"); }),
         " SELECT * FROM Lieferungen WHERE  Firma LIKE 'Brenn*'"},
        {"a price", with([](DeliveryEntry& c) { c.preis = QStringLiteral("1,500"); }),
         " SELECT * FROM Lieferungen WHERE  Preis = 1.500"},
        {"a quantity", with([](DeliveryEntry& c) { c.menge = QStringLiteral("7"); }),
         " SELECT * FROM Lieferungen WHERE  Menge = 7"},
        {"a grade", with([](DeliveryEntry& c) { c.sorte = QStringLiteral("Diesel"); }),
         " SELECT * FROM Lieferungen WHERE  Sorte = 'Diesel'"},
        {"a date as its day number", with([](DeliveryEntry& c) { c.datum = QStringLiteral("01.01.2026"); }),
         " SELECT * FROM Lieferungen WHERE  Datum = 46023"},
        {"an apostrophe", with([](DeliveryEntry& c) { c.ort = QStringLiteral("L'Aquila"); }),
         " SELECT * FROM Lieferungen WHERE  Ort LIKE 'L''Aquila'"},
        {"all in the order of the boxes", with([](DeliveryEntry& c) {
             // The boxes are filled from last to first, and the SQL still lists the texts first,
             // followed by price, quantity, grade and date.
             c.datum = QStringLiteral("02.01.2026");
             c.sorte = QStringLiteral("Super");
             c.menge = QStringLiteral("10");
             c.preis = QStringLiteral("2,000");
             c.notiz = QStringLiteral("n");
             c.email = QStringLiteral("e");
             c.telefon2 = QStringLiteral("t2");
             c.telefon1 = QStringLiteral("t1");
             c.ort = QStringLiteral("o");
             c.plz = QStringLiteral("p");
             c.strasse = QStringLiteral("s");
             c.kontakt = QStringLiteral("k");
             c.firma = QStringLiteral("f");
         }),
         " SELECT * FROM Lieferungen WHERE  Firma LIKE 'f' AND Kontakt LIKE 'k' AND Strasse LIKE 's' AND PLZ LIKE 'p'"
         " AND Ort LIKE 'o' AND Telefon1 LIKE 't1' AND Telefon2 LIKE 't2' AND Email LIKE 'e' AND Notiz LIKE 'n'"
         " AND Preis = 2.000 AND Menge = 10 AND Sorte = 'Super' AND Datum = 46024"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeliverySelectionSql(c.c), c.sql) << c.what;

    // a price or quantity handed over unchecked never reaches the SQL
    const DeliveryEntry unchecked[] = {
        with([](DeliveryEntry& c) { c.preis = QStringLiteral("1 OR 1=1"); }),
        with([](DeliveryEntry& c) { c.preis = QStringLiteral("inf"); }),
        with([](DeliveryEntry& c) { c.menge = QStringLiteral("7 OR 1=1"); }),
        with([](DeliveryEntry& c) { c.menge = QStringLiteral("1,5"); }),
    };
    // Price and quantity are put into the SQL without quotes, so whatever is not a plain number
    // has to be refused before. "inf" would pass many number parsers, and "1,5" fails because a
    // quantity is in whole litres.
    for (const DeliveryEntry& c : unchecked)
        EXPECT_THROW(DeliverySelectionSql(c), std::invalid_argument) << (c.preis + c.menge).toStdString();
}

// A fixture with a name of its own: GoogleTest does not allow TEST and TEST_F in one suite, and
// DeliverySelection is already used with TEST.
class DeliverySelectionRows : public DatabaseTest {};

// A grade is chosen from the list: its name is matched as it stands, wildcard characters and all.
TEST_F(DeliverySelectionRows, AGradeNameWithWildcardCharactersSelectsItsOwnDeliveries)
{
    // The grades come in pairs in which the first, read as a Jet pattern, would also find the
    // second: # stands for a digit, [IBC] for one of three letters and * for any text. Firma
    // repeats the grade to identify the row found.
    for (const char* grade : {"Diesel#2", "Diesel12", "AdBlue [IBC]", "AdBlue I", "Super*", "Super E10"})
        insert(QStringLiteral("Lieferungen"), {{"Firma", grade}, {"Sorte", grade}});
    for (const char* grade : {"Diesel#2", "AdBlue [IBC]", "Super*"}) {
        DeliveryEntry c;
        c.sorte = QString::fromUtf8(grade);
        jet::Recordset rs = db.OpenRecordset(DeliverySelectionSql(c));
        // With LIKE, "Super*" would return two rows, and "AdBlue [IBC]" would find "AdBlue I"
        // instead of itself.
        ASSERT_EQ(rs.RecordCount(), 1) << grade;
        EXPECT_EQ(rs.value(QStringLiteral("Firma")).toString(), QString::fromUtf8(grade));
    }
}

class DeliveryStatistics : public DatabaseTest {};

// Rows are grouped by the exact grade name, so "super" and "Super" stay apart, and rows without a
// grade share "Keine Angabe". A row missing its price still adds its litres but no value; a row
// missing its quantity adds neither.
TEST_F(DeliveryStatistics, SumsPerGradeInFirstSeenOrder)
{
    insert(QStringLiteral("Lieferungen"), {{"Firma", "a"}, {"Sorte", "super"}, {"Menge", 10}, {"Preis", 1.25}});
    insert(QStringLiteral("Lieferungen"), {{"Firma", "b"}, {"Menge", 5}, {"Preis", 2}});              // no grade
    insert(QStringLiteral("Lieferungen"), {{"Firma", "c"}, {"Sorte", "Super"}, {"Menge", 3}, {"Preis", 1}});
    insert(QStringLiteral("Lieferungen"), {{"Firma", "d"}, {"Sorte", "super"}, {"Menge", 4}});         // no price
    insert(QStringLiteral("Lieferungen"), {{"Firma", "e"}, {"Sorte", "Diesel"}, {"Preis", 9}});        // no quantity
    insert(QStringLiteral("Lieferungen"), {{"Firma", "f"}, {"Preis", 0.5}, {"Menge", 2}});             // no grade

    const auto grades = DeliveriesPerGrade(db, QStringLiteral("SELECT * FROM Lieferungen "));
    ASSERT_EQ(grades.size(), 4u);
    // super: 10 + 4 = 14 l and 10 x 1.25 = 12.50. Without a grade: 5 + 2 = 7 l and 5 x 2 + 2 x
    // 0.50 = 11. The values are in ten-thousandths, hence 125000 and 110000.
    const std::tuple<QString, qint64, qint64> expected[] = {
        {"super", 14, 125000}, {"Keine Angabe", 7, 110000}, {"Super", 3, 30000}, {"Diesel", 0, 0}};
    for (size_t i = 0; i < grades.size(); ++i) {
        EXPECT_EQ(grades[i].grade, std::get<0>(expected[i]));
        EXPECT_EQ(grades[i].litres, std::get<1>(expected[i]));
        EXPECT_EQ(grades[i].value.raw(), std::get<2>(expected[i]));
    }
    // only the selected deliveries
    const auto selected = DeliveriesPerGrade(db, QStringLiteral(" SELECT * FROM Lieferungen WHERE  Firma LIKE 'c'"));
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].grade, "Super");
    // The apostrophe inside the text ends it early and breaks the statement. The error is passed
    // on to the caller, and the statistics window turns it into a message.
    EXPECT_THROW(DeliveriesPerGrade(db, QStringLiteral("SELECT * FROM Lieferungen WHERE Ort LIKE 'L'Aquila'")), jet::Error);
}

TEST(DeliveryStatisticsLayout, RowHeightsAndClipboardText)
{
    // The header is 1.2 times the base height, a grade row 1.05 times and the total 1.1 times.
    // With 240 that makes 288, 252 and 264, and three grades give five rows.
    EXPECT_EQ(StatisticsRowHeights(240, 3), (std::vector<int>{288, 252, 252, 252, 264}));
    // halves to the even twip: 250 x 1.05 = 262.5, 230 x 1.05 = 241.5
    EXPECT_EQ(StatisticsRowHeights(250, 1)[1], 262);
    EXPECT_EQ(StatisticsRowHeights(230, 1)[1], 242);
    // Each cell is followed by a blank, the last one too, and each row ends with CR LF. A row of
    // three empty cells is therefore three blanks.
    EXPECT_EQ(StatisticsClipboardText({{"Sorte", "Menge", "Preis"}, {"", "", ""}}), "Sorte Menge Preis \r\n   \r\n");
}
