/*
 * Drives the fuelling editor frmTEdit from filling its boxes to storing a fuelling, and checks the
 * labels, message boxes, focus and database rows that result. A stored row reaches the editor
 * through the shared lists in Shell, which SetTextFields reads according to Mode; LoadNeighbours
 * then finds the fuellings before and after it and works out kilometres, consumption and
 * deviation. CheckChanges and Weiter repeat the checks before anything is stored, and Continue
 * tells whether that happened. Database rows and the chooser hooks in Transactions are shared
 * state, so tests prepare them before the step that reads them. A ScriptedPrompt must hold the
 * expected answer before the call that opens a message box. The last test runs the same path from
 * the fuelling list.
 */
#include "fuel_editor_fixture.h"
#include "platform/Calendar.h"
#include "shell/ini_access.h"
#include "support/ModalCloser.h"
#include "support/Screenshot.h"
#include "transactions/frmTankDaten.h"
#include "transactions/fuel_pickers.h"

#include <QApplication>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QRegularExpression>
#include <QPushButton>
#include <QTableView>
#include <QRadioButton>
#include <functional>
#include <map>
#include <string>

namespace {

const QColor kRed(255, 0, 0);

// QLabel draws its text with the WindowText role, so this is where the warning colour of a
// negative distance can be read.
QColor textColour(const QLabel* l)
{
    return l->palette().color(QPalette::WindowText);
}

} // namespace

using FuelEditorTest = FuelEditorFixture;

TEST_F(FuelEditorTest, NewFuellingStartsEmpty)
{
    frmTEdit e;
    e.Mode = "N";
    // The names and values are parallel lists that outlive an editor. Setting them to a single
    // empty entry replaces whatever row was handed over before, and it has to happen before
    // SetTextFields reads them.
    Shell::RowFieldNames = QStringList{QString()};
    Shell::RowFieldValues = QStringList{QString()};
    e.SetTextFields();
    // -1 means that none of the three options in optKM is chosen yet; EintragNr uses -1 in the
    // same way for a fuelling that has no stored row.
    EXPECT_EQ(e.OdometerOption(), -1);
    EXPECT_TRUE(e.txtDatum->text().isEmpty());
    EXPECT_TRUE(e.lblFahrzeug->text().isEmpty());
    EXPECT_TRUE(e.btnStation->isHidden());
    EXPECT_TRUE(e.btnSorte->isHidden());
    EXPECT_EQ(e.lblDavor->text(), "-");
    EXPECT_EQ(e.lblDanach->text(), "-");
    EXPECT_EQ(e.LagerMenge, 0);
    EXPECT_EQ(e.EintragNr, -1);
    EXPECT_EQ(EditDialog::CaptionFor("N"), "Quorvel 3-Neu");
    EXPECT_EQ(EditDialog::CaptionFor("E"), "Quorvel 3-Bearbeiten");
}

TEST_F(FuelEditorTest, RowFillsFieldsAndOdometerOption)
{
    // One stored reading and the face it must give. The sign carries the meaning: a negative
    // reading is a takeover (option 1) shown without its sign, zero or empty is "no reading"
    // (option 2) with an empty box, and a positive one is normal (option 0). The box can be edited
    // for option 0 but not for the other two.
    struct Case {
        QString kmStand;
        int option;
        QString box;
        bool locked;
    };
    for (const Case& c : {Case{"-52000", 1, "52000", true}, Case{"0", 2, "", true}, Case{"", 2, "", true},
                          Case{"48000", 0, "48000", false}}) {
        SCOPED_TRACE(c.kmStand.toStdString());
        Shell::RowFieldNames = {"Nr", "Datum", "Station", "Status", "Sorte", "Menge", "KM-Stand", "FPtr",
                                       "Rabatt", "Preis/L", "Benutzer", ""};
        // Quantities are stored in hundredths of a litre, so "4512" has to appear as "45,12". The
        // discount "0" leaves its box empty, and the price "1,2" is widened to three decimals.
        Shell::RowFieldValues = {"7", "24.03.2004", "Hof", "SystemHOF", "Diesel", "4512", c.kmStand, "1",
                                        "0", "1,2", "egal", ""};
        frmTEdit e;
        e.Mode = "E";
        e.SetTextFields();
        EXPECT_EQ(e.OdometerOption(), c.option);
        EXPECT_EQ(e.txtKMStand->text(), c.box);
        EXPECT_EQ(e.txtKMStand->isReadOnly(), c.locked);
        EXPECT_EQ(e.txtDatum->text(), "24.03.2004");
        EXPECT_TRUE(e.txtZeit->text().isEmpty());
        EXPECT_EQ(e.txtMenge->text(), "45,12");
        // LagerMenge keeps the loaded quantity, still in hundredths, because saving a changed
        // fuelling must give the old quantity back to the stock. The list test at the end relies
        // on this when it expects the stock to move by the difference alone.
        EXPECT_EQ(e.LagerMenge, 4512);
        EXPECT_TRUE(e.txtRabatt->text().isEmpty());
        EXPECT_EQ(e.txtPreisL->text(), "1,200");
        EXPECT_EQ(e.EintragNr, 7);
        EXPECT_EQ(e.FahrzeugNrSave, 1);
        EXPECT_FALSE(e.btnStation->isHidden());
        EXPECT_TRUE(e.btnSorte->isHidden());
        // a fuelling at midnight: the search gives it its time
        EXPECT_TRUE(e.LoadNeighbours(false));
        EXPECT_EQ(e.txtZeit->text(), "00:00:00");
    }
    // without a station the loaded quantity is never given back
    Shell::RowFieldNames = {"Sorte", "Menge", "Status", ""};
    // "Fremdtankung" is a fuelling at an outside station, so the editor offers the grade chooser
    // instead of the station chooser.
    Shell::RowFieldValues = {"Diesel", "4512", "Fremdtankung", ""};
    frmTEdit e;
    e.Mode = "E";
    e.SetTextFields();
    EXPECT_EQ(e.LagerMenge, 0);
    EXPECT_FALSE(e.btnSorte->isHidden());

    // empty numbers: no vehicle, no driver, no quantity
    Shell::RowFieldNames = {"Station", "Sorte", "Menge", "FPtr", "PPtr", ""};
    Shell::RowFieldValues = {"Hof", "Diesel", "", "", "", ""};
    frmTEdit blank;
    blank.Mode = "E";
    blank.SetTextFields();
    // An empty number must become -1 and not 0, so that it cannot be taken for a vehicle or driver
    // number; the quantity is the exception and falls back to 0.
    EXPECT_EQ(blank.FahrzeugNr, -1);
    EXPECT_EQ(blank.PersonalNr, -1);
    EXPECT_TRUE(blank.lblFNr->text().isEmpty());
    EXPECT_TRUE(blank.txtMenge->text().isEmpty());
    EXPECT_EQ(blank.LagerMenge, 0);
}

