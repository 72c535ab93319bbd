// The fetch over simulated stations, with an import that only takes the fuel-data file in.
#include "fetch_fixture.h"
#include "app/wiring.h"
#include "link/frmSend.h"
#include "platform/JetError.h"
#include "shell/frmStart.h"
#include "shell/startup.h"
#include "support/ScriptedPrompt.h"
#include "shell/shell_state.h"

#include <QDir>
#include <QScopeGuard>
#include <QTimer>

namespace {
// What one call of the import was handed. The lines are read during the call, so they show the
// file as the import found it.
struct ImportCall {
    QString path;
    QString status;
    qint32 station;
    QStringList lines;
};
} // namespace

class Fetching : public FetchTest {
protected:
    void SetUp() override
    {
        // Has to come first: it saves the import that TearDown restores. The other way round it
        // would save the lambda below, which holds a pointer to this test object and would outlive
        // it.
        FetchTest::SetUp();
        Link::ImportFuelData = [this](jet::Database&, const QString& path, const QString& status, qint16 append, qint32 nr,
                                      const std::function<void(const QString&)>& log) {
            // The fetch is expected to pass 1 on every call.
            EXPECT_EQ(append, 1);
            QFile f(path);
            // The records must be on disk by the time the import is called, or the lines kept here
            // would be short.
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            QString text = Cp1252::decode(f.readAll());
            QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            imports.push_back({path, status, nr, lines});
            // Leaves a mark in the fetch's log through the function it passed, so tests can see
            // where in the sequence the import ran.
            log(QStringLiteral("Verlassen der Prozedur"));
            return importSucceeds;
        };
    }
    std::vector<ImportCall> imports;
    // What the replaced import returns; false tells the fetch that the records were not booked.
    bool importSucceeds = true;
};

TEST_F(Fetching, OnlyTheStationWithRecordsIsReadImportedAndCleared)
{
    const QStringList held = {record(17, 1), record(18, 2)};
    // Station 1 holds nothing, so it should be asked for its count and then left alone.
    stations[1].terminal().records = {held.begin(), held.end()};
    openBoth();
    FetchFuelData(Shell::MainDatabase, &label);

    // A data file is made just for a station that has records.
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("Quorvel_1.tnk"))));
    const QString file = dir.file(QStringLiteral("Quorvel_2.tnk"));
    EXPECT_EQ(fileLines(QStringLiteral("Quorvel_2.tnk")), (QStringList{lineOf(held[0]), lineOf(held[1])}));
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].path, file);
    // The status is "System" followed by the short name, which the hook gives as "Sued" for index
    // 1.
    EXPECT_EQ(imports[0].status, QStringLiteral("SystemSued"));
    EXPECT_EQ(imports[0].station, 2);

    QStringList log = logLines();
    ASSERT_FALSE(log.isEmpty());
    // Checked by its beginning and taken off, as the date after it differs from run to run.
    EXPECT_TRUE(log.takeFirst().startsWith(QStringLiteral("Importdatum: ")));
    // The order is the point: the data file is opened before the lock, and the records are deleted
    // in the station after the import has returned.
    EXPECT_EQ(log, (QStringList{QStringLiteral("Datei ") + file + QStringLiteral(" öffnen."),
                                QStringLiteral("Station 2 sperren."), lineOf(held[0]), lineOf(held[1]),
                                QStringLiteral("Import der Tankdaten."), QStringLiteral("Verlassen der Prozedur"),
                                QStringLiteral("Löschen der Daten im Gerät."), QStringLiteral("Gerät entsperren."),
                                QStringLiteral("Datei schliessen.")}));
    EXPECT_EQ(received(0), QStringList{QStringLiteral("J0")});
    EXPECT_EQ(received(1), (QStringList{QStringLiteral("J0"), QStringLiteral("X1"), QStringLiteral("R0000"),
                                        QStringLiteral("R0001"), QStringLiteral("I"), QStringLiteral("X2")}));
    EXPECT_TRUE(stations[1].terminal().records.empty());
    EXPECT_FALSE(stations[1].terminal().locked);
}

