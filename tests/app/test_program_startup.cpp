// The whole start-up of the program against installations made by the set-up tool.
#include "admin/frmKonfig.h"
#include "app/wiring.h"
#include "link/link_state.h"
#include "link/station_links.h"
#include "link/station_port.h"
#include "maintenance/frmWartung.h"
#include "platform/IniFile.h"
#include "platform/JetDatabase.h"
#include "platform/Terminate.h"
#include "platform/Workgroup.h"
#include "shell/frmDBSelect.h"
#include "shell/frmPwd.h"
#include "shell/schema.h"
#include "shell/frmStart.h"
#include "staff/frmPersonal.h"
#include "stock/frmLager.h"
#include "stock/frmLieferungen.h"
#include "shell/shell_state.h"
#include "shell/single_instance.h"
#include "shell/startup.h"
#include "support/Installation.h"
#include "support/ModalCloser.h"
#include "support/ScriptedPrompt.h"
#include "support/StationSimulator.h"
#include "support/TempDir.h"
#include "build_paths.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QLocalServer>
#include <QProcess>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Answers the login dialog with name and password as soon as it is shown.
class LoginAnswer {
public:
    LoginAnswer(QString user, QString password) : user_(std::move(user)), password_(std::move(password))
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<frmPwd*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->txtUsername->setText(user_);
            dialog->txtKennwort->setText(password_);
            dialog->btnWeiter->click();
        });
        timer_.start();
    }

private:
    QString user_, password_;
    QTimer timer_;
};

class ProgramStartup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(inst.valid()) << inst.errors().toStdString();
        WireProgram(w);
        w.Steps.instanceServerName = inst.file("instance.sock");
    }
    void TearDown() override
    {
        Shell::MainDatabase.Close();
        Shell::DatabaseLock.release();
        Shell::ActiveOperationMode.clear();
    }
    void ini(const QString& key, const QString& value, const QString& section = "Quorvel")
    {
        ASSERT_TRUE(IniFile::writeString(section, key, value, inst.iniPath()));
    }
    // One active station in the database, on the simulated station's port.
    void activeStation(StationSimulator& station)
    {
        ASSERT_TRUE(station.isValid());
        station.terminal().systemId = "ABC123";
        ini("Com1", station.devicePath(), "Ports");
        jet::Database db = jet::Database::open(inst.databasePath());
        db.Execute("INSERT INTO Stationen (Nr, Bezeichnung, SystemID, Schnittstelle, Aktiv) "
                   "VALUES (1, 'Hof', 'ABC123', 'F,1,9600,n,8,2', -1)");
    }
    // Runs the start-up; false when it ended the program.
    bool start(const QString& user = "ORBA", const QString& password = "geheim", const QString& iniPath = {})
    {
        LoginAnswer login(user, password);
        try {
            RunStartup(w, {iniPath.isEmpty() ? inst.iniPath() : iniPath}, inst.folder());
            return true;
        } catch (const Terminate::ProgramTerminated&) {
            return false;
        }
    }

    Installation inst;
    frmStart w;
};

// The one shown window of that class, if there is one.
template <typename T>
T* ShownWindow()
{
    T* shown = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<T*>(top); found && found->isVisible()) {
            EXPECT_EQ(shown, nullptr) << "two windows of one kind on screen";
            shown = found;
        }
    return shown;
}

// What closing a window leaves for the event loop: the window goes, and with it the hand-over.
void SettleClosedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

TEST_F(ProgramStartup, AdministratorGetsTheWholeMainWindow)
{
    ASSERT_TRUE(start());
    EXPECT_EQ(w.windowTitle(), "Quorvel 3   [" + frmStart::ExtractDBName(Shell::DatabasePath) + "]");
    EXPECT_TRUE(w.windowTitle().endsWith("Quorvel]"));
    EXPECT_TRUE(Shell::MainDatabase.isOpen());
    EXPECT_EQ(Shell::LoggedInUser, "ORBA");
    EXPECT_TRUE(w.btnWartung->isEnabled());
    EXPECT_TRUE(w.btnKonfig->isEnabled());
    EXPECT_EQ(Shell::InstallationId.size(), 3);
}

