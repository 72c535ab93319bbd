// The frame every service window runs its commands in: the busy question, the station and
// link check through the maintenance window, the busy display, LF CR frames, the clean-up,
// the error path, and opening and closing over the maintenance window.
#include "service_fixture.h"

#include "maintenance/maintenance_state.h"
#include "service/frmBetriebszeit.h"
#include "service/frmDatenabfrage.h"
#include "service/frmLogos.h"
#include "service/frmSchalter.h"
#include "service/service_windows.h"

#include <QCheckBox>
#include <stdexcept>

using A = Prompt::Answer;

namespace {

// Every button of the window but the abort button and btnQuit.
std::vector<QPushButton*> commandButtons(StationServiceWindow& w)
{
    // The search covers the whole widget tree below the window, so a button added to a service
    // window later is checked without a change here.
    std::vector<QPushButton*> buttons;
    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b != w.btnAbbrechen && b != w.btnQuit)
            buttons.push_back(b);
    return buttons;
}

// isEnabled also reports false for a button whose parent is disabled, so it does not matter
// whether a window disables single buttons or a container. A window without command buttons passes
// for either value.
bool allEnabled(StationServiceWindow& w, bool enabled)
{
    for (QPushButton* b : commandButtons(w))
        if (b->isEnabled() != enabled)
            return false;
    return true;
}

} // namespace

// Adds a table of the service windows' commands to the common fixture. Two tests walk through it,
// one with a busy link and one with no station chosen, so a new command gets both checks by one
// more row.
class ServiceFrameTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        sims[0].terminal().locked = true;
    }
    void TearDown() override
    {
        // The handlers set by the tests refer to their local variables. Clearing here covers a
        // test that was left early, before the simulator could call into variables that are gone.
        sims[0].onCommand = {};
        // These hooks are globals, so they are emptied for the tests that follow.
        Maintenance::OpenDatenabfrage = {};
        Maintenance::OpenBetriebszeit = {};
        ServiceTest::TearDown();
    }

    // Making the window and clicking are separate steps, because a test changes the link or the
    // selection in between and clicks the same window several times.
    struct Command {
        const char* name;
        std::function<StationServiceWindow*()> make; // the window with its boxes filled
        std::function<void(StationServiceWindow*)> click;
        BusyAnswer busy;
        const char* letters;  // the frame the station receives
        const char* replyBox; // the box the reply brings, nullptr for none
    };
    // Builds the table without opening a window; that happens when a row's make is called. The
    // closures hold this, so the rows must not outlive the fixture.
    std::vector<Command> commands()
    {
        // Returns a maker for the query window with one box filled. The box is given as a pointer
        // to member, since the window does not exist yet, and both arguments are captured by value
        // because the maker runs after this lambda has returned.
        const auto query = [this](QLineEdit* frmDatenabfrage::*box, const char* text) {
            return [this, box, text]() -> StationServiceWindow* {
                auto& w = make<frmDatenabfrage>();
                (w.*box)->setText(QString::fromLatin1(text));
                return &w;
            };
        };
        // The button is looked up by object name at each click, in the window passed in, so the
        // names in the table must match those set in the windows.
        const auto on = [](auto handler) {
            return [handler](StationServiceWindow* w) { click(w->findChild<QPushButton*>(QString::fromLatin1(handler))); };
        };
        const char* unknown = "Im Gerät kann die ID nicht zugeordnet werden";
        const auto betriebszeit = [this]() -> StationServiceWindow* { return &make<frmBetriebszeit>(); };
        // The number is sent as four hex digits: 255 becomes 00FF behind X96.
        const auto logos = [this]() -> StationServiceWindow* {
            auto& w = make<frmLogos>();
            w.txtRecvPtr->setText("255");
            return &w;
        };
        const auto schalter = [this]() -> StationServiceWindow* { return &make<frmSchalter>(QStringLiteral("Pumpe")); };
        // The frames show how box contents are coded. Slot 300 is 0x012C, hence P4012C. Number 26
        // is 0x1A and stands above the low 12 bits of the identity, hence 0001A0A1. D31 carries
        // both times as four digits each, here 00:00 twice. B1 is the one row where Yes is the
        // answer that leaves.
        return {
            {"P3", query(&frmDatenabfrage::txtPID, "26"), on("btnPersonal"), BusyAnswer::NoLeaves, "P30001A0A1", unknown},
            {"F3", query(&frmDatenabfrage::txtFID, "26"), on("btnFuhrpark"), BusyAnswer::NoLeaves, "F30001A0A1", unknown},
            {"P4", query(&frmDatenabfrage::txtPNr, "300"), on("btnPnr"), BusyAnswer::NoLeaves, "P4012C", unknown},
            {"F4", query(&frmDatenabfrage::txtFNr, "300"), on("btnFNr"), BusyAnswer::NoLeaves, "F4012C", unknown},
            {"D2", betriebszeit, on("btnLesen"), BusyAnswer::NoLeaves, "D2", nullptr},
            {"D31", betriebszeit, on("btnSchreiben"), BusyAnswer::NoLeaves, "D3100000000", nullptr},
            {"XA3", logos, on("btnRead_3"), BusyAnswer::NoLeaves, "XA3", nullptr},
            {"X96", logos, on("btnWriteRecvPtr"), BusyAnswer::NoLeaves, "X9600FF", nullptr},
            {"B0", schalter, on("btnRead"), BusyAnswer::NoLeaves, "B0", nullptr},
            {"B1", schalter, on("btnChannel_0"), BusyAnswer::YesLeaves, "B101", nullptr},
        };
    }
};

