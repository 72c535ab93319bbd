// The staff list's commands without the stations: the deadline panel, show all, the pick
// mode as the fuelling editor and the fuelling selection use it, and the assigned person view.
#include "platform/Twips.h"
#include "shell/conversions.h"
#include "shell/frmStart.h"
#include "shell/ini_access.h"
#include "shell/shell_state.h"
#include "staff/frmPEdit.h"
#include "staff/frmPZuordnung.h"
#include "staff/frmPersonal.h"
#include "staff/staff_selection.h"
#include "staff/staff_state.h"
#include "support/ModalCloser.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"
#include "transactions/frmTEdit.h"
#include "transactions/frmTSelect.h"
#include "transactions/fuel_list_query.h"
#include "transactions/fuel_pickers.h"
#include "transactions/transactions_state.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <memory>

namespace {

const QColor kRed(255, 0, 0);

// Shared ground for the staff window tests. Each test runs against the test database with the
// shell and staff globals set back first, because the windows exchange the selected person, row
// fields and picks through those globals rather than through return values. A window held in list
// is owned by the fixture and lives until it is replaced or TearDown runs.
class StaffCommands : public DatabaseTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, so the globals below are set last and hold when the test
        // body starts.
        DatabaseTest::SetUp();
        Shell::ActiveOperationMode = QStringLiteral("ATM");
        Shell::SelectPersonalNr = -1;
        Staff::PFieldValues = QStringList(kPFieldSlots);
    }
    void TearDown() override
    {
        // The window goes before the base class tears the database down, because its data control
        // may still hold an open recordset on it.
        list.reset();
        // The chooser hook is a global that two tests point at PickFromStaffList; cleared here, it
        // cannot reach into the next test.
        Transactions::OpenStaffChooser = nullptr;
        Shell::ActiveOperationMode.clear();
        DatabaseTest::TearDown();
    }
    // Inserts a row with the given name, then any extra columns, and returns the number that the
    // tests later compare with the column Nr.
    static qint64 person(const QString& name, const Fields& more = {})
    {
        Fields f{{"Name", name}};
        f.insert(f.end(), more.begin(), more.end());
        return insert(QStringLiteral("Personal"), f);
    }
    // The tests take an empty result as proof that the key has not been stored.
    static QString ini(const QString& key) { return ReadIniValue(QStringLiteral("Quorvel"), key, QString()); }
    // Collects the Nr of the rows the window currently holds, or an empty list when no recordset
    // is open.
    QList<qint64> listed() const
    {
        QList<qint64> out;
        if (!list->datDaten->hasRecordset())
            return out;
        for (int r = 0; r < list->datDaten->recordCount(); ++r)
            out << list->datDaten->fieldValue(r, QStringLiteral("Nr")).toLongLong();
        // Sorted by number, so a comparison tells who is listed but not in which order; expected
        // lists must be written in ascending Nr, which is the order of insertion.
        std::sort(out.begin(), out.end());
        return out;
    }
    // The filter mark is nothing more than the text colour of the show-all button, so the palette
    // is the place to read it.
    bool red() const { return list->btnX->palette().color(QPalette::ButtonText) == kRed; }
    // Opens a fresh window on the deadline panel, as if called from the main window. Assigning to
    // list destroys the previous window, so a reference from an earlier call must not be used
    // after the next one.
    frmPersonal& openPanel()
    {
        list = std::make_unique<frmPersonal>();
        list->ParentWin = QStringLiteral("frmStart");
        list->OpenDeadlinePanel();
        list->show();
        return *list;
    }

    std::unique_ptr<frmPersonal> list;
};

// The staff list that is up as a modal chooser.
frmPersonal& chooser(QWidget& modal)
{
    // The cast guards against another modal dialog being up; throwing ends the handler before it
    // touches members of the wrong window.
    auto* l = qobject_cast<frmPersonal*>(&modal);
    if (!l)
        throw std::runtime_error("no staff list");
    return *l;
}

// Moves the recordset to the person, then lets the grid follow. It has to return void because
// ASSERT_TRUE leaves by a plain return; a person who isn't found fails the test, but the caller
// carries on.
void highlight(frmPersonal& l, qint64 nr)
{
    ASSERT_TRUE(l.datDaten->recordset().FindFirst(
        [nr](const jet::Recordset& r) { return r.value(QStringLiteral("Nr")).toLongLong() == nr; }));
    l.HiliteGrid();
}

} // namespace