// An installation may name its database without a folder; started from anywhere, the program
// opens the installation's database, not a file of the folder it was started in.
TEST_F(ProgramStartup, RelativeDatabaseNameIsTheInstallationsWhereverTheProgramIsStarted)
{
    ini("DBName", "Quorvel.MDB");
    TempDir elsewhere;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    const bool started = start();
    QDir::setCurrent(previous);
    ASSERT_TRUE(started);
    EXPECT_EQ(QFileInfo(Shell::MainDatabase.name()).canonicalFilePath(), QFileInfo(inst.databasePath()).canonicalFilePath());
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
}

// An installation deep down a user's folders, its files' names far beyond 79 characters (and
// beyond the 255 of a single name): the set-up makes it, and the program finds its workgroup
// file and database under their whole names and starts.
TEST_F(ProgramStartup, InstallationDeepDownTheFoldersStarts)
{
    const Installation deep(QStringLiteral("tief"), 300);
    ASSERT_TRUE(deep.valid()) << deep.errors().toStdString();
    ASSERT_GT(deep.workgroupPath().size(), 255);
    ASSERT_TRUE(start("ORBA", "tief", deep.iniPath()));
    EXPECT_EQ(Shell::DatabasePath, deep.databasePath());
    EXPECT_EQ(Shell::MainDatabase.name(), deep.databasePath());
    EXPECT_EQ(Shell::WorkgroupFilePath, deep.workgroupPath());
    EXPECT_EQ(w.windowTitle(), "Quorvel 3   [" + frmStart::ExtractDBName(deep.databasePath()) + "]");
}

TEST_F(ProgramStartup, AdministrationOpensModalAndItsFetchSettingTakesEffectAtOnce)
{
    ASSERT_TRUE(start());
    Shell::AutoFetchCountdown = 0;
    bool opened = false;
    ModalCloser closer([&](QWidget& modal) {
        auto* konfig = qobject_cast<frmKonfig*>(&modal);
        ASSERT_NE(konfig, nullptr);
        opened = true;
        konfig->btnTransfer_Click();
        konfig->optTransfer[0]->click();
        konfig->txtAuto->setText("15");
        konfig->btnTWeiter_Click();
    });
    w.btnKonfig->click();
    EXPECT_TRUE(opened);
    EXPECT_EQ(Shell::AutoFetchInterval, 15);
    EXPECT_TRUE(w.ATimer->isActive());
    EXPECT_NE(IniFile::getString("FormParameters", "Konfig", "", inst.iniPath()), "");
    EXPECT_TRUE(w.btnKonfig->isEnabled());
}

// "&Personal" opens the staff list in place of the main window, which comes back when the
// list closes.
TEST_F(ProgramStartup, StaffButtonOpensTheStaffList)
{
    ASSERT_TRUE(start());
    w.show();
    w.btnPersonal->click();
    QPointer<frmPersonal> list;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<frmPersonal*>(top); found && found->isVisible())
            list = found;
    ASSERT_TRUE(list);
    EXPECT_EQ(list->ParentWin, "frmStart");
    EXPECT_EQ(list->windowTitle(), "Quorvel 3-Personal");
    EXPECT_FALSE(w.isVisible());
    list->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.btnPersonal->isEnabled());
}

TEST_F(ProgramStartup, OtherUsersGetNoMaintenanceNorAdministration)
{
    ASSERT_TRUE(Workgroup::addUser(inst.workgroupPath(), "Fahrdienst", "pw"));
    ASSERT_TRUE(start("Fahrdienst", "pw"));
    EXPECT_FALSE(w.btnWartung->isEnabled());
    EXPECT_FALSE(w.btnKonfig->isEnabled());
    EXPECT_TRUE(w.btnTankdaten->isEnabled());
}

TEST_F(ProgramStartup, WrongPasswordEndsTheProgram)
{
    ScriptedPrompt prompt;
    prompt.ok("Ungültiger Name oder ungültiges Kennwort");
    EXPECT_FALSE(start("ORBA", "falsch"));
    EXPECT_FALSE(Shell::MainDatabase.isOpen());
}

TEST_F(ProgramStartup, SecondCopyIsRefused)
{
    SingleInstance running(inst.file("instance.sock"));
    ASSERT_TRUE(running.Claim());
    ScriptedPrompt prompt;
    prompt.ok("Das Programm ist bereits gestartet!");
    EXPECT_FALSE(start());
}

