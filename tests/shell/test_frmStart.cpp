/*
 * Drives a frmStart through its clicks, timers and dialogs without a station or a real database.
 * The window reaches the outside through Steps, Hooks and window factories, and the tests put
 * lambdas there that count calls or record their order. The rest of the state is in the Shell
 * globals and an INI file in a temporary directory, both set anew for each fixture test. Modal
 * dialogs block the click that opens them, so a ModalCloser or ScriptedPrompt has to exist before
 * that click. Timer handlers are called directly, so no test waits for real minutes.
 */
#include "platform/IniFile.h"
#include "platform/Terminate.h"
#include "shell/frmDBSelect.h"
#include "shell/frmStart.h"
#include "shell/ini_access.h"
#include "shell/shell_state.h"
#include "support/ModalCloser.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class MainWindow : public ::testing::Test {
protected:
    // The window is a member and is therefore built before this runs: its constructor still sees
    // the globals as the previous test left them. A setting that has to be in force during
    // construction needs a window of its own, created inside the test.
    void SetUp() override
    {
        // Placements and database entries written by a test land in its own temporary directory,
        // so one test can't read what another has stored.
        Shell::IniFilePath = dir.file("Quorvel.INI");
        Shell::LinkSetup = {};
        Shell::ActiveOperationMode.clear();
        Shell::AutoFetchInterval = 0;
        Shell::AutoFetchCountdown = 0;
        Shell::OnlineSeconds = 0;
        Shell::OnlineTimeout = 0;
        // A test that puts its own lambda here has to raise the counter itself, as FetchButton
        // does.
        w.Hooks.fetchFuelData = [this] { ++fetches; };
    }

    // Yields null for an unknown name. The first test asserts on that for every name; the other
    // callers use the pointer unchecked.
    QPushButton* button(const char* name) { return w.findChild<QPushButton*>(QString::fromLatin1(name)); }
    // In Qt a disabled parent disables its children too, so the state of the panel stands for the
    // buttons on it.
    bool buttonsEnabled() const { return w.pnlMain->isEnabled(); }

    // The clock of the main window's timers: a tick is delivered only while its timer runs.
    void minutes(int n)
    {
        // The timer is asked before every tick and not once for the loop: if a handler stops its
        // timer at the third tick, the remaining ones are dropped, as they would be with the real
        // timer.
        for (int i = 0; i < n; ++i)
            if (w.ATimer->isActive())
                w.ATimer_Timer();
    }
    void seconds(int n)
    {
        for (int i = 0; i < n; ++i)
            if (w.TTimer->isActive())
                w.TTimer_Timer();
    }

    // Members are destroyed in reverse order. With the directory declared before the window, it
    // still exists while the window is taken down.
    TempDir dir;
    frmStart w;
    int fetches = 0;
};

} // namespace

