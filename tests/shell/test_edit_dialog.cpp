#include "shell/EditDialog.h"

#include "shell/help_topics.h"
#include "shell/shell_state.h"
#include "support/ScratchIni.h"
#include "support/ScriptedPrompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// An editor with one box that refuses "x", a check before saving and a save that answers
// with a scripted result.
class SampleEditor : public EditDialog {
public:
    SampleEditor()
    {
        txtName = new QLineEdit(this);
        btnQuit = new QPushButton(QStringLiteral("&Weiter"), this);
        btnAbbrechen = new QPushButton(QStringLiteral("&Abbrechen"), this);
        ConnectButtons(btnQuit, btnAbbrechen);
        WatchField(txtName, [](QLineEdit* b) {
            if (b->text() != QLatin1String("x"))
                return true;
            Prompt::message(QStringLiteral("Falsch"), Prompt::Icon::Warning);
            return false;
        });
    }
    QLineEdit* txtName;
    QPushButton* btnQuit;
    QPushButton* btnAbbrechen;
    int saveResult = 0;
    int saves = 0;
    bool storedThenFailed = false;   // the save stores a new row, then fails

protected:
    bool CheckChanges() override { return !txtName->text().isEmpty(); }
    int SaveEntry() override
    {
        ++saves;
        EXPECT_FALSE(btnQuit->isEnabled());
        if (storedThenFailed)
            NewRowStored();
        return saveResult;
    }
};

} // namespace

TEST(EditDialogTest, CaptionsByMode)
{
    SampleEditor e;
    for (const auto& [mode, caption] : {std::pair{"N", "Quorvel 3-Neu"}, std::pair{"E", "Quorvel 3-Bearbeiten"},
                                        std::pair{"S", "Quorvel 3-Selektion"}}) {
        e.Mode = mode;
        e.SetModeCaption();
        EXPECT_EQ(e.windowTitle(), QString::fromUtf8(caption));
    }
    EXPECT_EQ(EditDialog::HandedOverValue({"Nr", "Name", ""}, {"4", "Meier", ""}, "Name"), "Meier");
    EXPECT_EQ(EditDialog::HandedOverValue({"Nr", "Name", ""}, {"4", "Meier", ""}, "name"), "");
}

TEST(EditDialogTest, FocusColourTrimAndRefusal)
{
    SampleEditor e;
    e.EnterField(e.txtName);
    EXPECT_EQ(e.txtName->palette().color(QPalette::Base), EditDialog::FocusColour());
    e.txtName->setText("  Meier ");
    EXPECT_TRUE(e.LeaveField(e.txtName));
    EXPECT_EQ(e.txtName->text(), "Meier");
    EXPECT_NE(e.txtName->palette().color(QPalette::Base), EditDialog::FocusColour());

    ScriptedPrompt prompt;
    prompt.ok("Falsch");
    e.txtName->setText(" x ");
    EXPECT_FALSE(e.LeaveField(e.txtName));
    EXPECT_EQ(e.txtName->text(), "x");
}

TEST(EditDialogTest, ContinueAndClosing)
{
    SampleEditor e;
    e.show();
    e.Weiter();   // check refuses: nothing saved
    EXPECT_EQ(e.saves, 0);
    e.txtName->setText("Meier");
    e.Weiter();   // a save with result 0 keeps the dialog open
    EXPECT_EQ(e.saves, 1);
    EXPECT_TRUE(e.isVisible());
    EXPECT_TRUE(e.btnQuit->isEnabled());
    e.saveResult = 2;
    e.Weiter();
    EXPECT_EQ(e.Continue, 2);
    EXPECT_FALSE(e.isVisible());

    SampleEditor cancelled;
    cancelled.show();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&cancelled, &esc);
    EXPECT_FALSE(cancelled.isVisible());
    EXPECT_EQ(cancelled.Continue, 0);
}

