/*
 * Checks the selection dialog frmRSelect, both alone and opened from the run window frmRechnung.
 * Its boxes are turned into two SQL conditions, psql for addresses and tsql for fuellings, which
 * the run window takes over as SqlSelect and SqlTankSelect before it lists its rows again. Entries
 * outlive a dialog in the global lists PFieldValues and FFieldValues, and the ticked columns in
 * the ini, so SetUp gives each test empty lists. Columns added by ALTER TABLE must exist before a
 * dialog is built, because it makes boxes for them.
 */
#include "invoice_fixture.h"
#include "invoices/frmRSelect.h"
#include "invoices/frmRechnung.h"
#include "invoices/invoice_grid.h"
#include "invoices/invoices_state.h"
#include "platform/Calendar.h"
#include "shell/ini_access.h"
#include "shell/shell_state.h"
#include "support/ModalCloser.h"
#include "support/ScriptedPrompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

using namespace Invoices;

namespace {


class InvoiceSelectTest : public InvoiceTest {
protected:
    void SetUp() override
    {
        InvoiceTest::SetUp();
        WriteIniValue(Q, "RootDirectory", dir.path() + "/");
        // The lists are global and would carry entries from one test into the next. Size 101 gives
        // the slots 0 to 100.
        PFieldValues = QStringList(101);
        FFieldValues = QStringList(101);
        // Fuellings are dated relative to today, because the run window's period moves with the
        // calendar and fixed dates would drop out of it.
        today = DaySerialFromDate(Calendar::Today());
    }
    void TearDown() override
    {
        // The mode is global too, and one test switches it to "ATM"; left set, it would change the
        // dialogs of later tests.
        Shell::ActiveOperationMode.clear();
        InvoiceTest::TearDown();
    }

    // The dialog as the run window opens it.
    std::unique_ptr<frmRSelect> dialog()
    {
        // Keeps the order of creating the boxes and then filling them from the global lists. A
        // test that needs stored entries sets them before calling this.
        auto d = std::make_unique<frmRSelect>();
        d->FelderErzeugen();
        d->LoadFieldValues();
        return d;
    }

    std::unique_ptr<frmRechnung> run()
    {
        auto w = std::make_unique<frmRechnung>();
        // Replaced with an empty function before the content is created, so no document window
        // opens during a test.
        w->OpenDocumentWindow = [](QWidget*) {};
        w->CreateWindowContent();
        return w;
    }

    // Opens the selection from the run window and lets `fill` work on it while it is shown.
    static void select(frmRechnung& w, const std::function<void(frmRSelect&)>& fill)
    {
        // The click returns only after the modal dialog has closed, so fill runs inside it. A
        // failed ASSERT leaves just the lambda, and seen then stays false, which makes the check
        // after the click fail as well.
        bool seen = false;
        ModalCloser closer([&](QWidget& modal) {
            auto* d = qobject_cast<frmRSelect*>(&modal);
            ASSERT_NE(d, nullptr);
            seen = true;
            fill(*d);
        });
        w.btnSelekt->click();
        EXPECT_TRUE(seen);
    }

    // The Nr of the listed rows: the addresses, or the fuellings of the current address.
    static std::vector<qint64> listed(const InvoiceGridModel& m)
    {
        // Rows with a marker are left out. The grid's order is kept, so a caller can check the
        // sorting or sort the result itself.
        std::vector<qint64> nrs;
        for (int r = 0; r < m.rowCount(); ++r)
            if (m.marker(r).isEmpty())
                nrs.push_back(m.nrText(r).toLongLong());
        return nrs;
    }
    // Takes the first column of each record, which gives the tests a result to compare that does
    // not pass through the grids.
    static std::vector<qint64> query(const QString& sql)
    {
        std::vector<qint64> nrs;
        jet::Recordset rs = Shell::MainDatabase.OpenRecordset(sql);
        for (; !rs.IsEOF(); rs.MoveNext())
            nrs.push_back(rs.value(0).toLongLong());
        return nrs;
    }