TEST_F(MainWindow, ButtonsCarryTheirNamesAndCaptionsAndAreNotCut)
{
    // The order matters: the first fifteen entries are the button grid read row by row, and the
    // position checks below calculate with the index. btnDatenbank has to stay last, outside the
    // grid.
    const std::pair<const char*, const char*> expected[] = {
        {"btnQuit", "&Ende"}, {"btnBerichte", "&Berichte"}, {"btnLager", "&Lager"},
        {"btnPersonal", "&Personal"}, {"btnFuhrpark", "&Fuhrpark"}, {"btnTankdaten", "&Tankdaten"},
        {"btnRechnungen", "&Rechnungen"}, {"btnMeldestand", "&Meldestand"},
        {"btnPTermine", "Personal Termine"}, {"btnFTermine", "Fuhrpark Termine"},
        {"btnHolen", "Tankdaten &Holen"}, {"btnInfo", "&Info"}, {"btnKonfig", "&Verwaltung"},
        {"btnWartung", "&Wartung"}, {"btnFIntervalle", "Fuhrpark Intervalle"},
        {"btnDatenbank", "&Datenbank"},
    };
    w.show();
    // Lets the pending layout work finish, otherwise the sizes and positions below would be those
    // from before the window was laid out.
    QCoreApplication::processEvents();
    for (const auto& [name, caption] : expected) {
        QPushButton* b = button(name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->text(), QString::fromUtf8(caption)) << name;
        if (!b->isHidden()) {
            EXPECT_GE(b->width(), b->sizeHint().width()) << name;
        }
    }
    EXPECT_TRUE(button("btnDatenbank")->isHidden());
    // three rows of five, in the order of the list above
    for (int i = 0; i < 15; ++i) {
        // i - i % 5 is the first button of the same row and i % 5 the top button of the same
        // column. For i = 7, btnMeldestand, these are 5 (btnTankdaten, same y) and 2 (btnLager,
        // same x).
        const QPushButton* b = button(expected[i].first);
        EXPECT_EQ(b->y(), button(expected[i - i % 5].first)->y()) << expected[i].first;
        EXPECT_EQ(b->x(), button(expected[i % 5].first)->x()) << expected[i].first;
        if (i % 5 > 0) {
            // x + width - 1 is the last pixel column of the left neighbour. One at x 10 with width
            // 100 ends at 109, so a button at 110 passes: touching is allowed, overlapping is not.
            EXPECT_GT(b->x(), button(expected[i - 1].first)->x() + button(expected[i - 1].first)->width() - 1);
        }
        if (i >= 5) {
            EXPECT_GT(b->y(), button(expected[i - 5].first)->y() + button(expected[i - 5].first)->height() - 1);
        }
    }
    // the database switch sits on the header picture, whole
    QPushButton* database = button("btnDatenbank");
    // The loop above skipped the width check for this button because it is hidden. Its geometry()
    // is relative to its parent, so the comparison with the picture's rect() presumes that the
    // picture is that parent.
    database->show();
    EXPECT_GE(database->width(), database->sizeHint().width());
    EXPECT_TRUE(w.imgHeader->rect().contains(database->geometry()));
    database->hide();
    EXPECT_TRUE(w.pnlMessage->isHidden());
    // Looked up as QObject because the timers are no widgets.
    for (const char* name : {"pnlMain", "pnlMessage", "lblMessage", "txtDummy", "imgHeader", "ATimer", "TTimer", "RTimer"})
        EXPECT_NE(w.findChild<QObject*>(name), nullptr) << name;
}

TEST_F(MainWindow, AdministratorNamesEnableMaintenanceAndAdministration)
{
    // Upper and lower case make no difference, but the whole name has to match: ORBA2 gets
    // nothing. Since the same window is loaded again for each user, ORBA2 right after Orba also
    // shows that the rights are taken away again.
    const std::pair<const char*, bool> users[] = {
        {"KOVRA", true}, {"kovra", true}, {"Orba", true}, {"ORBA2", false}, {"Meier", false}, {"", false},
    };
    for (const auto& [user, admin] : users) {
        const QString name = QString::fromUtf8(user);
        // The name is captured by value because the lambda stays in the window after this pass has
        // ended.
        w.Steps.loggedInUser = [name] { return name; };
        ASSERT_TRUE(w.LoadIngredients("Quorvel.MDB"));
        EXPECT_EQ(w.btnWartung->isEnabled(), admin) << user;
        EXPECT_EQ(w.btnKonfig->isEnabled(), admin) << user;
        // The counter-check: an ordinary command doesn't depend on the user.
        EXPECT_TRUE(w.btnTankdaten->isEnabled()) << user;
    }
}