// A save that fails after its new row was stored: a second "&Weiter" would store the row
// again, so the dialog says the row is there and closes with the new-row result.
TEST(EditDialogTest, NewRowStoredBeforeAFailureClosesTheDialog)
{
    SampleEditor e;
    e.show();
    e.txtName->setText("Meier");
    e.storedThenFailed = true;
    ScriptedPrompt prompt;
    prompt.ok("Der neue Eintrag ist gespeichert.");
    e.Weiter();
    EXPECT_EQ(e.saves, 1);
    EXPECT_EQ(e.Continue, -1);
    EXPECT_FALSE(e.isVisible());

    // a save that fails before it stored anything keeps the dialog open
    SampleEditor again;
    again.show();
    again.txtName->setText("Meier");
    again.Weiter();
    EXPECT_EQ(again.Continue, 0);
    EXPECT_TRUE(again.isVisible());
}

TEST(EditDialogTest, UserColumnsBecomeTextFields)
{
    SampleEditor e;
    QLineEdit* first = e.AddUserField("Abteilung", "Lager", 5);
    QLineEdit* second = e.AddUserField("Kostenstelle", "", 7);
    EXPECT_EQ(e.FieldCount, 2);
    EXPECT_EQ(first->objectName(), "txtFeld_1");
    EXPECT_EQ(second->property("slot").toInt(), 7);
    EXPECT_EQ(e.lblFeld.at(1)->text(), "Kostenstelle");
    EXPECT_EQ(first->maxLength(), 80);
}

// The user columns kept for the next selection: box k in slot base + k, only as many as there
// are slots; loaded back into the boxes of the next editor, trimmed and recoloured before a check.
TEST(EditDialogTest, UserColumnsKeptForTheNextSelection)
{
    SampleEditor e;
    e.AddUserField("Abteilung", " Lager ", 5);
    e.AddUserField("Kostenstelle", "K7", 7);
    e.AddUserField("Projekt", "zu viel", 9);
    QStringList store(8, QStringLiteral("alt"));
    e.StoreUserFields(store, 4, 2);
    EXPECT_EQ(store, (QStringList{"alt", "alt", "alt", "alt", "alt", " Lager ", "K7", "alt"}));

    SampleEditor next;
    for (const char* field : {"Abteilung", "Kostenstelle", "Projekt"})
        next.AddUserField(field, "", 0);
    next.LoadUserFields(store, 4, 2);
    EXPECT_EQ(next.txtFeld.at(0)->text(), " Lager ");
    EXPECT_EQ(next.txtFeld.at(1)->text(), "K7");
    EXPECT_EQ(next.txtFeld.at(2)->text(), "");

    next.EnterField(next.txtFeld.at(0));
    next.ResetUserFields(QColor(1, 2, 3));
    EXPECT_EQ(next.txtFeld.at(0)->text(), "Lager");
    for (QLineEdit* b : next.txtFeld)
        EXPECT_EQ(b->palette().color(QPalette::Base), QColor(1, 2, 3));
}

// Leaving with Escape while the box with the focus holds a refused entry: the window goes
// without a warning about an entry nobody keeps; shown again, it checks as before.
TEST(EditDialogTest, ClosingChecksNoEntry)
{
    SampleEditor e;
    e.show();
    QApplication::setActiveWindow(&e);
    e.txtName->setFocus();
    QCoreApplication::processEvents();
    e.txtName->setText("x");
    ScriptedPrompt prompt;   // fails on any message box
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(e.txtName, &esc);
    QCoreApplication::processEvents();
    EXPECT_FALSE(e.isVisible());
    EXPECT_EQ(e.Continue, 0);

    e.show();
    prompt.ok("Falsch");
    EXPECT_FALSE(e.LeaveField(e.txtName));
}

