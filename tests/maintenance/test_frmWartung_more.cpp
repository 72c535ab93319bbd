// The maintenance window: the busy rule of its commands, clock and logo, the usage queries,
// the card terminal's day totals, the pump grades, tabs and controls per user and mode, the
// link in connection mode 1 with the watchdog, and the main window's button.
#include "maintenance_fixture.h"

#include "platform/Calendar.h"
#include "shell/caches.h"
#include "support/Screenshot.h"

#include <QTabBar>
#include <QTest>

using A = Prompt::Answer;

namespace {
// One row drives one command through the busy check. A row that expects a question runs once per
// answer, a row without one runs a single time.
struct BusyCase {
    const char* name;
    // A click may carry its own check: the two usage queries return their busy value, -1 and "-1",
    // instead of asking, and the lambda is where that result can still be seen.
    std::function<void(frmWartung&)> click;
    // what the station would receive if the click went out
    const char* letters;
    // "yes": Yes leaves; "no": No leaves; "" no question at all
    const char* leaves;
};
} // namespace

// Every command clicked while another exchange waits: nothing goes to the station; the
// answer that leaves changes nothing, the other frees the link (CommBusy cleared, status
// controls hidden).
TEST_F(MaintenanceTest, BusyRuleOfEveryCommand)
{
    const std::vector<BusyCase> cases = {
        {"Sperren", [](frmWartung& w) { w.btnSperren_Click(); }, "X1", "yes"},
        {"Entsperren", [](frmWartung& w) { w.btnEntsperren_Click(); }, "X2", "yes"},
        {"Reset", [](frmWartung& w) { w.btnReset_Click(); }, "X0", "yes"},
        {"Manuell", [](frmWartung& w) { w.btnManuell_Click(); }, "XB1", "yes"},
        {"Automat", [](frmWartung& w) { w.btnAutomat_Click(); }, "XB0", "yes"},
        {"SummeL", [](frmWartung& w) { w.btnSummeL_Click(2); }, "J7", "yes"},
        {"Zeit", [](frmWartung& w) { w.btnZeit_Click(); }, "D1", "yes"},
        {"ZeitLesen", [](frmWartung& w) { w.btnZeitLesen_Click(); }, "D0", "yes"},
        {"Logo", [](frmWartung& w) { w.btnLogo_Click(); }, "X9", "yes"},
        {"BKTagessumme", [](frmWartung& w) { w.btnBKTagessumme_Click(); }, "U3", "yes"},
        {"Leeren", [](frmWartung& w) { w.ClearStationTankungen(); }, "I", "no"},
        {"GSumme", [](frmWartung& w) { w.btnGSumme_Click(0); }, "J1", ""},
        {"LogoLesen", [](frmWartung& w) { w.btnLogoLesen_Click(); }, "XA", ""},
        {"Usage", [](frmWartung& w) { EXPECT_EQ(w.RequestUsage(), -1); }, "U", ""},
        {"BKUsage", [](frmWartung& w) { EXPECT_EQ(w.RequestBKUsage(), "-1"); }, "U0", ""},
    };
    frmWartung& w = open();
    // Valid clock and logo fields keep the messages about missing input out of the way, so the
    // only prompt a command can raise here is the one about the waiting exchange.
    w.txtDatum->setText("01.02.2024");
    w.txtZeit->setText("07:30");
    w.txtLogo->setText("Hallo");
    for (const BusyCase& c : cases) {
        for (const A answer : {A::Yes, A::No}) {
            SCOPED_TRACE(std::string(c.name) + (answer == A::Yes ? " Ja" : " Nein"));
            // the exchange that is waiting: its status controls show and the monitor is open
            Link::CommBusy = true;
            // Set beforehand to show which commands clear it. After Leeren and BKTagessumme it is
            // still set, after the others it is false, whichever answer was given.
            Link::AbortRequested = true;
            w.btnAbbrechen->show();
            w.lblMessage->show();
            monitor.visible = true;
            // A fresh script for each pass, so that an answer nobody asked for cannot be used up
            // by the next command.
            ScriptedPrompt prompt;
            // An empty string starts with its terminating zero, so leaves == "" means that no
            // question is expected.
            const bool asks = *c.leaves != 0;
            if (asks)
                prompt.answer(answer, "Abbrechen?");
            c.click(w);
            EXPECT_EQ(prompt.pending(), 0u);
            EXPECT_TRUE(sims[0].commands().isEmpty());
            // Both sides are compared as yes/no. Sperren has "yes": answer Yes gives true == true,
            // so it leaves, and No gives false == true, so it goes on to free the link. Leeren has
            // "no": answer Yes gives true == false and frees the link, No gives false == false and
            // leaves.
            const bool leaves = asks && ((answer == A::Yes) == (QByteArray(c.leaves) == "yes"));
            // GSumme is the odd one out: it asks nothing and leaves CommBusy set, yet it hides the
            // status controls of the waiting exchange.
            const bool hidesOnly = QByteArray(c.name) == "GSumme";
            // The link stays busy when the command gave way, either silently or through the answer
            // that leaves. Only the other answer clears the flag.
            EXPECT_EQ(Link::CommBusy, !asks || leaves);
            EXPECT_EQ(shown(w.btnAbbrechen), !hidesOnly && (!asks || leaves));
            EXPECT_EQ(shown(w.lblMessage), !hidesOnly && (!asks || leaves));
            // the waiting exchange may still be stopped with its own abort
            EXPECT_EQ(Link::AbortRequested, QByteArray(c.name) == "Leeren" || QByteArray(c.name) == "BKTagessumme");
            // Without a question the answer plays no part, and a second pass would only repeat the
            // first.
            if (!asks)
                break;
        }
    }
    // The last rows ask nothing and so leave the flag set. It has to be cleared by hand, or the
    // next click would meet the busy rule again.
    Link::CommBusy = false;
    // the same commands with the link free do reach the station
    w.btnSperren_Click();
    EXPECT_EQ(received(0), QStringList{"X1"});
}