TEST_F(ServiceFrameTest, EveryCommandAnswersABusyLinkAndThenRuns)
{
    for (const Command& c : commands()) {
        SCOPED_TRACE(c.name);
        StationServiceWindow* w = c.make();
        // The simulator's list grows over the whole loop, so sent frames are counted from here.
        const qsizetype before = sims[0].lines().size();
        // The same question is answered in opposite senses: for most rows No leaves and Yes frees
        // the link, for B1 it is the other way round.
        const A leaves = c.busy == BusyAnswer::NoLeaves ? A::No : A::Yes;
        const A cleansUp = leaves == A::No ? A::Yes : A::No;
        {
            ScriptedPrompt prompt;
            // the answer that leaves: nothing sent, the other exchange still marked running
            Link::CommBusy = true;
            prompt.answer(leaves, "Abbrechen?");
            c.click(w);
            EXPECT_TRUE(Link::CommBusy);
            EXPECT_TRUE(idle(*w));
            // the other answer frees the link without sending
            prompt.answer(cleansUp, "Abbrechen?");
            // The link is still marked busy from the first click, so the question comes again.
            c.click(w);
            EXPECT_FALSE(Link::CommBusy);
            EXPECT_TRUE(idle(*w));
            EXPECT_EQ(sims[0].lines().size(), before);
            EXPECT_EQ(prompt.pending(), 0u);
        }
        // the next click runs the command, busy while it waits
        int seen = 0;
        // Runs inside the click below, when the frame reaches the simulator. The busy state has to
        // be checked here, because the window is idle again by the time the click returns.
        sims[0].onCommand = [&](const QString&) {
            ++seen;
            EXPECT_TRUE(busyDisplay(*w));
            EXPECT_TRUE(allEnabled(*w, false));
            EXPECT_TRUE(w->btnAbbrechen->isEnabled());
            EXPECT_TRUE(Link::CommBusy);
        };
        ScriptedPrompt prompt;
        // The message has to be queued before the click, which returns after the box was answered.
        if (c.replyBox)
            prompt.ok(QString::fromUtf8(c.replyBox));
        c.click(w);
        sims[0].onCommand = {};
        // One call means one frame: the command was answered at the first attempt.
        EXPECT_EQ(seen, 1);
        EXPECT_EQ(sims[0].lines().size(), before + 1);
        expectSent(QString::fromLatin1(c.letters));
        EXPECT_TRUE(sims[0].lines().last().endsWith("\n\r"));
        EXPECT_TRUE(idle(*w));
        EXPECT_TRUE(allEnabled(*w, true));
        EXPECT_FALSE(Link::CommBusy);
        EXPECT_EQ(prompt.pending(), 0u);
    }
}

TEST_F(ServiceFrameTest, AFailedStationCheckLeavesTheWindowIdleWithNothingSent)
{
    for (const Command& c : commands()) {
        SCOPED_TRACE(c.name);
        StationServiceWindow* w = c.make();
        // The window was made while a station was still chosen, so it is the check at the click
        // that fails.
        window->lstSysteme->setCurrentIndex(-1);
        ScriptedPrompt prompt;
        prompt.ok("Kein gültige Station");
        c.click(w);
        EXPECT_TRUE(idle(*w));
        EXPECT_TRUE(allEnabled(*w, true));
        EXPECT_FALSE(Link::CommBusy);
        // No pass of the loop may send anything, so both lists are expected to be empty from start
        // to end.
        EXPECT_TRUE(sims[0].lines().isEmpty());
        EXPECT_TRUE(sims[1].lines().isEmpty());
        EXPECT_EQ(prompt.pending(), 0u);
        // Chooses the first station again for the window made in the next pass.
        window->lstSysteme->setCurrentIndex(0);
    }
}