// ---- Deadline panel -----------------------------------------------------------------

TEST_F(StaffCommands, DeadlinePanelListsTheDueStaffAroundToday)
{
    // Dates are stored as day numbers, here 45366. With 30 days back and 3 ahead the range is
    // above 45335 and below 45369, so d - 30 and d + 2 are the outermost days listed, while d - 31
    // and d + 3 just miss it.
    const int d = int(DateFromText(QStringLiteral("15.03.2024")));
    const qint64 early = person(QStringLiteral("A"), {{"Termin1", d - 31}});
    const qint64 first = person(QStringLiteral("B"), {{"Termin1", d - 30}});
    const qint64 last = person(QStringLiteral("C"), {{"Termin2", d + 2}});
    const qint64 late = person(QStringLiteral("D"), {{"Termin2", d + 3}});
    const qint64 today = person(QStringLiteral("E"), {{"Termin1", d}, {"GebDatum", d}});
    // A birthday today is no deadline: this person has neither Termin1 nor Termin2 and must stay
    // out of the filtered list.
    person(QStringLiteral("F"), {{"GebDatum", d}});
    Q_UNUSED(early);
    Q_UNUSED(late);

    frmPersonal& w = openPanel();
    // While the panel asks for its range, the grid is hidden and the list commands are locked;
    // leaving the window stays possible.
    EXPECT_FALSE(w.pnlTermine->isHidden());
    EXPECT_TRUE(w.grdDaten->isHidden());
    EXPECT_FALSE(w.btnNeu->isEnabled());
    EXPECT_FALSE(w.btnX->isEnabled());
    EXPECT_TRUE(w.btnQuit->isEnabled());
    EXPECT_EQ(w.pnlTermine->txtVon->text(), "30");
    EXPECT_EQ(w.pnlTermine->txtBis->text(), "3");
    // Today is overridden before the handler runs, so the range does not depend on the clock of
    // the machine.
    w.Today = d;
    w.btnTWeiter_Click();
    EXPECT_TRUE(w.pnlTermine->isHidden());
    EXPECT_EQ(listed(), (QList<qint64>{first, last, today}));
    EXPECT_TRUE(red());
    EXPECT_TRUE(w.btnX->isEnabled());
    EXPECT_EQ(ini("DeadlineBack"), "30");
    EXPECT_EQ(ini("DeadlineAdvance"), "3");

    // show all: everybody in name order, the mark gone
    w.btnX_Click();
    // All six are back, including the two just outside the range and the one with only a birthday.
    EXPECT_EQ(listed().size(), 6);
    EXPECT_FALSE(red());
    EXPECT_EQ(Staff::PersonalListSql, "SELECT * FROM Personal ");
    EXPECT_EQ(Staff::PersonalListSortOrder, " ORDER BY Name, Vorname ");
    EXPECT_TRUE(w.btnNeu->isEnabled());

    // 0 and 0: no whole-day date lies strictly between yesterday and today
    frmPersonal& again = openPanel();
    // With both boxes at 0 the bounds are 45365 and 45366, both exclusive, so even the person due
    // on 45366 drops out.
    again.Today = d;
    again.pnlTermine->txtVon->setText(QStringLiteral("0"));
    // The blanks around the digit check that the entry is trimmed before it is stored.
    again.pnlTermine->txtBis->setText(QStringLiteral(" 0 "));
    again.btnTWeiter_Click();
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(ini("DeadlineAdvance"), "0");
    // the main window's reminder reads the boxes as they were stored
    frmPersonal& third = openPanel();
    // A stored 0 must count as a value; if it were taken for a missing entry, the box would fall
    // back to 30.
    EXPECT_EQ(third.pnlTermine->txtVon->text(), "0");
}

