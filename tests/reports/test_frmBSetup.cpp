/*
 * Drives the report's set-up dialog against a fixture database whose fuelling table is Tankdaten.
 * A test puts the INI values, the global selection slots and the Shell selection in place, builds
 * the dialog from them, fills its boxes and ends it with Weiter, Abbrechen or a key. It then looks
 * at the SQL condition the dialog wrote, at BFieldSettings and at the slots. The slots are global
 * and outlive a dialog, so they carry values from one dialog to the next, and SetUp empties them
 * for each test. The later tests open the set-up from the report window and follow its condition
 * into the rows shown and through saved presets.
 */
#include "report_fixture.h"
#include "platform/Calendar.h"
#include "reports/frmBSetup.h"
#include "reports/frmBVorgaben.h"
#include "reports/frmBericht.h"
#include "reports/preset_store.h"
#include "reports/report_fields.h"
#include "reports/report_layout.h"
#include "reports/report_selection.h"
#include "reports/reports_state.h"
#include "shell/ini_access.h"
#include "support/ModalCloser.h"
#include "support/ScriptedPrompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTabBar>
#include <algorithm>
#include <memory>

using namespace Reports;

namespace {


// Gives each test a Tankdaten table with two user columns and empty selection state. The helpers
// build a dialog, simulate leaving a box and list the fields the dialog should offer.
class ReportSetupTest : public ReportTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the ALTER TABLE statements need its Tankdaten table.
        ReportTest::SetUp();
        exec("ALTER TABLE Tankdaten ADD COLUMN \"Kosten-Nr\" TEXT");
        exec("ALTER TABLE Tankdaten ADD COLUMN Projekt TEXT");
        // QStringList(n) holds n empty strings, so the tests can write slots such as 25 or 27
        // directly, and no entry of an earlier test shows up in a new dialog.
        ReportSelectionValues = QStringList(kSelectionValueSlots);
        ReportExtraFieldEntries = QStringList(kExtraFieldEntries);
        // With -1 no row is highlighted, and the dialog then shows the PersonalNr and FuhrparkNr
        // boxes disabled and without a number.
        Shell::SelectPersonalNr = Shell::SelectFuhrparkNr = -1;
    }
    void TearDown() override
    {
        Shell::SelectPersonalNr = Shell::SelectFuhrparkNr = -1;
        ReportTest::TearDown();
    }
    // Stored choices, the operating mode and the highlighted rows are picked up while the dialog
    // is built, so a test has to set them before this call. The dialog is neither shown nor run
    // modally here.
    std::unique_ptr<frmBSetup> dialog()
    {
        auto d = std::make_unique<frmBSetup>();
        d->FelderErzeugen();
        return d;
    }
    // sendEvent delivers at once, so the box's check has finished when this returns, and neither a
    // shown window nor real keyboard focus is needed.
    static void leave(QLineEdit* box)
    {
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(box, &out);
    }
    // The flag stands for the mode ATM, which offers a different set of fields; false gives the
    // standard list.
    QStringList offered() const { return OfferedFields(db.tableDef("Tankdaten").fieldNames(), false); }
};

TEST_F(ReportSetupTest, FieldBoxesFollowTheStoredChoiceAndAreWrittenInFull)
{
    // shorter than the boxes: the marker on, the first two boxes off, the rest stay ticked
    WriteIniValue(Q, "BFieldSettings", "100");
    auto d = dialog();
    const QStringList fields = offered();
    ASSERT_EQ(d->FieldBoxCount, fields.size());
    // Entry 0 is a hidden box that belongs to no field, so chkFeld[k] stands for fields[k - 1] and
    // the list is one longer than FieldBoxCount.
    ASSERT_EQ(d->chkFeld.size(), fields.size() + 1);
    EXPECT_TRUE(d->chkFeld[0]->isHidden());
    EXPECT_EQ(d->chkFeld[1]->text(), "Nr");
    EXPECT_EQ(d->chkFeld.last()->text(), "Projekt");
    EXPECT_TRUE(d->chkSumMarker->isChecked());
    EXPECT_FALSE(d->chkFeld[1]->isChecked());
    EXPECT_FALSE(d->chkFeld[2]->isChecked());
    EXPECT_TRUE(d->chkFeld[3]->isChecked());
    d->chkFeld[3]->setChecked(false);
    d->chkSumMarker->setChecked(false);

    d->Weiter();
    EXPECT_TRUE(d->Continue);
    const QString stored = ReadIniValue(Q, "BFieldSettings", "");
    EXPECT_EQ(stored.size(), 1 + d->FieldBoxCount);
    // The first character is the marker, followed by one per field box. Marker and boxes 1 to 3
    // are off, hence four zeros; with ten boxes the whole text would be "0000" and seven ones,
    // eleven characters.
    EXPECT_EQ(stored, "0000" + QString(d->FieldBoxCount - 3, QLatin1Char('1')));

    // a value of two characters is ignored: all ticked, the marker off
    WriteIniValue(Q, "BFieldSettings", "10");
    auto again = dialog();
    EXPECT_FALSE(again->chkSumMarker->isChecked());
    EXPECT_TRUE(std::all_of(again->chkFeld.begin() + 1, again->chkFeld.end(), [](QCheckBox* b) { return b->isChecked(); }));
}

