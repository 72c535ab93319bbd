#include "fuel_editor_fixture.h"

#include "transactions/fuel_save.h"

#include <sqlite3.h>
#include <functional>
#include <vector>

using FuelSaveTest = FuelEditorFixture;

TEST_F(FuelSaveTest, NewFuellingBetweenTwoOthers)
{
    addFuelling(at(9, 8), 12000, 3000);
    const qint32 next = addFuelling(at(11, 8), 12900, 3600);
    exec("UPDATE Fuhrpark SET Verbrauch = 7.5");   // the new one 8,00 (6,67 % over), the next 9,00 (20 % over)
    auto e = newFuelling("10.03.2024", "12:00:00", "40,00", "12500");
    e->txtPreisL->setText("1,239");
    e->txtRabatt->setText("3");
    e->PriceFromPricePerLitre();
    qint32 shown = -1;
    e->ShowSavedRow = [&](qint32 nr) { shown = nr; };
    e->Weiter();
    ASSERT_EQ(e->Continue, -1);
    ASSERT_EQ(rows(), 3);
    const qint32 nr = scalar("SELECT MAX(Nr) FROM Tankdaten").toInt();
    EXPECT_EQ(shown, nr);
    EXPECT_DOUBLE_EQ(jet::toSerial(field(nr, "Datum").toDateTime()), at(10, 12));
    EXPECT_EQ(field(nr, "Menge").toInt(), 4000);
    EXPECT_EQ(field(nr, "KM-Stand").toInt(), 12500);
    EXPECT_EQ(field(nr, "KM").toInt(), 500);
    EXPECT_DOUBLE_EQ(field(nr, "Verbrauch").toDouble(), 8);
    EXPECT_DOUBLE_EQ(field(nr, "Schnitt").toDouble(), 6.67);
    EXPECT_EQ(field(nr, "#Overflow").toString(), ">");
    EXPECT_EQ(field(nr, "Station").toString(), "Hof");
    EXPECT_EQ(field(nr, "Status").toString(), "Eigentankung");
    EXPECT_EQ(field(nr, "Personal").toString(), "Meier Jan");
    EXPECT_EQ(field(nr, "PPtr").toInt(), 1);
    EXPECT_DOUBLE_EQ(field(nr, "Preis").toDouble(), 48.36);
    EXPECT_EQ(field(nr, "Rabatt").toInt(), 3);
    EXPECT_EQ(field(next, "KM").toInt(), 400);
    EXPECT_DOUBLE_EQ(field(next, "Verbrauch").toDouble(), 9);
    EXPECT_DOUBLE_EQ(field(next, "Schnitt").toDouble(), 20);
    EXPECT_EQ(field(next, "#Overflow").toString(), ">");
    EXPECT_EQ(stock(), 100000 - 4000);
}

TEST_F(FuelSaveTest, ReadingKindsAndEmptyFigures)
{
    struct Case {
        int option;
        QString reading;
        QVariant kmStand, km, verbrauch;
    };
    for (const Case& c : {Case{1, "12345", -12345, 0, 0}, Case{1, "0", -1, 0, 0}, Case{2, "", QVariant(), 0, QVariant()},
                          Case{0, "100", 100, 0, 0}}) {
        SCOPED_TRACE(c.option);
        exec("DELETE FROM Tankdaten");
        auto e = newFuelling("10.03.2024", "12:00:00", "40", c.reading);
        e->SelectOdometerOption(c.option);
        e->txtKMStand->setText(c.reading);
        ASSERT_TRUE(e->EintragErzeugen());
        const qint32 nr = scalar("SELECT MAX(Nr) FROM Tankdaten").toInt();
        EXPECT_EQ(field(nr, "KM-Stand").isNull(), c.kmStand.isNull());
        EXPECT_EQ(field(nr, "KM-Stand").toInt(), c.kmStand.toInt());
        EXPECT_EQ(field(nr, "KM").toInt(), c.km.toInt());
        EXPECT_EQ(field(nr, "Verbrauch").isNull(), c.verbrauch.isNull());
        EXPECT_TRUE(field(nr, "#Overflow").isNull());
    }
}