// The figures of a new fuelling on 10.03.2024 12:00 between the vehicle's other Diesel fuellings.
TEST_F(FuelEditorTest, NeighbourFigures)
{
    // menge and reading are what is typed for the new fuelling; the remaining texts are the
    // expected labels for the previous fuelling, the new one and the following one. highest tells
    // whether lblLast is expected to be visible.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString menge, reading;
        QString davor, kmStandDavor, km, verbrauch, schnitt, ueberlauf;
        QString danach, kmStandDanach, kmDanach, verbrauchDanach;
        bool highest;
    };
    // The first case shows the arithmetic: 12500 less 12000 gives 500 km, 40 litres over 500 km
    // are 8,00 litres per 100 km, and against the nominal 8 the deviation is 0,00 percent.
    const std::vector<Case> cases = {
        {"within tolerance", [] { addFuelling(at(9, 8), 12000, 3000); }, "40", "12500",
         "", "12000", "500", "8,00", "0,00", "", "Letzter Eintrag", "", "", "", true},
        {"over tolerance",
         [] {
             // 8,00 against a nominal 7,5 is 0,5 / 7,5 = 6,67 percent, which exceeds the tolerance
             // of 5 and gives "Überlauf". The next case has the same figures with a tolerance of
             // 10 and gives no word.
             addFuelling(at(9, 8), 12000, 3000);
             exec("UPDATE Fuhrpark SET Verbrauch = 7.5");
         },
         "40", "12500", "", "12000", "500", "8,00", "6,67", "Überlauf", "Letzter Eintrag", "", "", "", true},
        {"wide tolerance",
         [] {
             addFuelling(at(9, 8), 12000, 3000);
             exec("UPDATE Fuhrpark SET Verbrauch = 7.5, Toleranz = 10");
         },
         "40", "12500", "", "12000", "500", "8,00", "6,67", "", "Letzter Eintrag", "", "", "", true},
        {"under tolerance", [] { addFuelling(at(9, 8), 12000, 3000); }, "30", "12500",
         "", "12000", "500", "6,00", "-25,00", "Unterlauf", "Letzter Eintrag", "", "", "", true},
        {"no nominal consumption",
         [] {
             // Without a nominal value the consumption is still shown, but there is nothing to
             // measure a deviation against, so both the percentage and the word stay empty.
             addFuelling(at(9, 8), 12000, 3000);
             exec("UPDATE Fuhrpark SET Verbrauch = NULL");
         },
         "40", "12500", "", "12000", "500", "8,00", "", "", "Letzter Eintrag", "", "", "", true},
        {"following fuelling",
         [] {
             // The following fuelling is measured from the new one: 12900 less 12500 gives 400 km,
             // and its stored 3600 hundredths are 36 litres, hence 9,00 per 100 km.
             addFuelling(at(9, 8), 12000, 3000);
             addFuelling(at(11, 8), 12900, 3600);
         },
         "40", "12500", "", "12000", "500", "8,00", "0,00", "", "", "12900", "400", "9,00", false},
        {"previous takeover without reading", [] { addFuelling(at(9, 8), -1, 3000); }, "40", "501",
         "Neu", "1", "500", "8,00", "0,00", "", "Letzter Eintrag", "", "", "", true},
        {"following takeover",
         [] {
             // A takeover starts a new count. Its reading is shown without the sign, but no
             // distance or consumption is worked out from 12500 to 1000, since the two belong to
             // different counts.
             addFuelling(at(9, 8), 12000, 3000);
             addFuelling(at(11, 8), -1000, 3600);
         },
         "40", "12500", "", "12000", "500", "8,00", "0,00", "", "Neu", "1000", "", "", false},
        {"following without reading",
         [] {
             // Zero is the stored form of "no reading given" and is named as such. The Null
             // reading in the next case is treated differently: its label stays empty and the new
             // reading counts as the highest.
             addFuelling(at(9, 8), 480, 3000);
             addFuelling(at(11, 8), 0, 3600);
         },
         "40", "980", "", "480", "500", "8,00", "0,00", "", "Keine KM-Angabe", "", "", "", false},
        {"following with its reading Null",
         [] {
             addFuelling(at(9, 8), 12000, 3000);
             addFuelling(at(11, 8), QVariant(), 3600);
         },
         "40", "12500", "", "12000", "500", "8,00", "0,00", "", "", "", "", "", true},
        {"reading below the previous one", [] { addFuelling(at(9, 8), 480, 3000); }, "40", "475",
         "", "480", "-5", "", "", "", "Letzter Eintrag", "", "", "", false},
        {"equal reading is the highest", [] { addFuelling(at(9, 8), 480, 3000); }, "40", "480",
         "", "480", "0", "", "", "", "Letzter Eintrag", "", "", "", true},
        {"other grade and vehicle are no neighbours",
         [] {
             // Same times and readings, but one row has another grade and the other another
             // vehicle. A search that ignored either column would find a previous fuelling here.
             addFuelling(at(9, 8), 12000, 3000, "Super");
             exec("INSERT INTO Fuhrpark (Nr, Kennzeichen) VALUES (2, 'X')");
             addFuelling(at(9, 9), 12000, 3000, "Diesel", 2);
         },
         "40", "12500", " Erster Eintrag", "", "", "", "", "", "Letzter Eintrag", "", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so rows and vehicle values are reset first. The order
        // matters: arrange may override the nominal values set here, and newFuelling already
        // searches the neighbours, so it has to come last.
        exec("DELETE FROM Tankdaten");
        exec("UPDATE Fuhrpark SET Verbrauch = 8, Toleranz = 5");
        c.arrange();
        auto e = newFuelling("10.03.2024", "12:00:00", c.menge, c.reading);
        EXPECT_EQ(e->lblDavor->text(), c.davor);
        EXPECT_EQ(e->lblKMStandDavor->text(), c.kmStandDavor);
        EXPECT_EQ(e->lblKM->text(), c.km);
        EXPECT_EQ(e->lblVerbrauch->text(), c.verbrauch);
        EXPECT_EQ(e->lblSchnitt->text(), c.schnitt);
        EXPECT_EQ(e->lblUeberlauf->text(), c.ueberlauf);
        EXPECT_EQ(e->lblDanach->text(), c.danach);
        EXPECT_EQ(e->lblKMStandDanach->text(), c.kmStandDanach);
        EXPECT_EQ(e->lblKMDanach->text(), c.kmDanach);
        EXPECT_EQ(e->lblVerbrauchDanach->text(), c.verbrauchDanach);
        EXPECT_EQ(!e->lblLast->isHidden(), c.highest);
        // Red marks a negative distance. Of the cases above only the reading 475 after 480 gives
        // one; a distance of "0" must not be red.
        EXPECT_EQ(textColour(e->lblKM) == kRed, c.km.startsWith('-'));
    }
}