TEST_F(ProgramStartup, InvalidNumberInTheSettingsEndsTheStart)
{
    ini("ConnectionMode", "zwei");
    ScriptedPrompt prompt;
    prompt.ok("Fehler bei der Initialisierung, Code: Typen unverträglich");
    EXPECT_FALSE(start());
}

TEST_F(ProgramStartup, WithoutStationLinksTheFetchIsRefused)
{
    ini("ConnectionMode", "2");
    ASSERT_TRUE(start());
    EXPECT_EQ(Shell::LinkSetup.ConnectionMode, 2);
    ScriptedPrompt prompt;
    prompt.ok("Im verbindungslosen Betrieb");
    w.btnHolen_Click();
}

TEST_F(ProgramStartup, MissingDatabaseEndsTheProgramWhenNoBackupIsRestored)
{
    ASSERT_TRUE(QFile::remove(inst.databasePath()));
    ScriptedPrompt prompt;
    prompt.answer(Prompt::Answer::No, "Fehler beim Öffnen der Datenbank, Code: 3024\rWollen Sie die Sicherungskopie einlesen?");
    EXPECT_FALSE(start());
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_FALSE(QFile::exists(inst.databasePath())); // never an empty new database
}

TEST_F(ProgramStartup, DamagedDatabaseBeyondRepairEndsWithoutLosingTheFile)
{
    {
        QFile f(inst.databasePath());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // the schema pages and the first table pages become noise; the header stays
        f.seek(100);
        f.write(QByteArray(int(f.size()) - 100, '\x5a'));
    }
    ScriptedPrompt prompt;
    prompt.answer(Prompt::Answer::Yes, "Die Datenbank ist fehlerhaft. Soll sie repariert werden?");
    prompt.ok("Kein Name für Sicherungsdatei angegeben, Setzen Sie sich mit dem Systemadministrator in Verbindung");
    EXPECT_FALSE(start());
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_TRUE(QFile::exists(inst.databasePath()));
}

TEST_F(ProgramStartup, SwitchingTheDatabaseReloadsAndRemembersIt)
{
    ASSERT_TRUE(start());
    const QString second = inst.file("Filiale.MDB");
    CreateNewDatabase(second).Close();
    ini("Database_1", inst.databasePath(), "Databases");
    ini("Database_2", second, "Databases");

    QTimer chooser;
    chooser.setInterval(0);
    QObject::connect(&chooser, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<frmDBSelect*>(QApplication::activeModalWidget())) {
            dialog->lstDatabases->setCurrentIndex(1);
            dialog->btnQuit->click();
        }
    });
    chooser.start();
    w.btnDatenbank_Click();
    chooser.stop();

    EXPECT_EQ(Shell::MainDatabase.name(), second);
    EXPECT_EQ(IniFile::getString("Quorvel", "DBName", "", inst.iniPath()), second);
    EXPECT_TRUE(w.windowTitle().endsWith("Filiale]"));
    EXPECT_TRUE(w.btnTankdaten->isEnabled());
}

TEST_F(ProgramStartup, WatchdogInModeOneReallyClosesTheIdleLink)
{
    StationSimulator station;
    ASSERT_TRUE(station.isValid());
    ini("ConnectionMode", "1");
    ini("Com1", station.devicePath(), "Ports");
    ASSERT_TRUE(start());
    Shell::MainDatabase.Execute(
        "INSERT INTO Stationen (Nr, Bezeichnung, SystemID, Schnittstelle, Aktiv) VALUES (1, 'Hof', 'ABC123', 'F,1,9600,n,8,2', -1)");
    BuildInterfaceList(true);
    // as the maintenance window or a fetch leaves it: the station's link open, then idle
    ASSERT_TRUE(OpenConnection(0, nullptr));
    ASSERT_TRUE(Link::Comm(1) && Link::Comm(1)->isOpen());

    w.StartOnlineWatchdog(2);
    w.TTimer_Timer();
    w.TTimer_Timer();
    EXPECT_TRUE(Link::Comm(1)->isOpen());
    ScriptedPrompt prompt;
    prompt.ok("Zeitüberschreitung, Verbindung wurde beendet");
    w.TTimer_Timer();
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_FALSE(Link::Comm(1)->isOpen());
    EXPECT_FALSE(Link::InterfaceTable[0].IsOpen);
    UnloadLinkControls();
}

