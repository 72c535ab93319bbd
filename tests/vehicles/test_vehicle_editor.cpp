// The vehicle editor: filling from the list's row, the grade and group boxes, the checks.
#include "vehicle_fixture.h"
#include "shell/pincode.h"
#include "support/GermanDesktopNumbers.h"
#include "support/Screenshot.h"

#include <QApplication>
#include <algorithm>

// Drives the real editor window against a test database. Each test writes its rows, opens the list
// with openList() and then the editor with a mode letter: "E" fills it from the list's row, "N"
// starts a new vehicle, "S" gathers a selection. The tests then read the widgets or call
// LeaveField(), CheckChanges() and Weiter() directly. The editor takes its values through the
// list, so a change to Fuhrpark is followed by a new openList(); a change to Stationen shows as
// soon as the editor is opened again.
class VehicleEditor : public VehicleFixture {
protected:
    // Stations with tanks on their pump slots (A to D; 0 for none), tanks 1..3 with the
    // grades Diesel, Super, AdBlue.
    void stationsWithSlots(const std::vector<std::array<int, 4>>& stationSlots)
    {
        addGrade(1, "Diesel");
        addGrade(2, "Super");
        addGrade(3, "AdBlue");
        // Tank t holds grade t, so a slot's number in the tests names the grade too: {1, 2, 0, 3}
        // reads Diesel, Super, no tank, AdBlue.
        for (int t = 1; t <= 3; ++t)
            addTank(t, QStringLiteral("Tank %1").arg(t), t, 0);
        // Stations are numbered from 1 in the order given, which lets a test address the second
        // entry with "WHERE Nr = 2".
        int nr = 1;
        for (const auto& s : stationSlots) {
            addStation(nr, QStringLiteral("S%1").arg(nr), QStringLiteral("S%1").arg(nr),
                       {{"LagerA", s[0]}, {"LagerB", s[1]}, {"LagerC", s[2]}, {"LagerD", s[3]}});
            ++nr;
        }
    }
    // Packs the state of the grade boxes into strings that compare in one go: the caption, then
    // "+" if checked, then "/off" if disabled. An unlabelled, unchecked, disabled box gives
    // "/off"; the same box enabled gives "".
    static QStringList captions(const frmFEdit& e)
    {
        QStringList out;
        for (QCheckBox* c : e.chkSorte)
            out << c->text() + (c->isChecked() ? "+" : "") + (c->isEnabled() ? "" : "/off");
        return out;
    }
};

// The stored KM-Stand decides the option and the box.
TEST_F(VehicleEditor, KmStandShowsAsOption)
{
    struct Case {
        int stored;
        int option;
        const char* box;
        bool enabled;
    };
    // 1 and negative numbers are not plain readings: 1 leaves the box empty and locked under
    // option 1, and -12345 selects option 2 and shows the number without its sign, locked too. 0
    // means no reading yet, so the box is empty but open for entry.
    for (const Case& c : {Case{1, 1, "", false}, Case{-12345, 2, "12345", false}, Case{0, 0, "", true},
                          Case{12345, 0, "12345", true}}) {
        SCOPED_TRACE(c.stored);
        // Each case replaces the only row, and the list must be opened after that, or the editor
        // would be filled from the previous case.
        exec("DELETE FROM Fuhrpark");
        addVehicle(1, "A", {{"KM-Stand", c.stored}});
        openList();
        frmFEdit& e = openEditor("E");
        EXPECT_TRUE(e.optKM[size_t(c.option)]->isChecked());
        EXPECT_EQ(e.txtKMStand->text(), c.box);
        EXPECT_EQ(e.txtKMStand->isEnabled(), c.enabled);
    }
}

TEST_F(VehicleEditor, FieldsFilledFromTheRow)
{
    addDriver(12, "Berg", "Anna");
    // Gruppe 5 is 1 + 4, groups 1 and 3. Termin2 is a day count, 45458 being 15.06.2024, while 0.0
    // stands for no date and must give an empty box. Sorte 64 lies above the four slot bits 1, 2,
    // 4 and 8.
    addVehicle(3, "M-X 1", {{"Code", 42}, {"Verbrauch", 7.5}, {"Termin1", 0.0}, {"Termin2", 45458.0},
                            {"Sperre", -1}, {"Sorte", 64}, {"Gruppe", 5}, {"#PPtr", 12}, {"Notiz", " n "}});
    openList();
    frmFEdit& e = openEditor("E");
    EXPECT_EQ(e.windowTitle(), "Quorvel 3-Bearbeiten");
    EXPECT_EQ(e.lblNr->text(), "3");
    EXPECT_EQ(e.txtVerbrauch->text(), "7,50");
    EXPECT_EQ(e.txtTermin1->text(), "");
    EXPECT_EQ(e.txtTermin2->text(), "15.06.2024");
    EXPECT_TRUE(e.chkSperre->isChecked());
    EXPECT_TRUE(e.optKMH[1]->isChecked());
    EXPECT_EQ(e.GroupBits(), 5);
    EXPECT_EQ(e.lblPinCode->text(), DerivePincode("42"));
    // The label puts the first name before the surname and ends each part with two blanks, the
    // last one included, so the comparison needs the trailing blanks.
    EXPECT_EQ(e.lblPersonalLabel->text(), "12  Anna  Berg  ");
    EXPECT_EQ(e.txtNotiz->text(), " n ");
    EXPECT_FALSE(e.chkBKBezahlung->isVisible());
}

