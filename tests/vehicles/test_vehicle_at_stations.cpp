// The vehicle editor and the vehicle list against three simulated stations over ptys.
#include "vehicle_fixture.h"
#include "link/fleet_sync.h"
#include "link/station_records.h"
#include "shell/shell_state.h"

namespace {
// The record of vehicle 26 as the editor below sends it: code 123456, MaxMenge 500,
// KM-Stand 1500, upper limit 2000, no slot, all groups.
QString record(const QString& km = "000005DC") { return "0001E24001F4" + km + "000007D000FF0001"; }
const QString kId = "0001A0A3";
} // namespace

class VehicleAtStations : public VehicleFixture {
protected:
    void SetUp() override
    {
        VehicleFixture::SetUp();
        openStations(3);
    }
    // A new vehicle 26 typed into the editor.
    frmFEdit& typeNew()
    {
        exec("INSERT INTO sqlite_sequence (name, seq) SELECT 'Fuhrpark', 25 WHERE NOT EXISTS "
             "(SELECT 1 FROM sqlite_sequence WHERE name = 'Fuhrpark')");
        exec("UPDATE sqlite_sequence SET seq = 25 WHERE name = 'Fuhrpark'");
        openList();
        frmFEdit& e = openEditor("N");
        e.txtKennzeichen->setText("M-A 26");
        e.txtCode->setText("123456");
        e.txtMenge->setText("500");
        e.txtKMStand->setText("1500");
        e.txtOLimit->setText("2000");
        return e;
    }
    void storeVehicle26(const QString& km = "000005DC")
    {
        addVehicle(26, "M-A 26", {{"Code", 123456}, {"MaxMenge", 500}, {"KM-Stand", 1500}, {"KM-OLimit", 2000},
                                  {"Gruppe", 255}, {"Sorte", 0}, {"Sperre", 0}});
        for (StationSimulator* s : stations) {
            s->terminal().vehicles[kId] = record(km);
            s->terminal().vehicleOdometers[kId] = 1500;
        }
    }
    static QVariant field(const QString& name) { return scalar(QStringLiteral("SELECT [%1] FROM Fuhrpark WHERE Nr = 26").arg(name)); }
};

// Stored first, then sent; a station in use changes nothing in the table.
TEST_F(VehicleAtStations, NewVehicleStaysStoredAlthoughAStationRefuses)
{
    frmFEdit& e = typeNew();
    second.terminal().busy = true;
    // the row is committed before the first station hears of it
    QStringList committedAtSend;
    stations[0]->onCommand = [this, &committedAtSend, record = stations[0]->onCommand](const QString& c) {
        record(c);
        if (body(c).startsWith(QLatin1String("F0")))
            committedAtSend << committedScalar("SELECT COUNT(*) FROM Fuhrpark WHERE Kennzeichen = 'M-A 26'").toString();
    };
    ScriptedPrompt prompt;
    prompt.ok("Die Station ist in Verwendung, Funktion nicht durchgeführt");
    e.Weiter();
    EXPECT_EQ(committedAtSend, QStringList{"1"});
    EXPECT_EQ(e.Continue, -1);
    EXPECT_FALSE(e.isVisible());
    EXPECT_EQ(rowCount("Fuhrpark"), 1);
    EXPECT_EQ(field("KM-Stand").toInt(), 1500);
    EXPECT_EQ(field("Gruppe").toInt(), 255);
    EXPECT_TRUE(field("Sorte").isNull() || field("Sorte").toInt() == 0);
    EXPECT_EQ(sequence, (QStringList{"1:J0", "2:J0", "3:J0", "1:F0" + kId + record(), "1:X7", "2:F0" + kId + record()}));
    EXPECT_EQ(list->HighlightNr, 26);
    EXPECT_EQ(list->lblRecords->text(), "00000");   // the list refreshes its count after the editor
    EXPECT_TRUE(e.lblMessage->isHidden());
}