TEST_F(FuelSaveTest, OutsideFuellingOrNoQuantityBooksNoStock)
{
    auto e = newFuelling("10.03.2024", "12:00:00", "40", "12500");
    e->ApplyStatus("Fremdtankung");
    e->ApplyForeignGrade("Aral Diesel");
    ASSERT_TRUE(e->EintragErzeugen());
    EXPECT_EQ(stock(), 100000);
    EXPECT_TRUE(field(1, "Station").isNull());
}

// The stock follows every fuelling: it may fall below 0, and a tank without a stock keeps none.
TEST_F(FuelSaveTest, StockMayFallBelowZeroAndNullCountsAsZero)
{
    struct Case {
        QVariant before, after;
    };
    for (const Case& c : {Case{1000, -3000}, Case{QVariant(), qint64(-4000)}}) {
        SCOPED_TRACE(c.before.toString().toStdString());
        exec("DELETE FROM Tankdaten");
        exec("UPDATE Lager SET Menge = ? WHERE Nr = 1", {c.before});
        auto e = newFuelling("10.03.2024", "12:00:00", "40", "12500");
        ASSERT_TRUE(e->EintragErzeugen());
        EXPECT_EQ(rows(), 1);
        const QVariant after = scalar("SELECT Menge FROM Lager WHERE Nr = 1");
        EXPECT_EQ(after.isNull(), c.after.isNull());
        EXPECT_EQ(after.toLongLong(), c.after.toLongLong());
    }
}

// A fuelling that would take the stock below what its 32-bit field holds is refused with
// the overflow message, and neither the fuelling nor the stock is stored.
TEST_F(FuelSaveTest, AStockBeyondItsFieldIsRefused)
{
    exec("UPDATE Lager SET Menge = ? WHERE Nr = 1", {-2147483000LL});
    auto e = newFuelling("10.03.2024", "12:00:00", "40", "12500");
    ScriptedPrompt prompt;
    prompt.ok("Numerischer Feldüberlauf.");
    e->Weiter();
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(stock(), -2147483000);
}

// An outside fuelling stored with a quantity gives nothing back; made a fuelling at an own
// station, it only lowers that station's tank.
TEST_F(FuelSaveTest, OutsideFuellingTurnedIntoAnOwnOne)
{
    exec("INSERT INTO Tankdaten (Datum, Status, Sorte, Menge, \"KM-Stand\", FPtr, Fahrzeug) "
         "VALUES (?, 'Fremdtankung', 'Aral Diesel', 4000, 12500, 1, 'HO-AB 1')",
         {at(10, 12)});
    const qint32 nr = qint32(Shell::MainDatabase.lastInsertRowid());
    auto e = editFuelling(nr);
    EXPECT_EQ(e->LagerMenge, 0);
    e->ApplyStatus("Eigentankung");
    e->ApplyStation("Hof", "Diesel", 1.239);
    e->Weiter();
    ASSERT_EQ(e->Continue, -1);
    EXPECT_EQ(field(nr, "Station").toString(), "Hof");
    EXPECT_EQ(field(nr, "Sorte").toString(), "Diesel");
    EXPECT_EQ(stock(), 100000 - 4000);
}

// A following fuelling whose new consumption meets the vehicle's exactly gets no deviation
// (Null, not 0) and no mark, whatever it had before.
TEST_F(FuelSaveTest, FollowingDeviationOfZeroIsStoredAsNull)
{
    addFuelling(at(9, 8), 12000, 3000);
    const qint32 next = addFuelling(at(11, 8), 12900, 3600);   // 36 l over 400 km: 9,00
    exec("UPDATE Tankdaten SET Schnitt = 12.5, \"#Overflow\" = '>' WHERE Nr = ?", {next});
    exec("UPDATE Fuhrpark SET Verbrauch = 9");
    auto e = newFuelling("10.03.2024", "12:00:00", "40", "12500");
    e->Weiter();
    ASSERT_EQ(e->Continue, -1);
    EXPECT_DOUBLE_EQ(field(next, "Verbrauch").toDouble(), 9);
    EXPECT_TRUE(field(next, "Schnitt").isNull());
    EXPECT_TRUE(field(next, "#Overflow").isNull());
}

