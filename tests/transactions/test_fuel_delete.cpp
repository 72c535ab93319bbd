#include "fuel_fixture.h"
#include "shell/list_model.h"
#include "support/ModalCloser.h"
#include "transactions/frmTLagerSelect.h"
#include "transactions/fuel_delete.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <sqlite3.h>

namespace {

// Shares one vehicle, two grades and three tanks between the cases. The chooser built by choose()
// writes into chooserLines and chooserCalls, so a case can check both whether the user was asked
// and what was offered.
class FuelDelete : public FuelFixture {
protected:
    void SetUp() override
    {
        FuelFixture::SetUp();
        // 8 is the normal consumption in l/100 km and 10 the tolerance in percent, so a fuelling
        // is marked once it lies above 8.8 or below 7.2.
        db.Execute("INSERT INTO Fuhrpark (Kennzeichen, Verbrauch, Toleranz) VALUES ('M-AB 1', 8, 10)");
        vehicle = int(db.lastInsertRowid());
        db.Execute("INSERT INTO Sorten (Nr, Bezeichnung) VALUES (1, 'Diesel'), (2, 'Super')");
        // Quantities are in hundredths of a litre, so 100000 is 1000 l. Tanks 1 and 2 hold the
        // same grade, which gives the chooser something to choose between; tank 2 has no name and
        // tank 3 holds the other grade, to show how lines are built and filtered.
        db.Execute("INSERT INTO Lager (Bezeichnung, Sorte, Menge) VALUES ('Nord', 1, 100000), (NULL, 1, 5000), "
                   "('Süd', 2, 7000)");
    }

    // Opens the list over all fuellings in date order, standing on the fuelling `nr`.
    void openListAt(int nr)
    {
        list.setColumns({{"Nr", "Nr"}, {"Menge", "Menge"}});
        list.setRecordset(db.OpenRecordset("SELECT Tankdaten.* FROM Tankdaten ORDER BY Tankdaten.Datum "));
        // FindFirst leaves the recordset on the matching row, and that current row is the one
        // DeleteTankEntry deletes. ASSERT_TRUE returns without a value, so this helper has to stay
        // void.
        ASSERT_TRUE(list.recordset().FindFirst([nr](const jet::Recordset& r) { return r.value("Nr").toInt() == nr; }));
    }

    int count() { return db.scalar("SELECT COUNT(*) FROM Tankdaten").toInt(); }
    // A Null stock reads as 0 here, so a case that must tell the two apart has to query the column
    // itself.
    double stock(int tank) { return db.scalar("SELECT Menge FROM Lager WHERE Nr = ?", {tank}).toDouble(); }

    // A chooser that records its lines and answers with a tank.
    TankChooser choose(qint32 answer)
    {
        // The lambda captures the fixture, so the chooser must not be used after the test has
        // ended. Passing -1 plays a user who picks no tank.
        return [this, answer](const QStringList& lines) {
            chooserLines = lines;
            ++chooserCalls;
            return answer;
        };
    }