    double today = 0;
};

// Addresses 1, 2 and 5 meet both conditions, while 3 and 4 each miss one. The expected rows come
// from separately written SQL, so a mistake in the dialog's conditions cannot hide in the
// comparison.
TEST_F(InvoiceSelectTest, WeiterReloadsTheRunWithExactlyTheSelectedAddressesAndFuellings)
{
    // Added before the run window and its dialog exist, so that the dialog offers a box for the
    // column.
    exec("ALTER TABLE Personal ADD COLUMN [Kunden Gruppe] TEXT");
    address(1, "Zander", {{"Ort", "Halle, Saale"}, {"Kunden Gruppe", "A"}});
    address(2, "Abel", {{"Ort", "Halle, Saale"}, {"Kunden Gruppe", "A"}});
    address(3, "Ohne", {{"Ort", "Halle"}, {"Kunden Gruppe", "A"}});         // another Ort
    address(4, "Berg", {{"Ort", "Halle, Saale"}, {"Kunden Gruppe", "B"}});  // another group
    address(5, "O'Neil", {{"Ort", "Halle, Saale"}, {"Kunden Gruppe", "A"}});
    for (int nr = 1; nr <= 5; ++nr) {
        fuelling(nr, today - 3, {{"Menge", 1250}});   // not above 12,5 l
        fuelling(nr, today - 2, {{"Menge", 1251}});
        fuelling(nr, today - 1, {{"Menge", 4000}});
    }
    fuelling(2, today - 60, {{"Menge", 9000}});   // before the period

    auto w = run();
    ASSERT_EQ(w->addresses()->rowCount(), 5);
    select(*w, [](frmRSelect& d) {
        EXPECT_EQ(d.windowTitle(), "Quorvel 3-Einstellungen");
        EXPECT_EQ(d.ActiveTab, 1);
        ASSERT_EQ(d.PExtraCount(), 1);
        EXPECT_EQ(d.lblPFeld[1]->text(), "Kunden Gruppe");
        d.txtOrt->setText("Halle, Saale");
        d.txtPFeld[1]->setText("A");
        d.SelectTab(4);
        d.txtMenge->setText("12,5");
        // One click moves the comparison from "=" to ">".
        d.btnMenge->click();
        // the Vorname column goes from the address grid
        d.chkPFeld[2]->setChecked(false);
        d.btnQuit->click();
    });
    EXPECT_EQ(w->SqlSelect, " Personal.Ort LIKE 'Halle, Saale' AND Personal.[Kunden Gruppe] LIKE 'A' ");
    // Quantities are stored in hundredths of a litre: the entry 12,5 becomes 1250, so the fuelling
    // of exactly 1250 is left out and 1251 is kept.
    EXPECT_EQ(w->SqlTankSelect, "Tankdaten.Menge > 1250 ");
    EXPECT_EQ(w->SelectTab, 4);
    EXPECT_FALSE(PersonalRowFieldNames.contains("Vorname"));
    // One character per field box: the 0 in second place is the Vorname box unticked above.
    EXPECT_TRUE(ReadIniValue(Q, "RPFieldSettings", "").startsWith("101"));
    // Slot 6 holds the Ort entry, and slot 4 of the fuelling list the comparison sign of the
    // quantity.
    EXPECT_EQ(PFieldValues[6], "Halle, Saale");
    EXPECT_EQ(FFieldValues[4], ">");
    EXPECT_TRUE(w->btnSelekt->isEnabled());

    // the same question asked of the database without the run window's queries
    const QString from = QString::number(qint64(DateFromText(w->txtVon->text())));
    const std::vector<qint64> addresses = query(
        "SELECT DISTINCT p.Nr, p.Name FROM Personal p, Fuhrpark f, Tankdaten t WHERE f.\"#PPtr\" = p.Nr"
        " AND t.FPtr = f.Nr AND t.Datum >= " + from + " AND p.Ort = 'Halle, Saale' AND p.\"Kunden Gruppe\" = 'A'"
        " ORDER BY p.Name");
    ASSERT_EQ(listed(*w->addresses()), addresses);
    // In order of name: Abel, O'Neil, Zander.
    EXPECT_EQ(addresses, (std::vector<qint64>{2, 5, 1}));
    for (int r = 0; r < w->addresses()->rowCount(); ++r) {
        // Making a row current loads that address's fuellings into the second grid, so the grid is
        // read again for each row.
        w->grdPersonal->setCurrentIndex(w->addresses()->index(r, 1));
        const std::vector<qint64> fuellings = query(
            "SELECT t.Nr FROM Tankdaten t, Fuhrpark f WHERE t.FPtr = f.Nr AND f.\"#PPtr\" = "
            + w->addresses()->nrText(r) + " AND t.Datum >= " + from + " AND t.Menge > 1250 ORDER BY t.Nr");
        std::vector<qint64> shown = listed(*w->fuellings());
        // Only the set of fuellings matters here, so the grid's own order is taken out before
        // comparing.
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, fuellings) << r;
        // Two each, 1251 and 4000. Abel's third large fuelling, 9000, lies 60 days back and
        // outside the period.
        EXPECT_EQ(fuellings.size(), 2u);
    }