TEST_F(StaffCommands, DeadlineBoxesAreCheckedBeforeAnythingIsStored)
{
    person(QStringLiteral("A"));
    frmPersonal& w = openPanel();
    struct Case {
        QString back, ahead, warning;
    };
    // One entry below the range, one above it and one that is no number. In the second case the
    // back box is valid and still must not be stored, which shows that both boxes are checked
    // before either is written.
    for (const Case& c : {Case{"-1", "3", "Eingabe außerhalb des erlaubten Bereichs"},
                          Case{"30", "1001", "Eingabe außerhalb des erlaubten Bereichs"},
                          Case{"5a", "3", "Nur Zahlen und Vorzeichen erlaubt"}}) {
        SCOPED_TRACE(c.back.toStdString() + " " + c.ahead.toStdString());
        w.pnlTermine->txtVon->setText(c.back);
        w.pnlTermine->txtBis->setText(c.ahead);
        // A new prompt for each case, so that every refused entry has to bring up its own warning.
        ScriptedPrompt prompt;
        prompt.ok(c.warning);
        w.btnTWeiter_Click();
        // After a refusal the panel stays open and the grid hidden, so the next case can type into
        // the same window.
        EXPECT_FALSE(w.pnlTermine->isHidden());
        EXPECT_TRUE(ini("DeadlineBack").isEmpty());
        EXPECT_TRUE(ini("DeadlineAdvance").isEmpty());
        EXPECT_TRUE(w.grdDaten->isHidden());
    }

    // an emptied box becomes "30", the ahead box too; a plus sign is kept
    w.pnlTermine->txtVon->setText(QStringLiteral("+5"));
    w.pnlTermine->txtBis->setText(QStringLiteral("  "));
    // The query below follows from this day: 45366 - 5 - 1 = 45360 as the lower bound and 45366 +
    // 30 = 45396 as the upper, both exclusive. The plus sign is kept in the stored text but does
    // not change the sum.
    w.Today = 45366;
    w.btnTWeiter_Click();
    EXPECT_EQ(w.pnlTermine->txtBis->text(), "30");
    EXPECT_EQ(ini("DeadlineBack"), "+5");
    EXPECT_EQ(ini("DeadlineAdvance"), "30");
    EXPECT_EQ(Staff::PersonalListSql, "SELECT * FROM Personal WHERE (Termin1 > 45360 AND Termin1 < 45396) OR "
                                      "(Termin2 > 45360 AND Termin2 < 45396)");
}

