// The window of outside grade names, alone and as the chooser of both fuelling editors.
#include "../transactions/fuel_editor_fixture.h"

#include "stock/frmFremdSorten.h"
#include "support/ModalCloser.h"
#include "transactions/frmTBEdit.h"
#include "transactions/fuel_pickers.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

// Drives the grade-name window against the FremdSorten table and checks the list and the table
// separately, because the two can differ. Rows are seeded before a window is constructed, since
// the list is filled at that point and later inserts do not show up in it. The helpers then work
// the window through its slots and widgets and read both sides back. The last test reaches the
// window through the hook Transactions::OpenForeignGradeChooser, which is shared global state and
// is cleared after each test.
class ForeignGrades : public FuelEditorFixture {
protected:
    void TearDown() override
    {
        // The hook may hold a lambda that captured a local of the test by reference, so it must
        // not outlive the test body.
        Transactions::OpenForeignGradeChooser = nullptr;
        FuelEditorFixture::TearDown();
    }
    // The name is bound as a parameter, so an apostrophe needs no escaping, and an empty QVariant
    // gives a row without a name.
    static void addName(const QVariant& name) { exec("INSERT INTO FremdSorten (Sorte) VALUES (?)", {name}); }
    // Rowid order is insertion order, and a renamed row keeps its place. A row without a name
    // reads back as an empty string, so it still takes up an index here.
    static QStringList stored()
    {
        QStringList out;
        jet::Recordset rs = Shell::MainDatabase.OpenRecordset("SELECT Sorte FROM FremdSorten ORDER BY rowid");
        for (; !rs.IsEOF(); rs.MoveNext())
            out << rs.value(0).toString();
        return out;
    }
    static QStringList items(const frmFremdSorten& w)
    {
        QStringList out;
        for (int i = 0; i < w.lstSorten->count(); ++i)
            out << w.lstSorten->item(i)->text();
        return out;
    }
    static void select(frmFremdSorten& w, int row) { w.lstSorten->setCurrentRow(row); }
    // The edit panel opened by `open`, the name typed and saved.
    static void enter(frmFremdSorten& w, void (frmFremdSorten::*open)(), const QString& name)
    {
        (w.*open)();
        // isHidden() reports the panel's own flag; isVisible() would be false anyway because the
        // window is never shown. A failed ASSERT leaves only this helper, and the calling test
        // carries on.
        ASSERT_FALSE(w.pnlEdit->isHidden());
        w.txtEdit->setText(name);
        w.btnOK_Click();
    }
};

TEST_F(ForeignGrades, ListInTableOrderAndNamesStoredTrimmed)
{
    addName("Shell");
    addName(QVariant());
    addName("Aral");
    frmFremdSorten w;
    EXPECT_EQ(w.windowTitle(), "Quorvel 3-Sorten");
    // The row without a name is left out of the list, so from here on list and table indexes
    // differ by one after "Shell".
    EXPECT_EQ(items(w), (QStringList{"Shell", "Aral"}));
    EXPECT_EQ(w.lstSorten->currentRow(), 0);

    w.btnNeu_Click();
    // The element type is spelled out because the pointers have different widget types and could
    // not be deduced to a common one.
    for (QWidget* c : std::initializer_list<QWidget*>{w.btnQuit, w.btnSelect, w.btnNeu, w.btnEdit, w.btnDelete, w.lstSorten})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    {
        ScriptedPrompt prompt;
        prompt.ok("Eingabe fehlt");
        // Blanks alone count as no name: the prompt appears, and the panel stays open with the
        // rest locked.
        w.txtEdit->setText("   ");
        w.btnOK_Click();
    }
    EXPECT_FALSE(w.pnlEdit->isHidden());
    EXPECT_FALSE(w.btnNeu->isEnabled());
    w.txtEdit->setText("  Agip  ");
    w.btnOK_Click();
    EXPECT_TRUE(w.pnlEdit->isHidden());
    EXPECT_TRUE(w.btnNeu->isEnabled());
    enter(w, &frmFremdSorten::btnNeu_Click, "O'Neil");
    EXPECT_EQ(items(w), (QStringList{"Shell", "Aral", "Agip", "O'Neil"}));
    EXPECT_EQ(w.lstSorten->currentItem()->text(), "O'Neil");
    EXPECT_EQ(stored(), (QStringList{"Shell", "", "Aral", "Agip", "O'Neil"}));
    EXPECT_EQ(w.txtEdit->maxLength(), 12);

    // a change touches the first row of exactly that name; "&Abbrechen" nothing
    addName("shell");
    // Added behind the window's back: "shell" checks that the match is case-sensitive, the second
    // "Shell" that only one row is changed.
    addName("Shell");
    select(w, 0);
    enter(w, &frmFremdSorten::btnEdit_Click, "Shell V");
    EXPECT_EQ(stored(), (QStringList{"Shell V", "", "Aral", "Agip", "O'Neil", "shell", "Shell"}));
    select(w, 3);
    enter(w, &frmFremdSorten::btnEdit_Click, "O'Neil 2");
    // List row 3 is table row 4, because the nameless row sits at index 1.
    EXPECT_EQ(stored().at(4), "O'Neil 2");
    w.btnEdit_Click();
    EXPECT_EQ(w.txtEdit->text(), "O'Neil 2");
    w.txtEdit->setText("weg");
    w.btnCancel_Click();
    EXPECT_EQ(items(w), (QStringList{"Shell V", "Aral", "Agip", "O'Neil 2"}));
    EXPECT_TRUE(w.lstSorten->isEnabled());
}