TEST_F(ServiceFrameTest, TheMessageGoesOverTheLinkThatWasChecked)
{
    auto& w = make<frmBetriebszeit>();
    ASSERT_EQ(w.CommPtr, 0);
    // the user chose the other station after the window was opened
    choose(1);
    sims[1].terminal().service.operatingTime = "06302145";
    click(w.btnLesen);
    EXPECT_EQ(w.CommPtr, 1);
    EXPECT_TRUE(sims[0].lines().isEmpty());
    // The frame carries the second station's number too, so both link and address follow the new
    // choice.
    EXPECT_EQ(sims[1].lines(), QStringList{frame(1, "D2")});
    EXPECT_EQ(w.txtVon->text(), "06:30");
}

TEST_F(ServiceFrameTest, AfterAnAbortTheNextCommandRuns)
{
    auto& w = make<frmBetriebszeit>();
    sims[0].terminal().service.operatingTime = "06302145";
    // Enough faults for each attempt to stay unanswered, so the command cannot succeed before the
    // abort takes effect.
    sims[0].queueFault(SimFault::NoReply, Link::CommAttempts);
    // Presses the abort button from inside the running command. The condition keeps a further
    // attempt from pressing it a second time.
    sims[0].onCommand = [&](const QString&) {
        if (!Link::AbortRequested)
            click(w.btnAbbrechen);
    };
    {
        ScriptedPrompt prompt;
        prompt.ok("Abgebrochen");
        prompt.ok("Kommunikationsfehler, Funktion nicht ausgeführt");
        click(w.btnLesen);
        EXPECT_EQ(prompt.pending(), 0u);
    }
    sims[0].onCommand = {};
    // The abort may leave queued faults unused, and these would swallow the reply to the next
    // command.
    sims[0].clearFaults();
    // The failed read leaves the box at its starting value.
    EXPECT_EQ(w.txtVon->text(), "00:00");
    EXPECT_TRUE(Link::AbortRequested); // until the next command clears it
    EXPECT_TRUE(idle(w));
    click(w.btnLesen);
    EXPECT_FALSE(Link::AbortRequested);
    // The reply 06302145 holds both times, split after four digits into 06:30 and 21:45.
    EXPECT_EQ(w.txtVon->text(), "06:30");
    EXPECT_EQ(w.txtBis->text(), "21:45");
}

