#include "fuel_editor_fixture.h"
#include "platform/Calendar.h"
#include "transactions/frmTBEdit.h"
#include "transactions/fuel_save.h"
#include "support/ModalCloser.h"
#include "support/ScriptedPrompt.h"
#include "transactions/frmTankDaten.h"

#include <QItemSelectionModel>
#include <functional>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

namespace {

// The fixture's installation in the operation mode ATM: Tankdaten and Fuhrpark carry the
// card-payment field, vehicle 1 pays by card. Station Hof also draws Diesel from tank 2
// (slot D) and Super from tank 3 (slot B).
class AtmSaveTest : public FuelEditorFixture {
protected:
    void SetUp() override
    {
        FuelEditorFixture::SetUp();
        exec("UPDATE Daten SET OperationMode = 'ATM'");
        UpgradeDatabaseSchema(Shell::MainDatabase);
        exec("INSERT INTO Sorten (Nr, Bezeichnung) VALUES (2, 'Super')");
        exec("INSERT INTO Lager (Nr, Bezeichnung, Sorte, Menge) VALUES (2, 'Tank 2', 1, 50000), (3, 'Tank 3', 2, 80000)");
        exec("UPDATE Stationen SET LagerB = 3, LagerD = 2 WHERE Nr = 1");
        exec("UPDATE Fuhrpark SET \"BK-Bezahlung\" = -1 WHERE Nr = 1");
        exec("INSERT INTO Fuhrpark (Nr, Kennzeichen) VALUES (2, 'HO-CD 2')");
    }

    std::unique_ptr<frmTBEdit> newAtmFuelling(const QString& menge, const QString& sorte = "Diesel")
    {
        auto e = std::make_unique<frmTBEdit>();
        e->Mode = "N";
        Shell::RowFieldNames = QStringList{QString()};
        Shell::RowFieldValues = QStringList{QString()};
        e->SetTextFields();
        e->txtDatum->setText("10.03.2024");
        e->txtZeit->setText("12:00:00");
        e->ApplyVehicle(1, "HO-AB 1");
        e->ApplyStatus("SystemHOF");
        e->ApplyStation("Hof", sorte, 1.239);
        e->txtMenge->setText(menge);
        e->LoadNeighbours(false);
        return e;
    }

