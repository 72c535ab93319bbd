#include "admin/admin_state.h"
#include "admin/database_jobs.h"
#include "admin/frmKonfig.h"
#include "admin_fixture.h"
#include "link/fuel_import.h"
#include "platform/Terminate.h"
#include "platform/Workgroup.h"
#include "shell/database_files.h"
#include "shell/ini_access.h"
#include "support/DeepFolder.h"
#include "support/FileBytes.h"
#include "support/FixedModes.h"
#include "support/ModalOf.h"
#include "support/ScriptedPrompt.h"
#include "support/XDisplay.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTabBar>
#include <QTest>

using Prompt::Answer;

namespace {

class KonfigTest : public AdminFixture {
protected:
    void SetUp() override
    {
        AdminFixture::SetUp();
        savedUser = Shell::LoggedInUser;
        savedPassword = Shell::UserPassword;
        savedWorkgroup = Shell::WorkgroupFilePath;
        savedMode = Shell::LinkSetup.ConnectionMode;
        savedChooseFile = Admin::ChooseDatabaseFile;
        savedChooseFolder = Admin::ChooseFolder;
        Shell::LoggedInUser = "ORBA";
        Admin::ChooseDatabaseFile = [](QWidget*, const QString&) {
            ADD_FAILURE() << "file dialog";
            return QString();
        };
        Admin::ChooseFolder = [](QWidget*, const QString&, const QString&) {
            ADD_FAILURE() << "folder dialog";
            return QString();
        };
    }
    void TearDown() override
    {
        Shell::LoggedInUser = savedUser;
        Shell::UserPassword = savedPassword;
        Shell::WorkgroupFilePath = savedWorkgroup;
        Shell::LinkSetup.ConnectionMode = savedMode;
        Admin::ChooseDatabaseFile = savedChooseFile;
        Admin::ChooseFolder = savedChooseFolder;
        AdminFixture::TearDown();
    }
    static void pressEscape(QWidget& w)
    {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&w, &esc);
    }

    QString savedUser, savedPassword, savedWorkgroup;
    short savedMode = 0;
    std::function<QString(QWidget*, const QString&)> savedChooseFile;
    std::function<QString(QWidget*, const QString&, const QString&)> savedChooseFolder;
};

TEST_F(KonfigTest, OnlyOrbaWithStationLinksSeesTheStationsTab)
{
    struct Case { const char* user; short mode; int tabs; };
    const Case cases[] = {{"KOVRA", 0, 1}, {"kovra", 1, 1}, {"ORBA", 2, 1}, {"orba", 0, 2}, {"ORBA", 1, 2}};
    for (const Case& c : cases) {
        Shell::LoggedInUser = c.user;
        Shell::LinkSetup.ConnectionMode = c.mode;
        frmKonfig w;
        EXPECT_EQ(w.TabStrip1->count(), c.tabs) << c.user << " " << c.mode;
        EXPECT_EQ(w.TabStrip1->tabText(0), "Allgemein");
        EXPECT_EQ(w.windowTitle(), "Quorvel 3-Verwaltung");
        EXPECT_FALSE(w.pnlA->isHidden());
        EXPECT_TRUE(w.pnlB->isHidden());
    }
}

