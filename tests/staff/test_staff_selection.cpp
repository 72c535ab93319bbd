// The staff selection: its query over a small staff table, the stored criteria and the
// dialog's "&Weiter" on the list.
#include "shell/conversions.h"
#include "shell/shell_state.h"
#include "staff/frmPEdit.h"
#include "staff/frmPersonal.h"
#include "staff/staff_selection.h"
#include "staff/staff_state.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace {

// Fixture for the staff tests that run against a database. SetUp() adds three rows whose fields
// differ enough for one condition to tell them apart; found() runs a generated query directly,
// while openList() and openSelection() build the two windows for the tests that press "&Weiter".
// Both ways share the static Staff variables, so SetUp() has to reset what an earlier test stored.
class StaffSelection : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        Shell::ActiveOperationMode = QStringLiteral("ATM");
        // Fills the criteria store with empty slots. It is static and outlives a test, so without
        // this a dialog would open with the criteria the previous test stored.
        Staff::PFieldValues = QStringList(kPFieldSlots);
        // The column must exist before the first person() call, which writes it. It is also the
        // one user column the dialog tests count on, the single box in txtFeld.
        exec(QStringLiteral("ALTER TABLE Personal ADD COLUMN [Kunden Nr] TEXT"));
        // Gruppe 5 against 7 and 1 in the other rows lets a test tell an exact match from a shared
        // bit: 7 contains 5, yet a search for 5 must not find it.
        meier = person({{"Name", "Meier"}, {"Vorname", "Jan"}, {"Gruppe", 5}, {"Kunden Nr", "K 1"},
                        {"GebDatum", DateFromText("01.02.1980")}});
        meierhof = person({{"Name", "Meierhof"}, {"Gruppe", 7}, {"Sperre", -1},
                           {"Termin1", DateFromText("15.03.2024")}});
        obrien = person({{"Name", "O'Brien"}, {"Vorname", "Pat"}, {"Gruppe", 1}, {"Sperre", 0}});
    }
    void TearDown() override
    {
        // The dialog was built with a reference to the list, so it has to go first.
        editor.reset();
        list.reset();
        Shell::ActiveOperationMode.clear();
        DatabaseTest::TearDown();
    }
    static qint64 person(const Fields& f) { return insert(QStringLiteral("Personal"), f); }

    // The Nr of the rows a query of the staff list finds, in Nr order.
    QList<qint64> found(const QString& listSql)
    {
        // The rows are collected in ascending Nr, which is the order of insertion, so a test can
        // write its expected list as meier, meierhof, obrien without regard to the order the query
        // would give.
        QList<qint64> out;
        jet::Recordset rs = db.OpenRecordset(listSql + QStringLiteral(" ORDER BY Nr"));
        for (; !rs.IsEOF(); rs.MoveNext())
            out << rs.value(QStringLiteral("Nr")).toLongLong();
        return out;
    }

    frmPersonal& openList()
    {
        list = std::make_unique<frmPersonal>();
        list->show();
        list->CreateWindowContent();
        return *list;
    }
    // The selection dialog as the list's "&Selekt" opens it, shown without blocking.
    frmPEdit& openSelection()
    {
        // The assignment destroys the dialog of an earlier call once the new one is built. A
        // reference returned before must not be used after the next openSelection(); what the new
        // dialog shows therefore comes from the store and not from the old boxes.
        editor = std::make_unique<frmPEdit>(*list, list.get());
        editor->Mode = QStringLiteral("S");
        editor->SetModeCaption();
        editor->ApplyModeVisibility();
        // Hands the current row over through the static name and value lists. It stands before
        // SetTextFields(), in the order the dialog's opening uses.
        list->HandOverRow(QStringLiteral("S"), Staff::PersonalRowFieldNames, Staff::PersonalRowFieldValues);
        editor->SetTextFields();
        editor->BeforeShow();
        editor->show();
        return *editor;
    }

    qint64 meier = 0, meierhof = 0, obrien = 0;
    // Declared before the editor: members are destroyed in reverse order, so the dialog still goes
    // before the list it refers to, even if TearDown() did not reset them.
    std::unique_ptr<frmPersonal> list;
    std::unique_ptr<frmPEdit> editor;
};