// Old rows may refer to a vehicle stored under its number with the highest bit set.
TEST_F(FuelEditorTest, DeviationFindsAVehicleUnderItsHighBitNumber)
{
    // 2 with the highest bit set is 0x80000002, which is -2147483646 as a signed 32-bit number,
    // and that is how the row is stored. Looking for plain 2 finds nothing, so the editor must try
    // this form as well. The expected deviation is (8 - 10) / 10 = -20 percent.
    exec("INSERT INTO Fuhrpark (Nr, Kennzeichen, Verbrauch, Toleranz) VALUES (?, 'ALT 2', 10, 5)",
         {qint32(0x80000002u)});
    frmTEdit e;
    e.UpdateDeviation("2", "8,00");
    EXPECT_EQ(e.lblSchnitt->text(), "-20,00");
    EXPECT_EQ(e.lblUeberlauf->text(), "Unterlauf");
    // The label still holds "-20,00" from the call before, so this also proves that an unknown
    // vehicle clears an old figure instead of leaving it standing.
    e.UpdateDeviation("3", "8,00");   // no such vehicle at all
    EXPECT_TRUE(e.lblSchnitt->text().isEmpty());
}

TEST_F(FuelEditorTest, NeighboursLieMoreThanOneSecondAway)
{
    // Exactly one second before and after noon is still too close to count as a neighbour. Two
    // seconds, tried further down, is far enough on both sides.
    addFuelling(at(10, 11, 59, 59), 12000, 3000);
    addFuelling(at(10, 12, 0, 1), 13000, 3000);
    auto e = newFuelling("10.03.2024", "12:00:00", "40", "12500");
    EXPECT_EQ(e->lblDavor->text(), " Erster Eintrag");
    EXPECT_EQ(e->lblDanach->text(), "Letzter Eintrag");
    EXPECT_EQ(e->NachfolgeNr, -1);

    exec("DELETE FROM Tankdaten");
    addFuelling(at(10, 11, 59, 58), 12000, 3000);
    // The number of the following row is kept because NachfolgeNr has to name it; it was -1 while
    // there was no following fuelling.
    const qint32 next = addFuelling(at(10, 12, 0, 2), 13000, 3000);
    e->LoadNeighbours(false);
    EXPECT_EQ(e->lblKMStandDavor->text(), "12000");
    EXPECT_EQ(e->lblDatumDavor->text(), "10.03.2024 11:59:58");
    EXPECT_EQ(e->NachfolgeNr, next);
    EXPECT_EQ(e->lblMengeDanach->text(), "30,00");
}

// The neighbours are searched again when a date or time is accepted with a changed text,
// not when it is left as it was; a vehicle chosen before date and grade searches quietly.
TEST_F(FuelEditorTest, NeighbourSearchFollowsTheFields)
{
    frmTEdit fresh;
    fresh.Mode = "N";
    Shell::RowFieldNames = QStringList{QString()};
    Shell::RowFieldValues = QStringList{QString()};
    fresh.SetTextFields();
    ScriptedPrompt prompt;   // fails on any message box
    fresh.ApplyVehicle(1, "HO-AB 1");
    EXPECT_EQ(fresh.lblDavor->text(), " Erster Eintrag");
    EXPECT_EQ(fresh.lblDanach->text(), "Letzter Eintrag");

    auto e = newFuelling("10.03.2024", "12:00:00", "40", "12500");
    // Added after the editor made its search, so the labels are out of date on purpose. Whether
    // they change shows whether a new search ran.
    addFuelling(at(10, 11), 12000, 3000);
    e->EnterField(e->txtZeit);
    EXPECT_TRUE(e->LeaveField(e->txtZeit));
    EXPECT_EQ(e->lblKMStandDavor->text(), "");   // unchanged: no search
    e->EnterField(e->txtZeit);
    e->txtZeit->setText("12:00:01");
    EXPECT_TRUE(e->LeaveField(e->txtZeit));
    EXPECT_EQ(e->lblKMStandDavor->text(), "12000");
    // Removing the row turns the next search into a visible change again: the previous reading
    // 12000 must vanish once the date is accepted. The date is also brought into its full form on
    // the way.
    exec("DELETE FROM Tankdaten");
    e->EnterField(e->txtDatum);
    e->txtDatum->setText("11.3.2024");
    EXPECT_TRUE(e->LeaveField(e->txtDatum));
    EXPECT_EQ(e->txtDatum->text(), "11.03.2024");
    EXPECT_EQ(e->lblKMStandDavor->text(), "");
}

TEST_F(FuelEditorTest, RefusedNeighbourSearch)
{
    frmTEdit e;
    e.Mode = "E";
    Shell::RowFieldNames = QStringList{QString()};
    Shell::RowFieldValues = QStringList{QString()};
    e.SetTextFields();
    // The argument decides whether a refusal is reported. With false the search returns false
    // without a word, which is why no prompt is needed yet.
    EXPECT_FALSE(e.LoadNeighbours(false));
    ScriptedPrompt prompt;
    // From here each step supplies just the one thing the last message asked for, which proves the
    // order of the checks: the stored fuelling, the vehicle, the date and then the grade. Mode "N"
    // drops the first check, since a new fuelling has no stored row to refer to.
    prompt.ok("Referenz zum aktuellen Tankdateneintrag ungültig");
    EXPECT_FALSE(e.LoadNeighbours(true));
    e.Mode = "N";
    prompt.ok("Referenz zum aktuellen Fuhrparkeintrag ungültig");
    EXPECT_FALSE(e.LoadNeighbours(true));
    e.FahrzeugNr = 1;
    prompt.ok("Datumseintrag fehlt");
    EXPECT_FALSE(e.LoadNeighbours(true));
    e.txtDatum->setText("10.03.2024");
    prompt.ok("Eintrag für Sorte fehlt");
    EXPECT_FALSE(e.LoadNeighbours(true));
    // A refused search leaves the placeholder text in the label and no half-filled neighbour.
    EXPECT_EQ(e.lblDavor->text(), " Erster Eintrag");
    EXPECT_EQ(prompt.pending(), 0u);
}