TEST_F(MainWindow, DueReminderIsRedUntilClicked)
{
    // Two reminders are set so that each can be traced to its button: StaffDeadlines to
    // btnPTermine, LowStock to btnMeldestand. btnFTermine stands for those not due.
    w.Steps.checkDueDates = [] {
        DueFlags f;
        f.StaffDeadlines = true;
        f.LowStock = true;
        return f;
    };
    // The due dates are queried during loading, so the step has to be replaced before this call.
    ASSERT_TRUE(w.LoadIngredients("Quorvel.MDB"));
    const QColor red(255, 0, 0);
    EXPECT_EQ(w.btnPTermine->palette().color(QPalette::Button), red);
    EXPECT_TRUE(w.btnPTermine->font().underline());
    EXPECT_EQ(w.btnMeldestand->palette().color(QPalette::Button), red);
    EXPECT_NE(w.btnFTermine->palette().color(QPalette::Button), red);
    EXPECT_FALSE(w.btnFTermine->font().underline());

    int opened = 0;
    // A factory may return null. The click then counts as made, but no window appears and the main
    // window stays usable.
    w.SetWindowFactory("btnPTermine", [&](frmStart&) -> QWidget* {
        ++opened;
        return nullptr;
    });
    w.btnPTermine->click();
    // The colour is compared with that of a button that never had a mark, so the test doesn't
    // depend on the colours of the style in use.
    EXPECT_EQ(opened, 1);
    // the red goes even though the list was not used; the underline stays until the next start
    EXPECT_EQ(w.btnPTermine->palette().color(QPalette::Button), w.btnQuit->palette().color(QPalette::Button));
    EXPECT_TRUE(w.btnPTermine->font().underline());

    // a database without anything due takes the marks of the previous one away
    w.Steps.checkDueDates = [] { return DueFlags{}; };
    ASSERT_TRUE(w.LoadIngredients("Quorvel.MDB"));
    EXPECT_NE(w.btnMeldestand->palette().color(QPalette::Button), red);
    EXPECT_FALSE(w.btnMeldestand->font().underline());
}

// The program's wiring gives every button its window; a bare main window opens nothing and
// gives its buttons back at once.
TEST_F(MainWindow, ButtonsWithoutAWindowOpenNothing)
{
    const char* buttons[] = {"btnTankdaten", "btnBerichte", "btnPersonal", "btnInfo", "btnKonfig", "btnHolen"};
    // btnHolen has no window but a hook, which the fixture has filled; it is emptied here to make
    // this button bare as well.
    w.Hooks.fetchFuelData = nullptr;
    for (const char* name : buttons) {
        ModalCloser closer;
        button(name)->click();
        // Gives a window that the click might only have posted the chance to appear before the
        // closer is asked for its count.
        QCoreApplication::processEvents();
        EXPECT_EQ(closer.count(), 0) << name;
        EXPECT_TRUE(buttonsEnabled()) << name;
    }
}

TEST_F(MainWindow, ListWindowHidesTheMainWindowUntilItCloses)
{
    // Turns null when the widget is deleted, which is how the test notices the deletion. The main
    // window takes over what the factory returns, so nothing here deletes the list.
    QPointer<QWidget> list;
    w.SetWindowFactory("btnPersonal", [&](frmStart&) {
        list = new QWidget;
        list->setObjectName("frmPersonal");
        return list.data();
    });
    // the staff list opens where it was closed last
    WriteIniValue("FormParameters", "Personal", "1500 1500 4500 3000 0");
    // Set beforehand so that the false expected below can only come from opening the list.
    Shell::WheelHookActive = true;
    w.show();

    w.btnPersonal->click();
    ASSERT_TRUE(list);
    // Stored sizes are in fifteenths of a pixel: 4500 / 15 = 300 wide, 3000 / 15 = 200 high.
    EXPECT_EQ(list->size(), QSize(300, 200));
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(buttonsEnabled());
    EXPECT_FALSE(Shell::WheelHookActive);

    // hiding itself (to open a window of its own) is no closing
    list->hide();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(buttonsEnabled());
    list->show();
    EXPECT_FALSE(w.isVisible());

    list->close();
    // The closed list is deleted through a deferred delete, and the test has no running event loop
    // to carry it out, so it is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(list); // a closed list is gone; the next click builds it afresh
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(buttonsEnabled());
}

TEST_F(MainWindow, AdministrationWindowIsModalAndTheAutomaticFetchIsSetUpAgain)
{
    std::vector<std::string> calls;
    // Only an administrator gets btnKonfig enabled, and click() does nothing on a disabled button.
    w.Steps.loggedInUser = [] { return QStringLiteral("KOVRA"); };
    w.Steps.applyAutoTime = [&](const QString& mode) { calls.push_back("autoTime " + mode.toStdString()); };
    w.Hooks.loadGradeAndTankNames = [&] { calls.push_back("tanks"); };
    ASSERT_TRUE(w.LoadIngredients("Quorvel.MDB"));
    // Drops what loading has recorded, since it may run the same steps; only the calls caused by
    // the click are to be compared.
    calls.clear();
    w.SetWindowFactory("btnKonfig", [&](frmStart&) {
        calls.push_back("konfig");
        auto* d = new QDialog;
        d->setWindowTitle("Quorvel 3-Verwaltung");
        return d;
    });
    // The check runs while the dialog is open. After click() has returned, the buttons are enabled
    // again and there would be nothing left to see.
    ModalCloser closer([&](QWidget&) { EXPECT_FALSE(buttonsEnabled()); });
    w.btnKonfig->click();
    EXPECT_EQ(closer.titles(), QStringList{"Quorvel 3-Verwaltung"});
    // The order is the point: the names are loaded before the window is built, and the automatic
    // time is applied after it has closed. The last entry ends in a blank because the operation
    // mode passed on is empty.
    EXPECT_EQ(calls, (std::vector<std::string>{"tanks", "konfig", "autoTime "}));
    EXPECT_TRUE(buttonsEnabled());
}

