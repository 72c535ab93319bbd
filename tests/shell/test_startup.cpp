/*
 * Runs the program's start-up with its outside steps replaced by recorders, and checks which steps
 * run, in what order and with which settings. Values travel from the INI file in a scratch folder
 * through RunStartup into the Shell globals, and from there to the steps and the window. A start
 * that may not go on shows as Terminate::ProgramTerminated, with or without a message box before
 * it. Since the Shell globals outlive a test, each test looks only at values that its own start or
 * call has set.
 */
#include "platform/IniFile.h"
#include "platform/Terminate.h"
#include "shell/frmStart.h"
#include "shell/shell_state.h"
#include "shell/single_instance.h"
#include "shell/startup.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <QPushButton>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A main window whose start-up steps only record that they ran, in a scratch program folder.
class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A socket in the scratch folder keeps the claim apart from that of an installed program.
        w.Steps.instanceServerName = dir.file("instance.sock");
        // The steps read loginResult, openResult and daten only when they run, so a test can set
        // these after SetUp. A copy of Steps in another window still records into this fixture's
        // calls.
        w.Steps.login = [this] { calls.push_back("login"); return loginResult; };
        // This step records nothing and therefore does not appear in the expected order of calls.
        w.Steps.loggedInUser = [] { return QStringLiteral("ORBA"); };
        w.Steps.openDatabase = [this](const QString& path) {
            calls.push_back("open");
            openedPath = path;
            return openResult;
        };
        w.Steps.upgradeSchema = [this] { calls.push_back("upgrade"); };
        w.Steps.readInstallation = [this] {
            calls.push_back("daten");
            return daten;
        };
        w.Steps.checkDueDates = [this] { calls.push_back("due"); return DueFlags{}; };
        w.Steps.applyLinkSettings = [this](const Shell::LinkSettings&) { calls.push_back("links"); };
        w.Steps.buildInterfaceList = [this] { calls.push_back("interfaces"); };
        w.Steps.openAllConnections = [this] { calls.push_back("openAll"); };
        w.Steps.applyAutoTime = [this](const QString& mode) {
            calls.push_back("autoTime " + mode.toStdString());
        };
    }

    QString iniPath() const { return dir.file("Quorvel.INI"); }
    void ini(const QString& key, const QString& value, const QString& section = "Quorvel")
    {
        ASSERT_TRUE(IniFile::writeString(section, key, value, iniPath()));
    }
    void run(const QStringList& commandLine = {}) { RunStartup(w, commandLine, dir.path()); }
    bool ran(const std::string& step) const { return std::find(calls.begin(), calls.end(), step) != calls.end(); }

    TempDir dir;
    frmStart w;
    std::vector<std::string> calls;
    // Zero stands for success in both results; another number ends the start.
    int loginResult = 0;
    int openResult = 0;
    QString openedPath;
    InstallationData daten;
};

} // namespace

TEST_F(Startup, WithoutIniFileEverySettingTakesItsDefault)
{
    run();

    EXPECT_EQ(Shell::IniFilePath, iniPath());
    EXPECT_EQ(Shell::GlobalFontName, "Microsoft Sans Serif");
    EXPECT_EQ(Shell::HelpFile, "C:\\Programme\\Quorvel\\Quorvel.chm");
    EXPECT_EQ(Shell::DebugMode, 0);
    EXPECT_FALSE(Shell::MouseWheelEnabled);
    EXPECT_EQ(Shell::DatabasePath, "Quorvel.MDB");
    EXPECT_EQ(openedPath, "Quorvel.MDB");
    // The button for choosing a database stays hidden unless UseDatabases is set, as the next test
    // does.
    EXPECT_TRUE(w.btnDatenbank->isHidden());
    const Shell::LinkSettings& s = Shell::LinkSetup;
    EXPECT_EQ(s.MaintenanceOnlineTimeout, 900);
    EXPECT_EQ(s.AutoFuelOnlineTimeout, 900);
    EXPECT_FALSE(s.Encryption);
    EXPECT_EQ(s.WaitForResponse, 1000);
    EXPECT_EQ(s.WaitForLongResponse, 20000);
    EXPECT_EQ(s.DBTDIName, "");
    EXPECT_EQ(Shell::PincodeSize, 4);
    EXPECT_EQ(s.MsgVerbose, 0);
    EXPECT_EQ(s.ConnectionMode, 0);
    EXPECT_EQ(s.CommAttempts, 5);
    EXPECT_EQ(Shell::InstallationId, "000");
    EXPECT_EQ(Shell::SelectPersonalNr, -1);
    EXPECT_EQ(Shell::SelectFuhrparkNr, -1);
    EXPECT_EQ(w.windowTitle(), "Quorvel 3   [Quorvel]");
    // The order carries meaning: the upgrade comes before daten is read, because an older database
    // gets its OperationMode field only there. The link settings are applied before the
    // connections open.
    const std::vector<std::string> order = {"login", "open", "upgrade", "daten", "due", "links",
                                            "interfaces", "openAll", "autoTime I"};
    EXPECT_EQ(calls, order);
}