// "3" (no memory) at the first station; the row stays, nothing more is sent.
TEST_F(VehicleAtStations, NoFreeMemory)
{
    frmFEdit& e = typeNew();
    first.terminal().vehicleCapacity = 0;
    ScriptedPrompt prompt;
    prompt.ok("Im Gerät ist kein freier Speicherplatz mehr verfügbar");
    e.Weiter();
    EXPECT_EQ(e.Continue, -1);
    EXPECT_EQ(rowCount("Fuhrpark"), 1);
    EXPECT_EQ(first.terminal().checksumRenewals, 0);
    EXPECT_TRUE(second.terminal().vehicles.empty());
}

// The empty reading of the option "KM-Stand" reaches the stations as 1 while the table keeps
// 0 and the box stays empty, also when the first try was refused.
TEST_F(VehicleAtStations, EmptyReadingIsSentAsOneAndStoredAsZero)
{
    storeVehicle26();
    openList();
    frmFEdit& e = openEditor("E");
    e.txtKMStand->clear();
    second.terminal().busy = true;
    {
        ScriptedPrompt prompt;
        prompt.ok("Die Station ist in Verwendung, Funktion nicht durchgeführt");
        e.Weiter();
    }
    EXPECT_EQ(e.Continue, 0);
    EXPECT_TRUE(e.isVisible());
    EXPECT_EQ(e.txtKMStand->text(), "");
    EXPECT_TRUE(e.optKM[0]->isChecked());
    EXPECT_EQ(field("KM-Stand").toInt(), 1500);       // nothing stored
    EXPECT_EQ(first.terminal().vehicles[kId], record("00000001"));   // the first station holds it
    EXPECT_EQ(second.terminal().vehicles[kId], record());
    second.terminal().busy = false;
    e.Weiter();
    EXPECT_EQ(e.Continue, 2);
    EXPECT_EQ(field("KM-Stand").toInt(), 0);
    EXPECT_EQ(third.terminal().vehicles[kId], record("00000001"));
}

// A change with no grade box checked stores Sorte 0 (64 with hours), as the stations get it.
TEST_F(VehicleAtStations, NoGradeCheckedStoresNoSlot)
{
    storeVehicle26();
    exec("UPDATE Fuhrpark SET Sorte = 5 WHERE Nr = 26");
    openList();
    frmFEdit& e = openEditor("E");
    ASSERT_EQ(e.SlotBits(), 0);   // no station has a tank: every grade box empty and off
    e.optKMH[1]->setChecked(true);
    e.Weiter();
    EXPECT_EQ(e.Continue, 2);
    EXPECT_EQ(field("Sorte").toInt(), 64);
    EXPECT_EQ(first.terminal().vehicles[kId].mid(28, 6), "00FF40");   // no slot, all groups, Mode 64
}

// Only the note changed: stored without station traffic (1); forced: sent (2).
TEST_F(VehicleAtStations, NoteOnlyAndForced)
{
    storeVehicle26();
    openList();
    frmFEdit& e = openEditor("E");
    e.txtNotiz->setText("neu");
    const qsizetype before = sequence.size();
    e.Weiter();
    EXPECT_EQ(e.Continue, 1);
    EXPECT_EQ(sequence.size(), before);
    EXPECT_EQ(field("Notiz").toString(), "neu");
    frmFEdit& f = openEditor("E");
    f.chkForce->setChecked(true);
    f.Weiter();
    EXPECT_EQ(f.Continue, 2);
    EXPECT_EQ(sequence.mid(before), (QStringList{"1:J0", "2:J0", "3:J0", "1:F1" + kId + record(), "1:X7",
                                                 "2:F1" + kId + record(), "2:X7", "3:F1" + kId + record(), "3:X7"}));
}