TEST_F(ProgramStartup, ClickOnTheStatusLineReachesTheRunningStationOperation)
{
    ASSERT_TRUE(start());
    Link::AbortRequested = false;
    w.show();
    QTest::mouseClick(w.lblMessage, Qt::LeftButton);
    EXPECT_TRUE(Link::AbortRequested);
    EXPECT_EQ(w.lblMessage->text(), "Abbrechen...");
    Link::AbortRequested = false;
}

// The tank list hides itself while its deliveries are open: the main window stays hidden, so
// that no second tank list can be opened, and comes back when the tank list itself closes.
TEST_F(ProgramStartup, TankListBehindItsDeliveriesKeepsTheMainWindowHidden)
{
    ASSERT_TRUE(start());
    w.show();
    w.btnLager->click();
    QPointer<frmLager> tanks = ShownWindow<frmLager>();
    ASSERT_TRUE(tanks);
    tanks->btnLieferungen->click();
    QPointer<frmLieferungen> deliveries = ShownWindow<frmLieferungen>();
    ASSERT_TRUE(deliveries);
    QCoreApplication::processEvents();
    EXPECT_FALSE(tanks->isVisible());
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.btnLager->isEnabled() && w.pnlMain->isEnabled());

    deliveries->btnQuit->click();
    SettleClosedWindows();
    EXPECT_FALSE(deliveries);
    ASSERT_TRUE(tanks);
    EXPECT_TRUE(tanks->isVisible());
    EXPECT_FALSE(w.isVisible());

    tanks->btnQuit->click();
    SettleClosedWindows();
    EXPECT_FALSE(tanks);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.pnlMain->isEnabled());
}

// The maintenance window hides itself behind each window it opens for a station; the main
// window comes back only when the maintenance window closes.
TEST_F(ProgramStartup, MaintenanceWindowBehindAServiceWindowKeepsTheMainWindowHidden)
{
    StationSimulator station;
    activeStation(station);
    ASSERT_TRUE(start());
    w.show();
    for (const char* opener : {"btnDatenabfrage", "btnSwitches", "btnProtokoll"}) {
        SCOPED_TRACE(opener);
        // asked when the window first becomes active: the station is left unlocked
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::No, "Station sperren?");
        w.btnWartung->click();
        QPointer<frmWartung> maintenance = ShownWindow<frmWartung>();
        ASSERT_TRUE(maintenance);
        maintenance->findChild<QPushButton*>(opener)->click();
        QCoreApplication::processEvents();
        EXPECT_FALSE(maintenance->isVisible());
        QWidget* inner = QApplication::activeWindow();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->parentWidget() == maintenance)
                inner = top;
        ASSERT_TRUE(inner && inner != maintenance && inner != &w);
        EXPECT_FALSE(w.isVisible());
        EXPECT_FALSE(w.pnlMain->isEnabled());

        inner->findChild<QPushButton*>("btnQuit")->click();
        SettleClosedWindows();
        ASSERT_TRUE(maintenance);
        EXPECT_TRUE(maintenance->isVisible());
        EXPECT_FALSE(w.isVisible());

        maintenance->btnQuit->click();
        SettleClosedWindows();
        EXPECT_FALSE(maintenance);
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.pnlMain->isEnabled());
        EXPECT_EQ(prompt.pending(), 0u);
    }
    UnloadLinkControls();
}

