// The grade list and the grade editor over a fresh database and three simulated stations.
#include "stock_fixture.h"
#include "support/DefaultWidths.h"

#include "platform/Twips.h"
#include "shell/ini_access.h"
#include "shell/row_handover.h"
#include "stock/frmLager.h"
#include "stock/frmSEdit.h"
#include "stock/frmSorten.h"
#include "support/ModalCloser.h"
#include "support/StatementLog.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace {

// Delivers one key press straight to the widget, whatever has the focus, then runs the events left
// in the queue, so a test can check the result on the next line. No key release is sent.
void sendKey(QWidget* to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(to, &press);
    QApplication::processEvents();
}

} // namespace

// Diesel (1, on tank Nord), Super (3, on the tanks Ost and West) and Bio (4, on no tank).
class GradeWindows : public StockFixture {
protected:
    // The labels are the names in capitals: DIESEL, SUPER and BIO. The editor cases build on that
    // when they vary only the case. With Super on two tanks a new number has to move more than one
    // row, and Bio, on none, can be deleted.
    void SetUp() override
    {
        StockFixture::SetUp();
        addGrade(1, QStringLiteral("Diesel"));
        addGrade(3, QStringLiteral("Super"));
        addGrade(4, QStringLiteral("Bio"));
        exec(QStringLiteral("UPDATE Sorten SET ZapfstellenBezeichnung = upper(Bezeichnung)"));
        addTank(1, QStringLiteral("Ost"), 3, 0);
        addTank(2, QStringLiteral("West"), 3, 0);
        addTank(3, QStringLiteral("Nord"), 1, 0);
    }
    void TearDown() override
    {
        editor.reset();
        list.reset();
        StockFixture::TearDown();
    }

    frmSorten& openList()
    {
        editor.reset();
        list = std::make_unique<frmSorten>();
        list->CreateWindowContent();
        list->show();
        return *list;
    }
    // The editor as the list opens it, shown without blocking.
    frmSEdit& openEditor(const QString& mode)
    {
        // Replaces any earlier editor, whose references are dead from here on. Mode and the
        // hand-over come before SetTextFields, which gets no argument and fills the boxes from the
        // shared row lists.
        editor = std::make_unique<frmSEdit>(*list, list.get());
        editor->Mode = mode;
        list->HandOverRow(mode, Shell::RowFieldNames, Shell::RowFieldValues);
        editor->SetTextFields();
        editor->BeforeShow();
        editor->show();
        return *editor;
    }
    // Moves the recordset first and then the grid's highlight. When the grade is not there,
    // ASSERT_TRUE ends only this helper; the failure is recorded and the calling test runs on.
    void selectGrade(qint32 nr)
    {
        jet::Recordset& rs = list->datDaten->recordset();
        ASSERT_TRUE(rs.FindFirst([nr](const jet::Recordset& r) { return r.value(QStringLiteral("Nr")).toInt() == nr; }));
        list->HiliteGrid();
    }
    // Opens the grade for a change and types the three boxes.
    frmSEdit& change(qint32 nr, const QString& number, const QString& name, const QString& label)
    {
        // The list is rebuilt on each call, so it reads the grades as the previous round of a loop
        // left them. The row is selected before the editor opens, because the hand-over takes the
        // current one. Nothing is stored until the test calls Weiter.
        openList();
        selectGrade(nr);
        frmSEdit& e = openEditor(QStringLiteral("E"));
        e.txtNr->setText(number);
        e.txtBezeichnung->setText(name);
        e.txtZBezeichnung->setText(label);
        return e;
    }
    static QStringList gradesOfTanks()
    {
        QStringList out;
        for (int tank : {1, 2, 3})
            out << scalar(QStringLiteral("SELECT Sorte FROM Lager WHERE Nr = ?"), {tank}).toString();
        return out;
    }
    // In SQL a null on either side of || makes the whole result null, so a grade without a name or
    // label gives an empty string instead of half a row.
    static QString gradeRow(qint32 nr)
    {
        return scalar(QStringLiteral("SELECT Bezeichnung || '|' || ZapfstellenBezeichnung FROM Sorten WHERE Nr = ?"), {nr})
            .toString();
    }