    // "X" drops both conditions and lists every address again
    w->btnX->click();
    EXPECT_EQ(w->SqlSelect, "");
    EXPECT_EQ(w->SqlTankSelect, "");
    EXPECT_EQ(w->addresses()->rowCount(), 5);
}

// Goes through the three ways of leaving without "&Weiter". Each one starts with changed entries
// and ticks, so a value stored too early would show in the checks.
TEST_F(InvoiceSelectTest, CancelEscapeAndTheCloseBoxChangeNothing)
{
    address(1, "Zander");
    fuelling(1, today - 1);
    auto w = run();
    w->SqlSelect = " Personal.Name LIKE 'Z*' ";
    for (int way = 0; way < 3; ++way) {
        select(*w, [way](frmRSelect& d) {
            d.txtName->setText("A*");
            d.chkPFeld[1]->setChecked(false);
            if (way == 0)
                d.btnAbbrechen->click();
            else if (way == 1)
                QTest::keyClick(&d, Qt::Key_Escape);
            // way 2: the closer closes the window
        });
        EXPECT_EQ(w->SqlSelect, " Personal.Name LIKE 'Z*' ") << way;
        EXPECT_EQ(ReadIniValue(Q, "RPFieldSettings", ""), "") << way;
        // A cancel does not even remember the entry for the next opening, unlike a refused
        // "&Weiter", which does.
        EXPECT_EQ(PFieldValues[2], "") << way;
    }
}

// A refused "&Weiter" leaves Continue at 0, goes to the tab of the faulty box and saves no column
// choice. What was typed is still remembered in the global lists, so the next dialog shows it
// again.
TEST_F(InvoiceSelectTest, AFailedWeiterKeepsTheDialogAndTheEntries)
{
    struct Case {
        const char* what;
        std::function<void(frmRSelect&)> fill;
        const char* message;
        // The tab that holds the faulty box. Each case starts on tab 1, so reaching 2 or 4 shows
        // that the dialog switched.
        int tab;
    };
    const Case cases[] = {
        {"a malformed date", [](frmRSelect& d) { d.txtGebDatum->setText("31.13.x"); }, "", 2},
        {"a date past its month's end", [](frmRSelect& d) { d.txtTermin1->setText("31.02.2024"); }, "31.02.2024", 2},
        {"a quantity that is no number", [](frmRSelect& d) { d.txtMenge->setText("zwölf"); }, "", 4},
        {"a separator in a text", [](frmRSelect& d) { d.txtName->setText("A$B"); }, "nicht erlaubt", 2},
        {"a separator in a user column", [](frmRSelect& d) { d.txtTFeld[1]->setText(QString("K") + QChar(0xFE)); },
         "nicht erlaubt", 4},
        {"a separator in the Station", [](frmRSelect& d) { d.lstStation->setEditText("N$"); }, "nicht erlaubt", 4},
    };
    exec("ALTER TABLE Tankdaten ADD COLUMN [Kosten Stelle] TEXT");
    for (const Case& c : cases) {
        // The previous case left its refused entry in the lists; without the reset it would be
        // loaded again and be refused in place of this case's entry.
        PFieldValues = QStringList(101);
        FFieldValues = QStringList(101);
        auto d = dialog();
        d->SelectTab(1);
        c.fill(*d);
        {
            ScriptedPrompt prompt;
            prompt.ok(c.message);
            d->btnQuit->click();
        }
        EXPECT_EQ(d->Continue, 0) << c.what;
        // Rejected is also the result of a dialog that has never been closed, so this shows that
        // it was not accepted.
        EXPECT_EQ(d->result(), QDialog::Rejected) << c.what;
        EXPECT_EQ(d->ActiveTab, c.tab) << c.what;
        EXPECT_EQ(ReadIniValue(Q, "RPFieldSettings", ""), "") << c.what;
        // the entry is kept and comes back with the next opening
        const AddressCriteria a = d->AddressEntries();
        const FuellingCriteria f = d->FuellingEntries();
        // A second dialog built from the same lists, which are the one link between the two.
        auto again = dialog();
        EXPECT_EQ(again->AddressEntries().fixed, a.fixed) << c.what;
        EXPECT_EQ(again->FuellingEntries().menge.entry, f.menge.entry) << c.what;
        EXPECT_EQ(again->FuellingEntries().station, f.station) << c.what;
        EXPECT_EQ(again->FuellingEntries().extras, f.extras) << c.what;
    }
}