// Leaving a box checks it: a refused entry keeps the focus, yellow while it has it.
TEST_F(StaffCommands, DeadlineBoxLeftWithABadEntryKeepsTheFocus)
{
    frmPersonal& w = openPanel();
    // Qt hands keyboard focus to widgets of the active window, so without this the focus changes
    // below would not take effect.
    QApplication::setActiveWindow(&w);
    w.pnlTermine->txtVon->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.pnlTermine->txtVon->palette().color(QPalette::Base), QColor(255, 255, 0));
    w.pnlTermine->txtVon->setText(QStringLiteral("5a"));
    {
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Nur Zahlen und Vorzeichen erlaubt"));
        w.pnlTermine->txtBis->setFocus();
        // The focus is judged only after pending events have run, so a focus handed back in a
        // later step is seen too.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(QApplication::focusWidget(), w.pnlTermine->txtVon);
    w.pnlTermine->txtVon->setText(QStringLiteral(" "));
    {
        ScriptedPrompt prompt;   // no box: the emptied box is "30"
        w.pnlTermine->txtBis->setFocus();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(w.pnlTermine->txtVon->text(), "30");
    EXPECT_EQ(QApplication::focusWidget(), w.pnlTermine->txtBis);
    // Once the entry is accepted and the box left, the yellow must go as well, or two boxes could
    // look active.
    EXPECT_NE(w.pnlTermine->txtVon->palette().color(QPalette::Base), QColor(255, 255, 0));
}

// Without a station link a new person cannot be sent: after the last row has gone, "&Neu"
// stays disabled as it is whenever the list opens in that mode.
TEST_F(StaffCommands, NewFollowsTheConnectionModeAfterTheLastDelete)
{
    // The link set-up is global and is not restored by the fixture, so the test does it itself.
    // Only EXPECT checks stand in between: a failing ASSERT would return early and leave mode 2 to
    // the tests that follow.
    const int savedMode = Shell::LinkSetup.ConnectionMode;
    Shell::LinkSetup.ConnectionMode = 2;
    person(QStringLiteral("Adler"));
    list = std::make_unique<frmPersonal>();
    list->show();
    list->CreateWindowContent();
    EXPECT_FALSE(list->btnNeu->isEnabled());
    ScriptedPrompt prompt;
    // Deleting asks first; the scripted Yes lets the only person go and leaves the table empty.
    prompt.answer(Prompt::Answer::Yes, QStringLiteral("Wirklich löschen?"));
    list->btnDelete_Click();
    EXPECT_EQ(rowCount(QStringLiteral("Personal")), 0);
    // An empty table hides the grid but leaves show all usable, so the two buttons must not be
    // switched together.
    EXPECT_TRUE(list->btnX->isEnabled());
    EXPECT_FALSE(list->btnNeu->isEnabled());
    EXPECT_TRUE(list->grdDaten->isHidden());
    Shell::LinkSetup.ConnectionMode = savedMode;
}

TEST_F(StaffCommands, DeadlinePanelCancelListsEverybody)
{
    const qint64 a = person(QStringLiteral("A"));
    const qint64 b = person(QStringLiteral("B"));
    frmPersonal& w = openPanel();
    // A changed box that is then cancelled: the 7 must neither filter the list nor reach the
    // stored settings.
    w.pnlTermine->txtVon->setText(QStringLiteral("7"));
    w.btnTAbbrechen_Click();
    EXPECT_TRUE(w.pnlTermine->isHidden());
    EXPECT_EQ(listed(), (QList<qint64>{a, b}));
    EXPECT_FALSE(red());
    EXPECT_TRUE(w.btnNeu->isEnabled());
    EXPECT_TRUE(ini("DeadlineBack").isEmpty());
}

TEST_F(StaffCommands, PersonalTermineOpensThePanelFromTheMainWindow)
{
    person(QStringLiteral("A"));
    // Only the back value is stored beforehand, so the panel has to show 12 from the settings next
    // to the default 3 for the missing one.
    WriteIniValue(QStringLiteral("Quorvel"), QStringLiteral("DeadlineBack"), QStringLiteral("12"));
    ScriptedPrompt prompt;
    frmStart start;
    // Connects the main window's staff buttons with the staff list; it has to happen before the
    // click below.
    RegisterStaffList(start);
    start.show();
    start.btnPTermine->click();
    // The click does not return the window it opens, so it is searched for among the visible
    // top-level widgets. The guarded pointer turns null when the window is deleted.
    QPointer<frmPersonal> opened;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* l = qobject_cast<frmPersonal*>(top); l && l->isVisible())
            opened = l;
    ASSERT_TRUE(opened);
    EXPECT_FALSE(opened->pnlTermine->isHidden());
    EXPECT_EQ(opened->pnlTermine->txtVon->text(), "12");
    EXPECT_EQ(opened->pnlTermine->txtBis->text(), "3");
    EXPECT_TRUE(opened->grdDaten->isHidden());
    EXPECT_FALSE(start.isVisible());
    opened->btnQuit->click();
    // the window goes at the next turn of the event loop, and hands the main window back
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(start.isVisible());
}

// ---- Selection and the filter mark ------------------------------------------------------

TEST_F(StaffCommands, SelectionSetsAndClearsTheFilterMark)
{
    const qint64 a = person(QStringLiteral("Adler"));
    person(QStringLiteral("Berg"));
    list = std::make_unique<frmPersonal>();
    list->show();
    list->CreateWindowContent();
    EXPECT_FALSE(red());
    // Builds the handler that fills in the name of the selection dialog and confirms it. It
    // returns void, as the ASSERT inside requires.
    const auto select = [](const QString& name) {
        return [name](QWidget& w) {
            auto* d = qobject_cast<frmPEdit*>(&w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->windowTitle(), "Quorvel 3-Selektion");
            d->txtName->setText(name);
            d->btnQuit->click();
        };
    };
    {
        // The closer has to exist before the click, because the click does not return until the
        // modal dialog has been closed.
        ModalCloser closer(select(QStringLiteral("Adl*")));
        list->btnSelekt->click();
    }
    EXPECT_TRUE(red());
    EXPECT_EQ(listed(), (QList<qint64>{a}));
    EXPECT_TRUE(list->btnSelekt->isEnabled());
    {
        ModalCloser closer;   // cancelled: list and mark stay
        list->btnSelekt->click();
    }
    EXPECT_TRUE(red());
    EXPECT_EQ(listed(), (QList<qint64>{a}));
    {
        // Confirming with an empty name is a selection without a condition: it lifts the filter
        // and takes the mark away, unlike the cancel above.
        ModalCloser closer(select(QString()));
        list->btnSelekt->click();
    }
    EXPECT_FALSE(red());
    EXPECT_EQ(listed().size(), 2);
}