TEST_F(MainWindow, MaintenanceNeedsAnActiveStationAndALink)
{
    struct Case { bool active; short mode; const char* warning; };
    // The second case fails both conditions and still gets the station warning, so the station is
    // checked before the link.
    const Case cases[] = {
        {false, 0, "Das Wartungsfenster steht nicht zur Verfügung, da keine Station aktiviert ist."},
        {false, 2, "Das Wartungsfenster steht nicht zur Verfügung, da keine Station aktiviert ist."},
        {true, 2, "Im verbindungslosen Betrieb steht das Wartungsfenster nicht zur Verfügung."},
    };
    int opened = 0;
    w.SetWindowFactory("btnWartung", [&](frmStart&) { ++opened; return new QWidget; });
    for (const Case& c : cases) {
        w.Hooks.hasActiveStation = [&] { return c.active; };
        Shell::LinkSetup.ConnectionMode = c.mode;
        ScriptedPrompt prompt;
        prompt.ok();
        // The handler is called directly, so the outcome doesn't depend on whether the button is
        // enabled for the user.
        w.btnWartung_Click();
        ASSERT_EQ(prompt.shown().size(), 1u);
        EXPECT_EQ(prompt.shown()[0].text, QString::fromUtf8(c.warning));
        EXPECT_EQ(prompt.shown()[0].icon, Prompt::Icon::Warning);
    }
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(buttonsEnabled());
}

TEST_F(MainWindow, MaintenanceWindowBringsTheButtonPanelBack)
{
    QPointer<QWidget> maintenance;
    // An active station and a mode other than 2 are both needed to get past the two warnings.
    w.Hooks.hasActiveStation = [] { return true; };
    Shell::LinkSetup.ConnectionMode = 1;
    w.SetWindowFactory("btnWartung", [&](frmStart&) { return (maintenance = new QWidget).data(); });
    w.show();
    w.btnWartung_Click();
    ASSERT_TRUE(maintenance);
    EXPECT_FALSE(w.isVisible());
    // the watchdog may have left the status panel up while the window was open
    w.pnlMain->hide();
    w.pnlMessage->show();
    maintenance->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isVisible());
    // isHidden() reads the panel's own flag, whereas isVisible() would also be false whenever the
    // window around it is not shown.
    EXPECT_FALSE(w.pnlMain->isHidden());
    EXPECT_TRUE(buttonsEnabled());
}

TEST_F(MainWindow, FetchButton)
{
    Shell::LinkSetup.ConnectionMode = 2;
    {
        ScriptedPrompt prompt;
        prompt.ok("Im verbindungslosen Betrieb können keine Tankdaten geholt werden.");
        w.btnHolen->click();
        EXPECT_EQ(prompt.pending(), 0u);
    }
    EXPECT_EQ(fetches, 0);
    EXPECT_TRUE(buttonsEnabled());

    Shell::LinkSetup.ConnectionMode = 1;
    bool disabledMeanwhile = false;
    // The state of the buttons has to be read inside the hook, because they are given back before
    // click() returns.
    w.Hooks.fetchFuelData = [&] {
        ++fetches;
        disabledMeanwhile = !buttonsEnabled();
    };
    w.btnHolen->click();
    EXPECT_EQ(fetches, 1);
    EXPECT_TRUE(disabledMeanwhile);
    EXPECT_TRUE(buttonsEnabled());
}