    // The editor on a stored row, as the list hands it over.
    std::unique_ptr<frmTBEdit> editAtm(qint32 nr)
    {
        editFuelling(nr);   // fills RowFieldNames / RowFieldValues
        auto e = std::make_unique<frmTBEdit>();
        e->Mode = "E";
        e->SetTextFields();
        e->LoadNeighbours(true);
        return e;
    }
};

TEST_F(AtmSaveTest, NewFuellingTakesTheStockOfTheFirstSlotAndTheVehiclesCardFlag)
{
    auto e = newAtmFuelling("12,5");
    ASSERT_TRUE(e->CheckChanges());
    ASSERT_TRUE(e->EintragErzeugen());
    const qint32 nr = scalar("SELECT MAX(Nr) FROM Tankdaten").toInt();
    EXPECT_EQ(field(nr, "Menge").toInt(), 1250);
    EXPECT_EQ(field(nr, "FPtr").toInt(), 1);
    EXPECT_EQ(field(nr, "BK-Bezahlung").toInt(), -1);
    EXPECT_TRUE(field(nr, "#Overflow").isNull());
    EXPECT_TRUE(field(nr, "KM-Stand").isNull());
    // slot A and slot D both hold Diesel: the first slot is charged
    EXPECT_EQ(stock(1), 100000 - 1250);
    EXPECT_EQ(stock(2), 50000);
}

TEST_F(AtmSaveTest, TheEarlierOfTwoSlotsWithTheGradeIsCharged)
{
    exec("UPDATE Stationen SET LagerA = -1 WHERE Nr = 1");   // Diesel now on D only ...
    exec("UPDATE Lager SET Sorte = 1 WHERE Nr = 3");          // ... and on B
    auto e = newAtmFuelling("10");
    ASSERT_TRUE(e->EintragErzeugen());
    EXPECT_EQ(stock(3), 80000 - 1000);
    EXPECT_EQ(stock(2), 50000);
}

TEST_F(AtmSaveTest, ChangedFuellingKeepsDriverAndReadingAndMovesTheStock)
{
    exec("INSERT INTO Tankdaten (Datum, Station, Status, Sorte, Menge, \"KM-Stand\", FPtr, PPtr, Fahrzeug, "
         "\"BK-Bezahlung\") VALUES (?, 'Hof', 'SystemHOF', 'Diesel', 4000, -52000, 1, 7, 'HO-AB 1', 0)",
         {at(9, 8)});
    const qint32 nr = qint32(Shell::MainDatabase.lastInsertRowid());
    auto e = editAtm(nr);
    EXPECT_TRUE(e->txtKMStand->isHidden());
    e->ApplyStation("Hof", "Super", 1.5);
    e->txtMenge->setText("30,00");
    ASSERT_TRUE(e->CheckChanges());
    ASSERT_TRUE(e->EintragBearbeiten());
    EXPECT_EQ(field(nr, "KM-Stand").toInt(), -52000);
    EXPECT_EQ(field(nr, "PPtr").toInt(), 7);
    EXPECT_EQ(field(nr, "Sorte").toString(), "Super");
    EXPECT_EQ(field(nr, "BK-Bezahlung").toInt(), 0);   // same vehicle: the stored flag stays
    EXPECT_EQ(stock(1), 100000 + 4000);
    EXPECT_EQ(stock(3), 80000 - 3000);

    // an unchanged save gives back and takes the same: the stock stays
    auto again = editAtm(nr);
    ASSERT_TRUE(again->EintragBearbeiten());
    EXPECT_EQ(stock(3), 80000 - 3000);
    // another vehicle brings its card flag along
    auto other = editAtm(nr);
    other->ApplyVehicle(2, "HO-CD 2");
    ASSERT_TRUE(other->EintragBearbeiten());
    EXPECT_TRUE(field(nr, "BK-Bezahlung").isNull());
}

// A fuelling of the standard mode shows neither its driver nor its reading here, and the
// readings of its neighbours give no state texts, hints or figures.
TEST_F(AtmSaveTest, DriverReadingAndFiguresStayOutOfSight)
{
    addFuelling(at(8, 8), 0, 3000);
    exec("INSERT INTO Tankdaten (Datum, Station, Status, Sorte, Menge, \"KM-Stand\", FPtr, PPtr, Fahrzeug, KM, "
         "Verbrauch) VALUES (?, 'Hof', 'SystemHOF', 'Diesel', 4000, 52000, 1, 7, 'HO-AB 1', 500, 8)",
         {at(9, 8)});
    const qint32 nr = qint32(Shell::MainDatabase.lastInsertRowid());
    addFuelling(at(11, 8), -1000, 3600);
    auto e = editAtm(nr);
    for (QWidget* w : std::initializer_list<QWidget*>{e->lblPersonal, e->lblPNr, e->btnPNr, e->txtKMStand, e->optKM[0],
                                                      e->optKM[1], e->optKM[2], e->lblKM, e->lblVerbrauch, e->lblSchnitt,
                                                      e->lblUeberlauf, e->lblLast, e->lblKMDanach, e->lblVerbrauchDanach}) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(w->isHidden());
    }
    EXPECT_TRUE(e->txtKMStand->text().isEmpty());
    EXPECT_TRUE(e->lblPNr->text().isEmpty());
    EXPECT_EQ(e->lblDavor->text(), "");
    EXPECT_EQ(e->lblDatumDavor->text(), "08.03.2024 08:00:00");
    EXPECT_EQ(e->lblDanach->text(), "");
    EXPECT_EQ(e->lblMengeDanach->text(), "36,00");
    EXPECT_TRUE(e->lblKMStandDavor->text().isEmpty());
    EXPECT_TRUE(e->lblKMStandDanach->text().isEmpty());
    ASSERT_TRUE(e->EintragBearbeiten());
    EXPECT_EQ(field(nr, "KM-Stand").toInt(), 52000);
    EXPECT_EQ(field(nr, "PPtr").toInt(), 7);
    EXPECT_EQ(field(nr, "KM").toInt(), 500);
}