    std::unique_ptr<frmSorten> list;
    std::unique_ptr<frmSEdit> editor;
};

// ---- The list ------------------------------------------------------------------------

TEST_F(GradeWindows, TheTankListOpensTheGradesModalInNumberOrder)
{
    frmLager tanks;
    tanks.CreateWindowContent(false);
    QStringList shown;
    {
        // btnSorten_Click does not return while the grade window is open, so the rows are
        // collected in the closer's callback, which gets the modal window. The ASSERT inside
        // leaves only the lambda.
        ModalCloser closer([&shown](QWidget& w) {
            auto* grades = qobject_cast<frmSorten*>(&w);
            ASSERT_NE(grades, nullptr);
            for (int r = 0; r < grades->datDaten->rowCount(); ++r)
                shown << grades->datDaten->index(r, 0).data().toString();
        });
        tanks.btnSorten_Click();
        EXPECT_EQ(closer.titles(), QStringList{"Quorvel 3-Sorten"});
    }
    EXPECT_EQ(shown, (QStringList{"1", "3", "4"}));
    // nothing of the grade list is kept in the INI file
    for (const char* key : {"Sorten", "SortenSortCol", "SortenColWidths_1", "SortCol", "ColWidths_1"})
        EXPECT_TRUE(ReadIniValue(QStringLiteral("FormParameters"), QString::fromLatin1(key), {}).isEmpty()) << key;
}

TEST_F(GradeWindows, AnEmptyTableOffersOnlyANewGrade)
{
    exec(QStringLiteral("DELETE FROM Sorten"));
    frmSorten& w = openList();
    EXPECT_EQ(w.windowTitle(), "Quorvel 3-Sorten");
    EXPECT_TRUE(w.grdDaten->isHidden());
    // A window opened on an empty table keeps its buttons enabled, and the three that need a row
    // answer with the message scripted below, one for each click.
    for (QPushButton* b : {w.btnNeu, w.btnEdit, w.btnDelete, w.btnZuordnung})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    {
        ScriptedPrompt prompt;
        for (int i = 0; i < 3; ++i)
            prompt.ok(QStringLiteral("Ungültige Auswahl"));
        w.btnEdit_Click();
        w.btnDelete_Click();
        w.btnZuordnung_Click();
    }
    QString caption;
    {
        // btnNeu_Click blocks on the editor, so its boxes are filled and saved from this callback.
        // The number 007 is stored as 7, and Continue is -1 for a new grade. After the return the
        // hidden grid has to be back with one row.
        ModalCloser closer([&caption](QWidget& d) {
            auto* e = qobject_cast<frmSEdit*>(&d);
            ASSERT_NE(e, nullptr);
            caption = e->windowTitle();
            e->txtNr->setText(QStringLiteral("007"));
            e->txtBezeichnung->setText(QStringLiteral("Diesel"));
            e->txtZBezeichnung->setText(QStringLiteral("DIESEL"));
            e->Weiter();
            EXPECT_EQ(e->Continue, -1);
        });
        w.btnNeu_Click();
    }
    EXPECT_EQ(caption, "Quorvel 3-Sorte Neu");
    EXPECT_FALSE(w.grdDaten->isHidden());
    EXPECT_EQ(w.datDaten->rowCount(), 1);
    EXPECT_EQ(w.datDaten->index(0, 0).data().toString(), "7");
    EXPECT_EQ(gradeRow(7), "Diesel|DIESEL");
    EXPECT_TRUE(sequence.isEmpty());   // a new grade goes to no station
}