TEST_F(MaintenanceTest, ClockFieldsAreCheckedWhenLeft)
{
    frmWartung& w = open();
    ScriptedPrompt prompt;
    // Leaving the date field rewrites it: the blanks go, day and month are padded to two digits
    // and the year 24 becomes 2024.
    w.txtDatum->setText(" 1.2.24 ");
    w.txtDatum_LostFocus();
    EXPECT_EQ(w.txtDatum->text(), "01.02.2024");

    // The time needs two digits on each side, with a colon or a point between them. 24:00 and
    // 07:60 lie just past the ends of the hour and minute ranges. An empty field may be left; it
    // is refused only when the clock is to be set.
    const struct {
        const char* time;
        const char* message; // nullptr: accepted
    } times[] = {
        {"07:30", nullptr},
        {"07.30", nullptr},
        {"", nullptr},
        {"7:30", "Ungültige Eingabe"},
        {"24:00", "Eingabe außerhalb des erlaubten Bereichs"},
        {"07:60", "Eingabe außerhalb des erlaubten Bereichs"},
        {"0a:30", "Nur Zahlen und Vorzeichen erlaubt"},
    };
    for (const auto& t : times) {
        SCOPED_TRACE(t.time);
        if (t.message)
            prompt.ok(QString::fromUtf8(t.message));
        w.txtZeit->setText(t.time);
        w.txtZeit_LostFocus();
        EXPECT_EQ(prompt.pending(), 0u);
        // Unlike the date, the time is checked but not rewritten: "07.30" keeps its point, and a
        // refused text stays in the field for correction.
        EXPECT_EQ(w.txtZeit->text(), t.time);
    }
}