    int vehicle = 0;
    ListModel list;
    QStringList chooserLines;
    int chooserCalls = 0;
};

TEST_F(FuelDelete, MiddleFuellingRemeasuresTheFollowingOne)
{
    const int first = fuelling(at(1, 3, 2024), vehicle, "Diesel", 4000, 10000, "Fremdtankung");
    const int middle = fuelling(at(2, 3, 2024), vehicle, "Diesel", 4500, 10500, "Fremdtankung");
    const int last = fuelling(at(3, 3, 2024), vehicle, "Diesel", 8100, 10900, "Fremdtankung");
    // Lies between the deleted fuelling and the last one in time. If the grade were ignored, the
    // last one would be measured from 10600 and get 300 km instead of 900.
    const int super = fuelling(at(2, 3, 2024, 13), vehicle, "Super", 3000, 10600, "Fremdtankung");   // another grade
    openListAt(middle);
    ScriptedPrompt prompt;

    ASSERT_TRUE(DeleteTankEntry(db, list, choose(1)));
    EXPECT_EQ(count(), 3);
    EXPECT_TRUE(field(middle, "Nr").isNull());
    // With the middle reading gone the distance runs from the first fuelling: 10900 - 10000 = 900.
    // Before the delete it would have been 10900 - 10500 = 400.
    EXPECT_EQ(field(last, "KM").toInt(), 900);
    EXPECT_DOUBLE_EQ(field(last, "Verbrauch").toDouble(), 9.0);     // 81 l / 900 km
    // The deviation in percent: (9 - 8) / 8 * 100 = 12.5, which is above the tolerance of 10 and
    // so gives the mark ">".
    EXPECT_DOUBLE_EQ(field(last, "Schnitt").toDouble(), 12.5);      // 9 against 8 l / 100 km
    EXPECT_EQ(field(last, "#Overflow").toString(), ">");
    EXPECT_EQ(chooserCalls, 0);                                      // an outside fuelling
    EXPECT_EQ(list.rowCount(), 3);
    // the list lost the deleted row and shows the following one with its new figures
    std::vector<int> listed;
    for (int row = 0; row < list.rowCount(); ++row)
        listed.push_back(list.fieldValue(row, "Nr").toInt());
    EXPECT_EQ(listed, std::vector<int>({first, super, last}));
    EXPECT_EQ(list.fieldValue(2, "KM").toInt(), 900);
    EXPECT_EQ(list.fieldValue(2, "#Overflow").toString(), ">");
}

TEST_F(FuelDelete, WithoutVehicleOrDateNoFollowingFuellingIsSought)
{
    // Vehicle 0 stands for no vehicle. Although no later fuelling exists, the question about the
    // last fuelling is not expected, because without a vehicle there is no neighbour to look for.
    const int noVehicle = fuelling(at(1, 3, 2024), 0, "Diesel", 4000, 10000, "Fremdtankung");
    openListAt(noVehicle);
    ScriptedPrompt prompt;   // no question
    EXPECT_TRUE(DeleteTankEntry(db, list, choose(-1)));
    EXPECT_EQ(count(), 0);
}

TEST_F(FuelDelete, NewestFuellingAsksWhetherItIsTheLastOne)
{
    fuelling(at(1, 3, 2024), vehicle, "Diesel", 4000, 10000, "Fremdtankung");
    const int newest = fuelling(at(2, 3, 2024), vehicle, "Diesel", 4000, 10500, "Fremdtankung");

    openListAt(newest);
    {
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Cancel, "Nachbartankung kann nicht gefunden werden");
        // Cancelling must leave the row in place and no transaction open. The list also stays on
        // the same row, since the second attempt below runs without reopening it.
        EXPECT_FALSE(DeleteTankEntry(db, list, choose(-1)));
        EXPECT_EQ(count(), 2);
        EXPECT_FALSE(db.inTransaction());
    }
    {
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Ok, "Ist es die letzte Tankung zu diesem Fahrzeug und mit dieser Sorte?");
        EXPECT_TRUE(DeleteTankEntry(db, list, choose(-1)));
        EXPECT_EQ(count(), 1);
    }
}

TEST_F(FuelDelete, RefusedWhenTheFollowingFuellingWouldHaveNoKilometres)
{
    fuelling(at(1, 3, 2024), vehicle, "Diesel", 4000, 10000);
    const int middle = fuelling(at(2, 3, 2024), vehicle, "Diesel", 4000, 10500);
    // The same reading as the first fuelling: once the middle one is gone the distance would be
    // 10000 - 10000 = 0, and the delete has to be refused.
    const int last = fuelling(at(3, 3, 2024), vehicle, "Diesel", 4000, 10000);
    // 77 matches no distance between these readings, so finding it again afterwards shows that the
    // refused delete did not write to the following row.
    db.Execute("UPDATE Tankdaten SET KM = 77 WHERE Nr = ?", {last});
    openListAt(middle);
    ScriptedPrompt prompt;
    prompt.ok("Der Eintrag kann nicht gelöscht werden, da sonst die Nachbartankung Null Kilometer beinhalten "
              "würde.\rEditieren Sie die betroffenen Einträge oder, wenn mehrere Einträge gelöscht werden sollen,\r"
              "beginnen Sie mit dem neuesten Eintrag");
    EXPECT_FALSE(DeleteTankEntry(db, list, choose(1)));
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(field(last, "KM").toInt(), 77);
    EXPECT_EQ(prompt.shown().at(0).icon, Prompt::Icon::Warning);
}

