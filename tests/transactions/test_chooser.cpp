/*
 * Runs the station chooser against a small fuel database, first as a window of its own and then
 * from inside the fuelling editor. Inserted stations and tanks become grid rows in the
 * constructor, Weiter copies the current row into the window's result fields, and Abbrechen
 * empties them again. Messages are scripted before the call that shows them, because a prompt
 * waits for its answer inside that call.
 */
#include "fuel_editor_fixture.h"

#include "shell/BusyCursor.h"
#include "support/ModalCloser.h"
#include "transactions/frmTStationSelector.h"

#include <QApplication>
#include <QTableWidget>

namespace {

// Turns the grid into one "a|b|c|d" string per row, so a whole table can be compared at once. An
// unset cell would give a null item, so the chooser has to fill all four columns.
QStringList rowsOf(const frmTStationSelector& w)
{
    QStringList list;
    for (int r = 0; r < w.grdStation->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << w.grdStation->item(r, c)->text();
        list << cells.join('|');
    }
    return list;
}

} // namespace

using StationChooserTest = FuelEditorFixture;

TEST_F(StationChooserTest, OneRowPerPumpSlotWithAKnownGrade)
{
    exec("INSERT INTO Sorten (Nr, Bezeichnung) VALUES (2, 'Super')");
    exec("INSERT INTO Lager (Nr, Bezeichnung, Sorte, \"VK-Preis\") VALUES (2, NULL, 2, 1.4567), (3, 'ohne Sorte', NULL, 1), "
         "(4, 'alte Sorte', 9, 1), (5, 'ohne Preis', 1, NULL)");
    exec("UPDATE Stationen SET LagerB = 1, LagerC = 2 WHERE Nr = 1");
    // Of Nord's four slots just tank 5 gives a row: tank 3 has no grade, grade 9 of tank 4 is not
    // in Sorten, and tank 7 does not exist. Its missing price is shown as 0,000. The station
    // without a name gives no row.
    exec("INSERT INTO Stationen (Nr, Bezeichnung, LagerA, LagerB, LagerC, LagerD) VALUES "
         "(2, 'Nord', 3, 4, 7, 5), (3, NULL, 1, -1, -1, -1)");
    frmTStationSelector w;
    EXPECT_EQ(w.windowTitle(), "Quorvel 3-Stationen");
    EXPECT_EQ(rowsOf(w), (QStringList{"Hof|Tank 1|Diesel|1,239", "Hof|Tank 1|Diesel|1,239", "Hof||Super|1,457",
                                      "Nord|ohne Preis|Diesel|0,000"}));
    EXPECT_EQ(w.grdStation->currentRow(), 0);

    w.grdStation->setCurrentCell(2, 0);
    w.Weiter();
    EXPECT_EQ(w.CStation, "Hof");
    EXPECT_EQ(w.CSorte, "Super");
    // The result is the rounded price from the grid, 1.457, not the stored 1.4567.
    EXPECT_DOUBLE_EQ(w.CPreis, 1.457);

    w.Abbrechen();
    EXPECT_TRUE(w.CStation.isEmpty());
    EXPECT_EQ(w.CPreis, 0);
}

TEST_F(StationChooserTest, NoRowAnswersInvalidChoice)
{
    exec("UPDATE Stationen SET LagerA = -1");
    frmTStationSelector w;
    EXPECT_EQ(w.grdStation->rowCount(), 0);
    ScriptedPrompt prompt;
    prompt.ok("Ungültige Auswahl");
    w.Weiter();
    EXPECT_TRUE(w.CStation.isEmpty());
}

// The editor's station button takes station, grade and price of the chosen row and looks
// for the neighbours of the new grade.
TEST_F(StationChooserTest, EditorTakesTheChosenStation)
{
    addFuelling(at(9, 8), 12000, 3000);
    frmTEdit e;
    e.Mode = "N";
    e.ApplyVehicle(1, "HO-AB 1");
    e.txtDatum->setText("10.03.2024");
    e.ApplyStatus("Eigentankung");
    // ChooseStation blocks until the dialog is closed, so the choice has to be made from this
    // callback. Row 0 is current from the start, and Weiter takes it.
    ModalCloser closer([](QWidget& w) {
        auto* chooser = qobject_cast<frmTStationSelector*>(&w);
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(chooser->btnQuit->toolTip(), "Eintrag verwenden");
        chooser->Weiter();
    });
    e.ChooseStation();
    EXPECT_EQ(e.lblStation->text(), "Hof");
    EXPECT_EQ(e.LagerStation, "Hof");
    EXPECT_EQ(e.lblSorte->text(), "Diesel");
    EXPECT_EQ(e.txtPreisL->text(), "1,239");
    EXPECT_EQ(e.lblKMStandDavor->text(), "12000");
}

// A table that cannot be read: the message, a hidden grid, and only cancelling leaves.
TEST_F(StationChooserTest, UnreadableTablesLeaveOnlyCancelling)
{
    exec("DROP TABLE Sorten");
    ScriptedPrompt prompt;
    // Two windows are built below, and each reports the failed load once.
    prompt.ok("Fehler beim Laden des Fensters, Code: ").ok("Fehler beim Laden des Fensters, Code: ");
    {
        // the opener's busy pointer is the opener's to take away
        BusyCursor opener;
        frmTStationSelector w;
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    frmTStationSelector w;
    EXPECT_TRUE(w.grdStation->isHidden());
    prompt.ok("Ungültige Auswahl");
    w.Weiter();
    EXPECT_TRUE(w.CStation.isEmpty());
    EXPECT_EQ(prompt.pending(), 0u);
}