// A new fuelling copies the values its vehicle and its driver hold in the mirror fields; a
// value the vehicle does not have is not written.
TEST_F(FuelSaveTest, NewFuellingCopiesMirrorFields)
{
    Shell::MainDatabase.AppendField("Tankdaten", {"KostenNr", jet::FieldType::Text, 80});
    Shell::MainDatabase.AppendField("Tankdaten", {"Abteilung", jet::FieldType::Text, 80});
    Shell::MainDatabase.AppendField("Personal", {"Abteilung", jet::FieldType::Text, 80});
    exec("UPDATE Personal SET Abteilung = 'Lager'");
    auto e = newFuelling("10.03.2024", "12:00:00", "40", "12500");
    ASSERT_TRUE(e->EintragErzeugen());
    const qint32 nr = scalar("SELECT MAX(Nr) FROM Tankdaten").toInt();
    EXPECT_TRUE(field(nr, "KostenNr").isNull());
    EXPECT_EQ(field(nr, "Abteilung").toString(), "Lager");

    exec("UPDATE Fuhrpark SET KostenNr = 'K7'");
    e->txtZeit->setText("13:00:00");
    ASSERT_TRUE(e->EintragErzeugen());
    EXPECT_EQ(field(nr + 1, "KostenNr").toString(), "K7");
}

// A new fuelling opens with no reading option chosen and the reading box open; a reading typed
// there counts the kilometres and is stored with them.
TEST_F(FuelSaveTest, ReadingWithoutAnOptionIsANormalOne)
{
    addFuelling(at(9, 8), 12000, 3000);
    auto e = newFuelling("10.03.2024", "12:00:00", "40", "12500", -1);
    ASSERT_EQ(e->OdometerOption(), -1);
    ASSERT_EQ(e->lblKM->text(), "500");
    e->Weiter();
    ASSERT_EQ(e->Continue, -1);
    const qint32 nr = scalar("SELECT MAX(Nr) FROM Tankdaten").toInt();
    EXPECT_EQ(field(nr, "KM-Stand").toInt(), 12500);
    EXPECT_EQ(field(nr, "KM").toInt(), 500);

    auto empty = newFuelling("12.03.2024", "12:00:00", "40", "", -1);
    empty->Weiter();
    ASSERT_EQ(empty->Continue, -1);
    EXPECT_TRUE(field(nr + 1, "KM-Stand").isNull());
}

// A quantity the box takes but a fuelling cannot hold in hundredths of a litre is refused,
// not stored as a different one.
TEST_F(FuelSaveTest, QuantityBeyondWhatAFuellingHoldsIsRefused)
{
    auto e = newFuelling("10.03.2024", "12:00:00", "30000000", "12500");
    ScriptedPrompt prompt;
    prompt.ok("Fehler beim Erzeugen eines Eintrags, Code: Überlauf");
    e->Weiter();
    EXPECT_EQ(e->Continue, 0);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(stock(), 100000);
    EXPECT_EQ(prompt.pending(), 0u);
}