// ---- Pick mode --------------------------------------------------------------------------

// The fuelling editor's "<" opens the staff list as its chooser: "&Verwenden" hands the
// highlighted person back, the close box nobody; the main window stays hidden throughout.
TEST_F(StaffCommands, FuellingEditorPicksFromTheStaffList)
{
    person(QStringLiteral("Adler"), {{"Vorname", "Jan"}});
    const qint64 schulz = person(QStringLiteral("Schulz"), {{"Vorname", "Eva"}});
    // The editor reaches the staff list through this hook, so it must be set before ChoosePerson
    // is called.
    Transactions::OpenStaffChooser = &PickFromStaffList;
    ScriptedPrompt prompt;
    frmStart start;
    start.hide();   // a list opened from it is up
    frmTEdit e;
    e.Mode = QStringLiteral("N");
    Shell::RowFieldNames = QStringList{QString()};
    Shell::RowFieldValues = QStringList{QString()};
    e.SetTextFields();
    {
        ModalCloser closer([&](QWidget& w) {
            frmPersonal& l = chooser(w);
            EXPECT_EQ(l.ParentWin, "frmTEdit");
            EXPECT_EQ(l.btnQuit->text(), "&Verwenden");
            EXPECT_EQ(l.btnQuit->toolTip(), "Gewählten Eintrag verwenden");
            EXPECT_FALSE(l.btnDruck->isHidden());
            EXPECT_TRUE(l.pnlTermine->isHidden());
            // The pick is already reset when the list opens, so a number left from an earlier pick
            // cannot be taken for a new one.
            EXPECT_EQ(Staff::PickedPersonalNr, -1);
            EXPECT_FALSE(start.isVisible());
            highlight(l, schulz);
            l.btnQuit->click();
        });
        e.ChoosePerson();
        // Checks that the handler really ran; otherwise the expectations inside it would be
        // skipped without a failure.
        ASSERT_EQ(closer.count(), 1);
    }
    EXPECT_EQ(e.PersonalNr, schulz);
    EXPECT_EQ(e.lblPNr->text(), QString::number(schulz));
    EXPECT_EQ(e.lblPersonal->text(), "Schulz Eva");
    EXPECT_FALSE(start.isVisible());

    // closed by its close box: nobody, the editor keeps its person
    {
        // A row is highlighted but the use button is not pressed, so the highlight alone must not
        // count as a pick.
        ModalCloser closer([&](QWidget& w) { highlight(chooser(w), 1); });
        e.ChoosePerson();
        ASSERT_EQ(closer.count(), 1);
    }
    EXPECT_EQ(Staff::PickedPersonalNr, -1);
    EXPECT_EQ(e.PersonalNr, schulz);
    EXPECT_FALSE(start.isVisible());
}

