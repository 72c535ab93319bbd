// The operating time, receipt logo and relay windows end to end over a pty: what each sends,
// what it makes of the station's replies, and the station's refusals.
#include "service_fixture.h"

#include "service/frmBetriebszeit.h"
#include "service/frmLogos.h"
#include "service/frmSchalter.h"

namespace {
// The windows' own box after a read that brought no usable data; after silence it follows the box
// about the missing answer.
const QString kCommFailed = QStringLiteral("Kommunikationsfehler, Funktion nicht ausgeführt");
}

// ---- Operating time ----

TEST_F(ServiceTest, OperatingTimeIsReadAndWritten)
{
    StationTerminal& t = sims[0].terminal();
    t.service.operatingTime = "06302145";
    // Writes need a locked station; an unlocked one refuses them and keeps its time.
    t.locked = true;
    auto& w = make<frmBetriebszeit>();
    EXPECT_EQ(w.windowTitle(), "Betriebszeit");
    EXPECT_EQ(w.txtVon->text(), "00:00");
    EXPECT_EQ(w.btnAbbrechen->text(), "&Abbrechen");
    click(w.btnLesen);
    expectSent("D2");
    EXPECT_EQ(w.txtVon->text(), "06:30");
    EXPECT_EQ(w.txtBis->text(), "21:45");

    // The boxes are completed before sending: a lone hour gets minutes 00, an empty box becomes
    // 00:00, and a dot separates like a colon, so "8.5" is 08:05 and not half past eight.
    const struct {
        const char* von;
        const char* bis;
        const char* sent;
        const char* vonShown;
    } cases[] = {
        {"06:30", "21:45", "D3106302145", "06:30"},
        {"8", "", "D3108000000", "08:00"},
        {"8.5", "24:00", "D3108052400", "08:05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        w.txtVon->setText(QString::fromLatin1(c.von));
        w.txtBis->setText(QString::fromLatin1(c.bis));
        click(w.btnSchreiben);
        expectSent(QString::fromLatin1(c.sent));
        // The first three characters, D31, are the command; the eight digits after them are what
        // the station stores.
        EXPECT_EQ(t.service.operatingTime, QString::fromLatin1(c.sent).mid(3));
        EXPECT_EQ(w.txtVon->text(), QString::fromLatin1(c.vonShown));
    }
    // The end of the day stays 24:00 and is not turned into 00:00.
    EXPECT_EQ(w.txtBis->text(), "24:00");
}

TEST_F(ServiceTest, OperatingTimeBoxesAreCheckedWhenLeft)
{
    auto& w = make<frmBetriebszeit>();
    // Sent to the boxes directly, so the check runs without the window having to gain or lose the
    // real focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    w.txtVon->setText(" 8.5 ");
    QApplication::sendEvent(w.txtVon, &out);
    EXPECT_EQ(w.txtVon->text(), "08:05");
    w.txtBis->setText("");
    QApplication::sendEvent(w.txtBis, &out);
    EXPECT_EQ(w.txtBis->text(), "00:00");

    ScriptedPrompt prompt;
    // Each expected box is scripted before the action that brings it up: this one for leaving the
    // box, the next for the write.
    prompt.ok(QString::fromUtf8("Gültige Werte für Stunden sind 0 bis 24"));
    w.txtVon->setText("25:00");
    QApplication::sendEvent(w.txtVon, &out);
    // a write does not send a box that is no time
    prompt.ok(QString::fromUtf8("Gültige Werte für Stunden sind 0 bis 24"));
    click(w.btnSchreiben);
    // No command has gone out in the whole test, so the check on leaving a box works without the
    // station.
    EXPECT_TRUE(sims[0].lines().isEmpty());
    EXPECT_EQ(prompt.pending(), 0u);
}

TEST_F(ServiceTest, OperatingTimeRefusalsAndFailedReads)
{
    auto& w = make<frmBetriebszeit>();
    ScriptedPrompt prompt;
    // not locked: the station keeps its time
    prompt.ok("Station nicht gesperrt oder derzeit in Verwendung, Funktion nicht durchgeführt");
    w.txtVon->setText("06:30");
    click(w.btnSchreiben);
    EXPECT_EQ(sims[0].terminal().service.operatingTime, "00000000");
    EXPECT_EQ(prompt.shown().at(0).icon, Prompt::Icon::Warning);

    // Differs from the station's 00000000, so a read that wrongly filled the box would be seen.
    w.txtVon->setText("01:00");
    // One silence is queued for each attempt of the link; with fewer, a later attempt would be
    // answered and the read would succeed.
    sims[0].queueFault(SimFault::NoReply, Link::CommAttempts);
    prompt.ok("Keine Antwort vom Ziel").ok(kCommFailed);
    click(w.btnLesen);
    EXPECT_EQ(w.txtVon->text(), "01:00");
    // a reply without the times is no read
    sims[0].queueFault(SimFault::BareAck);
    prompt.ok(kCommFailed);
    click(w.btnLesen);
    EXPECT_EQ(w.txtVon->text(), "01:00");
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_TRUE(idle(w));
}

// ---- Receipt logos and numbers ----

TEST_F(ServiceTest, LogoLinesAreSentPaddedAndReadWithoutBlanks)
{
    StationTerminal& t = sims[0].terminal();
    t.locked = true;
    auto& w = make<frmLogos>();
    EXPECT_EQ(w.windowTitle(), "Logo's");
    const QString thirty = QStringLiteral("Tankstelle Nord, Hauptstr. 123");
    // The expected padding of two blanks below is right only for a text of exactly 30 characters.
    ASSERT_EQ(thirty.size(), 30);
    w.txtLogo[0]->setText(thirty);
    click(w.btnWrite[0]);
    expectSent("X90" + thirty + "  ");
    EXPECT_EQ(t.service.logoLines[0], thirty + "  ");
    // A box left empty sends 32 blanks, which clears the line at the station. The digit after X9
    // is the line's index.
    click(w.btnWrite[4]);
    expectSent("X94" + QString(32, ' '));

    // a centred line comes back without its blanks and goes back left-aligned
    t.service.logoLines[2] = QStringLiteral("         Willkommen!            ");
    click(w.btnRead[2]);
    expectSent("XA2");
    EXPECT_EQ(w.txtLogo[2]->text(), "Willkommen!");
    click(w.btnWrite[2]);
    // 11 characters and 21 blanks make up the 32 again; the nine blanks that centred the text are
    // lost once it is written back.
    EXPECT_EQ(t.service.logoLines[2], "Willkommen!" + QString(21, ' '));

    // a line of 32 characters shows all of them, though only 30 can be typed
    const QString full = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    t.service.logoLines[1] = full;
    click(w.btnRead[1]);
    EXPECT_EQ(w.txtLogo[1]->text(), full);
    // The typing limit cuts text set from outside to 30, so a read has to get its 32 characters
    // past that limit.
    w.txtLogo[3]->setText(QString(40, 'x'));
    EXPECT_EQ(w.txtLogo[3]->text().size(), 30);
}

TEST_F(ServiceTest, ReceiptNumberFixAndStart)
{
    StationTerminal& t = sims[0].terminal();
    t.locked = true;
    auto& w = make<frmLogos>();
    w.txtRecvHeader->setText("AB12");
    click(w.btnWriteRecvHeader);
    // Command X95 carries the fixed part, padded from four to six characters; X96 below carries
    // the start number.
    expectSent("X95AB12  ");
    EXPECT_EQ(t.service.receiptFix, "AB12  ");
    w.txtRecvHeader->setText(QString(7, 'Z'));
    EXPECT_EQ(w.txtRecvHeader->text(), QString(6, 'Z'));
    t.service.receiptFix = " XY   ";
    click(w.btnReadRecvHeader);
    expectSent("XA5");
    EXPECT_EQ(w.txtRecvHeader->text(), "XY");

    // The box holds a decimal number and the command four hexadecimal digits: 255 goes as 00FF. An
    // empty box counts as 0.
    const struct {
        const char* box;
        const char* sent;
    } starts[] = {{"65535", "X96FFFF"}, {"255", "X9600FF"}, {"0", "X960000"}, {"", "X960000"}};
    for (const auto& s : starts) {
        SCOPED_TRACE(s.sent);
        w.txtRecvPtr->setText(QString::fromLatin1(s.box));
        click(w.btnWriteRecvPtr);
        expectSent(QString::fromLatin1(s.sent));
    }
    // The last case left the box empty, and the write filled in the 0 it sent.
    EXPECT_EQ(w.txtRecvPtr->text(), "0");

    ScriptedPrompt prompt;
    prompt.ok(QString::fromUtf8("Eingabe außerhalb des erlaubten Bereichs"));
    // One above the largest number that fits four hexadecimal digits; 65536 would be 10000.
    w.txtRecvPtr->setText("65536");
    // Earlier commands are already in the list, so the count is compared instead of expecting an
    // empty list.
    const qsizetype before = sims[0].lines().size();
    click(w.btnWriteRecvPtr);
    EXPECT_EQ(sims[0].lines().size(), before);
    EXPECT_EQ(prompt.pending(), 0u);

    t.service.receiptStart = "0A1B";
    click(w.btnReadRecvPtr);
    expectSent("XA6");
    // 0A1B is 10 * 256 + 27 = 2587.
    EXPECT_EQ(w.txtRecvPtr->text(), "2587");
}

TEST_F(ServiceTest, LogoWritesRefusedAndReadsFailed)
{
    auto& w = make<frmLogos>();
    ScriptedPrompt prompt;
    const QString refused = QString::fromUtf8(
        "Die Station ist nicht gesperrt oder derzeit in Verwendung, Funktion nicht möglich");
    // The station is left unlocked, so the logo line and the start number are refused one after
    // the other, each with its own box.
    prompt.ok(refused).ok(refused);
    w.txtLogo[0]->setText("neu");
    click(w.btnWrite[0]);
    w.txtRecvPtr->setText("1");
    click(w.btnWriteRecvPtr);
    EXPECT_EQ(sims[0].terminal().service.logoLines[0], QString(32, ' '));
    EXPECT_EQ(sims[0].terminal().service.receiptStart, "0000");

    sims[0].queueFault(SimFault::NoReply, Link::CommAttempts);
    prompt.ok("Keine Antwort vom Ziel").ok(kCommFailed);
    click(w.btnRead[0]);
    // The typed text survives both the refused write and the failed read.
    EXPECT_EQ(w.txtLogo[0]->text(), "neu");
    // nor does a start number come from a reply without digits
    w.txtRecvPtr->setText("12");
    sims[0].queueFault(SimFault::BareAck);
    prompt.ok(kCommFailed);
    click(w.btnReadRecvPtr);
    // Had the empty reply been taken as a number, 0 would stand here.
    EXPECT_EQ(w.txtRecvPtr->text(), "12");
    EXPECT_EQ(prompt.pending(), 0u);
}

// ---- Relay outputs ----

namespace {
// The relay indices whose rows show, from the top.
std::vector<int> shownRows(const frmSchalter& w)
{
    // Pairs of height and index, so that sorting puts the rows in screen order. isHidden asks
    // about the row itself, whereas isVisible would also be false while the window is not on
    // screen.
    std::vector<std::pair<int, int>> rows;
    for (int i = 0; i < kRelays; ++i)
        if (!w.btnChannel[size_t(i)]->isHidden())
            rows.push_back({w.btnChannel[size_t(i)]->y(), i});
    std::sort(rows.begin(), rows.end());
    std::vector<int> order;
    for (const auto& r : rows)
        order.push_back(r.second);
    return order;
}
} // namespace

TEST_F(ServiceTest, RelayNamesMakeTheRows)
{
    // A name's position is its relay index, but the rows are ordered by relay number: indices 0,
    // 4, 1, 5 are relays 1, 2, 3, 4. A name of blanks only makes no row, nor does a ninth name.
    const struct {
        const char* names;
        std::vector<int> rows;
    } cases[] = {
        {"Pumpe;Licht", {0, 1}},
        {";;;;Tor", {4}},
        {"   ;", {}},
        {"", {}},
        {"a;b;c;d;e;f;g;h;i", {0, 4, 1, 5, 2, 6, 3, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names);
        auto& w = make<frmSchalter>(QString::fromLatin1(c.names));
        EXPECT_EQ(shownRows(w), c.rows);
        EXPECT_EQ(w.btnRead->isHidden(), c.rows.empty());
        for (size_t at = 0; at < c.rows.size(); ++at) {
            // The place counts the rows shown and not the index: the single row of ";;;;Tor" has
            // index 4 and still stands at 88, and a second row would stand at 112.
            const int i = c.rows[at];
            // stacked without gaps from the first row's place
            EXPECT_EQ(w.btnChannel[size_t(i)]->y(), 88 + 24 * int(at));
            EXPECT_EQ(w.lblChannel[size_t(i)]->y(), w.btnChannel[size_t(i)]->y() + 4);
            EXPECT_FALSE(w.lblChannel[size_t(i)]->isHidden());
            EXPECT_FALSE(w.lblRelais[size_t(i)]->isHidden());
            // No state is assumed before the station has been read or a relay switched.
            EXPECT_EQ(w.btnChannel[size_t(i)]->text(), "---");
        }
    }
    auto& two = make<frmSchalter>(QStringLiteral("Pumpe;Licht"));
    EXPECT_EQ(two.lblChannel[0]->text(), "Pumpe");
    EXPECT_EQ(two.lblRelais[0]->text(), "Relais 1");
    EXPECT_EQ(two.lblRelais[1]->text(), "Relais 3");
    EXPECT_TRUE(two.lblChannel[4]->isHidden());
    auto& door = make<frmSchalter>(QStringLiteral(";;;;Tor"));
    EXPECT_EQ(door.lblRelais[4]->text(), "Relais 2");
}

TEST_F(ServiceTest, RelayStatesAreReadAndSwitched)
{
    StationTerminal& t = sims[0].terminal();
    t.service.relays = 0x81;
    auto& w = make<frmSchalter>(QStringLiteral("Pumpe;Licht;;;;;;Tor"));
    EXPECT_EQ(w.windowTitle(), "Schalter");
    click(w.btnRead);
    expectSent("B0");
    // The read sets all eight captions, also those of relays without a name, whose rows are
    // hidden.
    for (int i = 0; i < kRelays; ++i)
        EXPECT_EQ(w.btnChannel[size_t(i)]->text(), i == 0 || i == 7 ? "EIN" : "AUS") << i;

    // the first click on a relay not yet known switches it on
    auto& fresh = make<frmSchalter>(QStringLiteral(";Licht"));
    click(fresh.btnChannel[1]);
    expectSent("B111");
    EXPECT_EQ(fresh.btnChannel[1]->text(), "EIN");
    // Only bit 1 is added: 0x81 becomes 0x83, and the other relays keep their state.
    EXPECT_EQ(t.service.relays, 0x83);
    // The caption is now EIN, so the same button sends a 0 and switches off.
    click(fresh.btnChannel[1]);
    expectSent("B110");
    EXPECT_EQ(fresh.btnChannel[1]->text(), "AUS");
    EXPECT_EQ(t.service.relays, 0x81);
}

TEST_F(ServiceTest, RelayRefusals)
{
    StationTerminal& t = sims[0].terminal();
    auto& w = make<frmSchalter>(QStringLiteral("Pumpe"));
    ScriptedPrompt prompt;
    t.busy = true;
    prompt.ok("Station in Verwendung, Funktion nicht möglich");
    click(w.btnChannel[0]);
    // A refused switch leaves the caption unknown, so the next click would ask for "on" again.
    EXPECT_EQ(w.btnChannel[0]->text(), "---");
    t.busy = false;
    t.service.hasRelays = false;
    prompt.ok("Befehl nicht implementiert");
    click(w.btnChannel[0]);
    EXPECT_EQ(w.btnChannel[0]->text(), "---");
    EXPECT_EQ(t.service.relays, 0);

    t.refusals["B0"] = "1";  // the letter alone
    prompt.ok("Geräterdaten fehlerhaft");
    click(w.btnRead);
    // Removed so that the next read fails through the station's silence and not through this
    // refusal.
    t.refusals.clear();
    sims[0].queueFault(SimFault::NoReply, Link::CommAttempts);
    prompt.ok("Keine Antwort vom Ziel").ok(kCommFailed);
    click(w.btnRead);
    EXPECT_EQ(w.btnChannel[0]->text(), "---");
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_TRUE(idle(w));
}