TEST_F(GradeWindows, DeleteKeepsAGradeOfATankAndRemovesTheOthers)
{
    frmSorten& w = openList();
    selectGrade(3);
    {
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Yes, QStringLiteral("Wirklich löschen?"));
        prompt.ok(QStringLiteral("Diese Sorte ist einem Lager zugeordnet und kann daher nicht gelöscht werden"));
        w.btnDelete_Click();
    }
    EXPECT_EQ(rowCount(QStringLiteral("Sorten")), 3);
    EXPECT_EQ(w.datDaten->rowCount(), 3);
    for (QPushButton* b : {w.btnNeu, w.btnEdit, w.btnDelete, w.btnZuordnung})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();

    // "No" changes nothing; "Yes" on the last row moves to the row before it
    selectGrade(4);
    {
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::No, QStringLiteral("Wirklich löschen?"));
        w.btnDelete_Click();
    }
    EXPECT_EQ(rowCount(QStringLiteral("Sorten")), 3);
    {
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Yes, QStringLiteral("Wirklich löschen?"));
        w.btnDelete_Click();
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Sorten WHERE Nr = 4")).toInt(), 0);
    EXPECT_EQ(w.datDaten->recordset().value(QStringLiteral("Nr")).toInt(), 3);
    EXPECT_EQ(gradesOfTanks(), (QStringList{"3", "3", "1"}));   // no other table touched
}

// Also without a station link: grades are no station's business, "&Neu" stays.
TEST_F(GradeWindows, DeletingTheOnlyGradeLeavesOnlyNew)
{
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        Shell::LinkSetup.ConnectionMode = qint16(mode);
        // Grade 4 is on no tank, so nothing blocks its delete. The first round deletes it, and the
        // second has to add it again.
        exec(QStringLiteral("DELETE FROM Sorten WHERE Nr <> 4"));
        if (rowCount(QStringLiteral("Sorten")) == 0)
            addGrade(4, QStringLiteral("Vier"));
        frmSorten& w = openList();
        {
            ScriptedPrompt prompt;
            prompt.answer(Prompt::Answer::Yes, QStringLiteral("Wirklich löschen?"));
            w.btnDelete_Click();
        }
        EXPECT_EQ(rowCount(QStringLiteral("Sorten")), 0);
        EXPECT_TRUE(w.grdDaten->isHidden());
        // After the last delete the buttons that need a row are disabled, unlike in a window
        // opened on an empty table, where they stay enabled and answer with a message.
        EXPECT_TRUE(w.btnNeu->isEnabled());
        for (QPushButton* b : {w.btnEdit, w.btnDelete, w.btnZuordnung})
            EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
        w.close();
    }
}

TEST_F(GradeWindows, ZuordnungNamesTheTanksOfTheGrade)
{
    frmSorten& w = openList();
    selectGrade(3);
    {
        ScriptedPrompt prompt;
        prompt.ok();
        w.btnZuordnung_Click();
        ASSERT_EQ(prompt.shown().size(), 1u);
        EXPECT_EQ(prompt.texts().at(0), "Diese Sorte wird verwendet von:\r\n\r\n   Ost\r\n   West\r\n");
        EXPECT_EQ(prompt.shown()[0].icon, Prompt::Icon::Warning);
    }
    selectGrade(4);
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Diese Sorte ist keinem Lager zugeordnet"));
    w.btnZuordnung_Click();
}

TEST_F(GradeWindows, WithoutStationLinkNoGradeIsChanged)
{
    for (int mode : {2, 0}) {
        SCOPED_TRACE(mode);
        Shell::LinkSetup.ConnectionMode = qint16(mode);
        frmSorten& w = openList();
        // Only the change is barred without a link, since a changed label has to go to the
        // stations. Adding, deleting and looking up the tanks stay possible.
        EXPECT_EQ(w.btnEdit->isEnabled(), mode != 2);
        for (QPushButton* b : {w.btnNeu, w.btnDelete, w.btnZuordnung})
            EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        // Enter and the double click go the way of the button
        ModalCloser closer;
        sendKey(w.grdDaten, Qt::Key_Return);
        emit w.grdDaten->doubleClicked(w.datDaten->index(0, 1));
        // With a link each of the two ways opens one editor, two in all; in mode 2 both must be
        // stopped like the disabled button. The closer shuts each dialog so that the calls return.
        EXPECT_EQ(closer.count(), mode == 2 ? 0 : 2);
        if (mode != 2) {
            EXPECT_EQ(closer.titles().at(0), "Quorvel 3-Sorte Bearbeiten");
        }
        w.close();
    }
}