TEST_F(FuelEditorTest, GradeWithQuoteIsSearchedLikeAnyOther)
{
    // The apostrophe would end a text literal early if the grade were pasted into the SQL
    // statement. Finding the neighbour, 12500 less 12000 = 500 km, shows that the name reaches the
    // query whole.
    addFuelling(at(9, 8), 12000, 3000, "Bio'Diesel");
    auto e = newFuelling("10.03.2024", "12:00:00", "40", "12500");
    e->ApplyForeignGrade("Bio'Diesel");
    EXPECT_TRUE(e->LoadNeighbours(true));
    EXPECT_EQ(e->lblKM->text(), "500");
}

// The options act on their state: a click, the arrow keys or the accessibility interface.
TEST_F(FuelEditorTest, OdometerOptionsHideAndShowFigures)
{
    addFuelling(at(9, 8), 12000, 3000);
    auto e = newFuelling("10.03.2024", "12:00:00", "40", "12500");
    ASSERT_EQ(e->lblVerbrauch->text(), "8,00");
    // setChecked gives no click, so the editor has to react to the change of state itself. The
    // takeover option keeps the reading but locks it and drops the consumption.
    e->optKM[1]->setChecked(true);
    EXPECT_TRUE(e->lblVerbrauch->text().isEmpty());
    EXPECT_TRUE(e->lblSchnitt->isHidden());
    EXPECT_EQ(e->txtKMStand->text(), "12500");
    EXPECT_TRUE(e->txtKMStand->isReadOnly());
    // "No reading" empties the box, so the reading has to be put back before option 0 is chosen
    // again; otherwise there would be nothing to work the 8,00 out from.
    e->optKM[2]->setChecked(true);
    EXPECT_TRUE(e->txtKMStand->text().isEmpty());
    e->txtKMStand->setText("12500");
    e->optKM[0]->setChecked(true);
    EXPECT_FALSE(e->lblSchnitt->isHidden());
    EXPECT_FALSE(e->txtKMStand->isReadOnly());
    EXPECT_EQ(e->lblVerbrauch->text(), "8,00");
}

namespace {

// What the clerk sees of an open fuelling editor: the window's size and where each panel and
// box stands in it, at which size.
using EditorFace = std::map<std::string, QRect>;

// Positions are taken relative to the editor window, so nested panels and boxes can be compared
// between two windows wherever these stand on the screen. Labels and boxes are keyed by object
// name, which lets a failed comparison name the widget.
EditorFace faceOf(frmTEdit& e)
{
    QApplication::processEvents();   // the layout follows what was hidden or shown
    EditorFace face{{"window", QRect(QPoint(), e.size())}};
    for (QWidget* w : std::initializer_list<QWidget*>{e.pnlDavor, e.lblDatumDavor, e.lblKMStandDavor, e.txtDatum,
                                                      e.txtZeit, e.lblFahrzeug, e.txtMenge, e.txtKMStand, e.txtPreis,
                                                      e.pnlDanach, e.lblKMDanach})
        face[w->objectName().toStdString()] = QRect(w->mapTo(&e, QPoint()), w->size());
    return face;
}

} // namespace

// "Übernahme" chosen in an open editor hides the kilometre and consumption rows as a takeover
// opened as such has them hidden: the window is as compact, not as high as before with the
// space handed to the panels and boxes; "Normal" gives the rows back.
TEST_F(FuelEditorTest, ATakeoverChosenInTheOpenEditorLooksAsOneOpenedAsSuch)
{
    // two vehicles, so that neither fuelling is the other's neighbour and both panels read alike
    addVehicle(2, "HO-AB 2", {{"Verbrauch", 8}, {"Toleranz", 5}});
    // Both fuellings have the same time, quantity and reading, the second with the minus sign of a
    // takeover. Any difference between the two windows then comes from the option and not from
    // texts of different length.
    const qint32 normal = addFuelling(at(9, 8), 12000, 3000);
    const qint32 takeover = addFuelling(at(9, 8), -12000, 3000, "Diesel", 2);
    const auto opened = [this](qint32 nr) {
        auto e = editFuelling(nr);
        CenterForm(e.get());
        e->show();
        return e;
    };
    // The editor opened as a takeover supplies the reference; the second editor has to reach the
    // same geometry by switching.
    auto asSuch = opened(takeover);
    ASSERT_TRUE(asSuch->optKM[1]->isChecked());
    const EditorFace compact = faceOf(*asSuch);
    KeepScreenshot(*asSuch, QStringLiteral("fuel-editor-takeover-opened"));

    auto e = opened(normal);
    ASSERT_TRUE(e->optKM[0]->isChecked());
    const EditorFace full = faceOf(*e);
    // Guards the comparison below: if both windows had the same height from the start, it would
    // pass without proving that the rows were hidden.
    ASSERT_GT(full.at("window").height(), compact.at("window").height());
    e->optKM[1]->click();
    EXPECT_EQ(faceOf(*e), compact);
    KeepScreenshot(*e, QStringLiteral("fuel-editor-takeover-chosen"));
    e->optKM[0]->click();
    EXPECT_EQ(faceOf(*e), full);
}