// CheckEntry both judges and tidies. Accepted entries are rewritten in their box's format:
// "1-3-24" becomes "01.03.2024", quantities get two decimals, the litre price three, and outer
// spaces go. The discount takes whole numbers, so "3,5" is refused.
TEST_F(InvoiceSelectTest, LeavingABoxChecksItsEntry)
{
    auto d = dialog();
    struct Case {
        QLineEdit* box;
        const char* typed;
        bool ok;
        const char* after;
    };
    const Case cases[] = {
        {d->txtGebDatum, "1-3-24", true, "01.03.2024"},
        {d->txtGebDatum, "xx", false, ""},
        {d->txtMenge, "12,5", true, "12,50"},
        {d->txtPreisL, "1,4", true, "1,400"},
        {d->txtPreis, "1,2,3", false, "1,2,3"},
        {d->txtRabatt, "3,5", false, "3,5"},
        {d->txtKMStand, "120000", true, "120000"},
        {d->txtFahrzeug, "  B-X 1 ", true, "B-X 1"},
        {d->txtOrt, "Halle, Saale", true, "Halle, Saale"},
        {d->txtNotiz, "100$", false, "100$"},
    };
    for (const Case& c : cases) {
        c.box->setText(c.typed);
        ScriptedPrompt prompt;
        if (!c.ok)
            prompt.ok();
        EXPECT_EQ(d->CheckEntry(c.box), c.ok) << c.typed;
        // A refused case with an empty after skips the text comparison, as with the date "xx"; the
        // other refused cases must keep what was typed.
        if (c.ok || QString(c.after) != "") {
            EXPECT_EQ(c.box->text(), c.after) << c.typed;
        }
    }
    // a NUL would cut the quoted text short and break the query; so would it in a list
    auto fresh = dialog();
    ScriptedPrompt prompt;
    prompt.ok("Steuerzeichen").ok("Steuerzeichen");
    fresh->txtName->setText(QString("A") + QChar(0) + "B");
    EXPECT_FALSE(fresh->CheckEntry(fresh->txtName));
    // The name is emptied first, so the second message can come only from the Station list.
    fresh->txtName->clear();
    fresh->lstStation->setEditText(QString("N") + QChar(0));
    fresh->btnQuit->click();
    EXPECT_EQ(fresh->Continue, 0);
}

// Focus events are sent straight to the box, so the test does not depend on a shown or active
// window. It covers one fixed box and one made for a user column, since both need the same
// handling.
TEST_F(InvoiceSelectTest, ABoxIsYellowWhileFocusedAndCheckedWhenLeft)
{
    exec("ALTER TABLE Tankdaten ADD COLUMN [Kosten Stelle] TEXT");
    auto d = dialog();
    for (QLineEdit* box : {d->txtMenge, d->txtTFeld[1]}) {
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &in);
        EXPECT_EQ(box->palette().color(QPalette::Base), QColor(255, 255, 0));
        box->setText(box == d->txtMenge ? "viel" : "K$");
        ScriptedPrompt prompt;
        prompt.ok();
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &out);
        EXPECT_NE(box->palette().color(QPalette::Base), QColor(255, 255, 0));
        // No tab was chosen here; the refused entry itself brought up tab 4, where both boxes are.
        EXPECT_EQ(d->ActiveTab, 4);
    }
}