TEST_F(AtmSaveTest, VanishedFollowingFuellingIsReportedAndTheStockStillBooked)
{
    const qint32 following = addFuelling(at(11, 8), QVariant(), 2000);
    auto e = newAtmFuelling("10");
    ASSERT_EQ(e->NachfolgeNr, following);
    exec("DELETE FROM Tankdaten WHERE Nr = ?", {following});
    ScriptedPrompt prompt;
    prompt.ok("Nachfolgende Tankung kann nicht gefunden werden");
    EXPECT_TRUE(e->EintragErzeugen());
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(stock(1), 100000 - 1000);
}

TEST_F(AtmSaveTest, FailingSaveLeavesNothingBehind)
{
    // the stock booking, the last step, is refused by the database
    exec("CREATE TRIGGER refuse BEFORE UPDATE ON Lager BEGIN SELECT RAISE(ABORT, 'gesperrt'); END");
    auto e = newAtmFuelling("10");
    ScriptedPrompt prompt;
    prompt.ok("Fehler beim Erzeugen eines Eintrags, Code: ");
    EXPECT_FALSE(e->EintragErzeugen());
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(stock(1), 100000);

    // a change refused the same way keeps the stored fuelling and both tanks as they were
    exec("INSERT INTO Tankdaten (Datum, Station, Status, Sorte, Menge, FPtr, Fahrzeug) "
         "VALUES (?, 'Hof', 'SystemHOF', 'Diesel', 4000, 1, 'HO-AB 1')",
         {at(9, 8)});
    const qint32 nr = qint32(Shell::MainDatabase.lastInsertRowid());
    auto changed = editAtm(nr);
    changed->ApplyStation("Hof", "Super", 1.5);
    changed->txtMenge->setText("30,00");
    prompt.ok("Fehler beim Bearbeiten eines Eintrags, Code: ");
    EXPECT_FALSE(changed->EintragBearbeiten());
    EXPECT_EQ(field(nr, "Menge").toInt(), 4000);
    EXPECT_EQ(field(nr, "Sorte").toString(), "Diesel");
    EXPECT_EQ(stock(1), 100000);
    EXPECT_EQ(stock(3), 80000);
    EXPECT_EQ(prompt.pending(), 0u);
}