// The fuelling selection's "Personal": a staff selection made in the chooser becomes the
// fuelling list's "P" link (an apostrophe included) and restricts its rows; without one the
// highlighted person is linked.
TEST_F(StaffCommands, FuellingSelectionTakesTheStaffSelectionOver)
{
    const qint64 obrien = person(QStringLiteral("O'Brien"));
    const qint64 meier = person(QStringLiteral("Meier"));
    // Two fuellings for one person and one for the other, so the linked list must shrink from
    // three rows to two.
    for (qint64 p : {obrien, meier, obrien})
        addFuelling({{"Datum", 45366.5}, {"PPtr", p}, {"Menge", 1000 + p}});
    Transactions::OpenStaffChooser = &PickFromStaffList;
    QString join;
    // The dialog works on the caller's string: the link it makes is read from join after each
    // click.
    frmTSelect d(join);
    {
        ModalCloser closer([&](QWidget& w) {
            frmPersonal& l = chooser(w);
            EXPECT_EQ(l.ParentWin, "frmTSelect");
            // The selection form is driven directly instead of being shown, which avoids a second
            // modal dialog inside the handler. The row has to be handed over before SetTextFields
            // fills the boxes from it.
            frmPEdit selection(l, &l);
            selection.Mode = QStringLiteral("S");
            l.HandOverRow(QStringLiteral("S"), Staff::PersonalRowFieldNames, Staff::PersonalRowFieldValues);
            selection.SetTextFields();
            selection.txtName->setText(QStringLiteral("O'Brien"));
            selection.Weiter();
            EXPECT_EQ(selection.Continue, 2);
            l.btnQuit->click();
        });
        d.btnPersonal->click();
        ASSERT_EQ(closer.count(), 1);
    }
    // The staff column Name appears as PName in the fuelling list, and the apostrophe is doubled
    // so that it does not end the SQL text. The label shows SQL because the link is a condition
    // and not one person's number.
    EXPECT_EQ(join, "PName LIKE 'O''Brien'");
    EXPECT_EQ(d.lblP->text(), "SQL");
    jet::Recordset rs = db.OpenRecordset(BuildTankListSql(QString(), QString(), join, kTankListDefaultOrder));
    ASSERT_EQ(rs.RecordCount(), 2);
    for (; !rs.IsEOF(); rs.MoveNext())
        EXPECT_EQ(rs.value(QStringLiteral("PPtr")).toLongLong(), obrien);

    // a new opening of the list shows every person: the highlighted one is linked
    {
        ModalCloser closer([&](QWidget& w) {
            frmPersonal& l = chooser(w);
            // Both persons are counted, so the selection made in the first opening has not been
            // carried into this one.
            EXPECT_EQ(l.lblRecords->text(), "2");
            highlight(l, meier);
            l.btnQuit->click();
        });
        d.btnPersonal->click();
    }
    // Linking a single person replaces the condition: join is emptied and the number is kept in
    // the shell state instead.
    EXPECT_TRUE(join.isEmpty());
    EXPECT_EQ(d.lblP->text(), QString::number(meier));
    EXPECT_EQ(Shell::SelectPersonalNr, meier);
}

TEST_F(StaffCommands, UseOnAnEmptyListPicksNobody)
{
    list = std::make_unique<frmPersonal>();
    // The compact toolbar leaves out printing and the file command, while the fuelling editor's
    // list keeps its print button. Pick mode is entered before the content is created.
    list->EnterPickMode({QStringLiteral("frmFEdit"), false, ListWindow::PickToolbar::Compact, std::nullopt});
    list->show();
    list->CreateWindowContent();
    // With no row to use, the button's hint speaks of closing the window and not of using an
    // entry.
    EXPECT_EQ(list->btnQuit->toolTip(), "Fenster schließen");
    EXPECT_TRUE(list->btnDruck->isHidden());
    EXPECT_TRUE(list->btnDatei->isHidden());
    // Preset to a number that is no pick, so the -1 below can only come from the button.
    Staff::PickedPersonalNr = 7;
    list->btnQuit->click();
    EXPECT_EQ(Staff::PickedPersonalNr, -1);
}

TEST_F(StaffCommands, ChooserStartsOnThePreselectedPerson)
{
    person(QStringLiteral("Adler"));
    // The preselected person is the middle one by name, so neither a start on the first row nor
    // one on the last could pass.
    const qint64 b = person(QStringLiteral("Berg"));
    person(QStringLiteral("Zorn"));
    frmPersonal l;
    ModalCloser closer([&](QWidget& w) {
        EXPECT_EQ(&w, &l);
        EXPECT_EQ(l.CurrentNr, b);
        l.btnQuit->click();
    });
    l.ShowAsChooser({QStringLiteral("frmFEdit"), false, ListWindow::PickToolbar::Compact, b});
    EXPECT_EQ(closer.count(), 1);
    EXPECT_EQ(Staff::PickedPersonalNr, b);
}

// ---- Assigned person view --------------------------------------------------------------