TEST_F(MainWindow, QuitAnsweredNoChangesNothing)
{
    ScriptedPrompt prompt;
    prompt.answer(Prompt::Answer::No, "Programm beenden?");
    // Under test, ending the program shows as a ProgramTerminated exception, so no exception means
    // that the program goes on.
    EXPECT_NO_THROW(w.btnQuit_Click());
    EXPECT_EQ(prompt.shown().at(0).buttons, Prompt::Buttons::YesNo);
    EXPECT_EQ(prompt.shown().at(0).icon, Prompt::Icon::Question);
    // The placement is written only when the program really ends, so a declined question must not
    // even create the file.
    EXPECT_FALSE(QFile::exists(Shell::IniFilePath));
}

TEST_F(MainWindow, EndingStoresThePlacementInTheNormalState)
{
    // by the button after the question, or by the close box without one
    for (const bool byButton : {true, false}) {
        // Without this the second pass could find the placement of the first and succeed without
        // having stored anything.
        QFile::remove(Shell::IniFilePath);
        frmStart window;
        window.move(150, 90);
        ScriptedPrompt prompt;
        if (byButton)
            prompt.answer(Prompt::Answer::Yes, "Programm beenden?");
        try {
            // Both ways out leave by exception, so the next line is reached only if the program
            // failed to end. The cast to void gives both branches of the conditional the same
            // type, as close() returns a bool.
            byButton ? window.btnQuit_Click() : void(window.close());
            ADD_FAILURE() << "the program did not end";
        } catch (const Terminate::ProgramTerminated& t) {
            EXPECT_EQ(t.code, 0);
        }
        EXPECT_EQ(prompt.shown().size(), byButton ? 1u : 0u);
        const QStringList stored =
            IniFile::getString("FormParameters", "Start", "", Shell::IniFilePath).split(' ');
        ASSERT_EQ(stored.size(), 5) << byButton;
        // Positions are stored in fifteenths of a pixel: 150 * 15 = 2250 and 90 * 15 = 1350. The
        // final 0 is the normal window state.
        EXPECT_EQ(stored[0], "2250");
        EXPECT_EQ(stored[1], "1350");
        EXPECT_EQ(stored[4], "0");
    }
}

TEST_F(MainWindow, AutomaticFetchCountsOnlyWhileTheMainWindowIsActive)
{
    Shell::AutoFetchInterval = 5;
    Shell::AutoFetchCountdown = 5;
    // Deactivating pauses the countdown and activating resumes it without a refill. From 5, two
    // ticks leave 3, the five in the dialog are not delivered, two more leave 1, and the next one
    // fetches and sets it back to 5.
    w.Form_Activate();
    minutes(2);
    w.Form_Deactivate(); // five minutes in a modal dialog
    minutes(5);
    EXPECT_EQ(fetches, 0);
    w.Form_Activate();
    minutes(2);
    EXPECT_EQ(fetches, 0);
    minutes(1);
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(Shell::AutoFetchCountdown, 5);

    // without links the countdown runs on but nothing is fetched
    Shell::LinkSetup.ConnectionMode = 2;
    minutes(5);
    EXPECT_EQ(fetches, 1);
    EXPECT_EQ(Shell::AutoFetchCountdown, 5);
}

TEST_F(MainWindow, AutomaticFetchStopsWhileADialogIsActive)
{
    Shell::AutoFetchInterval = 5;
    w.show();
    w.activateWindow();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.ATimer->isActive());
    // Starts as true so that the test fails if the closer's callback never runs.
    bool runningMeanwhile = true;
    w.SetWindowFactory("btnInfo", [](frmStart& main) -> QWidget* { return new QDialog(&main); });
    ModalCloser closer([&](QWidget&) {
        // The main window learns through events that the dialog has become active; its timer can
        // be judged only after these are delivered.
        QCoreApplication::processEvents();
        runningMeanwhile = w.ATimer->isActive();
    });
    w.btnInfo->click();
    ASSERT_EQ(closer.count(), 1);
    EXPECT_FALSE(runningMeanwhile);

    // An interval of 0 turns the automatic fetch off. It takes effect at the next activation,
    // hence the change of focus played through here.
    Shell::AutoFetchInterval = 0;
    w.Form_Deactivate();
    w.Form_Activate();
    EXPECT_FALSE(w.ATimer->isActive());
}