// What a save does to the tank of the station beyond the plain case, without a warning.
TEST_F(AtmSaveTest, StockOfTheTank)
{
    struct Case {
        const char* name;
        const char* prepare;                                  // run on the database first
        std::function<std::unique_ptr<frmTBEdit>()> editor;   // the editor with the user's entries
        QVariant stock;                                       // of tank 1 afterwards
        QVariant station;                                     // of the saved fuelling
    };
    const Case cases[] = {
        {"a tank whose stock was never set counts from 0", "UPDATE Lager SET Menge = NULL WHERE Nr = 1",
         [this] { return newAtmFuelling("10"); }, -1000, "Hof"},
        {"a stock smaller than the quantity becomes negative", "UPDATE Lager SET Menge = 500 WHERE Nr = 1",
         [this] { return newAtmFuelling("10"); }, -500, "Hof"},
        {"an outside fuelling books nothing", nullptr,
         [this] {
             auto e = newAtmFuelling("10");
             e->ApplyStatus("Fremdtankung");
             e->ApplyForeignGrade("Aral Diesel");
             return e;
         },
         100000, QVariant()},
        {"a quantity of 0 books nothing", nullptr, [this] { return newAtmFuelling("0"); }, 100000, "Hof"},
        {"a fuelling loaded without a station gives nothing back and takes from the station now set",
         "INSERT INTO Tankdaten (Nr, Datum, Status, Sorte, Menge, FPtr, Fahrzeug) "
         "VALUES (50, 45361.5, 'SystemHOF', 'Diesel', 4000, 1, 'HO-AB 1')",
         [this] {
             auto e = editAtm(50);
             EXPECT_EQ(e->LagerMenge, 0);
             e->ApplyStation("Hof", "Diesel", 1.239);
             return e;
         },
         100000 - 4000, "Hof"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("DELETE FROM Tankdaten");
        exec("UPDATE Lager SET Menge = 100000 WHERE Nr = 1");
        if (c.prepare)
            exec(c.prepare);
        auto e = c.editor();
        ScriptedPrompt prompt;   // fails on any message
        ASSERT_TRUE(e->EintragNr >= 0 ? e->EintragBearbeiten() : e->EintragErzeugen());
        const QVariant left = scalar("SELECT Menge FROM Lager WHERE Nr = 1");
        EXPECT_EQ(left.isNull(), c.stock.isNull());
        EXPECT_EQ(left.toLongLong(), c.stock.toLongLong());
        const qint32 nr = scalar("SELECT MAX(Nr) FROM Tankdaten").toInt();
        EXPECT_EQ(field(nr, "Station").isNull(), c.station.isNull());
        EXPECT_EQ(field(nr, "Station").toString(), c.station.toString());
    }
}

// A mirror field that the vehicle leaves empty keeps the default of a new fuelling, and
// empties the field of a changed fuelling that moves to that vehicle.
TEST_F(AtmSaveTest, EmptyMirrorFieldOfTheVehicle)
{
    exec("ALTER TABLE Tankdaten ADD COLUMN KostenNr TEXT DEFAULT 'offen'");
    exec("UPDATE Fuhrpark SET KostenNr = NULL");
    auto e = newAtmFuelling("10");
    ASSERT_TRUE(e->EintragErzeugen());
    const qint32 nr = scalar("SELECT MAX(Nr) FROM Tankdaten").toInt();
    EXPECT_EQ(field(nr, "KostenNr").toString(), "offen");
    EXPECT_EQ(field(nr, "BK-Bezahlung").toInt(), -1);

    auto changed = editAtm(nr);
    changed->ApplyVehicle(2, "HO-CD 2");
    ASSERT_TRUE(changed->EintragBearbeiten());
    EXPECT_TRUE(field(nr, "KostenNr").isNull());
    EXPECT_TRUE(field(nr, "BK-Bezahlung").isNull());
}

TEST_F(AtmSaveTest, StationWithoutATankOfTheGradeSavesAndWarns)
{
    exec("INSERT INTO Sorten (Nr, Bezeichnung) VALUES (3, 'AdBlue')");
    auto e = newAtmFuelling("10", "AdBlue");
    ScriptedPrompt prompt;
    prompt.ok("Das Lager 'Hof' kann nicht gefunden werden");
    EXPECT_TRUE(e->EintragErzeugen());
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(stock(1), 100000);
}

TEST_F(AtmSaveTest, RequiredFieldsInOrder)
{
    auto e = newAtmFuelling("10");
    ScriptedPrompt prompt;
    e->txtDatum->setText("   ");
    prompt.ok("Das Feld 'Datum' muß ausgefüllt werden");
    EXPECT_FALSE(e->CheckChanges());
    EXPECT_TRUE(e->txtDatum->text().isEmpty());
    e->txtDatum->setText("10.03.2024");
    e->lblStatus->clear();
    prompt.ok("Das Feld 'Status' muß ausgefüllt werden");
    EXPECT_FALSE(e->CheckChanges());
    e->lblStatus->setText("Eigentankung");
    EXPECT_TRUE(e->CheckChanges());   // no odometer reading is asked for
    EXPECT_EQ(prompt.pending(), 0u);
}

// "&Weiter" runs this window's checks and neighbour search before its save.
TEST_F(AtmSaveTest, WeiterChecksSearchesAndSaves)
{
    const qint32 following = addFuelling(at(11, 8), 13000, 2000);
    auto e = newAtmFuelling("10");
    e->lblStatus->clear();
    ScriptedPrompt prompt;
    prompt.ok("Das Feld 'Status' muß ausgefüllt werden");
    e->Weiter();
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(e->Continue, 0);

    e->ApplyStatus("SystemHOF");
    e->lblSorte->setText("Diesel");
    e->NachfolgeNr = -1;   // found again by the search before the save
    e->Weiter();
    EXPECT_EQ(e->Continue, -1);
    EXPECT_EQ(e->NachfolgeNr, following);
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(stock(1), 100000 - 1000);
    EXPECT_EQ(prompt.pending(), 0u);
}

// A missing grade sends the focus to the chooser that supplies it.
TEST_F(AtmSaveTest, MissingGradeFocusesItsChooser)
{
    for (const char* status : {"SystemHOF", "Fremdtankung"}) {
        SCOPED_TRACE(status);
        auto e = newAtmFuelling("10");
        e->show();
        e->ApplyStatus(status);
        e->lblSorte->clear();
        ScriptedPrompt prompt;
        prompt.ok("Das Feld 'Sorte' muß ausgefüllt werden");
        EXPECT_FALSE(e->CheckChanges());
        ASSERT_TRUE(e->focusWidget());
        EXPECT_EQ(e->focusWidget()->objectName(), QString(status) == "Fremdtankung" ? "btnSorte" : "btnStation");
    }
}

// Opened from the fuelling list of the mode ATM, the card-terminal editor takes the row
// over, saves the change with its stock booking and leaves the row highlighted.
TEST_F(AtmSaveTest, ChangedFromTheFuellingList)
{
    ScratchIni ini;
    Shell::ActiveOperationMode = "ATM";
    const double today = std::floor(DaySerialFromDate(Calendar::Today()));
    const qint32 nr = addFuelling(today - 2 + 0.5, QVariant(), 4000);
    const qint32 next = addFuelling(today - 1 + 0.5, QVariant(), 3600);
    ScriptedPrompt prompt;
    auto list = std::make_unique<frmTankDaten>();
    list->show();
    list->CreateWindowContent();
    list->ShowSavedFuelling(nr);
    {
        ModalCloser closer([next](QWidget& w) {
            auto* e = qobject_cast<frmTBEdit*>(&w);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->txtMenge->text(), "40,00");
            EXPECT_EQ(e->lblFahrzeug->text(), "HO-AB 1");
            EXPECT_EQ(e->NachfolgeNr, next);
            e->txtMenge->setText("30,00");
            e->Weiter();
            EXPECT_EQ(e->Continue, -1);
        });
        list->btnEdit_Click();
    }
    Shell::ActiveOperationMode.clear();
    EXPECT_EQ(field(nr, "Menge").toInt(), 3000);
    EXPECT_EQ(stock(1), 100000 + 1000);
    EXPECT_EQ(list->datDaten->recordset().value("Nr").toInt(), nr);
    EXPECT_EQ(list->grdDaten->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(prompt.pending(), 0u);
    list->close();
}

} // namespace