TEST_F(Startup, SettingsOfTheIniFileNamedOnTheCommandLine)
{
    // A folder of its own, so that the named file and the one beside the program can hold
    // different values.
    TempDir other;
    const QString otherIni = other.file("other.ini");
    auto put = [&](const QString& section, const QString& key, const QString& value) {
        ASSERT_TRUE(IniFile::writeString(section, key, value, otherIni));
    };
    put("Quorvel", "DBName", "C:\\Daten\\Quorvel.MDB");
    put("Quorvel", "RootDirectory", "D:\\Hilfe");
    put("Quorvel", "UseMouseWheel", "1");
    // Blanks around a number are allowed here; a word in its place would stop the start.
    put("Quorvel", "DebugMode", " 3 ");
    put("Databases", "UseDatabases", "1");
    put("Quorvel", "WaitForResponse", "2500");
    put("Quorvel", "PincodeSize", "6");
    put("Quorvel", "DBTDIName", "sicher.mdb");
    ini("DBName", "wrong.mdb"); // the file beside the program is not read

    run({other.file("other.ini")});

    EXPECT_EQ(Shell::IniFilePath, otherIni);
    EXPECT_EQ(openedPath, "C:\\Daten\\Quorvel.MDB");
    // The title shows the configured database with its path but without the extension.
    EXPECT_EQ(w.windowTitle(), "Quorvel 3   [C:\\Daten\\Quorvel]");
    EXPECT_EQ(Shell::HelpFile, "D:\\Hilfe\\Quorvel.chm");
    EXPECT_TRUE(Shell::MouseWheelEnabled);
    EXPECT_EQ(Shell::DebugMode, 3);
    EXPECT_FALSE(w.btnDatenbank->isHidden());
    EXPECT_EQ(Shell::LinkSetup.WaitForResponse, 2500);
    EXPECT_EQ(Shell::LinkSetup.DBTDIName, "sicher.mdb");
    EXPECT_EQ(Shell::PincodeSize, 6);
}