// The button row every editor starts its top row with: names, captions, tips and order, and
// the two first buttons doing what "&Weiter" and "&Abbrechen" do.
TEST(EditDialogTest, ButtonRowOfAnEditor)
{
    class RowEditor : public SampleEditor {
    public:
        RowEditor()
        {
            auto* top = new QHBoxLayout;
            top->addWidget(new QLabel(QStringLiteral("vorn"), this));
            row = AddButtonRow(top, "btnWeiter", QStringLiteral("Eingaben"), 2300);
            top->addWidget(new QLabel(QStringLiteral("hinten"), this));
            layout = top;
            btnQuit = row.confirm;   // what the sample save checks
            btnAbbrechen = row.cancel;
        }
        ButtonRow row;
        QHBoxLayout* layout;
    };
    RowEditor e;
    const struct {
        QPushButton* button;
        const char* name;
        const char* caption;
        const char* tip;
    } cases[] = {
        {e.row.confirm, "btnWeiter", "&Weiter", "Eingaben sichern, Fenster schließen"},
        {e.row.cancel, "btnAbbrechen", "&Abbrechen", "Eingaben verwerfen, Fenster schließen"},
        {e.row.help, "btnHelp", "?", "Hilfe"},
    };
    int position = 1;   // after what the row held before
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.button->objectName(), c.name);
        EXPECT_EQ(c.button->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(c.button->toolTip(), QString::fromUtf8(c.tip));
        EXPECT_EQ(e.layout->indexOf(c.button), position++);
    }
    e.show();
    e.txtName->setText("Meier");
    e.saveResult = 1;
    e.row.confirm->click();
    EXPECT_EQ(e.saves, 1);
    EXPECT_EQ(e.Continue, 1);
    EXPECT_FALSE(e.isVisible());

    RowEditor cancelled;
    cancelled.show();
    cancelled.txtName->setText("Meier");
    cancelled.row.cancel->click();
    EXPECT_FALSE(cancelled.isVisible());
    EXPECT_EQ(cancelled.saves, 0);
    EXPECT_EQ(cancelled.Continue, 0);
}

// The shared layout of the staff and vehicle editors: boxes with their captions placed by
// the table, the deadline rows and the "Gruppe" row with its bits.
TEST(EditDialogTest, FieldGridAndGroupRow)
{
    class GridEditor : public SampleEditor {
    public:
        GridEditor()
        {
            grid = new QGridLayout;
            AddGridBoxes(grid, 3,
                         {{&txtOne, "txtOne", QStringLiteral("Eins"), 10, 0, 0},
                          {&txtOpen, "txtOpen", QStringLiteral("Offen"), 0, 0, 1}});
            AddDeadlineBoxes(grid, 3, 1, txtTermin1, txtGrund1, txtTermin2, txtGrund2);
            pnlGruppe = AddGroupRow(grid, 3, 5, chkGruppe);
        }
        QGridLayout* grid;
        QLineEdit* txtOne = nullptr;
        QLineEdit* txtOpen = nullptr;
        QLineEdit* txtTermin1 = nullptr;
        QLineEdit* txtGrund1 = nullptr;
        QLineEdit* txtTermin2 = nullptr;
        QLineEdit* txtGrund2 = nullptr;
        QFrame* pnlGruppe = nullptr;
        GroupBoxes chkGruppe{};
        using EditDialog::GroupBitsOf;
        using EditDialog::TickGroupBits;
    };
    GridEditor e;
    const QLineEdit dflt;
    const struct {
        QLineEdit* box;
        const char* name;
        const char* label;
        const char* caption;
        int maxLength;
        int row;
        int column;
    } cases[] = {
        {e.txtOne, "txtOne", "lblOne", "Eins", 10, 0, 0},
        {e.txtOpen, "txtOpen", "lblOpen", "Offen", dflt.maxLength(), 0, 3},
        {e.txtTermin1, "txtTermin1", "lblTermin1", "Termin 1", 12, 1, 0},
        {e.txtGrund1, "txtGrund1", "lblGrund1", "Grund 1", 30, 1, 3},
        {e.txtTermin2, "txtTermin2", "lblTermin2", "Termin 2", 12, 2, 0},
        {e.txtGrund2, "txtGrund2", "lblGrund2", "Grund 2", 30, 2, 3},
    };
    QWidget* before = nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.box, nullptr);
        EXPECT_EQ(c.box->objectName(), c.name);
        EXPECT_EQ(c.box->maxLength(), c.maxLength);
        EXPECT_EQ(e.grid->itemAtPosition(c.row, c.column + 1)->widget(), c.box);
        auto* label = qobject_cast<QLabel*>(e.grid->itemAtPosition(c.row, c.column)->widget());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->objectName(), c.label);
        EXPECT_EQ(label->text(), c.caption);
        // made in the order of the table: the tab order follows it
        if (before) {
            EXPECT_LT(e.children().indexOf(before), e.children().indexOf(c.box));
        }
        before = c.box;
    }

    EXPECT_EQ(e.pnlGruppe->objectName(), "pnlGruppe");
    EXPECT_EQ(e.grid->itemAtPosition(3, 0)->widget()->objectName(), "lblGruppe");
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    e.grid->getItemPosition(e.grid->indexOf(e.pnlGruppe), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(std::tuple(row, column, rowSpan, columnSpan), std::tuple(3, 1, 1, 5));
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(e.chkGruppe[size_t(k)]->objectName(), QStringLiteral("chkGruppe_%1").arg(k));
        EXPECT_EQ(e.chkGruppe[size_t(k)]->text(), QString::number(k + 1));
        EXPECT_EQ(e.chkGruppe[size_t(k)]->parentWidget(), e.pnlGruppe);
    }

    // bits 0, 2 and 7 ticked; a bit above the eight groups ticks nothing
    QString value = QString::number(1 + 4 + 128 + 256);
    GridEditor::TickGroupBits(value, e.chkGruppe);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(e.chkGruppe[size_t(k)]->isChecked(), k == 0 || k == 2 || k == 7) << k;
    EXPECT_EQ(GridEditor::GroupBitsOf(e.chkGruppe), 1 + 4 + 128);
    // an empty hand-over value ticks nothing and is stored back as "0"
    for (QCheckBox* c : e.chkGruppe)
        c->setChecked(false);
    QString empty;
    GridEditor::TickGroupBits(empty, e.chkGruppe);
    EXPECT_EQ(empty, "0");
    EXPECT_EQ(GridEditor::GroupBitsOf(e.chkGruppe), 0);
}