TEST_F(KonfigTest, EscClosesTheFirstOpenPanelAndNeverTheWindow)
{
    frmKonfig w;
    w.show();
    std::vector<QString> order;
    QWidget extra(w.pnlA);
    w.AddEscapePanel(&extra, [&] { order.push_back("zuerst"); extra.hide(); }, true);
    extra.hide();

    w.btnTransfer_Click();
    EXPECT_FALSE(w.btnSicherung->isEnabled());
    pressEscape(w);
    EXPECT_FALSE(w.pnlTransfer->isVisible());
    EXPECT_TRUE(w.btnSicherung->isEnabled());

    w.btnDatenbank_Click();
    extra.show();
    pressEscape(w);
    EXPECT_EQ(order, std::vector<QString>{"zuerst"});
    EXPECT_TRUE(w.pnlDatenbank->isVisible());
    pressEscape(w);
    EXPECT_FALSE(w.pnlDatenbank->isVisible());
    EXPECT_TRUE(w.btnSicherung->isEnabled());

    pressEscape(w);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(KonfigTest, ListIntervalIsCheckedOnLeavingAndStoredOnlyBySchliessen)
{
    setIni("FueldataInterval", "9999");
    {
        frmKonfig w;
        EXPECT_EQ(w.txtTIntervall->text(), "9999");
        w.txtTIntervall_LostFocus(); // a stored interval beyond three digits is accepted
        w.txtTIntervall->setText("  ");
        w.txtTIntervall_LostFocus();
        EXPECT_EQ(w.txtTIntervall->text(), "7");
        w.show();
        w.close(); // the close box writes nothing
    }
    EXPECT_EQ(ini("FueldataInterval"), "9999");
    {
        ScriptedPrompt prompt;
        prompt.ok("Eingabe außerhalb des erlaubten Bereichs");
        frmKonfig w;
        w.txtTIntervall->setText("-1");
        w.txtTIntervall_LostFocus();
        w.txtTIntervall->setText("");
        w.txtTIntervall_LostFocus();
        w.show();
        w.btnQuit_Click();
    }
    EXPECT_EQ(ini("FueldataInterval"), "7");
}

TEST_F(KonfigTest, LeavingAFieldTrimsAndChecksIt)
{
    frmKonfig w;
    w.setWindowModality(Qt::ApplicationModal); // as the main window opens it
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.txtTIntervall->setFocus();
    w.txtTIntervall->setText("");
    w.txtAuslagerDatum->setFocus();
    EXPECT_EQ(w.txtTIntervall->text(), "7");
    w.txtAuslagerDatum->setText(" 1.2.05 ");
    w.txtTIntervall->setFocus();
    EXPECT_EQ(w.txtAuslagerDatum->text(), "01.02.2005");
}

TEST_F(KonfigTest, TheFetchPanelShowsTheStoredAutoTime)
{
    struct Case { const char* stored; int option; const char* field; bool fieldEnabled; };
    const Case cases[] = {{"15", 0, "15", true}, {"1", 1, "", false}, {"0", 2, "", false}, {nullptr, 2, "", false}};
    for (const Case& c : cases) {
        setIni("AutoTime", c.stored ? c.stored : "");
        frmKonfig w;
        EXPECT_TRUE(w.optTransfer[c.option]->isChecked()) << (c.stored ? c.stored : "(fehlt)");
        EXPECT_EQ(w.txtAuto->text(), c.field);
        EXPECT_EQ(w.txtAuto->isEnabled(), c.fieldEnabled);
    }
}

TEST_F(KonfigTest, WeiterStoresTheChosenAutoTime)
{
    struct Case { int option; const char* field; const char* stored; };
    const Case cases[] = {{0, "007", "7"}, {0, " ", "0"}, {0, "120", "120"}, {1, "", "1"}, {2, "", "0"}};
    for (const Case& c : cases) {
        setIni("AutoTime", "0");
        frmKonfig w;
        w.btnTransfer_Click();
        // the choice acts on the option's state, however it was set (keys, accessibility)
        w.optTransfer[c.option]->setChecked(true);
        if (c.option == 0) {
            EXPECT_EQ(w.txtAuto->text(), "60"); // proposed for a stored "0"
            w.txtAuto->setText(c.field);
        }
        w.btnTWeiter_Click();
        EXPECT_EQ(ini("AutoTime"), c.stored) << c.field;
        EXPECT_FALSE(w.pnlTransfer->isVisible());
    }
}

TEST_F(KonfigTest, CancellingTheFetchPanelKeepsTheChoiceForTheNextOpening)
{
    setIni("AutoTime", "15");
    frmKonfig w;
    w.btnTransfer_Click();
    w.optTransfer[1]->click();
    w.btnTAbbrechen_Click();
    EXPECT_EQ(ini("AutoTime"), "15");
    w.btnTransfer_Click();
    EXPECT_TRUE(w.optTransfer[1]->isChecked());
    w.btnTWeiter_Click();
    EXPECT_EQ(ini("AutoTime"), "1");
}

TEST_F(KonfigTest, ABadIntervalGoesBackToIntervals)
{
    ScriptedPrompt prompt;
    prompt.ok("Eingabe außerhalb des erlaubten Bereichs");
    setIni("AutoTime", "15");
    frmKonfig w;
    w.optTransfer[2]->click();
    w.txtAuto->setText("1");
    w.txtAuto_LostFocus();
    EXPECT_TRUE(w.optTransfer[0]->isChecked());
    EXPECT_TRUE(w.txtAuto->isEnabled());
    EXPECT_EQ(w.txtAuto->text(), "1"); // kept for the user to mend
    EXPECT_EQ(prompt.pending(), 0u);
}

class PasswordTest : public KonfigTest {
protected:
    void SetUp() override
    {
        KonfigTest::SetUp();
        Shell::WorkgroupFilePath = dir.file("ORBA.MDW");
        ASSERT_TRUE(Workgroup::create(Shell::WorkgroupFilePath, "ORBA", "alt"));
        Shell::UserPassword = "alt";
    }
    bool valid(const QString& password) { return bool(Workgroup::verify(Shell::WorkgroupFilePath, "ORBA", password)); }
};

TEST_F(PasswordTest, ConfirmedFieldsThatAgreeBecomeThePassword)
{
    struct Case { const char* first; const char* second; const char* stored; };
    const Case cases[] = {{" neu ", "neu", "neu"}, {"", "", ""}};
    for (const Case& c : cases) {
        ScriptedPrompt prompt;
        prompt.answer(Answer::Yes, "Kennwort ändern Weiter?").ok("Kennwort geändert");
        frmKonfig w;
        w.txtPassNeu->setText(c.first);
        w.txtPassValid->setText(c.second);
        w.btnPassAendern_Click();
        EXPECT_EQ(prompt.shown().at(0).defaultButton, 1);
        EXPECT_EQ(Shell::UserPassword, c.stored);
        EXPECT_TRUE(valid(c.stored));
        EXPECT_EQ(w.txtPassNeu->text(), c.stored);
    }
}

TEST_F(PasswordTest, MismatchDeclineAndRefusalChangeNothing)
{
    frmKonfig w;
    {
        ScriptedPrompt prompt;
        prompt.answer(Answer::Yes).ok("Die Eingabefelder für das neue Kennwort stimmen nicht überein");
        w.txtPassNeu->setText("Neu");
        w.txtPassValid->setText("neu");
        w.btnPassAendern_Click();
    }
    {
        ScriptedPrompt prompt;
        prompt.answer(Answer::No, "Kennwort ändern Weiter?");
        w.txtPassValid->setText("Neu");
        w.btnPassAendern_Click();
    }
    {
        // the workgroup refuses a password that is not the current one
        Shell::UserPassword = "falsch";
        ScriptedPrompt prompt;
        prompt.answer(Answer::Yes).ok("Fehler beim Ändern des Kennworts, Code: Kein gültiger Kontoname");
        w.btnPassAendern_Click();
        EXPECT_EQ(Shell::UserPassword, "falsch");
    }
    EXPECT_TRUE(valid("alt"));
}

// The archive removes the fuellings before its date: a day the month does not have is
// refused before anything is copied or removed.
TEST_F(KonfigTest, ArchiveRefusesADayTheMonthDoesNotHave)
{
    setIni("RootDirectory", dir.path());
    addFuelling("01.03.2005", 8, 0, 0);
    frmKonfig w;
    ScriptedPrompt prompt;
    prompt.ok("Das Datum 31.02.2005 gibt es nicht: der Monat hat nur 28 Tage");
    w.txtAuslagerDatum->setText("31.02.2005");
    w.btnAuslagern_Click();
    EXPECT_EQ(prompt.shown().size(), 1u);
    EXPECT_EQ(Shell::MainDatabase.scalar("SELECT COUNT(*) FROM Tankdaten").toInt(), 1);
    EXPECT_FALSE(QFile::exists(dir.path() + "/QV310205.mdb"));
}

TEST_F(KonfigTest, ArchiveNeedsADateAndReportsAFailedDeleteAsItsOwnError)
{
    setIni("RootDirectory", dir.path());
    addFuelling("01.06.2005", 8, 0, 0);
    Shell::MainDatabase.Execute("CREATE TRIGGER Sperre BEFORE DELETE ON Tankdaten BEGIN SELECT RAISE(FAIL, 'gesperrt'); END");
    frmKonfig w;
    {
        ScriptedPrompt prompt;
        prompt.ok("Datumseingabe erforderlich");
        w.btnAuslagern_Click();
    }
    ScriptedPrompt prompt;
    prompt.answer(Answer::Ok, "Dieser Vorgang kopiert Ihre Datenbank nach: " + dir.path() + "/QV311205.mdb")
        .ok("Fehler beim Auslagern der Tankdaten\rCode: ");
    w.txtAuslagerDatum->setText("31.12.2005");
    w.btnAuslagern_Click();
    EXPECT_EQ(prompt.shown().at(0).title, "Wartung");
    EXPECT_EQ(prompt.shown().at(0).defaultButton, 1);
    EXPECT_EQ(prompt.shown().size(), 2u);
    EXPECT_TRUE(w.btnSicherung->isEnabled());
    EXPECT_TRUE(Shell::MainDatabase.isOpen());
    EXPECT_EQ(Shell::MainDatabase.scalar("SELECT COUNT(*) FROM Tankdaten").toInt(), 1);
}

TEST_F(KonfigTest, ArchiveReportsTheArchiveItMade)
{
    setIni("RootDirectory", dir.path() + "/");
    addFuelling("01.06.2005", 8, 0, 0);
    frmKonfig w;
    ScriptedPrompt prompt;
    prompt.answer(Answer::Ok).ok("Auslagerungsdatenbank erzeugt als " + dir.path() + "/QV311205.mdb");
    w.txtAuslagerDatum->setText("31.12.2005");
    w.btnAuslagern_Click();
    EXPECT_EQ(Shell::MainDatabase.scalar("SELECT COUNT(*) FROM Tankdaten").toInt(), 0);
    EXPECT_EQ(integrityOf(dir.file("QV311205.mdb")), "ok");
}

// Without RootDirectory in the INI file the archive goes to the INI file's folder, the place
// the default root stands for; the question and the result name that file, not the default.
TEST_F(KonfigTest, ArchiveNamesTheFileItWrites)
{
    const qint64 nr = addFuelling("01.06.2025", 8, 0, 0);
    frmKonfig w;
    const QString written = dir.path() + "/QV010126.mdb";
    ScriptedPrompt prompt;
    prompt.answer(Answer::Ok, "Dieser Vorgang kopiert Ihre Datenbank nach: " + written + "\rund entfernt")
        .ok("Auslagerungsdatenbank erzeugt als " + written);
    w.txtAuslagerDatum->setText("01.01.2026");
    w.btnAuslagern_Click();
    EXPECT_TRUE(prompt.shown().at(1).text.endsWith(written)) << prompt.shown().at(1).text.toStdString();
    EXPECT_EQ(fuellingNumbers(written), QList<qint64>({nr}));
    EXPECT_EQ(Shell::MainDatabase.scalar("SELECT COUNT(*) FROM Tankdaten").toInt(), 0);
}

// An archive onto a stick whose mount lets every user read its files: the box that tells the
// archive as made says so besides, as the backup's and the location change's boxes do.
TEST_F(KonfigTest, ArchiveOntoAStickSaysWhoMayReadItThere)
{
    const QString stick = dir.file("Stick");
    ASSERT_TRUE(QDir().mkpath(stick));
    setIni("RootDirectory", stick + "/");
    ASSERT_TRUE(QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    addFuelling("01.06.2005", 8, 0, 0);
    frmKonfig w;
    const QString archive = stick + "/QV311205.mdb";
    ScriptedPrompt prompt;
    prompt.answer(Answer::Ok).ok("Auslagerungsdatenbank erzeugt als " + archive);
    w.txtAuslagerDatum->setText("31.12.2005");
    {
        const FixedModes onStick(fixedLooks(::geteuid()).front(), FixedModes::Mounted{stick});
        w.btnAuslagern_Click();
    }
    ASSERT_EQ(prompt.shown().size(), 2u);
    EXPECT_EQ(prompt.shown().at(1).text,
              "Auslagerungsdatenbank erzeugt als " + archive + "\rDie Datei " + archive
                  + " liegt auf einem Datenträger, der keine Zugriffsrechte speichert. Lesen können die Datei dort "
                    "auch: alle Benutzer dieses Computers. Setzen Sie sich mit dem Systemadministrator in Verbindung");
    EXPECT_EQ(fuellingNumbers(archive).size(), 1);
}

TEST_F(KonfigTest, BackupAndRestoreWithoutUsableNamesSayTheNameIsMissing)
{
    struct Case { const char* scratch; };
    // no scratch name, or one that names the database
    for (const QString& scratch : {QString(), db}) {
        setIni("DBScratchName", scratch);
        frmKonfig w;
        ScriptedPrompt prompt;
        prompt.ok("Kein Name für Sicherungsdatei angegeben, Setzen Sie sich mit dem Systemadministrator in Verbindung")
            .ok("Kein Name für Sicherungsdatei angegeben, Setzen Sie sich mit dem Systemadministrator in Verbindung");
        w.btnSicherung_Click();
        w.btnRueckSichern_Click();
        EXPECT_TRUE(w.btnSicherung->isEnabled());
    }
    EXPECT_EQ(integrityOf(db), "ok");
}

TEST_F(KonfigTest, RestoreWithoutBackupFileChangesNothing)
{
    setIni("DBScratchName", dir.file("Hilfe.mdb"));
    setIni("DBBakRoot", dir.path());
    frmKonfig w;
    ScriptedPrompt prompt;
    prompt.ok("Kein Sicherungsdatei vorhanden");
    w.btnRueckSichern_Click();
    EXPECT_TRUE(Shell::MainDatabase.isOpen());
}

TEST_F(KonfigTest, BackupInUseElsewhereEndsTheProgramWithoutTouchingAFile)
{
    setIni("DBScratchName", dir.file("Hilfe.mdb"));
    setIni("DBBakRoot", dir.path());
    ExclusiveLock other(db);
    ASSERT_TRUE(other.lockShared());
    frmKonfig w;
    ScriptedPrompt prompt;
    prompt.answer(Answer::Ok).ok("Datenbank ist von mehreren Benutzern geöffnet, das Programm wird geschlossen");
    EXPECT_THROW(w.btnSicherung_Click(), Terminate::ProgramTerminated);
    EXPECT_EQ(prompt.shown().at(1).title, "Abbruch");
    EXPECT_EQ(prompt.shown().at(1).icon, Prompt::Icon::Critical);
    EXPECT_FALSE(QFileInfo::exists(dir.file("Quorvel_bak.mdb")));
    EXPECT_EQ(integrityOf(db), "ok");
}

TEST_F(KonfigTest, BackupEndsTheProgramWithTheBackupsName)
{
    setIni("DBScratchName", dir.file("Hilfe.mdb"));
    setIni("DBBakRoot", dir.path());
    frmKonfig w;
    ScriptedPrompt prompt;
    prompt.answer(Answer::Ok).ok("Die Sicherungskopie wurde erstellt unter :\r" + dir.file("Quorvel_bak.mdb"));
    EXPECT_THROW(w.btnSicherung_Click(), Terminate::ProgramTerminated);
    EXPECT_EQ(integrityOf(dir.file("Quorvel_bak.mdb")), "ok");
    EXPECT_EQ(integrityOf(db), "ok");
}

// The new database cannot take the name: the database, which never left it, stays there as it
// was, and the program ends telling the failure; no backup is left in the backup's place.
TEST_F(KonfigTest, ABackupWhoseCopyCannotTakeTheNameLeavesTheDatabaseUnderIt)
{
    setIni("DBScratchName", dir.file("Hilfe.mdb"));
    setIni("DBBakRoot", dir.path());
    const QString backup = dir.file("Quorvel_bak.mdb");
    const DatabaseFiles::Operations real = DatabaseFiles::realOperations();
    const DatabaseFiles::Operations previous = DatabaseFiles::setOperations(
        {[&](const QString& from, const QString& to) {
             return to != db ? real.rename(from, to) : DatabaseFiles::FileStep::failed(EACCES);
         },
         {}, {}});
    frmKonfig w;
    ScriptedPrompt prompt;
    prompt.answer(Answer::Ok).ok("Fehler beim Erstellen der Sicherungskopie");
    EXPECT_THROW(w.btnSicherung_Click(), Terminate::ProgramTerminated);
    DatabaseFiles::setOperations(previous);
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(integrityOf(db), "ok");
    EXPECT_FALSE(QFileInfo::exists(backup));
}

// The location panel for the database with a chosen file.
class LocationTest : public KonfigTest {
protected:
    void SetUp() override
    {
        KonfigTest::SetUp();
        ASSERT_TRUE(Workgroup::create(dir.file("Orba.MDW"), "ORBA", "alt"));
        QDir(dir.path()).mkdir("neu");
        setIni("DBName", db);
        setIni("SystemDB", dir.file("Orba.MDW"), "Options");
    }
    void choose(const QString& path)
    {
        Admin::ChooseDatabaseFile = [path](QWidget*, const QString&) { return path; };
    }
    QString target = dir.file("neu/Depot.Mdb");
};

TEST_F(LocationTest, YesCopiesTheDatabaseAndTheWorkgroupFileAndWritesBothPaths)
{
    frmKonfig w;
    w.btnDatenbank_Click();
    EXPECT_EQ(w.lblDatenbank->text(), db);
    choose(target);
    ScriptedPrompt prompt;
    prompt.answer(Answer::Yes, "Soll die Datenbank dorthin mitgenommen werden?")
        .answer(Answer::Yes, "Soll die Arbeitsgruppendatei auch dorthin mitgenommen werden?")
        .ok("Datenbank und Arbeitsgruppendate kopiert. Das Programm wird nun beendet");
    EXPECT_THROW(w.btnDatei_Click(), Terminate::ProgramTerminated);
    EXPECT_EQ(ini("DBName"), target);
    EXPECT_EQ(ini("SystemDB", "Options"), dir.file("neu/orba.mdw"));
    EXPECT_EQ(integrityOf(target), "ok");
    EXPECT_TRUE(Workgroup::verify(dir.file("neu/orba.mdw"), "ORBA", "alt"));
}

// Another copy would go on writing to the old file: the copy is refused, nothing changes,
// and the database is shared again.
TEST_F(LocationTest, ACopyIsRefusedWhileAnotherCopyHoldsTheDatabase)
{
    ExclusiveLock other(db);
    ASSERT_TRUE(other.lockShared());
    frmKonfig w;
    w.btnDatenbank_Click();
    choose(target);
    ScriptedPrompt prompt;
    prompt.answer(Answer::Yes, "Soll die Datenbank dorthin mitgenommen werden?")
        .ok("Fehler beim Kopieren der Datenbank, Code: Die Datei kann nicht geöffnet werden");
    w.btnDatei_Click();
    EXPECT_EQ(ini("DBName"), db);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(Shell::DatabaseLock.mode(), ExclusiveLock::Mode::Shared);

    // alone, the copy is made and held alone until the program has ended
    other.release();
    w.btnDatenbank_Click();
    prompt.answer(Answer::Yes, "Soll die Datenbank dorthin mitgenommen werden?")
        .answer(Answer::No, "Soll die Arbeitsgruppendatei auch dorthin mitgenommen werden?")
        .ok("Datenbank kopiert. Das Programm wird nun beendet");
    EXPECT_THROW(w.btnDatei_Click(), Terminate::ProgramTerminated);
    EXPECT_EQ(ini("DBName"), target);
    EXPECT_EQ(Shell::DatabaseLock.mode(), ExclusiveLock::Mode::Exclusive);
}

TEST_F(LocationTest, NoWritesOnlyTheNewPath)
{
    frmKonfig w;
    w.btnDatenbank_Click();
    choose(target);
    ScriptedPrompt prompt;
    prompt.answer(Answer::No).ok("Der Ort der Datenbank wurde geändert. Das Programm wird nun beendet");
    EXPECT_THROW(w.btnDatei_Click(), Terminate::ProgramTerminated);
    EXPECT_EQ(ini("DBName"), target);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(ini("SystemDB", "Options"), dir.file("Orba.MDW"));
}

TEST_F(LocationTest, BadNamesAreRefusedAndNothingIsWritten)
{
    struct Case { QString shown; QString chosen; QString message; };
    const Case cases[] = {
        {db, dir.file("neu/Depot.txt"), "Unerlaubter Dateiname"},
        {"Quorvel.MDB", target, "Fehler beim Analysieren des Datenbanknamens"},
    };
    for (const Case& c : cases) {
        frmKonfig w;
        w.btnDatenbank_Click();
        w.lblDatenbank->setText(c.shown);
        if (c.shown.contains('/'))
            choose(c.chosen);
        ScriptedPrompt prompt;
        prompt.ok(c.message);
        w.btnDatei_Click();
        EXPECT_EQ(prompt.shown().at(0).icon, Prompt::Icon::Critical);
        EXPECT_EQ(ini("DBName"), db);
    }
}

// A folder that is not there: no copy is left there. (A folder too deep for the database
// engine is refused when it is chosen: APlaceForADatabaseFileIsTakenUpToTheEnginesLimit.)
TEST_F(LocationTest, AFailedDatabaseCopyWritesNothingAndTheProgramGoesOn)
{
    struct Case { QString chosen; QString message; };
    const Case cases[] = {
        {dir.file("fehlt/Depot.mdb"), "Fehler beim Erstellen der Datenbankkopie"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.size());
        frmKonfig w;
        w.btnDatenbank_Click();
        choose(c.chosen);
        ScriptedPrompt prompt;
        prompt.answer(Answer::Yes).ok(c.message);
        w.btnDatei_Click();
        EXPECT_EQ(ini("DBName"), db);
        EXPECT_EQ(prompt.shown().size(), 2u);
        EXPECT_FALSE(QFileInfo::exists(c.chosen));
    }
}

// Every place where a database file is given its folder: the backup folder as it is chosen, the
// backup made there, the new location of the database and of the workgroup file that goes with
// it, the archive's folder and the import's safety copy. A folder where the file's whole name
// is just within the database engine's limit is taken, and the file made there opens; one a
// byte deeper, or a short link that leads there, is refused before anything is made or stored:
// the file could never be opened again. The workgroup file's name counts only when the clerk
// takes it along: a database at the limit goes there without it, and with it the place is
// refused after his "Ja", all as it was.
TEST_F(LocationTest, APlaceForADatabaseFileIsTakenUpToTheEnginesLimit)
{
    const auto ends = [](bool taken, const std::function<void()>& step) {
        if (taken)
            EXPECT_THROW(step(), Terminate::ProgramTerminated);
        else
            EXPECT_NO_THROW(step());
    };
    const QString savedSafetyCopy = Shell::LinkSetup.DBTDIName;
    const auto restoreSafetyCopy = qScopeGuard([&] { Shell::LinkSetup.DBTDIName = savedSafetyCopy; });
    const QString fuelData = dir.file("Quorvel1.tnk");
    // the database file made there opens and holds the fuelling
    const auto holds = [](const QString& path, qint64 fuelling) {
        ASSERT_TRUE(QFileInfo(path).isFile());
        EXPECT_EQ(fuellingNumbers(path), QList<qint64>{fuelling});
    };
    const auto made = [&](frmKonfig&, const QString& path, qint64 fuelling) { holds(path, fuelling); };
    const QString workgroup = dir.file("Orba.MDW");
    // a file of the folder chosen as the database's new place, the database taken along, and
    // the workgroup file too or not
    const auto relocation = [&](const QString& fileName, bool withWorkgroup) {
        return [&, fileName, withWorkgroup](frmKonfig& w, const QString& folder, bool taken, ScriptedPrompt& prompt) {
            choose(folder + '/' + fileName);
            if (taken)
                prompt.answer(Answer::Yes, "Soll die Datenbank dorthin mitgenommen werden?")
                    .answer(withWorkgroup ? Answer::Yes : Answer::No,
                            "Soll die Arbeitsgruppendatei auch dorthin mitgenommen werden?")
                    .ok(withWorkgroup ? "Datenbank und Arbeitsgruppendate kopiert. Das Programm wird nun beendet"
                                      : "Datenbank kopiert. Das Programm wird nun beendet");
            ends(taken, [&] { w.btnDatei_Click(); });
        };
    };
    // the boxes of a refused place: the questions answered "Ja" before, then the refusal
    struct Refusal { QStringList askedFirst; QString text; };
    const QStringList bothQuestions{"Soll die Datenbank dorthin mitgenommen werden?",
                                    "Soll die Arbeitsgruppendatei auch dorthin mitgenommen werden?"};
    // the workgroup file taken along is refused after both questions
    const auto workgroupRefused = [&](const QString& folder) {
        return Refusal{bothQuestions, NameTooLongText(folder + "/orba.mdw")};
    };
    struct Place {
        const char* what;
        QString name;   // the name put at the limit, as a rule the longest made in the folder
        // the settings as they were given before the folder (nothing for the choosers)
        std::function<void(const QString& folder)> given;
        // the location panel the clerk opens first, if any
        std::function<void(frmKonfig& w)> open;
        // the clerk's next steps, with the boxes they bring when the folder is taken
        std::function<void(frmKonfig& w, const QString& folder, bool taken, ScriptedPrompt& prompt)> choose;
        // what is there when it was taken: the file (path) opens where one is made
        std::function<void(frmKonfig& w, const QString& path, qint64 fuelling)> taken;
        bool toldByTheCopy = false;   // refused by the copy itself rather than beforehand
        // how a folder this many bytes past the limit is refused; nothing when it is taken (by
        // default: a byte past it, for the name put at the limit, before anything is asked)
        std::function<std::optional<Refusal>(const QString& folder, int past)> refused = {};
    };
    const Place places[] = {
        {"the backup folder", "Quorvel_bak.mdb", [](const QString&) {}, [](frmKonfig& w) { w.btnSicherungsdateien_Click(); },
         [](frmKonfig& w, const QString& folder, bool, ScriptedPrompt&) {
             Admin::ChooseFolder = [folder](QWidget*, const QString&, const QString&) { return folder; };
             w.btnDatei_Click();
         },
         [&](frmKonfig& w, const QString& path, qint64) {
             const QString folder = QFileInfo(path).path() + '/';
             EXPECT_EQ(ini("DBBakRoot"), folder);
             EXPECT_EQ(w.lblDatenbank->text(), folder);
         }},
        {"the backup", "Quorvel_bak.mdb",
         [&](const QString& folder) {
             setIni("DBBakRoot", folder);
             setIni("DBScratchName", dir.file("Hilfe.mdb"));
         },
         [](frmKonfig&) {},
         [&](frmKonfig& w, const QString& folder, bool taken, ScriptedPrompt& prompt) {
             if (taken)
                 prompt.answer(Answer::Ok, "Dieser Vorgang löscht Ihre Backupdatenbank")
                     .ok("Die Sicherungskopie wurde erstellt unter :\r" + folder + "/Quorvel_bak.mdb\r");
             ends(taken, [&] { w.btnSicherung_Click(); });
         },
         made},
        {"the new location", "Depot.mdb", [](const QString&) {}, [](frmKonfig& w) { w.btnDatenbank_Click(); },
         relocation("Depot.mdb", false),
         [&](frmKonfig&, const QString& path, qint64 fuelling) {
             EXPECT_EQ(ini("DBName"), path);
             holds(path, fuelling);
         }},
        // a database's name shorter than the workgroup file's
        {"the new location's workgroup file", "orba.mdw", [](const QString&) {},
         [](frmKonfig& w) { w.btnDatenbank_Click(); }, relocation("Q.mdb", true),
         [&](frmKonfig&, const QString& path, qint64) {
             EXPECT_EQ(ini("SystemDB", "Options"), path);
             EXPECT_TRUE(Workgroup::verify(path, "ORBA", "alt"));
         },
         false,
         [&](const QString& folder, int past) {
             return past == 0 ? std::nullopt : std::optional(workgroupRefused(folder));
         }},
        // the database's whole name at the limit, the workgroup file's three bytes past it
        {"the new location at the limit, the workgroup file left behind", "Q.mdb", [](const QString&) {},
         [](frmKonfig& w) { w.btnDatenbank_Click(); }, relocation("Q.mdb", false),
         [&](frmKonfig&, const QString& path, qint64 fuelling) {
             EXPECT_EQ(ini("DBName"), path);
             EXPECT_EQ(ini("SystemDB", "Options"), workgroup);
             holds(path, fuelling);
         }},
        {"the new location at the limit, the workgroup file along", "Q.mdb", [](const QString&) {},
         [](frmKonfig& w) { w.btnDatenbank_Click(); }, relocation("Q.mdb", true), made, false,
         [&](const QString& folder, int past) {
             // a database's own name past the limit is refused before anything is asked
             return past == 0 ? workgroupRefused(folder) : Refusal{{}, NameTooLongText(folder + "/Q.mdb")};
         }},
        {"the archive's folder", "QV311205.mdb", [&](const QString& folder) { setIni("RootDirectory", folder); },
         [](frmKonfig&) {},
         [&](frmKonfig& w, const QString& folder, bool taken, ScriptedPrompt& prompt) {
             w.txtAuslagerDatum->setText("31.12.2005");
             if (taken)
                 prompt.answer(Answer::Ok, "Dieser Vorgang kopiert Ihre Datenbank nach: " + folder + "/QV311205.mdb\r")
                     .ok("Auslagerungsdatenbank erzeugt als " + folder + "/QV311205.mdb");
             w.btnAuslagern_Click();
         },
         made},
        // set by hand in the settings; a fetch's file without a line books nothing
        {"the import's safety copy", "Sicherung.mdb",
         [&](const QString& folder) {
             Shell::LinkSetup.DBTDIName = folder + "/Sicherung.mdb";
             PutFile(dir.file("Quorvel.sys"), "V 1 2 3 4 5 6 7 8 9 10 3\r\n");
             setIni("SystemFile", dir.file("Quorvel.sys"));
             PutFile(fuelData, {});
         },
         [](frmKonfig&) {},
         [&](frmKonfig&, const QString&, bool taken, ScriptedPrompt&) {
             EXPECT_EQ(ImportTankungen(Shell::MainDatabase, fuelData, "System HOF", 1, 1), taken);
         },
         made,
         true},
    };
    struct Depth { const char* what; int past; bool throughALink; };
    const Depth depths[] = {
        {"at the limit", 0, false},
        {"a byte past it", 1, false},
        {"a byte past it, through a short link", 1, true},
    };
    // the whole name as the engine reads it: from a folder without links
    const QString base = QFileInfo(dir.path()).canonicalFilePath();
    const QByteArray settings = FileBytes(Shell::IniFilePath);
    int tried = 0;
    for (const Place& place : places) {
        for (const Depth& depth : depths) {
            SCOPED_TRACE(testing::Message() << place.what << ", " << depth.what);
            const QString where = base + '/' + QString::number(++tried);
            const QString real = MakeDeepFolder(where, LongestDatabaseName() - 1 - int(place.name.size()) + depth.past);
            ASSERT_FALSE(real.isEmpty());
            QString folder = real;
            if (depth.throughALink) {
                folder = dir.file(QStringLiteral("kurz%1").arg(tried));
                ASSERT_TRUE(QFile::link(real, folder));
            }
            const QString path = folder + '/' + place.name;
            Shell::MainDatabase.Close();
            openMain();
            Shell::MainDatabase.Execute("DELETE FROM Tankdaten");
            const qint64 fuelling = addFuelling("01.06.2005", 8, 0, 0);
            PutFile(Shell::IniFilePath, settings);
            place.given(folder);
            const QByteArray given = FileBytes(Shell::IniFilePath);

            std::optional<Refusal> refusal;
            if (place.refused)
                refusal = place.refused(folder, depth.past);
            else if (depth.past != 0)
                refusal = Refusal{{}, place.toldByTheCopy
                                          ? QStringLiteral("Fehler beim Erstellen der Datenbankkopie\rCode: K3044 Der Pfad ist nicht zulässig.")
                                          : NameTooLongText(path)};
            const bool taken = !refusal;
            frmKonfig w;
            place.open(w);
            const QString shown = w.lblDatenbank->text();
            const bool usable = w.btnSicherung->isEnabled();
            ScriptedPrompt prompt;
            if (!taken) {
                for (const QString& question : refusal->askedFirst)
                    prompt.answer(Answer::Yes, question);
                prompt.ok(refusal->text);
            }
            place.choose(w, folder, taken, prompt);
            if (taken) {
                place.taken(w, path, fuelling);
                continue;
            }
            EXPECT_EQ(prompt.texts(), refusal->askedFirst + QStringList{refusal->text});
            EXPECT_EQ(Shell::DatabaseLock.mode(), ExclusiveLock::Mode::Shared);
            EXPECT_EQ(FileBytes(Shell::IniFilePath), given);
            EXPECT_EQ(w.lblDatenbank->text(), shown);
            EXPECT_EQ(QDir(real).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                      QStringList());
            EXPECT_TRUE(Shell::MainDatabase.isOpen());
            if (Shell::MainDatabase.isOpen()) {
                EXPECT_EQ(Shell::MainDatabase.scalar("SELECT Nr FROM Tankdaten").toLongLong(), fuelling);
            }
            EXPECT_EQ(w.btnSicherung->isEnabled(), usable);
        }
    }
}

TEST_F(LocationTest, AFailedWorkgroupCopyLeavesSystemDbAndSaysOnlyTheDatabaseWasCopied)
{
    QFile::remove(dir.file("Orba.MDW"));
    frmKonfig w;
    w.btnDatenbank_Click();
    choose(target);
    ScriptedPrompt prompt;
    prompt.answer(Answer::Yes)
        .answer(Answer::Yes)
        .ok("Fehler beim Erstellen der Datenbankkopie")
        .ok("Datenbank kopiert. Das Programm wird nun beendet");
    EXPECT_THROW(w.btnDatei_Click(), Terminate::ProgramTerminated);
    EXPECT_EQ(ini("DBName"), target);
    EXPECT_EQ(ini("SystemDB", "Options"), dir.file("Orba.MDW"));
}

TEST_F(LocationTest, TheCurrentFileAsNewLocationCopiesNothing)
{
    frmKonfig w;
    w.btnDatenbank_Click();
    choose(db);
    ScriptedPrompt prompt;
    prompt.answer(Answer::Yes).ok("Der Ort der Datenbank wurde geändert. Das Programm wird nun beendet");
    EXPECT_THROW(w.btnDatei_Click(), Terminate::ProgramTerminated);
    EXPECT_EQ(ini("DBName"), db);
    EXPECT_EQ(integrityOf(db), "ok");
}

TEST_F(KonfigTest, TheChosenBackupFolderIsStoredWithASeparator)
{
    setIni("DBBakRoot", "C:\\Sicherung\\");
    frmKonfig w;
    w.btnSicherungsdateien_Click();
    EXPECT_EQ(w.lblDatenbank->text(), "C:\\Sicherung\\");
    QString start, title;
    Admin::ChooseFolder = [&](QWidget*, const QString& t, const QString& s) {
        title = t;
        start = s;
        return dir.path();
    };
    w.btnDatei_Click();
    EXPECT_EQ(title, "Neuer Ort für Sicherungsdateien");
    // the stored Windows folder as it lies beside the INI file
    EXPECT_EQ(start, dir.path() + "/Sicherung");
    EXPECT_EQ(ini("DBBakRoot"), dir.path() + "/");
    EXPECT_TRUE(w.pnlDatenbank->isVisible() || !w.isVisible());
}

// ---- Under a window manager ------------------------------------------------------------

class KonfigOnAnXDisplay : public KonfigTest {
protected:
    void SetUp() override
    {
        KonfigTest::SetUp();
        ComeUpUnderTheWindowManager();
    }
    // The window as the main window's "&Verwaltung" opens it, at its stored place; `shown`
    // runs once the window manager has framed it, and the window is closed by "&Schließen".
    void openAsTheMainWindowDoes(const std::function<void(frmKonfig&)>& shown)
    {
        frmKonfig w;
        ModalOf<frmKonfig> closer([&](frmKonfig& open) {
            ASSERT_TRUE(WaitUntilFramed(open));
            shown(open);
            open.findChild<QPushButton*>("btnQuit")->click();
        });
        ShowFormAtSavedPosition(&w, QStringLiteral("Konfig"), true);
        ASSERT_TRUE(closer.seen());
        EXPECT_FALSE(w.isVisible());
    }
};

// The window comes back where the clerk left it, its frame and title bar where they were, and
// keeps that place however often it is opened and closed.
TEST_F(KonfigOnAnXDisplay, ReopensWhereItWasLeft)
{
    // whole on a screen of 1280 x 800, frame and all
    setIni("Konfig", "1500 1200 9195 5520 0", "FormParameters");
    for (int opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE(opening);
        QRect frame, inner;
        openAsTheMainWindowDoes([&](frmKonfig& w) {
            // the window manager may move a framed window once more before it rests; on a busy
            // machine that may take seconds (a window that creeps never gets there)
            EXPECT_TRUE(QTest::qWaitFor([&] { return w.frameGeometry().topLeft() == QPoint(100, 80); }, 30000));
            frame = w.frameGeometry();
            inner = w.geometry();
        });
        EXPECT_EQ(frame.topLeft(), QPoint(100, 80));
        EXPECT_GT(inner.top(), frame.top() + 5) << "the title bar";
        const WindowPlacement kept = PlacementFromText(ini("Konfig", "FormParameters"));
        EXPECT_EQ(kept.left, 1500);
        EXPECT_EQ(kept.top, 1200);
    }
}

// What the clerk sees of the general tab and each of its panels at 1280 x 800: the window
// whole on the screen, and nothing of the password frame cut through by a panel.
TEST_F(KonfigOnAnXDisplay, PicturesOfTheGeneralTabAndItsPanels)
{
    setIni("Konfig", "1500 1200 9195 5520 0", "FormParameters");
    openAsTheMainWindowDoes([&](frmKonfig& w) {
        const QRect screen = w.screen()->geometry();
        EXPECT_EQ(screen.size(), QSize(1280, 800));
        EXPECT_TRUE(screen.contains(w.frameGeometry()));
        const auto picture = [&](const char* name) {
            QCoreApplication::processEvents();
            w.repaint();
            if (const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOTS"); !folder.isEmpty())
                w.screen()->grabWindow(0).save(QDir(folder).filePath(QString::fromUtf8(name) + ".png"));
        };
        picture("administration-x11-general");
        // every control whole inside the window, none squeezed below what it asks
        for (QWidget* c : w.pnlA->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!c->isVisible())
                continue;
            SCOPED_TRACE(c->objectName().toStdString());
            EXPECT_TRUE(w.rect().contains(QRect(c->mapTo(&w, QPoint(0, 0)), c->size())));
            EXPECT_GE(c->width(), c->minimumSizeHint().width());
        }
        struct Panel {
            const char* name;
            QPushButton* opens;
            QWidget* panel;
        };
        const Panel panels[] = {
            {"administration-x11-transfer", w.findChild<QPushButton*>("btnTransfer"), w.pnlTransfer},
            {"administration-x11-backup-folder", w.findChild<QPushButton*>("btnSicherungsdateien"), w.pnlDatenbank},
            {"administration-x11-database", w.findChild<QPushButton*>("btnDatenbank"), w.pnlDatenbank},
        };
        auto* password = w.findChild<QWidget*>("pnlKennwort");
        for (const Panel& p : panels) {
            SCOPED_TRACE(p.name);
            p.opens->click();
            ASSERT_TRUE(p.panel->isVisible());
            EXPECT_TRUE(p.panel->geometry().contains(password->geometry()));
            picture(p.name);
            pressEscape(w);
            ASSERT_FALSE(p.panel->isVisible());
        }
    });
}

// The cases above, run in a copy of this program on an X display with a window manager.
TEST_F(KonfigTest, UnderAWindowManager)
{
    ExpectCasesPassOnXDisplay(QStringLiteral("KonfigOnAnXDisplay.*"), QStringLiteral("1280x800"), 2, true);
}

} // namespace