TEST_F(ReportSetupTest, TabsShowTheirPanelsAndTheCaptionsAreTheDialogs)
{
    auto d = dialog();
    EXPECT_EQ(d->btnWeiter->text(), "&Schließen");
    EXPECT_EQ(d->btnAbbrechen->text(), "&Abbrechen");
    EXPECT_EQ(d->TabStrip1->tabText(0), "Feldauswahl");
    EXPECT_EQ(d->optToleranz[1]->text(), " Ja");
    EXPECT_TRUE(d->optToleranz[0]->isChecked());
    EXPECT_TRUE(d->optBKBezahlung[0]->isHidden());
    // isVisible() is true only once the window itself is shown, so the panel checks need this. The
    // isHidden() checks above work without it, as they ask for the widget's own hidden state.
    d->show();
    EXPECT_TRUE(d->pnlA->isVisible());
    EXPECT_FALSE(d->pnlB->isVisible());
    // The tab's signal runs its handler before setCurrentIndex returns, so the panels can be
    // checked without processing events.
    d->TabStrip1->setCurrentIndex(1);
    EXPECT_FALSE(d->pnlA->isVisible());
    EXPECT_TRUE(d->pnlB->isVisible());
    EXPECT_TRUE(d->chkSumMarker->isVisible());
    // the user columns are the extra criteria
    EXPECT_EQ(d->ExtraFieldNames, QStringList({"Kosten-Nr", "Projekt"}));
    // Two extra columns but three entries: index 0 belongs to no column, and txtFeld[k + 1] is the
    // box of ExtraFieldNames[k].
    ASSERT_EQ(d->txtFeld.size(), 3);
    EXPECT_EQ(d->lblFeld[2]->text(), "Projekt");
    EXPECT_EQ(d->txtFeld[1]->maxLength(), 80);
    EXPECT_EQ(d->txtSorte->maxLength(), 30);
}

