// The maintenance window against two simulated stations: the station list, the lock offer
// and the unlock offer, the operating commands with the frames the stations received, and
// their replies.
#include "maintenance_fixture.h"

#include <QTabBar>

using A = Prompt::Answer;

// Station 3 has Aktiv 0 and gets no row, so the two stations of the fixture and station 1000 make
// three. WartungStationIndex holds a row and not a station number, which is why 1 selects station
// 002.
TEST_F(MaintenanceTest, ListsTheActiveStationsAndChoosesTheOneOfLastTime)
{
    addStation(3, "Alt", "Alt", {{"SystemID", "CCC003"}, {"Aktiv", 0}, {"Schnittstelle", "F,3,9600,n,8,2"}});
    addStation(1000, "Werk", "Werk", {{"SystemID", "DDD100"}, {"Aktiv", -1}, {"Schnittstelle", "F,0,9600,n,8,2"}});
    Maintenance::WartungStationIndex = 1;
    frmWartung& w = open();
    EXPECT_EQ(w.windowTitle(), "Quorvel 3-Wartung");
    ASSERT_EQ(w.lstSysteme->count(), 3);
    EXPECT_EQ(w.lstSysteme->itemText(0), "001   AAA001   Hof Nord   ");
    EXPECT_EQ(w.lstSysteme->itemText(1), QString::fromUtf8("002   BBB002   Hof Süd   "));
    // The number is padded to three digits but not cut to them. Code that took a fixed three
    // characters from this row would read 100 instead of 1000.
    EXPECT_EQ(w.lstSysteme->itemText(2), "1000   DDD100   Werk   ");
    EXPECT_EQ(w.lstSysteme->currentIndex(), 1);
    EXPECT_EQ(w.CommPtr, 1);
    EXPECT_TRUE(shown(w.lblVerbindung)); // connection mode 0: the links are open
    EXPECT_FALSE(w.btnVX->isEnabled());

    // station 1000 is resolved by all its digits
    choose(2);
    // The choice is stored as soon as it is made, so that the next window opens on the same row.
    EXPECT_EQ(Maintenance::WartungStationIndex, 2);
    EXPECT_TRUE(w.GetCommportToUse());
    // CommPtr points into InterfaceTable and GetStationIndexFromList() into StationTable. The two
    // are separate lookups, so both are checked to end at the same station.
    EXPECT_EQ(Link::InterfaceTable[size_t(w.CommPtr)].Nr, 1000);
    EXPECT_EQ(Shell::StationTable[size_t(w.GetStationIndexFromList())].Nr, 1000);
}

// A stored row can outlive the stations it was chosen from. With two rows, 5 is out of range; the
// window takes row 0, writes that back to WartungStationIndex and lets CommPtr follow.
TEST_F(MaintenanceTest, AChoiceBeyondTheListFallsBackToTheFirstStation)
{
    Maintenance::WartungStationIndex = 5;
    frmWartung& w = open();
    EXPECT_EQ(w.lstSysteme->currentIndex(), 0);
    EXPECT_EQ(Maintenance::WartungStationIndex, 0);
    EXPECT_EQ(w.CommPtr, 0);
}

TEST_F(MaintenanceTest, AStationWithInvalidInterfaceIsListedButNeverSentTo)
{
    // station 2's interface is faulty: the link list ends before it
    exec("UPDATE Stationen SET Schnittstelle = 'kaputt' WHERE Nr = 2");
    Maintenance::WartungStationIndex = 1;
    // The script must stand before open(), because both messages appear while the window is being
    // built. Expected messages are used up in their order, and pending() counts those that did not
    // come.
    ScriptedPrompt prompt;
    prompt.ok("Schnittstellenangaben ungültig"); // the list's own build
    prompt.ok("Schnittstellenangaben ungültig"); // the window looking for the link
    frmWartung& w = open();
    EXPECT_EQ(w.lstSysteme->count(), 2);
    // -1 stands for "no link". The row itself stays usable for what is read from StationTable, as
    // the next check shows.
    EXPECT_EQ(w.CommPtr, -1);
    EXPECT_EQ(w.GetStationIndexFromList(), 1); // its prices and names can be read
    // The command looks for the link again and so reports the fault once more. It must then end
    // before it sets CommBusy, or later commands would find the link taken.
    prompt.ok("Schnittstellenangaben ungültig");
    w.btnSperren_Click();
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_TRUE(sims[1].commands().isEmpty());
    EXPECT_FALSE(Link::CommBusy);
    EXPECT_FALSE(w.StationLocked);
}

