// The staff list and the staff editor without the stations (ATM mode sends nothing).
#include "staff_fixture.h"
#include "support/DefaultWidths.h"
#include "platform/Twips.h"
#include "shell/ini_access.h"
#include "support/ModalCloser.h"
#include "support/Screenshot.h"
#include "support/VisibleText.h"

#include <QHeaderView>
#include <QTableView>
#include <QTest>

namespace {

// Reads the list through its model, so the tests compare the text a clerk sees, in the row order
// of the current sort, and not the raw table values.
class StaffList : public StaffFixture {
protected:
    QString cell(int row, int column) const
    {
        return list->datDaten->data(list->datDaten->index(row, column), Qt::DisplayRole).toString();
    }
    // Looks a column up by its field name, because columns added to the table by a test appear in
    // the list too and fixed numbers would be brittle. An unknown field gives -1, which is no
    // usable index.
    int column(const QString& field) const
    {
        const auto& columns = list->datDaten->columns();
        for (int i = 0; i < int(columns.size()); ++i)
            if (columns[size_t(i)].field == field)
                return i;
        return -1;
    }
    // Gives the Name cells from top to bottom, so one comparison with a literal list checks the
    // whole row order after a SortGrid.
    QStringList names() const
    {
        QStringList out;
        for (int r = 0; r < list->datDaten->recordCount(); ++r)
            out << cell(r, column(QStringLiteral("Name")));
        return out;
    }
};

class StaffEditor : public StaffList {
protected:
    // The base still opens both simulated stations; the ATM mode set afterwards keeps a save away
    // from them. A stored change therefore ends with Continue 1 here, while one that went out to
    // the stations ends with 2.
    void SetUp() override
    {
        StaffList::SetUp();
        Shell::ActiveOperationMode = QStringLiteral("ATM");
    }
};

} // namespace

TEST_F(StaffList, OpensWithItsColumnsAndSortsWithNameOrderBehind)
{
    // Berg and Adler share Code 5, so a sort by Code must fall back on the name to order them, and
    // Zorn with Code 1 shows that Code still counts first.
    person(QStringLiteral("Berg"), QStringLiteral("Ute"), 5);
    person(QStringLiteral("Adler"), QStringLiteral("Jan"), 5);
    person(QStringLiteral("Zorn"), QStringLiteral("Eva"), 1);
    exec(QStringLiteral("ALTER TABLE Personal ADD COLUMN [#Intern] TEXT"));
    exec(QStringLiteral("ALTER TABLE Personal ADD COLUMN [Kunden-Nr] TEXT"));
    frmPersonal& w = openList();

    EXPECT_EQ(w.windowTitle(), "Quorvel 3-Personal");
    EXPECT_EQ(w.lblRecords->text(), "3");
    const auto& columns = w.datDaten->columns();
    // The table has 20 columns in the list by default. Of the two added here just Kunden-Nr
    // appears, giving 21; #Intern is left out.
    ASSERT_EQ(columns.size(), 21u);
    EXPECT_EQ(columns.front().field, "Nr");
    EXPECT_EQ(columns.back().field, "Kunden-Nr");
    // first opening: sorted ascending by column 0
    EXPECT_EQ(Staff::PersonalListSortOrder, " ORDER BY Nr, Name, Vorname ");

    const int code = column(QStringLiteral("Code"));
    w.SortGrid(code);
    EXPECT_EQ(Staff::PersonalListSortOrder, " ORDER BY Code, Name, Vorname ");
    EXPECT_EQ(names(), (QStringList{"Zorn", "Adler", "Berg"}));
    // A second sort by the same column reverses it. DESC has to stand behind each of the three
    // fields: with it on Code alone, the tie at 5 would still read Adler, Berg instead of the
    // exact reverse Berg, Adler, Zorn.
    w.SortGrid(code);
    EXPECT_EQ(Staff::PersonalListSortOrder, " ORDER BY Code DESC, Name DESC, Vorname DESC ");
    EXPECT_EQ(names(), (QStringList{"Berg", "Adler", "Zorn"}));
    w.SortGrid(code);
    EXPECT_EQ(Staff::PersonalListSortOrder, " ORDER BY Code, Name, Vorname ");
    // Changing to another column starts ascending again and does not carry on the toggling. The
    // hyphen makes the brackets necessary, since SQL would otherwise read Kunden minus Nr.
    w.SortGrid(column(QStringLiteral("Kunden-Nr")));
    EXPECT_EQ(Staff::PersonalListSortOrder, " ORDER BY [Kunden-Nr], Name, Vorname ");
    EXPECT_EQ(w.lblRecords->text(), "3");
}