TEST_F(FuelSaveTest, FirstSlotOfTheStationThatHoldsTheGrade)
{
    exec("INSERT INTO Lager (Nr, Sorte, Menge) VALUES (2, 1, 5000), (4, 1, 5000)");
    exec("UPDATE Stationen SET LagerA = -1, LagerB = 2, LagerD = 4");
    EXPECT_EQ(FindStationTank(Shell::MainDatabase, "Hof", "Diesel"), 2);
    EXPECT_EQ(FindStationTank(Shell::MainDatabase, "hof", "diesel"), 2);
    EXPECT_FALSE(FindStationTank(Shell::MainDatabase, "Hof", "Super"));
    EXPECT_FALSE(FindStationTank(Shell::MainDatabase, "Ho'f", "Diesel"));

    ScriptedPrompt prompt;
    prompt.ok("Das Lager 'Nord' kann nicht gefunden werden");
    auto e = newFuelling("10.03.2024", "12:00:00", "40", "12500");
    e->ApplyStation("Nord", "Diesel", 1);
    EXPECT_TRUE(e->EintragErzeugen());
    EXPECT_EQ(rows(), 1);
}

// Station, grade and status names with an apostrophe are searched and booked like any other.
TEST_F(FuelSaveTest, NamesWithAnApostropheAreBookedLikeAnyOther)
{
    exec("INSERT INTO Sorten (Nr, Bezeichnung) VALUES (2, 'Bio''Diesel')");
    exec("INSERT INTO Lager (Nr, Sorte, Menge) VALUES (2, 2, 5000)");
    exec("INSERT INTO Stationen (Nr, Bezeichnung, LagerA) VALUES (2, 'Hof''s Eck', 2)");
    const qint32 earlier = addFuelling(at(9, 8), 12000, 3000, "Bio'Diesel");
    exec("UPDATE Tankdaten SET Station = 'Hof''s Eck' WHERE Nr = ?", {earlier});
    auto e = newFuelling("10.03.2024", "12:00:00", "40", "12500");
    e->ApplyStatus("Eigen'tankung");
    e->ApplyStation("Hof's Eck", "Bio'Diesel", 1.1);
    ASSERT_EQ(e->lblKM->text(), "500");
    ASSERT_TRUE(e->EintragErzeugen());
    const qint32 nr = scalar("SELECT MAX(Nr) FROM Tankdaten").toInt();
    EXPECT_EQ(field(nr, "Station").toString(), "Hof's Eck");
    EXPECT_EQ(field(nr, "Status").toString(), "Eigen'tankung");
    EXPECT_EQ(stock(2), 5000 - 4000);
    EXPECT_EQ(stock(1), 100000);
}

TEST_F(FuelSaveTest, ChangedQuantityMovesTheDifference)
{
    addFuelling(at(9, 8), 12000, 3000);
    const qint32 nr = addFuelling(at(10, 12), 12500, 4000);
    auto e = editFuelling(nr);
    EXPECT_EQ(e->LagerMenge, 4000);
    e->txtMenge->setText("45,00");
    e->UpdateConsumption();
    e->Weiter();
    ASSERT_EQ(e->Continue, -1);
    EXPECT_EQ(stock(), 100000 - 500);
    EXPECT_EQ(field(nr, "Menge").toInt(), 4500);
    EXPECT_DOUBLE_EQ(field(nr, "Verbrauch").toDouble(), 9);
    EXPECT_EQ(rows(), 2);

    // saving unchanged gives back and takes the same quantity
    auto again = editFuelling(nr);
    again->Weiter();
    EXPECT_EQ(stock(), 100000 - 500);
}

TEST_F(FuelSaveTest, MovedToAnotherStation)
{
    exec("INSERT INTO Lager (Nr, Sorte, Menge) VALUES (2, 1, 50000)");
    exec("INSERT INTO Stationen (Nr, Bezeichnung, LagerA) VALUES (2, 'Nord', 2)");
    const qint32 nr = addFuelling(at(10, 12), 12500, 4000);
    auto e = editFuelling(nr);
    e->ApplyStatus("Eigentankung");
    e->ApplyStation("Nord", "Diesel", 1.3);
    e->txtMenge->setText("42,00");
    e->Weiter();
    ASSERT_EQ(e->Continue, -1);
    EXPECT_EQ(stock(1), 100000 + 4000);
    EXPECT_EQ(stock(2), 50000 - 4200);
}

