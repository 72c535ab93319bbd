/*
 * Runs the system configuration window against a test database and ini file, with its message
 * boxes answered from a script. A test usually sets the controls, queues the expected prompts and
 * then calls the click handler directly, so the queue must be filled before the handler runs.
 * Outcomes are mostly read back from the tables and the ini instead of the window. Handlers that
 * end the program surface as a ProgramTerminated exception, which lets the test go on and inspect
 * what was stored before the exit.
 */
#include "admin/admin_settings.h"
#include "admin/frmSysKonfiguration.h"
#include "admin_fixture.h"
#include "platform/Terminate.h"
#include "support/ScriptedPrompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>

using Prompt::Answer;

namespace {

// The active operation mode is static state of Shell and outlives a single test, so it is saved
// and emptied before each test and put back afterwards. Without that, the "ATM" set by the load
// test would reach later windows.
class SysKonfigTest : public AdminFixture {
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        savedMode = Shell::ActiveOperationMode;
        Shell::ActiveOperationMode.clear();
    }
    void TearDown() override
    {
        Shell::ActiveOperationMode = savedMode;
        AdminFixture::TearDown();
    }
    // Collects the first column of the result in the order the query delivers it. Callers
    // expecting different values per row need an ORDER BY; where all rows must be equal it can be
    // left out.
    QList<int> column(const QString& sql)
    {
        QList<int> values;
        jet::Recordset rs = Shell::MainDatabase.OpenRecordset(sql);
        while (!rs.IsEOF()) {
            values << rs.value(0).toInt();
            rs.MoveNext();
        }
        return values;
    }
    // Looks at the table definition, not at rows, because the mode switch adds or removes the
    // column itself.
    bool hasCardPayment(const QString& table)
    {
        return Shell::MainDatabase.tableDef(table).hasField(kCardPaymentField);
    }
    QString savedMode;
};

TEST_F(SysKonfigTest, BulkUpdatesSetTheCheckedBitsInEveryRow)
{
    Shell::MainDatabase.Execute("INSERT INTO Personal (Name, Gruppe) VALUES ('A', 3), ('B', 0)");
    Shell::MainDatabase.Execute("INSERT INTO Fuhrpark (Kennzeichen, Gruppe, Sorte) VALUES ('X', 1, 65), ('Y', 2, 2)");
    frmSysKonfiguration w;
    struct Case { std::vector<int> checked; int mask; };
    // Box i stands for bit i, so boxes 1 and 7 give 2 + 128 = 130. The empty case comes first
    // while the rows still hold 3, 0, 1 and 2: ending at 0 shows that stored bits are replaced,
    // not merged. Going from 255 down to 130 shows the same for set boxes.
    const Case groups[] = {{{}, 0}, {{0, 1, 2, 3, 4, 5, 6, 7}, 255}, {{1, 7}, 130}};
    for (const Case& c : groups) {
        // One window serves all cases, so the boxes of the previous case have to be cleared first.
        for (QCheckBox* box : w.chkGruppe)
            box->setChecked(false);
        for (int i : c.checked)
            w.chkGruppe[i]->setChecked(true);
        ScriptedPrompt prompt;
        prompt.ok("Die Gruppen wurden konfiguriert. Vergessen Sie nicht").ok("Die Gruppen wurden konfiguriert.");
        w.btnPGruppe_Click();
        w.btnFGruppe_Click();
        EXPECT_EQ(column("SELECT Gruppe FROM Personal"), (QList<int>{c.mask, c.mask}));
        EXPECT_EQ(column("SELECT Gruppe FROM Fuhrpark"), (QList<int>{c.mask, c.mask}));
    }
    // A and C: the hour-meter bit of the first vehicle goes as well
    w.chkSorte[0]->setChecked(true);
    // Boxes 0 and 2 give 1 + 4 = 5. The first vehicle started with 65 = 64 + 1, and its 64 is not
    // carried over.
    w.chkSorte[2]->setChecked(true);
    ScriptedPrompt prompt;
    prompt.ok("Die Sorten wurden konfiguriert.");
    w.btnSort_Click();
    EXPECT_EQ(column("SELECT Sorte FROM Fuhrpark"), (QList<int>{5, 5}));
}