// A change the table refuses (a user column's declared size) reaches no station: the stations
// and the table keep the vehicle as it was, and the editor stays open.
TEST_F(VehicleAtStations, ChangeRefusedByTheTableIsSentNowhere)
{
    exec("ALTER TABLE Fuhrpark ADD COLUMN Farbe VARCHAR(5)");
    storeVehicle26();
    openList();
    frmFEdit& e = openEditor("E");
    ASSERT_EQ(e.txtFeld.size(), 1);
    e.txtCode->setText("99");
    e.txtFeld[0]->setText("dunkelblau");
    const qsizetype before = sequence.size();
    ScriptedPrompt prompt;
    prompt.ok("Fehler beim Bearbeiten eines Eintrags, Code: Das Feld ist zu klein");
    e.Weiter();
    EXPECT_EQ(e.Continue, 0);
    EXPECT_TRUE(e.isVisible());
    EXPECT_EQ(sequence.mid(before), QStringList());
    for (StationSimulator* s : stations)
        EXPECT_EQ(s->terminal().vehicles[kId], record());
    EXPECT_EQ(field("Code").toInt(), 123456);
    EXPECT_TRUE(field("Farbe").isNull());
    EXPECT_EQ(list->datDaten->recordset().value("Code").toInt(), 123456);
    EXPECT_FALSE(Shell::MainDatabase.inTransaction());
    // with a value that fits, the same change goes to the stations and into the table
    e.txtFeld[0]->setText("blau");
    e.Weiter();
    EXPECT_EQ(e.Continue, 2);
    EXPECT_EQ(field("Code").toInt(), 99);
    EXPECT_EQ(field("Farbe").toString(), "blau");
    EXPECT_NE(first.terminal().vehicles[kId], record());
}

// "2" to a change: Yes goes on without X7 there, No stores nothing.
TEST_F(VehicleAtStations, UnknownAtAStation)
{
    storeVehicle26();
    second.terminal().vehicles.clear();
    openList();
    frmFEdit& e = openEditor("E");
    e.txtCode->setText("99");
    {
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::No, "Dieser Eintrag konnte im Gerät nicht gefunden werden. Trotzdem Weiter?");
        e.Weiter();
    }
    EXPECT_EQ(e.Continue, 0);
    EXPECT_EQ(field("Code").toInt(), 123456);
    EXPECT_EQ(third.terminal().vehicles[kId], record());
    const qsizetype before = sequence.size();
    {
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Yes, "Dieser Eintrag konnte im Gerät nicht gefunden werden. Trotzdem Weiter?");
        e.Weiter();
    }
    EXPECT_EQ(e.Continue, 2);
    EXPECT_EQ(field("Code").toInt(), 99);
    EXPECT_FALSE(sequence.mid(before).contains("2:X7"));
    EXPECT_TRUE(sequence.mid(before).contains("3:X7"));
}

// No active station; an inactive station between active ones is skipped.
TEST_F(VehicleAtStations, ActiveStationsOnly)
{
    storeVehicle26();
    openList();
    frmFEdit& e = openEditor("E");
    e.chkSperre->setChecked(true);
    Link::InterfaceTable[1].Aktiv = false;
    e.Weiter();
    EXPECT_EQ(e.Continue, 2);
    for (const QString& c : sequence)
        EXPECT_FALSE(c.startsWith("2:")) << c.toStdString();
    EXPECT_EQ(field("Sperre").toInt(), -1);

    for (StationLink& s : Link::InterfaceTable)
        s.Aktiv = false;
    frmFEdit& f = openEditor("E");
    f.chkSperre->setChecked(false);
    ScriptedPrompt prompt;
    prompt.ok("Funktion abgebrochen, da keine Station aktiviert ist");
    f.Weiter();
    EXPECT_EQ(f.Continue, 0);
    EXPECT_EQ(field("Sperre").toInt(), -1);
}

TEST_F(VehicleAtStations, ConnectionModeOneOpensAndClosesTheLinks)
{
    storeVehicle26();
    CloseAllConnections();
    Shell::LinkSetup.ConnectionMode = 1;
    openList();
    const auto allClosed = [] {
        for (const StationLink& s : Link::InterfaceTable)
            if (s.IsOpen)
                return false;
        return true;
    };
    ASSERT_TRUE(allClosed());
    frmFEdit& e = openEditor("E");
    e.chkForce->setChecked(true);
    e.Weiter();
    EXPECT_EQ(e.Continue, 2);
    EXPECT_TRUE(allClosed());
    EXPECT_EQ(third.terminal().checksumRenewals, 1);
    ScriptedPrompt prompt;
    prompt.answer(Prompt::Answer::Yes, "Wirklich löschen?");
    second.terminal().busy = true;
    prompt.ok("Station in Verwendung, Funktion nicht durchgeführt");
    list->btnDelete_Click();
    EXPECT_TRUE(allClosed());
    EXPECT_EQ(rowCount("Fuhrpark"), 1);
}