// Three dialogs follow one another: the first stores its criteria, the second finds them, clears
// them and is cancelled, the third opens after a simulated restart.
TEST_F(ReportSetupTest, CriteriaAreKeptForTheRunAndTheExtraOnesNotBeyondIt)
{
    fuelling({{"Station", "Nord"}, {"Status", "OK"}});
    fuelling({{"Station", "Hof"}});
    fuelling({{"Station", QVariant()}, {"Status", QVariant()}});
    {
        auto d = dialog();
        EXPECT_EQ(d->lstStation->count(), 2);   // no entry for Null
        // "Nord" was entered first, so the list does not follow the order of entry.
        EXPECT_EQ(d->lstStation->itemText(0), "Hof");
        EXPECT_EQ(d->lstStatus->count(), 1);
        EXPECT_EQ(d->lstStation->currentText(), "");
        d->lstStation->setEditText("Nord");
        // Quantities are stored in hundredths: "40,00" becomes 4000 in the condition.
        d->txtMenge->setText("40,00");
        // One call moves the operator one step on, from "=" to ">".
        d->SetOperator(d->btnMenge);
        d->txtFeld[1]->setText("K'1*");
        // Option 2 picks the fuellings whose #Overflow is empty or Null, option 1 the marked ones,
        // and option 0 adds no condition.
        d->optToleranz[2]->setChecked(true);
        d->Weiter();
        EXPECT_TRUE(d->Continue);
        // The comparison is literal, down to the two blanks after 'Nord' and the one at the end.
        // Boxes left empty add nothing, and the quote in K'1* is doubled so that it stays inside
        // the SQL text.
        EXPECT_EQ(d->sql, "Tankdaten.[Station] LIKE 'Nord'  AND Tankdaten.[Menge] > 4000 AND "
                          "(Tankdaten.[#Overflow] IS NULL OR Tankdaten.[#Overflow] = '') AND "
                          "Tankdaten.[Kosten-Nr] LIKE 'K''1*' ");
    }
    EXPECT_EQ(ReportSelectionValues[0], "Nord");
    // Slot 23 holds the number of the chosen tolerance option.
    EXPECT_EQ(ReportSelectionValues[23], "2");
    // Joining the slots searches all of them at once: the extra criterion must not be among them,
    // because it is kept apart in ReportExtraFieldEntries.
    EXPECT_FALSE(ReportSelectionValues.join("|").contains("K'1*"));
    {
        auto d = dialog();
        EXPECT_EQ(d->lstStation->currentText(), "Nord");
        EXPECT_EQ(d->btnMenge->text(), ">");
        EXPECT_TRUE(d->optToleranz[2]->isChecked());
        EXPECT_EQ(d->txtFeld[1]->text(), "K'1*");
        // "X" empties every criterion; nothing is stored until "&Schließen"
        d->btnKillStation->click();
        EXPECT_EQ(d->lstStation->currentText(), "");
        EXPECT_EQ(d->btnMenge->text(), "=");
        EXPECT_TRUE(d->optToleranz[0]->isChecked());
        EXPECT_EQ(d->txtFeld[1]->text(), "");
        d->Abbrechen();
        EXPECT_FALSE(d->Continue);
    }
    // The cleared boxes of the cancelled dialog never reached the slots.
    EXPECT_EQ(ReportSelectionValues[0], "Nord");

    // a restart: the report window keeps the slots in the INI file, the extra criteria nowhere
    frmBericht().SaveSelectionValues();   // as the report window does when it closes
    // Emptying both lists stands for the end of the program; what comes back after this can only
    // have been read from the INI file.
    ReportSelectionValues = QStringList(kSelectionValueSlots);
    ReportExtraFieldEntries = QStringList(kExtraFieldEntries);
    {
        frmBericht report;
        // Opening the report window reads the slots back from the INI file, so it has to come
        // before the dialog is built.
        report.CreateWindowContent();
        auto d = dialog();
        EXPECT_EQ(d->lstStation->currentText(), "Nord");
        EXPECT_EQ(d->txtMenge->text(), "40,00");
        EXPECT_EQ(d->txtFeld[1]->text(), "");
    }
}