TEST_F(MainWindow, OnlineWatchdogClosesTheLinkAfterItsTimeInModeOne)
{
    int closed = 0;
    w.Hooks.closeWatchedLink = [&] { ++closed; };
    for (const short mode : {0, 1, 2}) {
        Shell::LinkSetup.ConnectionMode = mode;
        w.pnlMain->hide();
        w.pnlMessage->show();
        w.StartOnlineWatchdog(900);
        // The limit has to be exceeded, not just reached: after 900 ticks nothing has happened,
        // and the 901st closes the link.
        seconds(900);
        EXPECT_EQ(closed, 0);
        ScriptedPrompt prompt;
        if (mode == 1)
            prompt.ok("Zeitüberschreitung, Verbindung wurde beendet");
        seconds(1);
        EXPECT_EQ(closed, mode == 1 ? 1 : 0) << mode;
        // Only mode 1 acts on the limit, stopping the timer and swapping the status panel for the
        // buttons. In modes 0 and 2 the timer and the panels stay as they were.
        EXPECT_EQ(w.TTimer->isActive(), mode != 1) << mode;
        EXPECT_EQ(w.pnlMain->isHidden(), mode != 1) << mode;
        EXPECT_EQ(w.pnlMessage->isHidden(), mode == 1) << mode;
        closed = 0;
    }
    // a watchdog left running in another mode stops counting at its limit
    Shell::LinkSetup.ConnectionMode = 0;
    // The largest signed 16-bit value, where one more tick must not overflow. That tick is really
    // delivered, because the pass for mode 2 left the timer running.
    Shell::OnlineSeconds = 32767;
    seconds(1);
    EXPECT_EQ(Shell::OnlineSeconds, 32767);
}

TEST_F(MainWindow, ReplyTimerEndsTheWaitOnce)
{
    int timeouts = 0;
    w.Hooks.onReplyTimeout = [&] { ++timeouts; };
    // The second never elapses here, as the handler is called by hand. A QTimer repeats by
    // default, so the handler has to stop it or the timeout would be reported again.
    w.RTimer->start(1000);
    w.RTimer_Timer();
    EXPECT_EQ(timeouts, 1);
    EXPECT_FALSE(w.RTimer->isActive());
}

TEST_F(MainWindow, ClickOnTheStatusLineAsksToStop)
{
    int requests = 0;
    // The hook only counts; the new text in the status line is set by the window itself.
    w.Hooks.onAbortRequested = [&] { ++requests; };
    w.pnlMain->hide();
    w.pnlMessage->show();
    w.lblMessage->setText("3, Anfordern der Daten");
    w.show();
    QTest::mouseClick(w.lblMessage, Qt::LeftButton);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(w.lblMessage->text(), "Abbrechen...");
}

TEST_F(MainWindow, DatabaseChoiceLeftWithoutAChoiceChangesNothing)
{
    int opened = 0, linksClosed = 0;
    w.Steps.openDatabase = [&](const QString&) { ++opened; return 0; };
    // Leaving the chooser must not cost the user the links of the database in use, so they may be
    // closed only after a real choice.
    w.Hooks.closeAllLinks = [&] { ++linksClosed; };
    w.setWindowTitle("Quorvel 3   [Quorvel]");
    using Leave = std::function<void(frmDBSelect&)>;
    struct Way { const char* name; const char* offered; Leave leave; };
    const Way ways[] = {
        {"Abbrechen", "/daten/filiale.mdb", [](frmDBSelect& d) { d.btnAbbrechen->click(); }},
        {"Escape", "/daten/filiale.mdb", [](frmDBSelect& d) { QTest::keyClick(d.lstDatabases, Qt::Key_Escape); }},
        {"close box", "/daten/filiale.mdb", [](frmDBSelect& d) { d.close(); }},
        {"Weiter on an empty list", "", [](frmDBSelect& d) { d.btnQuit->click(); }},
    };
    for (const auto& [name, offered, leave] : ways) {
        WriteIniValue("Databases", "Database_1", offered);
        bool disabledMeanwhile = false;
        // Runs while btnDatenbank_Click is still waiting for the chooser; each way of leaving is
        // played from in here.
        ModalCloser closer([&](QWidget& modal) {
            disabledMeanwhile = !buttonsEnabled();
            if (auto* chooser = qobject_cast<frmDBSelect*>(&modal))
                leave(*chooser);
        });
        w.btnDatenbank_Click();
        EXPECT_EQ(closer.count(), 1) << name;
        EXPECT_TRUE(disabledMeanwhile) << name;
        EXPECT_TRUE(buttonsEnabled()) << name;
        EXPECT_EQ(opened, 0) << name;
        EXPECT_EQ(linksClosed, 0) << name;
        EXPECT_EQ(w.windowTitle(), "Quorvel 3   [Quorvel]") << name;
        EXPECT_EQ(ReadIniValue("Quorvel", "DBName", ""), "") << name;
    }
}