// Delete: F2 and X7 station by station; "2" answered Yes goes on without X7 there; "1" keeps
// the row.
TEST_F(VehicleAtStations, DeleteAtEveryStationFirst)
{
    storeVehicle26();
    addVehicle(27, "Z-Z 27");
    second.terminal().vehicles.clear();
    frmFuhrpark& w = openList();
    selectVehicle(26);
    third.terminal().busy = true;
    {
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Yes, "Wirklich löschen?");
        prompt.answer(Prompt::Answer::Yes, "Der Eintrag konnte im Gerät nicht gefunden werden. Trotzdem Weiter?");
        prompt.ok("Station in Verwendung, Funktion nicht durchgeführt");
        w.btnDelete_Click();
    }
    EXPECT_EQ(rowCount("Fuhrpark"), 2);
    EXPECT_EQ(first.terminal().vehicles.count(kId), 0u);
    third.terminal().busy = false;
    sequence.clear();
    {
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Yes, "Wirklich löschen?");
        prompt.answer(Prompt::Answer::Yes, "Der Eintrag konnte im Gerät nicht gefunden werden. Trotzdem Weiter?");
        prompt.answer(Prompt::Answer::Yes, "Der Eintrag konnte im Gerät nicht gefunden werden. Trotzdem Weiter?");
        w.btnDelete_Click();
    }
    EXPECT_EQ(sequence, (QStringList{"1:J0", "2:J0", "3:J0", "1:F2" + kId, "2:F2" + kId, "3:F2" + kId, "3:X7"}));
    EXPECT_EQ(rowCount("Fuhrpark"), 1);
    EXPECT_EQ(third.terminal().vehicleOdometers.count(kId), 0u);
    EXPECT_EQ(w.HighlightNr, 27);
    EXPECT_EQ(w.lblRecords->text(), "1");
}

// Where the highlight goes after a delete; the last row hides the grid.
TEST_F(VehicleAtStations, DeletePositioning)
{
    Link::InterfaceTable[0].Aktiv = false;
    Link::InterfaceTable[1].Aktiv = false;
    addVehicle(1, "A");
    addVehicle(2, "B");
    addVehicle(3, "C");
    for (int nr = 1; nr <= 3; ++nr)
        third.terminal().vehicles[ID8(nr)] = record();
    frmFuhrpark& w = openList();
    const auto remove = [&](int nr) {
        selectVehicle(nr);
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Yes, "Wirklich löschen?");
        w.btnDelete_Click();
    };
    remove(2);   // a middle row: the one before it
    EXPECT_EQ(w.HighlightNr, 1);
    remove(1);   // the first row: the new first
    EXPECT_EQ(w.HighlightNr, 3);
    remove(3);   // the only row
    EXPECT_EQ(w.HighlightNr, -1);
    EXPECT_EQ(w.lblRecords->text(), "0");
    EXPECT_TRUE(w.grdDaten->isHidden());
    EXPECT_TRUE(w.btnX->isEnabled());
    EXPECT_TRUE(w.btnNeu->isEnabled());
    for (QPushButton* b : {w.btnEdit, w.btnDelete, w.btnSelekt, w.btnRemove, w.btnPersonal})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    {
        ScriptedPrompt prompt;   // declined: nothing sent
        addVehicle(4, "D");
        openList();
        const qsizetype before = sequence.size();
        prompt.answer(Prompt::Answer::No, "Wirklich löschen?");
        list->btnDelete_Click();
        EXPECT_EQ(sequence.size(), before);
        EXPECT_EQ(rowCount("Fuhrpark"), 1);
    }
}