StaffCriteria byText(const QString& field, const QString& pattern)
{
    StaffCriteria c;
    c.texts.emplace_back(field, pattern);
    return c;
}

} // namespace

// Runs the generated SQL and compares the rows it finds, so the quoting, the wildcards and the
// date conversion are checked by their effect. QueryText checks the exact wording.
TEST_F(StaffSelection, CriteriaSelectTheRightStaff)
{
    struct Case {
        const char* name;
        StaffCriteria criteria;
        QList<qint64> expected;
    };
    StaffCriteria user;
    user.userColumns.emplace_back(QStringLiteral("Kunden Nr"), QStringLiteral("K 1"));
    // user columns whose names hold brackets
    exec(QStringLiteral("ALTER TABLE Personal ADD COLUMN \"Auftrag [alt]\" TEXT"));
    exec(QStringLiteral("ALTER TABLE Personal ADD COLUMN \"Kosten]Nr\" TEXT"));
    // Only meier gets values here. The new columns stay Null in the other two rows, and Null
    // matches no LIKE pattern, so a hit on anyone else would mean the condition was lost.
    exec(QStringLiteral("UPDATE Personal SET \"Auftrag [alt]\" = 'A-7', \"Kosten]Nr\" = 'K]9' WHERE Nr = ?"), {meier});
    StaffCriteria bracket;
    bracket.userColumns.emplace_back(QStringLiteral("Auftrag [alt]"), QStringLiteral("A-*"));
    StaffCriteria closing;
    // The bracket stands in the column name and in the pattern. In the name it must not end the
    // quoted identifier early; in the pattern it is a plain character, so "K]*" finds "K]9".
    closing.userColumns.emplace_back(QStringLiteral("Kosten]Nr"), QStringLiteral("K]*"));
    StaffCriteria locked;
    // The query compares Sperre with -1, so meierhof is found, while obrien with 0 and meier with
    // no value given are not.
    locked.locked = true;
    StaffCriteria groups13;
    // The groups are bits of one number: group 1 counts 1 and group 3 counts 4, together 5. The
    // comparison is for equality, so meierhof with 7, who has both bits and one more, stays out.
    groups13.groups = 5;
    StaffCriteria born;
    born.gebDatum = QStringLiteral("01.02.1980");
    StaffCriteria due;
    due.termin1 = QStringLiteral("15.03.2024");
    StaffCriteria two = byText(QStringLiteral("Name"), QStringLiteral("Mei*"));
    // "Mei*" alone finds meier and meierhof; the group value 7 then leaves meierhof. Conditions
    // joined by OR would return both.
    two.groups = 7;
    const std::vector<Case> cases{
        {"whole field without wildcards", byText(QStringLiteral("Name"), QStringLiteral("Meier")), {meier}},
        {"pattern", byText(QStringLiteral("Name"), QStringLiteral("Mei*")), {meier, meierhof}},
        {"one character", byText(QStringLiteral("Name"), QStringLiteral("Meie?")), {meier}},
        {"apostrophe", byText(QStringLiteral("Name"), QStringLiteral("O'Brien")), {obrien}},
        {"apostrophe in a pattern", byText(QStringLiteral("Name"), QStringLiteral("O'*")), {obrien}},
        {"user column with a blank", user, {meier}},
        {"user column with an opening bracket", bracket, {meier}},
        {"user column with a closing bracket", closing, {meier}},
        {"locked only", locked, {meierhof}},
        {"groups 1 and 3 are exactly 5", groups13, {meier}},
        {"date of birth as a day number", born, {meier}},
        {"deadline as a day number", due, {meierhof}},
        {"conditions together", two, {meierhof}},
        {"nothing", StaffCriteria{}, {meier, meierhof, obrien}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // found() appends its own ORDER BY, so StaffSelectionSql() has to return a statement that
        // can still be extended, with or without a WHERE.
        EXPECT_EQ(found(StaffSelectionSql(c.criteria)), c.expected);
    }
}

TEST_F(StaffSelection, QueryText)
{
    StaffCriteria c = byText(QStringLiteral("Name"), QStringLiteral("O'Brien"));
    c.userColumns.emplace_back(QStringLiteral("Kunden Nr"), QStringLiteral("K*"));
    c.locked = true;
    c.groups = 5;
    c.termin1 = QStringLiteral("15.03.2024");
    // The blanks count: one in front of SELECT and two after WHERE. Name stands bare while the
    // user column is bracketed, the apostrophe is doubled, and 15.03.2024 becomes its day number,
    // 45366.
    EXPECT_EQ(StaffSelectionSql(c), " SELECT * FROM Personal WHERE  Name LIKE 'O''Brien' AND [Kunden Nr] LIKE 'K*'"
                                    " AND Sperre = -1 AND Gruppe = 5 AND Termin1 = 45366");
    // Without criteria the text has no leading blank but a trailing one, which keeps an ORDER BY
    // added later apart from the table name.
    EXPECT_EQ(StaffSelectionSql(StaffCriteria{}), "SELECT * FROM Personal ");
}

// "&Weiter" with criteria reloads the list with them and keeps them; without criteria it
// shows everybody and reports 3; the next opening shows what was applied last.
TEST_F(StaffSelection, WeiterAppliesAndStoresTheCriteria)
{
    frmPersonal& w = openList();
    frmPEdit& d = openSelection();
    ASSERT_FALSE(d.btnClear->isHidden());
    // The index is used on txtFeld in other tests, and its size follows the table: one box for
    // each user column, here "Kunden Nr".
    ASSERT_EQ(d.txtFeld.size(), 1);
    // The outer blanks must reach neither the query nor the store, as the checks on
    // PersonalListSql and slot 2 show.
    d.txtName->setText(QStringLiteral(" O'Brien "));
    d.chkGruppe[0]->setChecked(true);
    d.Weiter();
    // Continue tells the caller how the dialog ended: 2 with criteria applied, 3 when no box held
    // one.
    EXPECT_EQ(d.Continue, 2);
    EXPECT_EQ(Staff::PersonalListSql, " SELECT * FROM Personal WHERE  Name LIKE 'O''Brien' AND Gruppe = 1");
    EXPECT_EQ(w.lblRecords->text(), "1");
    EXPECT_EQ(w.CurrentNr, obrien);
    EXPECT_EQ(Staff::PFieldValues[2], "O'Brien");
    // The group boxes start at slot 18, so chkGruppe[0] is slot 18 and chkGruppe[1] slot 19. An
    // unticked box is written as "0" and not left empty; slot 17 is the lock.
    EXPECT_EQ(Staff::PFieldValues[18], "1");
    EXPECT_EQ(Staff::PFieldValues[19], "0");
    EXPECT_EQ(Staff::PFieldValues[17], "0");

    frmPEdit& again = openSelection();
    EXPECT_EQ(again.txtName->text(), "O'Brien");
    EXPECT_TRUE(again.chkGruppe[0]->isChecked());
    EXPECT_FALSE(again.chkGruppe[2]->isChecked());
    again.btnClear->click();
    EXPECT_TRUE(again.txtName->text().isEmpty());
    EXPECT_FALSE(again.chkGruppe[0]->isChecked());
    EXPECT_EQ(Staff::PFieldValues[2], "O'Brien");   // cleared boxes are not applied yet
    // With every box cleared, the empty criteria replace the stored ones, and the list returns to
    // its three rows.
    again.Weiter();
    EXPECT_EQ(again.Continue, 3);
    EXPECT_EQ(Staff::PersonalListSql, "SELECT * FROM Personal ");
    EXPECT_EQ(w.lblRecords->text(), "3");
    EXPECT_TRUE(Staff::PFieldValues[2].isEmpty());
    EXPECT_EQ(Staff::PFieldValues[18], "0");
}

// The store holds what it is given back, a slot of another layout included: a check slot
// that holds no number leaves its box unticked, the others are read as they stand.
TEST_F(StaffSelection, StoredCriteriaRoundTrip)
{
    openList();
    frmPEdit& d = openSelection();
    d.txtVorname->setText(QStringLiteral("J*"));
    d.txtGebDatum->setText(QStringLiteral("01.02.1980"));
    d.txtNotiz->setText(QStringLiteral(" mit Blank"));
    d.chkSperre->setChecked(true);
    d.chkGruppe[7]->setChecked(true);
    d.txtFeld[0]->setText(QStringLiteral("K?1"));
    // Stores the boxes without running a query or closing the dialog, so the slots can be checked
    // apart from Weiter().
    d.SaveFieldValues();
    const QStringList stored = Staff::PFieldValues;
    EXPECT_EQ(stored[1], "J*");
    EXPECT_EQ(stored[3], "01.02.1980");
    EXPECT_EQ(stored[16], " mit Blank");
    EXPECT_EQ(stored[17], "1");
    // Slot 18 + 7 = 25 for the eighth group box. The user columns follow from slot 28 on.
    EXPECT_EQ(stored[25], "1");
    EXPECT_EQ(stored[28], "K?1");

    frmPEdit& back = openSelection();
    EXPECT_EQ(back.txtVorname->text(), "J*");
    EXPECT_EQ(back.txtGebDatum->text(), "01.02.1980");
    EXPECT_EQ(back.txtNotiz->text(), " mit Blank");
    EXPECT_TRUE(back.chkSperre->isChecked());
    EXPECT_TRUE(back.chkGruppe[7]->isChecked());
    EXPECT_EQ(back.txtFeld[0]->text(), "K?1");
    back.SaveFieldValues();
    // Compares the whole store, not just the filled slots: loading and saving again must leave the
    // empty texts and the "0" of unticked boxes as they were.
    EXPECT_EQ(Staff::PFieldValues, stored);

    // another selection left a grade name in the lock's and a group's slot
    Staff::PFieldValues[17] = QStringLiteral("Diesel");
    Staff::PFieldValues[18] = QStringLiteral("Diesel");
    // A null slot is a state of its own besides text that is no number; for a group box both end
    // as unticked.
    Staff::PFieldValues[19] = QString();
    frmPEdit& odd = openSelection();
    EXPECT_FALSE(odd.chkSperre->isChecked());
    EXPECT_FALSE(odd.chkGruppe[0]->isChecked());
    EXPECT_FALSE(odd.chkGruppe[1]->isChecked());
    // Slot 25 still holds the "1" saved above, so the odd slots before it did not stop the reading
    // of the later ones.
    EXPECT_TRUE(odd.chkGruppe[7]->isChecked());
    odd.SaveFieldValues();
    // Saving replaces the foreign text by a proper check state, so the slot is readable as a
    // number from then on.
    EXPECT_EQ(Staff::PFieldValues[17], "0");
}

TEST(StaffSelectionSlots, CheckSlotStates)
{
    // -1 marks a slot in which nothing was stored, as distinct from 0 for a box stored as
    // unticked. Text that is no number counts as 0.
    EXPECT_EQ(CheckSlotState(QString()), -1);
    EXPECT_EQ(CheckSlotState(QStringLiteral("1")), 1);
    EXPECT_EQ(CheckSlotState(QStringLiteral("0")), 0);
    EXPECT_EQ(CheckSlotState(QStringLiteral("Diesel")), 0);
}

// Beyond the 73rd user column nothing is stored, and nothing breaks.
TEST_F(StaffSelection, UserColumnsBeyondTheStoreAreNotKept)
{
    // Adds 74 columns, U2 to U75, to "Kunden Nr" from SetUp(), which makes the 75 boxes asserted
    // below.
    for (int i = 2; i <= 75; ++i)
        exec(QStringLiteral("ALTER TABLE Personal ADD COLUMN [U%1] TEXT").arg(i));
    openList();
    frmPEdit& d = openSelection();
    ASSERT_EQ(d.txtFeld.size(), 75);
    for (int i = 0; i < d.txtFeld.size(); ++i)
        d.txtFeld[i]->setText(QString::number(i + 1));
    d.SaveFieldValues();
    EXPECT_EQ(Staff::PFieldValues.size(), kPFieldSlots);
    // The 73rd user column has index 72 and lands in slot 28 + 72 = 100. The size check before it
    // shows that the list does not grow for columns 74 and 75.
    EXPECT_EQ(Staff::PFieldValues[100], "73");
    frmPEdit& back = openSelection();
    EXPECT_EQ(back.txtFeld[72]->text(), "73");
    // This box held "74" when the criteria were saved. It opens empty because no slot took that
    // value.
    EXPECT_TRUE(back.txtFeld[73]->text().isEmpty());
}