// With no rows there is nothing to resolve: CommPtr stays at -1, and asking for the station gives
// a message and -1 instead of an index. Callers have to test for -1 before they index a table with
// it.
TEST_F(MaintenanceTest, NoActiveStationLeavesTheListEmpty)
{
    exec("UPDATE Stationen SET Aktiv = 0");
    ScriptedPrompt prompt;
    prompt.ok("Kein gültige Station");
    frmWartung& w = open();
    EXPECT_EQ(w.lstSysteme->count(), 0);
    EXPECT_EQ(w.CommPtr, -1);
    prompt.ok("Keine gültige Station gewählt");
    EXPECT_EQ(w.GetStationIndexFromList(), -1);
    EXPECT_EQ(prompt.pending(), 0u);
}

// Form_Activate() runs each time the window becomes active, so the offer hangs on the
// FirstActivation flag. One answer is scripted for two calls; a second question would show up in
// the count of shown boxes.
TEST_F(MaintenanceTest, FirstActivationOffersTheLockOnce)
{
    frmWartung& w = open();
    ScriptedPrompt prompt;
    prompt.answer(A::Yes, "Station sperren?");
    w.Form_Activate();
    w.Form_Activate();
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(prompt.shown().size(), 1u);
    // lines() holds the whole frame as it reached the station, built here by frame(), while
    // received() is compared with the bare command, such as X1.
    EXPECT_EQ(sims[0].lines(), QStringList{frame(0, "X1")});
    EXPECT_TRUE(w.StationLocked);
    EXPECT_TRUE(shown(w.lblGesperrt));
    EXPECT_TRUE(sims[0].terminal().locked);
    // the monitor opened over the window and closed again; the exchange is over
    EXPECT_EQ(monitor.shown, 1);
    EXPECT_EQ(monitor.shownAt, w.pos());
    EXPECT_FALSE(monitor.visible);
    EXPECT_FALSE(Link::CommBusy);
    EXPECT_FALSE(shown(w.btnAbbrechen));
    EXPECT_FALSE(shown(w.lblMessage));
}

// The lock state follows the meaning of the reply and not whether a message was shown: "2" is
// reported to the user, yet the station is locked, so StationLocked and the label must be set.
TEST_F(MaintenanceTest, LockRepliesDecideTheLockState)
{
    const struct {
        const char* refusal; // the station's reply letter, "" to lock, nullptr for no reply
        const char* message;
        bool locked;
    } cases[] = {
        {"", nullptr, true},
        {"1", "Station in Verwendung, Sperre nicht möglich", false},
        {"2", "Station bereits gesperrt", true},
        {"I", "Falsche ID von Station empfangen, Funktion nicht ausgeführt", false},
        {nullptr, "Keine Antwort vom Ziel", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message ? c.message : "locked");
        frmWartung& w = open();
        sims[0].terminal().refusals.clear();
        // The command is repeated when no reply comes, so the fault has to cover all CommAttempts
        // tries. With one fewer, the last try would be answered and the station locked.
        if (!c.refusal)
            sims[0].queueFault(SimFault::NoReply, Link::CommAttempts);
        else if (*c.refusal)
            sims[0].terminal().refusals[QStringLiteral("X1")] = QString::fromLatin1(c.refusal);
        ScriptedPrompt prompt;
        if (c.message)
            prompt.ok(QString::fromUtf8(c.message));
        w.btnSperren_Click();
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_EQ(w.StationLocked, c.locked);
        EXPECT_EQ(shown(w.lblGesperrt), c.locked);
        EXPECT_FALSE(Link::CommBusy);
        // Each case needs a new window and new links. StationLocked belongs to the window, and a
        // lock left from the case before would hide a refusal that should leave it false.
        window.reset();
        UnloadLinkControls();
    }
}