// After an outside grade was chosen the card-terminal editor leaves the focus on the grade
// button; the standard editor moves it on.
TEST(AtmEditorWindow, OutsideGradeLeavesTheFocusOnTheGradeButton)
{
    frmTBEdit atm;
    frmTEdit standard;
    for (frmTEdit* e : {static_cast<frmTEdit*>(&atm), &standard}) {
        SCOPED_TRACE(e->objectName().toStdString());
        e->show();
        e->ApplyStatus("Fremdtankung");
        e->btnSorte->setFocus();
        e->ApplyForeignGrade("Aral Diesel");
        EXPECT_EQ(e->lblSorte->text(), "Aral Diesel");
        ASSERT_TRUE(e->focusWidget());
        EXPECT_EQ(e->focusWidget()->objectName(), e == &atm ? "btnSorte" : "txtDummy");
    }
}

TEST(AtmEditorWindow, NegativeDiscountOnlyAtTheCardTerminals)
{
    ScriptedPrompt prompt;
    frmTBEdit atm;
    atm.txtRabatt->setText("-3");
    EXPECT_TRUE(atm.LeaveField(atm.txtRabatt));
    EXPECT_TRUE(prompt.shown().empty());

    // a negative discount raises the computed amount
    atm.txtMenge->setText("40,00");
    atm.txtPreisL->setText("1,239");
    atm.PriceFromPricePerLitre();
    EXPECT_EQ(atm.txtPreis->text(), "50,76");

    frmTEdit standard;
    standard.txtRabatt->setText("-3");
    prompt.ok("Eingabe außerhalb des erlaubten Bereichs");
    EXPECT_FALSE(standard.LeaveField(standard.txtRabatt));
    EXPECT_EQ(prompt.pending(), 0u);
}