TEST_F(MaintenanceTest, ClockIsSetFromTheFieldsAndReadBack)
{
    frmWartung& w = open();
    ScriptedPrompt prompt;
    w.txtDatum->clear();
    prompt.ok("Eingabe für Datum fehlt.");
    w.btnZeit_Click();
    w.txtDatum->setText("01.02.2024");
    // Blanks alone count as a missing time.
    w.txtZeit->setText("  ");
    prompt.ok("Eingabe für Zeit fehlt.");
    w.btnZeit_Click();
    EXPECT_TRUE(sims[0].commands().isEmpty());
    EXPECT_FALSE(Link::CommBusy);

    // a station that is not locked refuses the clock
    w.txtZeit->setText("07:30");
    prompt.ok("Station nicht gesperrt oder in Verwendung, Funktion nicht durchgeführt");
    w.btnZeit_Click();
    // The same click succeeds once the station is locked, so the lock has to come between the two
    // attempts.
    w.btnSperren_Click();
    w.btnZeit_Click();
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(sims[0].terminal().clock, "20240201073000");
    // The command is D1, then year, month, day, hour and minute, then fixed seconds: 01.02.2024
    // and 07:30 become D1 20240201 0730 00 without the gaps. The two literals join into one
    // string; the split only sets the seconds apart.
    EXPECT_EQ(sims[0].lines().last(), frame(0, "D1202402010730" "00"));

    // The seconds are not zero here, to show that reading drops them: 094512 appears as 09:45.
    sims[0].terminal().clock = "20240315094512";
    w.btnZeitLesen_Click();
    EXPECT_EQ(w.txtDatum->text(), "15.03.2024");
    EXPECT_EQ(w.txtZeit->text(), "09:45");
    EXPECT_EQ(sims[0].lines().last(), frame(0, "D0"));

    // without a clock in the reply the fields keep their texts
    for (SimFault fault : {SimFault::NoReply, SimFault::BareAck}) {
        // One fault for each attempt the link makes, so that no retry gets a proper answer.
        // Silence brings two messages, the link's own and then the command's; a bare
        // acknowledgement brings only the second.
        sims[0].queueFault(fault, Link::CommAttempts);
        if (fault == SimFault::NoReply)
            prompt.ok("Keine Antwort vom Ziel");
        prompt.ok("Kommunikationsfehler, Funktion nicht ausgeführt");
        w.btnZeitLesen_Click();
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_EQ(w.txtDatum->text(), "15.03.2024");
        EXPECT_EQ(w.txtZeit->text(), "09:45");
    }
}

TEST_F(MaintenanceTest, NowAndSetGiveTheStationTheComputersTimeWithoutSeconds)
{
    frmWartung& w = open();
    // The station refuses the clock unless it is locked, and the terminal's clock would then not
    // hold the time sent.
    w.btnSperren_Click();
    const QDateTime before = Calendar::Now();
    w.btnZeitNow_Click();
    w.btnZeit_Click();
    const QString clock = sims[0].terminal().clock;
    const QDateTime sent = QDateTime::fromString(clock, "yyyyMMddhhmmss");
    ASSERT_TRUE(sent.isValid()) << clock.toStdString();
    EXPECT_TRUE(clock.endsWith("00"));
    // Dropping the seconds alone puts the sent time up to 59 seconds back: at 10:15:40 the station
    // gets 10:15:00. The limit of 120 also covers a minute that changes between the lines above.
    EXPECT_LE(std::abs(sent.secsTo(before)), 120);
}

TEST_F(MaintenanceTest, LogoIsSentPaddedAndReadWhole)
{
    frmWartung& w = open();
    ScriptedPrompt prompt;
    prompt.ok("Eingabe erforderlich");
    w.btnLogo_Click();
    EXPECT_TRUE(sims[0].commands().isEmpty());

    w.txtLogo->setText("ABC");
    w.btnLogo_Click();
    // The logo is filled up with blanks to 20 characters, here 3 letters and 17 blanks, so a
    // shorter text leaves no remains of a longer one.
    EXPECT_EQ(sims[0].lines().last(), frame(0, "X9ABC" + QString(17, ' ')));
    EXPECT_EQ(sims[0].terminal().logo, "ABC" + QString(17, ' '));

    // This text uses all 20 places, and the percent signs must come back unchanged.
    sims[0].terminal().logo = "Tankstelle%%Nord 123";
    w.btnLogoLesen_Click();
    EXPECT_EQ(w.txtLogo->text(), "Tankstelle%%Nord 123");
    EXPECT_EQ(sims[0].lines().last(), frame(0, "XA", "\r\n"));

    sims[0].queueFault(SimFault::NoReply, Link::CommAttempts);
    prompt.ok("Keine Antwort vom Ziel");
    w.btnLogoLesen_Click();
    // A failed read empties the logo field, whereas the clock fields keep their texts after a
    // failure.
    EXPECT_EQ(w.txtLogo->text(), "");
    EXPECT_EQ(prompt.pending(), 0u);
}