// Every button of the main window that opens a window finds the program's own window behind
// it. Message boxes on the way are closed like the modal windows.
TEST_F(ProgramStartup, EveryWindowButtonOfTheMainWindowOpensItsWindow)
{
    StationSimulator station;
    activeStation(station);
    ASSERT_TRUE(start());
    w.show();
    const std::pair<const char*, const char*> buttons[] = {
        {"btnTankdaten", "frmTankDaten"}, {"btnBerichte", "frmBericht"},   {"btnRechnungen", "frmRechnung"},
        {"btnLager", "frmLager"},         {"btnMeldestand", "frmLager"},   {"btnPersonal", "frmPersonal"},
        {"btnPTermine", "frmPersonal"},   {"btnFuhrpark", "frmFuhrpark"},  {"btnFTermine", "frmFuhrpark"},
        {"btnFIntervalle", "frmFuhrpark"}, {"btnInfo", "frmInfo"},         {"btnKonfig", "frmKonfig"},
        {"btnDatenbank", "frmDBSelect"},  {"btnWartung", "frmWartung"},
    };
    for (const auto& [name, windowClass] : buttons) {
        SCOPED_TRACE(name);
        QStringList opened;
        ModalCloser closer([&](QWidget& modal) { opened << modal.metaObject()->className(); });
        // the maintenance window asks when it first becomes active: the station stays unlocked
        ScriptedPrompt prompt;
        if (QLatin1String(name) == QLatin1String("btnWartung"))
            prompt.answer(Prompt::Answer::No, "Station sperren?");
        w.findChild<QPushButton*>(name)->click();
        QCoreApplication::processEvents();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != &w && !top->isModal()) {
                opened << top->metaObject()->className();
                top->close();
            }
        SettleClosedWindows();
        EXPECT_TRUE(opened.contains(windowClass)) << opened.join(", ").toStdString();
        EXPECT_FALSE(opened.contains("frmPlaceholder"));
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.pnlMain->isEnabled());
    }
    UnloadLinkControls();
}

namespace {

// The program itself, started on an installation as a user would start it: it gets as far as
// the login, holding the installation for as long as it runs.
class RunningCopy {
public:
    explicit RunningCopy(const QString& iniPath) : name_(SingleInstance::ServerNameForInstallation(iniPath))
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process_.setProcessEnvironment(env);
        process_.start(QStringLiteral(QUORVEL_BUILD_DIR "/quorvel"), {iniPath});
    }
    ~RunningCopy()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
            // a killed copy leaves its socket file; the tests leave no files behind
            QLocalServer::removeServer(name_);
        }
    }
    // True once the copy answers on its installation's socket; false when it ended first.
    bool waitUntilRunning()
    {
        if (!process_.waitForStarted())
            return false;
        for (int i = 0; i < 600; ++i) {
            QLocalSocket probe;
            probe.connectToServer(name_);
            if (probe.waitForConnected(100))
                return true;
            if (process_.waitForFinished(100))
                return false;
        }
        return false;
    }
    // Ends the copy as a crash would: nothing of it is cleaned up.
    void crash()
    {
        process_.kill();
        process_.waitForFinished();
    }

private:
    QString name_;
    QProcess process_;
};

} // namespace

// A second start of the same installation is refused, however its settings file is named.
TEST_F(ProgramStartup, SecondCopyOfTheSameInstallationIsRefused)
{
    RunningCopy first(inst.iniPath());
    ASSERT_TRUE(first.waitUntilRunning());
    w.Steps.instanceServerName.clear();
    for (const QString& path : {inst.iniPath(), inst.folder() + "/./Quorvel.INI"}) {
        ScriptedPrompt prompt;
        prompt.ok("Das Programm ist bereits gestartet!");
        EXPECT_FALSE(start("ORBA", "geheim", path)) << path.toStdString();
        EXPECT_EQ(prompt.pending(), 0u);
    }
    EXPECT_FALSE(Shell::MainDatabase.isOpen());
}

// The demo and a real installation run side by side.
TEST_F(ProgramStartup, CopyOfAnotherInstallationStartsBesideARunningOne)
{
    Installation other;
    ASSERT_TRUE(other.valid());
    RunningCopy first(other.iniPath());
    ASSERT_TRUE(first.waitUntilRunning());
    w.Steps.instanceServerName.clear();
    EXPECT_TRUE(start());
    EXPECT_TRUE(Shell::MainDatabase.isOpen());
}

// A copy that crashed leaves its socket behind; the next start is not refused.
TEST_F(ProgramStartup, CrashedCopyDoesNotBlockTheNextStart)
{
    {
        RunningCopy crashed(inst.iniPath());
        ASSERT_TRUE(crashed.waitUntilRunning());
        crashed.crash();
    }
    w.Steps.instanceServerName.clear();
    EXPECT_TRUE(start());
    EXPECT_TRUE(Shell::MainDatabase.isOpen());
}