TEST_F(SysKonfigTest, AFailedBulkUpdateIsReported)
{
    Shell::MainDatabase.Execute("INSERT INTO Personal (Name, Gruppe) VALUES ('A', 3), ('B', 0)");
    // RAISE(FAIL) stops the statement at row B but, unlike ABORT, keeps what it has already
    // changed. Row A, inserted first, could therefore be left at 1; finding its old 3 again shows
    // that the handler undoes the partial update.
    Shell::MainDatabase.Execute("CREATE TRIGGER Sperre BEFORE UPDATE ON Personal WHEN old.Name = 'B' "
                                "BEGIN SELECT RAISE(FAIL, 'gesperrt'); END");
    frmSysKonfiguration w;
    w.chkGruppe[0]->setChecked(true);
    ScriptedPrompt prompt;
    prompt.ok("Fehler bei der Gruppenkonfiguration, Code: ");
    w.btnPGruppe_Click();
    EXPECT_EQ(column("SELECT Gruppe FROM Personal ORDER BY Name"), (QList<int>{3, 0}));
}

TEST_F(SysKonfigTest, TheModeSwitchStoresTheModeAddsOrDropsTheCardPaymentAndEnds)
{
    struct Case { bool atm; const char* stored; const char* name; };
    // The order matters: the first case adds the card payment column, which the second then has to
    // drop. Standard mode is stored as a single blank, not as an empty text.
    const Case cases[] = {{true, "ATM", "Bankomat"}, {false, " ", "Standard"}};
    for (const Case& c : cases) {
        frmSysKonfiguration w;
        w.optOperationMode[c.atm ? 1 : 0]->setChecked(true);
        // The surrounding blanks check that the name is trimmed before it goes into the ini.
        w.txtSystemStringfile->setText(" Quorvel.spr ");
        ScriptedPrompt prompt;
        prompt.answer(Answer::Yes, "Betriebsart setzen?")
            .ok(QString("Die Datenbank is nun für Betriebsart ") + c.name + " konfiguriert. \n\rDas Programm wird nun beendet.");
        EXPECT_THROW(w.btnSetOpMode_Click(), Terminate::ProgramTerminated);
        // Stops the test here if the handler closed the database, since the queries below need it
        // open.
        ASSERT_TRUE(Shell::MainDatabase.isOpen());
        EXPECT_EQ(Shell::MainDatabase.scalar("SELECT OperationMode FROM Daten").toString(), c.stored);
        EXPECT_EQ(hasCardPayment("Tankdaten"), c.atm);
        EXPECT_EQ(hasCardPayment("Fuhrpark"), c.atm);
        EXPECT_EQ(ini("SystemStringFile"), "Quorvel.spr");
        // The system file box stays empty, and an empty box must not create an ini entry.
        EXPECT_EQ(ini("SystemFile"), "<fehlt>");
        // the database was taken alone for the switch; the next run starts over
        Shell::MainDatabase.Close();
        openMain();
    }
    // Both tables have by now gained and lost a column, so the database file is checked as a
    // whole.
    EXPECT_EQ(integrityOf(db), "ok");
}

TEST_F(SysKonfigTest, BothFileNamesFilledAddTheNote)
{
    frmSysKonfiguration w;
    w.txtSystemFile->setText("Quorvel.sys");
    w.txtSystemStringfile->setText("Quorvel.spr");
    ScriptedPrompt prompt;
    // The line breaks differ, \r\n before the note and \n\r before the last sentence, and the
    // expected text has to keep both as they are.
    prompt.answer(Answer::Yes)
        .ok("konfiguriert. \r\nAuch die Sprach- und Systemdatei wurde geändert.\n\rDas Programm wird nun beendet.");
    EXPECT_THROW(w.btnSetOpMode_Click(), Terminate::ProgramTerminated);
    EXPECT_EQ(ini("SystemFile"), "Quorvel.sys");
}