TEST_F(GradeWindows, OneColumnPerShownFieldWithFixedWidths)
{
    // The field is inserted at position 1, between Nr and Bezeichnung, so a list that took its
    // columns by table position would show the wrong ones. Both fields must exist before the list
    // opens, as it builds its columns from the table. The name starting with # gives no column,
    // Dichte does.
    Shell::MainDatabase.InsertField(QStringLiteral("Sorten"), {QStringLiteral("#Intern"), jet::FieldType::Text, 10}, 1);
    Shell::MainDatabase.AppendField(QStringLiteral("Sorten"), {QStringLiteral("Dichte"), jet::FieldType::Text, 10});
    exec(QStringLiteral("UPDATE Sorten SET Dichte = '0,84' WHERE Nr = 1"));
    frmSorten& w = openList();
    QStringList captions, fields;
    for (const ListColumn& c : w.datDaten->columns()) {
        captions << w.datDaten->headerData(int(captions.size()), Qt::Horizontal, Qt::DisplayRole).toString();
        fields << c.field;
    }
    EXPECT_EQ(fields, (QStringList{"Nr", "Bezeichnung", "ZapfstellenBezeichnung", "Dichte"}));
    EXPECT_EQ(captions, fields);
    EXPECT_EQ(w.datDaten->index(0, 1).data().toString(), "Diesel");
    EXPECT_EQ(w.datDaten->index(0, 3).data().toString(), "0,84");
    QHeaderView* header = w.grdDaten->horizontalHeader();
    // The three known fields have fixed widths of 600, 2000 and 2000 twips, converted to pixels;
    // the added field takes the header's default width.
    EXPECT_EQ(header->sectionSize(0), Twips::toPixels(ShownDefaultWidth(600, *w.grdDaten)));
    EXPECT_EQ(header->sectionSize(1), Twips::toPixels(ShownDefaultWidth(2000, *w.grdDaten)));
    EXPECT_EQ(header->sectionSize(2), Twips::toPixels(ShownDefaultWidth(2000, *w.grdDaten)));
    EXPECT_EQ(header->sectionSize(3), header->defaultSectionSize());
    // the hand-over names every column, and the editor finds the pump label by its name
    selectGrade(1);
    frmSEdit& e = openEditor(QStringLiteral("E"));
    EXPECT_EQ(Shell::RowFieldNames, (QStringList{"Nr", "Bezeichnung", "ZapfstellenBezeichnung", "Dichte", ""}));
    EXPECT_EQ(e.NrOrg, 1);
    EXPECT_EQ(e.ZBezeichnungOrg, "DIESEL");
    EXPECT_EQ(e.windowTitle(), "Quorvel 3-Sorte Bearbeiten");

    // a header click sorts nothing
    emit header->sectionClicked(1);
    EXPECT_EQ(Stock::GradeListSortOrder, " ORDER BY Nr ");
}

TEST_F(GradeWindows, CtrlKeysDoNothingAndTabLeavesTheGrid)
{
    frmSorten& w = openList();
    w.activateWindow();
    // hasFocus is true only in the active window, so the window is made active before the focus
    // checks. Grade 3 is the middle row, from which Home and End would both move.
    QApplication::setActiveWindow(&w);
    selectGrade(3);
    {
        ScriptedPrompt prompt;   // no question: Ctrl+Del is not Del
        for (int key : {Qt::Key_Delete, Qt::Key_End, Qt::Key_Home, Qt::Key_Return})
            sendKey(w.grdDaten, key, Qt::ControlModifier);
        sendKey(w.grdDaten, Qt::Key_End, Qt::ShiftModifier);
        EXPECT_TRUE(prompt.shown().empty());
    }
    EXPECT_EQ(w.datDaten->recordset().value(QStringLiteral("Nr")).toInt(), 3);
    EXPECT_EQ(rowCount(QStringLiteral("Sorten")), 3);
    // End moves at once: no key waits for the highlight
    sendKey(w.grdDaten, Qt::Key_End);
    // End goes to grade 4 and Home back to 1. Had Home been dropped while the highlight was still
    // moving, the current grade would be 4.
    sendKey(w.grdDaten, Qt::Key_Home);
    EXPECT_EQ(w.datDaten->recordset().value(QStringLiteral("Nr")).toInt(), 1);

    // (Alt+Tab belongs to the desktop and never reaches the program)
    for (auto [key, mods] : {std::pair{Qt::Key_Backtab, Qt::KeyboardModifiers(Qt::ShiftModifier)},
                             std::pair{Qt::Key_Tab, Qt::KeyboardModifiers(Qt::NoModifier)}}) {
        w.grdDaten->setFocus();
        ASSERT_TRUE(w.grdDaten->hasFocus());
        sendKey(w.grdDaten, key, mods);
        EXPECT_FALSE(w.grdDaten->hasFocus()) << key << " " << int(mods);
    }
}