TEST_F(FuelDelete, FollowingFuellingWithoutReadingGetsNoKilometres)
{
    fuelling(at(1, 3, 2024), vehicle, "Diesel", 4000, 10000);
    const int middle = fuelling(at(2, 3, 2024), vehicle, "Diesel", 4000, 10500);
    const int last = fuelling(at(3, 3, 2024), vehicle, "Diesel", 4000, QVariant());
    // Old figures are planted so that the checks below prove they are cleared, not merely that
    // they were never set.
    db.Execute("UPDATE Tankdaten SET KM = 400, Verbrauch = 10, Schnitt = 25, [#Overflow] = '>' WHERE Nr = ?", {last});
    openListAt(middle);
    ScriptedPrompt prompt;
    ASSERT_TRUE(DeleteTankEntry(db, list, choose(-1)));
    // toInt gives 0 for Null as well, so this accepts either a stored 0 or an empty field.
    EXPECT_EQ(field(last, "KM").toInt(), 0);
    EXPECT_EQ(field(last, "Verbrauch").toDouble(), 0.0);
    EXPECT_TRUE(field(last, "#Overflow").isNull());
}

TEST_F(FuelDelete, OwnFuellingOffersTheTanksOfItsGrade)
{
    const int own = fuelling(at(1, 3, 2024), 0, "Diesel", 4523, 0, "Eigentankung");
    openListAt(own);
    ScriptedPrompt prompt;
    ASSERT_TRUE(DeleteTankEntry(db, list, choose(2)));
    // Only tanks of the fuelling's grade are offered: tank 3 holds "Super" and is missing. A line
    // is the number, two spaces and the name; a tank without a name shows its number alone.
    EXPECT_EQ(chooserLines, QStringList({"1  Nord", "2"}));
    EXPECT_DOUBLE_EQ(stock(2), 5000 + 4523);
    EXPECT_DOUBLE_EQ(stock(1), 100000);
    EXPECT_EQ(count(), 0);
}

// A tank whose stock was never set (Null) counts from 0 when fuel is given back, as in every
// other booking; the other tanks take the quantity as ever.
TEST_F(FuelDelete, TankWithoutStockCountsFromZero)
{
    db.Execute("UPDATE Lager SET Menge = NULL WHERE Nr = 2");
    const int own = fuelling(at(1, 3, 2024), 0, "Diesel", 4523, 0, "Eigentankung");
    openListAt(own);
    ScriptedPrompt prompt;
    ASSERT_TRUE(DeleteTankEntry(db, list, choose(2)));
    EXPECT_EQ(chooserCalls, 1);
    EXPECT_EQ(count(), 0);
    // In SQL, Null plus a quantity is Null again, so a plain addition would lose the returned
    // fuel. The column is read directly and must hold exactly the returned 4523.
    EXPECT_EQ(db.scalar("SELECT Menge FROM Lager WHERE Nr = 2").toLongLong(), 4523);
    EXPECT_DOUBLE_EQ(stock(1), 100000);
}

TEST_F(FuelDelete, CancelledChooserOrNoTankReturnsNothing)
{
    const int fetched = fuelling(at(1, 3, 2024), 0, "Diesel", 1000, 0, "System Nord");
    const int otherGrade = fuelling(at(2, 3, 2024), 0, "Normal", 1000, 0, "System Nord");
    ScriptedPrompt prompt;
    openListAt(fetched);
    // Declining to name a tank does not stop the delete: the fuelling goes, and the stock stays as
    // it was.
    ASSERT_TRUE(DeleteTankEntry(db, list, choose(-1)));
    EXPECT_EQ(chooserCalls, 1);
    openListAt(otherGrade);
    ASSERT_TRUE(DeleteTankEntry(db, list, choose(1)));
    EXPECT_EQ(chooserCalls, 1);   // no tank holds "Normal"
    EXPECT_DOUBLE_EQ(stock(1), 100000);
    EXPECT_DOUBLE_EQ(stock(2), 5000);
    EXPECT_EQ(count(), 0);
}