TEST_F(FuelEditorTest, TimeFieldCheck)
{
    frmTEdit e;
    e.Mode = "N";
    // typed is the entry and result what stands in the box afterwards. An empty warning means that
    // the entry is accepted and that no message box may appear; a refused entry stays in the box
    // as typed, so that the clerk can correct it.
    struct Case {
        QString typed, result, warning;
    };
    // Point, hyphen and colon all separate the parts, single digits are padded and missing seconds
    // become 00, so "7.5" is five past seven and not half past. An empty entry means midnight.
    // "24:00" and "12:60" are out of range, while "12:" fails earlier because its second part is
    // no number.
    for (const Case& c : {Case{"7.5", "07:05:00", ""}, Case{"7-5-9", "07:05:09", ""}, Case{"", "00:00:00", ""},
                          Case{" 23:59 ", "23:59:00", ""},
                          Case{"24:00", "24:00", "Eingabe außerhalb des erlaubten Bereichs"},
                          Case{"12:60", "12:60", "Eingabe außerhalb des erlaubten Bereichs"},
                          Case{"12:", "12:", "Falsches Zahlenformat"}}) {
        SCOPED_TRACE(c.typed.toStdString());
        ScriptedPrompt prompt;
        if (!c.warning.isEmpty())
            prompt.ok(c.warning);
        e.EnterField(e.txtZeit);
        EXPECT_EQ(e.txtZeit->palette().color(QPalette::Base), EditDialog::FocusColour());
        e.txtZeit->setText(c.typed);
        EXPECT_EQ(e.LeaveField(e.txtZeit), c.warning.isEmpty());
        EXPECT_EQ(e.txtZeit->text(), c.result);
        // The focus colour has to go even when the entry was refused; otherwise two boxes could
        // look as if they had the focus.
        EXPECT_NE(e.txtZeit->palette().color(QPalette::Base), EditDialog::FocusColour());
    }
}

TEST_F(FuelEditorTest, OtherFieldChecks)
{
    frmTEdit e;
    e.Mode = "N";
    struct Case {
        QLineEdit* box;
        QString typed, result, warning;
    };
    // Accepted entries are rewritten in the form of their box: a four-digit year, two decimals for
    // the quantity, three for the price per litre. The shorter warning for "-3" is the beginning
    // of the full text that WeiterChecksEveryBoxAgain expects for the same discount.
    for (const Case& c : {Case{e.txtDatum, "1-3-24", "01.03.2024", ""}, Case{e.txtMenge, " 40 ", "40,00", ""},
                          Case{e.txtPreisL, "1,2391", "1,239", ""}, Case{e.txtRabatt, "-3", "-3", "Eingabe außerhalb"},
                          Case{e.txtKMStand, "12a", "12a", "Nur Zahlen und Vorzeichen erlaubt"},
                          Case{e.txtMenge, "4,0,0", "4,0,0", "Die Zahl darf nur 1 Komma enthalten"}}) {
        SCOPED_TRACE(c.typed.toStdString());
        ScriptedPrompt prompt;
        if (!c.warning.isEmpty())
            prompt.ok(c.warning);
        e.EnterField(c.box);
        c.box->setText(c.typed);
        EXPECT_EQ(e.LeaveField(c.box), c.warning.isEmpty());
        EXPECT_EQ(c.box->text(), c.result);
    }
}

TEST_F(FuelEditorTest, PriceButtons)
{
    frmTEdit e;
    e.txtMenge->setText("40,00");
    e.txtPreisL->setText("1,239");
    e.txtRabatt->setText("3");
    // The discount is in cents per litre: 1,239 less 0,03 is 1,209, and times 40 litres this gives
    // 48,36.
    e.PriceFromPricePerLitre();
    EXPECT_EQ(e.txtPreis->text(), "48,36");

    e.txtPreis->setText("50,00");
    e.txtRabatt->setText("5");
    // 40 litres at 5 cents make 2,00, taken off the amount that stands in the box. The result goes
    // back into the same box, so a second press takes the discount off again: 50,00, then 48,00,
    // then 46,00.
    e.PriceLessDiscount();
    EXPECT_EQ(e.txtPreis->text(), "48,00");
    e.PriceLessDiscount();
    EXPECT_EQ(e.txtPreis->text(), "46,00");

    ScriptedPrompt prompt;
    e.txtMenge->setText("0,00");
    // Zero and empty are told apart: both buttons refuse a quantity of 0, and an empty box gets a
    // message of its own. The price boxes still hold values here, so it is the quantity that is
    // refused.
    prompt.ok("Wert für Menge darf nicht 0 sein sein").ok("Wert für Menge darf nicht 0 sein sein");
    e.PriceFromPricePerLitre();
    e.PriceLessDiscount();
    e.txtMenge->clear();
    prompt.ok("Wert für Menge muß eingetragen sein");
    e.PriceFromPricePerLitre();
    e.txtMenge->setText("40,00");
    e.txtPreisL->clear();
    e.txtPreis->clear();
    prompt.ok("Wert für Grundpreis muß eingetragen sein").ok("Wert für Preis muß eingetragen sein");
    e.PriceFromPricePerLitre();
    e.PriceLessDiscount();
    EXPECT_EQ(prompt.pending(), 0u);
}

TEST_F(FuelEditorTest, StatusDecidesWhichChooserGivesTheGrade)
{
    Shell::RowFieldNames = {"Station", "Sorte", "Status", ""};
    Shell::RowFieldValues = {"Hof", "Diesel", "SystemHOF", ""};
    frmTEdit e;
    e.Mode = "E";
    e.SetTextFields();
    // Changing to an outside fuelling clears station and grade, because both came from an own
    // station and no longer apply.
    e.ApplyStatus("Fremdtankung");
    EXPECT_TRUE(e.lblStation->text().isEmpty());
    EXPECT_TRUE(e.lblSorte->text().isEmpty());
    EXPECT_FALSE(e.btnSorte->isHidden());
    EXPECT_TRUE(e.btnStation->isHidden());
    e.ApplyStatus("Eigentankung");
    EXPECT_TRUE(e.btnSorte->isHidden());
    EXPECT_FALSE(e.btnStation->isHidden());
    e.ApplyStation("Nord", "Super", 1.4567);
    EXPECT_EQ(e.txtPreisL->text(), "1,457");
    // "System" keeps the chosen station but puts "Diesel" back in place of the station's "Super".
    // The row loaded above was Diesel as well, so this does not tell a fixed grade from the loaded
    // one.
    e.ApplyStatus("System");
    EXPECT_EQ(e.lblStation->text(), "Nord");
    EXPECT_EQ(e.lblSorte->text(), "Diesel");
    // An empty status is what a chooser closed without a choice amounts to, and it must leave the
    // current one alone.
    e.ApplyStatus("");
    EXPECT_EQ(e.lblStatus->text(), "System");
}