// A user column's name may hold a bracket; SQLite reads no "]]" inside brackets, so such a
// name is sorted by in double quotes.
TEST_F(StaffList, SortsByAUserColumnWhoseNameHoldsABracket)
{
    person(QStringLiteral("Berg"), QStringLiteral("Ute"), 5);
    person(QStringLiteral("Adler"), QStringLiteral("Jan"), 5);
    exec(QStringLiteral("ALTER TABLE Personal ADD COLUMN \"Kosten]Nr\" TEXT"));
    // The values run against the alphabet of the names: Berg gets A and Adler gets B. Berg on top
    // therefore shows that the user column decides, as a sort by Name would put Adler first.
    exec(QStringLiteral("UPDATE Personal SET \"Kosten]Nr\" = CASE Name WHEN 'Berg' THEN 'A' ELSE 'B' END"));
    frmPersonal& w = openList();
    w.SortGrid(column(QStringLiteral("Kosten]Nr")));
    EXPECT_EQ(Staff::PersonalListSortOrder, " ORDER BY \"Kosten]Nr\", Name, Vorname ");
    EXPECT_EQ(names(), (QStringList{"Berg", "Adler"}));
    EXPECT_EQ(w.lblRecords->text(), "2");
}

TEST_F(StaffList, CellsOfTheSpecialColumns)
{
    // Gruppe is a bit mask with group 1 in the lowest bit: 5 is 1 + 4, so groups 1 and 3 are set
    // and the cell reads 1-3-----. Dates are day numbers in which 45352 is 1 March 2024, and 0.0
    // stands for no date and shows as an empty cell.
    person(QStringLiteral("Adler"), QStringLiteral("Jan"), 1, {{"Sperre", -1}, {"Gruppe", 5}, {"GebDatum", 0.0},
                                                                 {"Termin1", 45352.0}});
    person(QStringLiteral("Berg"), QStringLiteral("Ute"), 2, {{"Gruppe", 255}});
    // The NULLs have to be written afterwards, because person() fills in a Sperre of 0 when the
    // test gives none. In the list a NULL group mask looks like a mask with no group set.
    exec(QStringLiteral("UPDATE Personal SET Gruppe = NULL, Sperre = NULL WHERE Name = 'Berg'"));
    frmPersonal& w = openList();
    const int sperre = column(QStringLiteral("Sperre"));
    EXPECT_EQ(cell(0, sperre), "Sperre");
    EXPECT_EQ(w.datDaten->data(w.datDaten->index(0, sperre), Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(cell(1, sperre), "");
    EXPECT_EQ(cell(0, column(QStringLiteral("Gruppe"))), "1-3-----");
    EXPECT_EQ(cell(1, column(QStringLiteral("Gruppe"))), "--------");
    EXPECT_EQ(cell(0, column(QStringLiteral("GebDatum"))), "");
    EXPECT_EQ(cell(0, column(QStringLiteral("Termin1"))), "01.03.2024");
    // the hand-over of the zero date is the text the editor knows as "no date"
    selectPerson(1);
    // This local list hides the names() method of the fixture for the rest of the test.
    QStringList names, values;
    w.HandOverRow(QStringLiteral("E"), names, values);
    // The handed-over values lie in the same order as the list's columns, so a column number also
    // finds its value. One further entry with an empty name follows at the end, hence the size of
    // columns plus one.
    EXPECT_EQ(values[column(QStringLiteral("GebDatum"))], "00:00:00");
    EXPECT_EQ(names.size(), qsizetype(w.datDaten->columns().size()) + 1);
    EXPECT_EQ(names.back(), "");
}

TEST_F(StaffList, DefaultLayoutGivesTheDefaultWidths)
{
    person(QStringLiteral("Adler"), QStringLiteral("Jan"), 1);
    frmPersonal& w = openList();
    // One column is hidden and another moved before the reset, so that the checks at the end prove
    // that visibility and order are restored along with the widths.
    w.grdDaten->horizontalHeader()->hideSection(3);
    w.SetColumnPosition(0, 5);
    ScriptedPrompt prompt;
    prompt.answer(Prompt::Answer::Yes, QStringLiteral("Tabelleneinstellungen rücksetzen?"));
    w.btnSpaltenbreiten_Click();
    const std::vector<int> expected = {650,  750,  1150, 1550, 930,  800,  1100, 1550, 570,  1350,
                                       1250, 1230, 1800, 1020, 1020, 1550, 1550, 1100, 900,  1800};
    // The sizes are compared with ASSERT before the loop, because the loop indexes both vectors by
    // the length of the expected one. Each default goes through ShownDefaultWidth first, as the
    // grid does not show the raw number itself.
    const std::vector<int> widths = w.ColumnWidths();
    ASSERT_EQ(widths.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(widths[i], ShownDefaultWidth(expected[i], *w.grdDaten)) << i;
    EXPECT_FALSE(w.grdDaten->horizontalHeader()->isSectionHidden(3));
    EXPECT_EQ(w.ColumnPositions()[0], 0);
}

// Without a station link the list neither creates, changes nor deletes, and a double click
// does not edit; Enter still runs the edit command.
TEST_F(StaffList, DoubleClickEditsOnlyWithAStationLink)
{
    person(QStringLiteral("Adler"), QStringLiteral("Jan"), 1);
    // The explicit short casts give the braced list one element type that matches the loop
    // variable. Mode 2 is left set after the last pass, and the fixture's TearDown puts it back to
    // 0.
    for (short mode : {short(0), short(2)}) {
        SCOPED_TRACE(mode);
        Shell::LinkSetup.ConnectionMode = mode;
        frmPersonal& w = openList();
        EXPECT_EQ(w.btnNeu->isEnabled(), mode != 2);
        EXPECT_EQ(w.btnEdit->isEnabled(), mode != 2);
        EXPECT_EQ(w.btnDelete->isEnabled(), mode != 2);
        EXPECT_TRUE(w.btnSelekt->isEnabled());
        QApplication::processEvents();
        {
            // The editor opens modally and would block the test, so a closer must exist before the
            // double click. Each block has its own, which lets its count start from nothing.
            ModalCloser closer;
            emit w.grdDaten->doubleClicked(w.datDaten->index(0, 1));
            EXPECT_EQ(closer.count(), mode == 2 ? 0 : 1);
            if (mode != 2) {
                EXPECT_EQ(closer.titles().value(0), "Quorvel 3-Bearbeiten");
            }
        }
        {
            ModalCloser closer;
            w.grdDaten->setFocus();
            QTest::keyClick(w.grdDaten, Qt::Key_Return);
            EXPECT_EQ(closer.count(), 1);
        }
        // After the editor has closed, the buttons must return to what the mode permits. Simply
        // enabling them again would open up editing in mode 2.
        EXPECT_EQ(w.btnEdit->isEnabled(), mode != 2);
    }
}

TEST_F(StaffList, PublishesTheHighlightedPerson)
{
    person(QStringLiteral("Adler"), QStringLiteral("Jan"), 1);
    const qint64 noName = person(QStringLiteral("x"), QStringLiteral("Ute"), 2);
    // Name and Vorname are joined with a blank between them. With a NULL Name the result has to be
    // "Ute" without a leading blank, which is what this row is for.
    exec(QStringLiteral("UPDATE Personal SET Name = NULL WHERE Nr = ?"), {noName});
    frmPersonal& w = openList();
    EXPECT_EQ(w.CurrentNr, 1);
    EXPECT_EQ(Staff::PickedPersonalName, "Adler Jan");
    selectPerson(noName);
    EXPECT_EQ(Shell::SelectPersonalNr, noName);
    EXPECT_EQ(Staff::PickedPersonalName, "Ute");
}

TEST_F(StaffEditor, NewPersonTakesWhatWasEnteredAndEveryGroup)
{
    openList();
    frmPEdit& e = openEditor(QStringLiteral("N"));
    EXPECT_EQ(e.windowTitle(), "Quorvel 3-Neu");
    EXPECT_TRUE(e.lblNr->isHidden());
    EXPECT_TRUE(e.chkForce->isHidden());
    e.txtName->setText(QStringLiteral(" Meier "));
    e.txtCode->setText(QStringLiteral("+0042"));
    // Leaving the number box rewrites its text in plain form, so the sign and the leading zeros of
    // +0042 disappear. The later query by Code 42 relies on this number.
    EXPECT_TRUE(e.LeaveField(e.txtCode));
    EXPECT_EQ(e.txtCode->text(), "42");
    e.txtNotiz->setText(QStringLiteral("  zwei Blanks  "));
    EXPECT_TRUE(e.LeaveField(e.txtNotiz));
    // This box is never left explicitly, so Weiter itself has to turn the short form 1-3-24 into a
    // date. It is 1 March 2024, stored as 45352.
    e.txtTermin1->setText(QStringLiteral("1-3-24"));
    ScriptedPrompt prompt;
    e.Weiter();
    EXPECT_EQ(e.Continue, -1);
    const QString where = QStringLiteral(" FROM Personal WHERE Code = 42");
    // The blanks around the name are trimmed, while those around the note are kept as typed. The
    // 255 sets the bits of all eight groups although the test ticked none, and the untouched
    // telephone box is stored as NULL, not as an empty string.
    EXPECT_EQ(scalar("SELECT Name" + where).toString(), "Meier");
    EXPECT_EQ(scalar("SELECT Gruppe" + where).toInt(), 255);
    EXPECT_EQ(scalar("SELECT Notiz" + where).toString(), "  zwei Blanks  ");
    EXPECT_EQ(scalar("SELECT Termin1 = 45352" + where).toInt(), 1);
    EXPECT_TRUE(scalar("SELECT Telefon1" + where).isNull());
}

TEST_F(StaffEditor, NameThenCodeAreRequired)
{
    openList();
    frmPEdit& e = openEditor(QStringLiteral("N"));
    e.activateWindow();
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Eintrag muss vorhanden sein"));
    e.Weiter();
    EXPECT_EQ(e.focusWidget(), e.txtName);
    // Both boxes are empty, yet one press complains once: the check stops at the name and puts the
    // focus there. The missing code is reported on the next press, and until both are filled no
    // row is written.
    EXPECT_EQ(prompt.shown().size(), 1u);
    e.txtName->setText(QStringLiteral("Meier"));
    prompt.ok(QStringLiteral("Eintrag muss vorhanden sein"));
    e.Weiter();
    EXPECT_EQ(e.focusWidget(), e.txtCode);
    EXPECT_EQ(e.Continue, 0);
    EXPECT_EQ(rowCount(QStringLiteral("Personal")), 0);

    struct Case {
        const char* text;
        const char* message;
    };
    // Each text fails at a different stage: a letter among the digits, a number that fits 32 bits
    // but lies outside the permitted range, and one too large for 32 bits, which is reported as a
    // format error.
    const Case refused[] = {{"12a", "Nur Zahlen und Vorzeichen erlaubt"},
                            {"2000000000", "Eingabe außerhalb des erlaubten Bereichs"},
                            {"99999999999", "Falsches Zahlenformat"}};
    for (const Case& c : refused) {
        e.txtCode->setText(QString::fromLatin1(c.text));
        prompt.ok(QString::fromUtf8(c.message));
        EXPECT_FALSE(e.LeaveField(e.txtCode));
        // A refused entry stays in the box unchanged, so the clerk can correct it and need not
        // type it again.
        EXPECT_EQ(e.txtCode->text(), QString::fromLatin1(c.text));
    }
}

TEST_F(StaffEditor, ChangeWritesEmptiedBoxesAsNull)
{
    // No Gruppe is given, so person() stores 5, which is why boxes 0 and 2 are expected to be
    // ticked below. The zero birth date must open as an empty box.
    const qint64 nr = person(QStringLiteral("Meier"), QStringLiteral("Anna"), 42,
                             {{"Telefon1", "0711"}, {"Sperre", -1}, {"GebDatum", 0.0}, {"Termin2", 45352.0}});
    exec(QStringLiteral("ALTER TABLE Personal ADD COLUMN [Kunden Gruppe] TEXT"));
    exec(QStringLiteral("UPDATE Personal SET [Kunden Gruppe] = 'A'"));
    openList();
    frmPEdit& e = openEditor(QStringLiteral("E"));
    EXPECT_EQ(e.windowTitle(), "Quorvel 3-Bearbeiten");
    EXPECT_EQ(e.lblNr->text(), QString::number(nr));
    EXPECT_EQ(e.txtTelefon1->text(), "0711");
    EXPECT_TRUE(e.txtGebDatum->text().isEmpty());
    EXPECT_EQ(e.txtTermin2->text(), "01.03.2024");
    EXPECT_TRUE(e.chkSperre->isChecked());
    EXPECT_TRUE(e.chkGruppe[0]->isChecked());
    EXPECT_FALSE(e.chkGruppe[1]->isChecked());
    EXPECT_TRUE(e.chkGruppe[2]->isChecked());
    // Asserted because txtFeld is indexed next: the added column is the one user field, so exactly
    // one such box exists.
    ASSERT_EQ(e.FieldCount, 1);
    EXPECT_EQ(e.txtFeld[0]->text(), "A");

    e.txtTelefon1->clear();
    e.txtTermin2->clear();
    e.txtFeld[0]->setText(QStringLiteral("B"));
    e.chkSperre->setChecked(false);
    for (QCheckBox* c : e.chkGruppe)
        c->setChecked(false);
    ScriptedPrompt prompt;
    e.Weiter();
    EXPECT_EQ(e.Continue, 1);
    const QVariantList id{nr};
    EXPECT_TRUE(scalar(QStringLiteral("SELECT Telefon1 FROM Personal WHERE Nr = ?"), id).isNull());
    EXPECT_TRUE(scalar(QStringLiteral("SELECT Termin2 FROM Personal WHERE Nr = ?"), id).isNull());
    // The birth date was never touched, but its box was empty, so the save turns the stored 0.0
    // into NULL. Unticked boxes differ from emptied ones: Sperre and Gruppe become 0 and not NULL.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT GebDatum FROM Personal WHERE Nr = ?"), id).isNull());
    EXPECT_EQ(scalar(QStringLiteral("SELECT Sperre FROM Personal WHERE Nr = ?"), id).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Gruppe FROM Personal WHERE Nr = ?"), id).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT [Kunden Gruppe] FROM Personal WHERE Nr = ?"), id).toString(), "B");
    EXPECT_EQ(scalar(QStringLiteral("SELECT Code FROM Personal WHERE Nr = ?"), id).toInt(), 42);
}

// A person as a depot writes one reads whole in the editor, each box from its first
// character: the address and the reasons of the deadlines are no shorter than the names.
TEST_F(StaffEditor, APersonsEntriesReadWholeAndSoDoTheCaptions)
{
    person(QStringLiteral("Friedrichs"), QStringLiteral("Matthias"), 1999999999,
           {{"Anrede", "Herr Dr."},
            {"Strasse", "Kiefernstraße 128"},
            {"PLZ", "99918"},
            {"Ort", "Ahornstedt an der Quor"},
            {"KundenNr", "P-20240317"},
            {"Telefon1", "0999 123456-789"},
            {"Email", "m.friedrichs@beispiel-logistik.example"},
            {"Termin1", 46000.0},
            {"Grund1", "Führerscheinkontrolle"},
            {"Grund2", "Ersthelfer Auffrischung"}});
    openList();
    frmPEdit& e = openEditor(QStringLiteral("E"));
    int filled = 0;
    for (QLineEdit* box : e.findChildren<QLineEdit*>()) {
        if (!box->isVisible() || box->text().isEmpty())
            continue;
        ++filled;
        SCOPED_TRACE(box->text().toStdString());
        // QLineEdit puts the cursor at the end when its text is set, which scrolls a long entry to
        // its tail. The editor has to move it back to 0 for the beginning to show.
        EXPECT_EQ(box->cursorPosition(), 0);
        EXPECT_EQ(HiddenTextWidth(*box), 0);
    }
    // Name, Vorname and Code plus the ten fields listed above make 13. Without this count the loop
    // would also pass if it had skipped boxes that failed to show their entry.
    EXPECT_EQ(filled, 13);
    for (QLabel* label : e.findChildren<QLabel*>())
        if (label->isVisible()) {
            EXPECT_TRUE(ShowsWhole(*label)) << label->text().toStdString();
        }

    // and so does what the clerk types, once the box is left
    e.txtGrund2->setText(QStringLiteral("Unterweisung Gefahrgut"));
    // The setText before this moved the cursor to the end again, so leaving the box must bring it
    // back just as opening the editor did.
    EXPECT_TRUE(e.LeaveField(e.txtGrund2));
    EXPECT_EQ(e.txtGrund2->cursorPosition(), 0);
    EXPECT_EQ(HiddenTextWidth(*e.txtGrund2), 0);
    KeepScreenshot(e, QStringLiteral("staff-editor-whole"));
}

TEST_F(StaffEditor, EscapeLeavesWithoutWriting)
{
    person(QStringLiteral("Meier"), QStringLiteral("Anna"), 42);
    openList();
    frmPEdit& e = openEditor(QStringLiteral("E"));
    e.txtName->setText(QStringLiteral("Meyer"));
    QTest::keyClick(&e, Qt::Key_Escape);
    EXPECT_FALSE(e.isVisible());
    EXPECT_EQ(e.Continue, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM Personal")).toString(), "Meier");
}

// The list opens its editor through the base's routine: buttons off while it is up, the
// row handed over, the modal dialog in its mode.
TEST_F(StaffEditor, TheListOpensTheEditorModal)
{
    person(QStringLiteral("Meier"), QStringLiteral("Anna"), 42);
    frmPersonal& w = openList();
    bool buttonsOff = false;
    QString code;
    // The click does not return until the dialog is closed, so the state during editing can be
    // seen only from this callback. It copies what it finds into locals that start as false and
    // empty, so the checks fail if no dialog appears.
    ModalCloser closer([&](QWidget& modal) {
        buttonsOff = !w.btnSelekt->isEnabled();
        if (auto* e = qobject_cast<frmPEdit*>(&modal))
            code = e->txtCode->text();
    });
    // Goes through the real button handler, whereas openEditor() in the fixture repeats its steps
    // without blocking.
    w.btnEdit_Click();
    EXPECT_EQ(closer.titles(), QStringList{"Quorvel 3-Bearbeiten"});
    EXPECT_TRUE(buttonsOff);
    EXPECT_EQ(code, "42");
    EXPECT_TRUE(w.btnSelekt->isEnabled());
    EXPECT_EQ(Staff::PersonalRowFieldNames.size(), qsizetype(w.datDaten->columns().size()) + 1);
}