// The files named in the settings without a folder belong to the installation: they land
// beside the INI file, not in the folder the program happened to be started from.
TEST_F(Fetching, RelativeFileNamesLandBesideTheIniFile)
{
    setIni(QStringLiteral("Quorvel"), QStringLiteral("Fueldatafile"), QStringLiteral("Quorvel.tnk"));
    // The setting has a backslash as its folder separator; the log is looked up below with a
    // forward slash.
    setIni(QStringLiteral("Quorvel"), QStringLiteral("LogFileName"), QStringLiteral("Protokoll\\Quorvel.log"));
    // The log's folder has to exist beforehand, since a log file in a missing folder ends the
    // fetch.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Protokoll")));
    TempDir startedFrom;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(startedFrom.path()));
    // Runs even when an ASSERT leaves the test early. Being declared after startedFrom it also
    // runs before that folder is destroyed, so the process is no longer in it by then.
    const auto back = qScopeGuard([&] { QDir::setCurrent(previous); });
    stations[1].terminal().records = {record(17, 1)};
    openBoth();
    FetchFuelData(Shell::MainDatabase, &label);

    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].path, dir.file(QStringLiteral("Quorvel_2.tnk")));
    EXPECT_EQ(fileLines(QStringLiteral("Quorvel_2.tnk")), QStringList{lineOf(record(17, 1))});
    EXPECT_TRUE(fileLines(QStringLiteral("Protokoll/Quorvel.log")).value(0).startsWith(QStringLiteral("Importdatum: ")));
    // An empty folder proves that neither file was created relative to the current directory.
    EXPECT_TRUE(QDir(startedFrom.path()).isEmpty());
}

// What the fetch does to the window it runs in and to the transfer monitor, as a reporter
// sees it: the monitor shows the lock and then each record as it came, the status panel is
// up and the automatic fetch stopped while the station is read; afterwards all is back.
TEST_F(Fetching, TheWindowAndTheMonitorSeeTheStationRead)
{
    stations[0].terminal().records = {record(17, 1), record(17, 2)};
    openBoth();
    // Set as if an automatic fetch were pending, so that the fetch has something to stop.
    label.autoFetchTimer = true;
    // Each of these starts with the opposite of what is expected, so the test also fails when the
    // import is not reached.
    bool panelDuringImport = false;
    bool timerDuringImport = true;
    bool monitorDuringImport = false;
    QString shownDuringImport;
    // Kept and called at the end of the new function, so that the calls are still recorded in
    // imports.
    auto inner = Link::ImportFuelData;
    Link::ImportFuelData = [&](jet::Database& db, const QString& p, const QString& s, qint16 a, qint32 n,
                               const std::function<void(const QString&)>& log) {
        // The import runs between reading and unlocking, which makes it the place to look at the
        // state in the middle of a fetch.
        panelDuringImport = label.fetchPanel;
        timerDuringImport = label.autoFetchTimer;
        monitorDuringImport = monitor.isVisible();
        shownDuringImport = monitor.text();
        return inner(db, p, s, a, n, log);
    };
    FetchFuelData(Shell::MainDatabase, &label);
    EXPECT_TRUE(panelDuringImport);
    EXPECT_FALSE(timerDuringImport);
    EXPECT_TRUE(monitorDuringImport);
    // The lock command appears with CR LF, although the station insists on LF CR for X1. Neither
    // J0 nor the R commands are shown, just the records that came back for them.
    EXPECT_EQ(shownDuringImport, frame(QStringLiteral("AAA001"), QStringLiteral("X1")) + record(17, 1)
                                     + QStringLiteral("\r\n") + record(17, 2) + QStringLiteral("\r\n"));
    EXPECT_FALSE(label.fetchPanel);
    EXPECT_FALSE(label.autoFetchTimer); // no automatic fetch is set
    EXPECT_FALSE(label.watchdog);
    EXPECT_FALSE(monitor.isVisible());
    EXPECT_EQ(imports.size(), 1u);
}