// StationLocked is one flag for the window, not one for each station, and the unlock goes to the
// row chosen at closing. Here X1 went to the first station and X2 goes to the second.
TEST_F(MaintenanceTest, ClosingUnlocksTheStationChosenThen)
{
    frmWartung& w = open();
    {
        ScriptedPrompt prompt;
        prompt.answer(A::Yes, "Station sperren?");
        w.Form_Activate();
    }
    ASSERT_TRUE(w.StationLocked);
    choose(1);
    ScriptedPrompt prompt;
    prompt.answer(A::Yes, "Station entsperren?");
    w.close();
    EXPECT_EQ(prompt.pending(), 0u);
    // The first station got nothing after its lock; the change of row sends no command either.
    EXPECT_EQ(received(0), QStringList{"X1"});
    EXPECT_EQ(sims[1].lines(), QStringList{frame(1, "X2")});
    EXPECT_FALSE(w.StationLocked);
    // connection mode 0: the links stay open for the rest of the run
    EXPECT_TRUE(linkOpen(0));
    EXPECT_TRUE(linkOpen(1));
}

// The question at closing depends on StationLocked. Without a lock the window closes silently;
// with one, a refused unlock gives two messages, first the meaning of the reply and then the
// outcome.
TEST_F(MaintenanceTest, ClosingWithoutLockAsksNothingAndAFailedUnlockIsReported)
{
    {
        frmWartung& w = open();
        ScriptedPrompt none;
        w.close();
        EXPECT_TRUE(none.shown().empty());
    }
    window.reset();
    UnloadLinkControls();

    frmWartung& w = open();
    {
        ScriptedPrompt prompt;
        prompt.answer(A::Yes, "Station sperren?");
        w.Form_Activate();
    }
    // The refusal is set after the lock has gone through and is bound to X2, so that it meets the
    // unlock alone.
    sims[0].terminal().refusals[QStringLiteral("X2")] = QStringLiteral("1");
    ScriptedPrompt prompt;
    prompt.answer(A::Yes, "Station entsperren?");
    prompt.ok("Station in Verwendung, Sperre nicht möglich");
    prompt.ok("Station wurde nicht entsperrt");
    w.close();
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_TRUE(sims[0].terminal().locked);
}

// The lock button asks nothing, unlike the offer at activation, so no answer is scripted for it.
// "Nein" at closing sends no X2, and the station keeps its lock.
TEST_F(MaintenanceTest, ClosingAnsweredNoLeavesTheStationLocked)
{
    frmWartung& w = open();
    w.btnSperren_Click();
    ScriptedPrompt prompt;
    prompt.answer(A::No, "Station entsperren?");
    w.close();
    EXPECT_EQ(received(0), QStringList{"X1"});
    EXPECT_TRUE(sims[0].terminal().locked);
}

