/*
 * Drives the status table window against the fixture's database and compares three views of the
 * same data: the list on screen, the rows of Status, and the text left in Continue for the caller.
 * Expected messages are queued in a ScriptedPrompt before the call that raises them, and pending()
 * reaching 0 shows that they were used up. A window reads its entries on construction, so rows a
 * test needs in the list are inserted before the window is built.
 */
#include "fuel_editor_fixture.h"

#include "shell/BusyCursor.h"
#include "support/ModalCloser.h"
#include "transactions/frmStatus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>

namespace {

QStringList entries(const frmStatus& w)
{
    QStringList list;
    for (int i = 0; i < w.lstStatus->count(); ++i)
        list << w.lstStatus->item(i)->text();
    return list;
}

void select(frmStatus& w, const QString& text)
{
    // The exact match respects case, so "fremdtankung" does not find "Fremdtankung"; of equal
    // texts the first is taken.
    const auto found = w.lstStatus->findItems(text, Qt::MatchExactly);
    // ASSERT leaves only this helper, which must therefore return void; the calling test goes on
    // with the former selection.
    ASSERT_FALSE(found.isEmpty());
    w.lstStatus->setCurrentItem(found.first());
}

QStringList table()
{
    QStringList list;
    // Reads the rows straight from the database, so a test can tell a stored change from one made
    // only in the list.
    jet::Recordset rs = Shell::MainDatabase.OpenRecordset("SELECT Status FROM Status");
    for (; !rs.IsEOF(); rs.MoveNext())
        list << rs.value(0).toString();
    return list;
}

} // namespace

using StatusTableTest = FuelEditorFixture;

TEST_F(StatusTableTest, SystemOncePlainAndOncePerStation)
{
    // Station 2 yields "SystemNORD"; station 3 has no KurzBezeichnung and therefore adds no entry.
    exec("INSERT INTO Stationen (Nr, Bezeichnung, KurzBezeichnung) VALUES (2, 'Nord', 'NORD'), (3, 'Süd', NULL)");
    frmStatus w;
    EXPECT_EQ(w.windowTitle(), "Quorvel 3-Tankstatus");
    EXPECT_EQ(entries(w), (QStringList{"System", "SystemHOF", "SystemNORD", "Fremdtankung", "Eigentankung"}));
    EXPECT_EQ(w.lstStatus->currentRow(), 0);
}

TEST_F(StatusTableTest, FixedTextsAreProtected)
{
    frmStatus w;
    w.Neu();
    // A text added by the user is refused as well once it is stored as "Systemtest".
    w.txtEdit->setText("Systemtest");
    w.EditWeiter();
    ScriptedPrompt prompt;
    for (const char* text : {"System", "SystemHOF", "Systemtest", "Fremdtankung", "Eigentankung"}) {
        select(w, text);
        // Queued in the order of the two calls below: five texts with two messages each make ten.
        prompt.ok("Dieser Eintrag darf nicht bearbeitet werden").ok("Dieser Eintrag darf nicht gelöscht werden");
        w.Bearbeiten();
        w.Loeschen();
    }
    EXPECT_TRUE(w.pnlEdit->isHidden());
    EXPECT_EQ(prompt.pending(), 0u);
    // Protection respects case, which is why the lower-case twin can be deleted in the next test.
    EXPECT_FALSE(frmStatus::IsProtected("fremdtankung"));
}

TEST_F(StatusTableTest, AddChangeDeleteAndChoose)
{
    frmStatus w;
    w.Neu();
    EXPECT_FALSE(w.lstStatus->isEnabled());
    // The surrounding blanks are dropped before the text is stored.
    w.txtEdit->setText("  Werkstatt ");
    w.EditWeiter();
    EXPECT_TRUE(w.lstStatus->isEnabled());
    EXPECT_EQ(w.lstStatus->currentItem()->text(), "Werkstatt");
    w.Neu();
    w.txtEdit->setText("Werkstatt");
    w.EditWeiter();
    // A duplicate text is accepted and becomes a second row.
    EXPECT_EQ(table().count("Werkstatt"), 2);

    // deleting removes every row of the text but only the selected entry
    w.Loeschen();
    EXPECT_EQ(table().count("Werkstatt"), 0);
    EXPECT_EQ(entries(w).count("Werkstatt"), 1);
    EXPECT_EQ(w.lstStatus->currentItem()->text(), "Werkstatt");

    ScriptedPrompt prompt;
    w.Neu();
    w.txtEdit->setText("   ");
    // Blanks alone count as no input; the edit panel stays open until EditAbbrechen.
    prompt.ok("Eingabe fehlt");
    w.EditWeiter();
    EXPECT_FALSE(w.pnlEdit->isHidden());
    w.EditAbbrechen();

    // a text with a quote and a lower-case twin of a fixed text change only their own rows
    exec("INSERT INTO Status (Status) VALUES ('O''Brien'), ('fremdtankung')");
    // A second window is needed, as the first one filled its list before these rows were inserted.
    frmStatus again;
    select(again, "O'Brien");
    again.Bearbeiten();
    again.txtEdit->setText("Obrien");
    again.EditWeiter();
    select(again, "fremdtankung");
    again.Loeschen();
    EXPECT_EQ(table(), (QStringList{"System", "Fremdtankung", "Eigentankung", "Obrien"}));

    select(again, "Obrien");
    again.Auswaehlen();
    EXPECT_EQ(again.Continue, "Obrien");
}