// Without a dot the number goes to the end, and it is not padded. A dot in a folder name does not
// count: C:\a.b\TANK becomes C:\a.b\TANK_5.
TEST(FetchFileNames, StationNumberGoesBeforeTheFirstDot)
{
    EXPECT_EQ(StationDataFileName(QStringLiteral("Quorvel.tnk"), 1), QStringLiteral("Quorvel_1.tnk"));
    EXPECT_EQ(StationDataFileName(QStringLiteral("Quorvel.tnk"), 12), QStringLiteral("Quorvel_12.tnk"));
    EXPECT_EQ(StationDataFileName(QStringLiteral("D:\\TANK"), 5), QStringLiteral("D:\\TANK_5"));
    EXPECT_EQ(StationDataFileName(QStringLiteral("C:\\a.b\\TANK"), 5), QStringLiteral("C:\\a.b\\TANK_5"));
}

TEST_F(Fetching, AlreadyLockedStationIsReadAsWell)
{
    stations[0].terminal().records = {record(17, 1)};
    // A station can be locked before the fetch begins; X1 is then no obstacle, and the records are
    // read, imported and cleared as usual.
    stations[0].terminal().locked = true;
    openBoth();
    FetchFuelData(Shell::MainDatabase, &label);
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].lines, QStringList{lineOf(record(17, 1))});
    EXPECT_TRUE(stations[0].terminal().records.empty());
}