// The tank chooser waits for the user before anything is written: meanwhile another
// workstation books a fuelling of the same vehicle, and the delete measures the following
// fuelling against what is there when it writes.
TEST_F(FuelDelete, NoQuestionWaitsInsideTheWriteTransaction)
{
    fuelling(at(1, 3, 2024), vehicle, "Diesel", 4000, 10000);
    const int middle = fuelling(at(2, 3, 2024), vehicle, "Diesel", 4500, 10500);
    const int last = fuelling(at(3, 3, 2024), vehicle, "Diesel", 8100, 10900);
    openListAt(middle);
    // A second connection to the same database file plays the other workstation. It can write only
    // while the first connection holds no write lock, which is what this case is about.
    jet::Database other = jet::Database::open(dbPath);
    sqlite3_busy_timeout(other.handle(), 0);   // "gesperrt" at once, not after a wait
    int booked = -1;
    const TankChooser chooser = [&](const QStringList&) {
        ++chooserCalls;
        EXPECT_FALSE(db.inTransaction());
        try {
            other.Execute("INSERT INTO Tankdaten (Datum, Status, Sorte, Menge, [KM-Stand], FPtr) "
                          "VALUES (?, 'Fremdtankung', 'Diesel', 2800, 10700, ?)",
                          {at(2, 3, 2024, 18), vehicle});
            // A failed booking is caught and reported here, so that the exception does not travel
            // through DeleteTankEntry and blur the result. ADD_FAILURE fits in this lambda,
            // whereas ASSERT macros would need one that returns void.
            booked = int(other.lastInsertRowid());
        } catch (const jet::Error& e) {
            ADD_FAILURE() << "the other workstation could not book: " << e.description().toStdString();
        }
        return 1;
    };
    ScriptedPrompt prompt;
    ASSERT_TRUE(DeleteTankEntry(db, list, chooser));
    EXPECT_EQ(chooserCalls, 1);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_TRUE(field(middle, "Nr").isNull());
    EXPECT_DOUBLE_EQ(stock(1), 100000 + 4500);
    ASSERT_GT(booked, 0);
    // Booked between the deleted fuelling and the last one while the chooser was open, it has
    // become the direct follower: 10700 - 10000 = 700 km, and 28 l over 700 km gives 4.0. A
    // neighbour looked up before the question and not again would miss it.
    EXPECT_EQ(field(booked, "KM").toInt(), 700);                  // now follows the deleted one
    EXPECT_DOUBLE_EQ(field(booked, "Verbrauch").toDouble(), 4.0);
    EXPECT_TRUE(field(last, "KM").isNull());                      // no longer its follower
    other.Close();
}

// The last fuelling's question comes before the transaction too, and a following fuelling that
// turns up meanwhile is measured all the same.
TEST_F(FuelDelete, LastFuellingQuestionComesBeforeTheTransaction)
{
    fuelling(at(1, 3, 2024), vehicle, "Diesel", 4000, 10000);
    const int newest = fuelling(at(2, 3, 2024), vehicle, "Diesel", 4500, 10500, "Fremdtankung");
    openListAt(newest);
    int later = -1;
    int asked = 0;
    // A handler of its own replaces the scripted prompt because it must act during the question:
    // it inserts the later fuelling before answering Ok.
    const Prompt::Handler previous = Prompt::setHandler([&](const Prompt::Request& r) {
        ++asked;
        EXPECT_TRUE(r.text.startsWith("Nachbartankung kann nicht gefunden werden\r")) << r.text.toStdString();
        EXPECT_FALSE(db.inTransaction());
        later = fuelling(at(3, 3, 2024), vehicle, "Diesel", 8100, 10900, "Fremdtankung");
        return Prompt::Answer::Ok;
    });
    const bool deleted = DeleteTankEntry(db, list, choose(-1));
    // Restored before the first ASSERT. A failing ASSERT leaves the test at once, and the
    // installed handler would then refer to local variables that no longer exist.
    Prompt::setHandler(previous);
    ASSERT_TRUE(deleted);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(field(newest, "Nr").isNull());
    ASSERT_GT(later, 0);
    // Measured from the fuelling before the deleted one, 10900 - 10000 = 900, although this row
    // did not exist when the delete began.
    EXPECT_EQ(field(later, "KM").toInt(), 900);
}