TEST_F(MainWindow, DatabaseChooserOpensCentredOnTheMainWindow)
{
    WriteIniValue("Databases", "Database_1", "/daten/filiale.mdb");
    w.show();
    // On a centred main window, a chooser centred on the screen would pass as well.
    w.move(40, 30); // away from the middle of the screen
    QPoint chooserCentre;
    // Measured while the chooser is open, as it no longer exists to be asked after the handler has
    // returned.
    ModalCloser closer([&](QWidget& modal) { chooserCentre = modal.frameGeometry().center(); });
    w.btnDatenbank_Click();
    ASSERT_EQ(closer.count(), 1);
    const QPoint offset = chooserCentre - w.frameGeometry().center();
    // The horizontal and vertical deviation are added up: 2 and 2 pixels pass, 3 and 2 do not.
    EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
}

TEST_F(MainWindow, StatusPanelShowsALongProgressTextWhole)
{
    w.show();
    w.pnlMain->hide();
    w.pnlMessage->show();
    w.lblMessage->setText("Station 12, Anfordern der Daten, Wiederversuch 4 von 5");
    QCoreApplication::processEvents();
    // heightForWidth() is the height the wrapped text needs at the label's present width; anything
    // less would cut off its last line.
    EXPECT_GE(w.lblMessage->height(), w.lblMessage->heightForWidth(w.lblMessage->width()));
    EXPECT_TRUE(w.rect().contains(QRect(w.pnlMessage->mapTo(&w, QPoint(0, 0)), w.pnlMessage->size())));
}

TEST_F(MainWindow, IntervalButtonIsIdleInBankCardMode)
{
    // The installation is read during loading, so the step has to be in place before
    // LoadIngredients.
    w.Steps.readInstallation = [] { return InstallationData{1, QString("ATM")}; };
    ASSERT_TRUE(w.LoadIngredients("Quorvel.MDB"));
    ModalCloser closer;
    w.btnFIntervalle->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(closer.count(), 0);
    EXPECT_TRUE(buttonsEnabled());
}

TEST_F(MainWindow, F1OpensTheHelpOfTheMainWindow)
{
    EXPECT_EQ(w.property("HelpContextID").toInt(), 1000);
    // The test puts no help file at this path and expects the message about it, which proves that
    // F1 reached the help call.
    Shell::HelpFile = dir.file("Quorvel.chm");
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ScriptedPrompt prompt;
    prompt.ok("Die Hilfedatei");
    QTest::keyClick(&w, Qt::Key_F1);
    EXPECT_EQ(prompt.pending(), 0u);
    // SetUp does not reset this global, so the test clears it itself.
    Shell::HelpFile.clear();
}

TEST(MainWindowCaption, ShortDatabaseName)
{
    // 64 characters long: 3 for the drive, 60 times x and the closing backslash. The shortened
    // name keeps the first 50 of them, then the dots and the file name.
    const QString longFolder = "C:\\" + QString(60, 'x') + "\\";
    // The name ends at the first dot after the last separator: fuhr.park.mdb becomes fuhr, while
    // the dot in the folder name is left alone. A name without a dot stays whole.
    const std::pair<QString, QString> cases[] = {
        {"C:\\Daten\\Quorvel.MDB", "C:\\Daten\\Quorvel"},
        {"Quorvel.MDB", "Quorvel"},
        {"Ohne", "Ohne"},
        {"/home/j.doe/fuhr.park.mdb", "/home/j.doe/fuhr"},
        {longFolder + "Q.mdb", longFolder.left(50) + " ...\\Q"},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(frmStart::ExtractDBName(path), name) << path.toStdString();
}