// Whatever goes wrong after the lock, the station is unlocked and keeps the records that
// were not booked.
TEST_F(Fetching, StationKeepsItsRecordsWhenTheyAreNotBooked)
{
    // One way for a fetch to go wrong: arrange sets it up once the links are open, boxes lists the
    // expected prompts in the order they appear with the answer to give, and lastLogBeforeUnlock
    // is the log line just ahead of the unlock.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString lastLogBeforeUnlock;
        std::vector<std::pair<Prompt::Answer, QString>> boxes;
    };
    const std::vector<Case> cases = {
        {"import fails", [this] { importSucceeds = false; }, QStringLiteral("Verlassen der Prozedur"), {}},
        {"bare acknowledgement instead of a record",
         [this] { stations[0].queueFaultOn(QStringLiteral("R0001"), SimFault::BareAck); },
         QStringLiteral("Keine Verbindung."), {}},
        {"user stops at a wrong reply",
         [this] { stations[0].queueFaultOn(QStringLiteral("R0001"), SimFault::WrongAddress); },
         QStringLiteral("Fehler beim Import, s1 = I"),
         {{Prompt::Answer::No, QStringLiteral("Soll die Tankung übersprungen")}}},
        {"station in use", [this] { stations[0].terminal().busy = true; },
         QStringLiteral("Station in Verwendung."),
         {{Prompt::Answer::Ok, QStringLiteral("Station in Verwendung, die Tankdaten können jetzt nicht abgeholt")}}},
        {"clear not confirmed",
         [this] { stations[0].queueFaultOn(QStringLiteral("I"), SimFault::NoReply, Link::CommAttempts); },
         QStringLiteral("Daten im Gerät nicht gelöscht."),
         {{Prompt::Answer::Ok, QStringLiteral("Keine Antwort vom Ziel")},
          {Prompt::Answer::Ok, QStringLiteral("Die Tankdaten konnten im Gerät nicht gelöscht werden")}}},
        // a whole reply with the letter "1": the station is not locked or in use after all
        {"station refuses a record",
         [this] {
             // The letter is followed by as many zeros as a standard record is long, so the reply
             // has its full length and the letter decides.
             stations[0].terminal().refusals[QStringLiteral("R0001")] =
                 QStringLiteral("1") + QString(kStandardRecordLength, QLatin1Char('0'));
         },
         QStringLiteral("Station nicht gesperrt oder in Verwendung."),
         {{Prompt::Answer::Ok, QStringLiteral("Station nicht gesperrt oder Gerät in Benutzung, Datentransfer derzeit "
                                              "nicht möglich")}}},
        // "1" is a reply the clear command may give, but only "0" means the records are gone
        {"clear refused", [this] { stations[0].terminal().refusals[QStringLiteral("I")] = QStringLiteral("1"); },
         QStringLiteral("Daten im Gerät nicht gelöscht."),
         {{Prompt::Answer::Ok, QStringLiteral("Die Tankdaten konnten im Gerät nicht gelöscht werden")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case fresh link state. TearDown has to go first: a second SetUp straight
        // after the first would save the replaced hooks as the ones to restore. The test
        // framework's own SetUp and TearDown keep the pairs complete.
        TearDown();
        SetUp();
        const std::vector<QString> held = {record(17, 1), record(17, 2), record(17, 3)};
        // Three records, with the faults on R0001: the first has already been read when things go
        // wrong, and it must stay in the station too.
        stations[0].terminal().records = held;
        // The simulators and importSucceeds are members of the test object and outlive TearDown,
        // so what an earlier case arranged is undone by hand. The imports list is not emptied and
        // grows over the cases.
        stations[0].terminal().busy = false;
        stations[0].terminal().refusals.clear();
        importSucceeds = true;
        openBoth();
        // After openBoth, so that the fault meets the fetch and not the opening of the links.
        c.arrange();
        ScriptedPrompt prompt;
        for (const auto& [answer, text] : c.boxes)
            prompt.answer(answer, text);
        FetchFuelData(Shell::MainDatabase, &label);
        EXPECT_EQ(prompt.pending(), 0u);

        // Compares content and order, so a partly cleared station would fail as well.
        EXPECT_EQ(stations[0].terminal().records, held);
        EXPECT_FALSE(stations[0].terminal().locked);
        EXPECT_EQ(received(0).last(), QStringLiteral("X2"));
        const QStringList log = logLines();
        // Stops here on a short log, for which the position computed below would be negative.
        ASSERT_GE(log.size(), 3);
        EXPECT_EQ(log.mid(log.size() - 3),
                  (QStringList{c.lastLogBeforeUnlock, QStringLiteral("Gerät entsperren."),
                               QStringLiteral("Datei schliessen.")}));
        // Chosen by the case name: the cases starting with "clear " do get as far as the deletion,
        // and the others must not even log it. A renamed case changes what is checked.
        if (!QString(c.name).startsWith(QLatin1String("clear "))) {
            EXPECT_FALSE(log.contains(QStringLiteral("Löschen der Daten im Gerät.")));
        }
    }
}

// A fuel-data file that cannot be created: the station is neither locked nor read.
TEST_F(Fetching, DataFileThatCannotBeCreated)
{
    // The folder does not exist, which is what error code 76 in the box stands for.
    setIni(QStringLiteral("Quorvel"), QStringLiteral("Fueldatafile"), dir.file(QStringLiteral("nirgends/Quorvel.tnk")));
    const QString file = dir.file(QStringLiteral("nirgends/Quorvel_1.tnk"));
    stations[0].terminal().records = {record(17, 1)};
    openBoth();
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Fehler beim Öffnen der Datei '") + file + QStringLiteral("' zum Schreiben\rCode: 76"));
    FetchFuelData(Shell::MainDatabase, &label);
    EXPECT_EQ(prompt.pending(), 0u);
    // The file is opened before the lock, so a failure here leaves nothing to unlock.
    EXPECT_EQ(received(0), QStringList{QStringLiteral("J0")});
    EXPECT_TRUE(imports.empty());
    EXPECT_EQ(stations[0].terminal().records.size(), 1u);
    // The log ends with the attempt to open; no closing line follows for a file that was not
    // opened.
    EXPECT_EQ(logLines().last(), QStringLiteral("Datei ") + file + QStringLiteral(" öffnen."));
}

// The records are booked and cleared; only the unlock stays unconfirmed, and says so.
TEST_F(Fetching, UnlockThatIsNotConfirmed)
{
    stations[0].terminal().records = {record(17, 1)};
    // Silent for every attempt, so that retries do not help.
    stations[0].queueFaultOn(QStringLiteral("X2"), SimFault::NoReply, Link::CommAttempts);
    openBoth();
    ScriptedPrompt prompt;
    // The first box comes from the unanswered command, the second from the fetch that draws the
    // conclusion.
    prompt.ok(QStringLiteral("Keine Antwort vom Ziel"));
    prompt.ok(QStringLiteral("Station konnte nicht entsperrt werden"));
    FetchFuelData(Shell::MainDatabase, &label);
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(imports.size(), 1u);
    // The clear command precedes the unlock, so it has taken effect by the time X2 fails.
    EXPECT_TRUE(stations[0].terminal().records.empty());
    const QStringList log = logLines();
    ASSERT_GE(log.size(), 3);
    // The failed unlock adds its own line but does not keep the data file from being closed.
    EXPECT_EQ(log.mid(log.size() - 3), (QStringList{QStringLiteral("Gerät entsperren."),
                                                    QStringLiteral("Gerät kann nicht entsperrt werden."),
                                                    QStringLiteral("Datei schliessen.")}));
}

TEST_F(Fetching, SkippedRecordsAreCountedOverAllStations)
{
    stations[0].terminal().records = {record(17, 1), record(17, 2), record(17, 3)};
    stations[1].terminal().records = {record(18, 1), record(18, 2)};
    // Two bad replies at station 1 and one at station 2, which makes the 3 of the summary.
    stations[0].queueFaultOn(QStringLiteral("R0000"), SimFault::WrongAddress);
    stations[0].queueFaultOn(QStringLiteral("R0002"), SimFault::WrongAddress);
    stations[1].queueFaultOn(QStringLiteral("R0001"), SimFault::WrongAddress);
    openBoth();
    ScriptedPrompt prompt;
    for (int i = 0; i < 3; ++i)
        prompt.answer(Prompt::Answer::Yes, QStringLiteral("Soll die Tankung übersprungen"));
    // One box for both stations together, after the last of the three questions.
    prompt.ok(QStringLiteral("Beim Import der Tankungen sind 3 Tankungen übersprungen worden."));
    FetchFuelData(Shell::MainDatabase, &label);
    EXPECT_EQ(prompt.pending(), 0u);
    ASSERT_EQ(imports.size(), 2u);
    // Of records 0, 1 and 2 just the middle one arrived properly; the import still runs with what
    // is left.
    EXPECT_EQ(imports[0].lines, QStringList{lineOf(record(17, 2))});
    EXPECT_EQ(imports[1].lines, QStringList{lineOf(record(18, 1))});
    // Each skipped record leaves one such line in the log.
    EXPECT_EQ(logLines().count(QStringLiteral("Leerzeile")), 3);
}

TEST_F(Fetching, LogFileThatCannotBeOpened)
{
    setIni(QStringLiteral("Quorvel"), QStringLiteral("LogFileName"), dir.file(QStringLiteral("nirgends/Quorvel.log")));
    stations[0].terminal().records = {record(17, 1)};
    openBoth();
    ScriptedPrompt prompt;
    // The error itself is reported first, then its consequence for the fetch.
    prompt.ok(QStringLiteral("Fehler beim Öffnen der Logdatei\rCode: 76"));
    prompt.ok(QStringLiteral("Die Logdatei kann nicht geöffnet werden"));
    FetchFuelData(Shell::MainDatabase, &label);
    // The log is opened before the first command goes out, so without it no station is touched,
    // not even with J0.
    EXPECT_TRUE(stations[0].commands().isEmpty());
}

TEST_F(Fetching, FleetSettingThatIsNoNumber)
{
    // Text where a number is expected gives error 13, a type mismatch.
    setIni(QStringLiteral("Quorvel"), QStringLiteral("FleetSyncronisation"), QStringLiteral("ja"));
    stations[0].terminal().records = {record(17, 1)};
    openBoth();
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Fehler beim Lesen der Tankdaten\rCode: 13"));
    FetchFuelData(Shell::MainDatabase, &label);
    // The setting is read before the stations are asked, so the error leaves them as they were.
    EXPECT_TRUE(stations[0].commands().isEmpty());
    // The error path has to release the link, or the next transfer would find it busy.
    EXPECT_FALSE(Link::CommBusy);
}

TEST_F(Fetching, RaisedOdometersGoToAllStationsAfterTheLast)
{
    setIni(QStringLiteral("Quorvel"), QStringLiteral("FleetSyncronisation"), QStringLiteral("1"));
    stations[0].terminal().records = {record(17, 1)};
    for (auto& s : stations)
        s.terminal().vehicleOdometers = {{QStringLiteral("000111F3"), 0}};
    Link::ImportFuelData = [](jet::Database&, const QString&, const QString&, qint16, qint32, const std::function<void(const QString&)>&) {
        // The entry is made just when the fetch has turned the INI setting into this flag, so the
        // F5 below also proves that the setting was read.
        if (Link::FleetSyncEnabled)
            AddFleetSyncEntry(17, 4711);
        return true;
    };
    openBoth();
    FetchFuelData(Shell::MainDatabase, &label);
    // Station 2 has no records: the first J0 is the fetch asking for its count, the second opens
    // the synchronisation. The odometer 4711 is 00001267 in the frame.
    EXPECT_EQ(received(1), (QStringList{QStringLiteral("J0"), QStringLiteral("J0"), QStringLiteral("F5000111F30000126700"),
                                        QStringLiteral("X7")}));
    // The synchronisation is logged last, so the log file stays open until it is over.
    const QStringList log = logLines();
    EXPECT_EQ(log.mid(log.size() - 2), (QStringList{QStringLiteral("Fuhrparksynchronisation gestartet."),
                                                    QStringLiteral("Fuhrparksynchronisation beendet.")}));
}

TEST_F(Fetching, MainWindowShowsTheStatusPanelWhileFetching)
{
    frmStart window;
    BindFetchToMainWindow(window);
    Shell::AutoFetchInterval = 5;
    // Differs from the interval, so that the 5 found afterwards shows the countdown was set anew.
    Shell::AutoFetchCountdown = 2;
    stations[0].terminal().records = {record(17, 1)};
    openBoth();
    // Away from the origin, so that the monitor's position below cannot match by chance.
    window.move(120, 80);
    const frmSend* transferMonitor = window.findChild<frmSend*>(QStringLiteral("frmSend"));
    ASSERT_NE(transferMonitor, nullptr);
    bool panelsDuringImport = false;
    QPoint monitorAt;
    QString monitorText;
    auto inner = Link::ImportFuelData;
    Link::ImportFuelData = [&](jet::Database& db, const QString& p, const QString& s, qint16 a, qint32 n,
                               const std::function<void(const QString&)>& log) {
        // isHidden asks whether a panel was itself hidden. isVisible would also require the main
        // window to be on screen, and this test does not show it; the transfer monitor is a window
        // of its own and can be asked directly.
        panelsDuringImport = window.pnlMain->isHidden() && !window.pnlMessage->isHidden()
                             && !window.ATimer->isActive() && transferMonitor->isVisible();
        monitorAt = transferMonitor->pos();
        monitorText = MonitorText(transferMonitor->Text1);
        return inner(db, p, s, a, n, log);
    };
    // Goes through the button's handler, so the binding of the fetch to the window is tested along
    // with it.
    window.btnHolen_Click();
    EXPECT_TRUE(panelsDuringImport);
    // the transfer monitor sits at the main window's left edge, right below it, and shows
    // each record as it came
    EXPECT_EQ(monitorAt, QPoint(window.x(), window.y() + window.frameGeometry().height()));
    EXPECT_TRUE(monitorText.contains(record(17, 1))) << monitorText.toStdString();
    EXPECT_FALSE(window.pnlMain->isHidden());
    EXPECT_TRUE(window.pnlMessage->isHidden());
    EXPECT_TRUE(window.ATimer->isActive());
    EXPECT_EQ(Shell::AutoFetchCountdown, 5);
    EXPECT_EQ(imports.size(), 1u);
    // These two are global and no TearDown resets them; left as they are, a later test would start
    // with an automatic fetch set.
    Shell::AutoFetchInterval = 0;
    Shell::AutoFetchCountdown = 0;
}

TEST_F(Fetching, AutoTimeSetting)
{
    frmStart window;
    BindFetchToMainWindow(window);
    openBoth();
    stations[0].terminal().records = {record(17, 1)};

    setIni(QStringLiteral("Quorvel"), QStringLiteral("AutoTime"), QStringLiteral("5"));
    Shell::AutoFetchCountdown = 2;
    // With an empty argument the setting is taken over and the timer started, but the running
    // countdown keeps its 2 and no fetch begins.
    window.Steps.applyAutoTime(QString());
    EXPECT_EQ(Shell::AutoFetchInterval, 5);
    EXPECT_EQ(Shell::AutoFetchCountdown, 2);
    EXPECT_TRUE(window.ATimer->isActive());

    setIni(QStringLiteral("Quorvel"), QStringLiteral("AutoTime"), QStringLiteral("1"));
    // In this connection mode the interval of 1 is not taken over: it drops to 0, the timer stops,
    // and "I" does not start a fetch.
    Shell::LinkSetup.ConnectionMode = 1;
    window.Steps.applyAutoTime(QStringLiteral("I"));
    Shell::LinkSetup.ConnectionMode = 0;
    EXPECT_EQ(Shell::AutoFetchInterval, 0);
    EXPECT_FALSE(window.ATimer->isActive());
    // Covers both calls so far: neither has sent a command.
    EXPECT_TRUE(stations[0].commands().isEmpty());

    // Same setting and same argument, but with connection mode 0 the fetch runs at once.
    window.Steps.applyAutoTime(QStringLiteral("I"));
    EXPECT_EQ(imports.size(), 1u);

    setIni(QStringLiteral("Quorvel"), QStringLiteral("AutoTime"), QStringLiteral("zehn"));
    // A word instead of a number is not ignored but thrown as a startup failure.
    EXPECT_THROW(ApplyAutoTime(Shell::MainDatabase, QString(), &label), StartupFailure);
}

// A count that does not fit the station's 16-bit record counter: the station is skipped,
// neither locked nor read, and keeps its records.
TEST_F(Fetching, CountAboveTheRecordCounterSkipsTheStation)
{
    // The first count that does not fit: a signed 16-bit number ends at 32767.
    stations[0].terminal().records.assign(32768, record(17, 1));
    stations[1].terminal().records = {record(18, 1)};
    openBoth();
    ScriptedPrompt prompt;
    FetchFuelData(Shell::MainDatabase, &label);
    // The station is passed over without a box, so the test has to look at the commands and files
    // to notice it.
    EXPECT_TRUE(prompt.shown().empty());
    EXPECT_EQ(received(0), QStringList{QStringLiteral("J0")});
    EXPECT_EQ(stations[0].terminal().records.size(), 32768u);
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("Quorvel_1.tnk"))));
    // Station 2 is fetched as usual, so one oversized count does not end the round.
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].station, 2);
}