TEST_F(FuelDelete, AFailureRollsEverythingBack)
{
    fuelling(at(1, 3, 2024), vehicle, "Diesel", 4000, 10000);
    const int middle = fuelling(at(2, 3, 2024), vehicle, "Diesel", 4500, 10500);
    const int last = fuelling(at(3, 3, 2024), vehicle, "Diesel", 8100, 10900);
    // the tank cannot take the fuel back
    db.Execute("CREATE TRIGGER LagerGesperrt BEFORE UPDATE ON Lager BEGIN SELECT RAISE(ABORT, 'gesperrt'); END");
    openListAt(middle);
    ScriptedPrompt prompt;
    EXPECT_THROW(DeleteTankEntry(db, list, choose(1)), jet::Error);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(field(middle, "Menge").toInt(), 4500);
    EXPECT_TRUE(field(last, "KM").isNull());
    EXPECT_DOUBLE_EQ(stock(1), 100000);
}

TEST_F(FuelDelete, FollowingFuellingOutsideTheListIsRemeasuredAndTheListedOneDeleted)
{
    fuelling(at(1, 3, 2024), vehicle, "Diesel", 4000, 10000, "Fremdtankung");
    const int middle = fuelling(at(2, 3, 2024), vehicle, "Diesel", 4500, 10500, "Fremdtankung");
    const int last = fuelling(at(3, 3, 2024), vehicle, "Diesel", 8100, 10900, "Fremdtankung");
    // a date range that ends before the following fuelling
    list.setColumns({{"Nr", "Nr"}});
    // The upper limit is midnight of the third day, so the last fuelling is in the table but not
    // in the list.
    list.setRecordset(db.OpenRecordset(QStringLiteral("SELECT Tankdaten.* FROM Tankdaten WHERE Datum < %1 ORDER BY Tankdaten.Datum ")
                                           .arg(at(3, 3, 2024, 0))));
    ASSERT_EQ(list.rowCount(), 2);
    // In date order the last listed row is the middle fuelling, the one to delete.
    list.recordset().MoveLast();
    ScriptedPrompt prompt;
    ASSERT_TRUE(DeleteTankEntry(db, list, choose(-1)));
    EXPECT_TRUE(field(middle, "Nr").isNull());
    EXPECT_FALSE(field(last, "Nr").isNull());
    EXPECT_EQ(field(last, "KM").toInt(), 900);
    EXPECT_EQ(list.rowCount(), 1);
}

TEST_F(FuelDelete, FuelGoesBackOnlyFromOwnFuellingsWithFuelAndGrade)
{
    // One fuelling and what its deletion does to tank 1. The status, quantity and grade decide
    // whether the chooser appears at all; the chosen number then decides whether any stock
    // changes.
    struct ReturnCase {
        const char* status;
        int quantity;
        const char* grade;
        qint32 chosen;        // the chooser's answer
        bool offered;
        double stockOfTank1;  // afterwards
    };
    const std::vector<ReturnCase> cases{
        {"System Nord", 1000, "Diesel", 1, true, 101000},
        {"Manuell aus System", 1000, "Diesel", 1, true, 101000},
        {"Eigentankung", 1, "Diesel", 1, true, 100001},
        {"Eigentankung", 1000, "Diesel", 99, true, 100000},   // the tank is gone meanwhile
        {"eigentankung", 1000, "Diesel", 1, false, 100000},   // letter case counts
        {"Fremdtankung", 1000, "Diesel", 1, false, 100000},
        {"Eigentankung", 0, "Diesel", 1, false, 100000},
        {"Eigentankung", 1000, "", 1, false, 100000},
    };
    ScriptedPrompt prompt;
    for (const auto& c : cases) {
        // Stock and call counter start afresh for each case, so the expected values do not depend
        // on the order of the table.
        db.Execute("UPDATE Lager SET Menge = 100000 WHERE Nr = 1");
        chooserCalls = 0;
        const int nr = fuelling(at(1, 3, 2024), 0, c.grade, c.quantity, 0, c.status);
        openListAt(nr);
        ASSERT_TRUE(DeleteTankEntry(db, list, choose(c.chosen))) << c.status;
        EXPECT_EQ(chooserCalls, c.offered ? 1 : 0) << c.status << " " << c.quantity;
        EXPECT_DOUBLE_EQ(stock(1), c.stockOfTank1) << c.status << " " << c.quantity;
        EXPECT_EQ(count(), 0) << c.status;
    }
}