// ---- The editor ------------------------------------------------------------------------

TEST_F(GradeWindows, EditorChecksNumberRequiredAndUniqueValues)
{
    struct Case {
        const char* what;
        qint32 grade;   // -1: a new grade
        QString nr, name, label;
        QString message;         // empty: stored
        // The columns looked up for duplicates. An empty list means that the save was refused
        // before any lookup or that no box had changed.
        QStringList queries;     // the lookups run, in order
        const char* focus;       // the box that has the focus after a refusal
        qint32 storedNr = -1;
    };
    // The format and required checks come first and run no query. Then each changed box is looked
    // up in the order number, name, label, and the first hit stops the rest: a taken name shows
    // two lookups. A change in case counts as a change, but the lookup ignores case, so renaming
    // Bio to BIO finds the grade's own row and is refused. 004 is still number 4 and is not looked
    // up.
    const Case cases[] = {
        {"007 is 7", -1, "007", "Gas", "GAS", "", {"Nr", "Bezeichnung", "ZapfstellenBezeichnung"}, nullptr, 7},
        {"+8 is 8", -1, "+8", "Bio'Diesel", "BIO'D", "", {"Nr", "Bezeichnung", "ZapfstellenBezeichnung"}, nullptr, 8},
        {"zero", -1, "0", "Gas", "GAS", "Eingabe außerhalb des erlaubten Bereichs", {}, "txtNr"},
        {"negative", -1, "-5", "Gas", "GAS", "Eingabe außerhalb des erlaubten Bereichs", {}, "txtNr"},
        {"letter", -1, "12a", "Gas", "GAS", "Nur Zahlen und Vorzeichen erlaubt", {}, "txtNr"},
        {"no number", -1, "", "Gas", "GAS", "Eintrag muss vorhanden sein", {}, "txtNr"},
        {"no name", -1, "9", " ", "GAS", "Eintrag muss vorhanden sein", {}, "txtBezeichnung"},
        {"no label", -1, "9", "Gas", "", "Eintrag muss vorhanden sein", {}, "txtZBezeichnung"},
        {"number taken", -1, "3", "Gas", "GAS", "Diese Sortennummer ist schon vergeben", {"Nr"}, "txtNr"},
        {"name taken in other case", -1, "9", "super", "GAS", "Diese Bezeichnung ist schon vergeben",
         {"Nr", "Bezeichnung"}, "txtBezeichnung"},
        {"label taken", -1, "9", "Gas", "BIO", "Diese Zapfstellenbezeichnung ist schon vergeben",
         {"Nr", "Bezeichnung", "ZapfstellenBezeichnung"}, "txtZBezeichnung"},
        {"unchanged: no lookup", 4, "4", "Bio", "BIO", "", {}, nullptr, 4},
        {"only the label looked up", 4, "004", "Bio", "BIO-E", "", {"ZapfstellenBezeichnung"}, nullptr, 4},
        {"case-only rename", 4, "4", "BIO", "BIO", "Diese Bezeichnung ist schon vergeben", {"Bezeichnung"},
         "txtBezeichnung"},
        {"case-only label", 4, "4", "Bio", "bio", "Diese Zapfstellenbezeichnung ist schon vergeben",
         {"ZapfstellenBezeichnung"}, "txtZBezeichnung"},
        {"another grade's name", 4, "4", "Diesel", "BIO", "Diese Bezeichnung ist schon vergeben", {"Bezeichnung"},
         "txtBezeichnung"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openList();
        if (c.grade >= 0)
            selectGrade(c.grade);
        frmSEdit& e = openEditor(c.grade >= 0 ? QStringLiteral("E") : QStringLiteral("N"));
        // focusWidget is null without an active window, and the refusals below are checked by the
        // box that has the focus.
        QApplication::setActiveWindow(&e);
        e.txtNr->setText(c.nr);
        e.txtBezeichnung->setText(c.name);
        e.txtZBezeichnung->setText(c.label);
        const int before = rowCount(QStringLiteral("Sorten"));
        // the recordset adds its row id to the select list; the condition stays as written
        StatementLog log(Shell::MainDatabase.handle(), QStringLiteral("FROM Sorten WHERE (\\w+) = \\?"));
        ScriptedPrompt prompt;
        if (!c.message.isEmpty())
            prompt.ok(c.message);
        e.Weiter();
        EXPECT_EQ(log.matches, c.queries);
        EXPECT_EQ(prompt.pending(), 0u);
        if (c.message.isEmpty()) {
            EXPECT_EQ(e.Continue, c.grade >= 0 ? 1 : -1);
            EXPECT_EQ(gradeRow(c.storedNr), c.name + "|" + c.label);
            // The box is rewritten with the plain number, so 007 reads 7 after the save.
            EXPECT_EQ(e.txtNr->text(), QString::number(c.storedNr));
        } else {
            EXPECT_EQ(e.Continue, 0);
            EXPECT_TRUE(e.isVisible());
            EXPECT_EQ(rowCount(QStringLiteral("Sorten")), before);
            EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                      QString::fromLatin1(c.focus));
        }
        EXPECT_TRUE(sequence.isEmpty());
        // The editor goes before the rows are reset. The resets remove stored grades such as 7 and
        // 8 and give grade 4 its label back after BIO-E, since later cases count on the three
        // seeded grades.
        editor.reset();
        exec(QStringLiteral("DELETE FROM Sorten WHERE Nr NOT IN (1, 3, 4)"));
        exec(QStringLiteral("UPDATE Sorten SET Bezeichnung = 'Bio', ZapfstellenBezeichnung = 'BIO' WHERE Nr = 4"));
    }
}