TEST_F(SysKonfigTest, TheModeIsNotStoredWhileAnotherCopyHoldsTheDatabase)
{
    ExclusiveLock other(db);
    // A shared lock is enough to make the switch fail, because it needs the database for itself.
    ASSERT_TRUE(other.lockShared());
    frmSysKonfiguration w;
    w.optOperationMode[1]->setChecked(true);
    w.txtSystemFile->setText("Quorvel.sys");
    ScriptedPrompt prompt;
    prompt.answer(Answer::Yes).ok("Fehler bei der Systemkonfiguration, Code: ");
    EXPECT_THROW(w.btnSetOpMode_Click(), Terminate::ProgramTerminated);
    // Entry 0 is the question and entry 1 the error. An error code sits in the middle of the
    // message, so its start and its end are checked separately.
    EXPECT_TRUE(prompt.shown().at(1).text.endsWith(" Das Programm wird beendet."));
    EXPECT_EQ(Shell::MainDatabase.scalar("SELECT OperationMode FROM Daten").toString(), " ");
    EXPECT_FALSE(hasCardPayment("Tankdaten"));
    // The file name was filled in, yet it is missing from the ini: a failed database step must
    // leave the ini untouched too.
    EXPECT_EQ(ini("SystemFile"), "<fehlt>");
}

TEST_F(SysKonfigTest, DecliningTheQuestionsChangesNothing)
{
    frmSysKonfiguration w;
    w.optOperationMode[1]->setChecked(true);
    ScriptedPrompt prompt;
    // One refusal for each of the three handlers below. They are called without an expected
    // exception, so after a No they must return and leave the program running.
    prompt.answer(Answer::No).answer(Answer::No).answer(Answer::No);
    w.btnSetOpMode_Click();
    w.btnSortMethod_Click();
    w.btnKMSyncro_Click();
    EXPECT_EQ(Shell::MainDatabase.scalar("SELECT OperationMode FROM Daten").toString(), " ");
    EXPECT_EQ(ini("SortMethod"), "<fehlt>");
    EXPECT_EQ(ini("FleetSyncronisation"), "<fehlt>");
}

TEST_F(SysKonfigTest, LoadShowsTheStoredSettings)
{
    struct Case { const char* sync; bool checked; };
    // Only the exact text "1" checks the box; an empty entry, another number or a word counts as
    // off.
    const Case cases[] = {{"1", true}, {"0", false}, {"", false}, {"2", false}, {"ja", false}};
    for (const Case& c : cases) {
        setIni("FleetSyncronisation", c.sync);
        // Built after the ini entry is written, because the window takes over the settings while
        // it is constructed.
        frmSysKonfiguration w;
        EXPECT_EQ(w.chkKMSyncro->isChecked(), c.checked) << c.sync;
    }
    // The selected mode follows this Shell variable; the database is not changed here.
    Shell::ActiveOperationMode = "ATM";
    setIni("SortMethod", "1");
    setIni("SystemFile", "Quorvel.sys");
    frmSysKonfiguration w;
    EXPECT_TRUE(w.optOperationMode[1]->isChecked());
    EXPECT_TRUE(w.optSortMode[1]->isChecked());
    EXPECT_EQ(w.txtSystemFile->text(), "Quorvel.sys");
    EXPECT_EQ(w.windowTitle(), "Quorvel - Systemkonfiguration");
}

TEST_F(SysKonfigTest, TheGradeMethodEndsTheProgramAndTheSynchronisationDoesNot)
{
    frmSysKonfiguration w;
    w.chkKMSyncro->setChecked(true);
    {
        // The inner block ends this script before the next one is created, so the two never exist
        // at the same time.
        ScriptedPrompt prompt;
        prompt.answer(Answer::Yes, "Synchronisierungsmethode setzen?").ok("Die Synchronisierungsmethode wurde konfiguriert.");
        w.btnKMSyncro_Click();
    }
    // Stored as "1", the one value that checks the box again on loading.
    EXPECT_EQ(ini("FleetSyncronisation"), "1");
    w.optSortMode[1]->setChecked(true);
    ScriptedPrompt prompt;
    prompt.answer(Answer::Yes, "Sortenmethode setzen?").ok("Die Sortenmethode wurde konfiguriert.\n\rDas Programm wird beendet.");
    EXPECT_THROW(w.btnSortMethod_Click(), Terminate::ProgramTerminated);
    EXPECT_EQ(ini("SortMethod"), "1");
}

} // namespace

namespace {

TEST_F(SysKonfigTest, EscClosesTheWindowWithoutAQuestion)
{
    frmSysKonfiguration w;
    w.show();
    ScriptedPrompt prompt;
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key synchronously and needs no keyboard focus, so the window's state
    // can be checked right after it.
    QApplication::sendEvent(&w, &esc);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(prompt.shown().empty());
}

} // namespace