TEST_F(FuelSaveTest, ChangedVehicleRewritesMirrorFields)
{
    Shell::MainDatabase.AppendField("Tankdaten", {"KostenNr", jet::FieldType::Text, 80});
    exec("UPDATE Fuhrpark SET KostenNr = 'K1'");
    exec("INSERT INTO Fuhrpark (Nr, Kennzeichen, Verbrauch) VALUES (2, 'HO-CD 2', 8)");
    addFuelling(at(9, 8), 12000, 3000);
    const qint32 nr = addFuelling(at(10, 12), 12500, 4000);
    const qint32 oldNext = addFuelling(at(11, 8), 12900, 3600);
    exec("UPDATE Tankdaten SET KostenNr = 'K1', KM = 400 WHERE Nr = ?", {nr});
    exec("UPDATE Tankdaten SET KM = 400 WHERE Nr = ?", {oldNext});

    // the same vehicle keeps the stored mirror field
    auto same = editFuelling(nr);
    same->Weiter();
    ASSERT_EQ(same->Continue, -1);
    EXPECT_EQ(field(nr, "KostenNr").toString(), "K1");

    auto e = editFuelling(nr);
    e->ApplyVehicle(2, "HO-CD 2");
    e->txtKMStand->setText("500");
    e->UpdateKmDifferences();
    e->Weiter();
    ASSERT_EQ(e->Continue, -1);
    EXPECT_EQ(field(nr, "FPtr").toInt(), 2);
    EXPECT_EQ(field(nr, "Fahrzeug").toString(), "HO-CD 2");
    EXPECT_TRUE(field(nr, "KostenNr").isNull());
    // the old vehicle's next fuelling is measured anew against the one now before it
    EXPECT_EQ(field(oldNext, "KM").toInt(), 900);
    EXPECT_EQ(stock(), 100000);
}