// An error nobody expected while a station is locked: the fetch ends with its number, and
// the station is unlocked all the same and keeps its records; the stations after it are not
// visited, and neither the synchronisation nor the skipped count follows.
TEST_F(Fetching, AnUnexpectedErrorStillUnlocksTheLockedStation)
{
    frmStart window;
    BindFetchToMainWindow(window);
    Shell::AutoFetchInterval = 5;
    // Synchronisation, a skipped record and a filled second station are all prepared on purpose:
    // each would leave a trace if the fetch went on after the error.
    setIni(QStringLiteral("Quorvel"), QStringLiteral("FleetSyncronisation"), QStringLiteral("1"));
    stations[0].terminal().records = {record(17, 1), record(17, 2)};
    stations[1].terminal().records = {record(18, 1)};
    stations[0].queueFaultOn(QStringLiteral("R0000"), SimFault::WrongAddress);
    Link::ImportFuelData = [](jet::Database&, const QString&, const QString&, qint16, qint32, const std::function<void(const QString&)>&)
        -> bool {
        // Queued without looking at the flag, so that there is something to send should the
        // synchronisation run.
        AddFleetSyncEntry(17, 4711);
        // Thrown out of the import, in contrast to returning false, which the fetch handles as an
        // ordinary outcome.
        throw jet::Error(3051, QStringLiteral("Datei gesperrt"));
    };
    openBoth();
    ScriptedPrompt prompt;
    prompt.answer(Prompt::Answer::Yes, QStringLiteral("Soll die Tankung übersprungen"));
    // The number of the thrown error ends up in the box; its text does not have to. No box with
    // the skipped count is scripted after it.
    prompt.ok(QStringLiteral("Fehler beim Lesen der Tankdaten\rCode: 3051"));
    window.btnHolen_Click();
    EXPECT_EQ(prompt.pending(), 0u);

    const QStringList first = received(0);
    ASSERT_FALSE(first.isEmpty());
    // The unlock is the last command, so no F5 or X7 followed it.
    EXPECT_EQ(first.last(), QStringLiteral("X2"));
    EXPECT_TRUE(first.contains(QStringLiteral("R0001")));
    EXPECT_FALSE(first.contains(QStringLiteral("I")));
    EXPECT_TRUE(received(1).isEmpty());
    EXPECT_FALSE(stations[0].terminal().locked);
    EXPECT_EQ(stations[0].terminal().records.size(), 2u);
    EXPECT_EQ(stations[1].terminal().records.size(), 1u);
    // The unlock on this path is not logged, unlike in a fetch that ends normally.
    EXPECT_EQ(logLines().last(), QStringLiteral("Import der Tankdaten."));
    // Both files use fixed numbers, and the error path has to close them as well.
    EXPECT_FALSE(FileIsOpen(Link::kLogFileNumber));
    EXPECT_FALSE(FileIsOpen(Link::kDataFileNumber));
    EXPECT_FALSE(Link::CommBusy);
    const frmSend* transferMonitor = window.findChild<frmSend*>(QStringLiteral("frmSend"));
    ASSERT_NE(transferMonitor, nullptr);
    EXPECT_FALSE(transferMonitor->isVisible());
    EXPECT_FALSE(window.pnlMain->isHidden());
    EXPECT_TRUE(window.pnlMessage->isHidden());
    // The automatic fetch goes on in spite of the error.
    EXPECT_TRUE(window.ATimer->isActive());
    Shell::AutoFetchInterval = 0;
    Shell::AutoFetchCountdown = 0;
}

// The minute tick of the main window runs the same fetch as the button once the countdown
// of the automatic fetch runs out, and the fetch re-arms it with the full countdown.
TEST_F(Fetching, TheMinuteTickFetchesWhenTheCountdownRunsOut)
{
    frmStart window;
    BindFetchToMainWindow(window);
    Shell::AutoFetchInterval = 3;
    // One tick away from running out, so a single call below is enough.
    Shell::AutoFetchCountdown = 1;
    stations[0].terminal().records = {record(17, 1)};
    openBoth();
    // The handler is called directly, so the test does not wait for a real minute.
    window.ATimer_Timer();
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].lines, QStringList{lineOf(record(17, 1))});
    EXPECT_TRUE(stations[0].terminal().records.empty());
    // Back to the interval of 3 and not left at 0, so the next automatic fetch is three ticks
    // away.
    EXPECT_EQ(Shell::AutoFetchCountdown, 3);
    EXPECT_TRUE(window.ATimer->isActive());
    EXPECT_FALSE(window.pnlMain->isHidden());
    Shell::AutoFetchInterval = 0;
    Shell::AutoFetchCountdown = 0;
}