TEST_F(VehicleAtStations, FuellingsOfTheVehicleDeleted)
{
    addVehicle(1, "A");
    addVehicle(2, "B");
    for (int fptr : {1, 1, 2})
        addFuelling({{"FPtr", fptr}, {"Menge", 100}});
    frmFuhrpark& w = openList();
    selectVehicle(1);
    ScriptedPrompt prompt;
    prompt.answer(Prompt::Answer::No, "Tankungen zu diesem Fahrzeug löschen?");
    w.btnRemove_Click();
    EXPECT_EQ(rowCount("Tankdaten"), 3);
    prompt.answer(Prompt::Answer::Yes, "Tankungen zu diesem Fahrzeug löschen?");
    w.btnRemove_Click();
    EXPECT_EQ(rowCount("Tankdaten"), 1);
    EXPECT_EQ(rowCount("Fuhrpark"), 2);
    prompt.answer(Prompt::Answer::Yes, "Tankungen zu diesem Fahrzeug löschen?");
    w.btnRemove_Click();   // none left: no message
    EXPECT_TRUE(w.btnRemove->isEnabled());
    EXPECT_TRUE(sequence.isEmpty());
}

// ATM mode: accounts with A0 and A2.
TEST_F(VehicleAtStations, AccountsInAtmMode)
{
    Shell::ActiveOperationMode = "ATM";
    exec("ALTER TABLE Fuhrpark ADD COLUMN [BK-Bezahlung] SMALLINT");
    exec("INSERT INTO sqlite_sequence (name, seq) VALUES ('Fuhrpark', 25)");
    openList();
    frmFEdit& e = openEditor("N");
    e.txtKennzeichen->setText("Konto");
    e.txtCode->setText("4711");
    e.chkBKBezahlung->setChecked(true);
    e.Weiter();
    EXPECT_EQ(e.Continue, -1);
    EXPECT_EQ(field("BK-Bezahlung").toInt(), -1);
    EXPECT_EQ(first.terminal().accounts[kId], "80001267");
    EXPECT_TRUE(first.terminal().vehicles.empty());
    sequence.clear();
    ScriptedPrompt prompt;
    prompt.answer(Prompt::Answer::Yes, "Wirklich löschen?");
    list->btnDelete_Click();
    EXPECT_EQ(sequence, (QStringList{"1:J0", "2:J0", "3:J0", "1:A2" + kId, "1:X7", "2:A2" + kId, "2:X7", "3:A2" + kId,
                                     "3:X7"}));
    EXPECT_EQ(rowCount("Fuhrpark"), 0);
}

// A vehicle stored through the editor is one that the fetch's fleet synchronisation finds.
TEST_F(VehicleAtStations, StoredVehicleIsUpdatedByFleetSync)
{
    frmFEdit& e = typeNew();
    e.Weiter();
    ASSERT_EQ(e.Continue, -1);
    ClearFleetSyncList();
    AddFleetSyncEntry(26, 1800);
    ScriptedPrompt prompt;
    EXPECT_TRUE(SyncFleetOdometers(&label));
    for (StationSimulator* s : stations)
        EXPECT_EQ(s->terminal().vehicleOdometers[kId], 1800);
}

// A Nr beyond FFFFF is refused before anything is sent; the new row stays.
TEST_F(VehicleAtStations, NumberBeyondTheStationIds)
{
    exec("INSERT INTO sqlite_sequence (name, seq) VALUES ('Fuhrpark', 1048575)");
    openList();
    frmFEdit& e = openEditor("N");
    e.txtKennzeichen->setText("X");
    e.txtCode->setText("1");
    e.txtMenge->setText("1");
    ScriptedPrompt prompt;
    prompt.ok("ist für die Stationen zu groß");
    e.Weiter();
    EXPECT_EQ(e.Continue, -1);
    EXPECT_EQ(rowCount("Fuhrpark"), 1);
    EXPECT_TRUE(sequence.isEmpty());
}