// The grade boxes: the slots' grades when the stations agree, "Mehrfachauswahl" when two
// stations disagree, a slot without a tank empty and disabled; SortMethod "1" keeps one.
TEST_F(VehicleEditor, GradeBoxesFollowTheStations)
{
    // Station 2 has no tank on slot B, and that does not count as a disagreement: B still shows
    // station 1's Super. Slot C has no tank at either station and stays empty.
    stationsWithSlots({{1, 2, 0, 3}, {1, 0, 0, 3}});
    // Sorte 9 is 1 + 8, so the boxes of slots A and D are checked.
    addVehicle(1, "A", {{"Sorte", 9}});
    openList();
    {
        frmFEdit& e = openEditor("E");
        EXPECT_EQ(captions(e), (QStringList{"Diesel+", "Super", "/off", "AdBlue+"}));
    }
    {
        frmFEdit& e = openEditor("S");
        // A selection presets nothing from the row and leaves the box without a tank enabled.
        EXPECT_EQ(captions(e), (QStringList{"Diesel", "Super", "", "AdBlue"}));
    }
    // Slot B now holds AdBlue at station 2 and Super at station 1. This one conflict turns all
    // four boxes into checked, locked "Mehrfachauswahl" boxes.
    exec("UPDATE Stationen SET LagerB = 3 WHERE Nr = 2");
    {
        frmFEdit& e = openEditor("E");
        EXPECT_EQ(captions(e), (QStringList{"Mehrfachauswahl (A)+/off", "Mehrfachauswahl (B)+/off",
                                            "Mehrfachauswahl (C)+/off", "Mehrfachauswahl (D)+/off"}));
        // The locked boxes count as checked, 1 + 2 + 4 + 8, although the row still holds 9.
        EXPECT_EQ(e.SlotBits(), 15);
    }
    // Makes the stations agree again; otherwise the locked boxes would hide what SortMethod does.
    exec("UPDATE Stationen SET LagerB = 2 WHERE Nr = 2");
    setIni("Quorvel", "SortMethod", "1");
    frmFEdit& e = openEditor("E");
    // filled one by one without the lock: the lowest slot stays
    EXPECT_EQ(captions(e), (QStringList{"Diesel+", "Super", "/off", "AdBlue"}));
    // Checking B must release A, so the bits go from 1 to 2 and not to 3. A second click on B
    // clears it, which shows that no grade at all is a permitted state.
    e.chkSorte[1]->click();
    EXPECT_EQ(e.SlotBits(), 2);
    e.chkSorte[1]->click();
    EXPECT_EQ(e.SlotBits(), 0);
}

TEST_F(VehicleEditor, GroupsAndVisibilityByMode)
{
    addVehicle(1, "A", {{"Gruppe", 6}});
    openList();
    {
        frmFEdit& e = openEditor("N");
        // A new vehicle starts in all eight groups (255), not in those of the highlighted row,
        // whose 6 is 2 + 4, groups 2 and 3.
        EXPECT_EQ(e.GroupBits(), 255);
        EXPECT_TRUE(e.optKM[0]->isChecked());
        EXPECT_EQ(e.txtKMStand->text(), "");
        EXPECT_EQ(e.lblPinCode->text(), "---");
        EXPECT_FALSE(e.lblNr->isVisible());
        EXPECT_FALSE(e.chkForce->isVisible());
        EXPECT_TRUE(e.lblPersonalLabel->text().isEmpty());
    }
    {
        frmFEdit& e = openEditor("E");
        EXPECT_EQ(e.GroupBits(), 6);
        EXPECT_TRUE(e.chkForce->isVisible());
        EXPECT_FALSE(e.btnClear->isVisible());
    }
    {
        frmFEdit& e = openEditor("S");
        // A selection starts with no group checked, where a new vehicle starts with every one.
        EXPECT_EQ(e.GroupBits(), 0);
        EXPECT_TRUE(e.btnClear->isVisible());
        EXPECT_FALSE(e.lblPinCode->isVisible());
    }
    // Set before the list is opened again, so that list and editor are both built in this mode. A
    // new vehicle then starts with no group instead of all eight.
    Shell::ActiveOperationMode = "ATM";
    openList();
    frmFEdit& e = openEditor("N");
    EXPECT_EQ(e.GroupBits(), 0);
    EXPECT_TRUE(e.chkBKBezahlung->isVisible());
    EXPECT_FALSE(e.txtKMStand->isVisible());
    EXPECT_FALSE(e.txtMenge->isVisible());
    EXPECT_FALSE(e.pnlSorte->isVisible());
}