// A fuelling moved to another vehicle or time leaves the fuelling that followed it at its old
// place measured anew, in the same save, against the fuelling now before it; left in place,
// its follower gets the editor's figures.
TEST_F(FuelSaveTest, MovedFuellingLeavesItsOldFollowerMeasuredAnew)
{
    exec("INSERT INTO Fuhrpark (Nr, Kennzeichen, Verbrauch) VALUES (2, 'HO-CD 2', 8)");
    const auto toVehicle2 = [](frmTEdit& e) {
        e.ApplyVehicle(2, "HO-CD 2");
        e.txtKMStand->setText("500");
        e.UpdateKmDifferences();
    };
    const QVariant none;
    struct Case {
        const char* name;
        std::function<void(frmTEdit&)> change;
        QVariant previousReading;   // of the fuelling before; invalid: none
        QVariant km, verbrauch, schnitt;
        QString mark;
    };
    const std::vector<Case> cases{
        {"another vehicle", toVehicle2, 12000, 900, 4.0, -50.0, "<"},
        {"a later time, past it",
         [](frmTEdit& e) {
             e.txtDatum->setText("12.03.2024");
             e.LoadNeighbours(false);
             e.txtKMStand->setText("13000");
             e.UpdateKmDifferences();
         },
         12000, 900, 4.0, -50.0, "<"},
        {"nothing before it any more", toVehicle2, none, none, none, none, ""},
        {"the same reading before it", toVehicle2, 12900, none, none, none, ""},
        {"left in place", [](frmTEdit&) {}, 12000, 400, 9.0, 12.5, ">"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM Tankdaten");
        if (c.previousReading.isValid())
            addFuelling(at(9, 8), c.previousReading, 3000);
        const qint32 nr = addFuelling(at(10, 12), 12500, 4000);
        const qint32 oldNext = addFuelling(at(11, 8), 12900, 3600);
        exec("UPDATE Tankdaten SET KM = 400, Verbrauch = 9, Schnitt = 12.5, \"#Overflow\" = '>' WHERE Nr = ?", {oldNext});
        auto e = editFuelling(nr);
        c.change(*e);
        e->Weiter();
        ASSERT_EQ(e->Continue, -1);
        const auto expectStored = [&](const char* name, const QVariant& expected) {
            const QVariant stored = field(oldNext, name);
            if (expected.isValid())
                EXPECT_DOUBLE_EQ(stored.toDouble(), expected.toDouble()) << name;
            else
                EXPECT_TRUE(stored.isNull()) << name << " " << stored.toString().toStdString();
        };
        expectStored("KM", c.km);
        expectStored("Verbrauch", c.verbrauch);
        expectStored("Schnitt", c.schnitt);
        EXPECT_EQ(field(oldNext, "#Overflow").toString(), c.mark);
    }
}

// A day the month does not have is refused when the fuelling is saved, naming the date:
// nothing is stored and no stock booked, where it would have been stored as 03.03.2026.
TEST_F(FuelSaveTest, ImpossibleDateIsRefused)
{
    auto e = newFuelling("31.02.2026", "12:00:00", "40,00", "12500");
    ScriptedPrompt prompt;
    prompt.ok("Das Datum 31.02.2026 gibt es nicht: der Monat hat nur 28 Tage");
    e->Weiter();
    EXPECT_EQ(e->Continue, 0);
    EXPECT_EQ(prompt.shown().size(), 1u);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(stock(), 100000);

    e->txtDatum->setText("28.02.2026");
    e->Weiter();
    EXPECT_EQ(e->Continue, -1);
    EXPECT_EQ(rows(), 1);
}

// A following fuelling deleted by someone else after the neighbour search: the fuelling is
// stored, the user is told, and the stock still follows the saved quantity.
TEST_F(FuelSaveTest, VanishedFollowingFuellingStillBooksTheStock)
{
    addFuelling(at(9, 8), 12000, 3000);
    const qint32 next = addFuelling(at(11, 8), 12900, 3600);
    auto e = newFuelling("10.03.2024", "12:00:00", "40", "12500");
    ASSERT_TRUE(e->CheckChanges());
    ASSERT_EQ(e->NachfolgeNr, next);
    exec("DELETE FROM Tankdaten WHERE Nr = ?", {next});
    ScriptedPrompt prompt;
    prompt.ok("Nachfolgende Tankung kann nicht gefunden werden");
    EXPECT_TRUE(e->EintragErzeugen());
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(stock(), 100000 - 4000);
}

// A failing booking takes the whole save back; the repeated save stores exactly one row and
// books the stock once.
TEST_F(FuelSaveTest, FailedSaveIsRolledBackAndCanBeRepeated)
{
    addFuelling(at(9, 8), 12000, 3000);
    const qint32 next = addFuelling(at(11, 8), 12900, 3600);
    exec("CREATE TRIGGER lager_kaputt BEFORE UPDATE ON Lager BEGIN SELECT RAISE(ABORT, 'Lager gesperrt'); END");
    auto e = newFuelling("10.03.2024", "12:00:00", "40", "12500");
    ScriptedPrompt prompt;
    prompt.ok("Fehler beim Erzeugen eines Eintrags, Code: ");
    e->Weiter();
    EXPECT_EQ(e->Continue, 0);
    EXPECT_EQ(rows(), 2);
    EXPECT_TRUE(field(next, "KM").isNull());
    EXPECT_EQ(stock(), 100000);

    exec("DROP TRIGGER lager_kaputt");
    e->Weiter();
    EXPECT_EQ(e->Continue, -1);
    EXPECT_EQ(rows(), 3);
    EXPECT_EQ(field(next, "KM").toInt(), 400);
    EXPECT_EQ(stock(), 100000 - 4000);

    // the same for a changed fuelling: the old quantity goes back only once
    const qint32 nr = scalar("SELECT MAX(Nr) FROM Tankdaten").toInt();
    exec("CREATE TRIGGER lager_kaputt AFTER UPDATE ON Lager WHEN NEW.Menge < OLD.Menge "
         "BEGIN SELECT RAISE(ABORT, 'Lager gesperrt'); END");
    auto edit = editFuelling(nr);
    edit->txtMenge->setText("50,00");
    prompt.ok("Fehler beim Bearbeiten eines Eintrags, Code: ");
    edit->Weiter();
    EXPECT_EQ(edit->Continue, 0);
    EXPECT_EQ(field(nr, "Menge").toInt(), 4000);
    EXPECT_EQ(stock(), 100000 - 4000);
    exec("DROP TRIGGER lager_kaputt");
    edit->Weiter();
    EXPECT_EQ(edit->Continue, -1);
    EXPECT_EQ(stock(), 100000 - 5000);
    EXPECT_EQ(prompt.pending(), 0u);
}

// Another user's save holds the database: the save fails with its message instead of
// ending the program, and succeeds once the database is free again.
TEST_F(FuelSaveTest, DatabaseHeldByAnotherUserIsAFailedSave)
{
    sqlite3_busy_timeout(Shell::MainDatabase.handle(), 0);
    jet::Database other = jet::Database::open(dir.file("Quorvel.MDB"));
    other.BeginTrans();
    auto e = newFuelling("10.03.2024", "12:00:00", "40", "12500");
    ScriptedPrompt prompt;
    prompt.ok("Fehler beim Erzeugen eines Eintrags, Code: ");
    e->Weiter();
    EXPECT_EQ(e->Continue, 0);
    EXPECT_EQ(prompt.pending(), 0u);

    other.Rollback();
    other.Close();
    e->Weiter();
    EXPECT_EQ(e->Continue, -1);
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(stock(), 100000 - 4000);
}

// "Nicht angeben" takes the reading away from a changed fuelling; a fuelling stored
// without one keeps what it had.
TEST_F(FuelSaveTest, NoReadingClearsTheReadingOfAChangedFuelling)
{
    struct Case {
        QVariant stored, saved;
    };
    for (const Case& c : {Case{12500, 0}, Case{-52000, 0}, Case{0, 0}, Case{QVariant(), QVariant()}}) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        exec("DELETE FROM Tankdaten");
        const qint32 nr = addFuelling(at(10, 12), c.stored, 4000);
        auto e = editFuelling(nr);
        e->SelectOdometerOption(2);
        e->Weiter();
        ASSERT_EQ(e->Continue, -1);
        EXPECT_EQ(field(nr, "KM-Stand").isNull(), c.saved.isNull());
        EXPECT_EQ(field(nr, "KM-Stand").toInt(), c.saved.toInt());
        EXPECT_EQ(editFuelling(nr)->OdometerOption(), 2);
    }
}