TEST(StartupIniPath, WholeCommandLineOrTheFileBesideTheProgram)
{
    struct Case { QStringList line; QString expected; };
    // The parts of the command line are joined with a blank again, because a path with blanks
    // arrives in pieces: /home/a/mein and Quorvel.ini become one name. A line of blanks counts as
    // empty. A Windows path loses its drive and is placed under the program folder, so
    // D:\x\other.ini becomes x/other.ini there.
    const Case cases[] = {
        {{}, "/opt/quorvel/Quorvel.INI"},
        {{"   "}, "/opt/quorvel/Quorvel.INI"},
        {{"/etc/q/other.ini"}, "/etc/q/other.ini"},
        {{"/home/a/mein", "Quorvel.ini"}, "/home/a/mein Quorvel.ini"},
        {{"D:\\x\\other.ini"}, "/opt/quorvel/x/other.ini"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IniPathFromCommandLine(c.line, "/opt/quorvel"), c.expected) << c.line.join('|').toStdString();
}

TEST(StartupLinkSettings, ValuesAsTheStartUpTakesThem)
{
    TempDir dir;
    // ReadLinkSettings takes its file from this global, which RunStartup would otherwise have set.
    Shell::IniFilePath = dir.file("Quorvel.INI");
    struct Case {
        const char* key;
        const char* value;
        std::function<bool(const Shell::LinkSettings&)> holds;
    };
    // Unusable values do not fail here but fall back: abc, 1-2 and 40000 all leave the timeout at
    // 900, while 1800 between blanks is taken. Encryption is on with 1, and yes leaves it off.
    const Case cases[] = {
        {"Encryption", "1", [](auto& s) { return s.Encryption; }},
        {"Encryption", "yes", [](auto& s) { return !s.Encryption; }},
        {"MsgVerbose", "1", [](auto& s) { return s.MsgVerbose == 1; }},
        {"MsgVerbose", "-1", [](auto& s) { return s.MsgVerbose == 0; }},
        {"MaintenanceOnlineTimeout", "abc", [](auto& s) { return s.MaintenanceOnlineTimeout == 900; }},
        {"MaintenanceOnlineTimeout", "40000", [](auto& s) { return s.MaintenanceOnlineTimeout == 900; }},
        {"MaintenanceOnlineTimeout", " 1800 ", [](auto& s) { return s.MaintenanceOnlineTimeout == 1800; }},
        {"AutoFuelOnlineTimeout", "1-2", [](auto& s) { return s.AutoFuelOnlineTimeout == 900; }},
        {"ConnectionMode", "2", [](auto& s) { return s.ConnectionMode == 2; }},
    };
    for (const Case& c : cases) {
        // Each case starts without a file, so that no key of the case before is still in force.
        QFile::remove(Shell::IniFilePath);
        IniFile::writeString("Quorvel", c.key, c.value, Shell::IniFilePath);
        EXPECT_TRUE(c.holds(ReadLinkSettings())) << c.key << "=" << c.value;
    }
}

TEST_F(Startup, ValueThatIsNoNumberStopsTheStart)
{
    struct Case { const char* section; const char* key; const char* value; const char* message; };
    // The wording tells how far the start had come: DebugMode and the window placement are read
    // early, the link values and PincodeSize during initialisation. A text that is no number gives
    // the type message, a number too large such as 70000 gives the overflow one. WaitForResponse
    // is strict, unlike the online timeouts, which fall back to their default.
    const Case cases[] = {
        {"Quorvel", "DebugMode", "zwei", "Fehler beim Start des Programms, Code: Typen unverträglich"},
        {"Quorvel", "DebugMode", "70000", "Fehler beim Start des Programms, Code: Überlauf"},
        {"FormParameters", "Start", "120 oben 7000 3000 0", "Fehler beim Start des Programms, Code: Typen unverträglich"},
        {"Quorvel", "WaitForResponse", "1s", "Fehler bei der Initialisierung, Code: Typen unverträglich"},
        {"Quorvel", "ConnectionMode", "eins", "Fehler bei der Initialisierung, Code: Typen unverträglich"},
        {"Quorvel", "PincodeSize", "4.5", "Fehler bei der Initialisierung, Code: Typen unverträglich"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QFile::remove(iniPath());
        ini(c.key, c.value, c.section);
        calls.clear();
        // A new window for each case. It shares the socket name with the others, so it has to be
        // gone before the next one can make its claim.
        frmStart window;
        window.Steps = w.Steps;
        ScriptedPrompt prompt;
        prompt.ok(c.message);
        EXPECT_THROW(RunStartup(window, {}, dir.path()), Terminate::ProgramTerminated);
        ASSERT_EQ(prompt.shown().size(), 1u);
        EXPECT_EQ(prompt.shown()[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(prompt.shown()[0].icon, Prompt::Icon::Critical);
        // A wrong value has to stop the start before the interfaces are set up, whichever phase
        // reads it.
        EXPECT_FALSE(ran("interfaces"));
    }
}

TEST_F(Startup, FailedLoginOrDatabaseEndsWithoutAMessageOfItsOwn)
{
    // the login and the database routines have already told the user
    loginResult = 1;
    // A failed login has to end the start before the database is touched.
    EXPECT_THROW(run(), Terminate::ProgramTerminated);
    EXPECT_FALSE(ran("open"));

    loginResult = 0;
    // Any non-zero result would serve here; the start has to end between opening and upgrading.
    openResult = 3049;
    calls.clear();
    frmStart second;
    second.Steps = w.Steps;
    second.Steps.instanceServerName = dir.file("second.sock"); // the first window still holds its own
    EXPECT_THROW(RunStartup(second, {}, dir.path()), Terminate::ProgramTerminated);
    EXPECT_TRUE(ran("open"));
    EXPECT_FALSE(ran("upgrade"));
}

TEST_F(Startup, ErrorWhileLoadingTheSystemIsReported)
{
    // Stands in for a database that cannot deliver its installation record. The exception's text
    // has to appear behind "Code: " in the message.
    w.Steps.readInstallation = []() -> InstallationData { throw StartupFailure("Kein aktueller Datensatz."); };
    ScriptedPrompt prompt;
    prompt.ok("Fehler bei der Initialisierung, Code: Kein aktueller Datensatz.");
    EXPECT_THROW(run(), Terminate::ProgramTerminated);
    // Nothing pending means that the expected message really came up.
    EXPECT_EQ(prompt.pending(), 0u);
}

TEST_F(Startup, ConnectionModeDecidesWhetherTheLinksOpen)
{
    // interface list and automatic fetch are set up in every mode; only mode 0 opens links
    for (const int mode : {0, 1, 2}) {
        ini("ConnectionMode", QString::number(mode));
        calls.clear();
        // Destroyed at the end of each pass, which frees the socket name for the next window.
        frmStart window;
        window.Steps = w.Steps;
        RunStartup(window, {}, dir.path());
        EXPECT_EQ(ran("openAll"), mode == 0) << mode;
        EXPECT_TRUE(ran("interfaces")) << mode;
        EXPECT_TRUE(ran("autoTime I")) << mode;
        EXPECT_EQ(Shell::LinkSetup.ConnectionMode, mode);
    }
}

TEST_F(Startup, RunningCopyRefusesTheSecond)
{
    // Claims the very name that the fixture's window will ask for, as a running program would.
    SingleInstance running(w.Steps.instanceServerName);
    ASSERT_TRUE(running.Claim());
    ScriptedPrompt prompt;
    prompt.ok();
    EXPECT_THROW(run(), Terminate::ProgramTerminated);
    ASSERT_EQ(prompt.shown().size(), 1u);
    EXPECT_EQ(prompt.shown()[0].text, "Das Programm ist bereits gestartet!");
    EXPECT_EQ(prompt.shown()[0].icon, Prompt::Icon::Critical);
    // The refusal comes before the login, so the user is not asked for a password in vain.
    EXPECT_FALSE(ran("login"));
}

TEST_F(Startup, StoredPlacementGivesOnlyThePosition)
{
    ini("Start", "120 240 99990 99990 2", "FormParameters");
    run();
    // The stored numbers are twips, 15 to a pixel: 120 / 15 = 8 and 240 / 15 = 16.
    EXPECT_EQ(w.pos(), QPoint(8, 16));
    EXPECT_EQ(w.size(), w.sizeHint()); // as large as its buttons need, whatever was stored
}

TEST(StartupPlacement, CentredAcrossAndAQuarterDownWhenNothingIsStored)
{
    // Half of the free width and a quarter of the free height: (15000 - 7501) / 2 = 3749.5,
    // rounded to 3750, and (12000 - 4000) / 4 = 2000.
    EXPECT_EQ(StartWindowPosition("", QSize(15000, 12000), QSize(7501, 4000)), QPoint(3750, 2000));
    // Repeated blanks between the numbers do no harm, and a negative position is kept as it is.
    EXPECT_EQ(StartWindowPosition("  -30   45 ", QSize(15000, 12000), QSize(7500, 4000)), QPoint(-30, 45));
    // A single number is neither a position nor an empty entry, so it fails instead of being
    // centred.
    EXPECT_THROW(StartWindowPosition("120", QSize(15000, 12000), QSize(7500, 4000)), StartupFailure);
}

TEST_F(Startup, InstallationIdentityAndOperationMode)
{
    struct Case { std::optional<qint64> sysId; std::optional<QString> mode; const char* id; const char* active; };
    // The identity is the last three hexadecimal digits of the SysID, filled up with zeros: 10
    // gives 00A, 4660 is 0x1234 and gives 234, 0x12345 gives 345, and a missing one gives 000.
    // Only ATM in capitals becomes an active mode, which matches the schema upgrade.
    const Case cases[] = {
        {10, std::nullopt, "00A", ""},
        {4660, QString("ATM"), "234", "ATM"},
        {std::nullopt, QString("atm"), "000", ""},
        {0x12345, QString(), "345", ""},
    };
    for (const Case& c : cases) {
        daten = {c.sysId, c.mode};
        // Called directly, without the INI file, the login or the socket. The same window serves
        // all cases, so the caption emptied by the ATM case has to come back in the next one.
        ASSERT_TRUE(w.LoadIngredients("Quorvel.MDB"));
        EXPECT_EQ(Shell::InstallationId, c.id);
        EXPECT_EQ(Shell::ActiveOperationMode, c.active);
        // service intervals mean nothing in bank-card mode
        EXPECT_EQ(w.btnFIntervalle->text().isEmpty(), Shell::ActiveOperationMode == "ATM");
    }
}