TEST_F(ReportSetupTest, EntriesAreCheckedWhenLeftAndAgainOnClosing)
{
    auto d = dialog();
    // One entry typed into a box, the text expected there after leaving it, and the start of the
    // warning; an empty warning means that no message may appear.
    struct Case {
        QLineEdit* box;
        QString typed, result, warning;
    };
    // Accepted numbers are trimmed and put into the box's format: " 40 " gets two decimals,
    // "1.2391" a comma and three. A refused entry stays as typed so that the user can correct it.
    // The boxes of the extra columns keep their blanks, since " 12* " is a pattern for text.
    for (const Case& c : {Case{d->txtMenge, " 40 ", "40,00", ""}, Case{d->txtPreisL, "1.2391", "1,239", ""},
                          Case{d->txtSorte, " Diesel ", "Diesel", ""}, Case{d->txtKMStand, " 1000 ", "1000", ""},
                          Case{d->txtKM, "12a", "12a", "Nur Zahlen und Vorzeichen erlaubt"},
                          Case{d->txtRabatt, "-3", "-3", "Eingabe außerhalb des erlaubten Bereichs"},
                          Case{d->txtVerbrauch, "8,0,0", "8,0,0", "Die Zahl darf nur 1 Komma enthalten"},
                          Case{d->txtSorte, "US$", "US$", kSplitCharacterRefused},
                          Case{d->txtFeld[2], QString(" 1") + QChar(0xFE), QString(" 1") + QChar(0xFE),
                               kSplitCharacterRefused},
                          Case{d->txtFeld[1], " 12* ", " 12* ", ""}}) {
        SCOPED_TRACE(c.typed.toStdString());
        ScriptedPrompt prompt;
        if (!c.warning.isEmpty())
            prompt.ok(c.warning);
        c.box->setText(c.typed);
        leave(c.box);
        EXPECT_EQ(c.box->text(), c.result);
        // The cases share one dialog and txtSorte occurs twice, so no refused text may be left
        // behind for the next case.
        c.box->clear();
    }

    // entries never left (closed by the access key): the same checks, the dialog stays open
    // and nothing is stored
    WriteIniValue(Q, "BFieldSettings", "0111");
    for (auto fill : std::vector<std::pair<std::function<void()>, QString>>{
             {[&] { d->txtKM->setText("12a"); }, "Nur Zahlen und Vorzeichen erlaubt"},
             {[&] { d->txtMenge->setText("viel"); }, "Falsches Zahlenformat"},
             {[&] { d->lstStatus->setEditText("5$"); }, kSplitCharacterRefused},
         }) {
        // Removes the refused entry of the round before; otherwise Weiter would meet two of them
        // and the expected message might not be the one shown.
        d->btnKillStation->click();
        fill.first();
        ScriptedPrompt prompt;
        prompt.ok(fill.second);
        d->Weiter();
        EXPECT_FALSE(d->Continue);
        EXPECT_EQ(d->result(), 0);
        // The slots were empty from SetUp on, so 28 empty strings show that the refused closing
        // wrote none of them.
        EXPECT_EQ(ReportSelectionValues.mid(0, 28), QStringList(28));
        EXPECT_EQ(ReadIniValue(Q, "BFieldSettings", ""), "0111");
    }
}