TEST_F(MaintenanceTest, UsageQueries)
{
    frmWartung& w = open();
    // The reply is one character, and its value is its distance from '0' in the character table:
    // '?' is 63 and '0' is 48, which gives 15.
    for (const auto& [usage, value] : {std::pair{"5", 5}, std::pair{"8", 8}, std::pair{"?", 15}, std::pair{"0", 0}}) {
        sims[0].terminal().usage = usage;
        EXPECT_EQ(w.RequestUsage(), value) << usage;
    }
    EXPECT_EQ(sims[0].lines().last(), frame(0, "U", "\r\n"));

    ScriptedPrompt prompt;
    // A bare acknowledgement gives -1 without any message; the refusal and the silence below give
    // the same -1 but tell the user first.
    sims[0].queueFault(SimFault::BareAck);
    EXPECT_EQ(w.RequestUsage(), -1);
    sims[0].terminal().refusals[QStringLiteral("U")] = QStringLiteral("I");
    prompt.ok("Falsche ID von Station empfangen, Funktion nicht ausgeführt");
    EXPECT_EQ(w.RequestUsage(), -1);
    // Removed so that the next query meets the silence alone and not the refusal as well.
    sims[0].terminal().refusals.clear();
    sims[0].queueFault(SimFault::NoReply, Link::CommAttempts);
    prompt.ok("Keine Antwort vom Ziel");
    EXPECT_EQ(w.RequestUsage(), -1);
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_FALSE(Link::CommBusy);

    sims[0].terminal().atmStatus = "2L10IIPPOFF000000000000000";
    // The result is the terminal's status with a 0 in front.
    EXPECT_EQ(w.RequestBKUsage(), "02L10IIPPOFF000000000000000");
    EXPECT_EQ(sims[0].lines().last(), frame(0, "U0", "\r\n"));
    sims[0].queueFault(SimFault::NoReply, Link::CommAttempts);
    prompt.ok("Keine Antwort vom Ziel");
    // No reply gives an empty string here, while a busy link gives "-1", so a caller has to allow
    // for both.
    EXPECT_EQ(w.RequestBKUsage(), "");
}

TEST_F(MaintenanceTest, CardTerminalDayTotals)
{
    // The mode has to be set before the window opens, because the buttons are enabled or disabled
    // by it at that point.
    Shell::ActiveOperationMode = "ATM";
    frmWartung& w = open();
    QPushButton* dayEnd = button("btnTagesende");
    ASSERT_FALSE(dayEnd->isEnabled());
    ASSERT_TRUE(button("btnBKTagessumme")->isEnabled());
    ScriptedPrompt prompt;

    // no totals: no day end
    sims[0].queueFault(SimFault::NoReply, Link::CommAttempts);
    prompt.ok("Keine Antwort vom Ziel");
    prompt.ok("Fehler beim Übertragen der Daten; Kein Resultat");
    w.btnBKTagessumme_Click();
    EXPECT_FALSE(dayEnd->isEnabled());
    // The reply holds two amounts of ten characters each. The first is valid, but the X in the
    // second cannot be converted, and one bad half is enough to keep the day end locked.
    sims[0].terminal().cardDayTotals = "000001234500012X4567";
    prompt.ok("Fehler: Code: Typen unverträglich");
    w.btnBKTagessumme_Click();
    EXPECT_FALSE(dayEnd->isEnabled());
    EXPECT_TRUE(button("btnBKTagessumme")->isEnabled());

    sims[0].terminal().cardDayTotals = "0000012345-000000000";
    prompt.ok("Letzte TES-Erstellung hat nicht funktioniert. Details siehe Journal");
    w.btnBKTagessumme_Click();
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(prompt.shown().back().title, "Quorvel");
    EXPECT_EQ(prompt.shown().back().icon, Prompt::Icon::None);
    EXPECT_EQ(w.lblTagessumme1->text(), "123,45");
    EXPECT_EQ(w.lblTagessumme2->text(), "???");
    EXPECT_TRUE(dayEnd->isEnabled());

    sims[0].terminal().cardDayTotals = "00000123450000067890";
    w.btnBKTagessumme_Click();
    EXPECT_EQ(w.lblTagessumme2->text(), "678,90");
    EXPECT_EQ(sims[0].lines().last(), frame(0, "U3"));
    EXPECT_FALSE(monitor.visible);
    EXPECT_TRUE(monitor.content.isEmpty());
}