TEST_F(GradeWindows, ANewNumberMovesTheTanksAndSendsNothing)
{
    setSlots(1, {-1, 1, -1, -1});
    setSlots(2, {-1, -1, -1, 2});
    // The label stays SUPER, so no station hears of the change although both tanks are on
    // stations. The tanks refer to the grade by number, so both rows must move from 3 to 5 with
    // it.
    frmSEdit& e = change(3, "5", "Super Plus", "SUPER");
    ScriptedPrompt prompt;
    e.Weiter();
    EXPECT_EQ(e.Continue, 1);
    EXPECT_EQ(gradesOfTanks(), (QStringList{"5", "5", "1"}));
    EXPECT_EQ(gradeRow(5), "Super Plus|SUPER");
    EXPECT_EQ(rowCount(QStringLiteral("Sorten")), 3);
    EXPECT_TRUE(sequence.isEmpty());
    EXPECT_EQ(list->datDaten->recordset().value(QStringLiteral("Nr")).toInt(), 5);
}

TEST_F(GradeWindows, AFailingSaveLeavesGradeAndTanksAsTheyWere)
{
    setSlots(1, {-1, 1, -1, -1});
    struct Case {
        const char* what;
        QString trigger;
    };
    // The first trigger lets tank 1 pass and fails on tank 2, so a save without a rollback could
    // leave the tanks on different grades. The second fails on the grade row itself. In both cases
    // tanks and grade must be back at 3.
    const Case cases[] = {
        {"a tank refuses", "CREATE TRIGGER refuse BEFORE UPDATE ON Lager WHEN NEW.Nr = 2 "
                           "BEGIN SELECT RAISE(ABORT, 'Lager gesperrt'); END"},
        {"the grade row refuses", "CREATE TRIGGER refuse BEFORE UPDATE ON Sorten "
                                  "BEGIN SELECT RAISE(ABORT, 'Sorte gesperrt'); END"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec(c.trigger);
        frmSEdit& e = change(3, "5", "Super Plus", "V-POWER");
        {
            ScriptedPrompt prompt;
            prompt.ok(QStringLiteral("Fehler beim Bearbeiten eines Eintrags, Code: "));
            e.Weiter();
        }
        EXPECT_EQ(e.Continue, 0);
        EXPECT_TRUE(e.isVisible());
        EXPECT_TRUE(e.btnWeiter->isEnabled());
        EXPECT_EQ(gradesOfTanks(), (QStringList{"3", "3", "1"}));
        EXPECT_EQ(gradeRow(3), "Super|SUPER");
        EXPECT_EQ(list->datDaten->recordset().value(QStringLiteral("Nr")).toInt(), 3);
        EXPECT_TRUE(sequence.isEmpty());   // nothing stored, nothing sent
        // The next case creates a trigger of the same name, which fails while this one exists.
        exec(QStringLiteral("DROP TRIGGER refuse"));
    }
}

// ---- Pump labels to the stations ----------------------------------------------------------

TEST_F(GradeWindows, AChangedLabelGoesToEverySlotOfTheGradesTanks)
{
    addTank(4, QStringLiteral("Süd"), 3, 0);   // of the grade, on no station
    setSlots(1, {3, 1, -1, -1});                // A holds Diesel
    setSlots(2, {-1, -1, -1, 2});
    struct Case {
        const char* what;
        QString nr, label;
        QString sentLabel;
        QStringList tanks;
    };
    // A label is sent with exactly 16 characters, filled with blanks or cut, while the table keeps
    // all 20 letters of the long one. A label of 7 characters gets 9 blanks.
    const Case cases[] = {
        {"label only", "3", "V-POWER", "V-POWER         ", {"3", "3", "1"}},
        {"number and label", "6", "ULTIMATE", "ULTIMATE        ", {"6", "6", "1"}},
        {"cut to 16", "6", "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOP", {"6", "6", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sequence.clear();
        // The second case moves the grade from 3 to 6, so the number is read from tank 1 instead
        // of being fixed.
        const qint32 nr = scalar(QStringLiteral("SELECT Sorte FROM Lager WHERE Nr = 1")).toInt();
        frmSEdit& e = change(nr, c.nr, QStringLiteral("Super"), c.label);
        ScriptedPrompt prompt;
        e.Weiter();
        EXPECT_EQ(e.Continue, 1);
        // J0 goes to all three stations first. Then each slot with a tank of the grade gets the
        // label, sent as T and the slot counted from 0, with an X7 behind it. Slot 0 of station 1
        // holds Diesel and is left out, and station 3 has no such tank.
        EXPECT_EQ(sequence, (QStringList{"1:J0", "2:J0", "3:J0", "1:T1" + c.sentLabel, "1:X7", "2:T3" + c.sentLabel,
                                         "2:X7"}));
        EXPECT_EQ(gradesOfTanks(), c.tanks);
        EXPECT_EQ(scalar(QStringLiteral("SELECT Sorte FROM Lager WHERE Nr = 4")).toString(), c.tanks.at(0));
        EXPECT_EQ(gradeRow(c.nr.toInt()), "Super|" + c.label);
        EXPECT_TRUE(e.lblMessage->isHidden());
    }
}

TEST_F(GradeWindows, ARefusingStationStopsTheLabelsButTheGradeStaysSaved)
{
    setSlots(1, {-1, 1, -1, -1});
    setSlots(2, {-1, -1, -1, 2});
    // Station 1 refuses the first label, and with that the sending ends: its X7 is missing and
    // station 2 gets no label. The grade was stored before, so Continue is 1 and the editor
    // closes.
    station[0].terminal().busy = true;
    frmSEdit& e = change(3, "3", "Super", "V-POWER");
    {
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Station in Verwendung, Funktion nicht möglich"));
        e.Weiter();
    }
    EXPECT_EQ(e.Continue, 1);
    EXPECT_FALSE(e.isVisible());
    EXPECT_EQ(gradeRow(3), "Super|V-POWER");
    EXPECT_EQ(sequence, (QStringList{"1:J0", "2:J0", "3:J0", "1:T1V-POWER         "}));
}