// In these cases the letter's low bits line up with the messages: E is 0x45, with bits 0 and 2
// set, and gives the first and third of the five; _ is 0x5F, with bits 0 to 4 set, and gives all
// five. The reply 0 gives none, although its code 0x30 has bit 4 set, so it must not be run
// through the same bit test.
TEST_F(MaintenanceTest, ResetReportsTheHardwareFaultsAndAlwaysUnlocks)
{
    const struct {
        const char* reply; // nullptr: no reply at all
        QStringList messages;
    } cases[] = {
        {"0", {}},
        {"E", {"EPROMFEHLER!", "CF-KARTENFEHLER"}},
        {"_", {"EPROMFEHLER!", "EEPROMFEHLER!", "CF-KARTENFEHLER", "JOURNALFEHLER!", "DISPLAYFEHLER!"}},
        {nullptr, {"Keine Antwort vom Ziel"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply ? c.reply : "no reply");
        frmWartung& w = open();
        w.btnSperren_Click();
        ASSERT_TRUE(w.StationLocked);
        sims[0].terminal().resetReply = QString::fromLatin1(c.reply ? c.reply : "0");
        // Queued after the lock, so that the missing replies meet X0. Queued earlier, they would
        // make X1 fail and the test stop at its precondition.
        if (!c.reply)
            sims[0].queueFault(SimFault::NoReply, Link::CommAttempts);
        ScriptedPrompt prompt;
        for (const QString& m : c.messages)
            prompt.ok(m);
        w.btnReset_Click();
        // texts() is compared as a whole, so the order of the messages counts as well as their
        // number.
        EXPECT_EQ(prompt.texts(), c.messages);
        EXPECT_EQ(sims[0].lines().last(), frame(0, "X0"));
        // The window drops its lock state after each of the replies, even after none. Were it kept
        // after silence, closing would offer to unlock a station that may have restarted.
        EXPECT_FALSE(w.StationLocked);
        EXPECT_FALSE(shown(w.lblGesperrt));
        window.reset();
        UnloadLinkControls();
    }
}

// The lock is judged by the station: this window never locked it, and the command goes out all the
// same. The window turns the reply into a message or, on success, into a count of 00000.
TEST_F(MaintenanceTest, EmptyingAsksFirstAndNeedsTheLock)
{
    frmWartung& w = open();
    sims[0].terminal().records = {"A", "B"};
    ScriptedPrompt prompt;
    prompt.answer(A::No, "Tankungen im Gerät entfernen?");
    w.btnLeeren_Click();
    EXPECT_TRUE(sims[0].commands().isEmpty());
    EXPECT_EQ(prompt.shown().back().defaultButton, 1); // "Nein"

    // a station that is not locked refuses
    sims[0].terminal().refusals[QStringLiteral("I")] = QStringLiteral("1");
    // The label gets a value that the success would overwrite, so that a refused emptying can be
    // seen to leave the count alone.
    w.lblTankzahl->setText("00002");
    prompt.answer(A::Yes, "Tankungen im Gerät entfernen?");
    prompt.ok("Die Station ist nicht gesperrt oder derzeit in Verwendung, Funktion nicht möglich");
    w.btnLeeren_Click();
    EXPECT_EQ(w.lblTankzahl->text(), "00002");

    sims[0].terminal().refusals.clear();
    prompt.answer(A::Yes, "Tankungen im Gerät entfernen?");
    w.btnLeeren_Click();
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(w.lblTankzahl->text(), "00000");
    EXPECT_TRUE(sims[0].terminal().records.empty());
    // Two frames for three clicks: the one answered "Nein" sent nothing, the refused and the
    // successful one sent one each.
    EXPECT_EQ(sims[0].lines(), (QStringList{frame(0, "I"), frame(0, "I")}));
}

// XB1 switches to manual and XB0 back to automatic. Both directions share the text for a station
// that is not set up for it, but have different texts when it is busy, so each button is tried in
// both states.
TEST_F(MaintenanceTest, OperatingModes)
{
    frmWartung& w = open();
    ScriptedPrompt prompt;
    w.btnManuell_Click();
    EXPECT_TRUE(sims[0].terminal().manualMode);
    w.btnAutomat_Click();
    EXPECT_FALSE(sims[0].terminal().manualMode);
    EXPECT_EQ(sims[0].lines(), (QStringList{frame(0, "XB1"), frame(0, "XB0")}));

    sims[0].terminal().modeSwitchable = false;
    prompt.ok("Station ist für Betriebsartsänderung nicht eingerichtet");
    w.btnManuell_Click();
    prompt.ok("Station ist für Betriebsartsänderung nicht eingerichtet");
    w.btnAutomat_Click();
    // modeSwitchable is still false here. That the texts change to the busy ones shows that the
    // simulated station answers "busy" ahead of "not set up".
    sims[0].terminal().busy = true;
    prompt.ok("Station in Verwendung, Betriebsart ändern nicht möglich");
    w.btnManuell_Click();
    prompt.ok("Station nicht gesperrt oder in Verwendung, Betriebsart ändern nicht möglich");
    w.btnAutomat_Click();
    EXPECT_EQ(prompt.pending(), 0u);
}

// The reply letters are those of the lock, but the result differs: here each refusal, "2"
// included, leaves StationLocked true, since the station did not confirm the unlock.
TEST_F(MaintenanceTest, UnlockReplies)
{
    frmWartung& w = open();
    w.btnSperren_Click();
    ScriptedPrompt prompt;
    for (const auto& [letter, message] : {std::pair{"1", "Station in Verwendung, Sperre nicht möglich"},
                                          std::pair{"2", "Station bereits gesperrt"},
                                          std::pair{"I", "Falsche ID von Station empfangen, Funktion nicht ausgeführt"}}) {
        // The assignment replaces the letter of the round before, so one window and one lock serve
        // all three refusals.
        sims[0].terminal().refusals[QStringLiteral("X2")] = QString::fromLatin1(letter);
        prompt.ok(QString::fromUtf8(message));
        w.btnEntsperren_Click();
        EXPECT_TRUE(w.StationLocked) << letter;
    }
    sims[0].terminal().refusals.clear();
    w.btnEntsperren_Click();
    EXPECT_FALSE(w.StationLocked);
    EXPECT_FALSE(shown(w.lblGesperrt));
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(sims[0].lines().last(), frame(0, "X2"));
}

// Buttons 0 and 1 fill lblGSumme, 4 and 7 fill lblTSumme; button 7 reads dayTotals[3], so the day
// totals start at 4. The last two digits are decimals: 0001234567 becomes 12345,67. The blank in
// 00012 4567 makes it no number, and the label says so instead of showing part of it.
TEST_F(MaintenanceTest, PumpTotalsAreReadIntoTheirLabels)
{
    frmWartung& w = open();
    sims[0].terminal().grandTotals[0] = "0001234567";
    sims[0].terminal().dayTotals[3] = "00012 4567";
    w.btnGSumme_Click(0);
    EXPECT_EQ(w.lblGSumme->text(), "12345,67");
    w.btnGSumme_Click(7);
    EXPECT_EQ(w.lblTSumme->text(), "Zahlenfehler");
    EXPECT_EQ(w.lblGSumme->text(), "12345,67");
    // These reads end in CR LF, given here explicitly; the other commands use the default line end
    // of frame().
    EXPECT_EQ(sims[0].lines(), (QStringList{frame(0, "J1", "\r\n"), frame(0, "JD", "\r\n")}));

    // a bare acknowledgement is a total of nothing
    sims[0].queueFault(SimFault::BareAck);
    w.btnGSumme_Click(1);
    EXPECT_EQ(w.lblGSumme->text(), "0,00");

    // no reply: the label stays empty
    sims[0].queueFault(SimFault::NoReply, Link::CommAttempts);
    ScriptedPrompt prompt;
    prompt.ok("Keine Antwort vom Ziel");
    w.btnGSumme_Click(4);
    // The label still held "Zahlenfehler" from button 7. It is emptied before the request, so an
    // old value cannot pass for the answer when none comes.
    EXPECT_EQ(w.lblTSumme->text(), "");
    EXPECT_EQ(prompt.pending(), 0u);
}

// Resetting sends a command of its own for each pump and total and does not read the value back,
// which is why the label keeps 0,99 although the station now holds zero.
TEST_F(MaintenanceTest, TotalsAreResetPerPump)
{
    frmWartung& w = open();
    sims[0].terminal().grandTotals[2] = "0000000099";
    w.lblGSumme->setText("0,99");
    w.btnSummeL_Click(2);
    w.btnSummeL_Click(6);
    EXPECT_EQ(sims[0].lines(), (QStringList{frame(0, "J7"), frame(0, "JG")}));
    EXPECT_EQ(sims[0].terminal().grandTotals[2], "0000000000");
    EXPECT_EQ(w.lblGSumme->text(), "0,99"); // the shown total is left as it was
    sims[0].terminal().busy = true;
    ScriptedPrompt prompt;
    prompt.ok("Station in Verwendung, Funktion nicht durchgeführt");
    w.btnSummeL_Click(0);
    EXPECT_EQ(prompt.pending(), 0u);
}

// Both erase buttons ask the same question and differ in the frame they send. The erasures
// recorded are two: "Nein" sent nothing, and the last click met a busy station, which refused it.
TEST_F(MaintenanceTest, EraseAsksAndSendsItsFixedFrame)
{
    frmWartung& w = open();
    ScriptedPrompt prompt;
    prompt.answer(A::No, "Wollen Sie wirklich den gesamten Speicher des Geräts löschen?");
    w.btnELoeschen_Click();
    EXPECT_TRUE(sims[0].commands().isEmpty());
    prompt.answer(A::Yes, "Wollen Sie wirklich den gesamten Speicher des Geräts löschen?");
    w.btnELoeschen_Click();
    prompt.answer(A::Yes, "Wollen Sie wirklich den gesamten Speicher des Geräts löschen?");
    w.btnESLoeschen_Click();
    sims[0].terminal().busy = true;
    prompt.answer(A::Yes, "Wollen Sie wirklich den gesamten Speicher des Geräts löschen?");
    prompt.ok("Station nicht gesperrt oder in Verwendung, Funktion nicht durchgeführt");
    w.btnESLoeschen_Click();
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(sims[0].terminal().erasures, (QStringList{"X600001FFF00000000", "X600021FFF00000000"}));
    EXPECT_EQ(sims[0].lines().first(), frame(0, "X600001FFF00000000"));
}