// A click on "X" or "&Abbrechen" goes through while a box holds a refused entry.
TEST_F(ReportSetupTest, ClearAndCancelPassARefusedEntry)
{
    auto d = dialog();
    d->show();
    // Qt gives a widget the keyboard focus only in an active window. Without this, txtKM would
    // never hold the focus, no click could take it away, and the check on leaving would not be
    // exercised.
    QApplication::setActiveWindow(d.get());
    // The events are processed before the text is set, so that the box already has the focus when
    // it receives the refused entry.
    const auto typeRefused = [&d] {
        d->txtKM->setFocus();
        QCoreApplication::processEvents();
        d->txtKM->setText("12a");
    };
    ScriptedPrompt prompt;   // fails on any message box
    typeRefused();
    QTest::mouseClick(d->btnKillStation, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(d->txtKM->text(), "");
    typeRefused();
    QTest::mouseClick(d->btnAbbrechen, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->Continue);
}

TEST_F(ReportSetupTest, CancelAndEscapeKeepEverything)
{
    WriteIniValue(Q, "BFieldSettings", "0111");
    auto d = dialog();
    d->show();
    QApplication::setActiveWindow(d.get());
    // A changed tick and a refused number are both pending when Esc arrives; neither may reach the
    // INI file or slot 17, the one for KM.
    d->chkFeld[1]->setChecked(false);
    d->txtKM->setFocus();
    QCoreApplication::processEvents();
    d->txtKM->setText("12a");
    ScriptedPrompt prompt;   // Esc in a box with a refused entry warns of nothing
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The key goes to the box and not to the dialog, as it does when typed: the line edit leaves
    // Esc unhandled and it travels up to the dialog.
    QApplication::sendEvent(d->txtKM, &esc);
    QCoreApplication::processEvents();
    EXPECT_FALSE(d->isVisible());
    EXPECT_FALSE(d->Continue);
    EXPECT_EQ(ReadIniValue(Q, "BFieldSettings", ""), "0111");
    EXPECT_EQ(ReportSelectionValues[17], "");
}

TEST_F(ReportSetupTest, HighlightedRowsAndTheModeATM)
{
    db.AppendField("Tankdaten", {"BK-Bezahlung", jet::FieldType::Integer});
    // Only the FuhrparkNr is highlighted; PersonalNr stays at -1, which is why its box is expected
    // disabled. Slot 25 holds the tick of the FuhrparkNr box.
    Shell::SelectFuhrparkNr = 12;
    ReportSelectionValues[25] = "1";
    ReportSelectionValues[17] = "500";   // KM: hidden in the mode ATM
    // Slot 27 holds the card-payment option; option 2 becomes [BK-Bezahlung] = 0 in the condition.
    ReportSelectionValues[27] = "2";
    Shell::ActiveOperationMode = "ATM";
    auto d = dialog();
    EXPECT_EQ(d->chkFuhrparkNr->text(), "FuhrparkNr (12)");
    EXPECT_TRUE(d->chkFuhrparkNr->isEnabled());
    EXPECT_TRUE(d->chkFuhrparkNr->isChecked());
    EXPECT_EQ(d->chkPersonalNr->text(), "PersonalNr");
    EXPECT_FALSE(d->chkPersonalNr->isEnabled());
    EXPECT_EQ(d->lblKMStand->text(), "BK-Bezahlung");
    EXPECT_TRUE(d->txtKM->isHidden());
    EXPECT_TRUE(d->optToleranz[1]->isHidden());
    EXPECT_FALSE(d->optBKBezahlung[2]->isHidden());
    EXPECT_TRUE(d->optBKBezahlung[2]->isChecked());
    EXPECT_EQ(d->FieldBoxCount, OfferedFields(db.tableDef("Tankdaten").fieldNames(), true).size());
    d->txtKM->setText("viel");   // hidden: neither checked nor used
    d->Weiter();
    EXPECT_TRUE(d->Continue);
    // Neither the 500 from slot 17 nor the "viel" typed later appears, as the KM box is hidden in
    // this mode.
    EXPECT_EQ(d->sql, "Tankdaten.[FPtr] = 12  AND Tankdaten.[BK-Bezahlung] = 0 ");
}

// The most the set-up can ask: every user column it offers as an extra criterion, each named
// as it stands, and the card-payment field of the mode ATM.
class ReportSetupAtItsLongestTest : public ReportSetupTest {
protected:
    void SetUp() override
    {
        ReportSetupTest::SetUp();
        // Starts at 3 because the base fixture has already added two user columns, so the table
        // ends up with exactly kExtraFieldEntries of them. The names rotate by k % 4: 3 gives
        // "Feld--3", 4 "Feld 4", 5 "Feld'5]", 6 "Feld\"6(". Quotes, brackets and the SQL comment
        // sign thus all have to survive the quoting of names.
        for (int k = 3; k <= kExtraFieldEntries; ++k) {
            const QString names[] = {"Feld %1", "Feld'%1]", "Feld\"%1(", "Feld--%1"};
            exec("ALTER TABLE Tankdaten ADD COLUMN " + jet::quoteName(names[k % 4].arg(k)) + " TEXT");
        }
        db.AppendField("Tankdaten", {"BK-Bezahlung", jet::FieldType::Integer});
    }
};

// Every criterion at the longest its box takes, every box ticked, in both modes and with each
// option: the condition the set-up writes loads from a preset and the report runs it. The
// boxes are filled beyond their length, so a box that took more would write more.
TEST_F(ReportSetupAtItsLongestTest, WhatTheSetUpWritesAtItsLongestLoadsFromAPreset)
{
    Shell::SelectPersonalNr = Shell::SelectFuhrparkNr = 99999999;
    const QString savedMode = Shell::ActiveOperationMode;
    for (const bool atm : {false, true}) {
        for (const int option : {1, 2}) {
            SCOPED_TRACE(std::string(atm ? "ATM, option " : "standard, option ") + std::to_string(option));
            Shell::ActiveOperationMode = atm ? "ATM" : "";
            auto d = dialog();
            // The mode counts while the dialog is built. Restoring it right away keeps it from
            // leaking into other tests when an ASSERT below leaves the function early.
            Shell::ActiveOperationMode = savedMode;
            ASSERT_EQ(d->ExtraFieldCount, kExtraFieldEntries);
            int longest = 0;
            const auto fill = [&longest](QLineEdit* box) {
                // The pattern has 7 characters, so the text is 14 times as long as the box allows
                // and QLineEdit cuts it to maxLength. A box of 80 keeps eleven whole patterns and
                // "Ö'*", which makes 12 quotes and 92 characters once they are doubled in SQL.
                box->setText(QString("Ö'*?#[ü").repeated(2 * box->maxLength()));
                longest = std::max(longest, int(box->text().size()));
            };
            for (QLineEdit* box : {d->lstStation->lineEdit(), d->lstStatus->lineEdit(), d->txtSorte, d->txtFahrzeug})
                fill(box);
            for (QLineEdit* box : d->txtFeld.mid(1))
                fill(box);
            // the largest numbers the checks let through, the whole box long
            for (QLineEdit* box : {d->txtMenge, d->txtPreis, d->txtPreisL, d->txtVerbrauch, d->txtSchnitt})
                box->setText(QString(box->maxLength() - 9, '0') + "100000000");
            // Sign, zeros and eight nines fill the box exactly: for a length of 12 that is "+", 3
            // zeros and 8 digits. Leading zeros lengthen the entry without raising its value.
            for (QLineEdit* box : {d->txtKMStand, d->txtFPtr, d->txtPPtr, d->txtRabatt, d->txtKM})
                box->setText("+" + QString(box->maxLength() - 9, '0') + "99999999");
            // Weiter stores the operators in the slots, so an operator stored by one pass is where
            // the next pass starts, and this call moves it one step further.
            for (QPushButton* op : {d->btnMenge, d->btnPreis, d->btnPreisL, d->btnFPtr, d->btnRabatt, d->btnKMStand,
                                    d->btnKM, d->btnVerbrauch, d->btnPPtr, d->btnSchnitt})
                d->SetOperator(op);
            d->chkPersonalNr->setChecked(true);
            d->chkFuhrparkNr->setChecked(true);
            // Both groups are set because each mode hides one of them: the standard mode the card
            // payment, ATM the tolerance.
            d->optToleranz[option]->setChecked(true);
            d->optBKBezahlung[option]->setChecked(true);
            ScriptedPrompt prompt;   // fails on any message box
            d->Weiter();
            ASSERT_TRUE(d->Continue);
            // Shows that a text box was really filled to the limit of the extra criteria and that
            // no other text box takes more.
            EXPECT_EQ(longest, d->txtFeld[1]->maxLength());
            EXPECT_TRUE(d->sql.contains(QString(d->txtFeld[1]->text()).replace("'", "''")));

            QString error;
            const std::optional<ReportPresetValue> preset = ParseReportPreset(
                ReportPresetText("Fahrzeug", "<Keine>", "800 ", "0 1 ", "01", d->sql, ReportSelectionValues), db, &error);
            ASSERT_TRUE(preset.has_value()) << error.toStdString() << "\n" << d->sql.toStdString();
            // The set-up ends its condition with a blank, which the preset drops.
            EXPECT_EQ(preset->select, d->sql.trimmed());
            // Passing the preset's checks is not enough: the database must also accept the
            // condition inside the full report query.
            EXPECT_NO_THROW(db.OpenRecordset(BuildReportSql({}, preset->select, SortOrderFor({}, {}))));
        }
    }
}

// "&Selekt" of the report: the criteria typed into the dialog, and the report shows exactly
// the fuellings a query of its own picks.
TEST_F(ReportSetupTest, TheReportShowsTheFuellingsTheCriteriaSelect)
{
    // Dates are day counts with the time as a fraction, so hour / 24.0 gives each fuelling its own
    // hour of today, inside the report's default range of the last 30 days.
    const double today = DaySerialFromDate(Calendar::Today());
    int hour = 0;
    const auto add = [&](const char* station, const char* fahrzeug, int menge, QVariant overflow, const char* kosten) {
        return addFuelling({{"Datum", today + ++hour / 24.0}, {"Station", station}, {"Fahrzeug", fahrzeug},
                            {"Menge", menge}, {"#Overflow", overflow}, {"Kosten-Nr", kosten}, {"Sorte", "Diesel"}});
    };
    // The first and the third fuelling meet all four criteria; each of the others misses exactly
    // one, so a criterion that is lost lets an extra row through.
    add("Hof Süd", "A", 5000, ">", "K'1");
    add("Hof Süd", "B", 1500, ">", "K'1");    // too little
    add("Hof, Nord", "A", 2500, "<", "K'2");
    add("Werk", "B", 9000, ">", "K'1");        // another station
    add("Hof Süd", "C", 7000, "", "K'1");      // within the tolerance
    add("Hof Süd", "C", 7000, QVariant(), "K,1");
    add("Hof West", "C", 3000, "<", "X");      // another cost centre

    frmBericht report;
    report.CreateWindowContent();
    ASSERT_EQ(report.lblRecords->text(), "7");
    int shown = 0;
    {
        // click() on "&Selekt" does not return until the dialog closes, so the closer has to exist
        // beforehand; it fills in the dialog from within that call.
        ModalCloser closer([&](QWidget& modal) {
            auto* d = qobject_cast<frmBSetup*>(&modal);
            ASSERT_NE(d, nullptr);
            EXPECT_FALSE(report.btnDatei->isEnabled());
            d->TabStrip1->setCurrentIndex(1);
            d->lstStation->setEditText("Hof*");
            d->txtMenge->setText("20");
            d->SetOperator(d->btnMenge);
            d->optToleranz[1]->setChecked(true);
            d->txtFeld[1]->setText("K*");
            d->btnWeiter->click();
            ++shown;
        });
        report.btnSelekt->click();
        EXPECT_EQ(closer.titles(), QStringList({"Quorvel 3-Einstellungen"}));
    }
    // A failed ASSERT inside the callback leaves only the callback. The counter shows that it ran
    // to its end.
    ASSERT_EQ(shown, 1);
    EXPECT_TRUE(report.btnDatei->isEnabled());
    EXPECT_FALSE(report.SqlSelect.isEmpty());

    std::vector<qint64> expected;
    // The expected rows come from substr and plain comparisons instead of LIKE, so a mistake in
    // the dialog's patterns cannot hide in both results.
    jet::Recordset rs = db.OpenRecordset(
        "SELECT Nr FROM Tankdaten WHERE substr(Station, 1, 3) = 'Hof' AND Menge > 2000 AND "
        "\"#Overflow\" IN ('>', '<') AND substr(\"Kosten-Nr\", 1, 1) = 'K' ORDER BY Nr");
    for (; !rs.IsEOF(); rs.MoveNext())
        expected.push_back(rs.value(0).toLongLong());
    ASSERT_EQ(expected.size(), 2u);
    std::vector<qint64> reported;
    for (int r = 0; r < report.model()->rowCount(); ++r)
        if (report.model()->rowNr(r) >= 0)
            reported.push_back(report.model()->rowNr(r));
    // The report sorts by its grouping, the query by Nr, so the lists are comparable only after
    // sorting.
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported, expected);
    EXPECT_EQ(report.lblRecords->text(), "2");
    report.close();
}