TEST_F(FuelDelete, FollowingFuellingMeasuredAgainstTheOneBefore)
{
    // Readings before and after the deleted fuelling, with the figures expected for the following
    // one. A negative reading marks a takeover: as the previous reading its amount counts, so
    // -10000 works like 10000, while -1 means that no reading is known.
    struct MeasureCase {
        const char* name;
        QVariant previousReading;   // invalid: no fuelling before
        QVariant nextReading;       // invalid: no following fuelling
        QVariant nextQuantity;
        short result;
        int km;
        double consumption;
        QString mark;
    };
    using N = NeighbourConsumption;
    // Two kinds of empty: an invalid QVariant means that the row is not inserted at all, while a
    // typed null is valid and inserts a row whose field is Null. The isValid checks in the loop
    // rely on this difference.
    const QVariant none;
    const QVariant null = QVariant(QMetaType::fromType<int>());
    // Consumption is quantity over kilometres, 8100 / 900 = 9.0, because hundredths of a litre per
    // km equal litres per 100 km. At 8.8 the deviation is 10 percent, though binary arithmetic
    // yields slightly more than 10, and no mark may appear. NoKilometres is expected only where
    // both readings are known and the distance is zero or negative; a missing reading gives Done
    // with 0 km.
    const std::vector<MeasureCase> cases{
        {"two readings", 10000, 10900, 8100, N::Done, 900, 9.0, ">"},
        {"within tolerance", 10000, 11000, 8500, N::Done, 1000, 8.5, ""},
        {"below tolerance", 10000, 11000, 5000, N::Done, 1000, 5.0, "<"},
        {"deviation shown equal to the tolerance", 10000, 11000, 8800, N::Done, 1000, 8.8, ""},
        {"previous takeover reading", -10000, 10900, 8100, N::Done, 900, 9.0, ">"},
        {"previous takeover without reading", -1, 10900, 8100, N::Done, 0, 0, ""},
        {"previous without reading", null, 10900, 8100, N::Done, 0, 0, ""},
        {"no fuelling before", none, 10900, 8100, N::Done, 0, 0, ""},
        {"following takeover", 10000, -11000, 8100, N::Done, 0, 0, ""},
        {"following without quantity", 10000, 10900, null, N::Done, 900, 0, ""},
        {"same reading", 10000, 10000, 8100, N::NoKilometres, 0, 0, ""},
        {"lower reading", 10000, 9000, 8100, N::NoKilometres, 0, 0, ""},
        {"no following fuelling", 10000, none, none, N::Done, 0, 0, ""},
    };
    for (const auto& c : cases) {
        db.Execute("DELETE FROM Tankdaten");
        if (c.previousReading.isValid())
            fuelling(at(1, 3, 2024), vehicle, "Diesel", 4000, c.previousReading);
        // Stays in the table during the calculation, which must pass over it: counting its 10500
        // would give 400 km instead of 900 in the first case.
        fuelling(at(2, 3, 2024), vehicle, "Diesel", 4000, 10500);   // the one deleted
        int next = -1;
        if (c.nextReading.isValid())
            next = fuelling(at(3, 3, 2024), vehicle, "Diesel", 0, c.nextReading);
        // The quantity is set in a second step, which lets a case store Null in it.
        if (next > 0)
            db.Execute("UPDATE Tankdaten SET Menge = ? WHERE Nr = ?", {c.nextQuantity, next});
        const N n = ComputeNeighbourConsumption(db, at(2, 3, 2024), vehicle, "Diesel");
        EXPECT_EQ(n.result, c.result) << c.name;
        // next keeps -1 when no following fuelling was inserted, and nextNr has to report the same
        // value.
        EXPECT_EQ(n.nextNr, next) << c.name;
        EXPECT_EQ(n.km, c.km) << c.name;
        EXPECT_DOUBLE_EQ(n.consumption, c.consumption) << c.name;
        EXPECT_EQ(n.overflowMark, c.mark) << c.name;
    }
}