TEST_F(InvoiceSelectTest, TheFieldBoxesFollowTheStoredChoice)
{
    // A column whose name starts with # is hidden and gets no box, so the count below stays at 18.
    exec("ALTER TABLE Personal ADD COLUMN [#Geheim] TEXT");
    struct Case {
        const char* stored;
        std::vector<bool> firstThree;
    };
    // Each stored character belongs to one box: "1" ticks it and another character does not. Boxes
    // beyond the end of the text stay ticked, so "10" unticks the second and leaves the third on.
    const Case cases[] = {
        {"", {true, true, true}},
        {"0", {true, true, true}},   // one character is no choice
        {"10", {true, false, true}},
        {"x01", {false, false, true}},
    };
    for (const Case& c : cases) {
        WriteIniValue(Q, "RPFieldSettings", c.stored);
        auto d = dialog();
        // Personal's fields but Nr, Gruppe and the hidden ones
        ASSERT_EQ(d->PFieldCount(), 18);
        EXPECT_EQ(d->chkPFeld[1]->text(), "Anrede");
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(d->chkPFeld[k + 1]->isChecked(), c.firstThree[size_t(k)]) << c.stored << k;
    }
    // "&Weiter" writes one character per box
    auto d = dialog();
    // Unticks the second fuelling box, which gives "10" and twelve more ones for 14 boxes.
    d->chkTFeld[2]->setChecked(false);
    d->btnQuit->click();
    EXPECT_EQ(d->Continue, -1);
    // the last stored "x01": "x" unticks in the dialog, the boxes beyond the stored ones stay ticked
    EXPECT_EQ(ReadIniValue(Q, "RPFieldSettings", ""), "001" + QString(15, '1'));
    ASSERT_EQ(d->TFieldCount(), 14);
    EXPECT_EQ(ReadIniValue(Q, "RTFieldSettings", ""), "10" + QString(12, '1'));
}

// KM-Stand and BK-Bezahlung share one place on the tab, and the mode decides which is shown. The
// other keeps its loaded value but must add nothing to the condition, or a hidden entry would
// narrow the selection unnoticed.
TEST_F(InvoiceSelectTest, StoredEntriesAndTheCardTerminalMode)
{
    exec("ALTER TABLE Tankdaten ADD COLUMN [BK-Bezahlung] INTEGER");
    // Two stations but one status between them: the lists below offer each value once, hence
    // counts of 2 and 1.
    fuelling(1, today, {{"Station", "Nord"}, {"Status", "ok"}});
    fuelling(1, today, {{"Station", "Süd"}, {"Status", "ok"}});
    PFieldValues[0] = "Herr";
    PFieldValues[kSperreSlot] = "1";
    // Slot 7 is the entry and slot 8 its comparison sign, which together give "[KM-Stand] >
    // 120000".
    FFieldValues[7] = "120000";   // KM-Stand from the standard mode
    FFieldValues[8] = ">";
    FFieldValues[kBKBezahlungSlot] = "1";

    {
        // standard mode: the card payment choice is loaded but hidden and adds nothing
        auto d = dialog();
        EXPECT_EQ(d->lstStation->count(), 2);
        EXPECT_EQ(d->lstStation->currentText(), "");
        EXPECT_EQ(d->lstStatus->count(), 1);
        EXPECT_TRUE(d->optBKBezahlung[1]->isChecked());
        EXPECT_TRUE(d->optBKBezahlung[1]->isHidden());
        EXPECT_EQ(d->chkSperre->checkState(), Qt::Checked);
        ASSERT_TRUE(d->SelectionErzeugen());
        // The ticked box asks for -1, the value that stands for true in these columns.
        EXPECT_EQ(d->psql, " Personal.Anrede LIKE 'Herr' AND Personal.Sperre = -1 ");
        EXPECT_EQ(d->tsql, "Tankdaten.[KM-Stand] > 120000 ");
    }
    // Set before the dialog is built, which picks its visible boxes by this mode.
    Shell::ActiveOperationMode = "ATM";
    auto d = dialog();
    EXPECT_EQ(d->lblKMStand->text(), "BK-Bezahlung");
    EXPECT_TRUE(d->txtKMStand->isHidden());
    EXPECT_TRUE(d->btnKMStand->isHidden());
    EXPECT_FALSE(d->optBKBezahlung[0]->isHidden());
    EXPECT_EQ(d->txtKMStand->text(), "120000");
    ASSERT_TRUE(d->SelectionErzeugen());
    EXPECT_EQ(d->tsql, "Tankdaten.[BK-Bezahlung] = -1 ");
    // and the condition runs
    EXPECT_NO_THROW(Shell::MainDatabase.OpenRecordset("SELECT * FROM Tankdaten WHERE " + d->tsql));
}