TEST_F(MaintenanceTest, PumpGradesStartAfreshForEveryStation)
{
    addGrade(2, "Super");
    exec("UPDATE Sorten SET ZapfstellenBezeichnung = 'DIESEL' WHERE Nr = 1");
    exec("UPDATE Sorten SET ZapfstellenBezeichnung = 'SUPER' WHERE Nr = 2");
    exec("UPDATE Lager SET [VK-Preis] = 1.459 WHERE Nr = 1");
    addTank(2, "Tank 2", 2, 0, {{"VK-Preis", 1.789}});
    addTank(3, "Tank 3", 7, 0, {{"VK-Preis", 1.5}}); // its grade is gone
    // Pumps B and C share tank 2, and D points to a tank number that this test does not create.
    exec("UPDATE Stationen SET LagerB = 2, LagerC = 2, LagerD = 9 WHERE Nr = 1");
    exec("UPDATE Stationen SET LagerA = 3, LagerB = 2 WHERE Nr = 2");
    frmWartung& w = open();
    ScriptedPrompt prompt;
    prompt.ok("Lager D kann nicht zugeordnet werden");
    // A pump that cannot be assigned is reported but does not make the call fail. It keeps an
    // empty name and the price -1, while the other pumps are filled as usual.
    ASSERT_TRUE(w.GetPreisUndSorte());
    EXPECT_EQ(w.GradeNames, (std::array<QString, 4>{"DIESEL", "SUPER", "SUPER", ""}));
    EXPECT_DOUBLE_EQ(w.GradePrices[0], 1.459);
    EXPECT_DOUBLE_EQ(w.GradePrices[2], 1.789);
    EXPECT_DOUBLE_EQ(w.GradePrices[3], -1);

    // station 2 has no tank behind pumps C and D: they carry nothing of station 1
    choose(1);
    prompt.ok("Sorte A kann nicht zugeordnet werden");
    ASSERT_TRUE(w.GetPreisUndSorte());
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(w.GradeNames, (std::array<QString, 4>{"", "SUPER", "", ""}));
    // The price comes from the tank and the name from its grade. Tank 3 exists but its grade 7
    // does not, so pump A has 1.5 and no name.
    EXPECT_DOUBLE_EQ(w.GradePrices[0], 1.5);
    EXPECT_DOUBLE_EQ(w.GradePrices[2], -1);
}