// The box checks the editors share: an empty box passes, an accepted entry is written back in
// its plain form, a refused one keeps its text after the warning.
TEST(EditDialogTest, SharedBoxChecks)
{
    const EditDialog::FieldCheck whole = EditDialog::WholeNumberCheck(-60000, 60000);
    const EditDialog::FieldCheck decimal = EditDialog::DecimalCheck(0.0f, 999.99f);
    const EditDialog::FieldCheck date = &EditDialog::DateBoxCheck;
    const struct {
        const EditDialog::FieldCheck& check;
        const char* entry;
        const char* shown;   // nullptr: refused, the entry stays
    } cases[] = {
        {whole, "", ""},           {whole, "+7", "7"},          {whole, "0042", "42"},
        {whole, "-60000", "-60000"}, {whole, "60001", nullptr},  {whole, "7a", nullptr},
        {decimal, "", ""},         {decimal, "12,5", "12,50"},  {decimal, "999,99", "999,99"},
        {decimal, "1000", nullptr}, {date, "", ""},             {date, "5-3-07", "05.03.2007"},
        {date, "32.1.2000", nullptr}, {date, "31.11.2026", nullptr}, {date, "29.2.24", "29.02.2024"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        QLineEdit box(QString::fromUtf8(c.entry));
        ScriptedPrompt prompt;
        if (!c.shown)
            prompt.ok();
        EXPECT_EQ(c.check(&box), c.shown != nullptr);
        EXPECT_EQ(box.text(), QString::fromUtf8(c.shown ? c.shown : c.entry));
    }
}

// An editor whose help topic changes after it is built asks for it when "?" is clicked.
TEST(EditDialogTest, HelpTopicAskedWhenClicked)
{
    class TopicEditor : public SampleEditor {
    public:
        TopicEditor()
        {
            auto* top = new QHBoxLayout;
            row = AddButtonRow(top, "btnWeiter", QStringLiteral("Änderungen"), HelpTopic([this] {
                                   asked.push_back(topic);
                                   return topic;
                               }));
        }
        ButtonRow row;
        int topic = 6300;
        std::vector<int> asked;
    };
    ScratchIni ini;
    const QString previous = Shell::HelpFile;
    Shell::HelpFile.clear();   // no help file here: "?" says so
    TopicEditor e;
    EXPECT_TRUE(e.asked.empty());
    e.topic = 6320;
    {
        ScriptedPrompt prompt;
        prompt.ok("Die Hilfedatei");
        e.row.help->click();
    }
    EXPECT_EQ(e.asked, std::vector<int>{6320});
    EXPECT_EQ(e.row.help->toolTip(), "Hilfe");
    Shell::HelpFile = previous;
}

// "&Abbrechen" and the selection's "X" answer a click while the box holds a refused entry:
// the focus going to them leaves the box unchecked. "&Weiter" still checks it.
TEST(EditDialogTest, CancelAndClearPassARefusedEntry)
{
    class RowEditor : public EditDialog {
    public:
        RowEditor()
        {
            auto* outer = new QVBoxLayout(this);
            auto* top = new QHBoxLayout;
            outer->addLayout(top);
            row = AddButtonRow(top, "btnQuit", QStringLiteral("Änderungen"), 1);
            header = AddRecordHeader(outer, top, QStringLiteral("Texteinträge löschen"));
            header.clear->show();
            connect(header.clear, &QPushButton::clicked, this, [this] { ++clears; });
            txtName = new QLineEdit(this);
            outer->addWidget(txtName);
            WatchField(txtName, [](QLineEdit* b) {
                if (b->text() != QLatin1String("x"))
                    return true;
                Prompt::message(QStringLiteral("Falsch"), Prompt::Icon::Warning);
                return false;
            });
        }
        ButtonRow row;
        RecordHeader header;
        QLineEdit* txtName = nullptr;
        int clears = 0;

    protected:
        bool CheckChanges() override { return true; }
        int SaveEntry() override { return 0; }
    };
    RowEditor e;
    e.show();
    e.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    const auto typeRefused = [&e] {
        e.txtName->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        e.txtName->setText("x");
    };
    {
        ScriptedPrompt prompt;
        prompt.ok("Falsch");
        typeRefused();
        QTest::mouseClick(e.row.confirm, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_TRUE(e.isVisible());
    }
    ScriptedPrompt prompt;   // no box from here on
    typeRefused();
    QTest::mouseClick(e.header.clear, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(e.clears, 1);
    typeRefused();
    QTest::mouseClick(e.row.cancel, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(e.isVisible());
    EXPECT_EQ(e.result(), QDialog::Rejected);
}

// In the selection a text goes into the list's SQL: a NUL is refused as the box is left and
// again by "&Weiter"; outside the selection the box's own check alone decides.
TEST(EditDialogTest, TheSelectionRefusesANulInAnyBox)
{
    SampleEditor e;
    const QString withNul = QString("Ma") + QChar(0) + "x";
    e.txtName->setText(withNul);
    {
        e.Mode = "N";
        ScriptedPrompt none;
        EXPECT_TRUE(e.LeaveField(e.txtName));
    }
    e.Mode = "S";
    ScriptedPrompt prompt;
    prompt.ok("Steuerzeichen").ok("Steuerzeichen");
    EXPECT_FALSE(e.LeaveField(e.txtName));
    e.btnQuit->click();
    EXPECT_EQ(e.saves, 0);
    EXPECT_EQ(prompt.pending(), 0u);
}

// A long value shows from its first character when the editor opens.
TEST(EditDialogTest, AFilledBoxShowsItsTextFromTheStart)
{
    SampleEditor e;
    QLineEdit other(&e);
    for (QLineEdit* box : {e.txtName, &other}) {
        box->setText(QString(200, 'x') + "ende");
        EXPECT_GT(box->cursorPosition(), 0);
    }
    e.show();
    EXPECT_EQ(other.cursorPosition(), 0);
    EXPECT_EQ(e.txtName->cursorPosition(), 0);
    e.close();
}