// A tolerance of 0 or none is no tolerance: the following fuelling gets its deviation, no mark.
TEST_F(FuelDelete, AToleranceOfZeroOrNoneMarksNothing)
{
    for (const QVariant& tolerance : {QVariant(0.0), QVariant(QMetaType::fromType<double>())}) {
        db.Execute("DELETE FROM Tankdaten");
        db.Execute("UPDATE Fuhrpark SET Toleranz = ? WHERE Nr = ?", {tolerance, vehicle});
        fuelling(at(1, 3, 2024), vehicle, "Diesel", 4000, 10000);
        fuelling(at(2, 3, 2024), vehicle, "Diesel", 4000, 10500);
        fuelling(at(3, 3, 2024), vehicle, "Diesel", 8100, 10900);
        const NeighbourConsumption n = ComputeNeighbourConsumption(db, at(2, 3, 2024), vehicle, "Diesel");
        EXPECT_EQ(n.result, NeighbourConsumption::Done);
        EXPECT_DOUBLE_EQ(n.deviation, 12.5);
        // The deviation of 12.5 would exceed a limit of 0, so an empty mark shows that 0 is read
        // as no limit.
        EXPECT_EQ(n.overflowMark, "");
    }
}

// ---- The tank chooser ------------------------------------------------------------------

TEST(TankChooser, ConfirmsTheNumberAtTheStartOfTheLine)
{
    // A number of two digits and a line without a name: the whole leading number counts, not its
    // first digit, and nothing has to follow it.
    for (const auto& [line, nr] : std::vector<std::pair<QString, int>>{{"12  Diesel Hof", 12}, {"7", 7}}) {
        frmTLagerSelect chooser;
        chooser.lstLager->addItems({"3  Nord", line});
        // Row 1 is selected so that taking the first line by mistake would give 3.
        chooser.lstLager->setCurrentRow(1);
        chooser.btnQuit_Click();
        EXPECT_EQ(chooser.Continue, nr);
        EXPECT_EQ(chooser.result(), QDialog::Accepted);
    }
}

TEST(TankChooser, WithoutASelectionOnlyCancellingLeaves)
{
    ScriptedPrompt prompt;
    prompt.ok("Ungültige Auswahl");
    frmTLagerSelect chooser;
    EXPECT_EQ(chooser.windowTitle(), "Quorvel 3-Lagerauswahl");
    // exec blocks until the dialog closes, so the clicks are queued beforehand and run inside its
    // event loop.
    QTimer::singleShot(0, [&] {
        chooser.btnQuit->click();   // nothing selected: a warning, and the window stays
        EXPECT_TRUE(chooser.isVisible());
        QTest::keyClick(&chooser, Qt::Key_Escape);
    });
    chooser.exec();
    EXPECT_EQ(chooser.Continue, -1);
    EXPECT_EQ(prompt.shown().size(), 1u);
}

TEST(TankChooser, CloseBoxAfterAnEarlierChoiceIsNoChoice)
{
    const QStringList lines{"4  Nord"};
    ModalCloser closer;   // closes the chooser as its close box would
    EXPECT_EQ(ChooseTankForReturn(lines), -1);
    EXPECT_EQ(closer.count(), 1);

    frmTLagerSelect chooser;
    chooser.lstLager->addItems(lines);
    chooser.lstLager->setCurrentRow(0);
    chooser.btnQuit_Click();
    // Confirms that the dialog holds a real choice before it is opened again; otherwise the -1 at
    // the end would prove nothing.
    ASSERT_EQ(chooser.Continue, 4);
    QTimer::singleShot(0, [&] { chooser.close(); });
    chooser.exec();
    // The 4 from the earlier confirmation must not survive, or closing the window would return
    // fuel to a tank the user did not choose this time.
    EXPECT_EQ(chooser.Continue, -1);
}

} // namespace