TEST_F(MaintenanceTest, TabsAndControlsPerUserAndMode)
{
    // The user decides about the Journal tab and the mode about the controls. The names appear in
    // both spellings because upper and lower case must make no difference.
    const struct {
        const char* user;
        const char* mode;
        QStringList tabs;
    } cases[] = {
        {"ORBA", "", {"Wartung", "Journal", "Reparatur"}},
        {"kovra", "", {"Wartung", "Reparatur"}},
        {"orba", "ATM", {"Wartung", "Journal", "Reparatur"}},
        {"KOVRA", "ATM", {"Wartung", "Reparatur"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.mode);
        Shell::LoggedInUser = c.user;
        Shell::ActiveOperationMode = c.mode;
        frmWartung& w = open();
        QStringList tabs;
        for (int i = 0; i < w.TabStrip1->count(); ++i)
            tabs << w.TabStrip1->tabText(i);
        EXPECT_EQ(tabs, c.tabs);
        // every tab shows its own panel
        const std::map<QString, QWidget*> panels = {{"Wartung", w.pnlA}, {"Journal", w.pnlC}, {"Reparatur", w.pnlB}};
        for (int i = 0; i < w.TabStrip1->count(); ++i) {
            // Switching tabs must show one panel and hide the other two, so all three are checked
            // at each position, including the Journal panel for a user who has no tab for it.
            w.TabStrip1->setCurrentIndex(i);
            for (const auto& [caption, panel] : panels)
                EXPECT_EQ(shown(panel), caption == w.TabStrip1->tabText(i)) << caption.toStdString();
        }
        const bool atm = QByteArray(c.mode) == "ATM";
        EXPECT_EQ(button("btnLogo")->text(), atm ? "&Belegdruck" : "&Logo");
        EXPECT_EQ(button("btnPersonal")->isEnabled(), !atm);
        EXPECT_EQ(button("btnPersonalX")->isEnabled(), !atm);
        EXPECT_EQ(shown(w.txtLogo), !atm);
        EXPECT_EQ(shown(button("btnLogoLesen")), !atm);
        EXPECT_EQ(shown(button("btnKMSyncro")), !atm);
        EXPECT_EQ(shown(button("btnBetriebszeit")), atm);
        EXPECT_EQ(shown(button("btnATMReset")), atm);
        EXPECT_EQ(button("btnBKTagessumme")->isEnabled(), atm);
        EXPECT_EQ(button("btnATMGetJournal")->isEnabled(), atm);
        EXPECT_EQ(w.findChild<QWidget*>("txtZeigerBK")->isEnabled(), atm);
        EXPECT_EQ(shown(w.findChild<QWidget*>("txtJrnlPID")), !atm);
        // Disabled in card mode too: only totals that have been read release it.
        EXPECT_FALSE(button("btnTagesende")->isEnabled());
        EXPECT_EQ(w.cmbJrnlRange->currentText(), "10-Tage");
        EXPECT_EQ(w.cmbJrnlRange->count(), 5);
        // The window goes before the link controls it works with, and both go before the next pass
        // opens a window for another user and mode.
        window.reset();
        UnloadLinkControls();
    }
}

TEST_F(MaintenanceTest, ConnectionModeOneOpensOnDemandAndClosesOnUnload)
{
    setMode(1);
    frmWartung& w = open();
    // In this mode opening the window does not open the link; the first command does, and it also
    // starts the watchdog timer.
    EXPECT_FALSE(linkOpen(0));
    EXPECT_FALSE(shown(w.lblVerbindung));
    EXPECT_TRUE(w.btnVX->isEnabled());
    w.btnSperren_Click();
    EXPECT_TRUE(linkOpen(0));
    EXPECT_TRUE(shown(w.lblVerbindung));
    EXPECT_TRUE(start.TTimer->isActive());
    EXPECT_EQ(Shell::OnlineTimeout, 900);

    // "X" closes the link and leaves the lock as it is
    w.btnVX_Click();
    EXPECT_FALSE(linkOpen(0));
    EXPECT_FALSE(shown(w.lblVerbindung));
    EXPECT_TRUE(w.StationLocked);

    // choosing another station changes nothing until the next command
    choose(1);
    EXPECT_EQ(w.CommPtr, 0);
    // The command first takes over the chosen station and then opens the link to it, so CommPtr
    // and the open link change together.
    w.btnVerbindung_Click();
    EXPECT_EQ(w.CommPtr, 1);
    EXPECT_TRUE(linkOpen(1));

    ScriptedPrompt prompt;
    // The lock outlives the closed link, so closing the window still asks about it. Even with No
    // the link is closed and the timer stopped.
    prompt.answer(A::No, "Station entsperren?");
    w.close();
    EXPECT_FALSE(linkOpen(1));
    EXPECT_FALSE(start.TTimer->isActive());
}

TEST_F(MaintenanceTest, WatchdogClosesTheLinkOfTheWindowsStation)
{
    setMode(1);
    buildLinks();
    RegisterMaintenanceWindow(start);
    int otherCloses = 0;
    // This stands for the hook the main window had before. The maintenance window puts its own in
    // its place while it is open, so the counter must stay at 0 until the window is gone.
    start.Hooks.closeWatchedLink = [&otherCloses] { ++otherCloses; };
    start.Hooks.hasActiveStation = [] { return true; };
    ScriptedPrompt prompt;
    prompt.answer(A::No, "Station sperren?");
    start.btnWartung_Click();
    frmWartung* w = nullptr;
    // The click hands back no pointer, so the new window is looked for among the visible top-level
    // widgets.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<frmWartung*>(top); found && found->isVisible())
            w = found;
    ASSERT_TRUE(w);
    w->Form_Activate();
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_TRUE(start.isHidden());

    w->btnVerbindung_Click();
    ASSERT_TRUE(linkOpen(0));
    // The new limit takes effect with the next command, hence the second click on the open link.
    Link::MaintenanceOnlineTimeout = 3;
    w->btnVerbindung_Click();
    // The ticks are called directly, so no real time passes. With a limit of 3, three ticks leave
    // the link open and the fourth closes it.
    for (int i = 0; i < 3; ++i)
        start.TTimer_Timer();
    EXPECT_TRUE(linkOpen(0));
    prompt.ok("Zeitüberschreitung, Verbindung wurde beendet");
    start.TTimer_Timer();
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_FALSE(linkOpen(0));
    EXPECT_FALSE(shown(w->lblVerbindung));
    EXPECT_FALSE(start.TTimer->isActive());
    EXPECT_EQ(otherCloses, 0);

    // closed, the window hands the main window back and the watchdog its old rule
    w->close();
    // Deferred deletion waits for the event loop, which does not run here. Sending the events by
    // hand lets the window's clean-up finish before the checks; w must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(start.isHidden());
    ASSERT_TRUE(start.Hooks.closeWatchedLink);
    start.Hooks.closeWatchedLink();
    EXPECT_EQ(otherCloses, 1);
}

TEST_F(MaintenanceTest, ServiceWindowsGetTheStationChosenNow)
{
    frmWartung& w = open();
    // -2 is neither a station index nor the usual -1, so it would show that the hook was never
    // called.
    int handed = -2;
    const auto saved = Maintenance::OpenDatenabfrage;
    Maintenance::OpenDatenabfrage = [&handed](QWidget*, int commPtr) { handed = commPtr; };
    ASSERT_EQ(w.CommPtr, 0);
    choose(1);
    w.btnDatenabfrage_Click();
    // Put back before the checks: the hook is shared beyond this test, and the lambda refers to a
    // local variable that ends with it.
    Maintenance::OpenDatenabfrage = saved;
    EXPECT_EQ(handed, 1);
    EXPECT_TRUE(w.isHidden());
    EXPECT_TRUE(sims[1].commands().isEmpty());
}

// A count, a price or a pump label in place of "* * *" leaves the buttons after it where
// they stood when the window opened.
TEST_F(MaintenanceTest, ValuesInPlaceOfTheStarsMoveNothing)
{
    frmWartung& w = open();
    // The window has to be shown first, so that the layouts have given the buttons their real
    // positions before these are recorded.
    w.show();
    EXPECT_EQ(KeepScreenshot(w, QStringLiteral("maintenance")), w.size());
    struct Case { const char* label; const char* after; QStringList values; };
    const Case cases[] = {{"lblTankzahl", "btnTankDaten", {"0", "12", "12345"}},
                          {"lblPreis", "btnPreiseSenden", {"1,5", "1,499", "1234,999"}},
                          {"lblSortenNamen", "btnSortenSenden", {"AD", "DIESEL", "SUPER E10"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto* label = w.findChild<QLabel*>(QString::fromLatin1(c.label));
        ASSERT_TRUE(label);
        ASSERT_EQ(label->text(), "* * *");
        QWidget* after = button(QString::fromLatin1(c.after));
        // Recorded once per label, so each value is compared with the opening state and small
        // shifts cannot add up unnoticed.
        const QRect opened = after->geometry();
        for (const QString& value : c.values) {
            label->setText(value);
            // A new text only marks the layouts as out of date. Activating the outer and then the
            // inner one applies the change at once; without this the old geometry would be
            // compared with itself.
            w.layout()->activate();
            label->parentWidget()->layout()->activate();
            EXPECT_EQ(after->geometry(), opened) << value.toStdString();
        }
    }
}