TEST_F(ServiceFrameTest, EscClosesWhenIdleAndAfterTheCommandWhenPressedWhileItWaits)
{
    auto& w = make<frmBetriebszeit>();
    w.show();
    // The window was not opened through the maintenance window, so that one is hidden by hand;
    // closing has to bring it back.
    window->hide();
    // Starts as true so that the test fails if the handler is never reached.
    bool closedWhileWaiting = true;
    sims[0].onCommand = [&](const QString&) {
        QTest::keyClick(w.txtVon, Qt::Key_Escape);
        // Esc and a direct close are both tried during the exchange, and neither may take the
        // window off the screen.
        closedWhileWaiting = w.close() || !w.isVisible();
    };
    click(w.btnLesen);
    sims[0].onCommand = {};
    EXPECT_FALSE(closedWhileWaiting);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(idle(w));
    // the close asked for meanwhile comes once the handler has returned to the event loop
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(window->isVisible());
    // idle: Esc on any control closes it, and the maintenance window shows again
    w.show();
    window->hide();
    QTest::keyClick(w.txtBis, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(window->isVisible());
    // Coming back to the maintenance window keeps the chosen station.
    EXPECT_EQ(window->lstSysteme->currentIndex(), 0);
}

TEST_F(ServiceFrameTest, OpeningAndClosingOverTheMaintenanceWindow)
{
    // The maintenance window's buttons open these two windows through the hooks, so the hooks must
    // be set before the loop.
    Maintenance::OpenDatenabfrage = &OpenDatenabfrageWindow;
    Maintenance::OpenBetriebszeit = &OpenBetriebszeitWindow;
    const struct {
        const char* window;
        std::function<void()> open;
        bool closingClearsAbort;
    } cases[] = {
        {"frmDatenabfrage", [this] { window->btnDatenabfrage_Click(); }, true},
        {"frmBetriebszeit", [this] { window->btnBetriebszeit_Click(); }, false},
        {"frmLogos", [this] { OpenLogosWindow(window.get(), 0); }, false},
        {"frmSchalter", [this] { OpenSchalterWindow(window.get(), 0, "Pumpe"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        window->show();
        // Set on purpose, so that the check after opening proves a reset and not just the default.
        Link::AbortRequested = true;
        c.open();
        EXPECT_FALSE(Link::AbortRequested);
        EXPECT_FALSE(window->isVisible());
        // A QPointer becomes null when its window is deleted, which the last check of the loop
        // relies on.
        QPointer<StationServiceWindow> w;
        // Service windows are children of the maintenance window; the visible one is the one just
        // opened.
        for (auto* child : window->findChildren<StationServiceWindow*>())
            if (child->isVisible())
                w = child;
        ASSERT_TRUE(w.data());
        EXPECT_EQ(w->metaObject()->className(), QString::fromLatin1(c.window));
        EXPECT_EQ(w->CommPtr, 0);
        EXPECT_TRUE(idle(*w));
        EXPECT_TRUE(sims[0].lines().isEmpty()); // nothing is read on opening

        // Set again to tell the windows apart: closing clears the request for frmDatenabfrage and
        // frmSchalter and leaves it standing for the other two.
        Link::AbortRequested = true;
        QTest::keyClick(w->btnQuit, Qt::Key_Escape);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(Link::AbortRequested, !c.closingClearsAbort);
        // No event loop is running here, so the posted deletion has to be delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(w.data()); // closed for good
    }
}

TEST_F(ServiceFrameTest, BtnQuitClosesAsEscDoes)
{
    auto& w = make<frmLogos>();
    w.show();
    window->hide();
    click(w.btnQuit);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(window->isVisible());
}

namespace {
// A window on the frame whose reply handling fails as a run-time error does.
class FailingWindow : public StationServiceWindow {
public:
    FailingWindow(frmWartung* maintenance, int commPtr, ErrorText errorText)
        : StationServiceWindow(maintenance, commPtr, {false, errorText}, QStringLiteral("Abbrechen"))
    {
        FinishLoading();
    }
    // Sends a real D2 to the simulator, so the exchange itself succeeds and the failure comes from
    // handling the reply.
    void Run()
    {
        StationCommand command;
        command.letters = QStringLiteral("D2");
        command.routine = ReplyRoutine::RequestData;
        command.minLength = 19;
        // The exception must end in RunCommand, which turns its text into the message behind Code:
        // and sets the window idle. One that got through would fail the test.
        RunCommand(command, [](const CommandOutcome&) { throw std::runtime_error("Überlauf"); });
    }
};
} // namespace

TEST_F(ServiceFrameTest, ARunTimeErrorTakesTheWindowsErrorPath)
{
    using E = StationServiceWindow::ErrorText;
    const struct {
        E kind;
        const char* text;
        Prompt::Icon icon;
    } cases[] = {
        {E::DataQuery, "Fehler bei der Datenabfrage, Code: Überlauf", Prompt::Icon::Warning},
        {E::General, "Fehler, Code: Überlauf", Prompt::Icon::Critical},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto& w = make<FailingWindow>(c.kind);
        ScriptedPrompt prompt;
        prompt.ok(QString::fromUtf8(c.text));
        w.Run();
        // Stops here if there is no box, since the checks below index the first one.
        ASSERT_EQ(prompt.shown().size(), 1u);
        EXPECT_EQ(prompt.shown()[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(prompt.shown()[0].icon, c.icon);
        EXPECT_EQ(prompt.shown()[0].title, "Quorvel 3");
        EXPECT_TRUE(idle(w));
        EXPECT_FALSE(Link::CommBusy);
    }
    // the relay byte is read as hexadecimal: other characters are such an error
    auto& relays = make<frmSchalter>(QStringLiteral("Pumpe"));
    // Replaces the station's answer to B0 by one whose ZZ cannot be read as a hex byte.
    sims[0].terminal().refusals["B0"] = "0ZZ";
    ScriptedPrompt prompt;
    prompt.ok(QString::fromUtf8("Fehler bei der Datenabfrage, Code: Typen unverträglich"));
    click(relays.btnRead);
    EXPECT_EQ(prompt.shown().at(0).icon, Prompt::Icon::Warning);
    // The unreadable reply leaves the channel without a state.
    EXPECT_EQ(relays.btnChannel[0]->text(), "---");
    EXPECT_TRUE(idle(relays));
    EXPECT_FALSE(Link::CommBusy);
}