TEST_F(StaffCommands, AssignedPersonViewShowsEveryFieldButTheHiddenOnes)
{
    // The columns are added before the person, as the insert fills three of them. One name starts
    // with # and must stay hidden, one contains a blank, and Zusatz gets no value so that an empty
    // box is covered.
    exec(QStringLiteral("ALTER TABLE Personal ADD COLUMN [Abteilung] TEXT"));
    exec(QStringLiteral("ALTER TABLE Personal ADD COLUMN [#Intern] TEXT"));
    exec(QStringLiteral("ALTER TABLE Personal ADD COLUMN [Kosten Stelle] TEXT"));
    exec(QStringLiteral("ALTER TABLE Personal ADD COLUMN [Zusatz] TEXT"));
    const qint64 nr = person(QStringLiteral("Meier"),
                             {{"Vorname", "Jan"}, {"Gruppe", 5}, {"Sperre", -1}, {"GebDatum", 0},
                              {"Termin1", DateFromText(QStringLiteral("15.03.2024"))}, {"Abteilung", "Lager"},
                              {"#Intern", "geheim"}, {"Kosten Stelle", "K7"}});
    jet::Recordset rs = db.OpenRecordset(QStringLiteral("SELECT * FROM Personal WHERE Nr = ") + QString::number(nr));
    frmPZuordnung v;
    v.setWindowTitle(QStringLiteral("Quorvel 3-Adresse"));
    v.SetTextFields(rs);

    EXPECT_FALSE(v.ShownFields.contains(QStringLiteral("#Intern")));
    EXPECT_EQ(v.lblNr->text(), QString::number(nr));
    EXPECT_EQ(v.txtName->text(), "Meier");
    EXPECT_EQ(v.txtVorname->text(), "Jan");
    // Day number 0 stands for no date and is shown as an empty box, just like Termin2, which was
    // not set.
    EXPECT_TRUE(v.txtGebDatum->text().isEmpty());
    EXPECT_EQ(v.txtTermin1->text(), "15.03.2024");
    EXPECT_TRUE(v.txtTermin2->text().isEmpty());
    EXPECT_TRUE(v.chkSperre->isChecked());
    QList<bool> ticks;
    for (QCheckBox* c : v.chkGruppe)
        ticks << c->isChecked();
    // The groups are bits: 5 = 1 + 4 sets the first and the third, so boxes 1 and 3 are ticked.
    EXPECT_EQ(ticks, (QList<bool>{true, false, true, false, false, false, false, false}));
    EXPECT_TRUE(v.txtName->isReadOnly());

    ASSERT_EQ(v.txtFeld.size(), 4);   // the template and three user columns
    EXPECT_TRUE(v.txtFeld[0]->isHidden());
    const QStringList captions{"Abteilung", "Kosten Stelle", "Zusatz"};
    const QStringList values{"Lager", "K7", ""};
    // Index 0 is the hidden template, so box i belongs to caption i - 1. The boxes stand 480 twips
    // apart: 5316, 5796 and 6276, with each label 60 twips below the top of its box.
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v.lblFeld[i]->text(), captions[i - 1]);
        EXPECT_EQ(v.txtFeld[i]->text(), values[i - 1]);
        EXPECT_TRUE(v.txtFeld[i]->isReadOnly());
        EXPECT_EQ(v.txtFeld[i]->y(), Twips::toPixels(5316 + (i - 1) * 480));
        EXPECT_EQ(v.lblFeld[i]->y(), Twips::toPixels(5376 + (i - 1) * 480));
    }
    // The first user column fits into the basic height of 6276, and each further one adds 480:
    // three columns give 2 * 480 = 960.
    EXPECT_EQ(v.height(), Twips::toPixels(6276 + 960));

    // Shown first, since a window that was never visible would pass the last check anyway. Escape
    // goes to a box created at run time, so those must pass the key on to the window too.
    v.show();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(v.txtFeld[2], &esc);
    EXPECT_FALSE(v.isVisible());
}

TEST_F(StaffCommands, AssignedPersonViewWithoutUserColumns)
{
    const qint64 nr = person(QStringLiteral("Meier"));
    jet::Recordset rs = db.OpenRecordset(QStringLiteral("SELECT * FROM Personal WHERE Nr = ") + QString::number(nr));
    frmPZuordnung v;
    v.SetTextFields(rs);
    // Only the template is left and the height stays at its basic value; the person has just a
    // name, so no box may be ticked.
    EXPECT_EQ(v.txtFeld.size(), 1);
    EXPECT_FALSE(v.chkSperre->isChecked());
    for (QCheckBox* c : v.chkGruppe)
        EXPECT_FALSE(c->isChecked());
    EXPECT_EQ(v.height(), Twips::toPixels(6276));
}