TEST_F(StatusTableTest, EmptyTable)
{
    exec("DELETE FROM Status");
    frmStatus w;
    ScriptedPrompt prompt;
    // One message for each of the three calls that need a selection; Schliessen raises none and
    // leaves Continue empty.
    prompt.ok("Ungültige Auswahl").ok("Ungültige Auswahl").ok("Ungültige Auswahl");
    w.Bearbeiten();
    w.Loeschen();
    w.Auswaehlen();
    w.Schliessen();
    EXPECT_TRUE(w.Continue.isEmpty());
}

// The editor's status button reads the chosen text from the table window.
TEST_F(StatusTableTest, EditorTakesTheChosenStatus)
{
    frmTEdit e;
    // Set up before ChooseStatus, because the callback works on the window which that call opens.
    ModalCloser closer([](QWidget& w) {
        auto* status = qobject_cast<frmStatus*>(&w);
        ASSERT_NE(status, nullptr);
        select(*status, "Fremdtankung");
        status->Auswaehlen();
    });
    e.ChooseStatus();
    EXPECT_EQ(e.lblStatus->text(), "Fremdtankung");
    EXPECT_FALSE(e.btnSorte->isHidden());
}

// Enter in the list edits the entry, the space bar chooses it; deleting the last entry
// selects the one before it.
TEST_F(StatusTableTest, KeysInTheListAndDeletingTheLastEntry)
{
    exec("INSERT INTO Status (Status) VALUES ('Werkstatt'), ('Leihwagen')");
    frmStatus w;
    select(w, "System");
    ScriptedPrompt prompt;
    // The refusal message is the proof that Enter reached the edit action, since the panel stays
    // hidden for a protected text.
    prompt.ok("Dieser Eintrag darf nicht bearbeitet werden");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w.lstStatus, &enter);
    EXPECT_TRUE(w.pnlEdit->isHidden());

    select(w, "Leihwagen");
    w.Loeschen();
    EXPECT_EQ(w.lstStatus->currentItem()->text(), "Werkstatt");
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(w.lstStatus, &space);
    EXPECT_EQ(w.Continue, "Werkstatt");
    EXPECT_EQ(prompt.pending(), 0u);
}

// Database errors: the window says so and stays usable; what the list already showed stays.
TEST_F(StatusTableTest, DatabaseErrorsAreReported)
{
    exec("INSERT INTO Status (Status) VALUES ('Werkstatt')");
    frmStatus w;
    // Dropped only after the window has loaded, so that storing and deleting fail while the list
    // is filled.
    exec("DROP TABLE Status");
    ScriptedPrompt prompt;

    w.Neu();
    w.txtEdit->setText("Leihwagen");
    prompt.ok("Fehler beim Bearbeiten der Daten, Code: ");
    w.EditWeiter();
    EXPECT_FALSE(w.pnlEdit->isHidden());
    EXPECT_FALSE(w.btnNeu->isEnabled());
    // The list takes the new text even though the insert failed.
    EXPECT_TRUE(entries(w).contains("Leihwagen"));
    w.EditAbbrechen();
    EXPECT_TRUE(w.pnlEdit->isHidden());
    EXPECT_TRUE(w.btnNeu->isEnabled());

    select(w, "Werkstatt");
    prompt.ok("Fehler beim Löschen eines Eintrags, Code: ");
    w.Loeschen();
    // Here too the list changes although no row could be deleted.
    EXPECT_FALSE(entries(w).contains("Werkstatt"));

    prompt.ok("Fehler beim Laden des Fensters, Code: ");
    // Loading happens in the constructor, so its message has to be queued beforehand.
    frmStatus unreadable;
    EXPECT_EQ(unreadable.lstStatus->count(), 0);
    EXPECT_EQ(prompt.pending(), 0u);
}

// The window sets no busy pointer of its own, so its error messages must not take away one
// that its opener holds.
TEST_F(StatusTableTest, ErrorsLeaveTheOpenersPointerAlone)
{
    BusyCursor opener;
    exec("DROP TABLE Status");
    ScriptedPrompt prompt;
    prompt.ok("Fehler beim Laden des Fensters, Code: ");
    frmStatus w;
    w.Neu();
    w.txtEdit->setText("Werkstatt");
    prompt.ok("Fehler beim Bearbeiten der Daten, Code: ");
    w.EditWeiter();
    EXPECT_EQ(prompt.pending(), 0u);
    // Still set after two error messages; once the opener is done, no pointer may remain.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    opener.done();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