// "Clear" works on the active tab: 2 holds the address criteria and 4 those of the fuellings,
// while on 1 and 3 it leaves the checked entries alone.
TEST_F(InvoiceSelectTest, ClearEmptiesOnlyTheCriteriaOfItsTab)
{
    exec("ALTER TABLE Personal ADD COLUMN Region TEXT");
    auto d = dialog();
    const auto fill = [&d] {
        d->txtName->setText("A");
        d->txtEmail->setText("a@b");
        d->txtPFeld[1]->setText("Nord");
        d->chkSperre->setCheckState(Qt::Checked);
        d->lstStation->setEditText("N");
        d->txtMenge->setText("1");
        d->btnMenge->click();
        d->btnPreis->click();
        d->btnPreis->click();
        d->btnPreis->click();   // three clicks are "=" again
        d->optBKBezahlung[2]->setChecked(true);
    };
    fill();
    EXPECT_EQ(d->btnMenge->text(), ">");
    EXPECT_EQ(d->btnPreis->text(), "=");
    for (int tab : {1, 3}) {
        d->SelectTab(tab);
        d->btnClear->click();
        EXPECT_EQ(d->txtName->text(), "A");
        EXPECT_EQ(d->txtMenge->text(), "1");
    }
    d->SelectTab(2);
    d->btnClear->click();
    EXPECT_EQ(d->txtName->text(), "");
    EXPECT_EQ(d->txtEmail->text(), "");
    EXPECT_EQ(d->txtPFeld[1]->text(), "");
    EXPECT_EQ(d->chkSperre->checkState(), Qt::Unchecked);
    // A fuelling entry survives clearing the address tab, so the two sets of criteria are
    // separate.
    EXPECT_EQ(d->txtMenge->text(), "1");
    d->SelectTab(4);
    d->btnClear->click();
    EXPECT_EQ(d->lstStation->currentText(), "");
    EXPECT_EQ(d->txtMenge->text(), "");
    EXPECT_EQ(d->btnMenge->text(), "=");
    EXPECT_TRUE(d->optBKBezahlung[0]->isChecked());
    // Empty boxes must give empty conditions and not leftover comparisons, as an empty condition
    // is what lists everything.
    ASSERT_TRUE(d->SelectionErzeugen());
    EXPECT_EQ(d->psql, "");
    EXPECT_EQ(d->tsql, "");
}

TEST_F(InvoiceSelectTest, ManyUserColumnsGrowTheWindow)
{
    // Height of a dialog before its field boxes are made, as the measure for the growth.
    const int design = frmRSelect().height();
    for (int i = 1; i <= 30; ++i)
        exec(QString("ALTER TABLE Tankdaten ADD COLUMN [Feld %1] TEXT").arg(i));
    auto d = dialog();
    EXPECT_EQ(d->TExtraCount(), 30);
    EXPECT_GT(d->height(), design);
    d->SelectTab(4);
    d->show();
    // Maps the bottom edge of the last box into dialog coordinates, since the box may sit inside
    // other widgets. It must not lie below the window's edge.
    EXPECT_LE(d->txtTFeld[30]->mapTo(d.get(), QPoint(0, d->txtTFeld[30]->height())).y(), d->height());
}

} // namespace

// A refused entry must not stand between the user and "&Abbrechen" or "X": a click on either
// goes through without the box's warning, while a click on "&Weiter" still checks it.
TEST_F(InvoiceSelectTest, CancelAndClearAnswerWithARefusedEntryInABox)
{
    const auto shownWithBadQuantity = [this] {
        auto d = dialog();
        d->show();
        // Keyboard focus needs an active window. Without it the box would not really gain and lose
        // focus, and the warning under test could not arise.
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d.get()));
        d->SelectTab(4);
        d->txtMenge->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        d->txtMenge->setText("1e3");
        return d;
    };
    {
        auto d = shownWithBadQuantity();
        ScriptedPrompt prompt;   // any warning fails the test
        // A real mouse click, because it moves the focus out of the box and so sets off the check
        // on leaving. click() would leave the focus where it is and miss the case.
        QTest::mouseClick(d->btnClear, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(d->txtMenge->text(), "");
        EXPECT_TRUE(d->isVisible());
        d->txtMenge->setText("1e3");
        QTest::mouseClick(d->btnAbbrechen, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->result(), QDialog::Rejected);
        EXPECT_EQ(d->Continue, 0);
    }
    {
        auto d = shownWithBadQuantity();
        ScriptedPrompt prompt;
        prompt.ok("Ziffern");
        // click() does not move the focus, so the warning here comes from the button's own check
        // of the entries.
        d->btnQuit->click();
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->Continue, 0);
        // The refused dialog is still open, so the test closes it itself.
        d->reject();
    }
}