TEST_F(VehicleEditor, UserColumnsGetTheirFields)
{
    // The columns have to exist before openList() reads the table. The brackets are needed for the
    // blank in "Halter Name".
    for (const char* f : {"Farbe", "Baujahr", "Halter Name"})
        exec(QStringLiteral("ALTER TABLE Fuhrpark ADD COLUMN [%1] TEXT").arg(f));
    addVehicle(1, "A", {{"Farbe", "rot"}, {"Halter Name", "X"}});
    openList();
    frmFEdit& e = openEditor("E");
    // Counts the added columns only; Fuhrpark's standard columns have boxes of their own.
    ASSERT_EQ(e.FieldCount, 3);
    EXPECT_EQ(e.lblFeld[0]->text(), "Farbe");
    EXPECT_EQ(e.txtFeld[0]->text(), "rot");
    EXPECT_EQ(e.lblFeld[2]->text(), "Halter Name");
    // The "slot" property is an index into Shell::RowFieldNames and ties a generic box to its
    // column, so it has to point at the right name even when the box, as here, has no special
    // type.
    EXPECT_EQ(Shell::RowFieldNames.value(e.txtFeld[2]->property("slot").toInt()), "Halter Name");
}

// Each check: the entry, the text it becomes or the warning it gives.
TEST_F(VehicleEditor, FieldChecks)
{
    addVehicle(1, "A");
    openList();
    struct Case {
        const char* box;
        const char* entry;
        const char* becomes;   // nullptr: refused
        const char* warning;
    };
    // The two range warnings differ in spelling: "außerhalb" comes from the whole-number boxes,
    // "ausserhalb" from the decimal ones. 2000000000 still fits a 32-bit int and fails on the
    // range, while 2147483648 is one more than such an int holds and fails as a number format. Of
    // the two-digit years, 24 becomes 2024 and 31 becomes 1931.
    const std::vector<Case> cases = {
        {"txtCode", "0042", "42", nullptr},
        {"txtMenge", "+7", "7", nullptr},
        {"txtKMStand", "-1", nullptr, "Eingabe außerhalb des erlaubten Bereichs"},
        {"txtRabatt", "-60000", "-60000", nullptr},
        {"txtRabatt", "60001", nullptr, "Eingabe außerhalb des erlaubten Bereichs"},
        {"txtRabatt", "12a", nullptr, "Nur Zahlen und Vorzeichen erlaubt"},
        {"txtRabatt", "-", nullptr, "Falsches Zahlenformat"},
        {"txtCode", "2000000000", nullptr, "Eingabe außerhalb des erlaubten Bereichs"},
        {"txtCode", "2147483648", nullptr, "Falsches Zahlenformat"},
        {"txtVerbrauch", "7.5", "7,50", nullptr},
        {"txtVerbrauch", "1,2,3", nullptr, "Die Zahl darf nur 1 Komma enthalten"},
        {"txtVerbrauch", "1000,01", nullptr, "Eingabe ausserhalb des erlaubten Bereichs"},
        {"txtToleranz", "999,99", "999,99", nullptr},
        {"txtToleranz", "1000", nullptr, "Eingabe ausserhalb des erlaubten Bereichs"},
        {"txtTermin1", "1-2-24", "01.02.2024", nullptr},
        {"txtTermin1", "1.2.31", "01.02.1931", nullptr},
        {"txtTermin2", "32.1.2024", nullptr, "Gültige Werte für Tage sind 1 bis 31"},
        {"txtIntervall1", "100000000", nullptr, "Eingabe außerhalb des erlaubten Bereichs"},
        {"txtKennzeichen", "  M-A 1 ", "M-A 1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.entry);
        // A fresh editor for each case keeps a refused entry from reaching the next one.
        frmFEdit& e = openEditor("E");
        // The lookup goes by object name, so the names in the table must match those set on the
        // widgets; a mistyped one stops the test here.
        auto* box = e.findChild<QLineEdit*>(c.box);
        ASSERT_NE(box, nullptr);
        box->setText(QString::fromUtf8(c.entry));
        ScriptedPrompt prompt;
        if (c.warning)
            prompt.ok(QString::fromUtf8(c.warning));
        // LeaveField() returns true when the entry is accepted. A refused entry stays in the box,
        // only trimmed, so that the user can correct it.
        EXPECT_EQ(e.LeaveField(box), c.becomes != nullptr);
        if (c.becomes)
            EXPECT_EQ(box->text(), QString::fromUtf8(c.becomes));
        else
            EXPECT_EQ(box->text(), QString::fromUtf8(c.entry).trimmed());
    }
}

// On a German desktop a Verbrauch left as the editor shows it, or typed with a decimal comma,
// is stored with its decimals.
TEST_F(VehicleEditor, DecimalsAreStoredWholeOnAGermanDesktop)
{
    struct Case {
        double stored;
        const char* typed;   // nullptr: left as shown
        const char* shown;   // the box's text before "&Weiter"
        double saved;
    };
    for (const Case& c : {Case{6.6, nullptr, "6,60", 6.6}, Case{7.5, "3,50", "3,50", 3.5}}) {
        SCOPED_TRACE(c.typed ? c.typed : "untouched");
        exec("DELETE FROM Fuhrpark");
        // Code and MaxMenge are filled because Weiter() would otherwise stop at a required field
        // and save nothing.
        addVehicle(1, "QV-DM 113", {{"Code", 113}, {"MaxMenge", 80}, {"Verbrauch", c.stored}});
        // Lives until the end of the pass and so covers the filling, the check and the saving.
        const GermanDesktopNumbers desktop;
        openList();
        frmFEdit& e = openEditor("E");
        if (c.typed) {
            e.txtVerbrauch->setText(c.typed);
            EXPECT_TRUE(e.LeaveField(e.txtVerbrauch));
        }
        EXPECT_EQ(e.txtVerbrauch->text(), c.shown);
        e.Weiter();
        // A closed editor shows that no check refused; only then does the stored value say
        // anything about the decimals.
        EXPECT_FALSE(e.isVisible());
        EXPECT_EQ(scalar("SELECT Verbrauch FROM Fuhrpark WHERE Nr = 1").toDouble(), c.saved);
    }
}

TEST_F(VehicleEditor, CodeBoxSetsThePin)
{
    addVehicle(1, "A", {{"Code", 7}});
    openList();
    frmFEdit& e = openEditor("E");
    e.txtCode->setText("0042");
    // The check first turns "0042" into "42", and the PIN is derived from that text. Emptying the
    // box brings back the "---" of a vehicle without a code.
    e.LeaveField(e.txtCode);
    EXPECT_EQ(e.lblPinCode->text(), DerivePincode("42"));
    e.txtCode->clear();
    e.LeaveField(e.txtCode);
    EXPECT_EQ(e.lblPinCode->text(), "---");
}

// "1" selects "Nicht angeben" (also "01", normalised first), "0" selects "KM-Stand".
TEST_F(VehicleEditor, KmOptionRule)
{
    addVehicle(1, "A");
    openList();
    frmFEdit& e = openEditor("E");
    for (const auto& [entry, option] : std::vector<std::pair<QString, int>>{{"1", 1}, {"0", 0}, {"01", 1}}) {
        e.optKM[0]->setChecked(true);
        // For "0" another option is selected first; with option 0 already set, the check could do
        // nothing and still pass.
        if (entry == "0")
            e.optKM[2]->setChecked(true);
        e.txtKMStand->setText(entry);
        EXPECT_TRUE(e.LeaveField(e.txtKMStand));
        EXPECT_TRUE(e.optKM[size_t(option)]->isChecked()) << entry.toStdString();
        EXPECT_EQ(e.txtKMStand->isEnabled(), option == 0);
    }
    // An ordinary reading such as 5000 leaves the option alone; only the entries 0 and 1 switch
    // it.
    e.optKM[0]->setChecked(true);
    e.txtKMStand->setText("5000");
    e.LeaveField(e.txtKMStand);
    EXPECT_TRUE(e.optKM[0]->isChecked());
}

// "&Weiter": the first refusal stops with the focus there; then the required fields in their
// order (MaxMenge only in the standard mode); the note keeps its blanks.
TEST_F(VehicleEditor, CheckChangesStopsAtTheFirstFault)
{
    addVehicle(1, "A");
    openList();
    frmFEdit& e = openEditor("N");
    // The blank plate is a fault as well, but the date is reported first: the entries are checked
    // before any required field is asked for.
    e.txtKennzeichen->setText("   ");
    e.txtTermin1->setText("32.1.2024");
    e.txtIntervall2->setText("x");
    e.txtNotiz->setText("  Notiz ");
    {
        ScriptedPrompt prompt;
        prompt.ok("Gültige Werte für Tage sind 1 bis 31");
        EXPECT_FALSE(e.CheckChanges());
        QApplication::processEvents();
        EXPECT_EQ(e.txtIntervall2->text(), "x");   // not reached
    }
    e.txtTermin1->clear();
    e.txtIntervall2->clear();
    // Expects one refusal and the focus on the given box. As each call is followed by filling that
    // box, the complaint moves on from Kennzeichen to Code to MaxMenge.
    const auto missing = [&](QLineEdit* expectedFocus) {
        ScriptedPrompt prompt;
        prompt.ok("Eintrag muss vorhanden sein");
        EXPECT_FALSE(e.CheckChanges());
        QApplication::processEvents();
        EXPECT_EQ(e.focusWidget(), expectedFocus);
    };
    missing(e.txtKennzeichen);
    // The check has trimmed the three blanks away, which is why they count as missing.
    EXPECT_EQ(e.txtKennzeichen->text(), "");
    e.txtKennzeichen->setText("M-A 1");
    missing(e.txtCode);
    e.txtCode->setText("5");
    missing(e.txtMenge);
    e.txtMenge->setText("50");
    EXPECT_TRUE(e.CheckChanges());
    EXPECT_EQ(e.txtNotiz->text(), "  Notiz ");

    // In this mode plate and code are enough, with MaxMenge left empty. The selection further down
    // passes with nothing entered, since its empty boxes are no fault.
    Shell::ActiveOperationMode = "ATM";
    openList();
    frmFEdit& a = openEditor("N");
    a.txtKennzeichen->setText("K");
    a.txtCode->setText("1");
    EXPECT_TRUE(a.CheckChanges());
    frmFEdit& s = openEditor("S");
    EXPECT_TRUE(s.CheckChanges());
}

TEST_F(VehicleEditor, ClearEmptiesTheSelection)
{
    addVehicle(1, "A");
    openList();
    frmFEdit& e = openEditor("S");
    e.txtKennzeichen->setText("B-*");
    e.optKM[2]->setChecked(true);
    e.chkGruppe[3]->setChecked(true);
    e.chkSorte[0]->setChecked(true);
    // Set by hand to show that the button resets the boxes and options but leaves the pending
    // person's number alone.
    e.PendingPersonNr = 5;
    e.btnClear->click();
    EXPECT_EQ(e.txtKennzeichen->text(), "");
    EXPECT_TRUE(e.optKM[0]->isChecked());
    EXPECT_EQ(e.GroupBits(), 0);
    EXPECT_EQ(e.SlotBits(), 0);
    EXPECT_EQ(e.PendingPersonNr, 5);
}

// At the window's opening size the boxes of the right-hand column and the address row's "X"
// keep their own widths: the room the wide rows need goes to the empty column at the right.
TEST_F(VehicleEditor, BoxesAndTheClearButtonKeepTheirWidths)
{
    addVehicle(1, "A");
    openList();
    frmFEdit& e = openEditor("E");
    // Lets the layout settle before any geometry is read.
    QCoreApplication::processEvents();
    // the column is as wide as its widest box asks (a reason's box, sized for its field), no wider
    const std::initializer_list<QLineEdit*> column{e.txtCode,   e.txtRabatt, e.txtOLimit, e.txtVerbrauch,
                                                   e.txtGrund1, e.txtGrund2, e.txtGrund3, e.txtGrund4};
    // The boxes share one column, so each may grow to the widest wish among them, be it a size
    // hint or a minimum width, but not beyond it.
    int asked = 0;
    for (QLineEdit* box : column)
        asked = std::max({asked, box->sizeHint().width(), box->minimumWidth()});
    for (QLineEdit* box : column) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_LE(box->width(), asked);
    }
    EXPECT_LE(e.btnKillAddress->width(), e.btnKillAddress->sizeHint().width());
    // Equal left edges show that the code box and the reason boxes really stand in the same
    // column.
    EXPECT_EQ(e.txtCode->x(), e.txtGrund1->x());
    EXPECT_LT(e.btnKillAddress->geometry().right(), e.txtNotiz->geometry().right());
    EXPECT_EQ(KeepScreenshot(e, QStringLiteral("vehicle-editor")), e.size());
}