// A condition on a user column is stored in a preset only where it loads again: a column
// named with "$" (the end of each field of a preset) is refused at the save with the
// set-up's message for "$" and nothing is stored; another column's condition is stored and
// brings back the fuellings the set-up selected.
TEST_F(ReportSetupTest, AConditionIsStoredOnlyWhereItLoadsAgain)
{
    exec("ALTER TABLE Tankdaten ADD COLUMN \"Kosten$Stelle\" TEXT");
    exec("ALTER TABLE Tankdaten ADD COLUMN \"Kosten Stelle\" TEXT");
    const double today = DaySerialFromDate(Calendar::Today());
    std::vector<qint64> k1;
    int hour = 0;
    // "K10" starts like "K1" but must not be found: a criterion without "*" matches the whole
    // value. Both columns get the same values, so the two cases differ only in the column's name.
    for (const char* centre : {"K1", "K2", "K1", "K10"}) {
        const qint64 nr = addFuelling({{"Datum", today + ++hour / 24.0}, {"Fahrzeug", "A"}, {"Sorte", "Diesel"},
                                       {"Kosten$Stelle", centre}, {"Kosten Stelle", centre}});
        // k1 is filled in the order of entry and compared with a sorted list, which relies on the
        // fuelling numbers rising.
        if (QLatin1String(centre) == QLatin1String("K1"))
            k1.push_back(nr);
    }
    const auto reported = [](frmBericht& report) {
        std::vector<qint64> nrs;
        for (int r = 0; r < report.model()->rowCount(); ++r)
            if (report.model()->rowNr(r) >= 0)
                nrs.push_back(report.model()->rowNr(r));
        std::sort(nrs.begin(), nrs.end());
        return nrs;
    };
    const struct {
        const char* column;
        bool stored;
    } cases[] = {{"Kosten$Stelle", false}, {"Kosten Stelle", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        const QString name = QStringLiteral("Nach %1").arg(QString::fromUtf8(c.column));
        {
            frmBericht report;
            report.CreateWindowContent();
            ASSERT_EQ(reported(report).size(), 4u);
            // "&Selekt": the column's box of the set-up
            {
                ModalCloser setUp([&](QWidget& modal) {
                    auto* d = qobject_cast<frmBSetup*>(&modal);
                    ASSERT_NE(d, nullptr);
                    const qsizetype k = d->ExtraFieldNames.indexOf(QString::fromUtf8(c.column));
                    ASSERT_GE(k, 0);
                    // Extra criteria are kept for the run. The condition on "Kosten$Stelle" from
                    // the first case would otherwise join the second one's and have its save
                    // refused for the "$".
                    for (QLineEdit* box : d->txtFeld)
                        box->clear();
                    d->txtFeld[k + 1]->setText("K1");
                    d->btnWeiter->click();
                });
                report.btnSelekt->click();
                ASSERT_EQ(setUp.count(), 1);
            }
            ASSERT_EQ(reported(report), k1);

            // "S"
            ScriptedPrompt prompt;
            if (!c.stored)
                prompt.ok(kSplitCharacterRefused);
            ModalCloser save([&](QWidget& modal) {
                auto* d = qobject_cast<frmBVorgaben*>(&modal);
                ASSERT_NE(d, nullptr);
                d->txtEingabe->setText(name);
                d->btnPerform_Click();
            });
            report.btnPresetS_Click();
            // A refused condition is reported before the name is asked for, so the presets dialog
            // does not open at all.
            EXPECT_EQ(save.count(), c.stored ? 1 : 0);
            EXPECT_EQ(prompt.pending(), 0u);
            EXPECT_EQ(PresetNames(db, "Bericht"), c.stored ? QStringList{name} : QStringList{});
            report.close();
        }
        if (!c.stored)
            continue;
        // "L" in a report showing every fuelling
        frmBericht report;
        report.CreateWindowContent();
        // A new window starts without a condition and shows all four fuellings, so the selection
        // found after loading can only come from the preset.
        ASSERT_EQ(reported(report).size(), 4u);
        ScriptedPrompt silent;
        ModalCloser load([&](QWidget& modal) {
            auto* d = qobject_cast<frmBVorgaben*>(&modal);
            ASSERT_NE(d, nullptr);
            d->SetList(name);
            d->btnPerform_Click();
        });
        report.btnPresetL_Click();
        ASSERT_EQ(load.count(), 1);
        EXPECT_EQ(reported(report), k1);
        report.close();
    }
}

// A grouping by a user column named with "$" would not load again either.
TEST_F(ReportSetupTest, AGroupingByAColumnNamedWithTheFieldEndIsNotStored)
{
    // The function returns the message to show, or an empty text when the settings can be stored.
    // Grouping, sub-grouping, condition and slots are each tried alone here, so each of them is
    // shown to be checked.
    EXPECT_EQ(ReportPresetRefusal("Kosten$Stelle", "", "", {}),
              "Die Gliederung nach \"Kosten$Stelle\" kann nicht als Vorgabe gespeichert werden: das Zeichen \"$\" "
              "ist in Vorgaben nicht erlaubt");
    EXPECT_FALSE(ReportPresetRefusal("Fahrzeug", "Kosten$Stelle", "", {}).isEmpty());
    EXPECT_EQ(ReportPresetRefusal("Fahrzeug", "", "Tankdaten.[Kosten$Stelle] LIKE 'K1' ", {}), kSplitCharacterRefused);
    QStringList values(kSelectionValueSlots);
    // The same character that the dialog refuses in its boxes is refused in a slot, while the
    // condition below may contain it.
    values[4] = QStringLiteral("Diesel") + QChar(0xFE);
    EXPECT_EQ(ReportPresetRefusal("Fahrzeug", "", "", values), kSplitCharacterRefused);
    // what reads back whole is stored: a column with "þ" in its name, a grouping without "$"
    values[4] = QStringLiteral("Diesel");
    EXPECT_EQ(ReportPresetRefusal("Fahrzeug", "Sorte", "Tankdaten.[Kosten\u00feStelle] LIKE 'K1' ", values), "");
}

} // namespace