TEST_F(ForeignGrades, DeleteTakesEveryRowOfTheNameAndOnlyTheSelectedItem)
{
    addName("Aral");
    addName("esso");
    frmFremdSorten w;
    enter(w, &frmFremdSorten::btnNeu_Click, "Esso");
    enter(w, &frmFremdSorten::btnNeu_Click, "Esso");
    EXPECT_EQ(items(w), (QStringList{"Aral", "esso", "Esso", "Esso"}));
    EXPECT_EQ(stored(), (QStringList{"Aral", "esso", "Esso", "Esso"}));

    ScriptedPrompt prompt;   // no question
    select(w, 3);
    w.btnDelete_Click();
    // Both "Esso" rows go although one item was selected, while "esso" stays. The list keeps the
    // other "Esso", so it now shows a name the table no longer has.
    EXPECT_EQ(stored(), (QStringList{"Aral", "esso"}));
    EXPECT_EQ(items(w), (QStringList{"Aral", "esso", "Esso"}));
    EXPECT_EQ(w.lstSorten->currentRow(), 2);   // the item before
    EXPECT_TRUE(prompt.shown().empty());
}

TEST_F(ForeignGrades, SelectionAfterDeletingTheFirstAndTheOnlyItem)
{
    addName("Aral");
    addName("BP");
    frmFremdSorten w;
    select(w, 0);
    w.btnDelete_Click();
    EXPECT_EQ(items(w), QStringList{"BP"});
    // With no item before it, the selection falls to "BP", which has moved up to row 0.
    EXPECT_EQ(w.lstSorten->currentRow(), 0);
    w.btnDelete_Click();
    EXPECT_EQ(w.lstSorten->count(), 0);
    EXPECT_EQ(w.lstSorten->currentItem(), nullptr);
    EXPECT_EQ(rowCount("FremdSorten"), 0);

    ScriptedPrompt prompt;
    // One answer for each of the three clicks below, all made with nothing selected.
    for (int i = 0; i < 3; ++i)
        prompt.ok("Ungültige Auswahl");
    w.btnSelect_Click();
    w.btnEdit_Click();
    w.btnDelete_Click();
    EXPECT_TRUE(w.pnlEdit->isHidden());
}

TEST_F(ForeignGrades, BothFuellingEditorsTakeThePickedNameOnly)
{
    addName("Aral Diesel");
    addName("Total");
    int opened = 0;
    // Wraps the real picker to count calls, which proves that the editors go through the hook.
    Transactions::OpenForeignGradeChooser = [&opened](QWidget* parent) {
        ++opened;
        return PickForeignGradeName(parent);
    };
    const auto pick = [](const QString& name) {
        return [name](QWidget& d) {
            auto* w = qobject_cast<frmFremdSorten*>(&d);
            ASSERT_NE(w, nullptr);
            // value(0) yields a null pointer when no item matches, so a wrong name leaves nothing
            // selected instead of crashing.
            w->lstSorten->setCurrentItem(w->lstSorten->findItems(name, Qt::MatchExactly).value(0));
            w->btnSelect->click();
        };
    };
    const auto quit = [](QWidget& d) { qobject_cast<frmFremdSorten*>(&d)->btnQuit->click(); };

    std::unique_ptr<frmTEdit> editors[] = {newFuelling("10.03.2024", "12:00:00", "40", "12500"),
                                           std::make_unique<frmTBEdit>()};
    for (auto& e : editors) {
        SCOPED_TRACE(e->metaObject()->className());
        opened = 0;
        e->show();
        e->ApplyStatus("Fremdtankung");
        ASSERT_FALSE(e->btnSorte->isHidden());
        {
            // The closer must exist before the click, since the modal window blocks click() until
            // it is closed.
            ModalCloser closer(pick("Total"));
            e->btnSorte->click();
            EXPECT_EQ(closer.titles(), QStringList{"Quorvel 3-Sorten"});
        }
        EXPECT_EQ(e->lblSorte->text(), "Total");
        {
            ModalCloser closer(quit);
            e->btnSorte->click();
        }
        EXPECT_EQ(e->lblSorte->text(), "Total");
        {
            ModalCloser closer;   // the close box
            e->btnSorte->click();
        }
        EXPECT_EQ(e->lblSorte->text(), "Total");
        // Picking, quitting and the close box each opened the chooser once; the count restarts for
        // each editor.
        EXPECT_EQ(opened, 3);
        e->close();
    }
}