TEST(FuelDeviation, ComparedAsTheShownTwoDecimalFigure)
{
    const VehicleNominal vehicle{8.0, 10.0};
    const ConsumptionDeviation onTheLimit = DeviationOf("8,80", vehicle); // 10,00 % exactly as shown
    ASSERT_FALSE(onTheLimit.text.isEmpty());
    EXPECT_DOUBLE_EQ(onTheLimit.percent, 10.0);
    EXPECT_EQ(onTheLimit.mark, "");
    EXPECT_EQ(DeviationOf("8,81", vehicle).mark, ">");
    EXPECT_EQ(DeviationOf("7,20", vehicle).mark, "");
    EXPECT_EQ(DeviationOf("7,19", vehicle).mark, "<");
    EXPECT_TRUE(DeviationOf("8,00", VehicleNominal{QVariant(), 10.0}).text.isEmpty());
}

// The fetch stores the amount in ten-thousandths and may store a price per litre with more
// decimals than the boxes show: a changed fuelling whose boxes still read as the row filled
// them keeps those values whole; a typed or emptied one is stored as the box reads.
TEST_F(FuelSaveTest, UntouchedAmountPriceAndDiscountKeepTheirStoredValues)
{
    struct Case {
        const char* name;
        QVariant rabatt;   // as stored
        std::function<void(frmTEdit&)> change;
        double preis, preisL;
        QVariant rabattSaved;
    };
    const std::vector<Case> cases = {
        {"saved unchanged", 2, [](frmTEdit&) {}, 45.6104, 1.5871, 2},
        {"no discount stored", QVariant(), [](frmTEdit&) {}, 45.6104, 1.5871, QVariant()},
        {"another box changed",
         2,
         [](frmTEdit& e) {
             e.txtMenge->setText("29,00");
             e.UpdateConsumption();
         },
         45.6104, 1.5871, 2},
        {"typed",
         2,
         [](frmTEdit& e) {
             e.txtPreis->setText("45,6");
             e.txtPreisL->setText("1,6");
             e.txtRabatt->setText("3");
         },
         45.6, 1.6, 3},
        {"emptied",
         2,
         [](frmTEdit& e) {
             e.txtPreis->clear();
             e.txtPreisL->clear();
             e.txtRabatt->clear();
         },
         0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM Tankdaten");
        const qint32 nr = addFuelling(at(10, 12), 12500, 2874);
        exec("UPDATE Tankdaten SET Preis = 45.6104, [Preis/L] = 1.5871, Rabatt = ? WHERE Nr = ?", {c.rabatt, nr});
        ScriptedPrompt prompt;
        auto e = editFuelling(nr);
        EXPECT_EQ(e->txtPreis->text(), "45,61");
        EXPECT_EQ(e->txtPreisL->text(), "1,587");
        c.change(*e);
        e->Weiter();
        ASSERT_EQ(e->Continue, -1);
        EXPECT_DOUBLE_EQ(field(nr, "Preis").toDouble(), c.preis);
        EXPECT_DOUBLE_EQ(field(nr, "Preis/L").toDouble(), c.preisL);
        EXPECT_EQ(field(nr, "Rabatt").isNull(), c.rabattSaved.isNull());
        EXPECT_EQ(field(nr, "Rabatt").toInt(), c.rabattSaved.toInt());
    }
}

// A takeover's reading is the first of a new odometer and as a rule lower than the old
// one's: the fuelling is saved, changed or new, without kilometres measured back to the old
// odometer, and the following fuelling counts its kilometres from it.
TEST_F(FuelSaveTest, TakeoverBelowTheOldOdometerIsSaved)
{
    struct Case {
        const char* name;
        bool stored;   // opened from the list, else entered as a new one
    };
    for (const Case& c : {Case{"saved unchanged", true}, Case{"entered", false}}) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM Tankdaten");
        addFuelling(at(9, 8), 137097, 3000);
        const qint32 next = addFuelling(at(11, 8), 522, 4000);
        qint32 nr = c.stored ? addFuelling(at(10, 12), -22, 2600) : -1;
        ScriptedPrompt prompt;
        auto e = c.stored ? editFuelling(nr) : newFuelling("10.03.2024", "12:00:00", "26,00", "22", 1);
        EXPECT_EQ(e->OdometerOption(), 1);
        EXPECT_EQ(e->txtKMStand->text(), "22");
        EXPECT_EQ(e->lblKM->text(), "");
        EXPECT_EQ(e->lblKMDanach->text(), "500");
        e->Weiter();
        ASSERT_EQ(e->Continue, -1);
        if (!c.stored)
            nr = scalar("SELECT MAX(Nr) FROM Tankdaten").toInt();
        EXPECT_EQ(field(nr, "KM-Stand").toInt(), -22);
        EXPECT_EQ(field(nr, "KM").toInt(), 0);
        EXPECT_EQ(field(next, "KM").toInt(), 500);
        EXPECT_DOUBLE_EQ(field(next, "Verbrauch").toDouble(), 8);
        EXPECT_EQ(rows(), 3);
    }
}