// The checks before saving stop at the first failure, in their order.
TEST_F(FuelEditorTest, ChecksBeforeSaving)
{
    addFuelling(at(9, 8), 12000, 3000);
    addFuelling(at(11, 8), 12900, 3600);
    // spoil damages one thing in an otherwise complete fuelling, and message is the refusal it
    // must cause. The first case damages two: only the date may be reported, which fixes the order
    // of the checks. Its date is a blank, which counts as empty.
    struct Case {
        const char* name;
        std::function<void(frmTEdit&)> spoil;
        QString message;
    };
    const std::vector<Case> cases = {
        {"date and quantity empty", [](frmTEdit& e) { e.txtDatum->setText(" "); e.txtMenge->clear(); },
         "Das Feld 'Datum' muß ausgefüllt werden"},
        {"time", [](frmTEdit& e) { e.txtZeit->clear(); }, "Das Feld 'Zeit' muß ausgefüllt werden"},
        {"quantity", [](frmTEdit& e) { e.txtMenge->clear(); }, "Das Feld 'Menge' muß ausgefüllt werden"},
        {"vehicle", [](frmTEdit& e) { e.lblFahrzeug->clear(); }, "Das Feld 'Fahrzeug' muß ausgefüllt werden"},
        {"vehicle number", [](frmTEdit& e) { e.lblFNr->clear(); }, "Das Feld 'Fahrzeug Nr' muß ausgefüllt werden"},
        {"status", [](frmTEdit& e) { e.lblStatus->clear(); }, "Das Feld 'Status' muß ausgefüllt werden"},
        {"grade", [](frmTEdit& e) { e.lblSorte->clear(); }, "Das Feld 'Sorte' muß ausgefüllt werden"},
        {"reading", [](frmTEdit& e) { e.txtKMStand->clear(); }, "Das Feld 'KM-Stand' muß ausgefüllt werden"},
        {"negative km",
         [](frmTEdit& e) {
             // 11000 lies below the previous 12000, a distance of -1000 km. Setting the text alone
             // does not stand for leaving the box, so the distances are brought up to date by hand
             // before the check looks at them.
             e.txtKMStand->setText("11000");
             e.UpdateKmDifferences();
         },
         "Die Kilometeranzahl darf nicht negativ werden"},
        {"no km to the following",
         [](frmTEdit& e) {
             // Equal to the following reading, so 0 km remain for that fuelling. Towards the
             // following fuelling zero is refused, while zero km since the previous one is
             // accepted further down.
             e.txtKMStand->setText("12900");
             e.UpdateKmDifferences();
         },
         "Die Kilometeranzahl der nachfolgenden Tankung darf nicht null oder negativ werden"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = newFuelling("10.03.2024", "12:00:00", "40", "12500");
        c.spoil(*e);
        ScriptedPrompt prompt;
        prompt.ok(c.message);
        EXPECT_FALSE(e->CheckChanges());
        EXPECT_EQ(prompt.shown().size(), 1u);
    }
    // "Nicht angeben" needs no reading; the following fuelling's deviation is prepared
    auto e = newFuelling("10.03.2024", "12:00:00", "40", "12500");
    // Changed after the editor was filled, so the check has to read the nominal value anew. The
    // following fuelling used 36 litres over 400 km, 9,00, which is 20 percent above 7,5 and
    // beyond the tolerance of 5, hence ">".
    exec("UPDATE Fuhrpark SET Verbrauch = 7.5");
    EXPECT_TRUE(e->CheckChanges());
    EXPECT_DOUBLE_EQ(e->NachfolgeSchnitt, 20);   // 9,00 against 7,5
    EXPECT_EQ(e->NachfolgeOverflow, ">");
    e->SelectOdometerOption(2);
    EXPECT_TRUE(e->CheckChanges());

    // no kilometres since the previous fuelling are no refusal
    auto same = newFuelling("10.03.2024", "12:00:00", "40", "12000");
    ASSERT_EQ(same->lblKM->text(), "0");
    EXPECT_TRUE(same->CheckChanges());

    // the following fuelling's deviation cannot be measured: refused with its own message
    exec("ALTER TABLE Fuhrpark RENAME TO FuhrparkWeg");
    ScriptedPrompt prompt;
    prompt.ok("Fehler beim Rechnen des neuen Schnitts bei der Nachbartankung");
    EXPECT_FALSE(same->CheckChanges());
    EXPECT_EQ(prompt.pending(), 0u);
    // The table gets its name back for whatever uses it next. The checks in between are EXPECT and
    // not ASSERT, so a failure there cannot skip this line.
    exec("ALTER TABLE FuhrparkWeg RENAME TO Fuhrpark");
}

// A failed check before saving moves the focus to the field or the chooser that mends it.
TEST_F(FuelEditorTest, FailedCheckMovesTheFocusToWhatMendsIt)
{
    addFuelling(at(9, 8), 12000, 3000);
    struct Case {
        const char* name;
        std::function<void(frmTEdit&)> spoil;
        QString focus;   // the control's name
    };
    // The control to focus is the one that can mend the value. Vehicle name and number are labels
    // filled by the same chooser, so both lead to btnFNr. A missing grade depends on the status:
    // the station chooser supplies it for an own station, the grade chooser for an outside
    // fuelling, where ApplyStatus itself has already emptied the grade.
    const std::vector<Case> cases = {
        {"date", [](frmTEdit& e) { e.txtDatum->clear(); }, "txtDatum"},
        {"time", [](frmTEdit& e) { e.txtZeit->clear(); }, "txtZeit"},
        {"quantity", [](frmTEdit& e) { e.txtMenge->clear(); }, "txtMenge"},
        {"vehicle", [](frmTEdit& e) { e.lblFahrzeug->clear(); }, "btnFNr"},
        {"vehicle number", [](frmTEdit& e) { e.lblFNr->clear(); }, "btnFNr"},
        {"status", [](frmTEdit& e) { e.lblStatus->clear(); }, "btnStatus"},
        {"grade of an own station", [](frmTEdit& e) { e.lblSorte->clear(); }, "btnStation"},
        {"grade of an outside fuelling", [](frmTEdit& e) { e.ApplyStatus("Fremdtankung"); }, "btnSorte"},
        {"reading", [](frmTEdit& e) { e.txtKMStand->clear(); }, "txtKMStand"},
        {"negative km",
         [](frmTEdit& e) {
             e.txtKMStand->setText("11000");
             e.UpdateKmDifferences();
         },
         "txtKMStand"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = newFuelling("10.03.2024", "12:00:00", "40", "12500");
        e->show();
        // Starting from the dummy box ensures that the focus found afterwards was moved by the
        // check and was not there already.
        e->txtDummy->setFocus();
        c.spoil(*e);
        ScriptedPrompt prompt;
        prompt.ok();
        EXPECT_FALSE(e->CheckChanges());
        ASSERT_TRUE(e->focusWidget());
        EXPECT_EQ(e->focusWidget()->objectName(), c.focus);
    }
}

// A date that its check refused and that still stands in the box stops "&Weiter": the check
// runs again and nothing is stored.
TEST_F(FuelEditorTest, WeiterChecksDateAndTimeAgain)
{
    auto e = newFuelling("10.03.2024", "12:00:00", "40", "12500");
    // Set directly, without EnterField and LeaveField, so the refusal can come only from the check
    // that Weiter makes itself. Month 13 is what it has to notice.
    e->txtDatum->setText("10.13.2024");
    ScriptedPrompt prompt;
    prompt.ok("Gültige Werte für Monate sind 1 bis 12");
    e->Weiter();
    EXPECT_EQ(rows(), 0);
    // Continue stays 0 while nothing has been saved and becomes -1 once Weiter has stored the
    // fuelling; the callers below rely on the same two values.
    EXPECT_EQ(e->Continue, 0);
    e->txtDatum->setText("10.03.2024");
    e->txtZeit->setText("25:00");
    prompt.ok("Eingabe außerhalb des erlaubten Bereichs");
    e->Weiter();
    EXPECT_EQ(rows(), 0);
    // The short form is accepted and completed to "12:00:00" by the check inside Weiter, so the
    // box shows the finished form after saving.
    e->txtZeit->setText("12:00");
    e->Weiter();
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(e->Continue, -1);
    EXPECT_EQ(e->txtZeit->text(), "12:00:00");
}

// Any entry refused when its box was left stops "&Weiter" with the same warning, so that no
// fuelling is stored from a number that is none.
TEST_F(FuelEditorTest, WeiterChecksEveryBoxAgain)
{
    struct Case {
        const char* name;
        // A pointer to the member and not to a box, because the loop builds a new editor for each
        // case and the box exists only once that editor does.
        QLineEdit* frmTEdit::*box;
        QString typed, warning;
    };
    for (const Case& c : {Case{"quantity", &frmTEdit::txtMenge, "4,0,0", "Die Zahl darf nur 1 Komma enthalten"},
                          Case{"reading", &frmTEdit::txtKMStand, "12a", "Nur Zahlen und Vorzeichen erlaubt"},
                          Case{"amount", &frmTEdit::txtPreis, "4,8,3", "Die Zahl darf nur 1 Komma enthalten"},
                          Case{"price per litre", &frmTEdit::txtPreisL, "1,2,3", "Die Zahl darf nur 1 Komma enthalten"},
                          Case{"discount", &frmTEdit::txtRabatt, "-3", "Eingabe außerhalb des erlaubten Bereichs"}}) {
        SCOPED_TRACE(c.name);
        auto e = newFuelling("10.03.2024", "12:00:00", "40,00", "12500");
        ((*e).*c.box)->setText(c.typed);
        ScriptedPrompt prompt;
        prompt.ok(c.warning);
        e->Weiter();
        EXPECT_EQ(e->Continue, 0);
        EXPECT_EQ(rows(), 0);
        EXPECT_EQ(((*e).*c.box)->text(), c.typed);
        EXPECT_EQ(prompt.pending(), 0u);
    }
}

// The "<" buttons: a chosen vehicle, driver or outside grade goes into the editor (only the
// vehicle searches the neighbours again); a chooser left without a choice changes nothing,
// but the status and grade choosers still hand the focus to the dummy box.
TEST_F(FuelEditorTest, ChoosersFillTheEditor)
{
    exec("INSERT INTO Fuhrpark (Nr, Kennzeichen) VALUES (2, 'HO-CD 2')");
    exec("INSERT INTO Personal (Nr, Name, Vorname) VALUES (2, 'Schulz', 'Eva')");
    addFuelling(at(9, 8), 30000, 3000, "Diesel", 2);
    auto e = newFuelling("10.03.2024", "12:00:00", "40", "30500");
    e->show();

    // the vehicle list is plugged in as the vehicle chooser by the program's wiring
    QStringList vehicleOpeners;
    qint32 answer = 2;
    // The hook stands in for the vehicle list window and returns at once. Its lambda refers to
    // local variables, so it must be taken out again before they go out of scope; the same holds
    // for the staff and grade hooks below.
    Transactions::OpenVehicleChooser = [&](QWidget*, const QString& opener) {
        vehicleOpeners << opener;
        return VehicleListPick{answer, "HO-CD 2", 2, "SELECT * FROM Fuhrpark "};
    };
    e->btnFNr->click();
    EXPECT_EQ(e->lblFNr->text(), "2");
    EXPECT_EQ(e->lblFahrzeug->text(), "HO-CD 2");
    EXPECT_EQ(e->FahrzeugNr, 2);
    EXPECT_EQ(e->lblKMStandDavor->text(), "30000");
    EXPECT_EQ(e->lblKM->text(), "500");
    // -1 as the number means no choice, even though the answer still carries a plate. The two
    // recorded openers prove that the chooser was really asked a second time.
    answer = -1;   // closed without a choice
    e->btnFNr->click();
    Transactions::OpenVehicleChooser = nullptr;
    EXPECT_EQ(vehicleOpeners, (QStringList{"frmTEdit", "frmTEdit"}));
    EXPECT_EQ(e->lblFNr->text(), "2");
    EXPECT_EQ(e->FahrzeugNr, 2);

    // the staff list is plugged in as the person chooser by the program's wiring
    QStringList openers;
    Transactions::OpenStaffChooser = [&openers](QWidget*, const QString& opener) {
        openers << opener;
        return StaffListPick{2, "Schulz Eva", 2, "SELECT * FROM Personal "};
    };
    e->btnPNr->click();
    Transactions::OpenStaffChooser = nullptr;
    EXPECT_EQ(openers, QStringList{"frmTEdit"});
    EXPECT_EQ(e->lblPNr->text(), "2");
    EXPECT_EQ(e->lblPersonal->text(), "Schulz Eva");
    EXPECT_EQ(e->PersonalNr, 2);

    e->ApplyStatus("Fremdtankung");
    ASSERT_FALSE(e->btnSorte->isHidden());
    // the window of outside grade names is plugged in by the program's wiring
    int asked = 0;
    Transactions::OpenForeignGradeChooser = [&asked, &e](QWidget* parent) {
        EXPECT_EQ(parent, e.get());
        // The first call answers with a grade and the second with an empty text, which is how this
        // chooser reports that it was closed without a choice.
        return ++asked == 1 ? QStringLiteral("Aral Diesel") : QString();
    };
    e->txtMenge->setFocus();
    e->btnSorte->click();
    EXPECT_EQ(e->lblSorte->text(), "Aral Diesel");
    EXPECT_EQ(e->focusWidget(), e->txtDummy);

    e->txtMenge->setFocus();
    e->btnSorte->click();   // closed without a choice
    Transactions::OpenForeignGradeChooser = nullptr;
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(e->lblSorte->text(), "Aral Diesel");
    EXPECT_EQ(e->focusWidget(), e->txtDummy);

    e->txtMenge->setFocus();
    {
        // Has to exist before the click, because the status window is modal and the click does not
        // return until something closes it. The block ends its life before the next steps.
        ModalCloser closer;
        e->btnStatus->click();
    }
    EXPECT_EQ(e->lblStatus->text(), "Fremdtankung");
    EXPECT_EQ(e->focusWidget(), e->txtDummy);

    // "<" beside the time: now, in the boxes' own forms
    e->btnZeit->click();
    // The date can be compared with today, but the clock moves on between the click and the check,
    // so for the time only the form hh:mm:ss is tested.
    EXPECT_EQ(e->txtDatum->text(), FormatDateText(std::floor(DaySerialFromDate(Calendar::Today()))));
    EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(e->txtZeit->text()).hasMatch());
    e->close();
}

TEST_F(FuelEditorTest, EscapeLeavesWithoutSaving)
{
    auto e = newFuelling("10.03.2024", "12:00:00", "40", "12500");
    e->show();
    // Sent straight to the editor, so the test does not depend on which window has the keyboard
    // focus, and the key has been handled by the time sendEvent returns.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(e.get(), &esc);
    EXPECT_FALSE(e->isVisible());
    EXPECT_EQ(e->Continue, 0);
    EXPECT_EQ(rows(), 0);
}

// The whole road through the fuelling list: the list hands its row to the editor, the save
// books the stock and the following fuelling, and the list shows the saved row highlighted.
class FuelEditorFromTheList : public FuelEditorFixture {
protected:
    std::unique_ptr<frmTankDaten> openList()
    {
        auto w = std::make_unique<frmTankDaten>();
        w->show();
        w->CreateWindowContent();
        return w;
    }
    // the fuelling list shows the last thirty days
    const double today = std::floor(DaySerialFromDate(Calendar::Today()));
    ScratchIni ini;
};

TEST_F(FuelEditorFromTheList, ChangedAndNewFuellingAreSavedAndHighlighted)
{
    // Three fuellings on consecutive days at noon: the middle one is changed, the first gives it a
    // previous reading and the last one has to be brought up to date by the save.
    addFuelling(today - 3 + 0.5, 12000, 3000);
    const qint32 nr = addFuelling(today - 2 + 0.5, 12500, 4000);
    const qint32 next = addFuelling(today - 1 + 0.5, 12900, 3600);
    // Covers the whole test and is given no answers, so any message box during the two saves is a
    // failure.
    ScriptedPrompt prompt;
    auto list = openList();
    list->ShowSavedFuelling(nr);

    // Runs inside the modal editor that the list opens. Results that live in the editor, such as
    // Continue, have to be checked here, before control returns to the list.
    const auto changeQuantity = [](QWidget& w) {
        auto* e = qobject_cast<frmTEdit*>(&w);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->windowTitle(), "Quorvel 3-Bearbeiten");
        EXPECT_EQ(e->txtMenge->text(), "40,00");
        EXPECT_EQ(e->lblKM->text(), "500");
        e->EnterField(e->txtMenge);
        e->txtMenge->setText("45");
        ASSERT_TRUE(e->LeaveField(e->txtMenge));
        e->Weiter();
        EXPECT_EQ(e->Continue, -1);
    };
    {
        ModalCloser closer(changeQuantity);
        list->btnEdit_Click();
    }
    // 45 litres over 500 km give 9 per 100 km. The following fuelling receives its 12900 - 12500 =
    // 400 km from the save. The stock falls by 500 hundredths only, because the 40 litres loaded
    // are given back before the 45 are taken.
    EXPECT_EQ(field(nr, "Menge").toInt(), 4500);
    EXPECT_DOUBLE_EQ(field(nr, "Verbrauch").toDouble(), 9);
    EXPECT_EQ(field(next, "KM").toInt(), 400);
    EXPECT_EQ(stock(), 100000 - 500);
    // The list has to stand on the saved row after reloading, with exactly one row marked.
    EXPECT_EQ(list->datDaten->recordset().value("Nr").toInt(), nr);
    EXPECT_EQ(list->grdDaten->selectionModel()->selectedRows().size(), 1);

    // The date text is copied into the lambda. Quantity and reading are set without leaving their
    // boxes, so Weiter has to check them and work out the distance on its own.
    const auto enterNew = [date = FormatDateText(today)](QWidget& w) {
        auto* e = qobject_cast<frmTEdit*>(&w);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->windowTitle(), "Quorvel 3-Neu");
        e->txtDatum->setText(date);
        e->txtZeit->setText("12:00:00");
        e->ApplyVehicle(1, "HO-AB 1");
        e->ApplyStatus("Eigentankung");
        e->ApplyStation("Hof", "Diesel", 1.239);
        e->SelectOdometerOption(0);
        e->txtMenge->setText("20,00");
        e->txtKMStand->setText("13150");
        e->Weiter();
        EXPECT_EQ(e->Continue, -1);
    };
    {
        ModalCloser closer(enterNew);
        list->btnNeu_Click();
    }
    ASSERT_EQ(rows(), 4);
    // The new row has the highest number. Its figures follow from the last fuelling at 12900:
    // 13150 gives 250 km, and 20 litres over that distance are 8 per 100 km.
    const qint32 added = scalar("SELECT MAX(Nr) FROM Tankdaten").toInt();
    EXPECT_EQ(field(added, "KM").toInt(), 250);
    EXPECT_DOUBLE_EQ(field(added, "Verbrauch").toDouble(), 8);
    // A new fuelling has nothing to give back, so its full 2000 hundredths leave the stock on top
    // of the 500 from the change.
    EXPECT_EQ(stock(), 100000 - 500 - 2000);
    EXPECT_EQ(list->datDaten->recordset().value("Nr").toInt(), added);
    EXPECT_EQ(list->grdDaten->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(prompt.pending(), 0u);
    list->close();
}
