// The message frame, the reply test, the scrambling and the reading of interface settings.
#include "link/frmSend.h"
#include "link/scrambling.h"
#include "link/station_frame.h"
#include "link/station_links.h"
#include "platform/Cp1252.h"
#include "platform/Twips.h"
#include "shell/shell_state.h"
#include "link_fixture.h"
#include "support/ScriptedPrompt.h"
#include "support/StationSimulator.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

QString reply(const QString& body, const QString& lineEnd = QStringLiteral("\r\n"))
{
    return AppendChecksum(body) + lineEnd;
}
}

TEST(StationFrame, ChecksumVectors)
{
    // The checksum is 255 minus the sum of the character codes modulo 256, written as two
    // upper-case hex digits. For "abc": 97 + 98 + 99 = 294, 294 - 256 = 38, 255 - 38 = 217 = D9.
    // An empty text sums to 0 and so gives FF.
    EXPECT_EQ(AppendChecksum(QString()), QStringLiteral("FF"));
    EXPECT_EQ(AppendChecksum(QStringLiteral("abc")), QStringLiteral("abcD9"));
    // codes summing to 255 modulo 256 need nothing more: "00"
    EXPECT_EQ(AppendChecksum(QString(QChar(0xFF))), QString(QChar(0xFF)) + QStringLiteral("00"));
    EXPECT_EQ(AppendChecksum(QStringLiteral("%ABC123J0")).right(2).size(), 2);
    // "€" is code 128 in the station's code page, not its Unicode value
    EXPECT_EQ(AppendChecksum(QStringLiteral("\u20AC")), QStringLiteral("\u20AC7F"));
}

TEST(StationFrame, CheckReplyCases)
{
    const QString ok0 = reply(QStringLiteral("&ABC1230"));
    // a reply whose last checksum digit is a hex letter, written in lower case (a lower-case
    // first digit is off by a multiple of 256 and would pass)
    QString needsLetters = reply(QStringLiteral("&ABC1230@"));
    // With "@" the codes sum to 498, so the checksum is already "0D" and the loop body does not
    // run. It matters only if the body above changes.
    for (char c = 'A'; c <= 'Z' && !needsLetters.at(10).isLetter(); ++c)
        needsLetters = reply(QStringLiteral("&ABC1230") + QLatin1Char(c));
    ASSERT_TRUE(needsLetters.at(10).isLetter());
    const QString lowerCase = needsLetters.left(9) + needsLetters.mid(9, 2).toLower() + QStringLiteral("\r\n");
    // no letter: position 8 holds the first checksum digit
    const QString noLetter = reply(QStringLiteral("&ABC123"));

    // letters holds the answer letters the caller accepts, id the address it expects. An empty
    // result means refused, "I" a valid checksum but another address, "*" a reply without a
    // letter; otherwise the result is the letter followed by the data.
    struct Case { QString reply; QString letters; QString id; QString result; };
    // A second reply behind the first line end is ignored, while a leading LF makes the reply
    // fail. The address must match in full: "ABC12" and "ABC1234" both give "I" for a reply from
    // ABC123. noLetter is "&ABC1237D", so its checksum digit 7 is passed as the accepted letter to
    // get past the letter test.
    const std::vector<Case> cases = {
        {ok0, QStringLiteral("0"), kLinkStation, QStringLiteral("0")},
        {reply(QStringLiteral("&ABC1230000A5")), QStringLiteral("0"), kLinkStation, QStringLiteral("0000A5")},
        {noLetter, QString(noLetter.at(7)), kLinkStation, QStringLiteral("*")},
        {lowerCase, QStringLiteral("0"), kLinkStation, QString()},
        {reply(QStringLiteral("&ABC1231")), QStringLiteral("0"), kLinkStation, QString()},
        {reply(QStringLiteral("&XYZ9991")), QStringLiteral("01"), kLinkStation, QStringLiteral("I")},
        {ok0 + QStringLiteral("&ABC1231zz\r\n"), QStringLiteral("0"), kLinkStation, QStringLiteral("0")},
        {QStringLiteral("\n") + ok0, QStringLiteral("0"), kLinkStation, QString()},
        {reply(QStringLiteral("&ABC1230")), QStringLiteral("0"), QStringLiteral("ABC12"), QStringLiteral("I")},
        {reply(QStringLiteral("&ABC1230")), QStringLiteral("0"), QStringLiteral("ABC1234"), QStringLiteral("I")},
        {QStringLiteral("&AB"), QStringLiteral("0"), kLinkStation, QString()},
        {ok0.left(9) + QStringLiteral("00\r\n"), QStringLiteral("0"), kLinkStation, QString()},
        // shorter than 8 characters: no letter to test, the checksum and the address decide
        {AppendChecksum(QStringLiteral("&AB")), QStringLiteral("0"), kLinkStation, QStringLiteral("I")},
        // an LF inside the reply stays in the data but is left out of the sum
        {AppendChecksum(QStringLiteral("&ABC1230AB")).insert(9, QLatin1Char('\n')) + QStringLiteral("\r\n"),
         QStringLiteral("0"), kLinkStation, QStringLiteral("0A\nB")},
    };
    for (const auto& c : cases) {
        // CheckReply cuts the checksum and the line end off the string it is given, so it works on
        // a copy here and the failure message can still show the full reply.
        QString text = c.reply;
        EXPECT_EQ(CheckReply(text, c.letters, c.id), c.result) << c.reply.toStdString();
    }
    QString shortened = reply(QStringLiteral("&ABC1230DATA"));
    CheckReply(shortened, QStringLiteral("0"), kLinkStation);
    EXPECT_EQ(shortened, QStringLiteral("&ABC1230DATA"));
}

TEST(Scrambling, MasksAndSeeds)
{
    // the first scrambled character: substitute XOR ((seed + 7) AND 14)
    const int sub = 32 + EncryptionTable[static_cast<size_t>('%' - 32)];
    // The masks by hand: 32 + 7 = 39 and 39 AND 14 = 6; 33 + 7 = 40 and 40 AND 14 = 8; 123 + 7 =
    // 130 and 130 AND 14 = 2. The seed goes in front as two hex digits, so the scrambled "%"
    // stands at index 2, and the line end stays plain.
    for (const auto& [seed, mask, digits] :
         std::vector<std::tuple<int, int, QString>>{{32, 6, QStringLiteral("20")}, {33, 8, QStringLiteral("21")},
                                                    {123, (123 + 7) & 14, QStringLiteral("7B")}}) {
        QString frame = QStringLiteral("%\r\n");
        ScrambleFrame(frame, seed);
        EXPECT_EQ(frame.left(2), digits);
        EXPECT_EQ(AnsiCode(frame.at(2)), sub ^ mask);
        EXPECT_EQ(frame.right(2), QStringLiteral("\r\n"));
    }
    QString lineEndOnly = QStringLiteral("\n\r");
    ScrambleFrame(lineEndOnly, 50);
    EXPECT_EQ(lineEndOnly, QStringLiteral("32\n\r"));

    // a control character stays and does not advance the running value
    QString withTab = QStringLiteral("%\tA\r\n");
    QString without = QStringLiteral("%A\r\n");
    ScrambleFrame(withTab, 40);
    ScrambleFrame(without, 40);
    EXPECT_EQ(withTab.at(3), QChar('\t'));
    EXPECT_EQ(withTab.at(4), without.at(3));

    QString tooShort = QStringLiteral("4");
    DescrambleText(tooShort);
    EXPECT_TRUE(tooShort.isEmpty());
}

// The seed is 32 plus the random number times 91, rounded to a whole number with halves going to
// the even one. 0.9999 * 91 = 90.99 rounds to 91 and gives the top seed, 123.
TEST(Scrambling, SeedRange)
{
    // The random source is shared by the whole process. The setter hands back the one it replaces,
    // which must be put back at the end, or later tests would draw the fixed value.
    auto previous = SetScrambleRandomSource([] { return 0.0; });
    EXPECT_EQ(ScrambleSeed(), 32);
    SetScrambleRandomSource([] { return 0.9999; });
    EXPECT_EQ(ScrambleSeed(), 123);
    SetScrambleRandomSource([] { return 0.5; }); // 45.5 rounds to the even 46
    EXPECT_EQ(ScrambleSeed(), 32 + 46);
    SetScrambleRandomSource(std::move(previous));
}

TEST(Scrambling, StationRepliesComeBackPlain)
{
    const QString plain = reply(QStringLiteral("&ABC1230Prüfung 42"));
    for (int seed : {32, 77, 123}) {
        QString text = StationSimulator::ScrambleReply(plain, seed);
        EXPECT_NE(text.mid(2), plain);
        DescrambleText(text);
        EXPECT_EQ(text, plain);
    }
    QString frame = AppendChecksum(QStringLiteral("%ABC123J0")) + QStringLiteral("\r\n");
    const QString sent = frame;
    ScrambleFrame(frame, 99);
    EXPECT_EQ(StationSimulator::DescrambleCommand(frame), sent);
}

TEST(InterfaceTable, InterfaceTexts)
{
    // The first field chooses half duplex (H) or full duplex (F), the second is the port number,
    // and the rest is kept unsplit as the port settings. An inactive row still gets its entry.
    ASSERT_TRUE(BuildInterfaceList({{3, kLinkStation, QStringLiteral("H,2,19200,e,8,2"), QString(), true},
                                    {4, kLinkStation, QStringLiteral("F,1,9600,n,8,2"), QStringLiteral("TCP,h,1"), false}},
                                   false));
    ASSERT_EQ(Link::InterfaceTable.size(), 2u);
    const StationLink& h = Link::InterfaceTable[0];
    EXPECT_TRUE(h.HalfDuplex);
    EXPECT_EQ(h.ComPort, 2);
    EXPECT_EQ(h.Settings, QStringLiteral("19200,e,8,2"));
    EXPECT_EQ(h.Nr, 3);
    EXPECT_TRUE(h.Aktiv);
    const StationLink& f = Link::InterfaceTable[1];
    EXPECT_FALSE(f.HalfDuplex);
    EXPECT_EQ(f.ComPort, 1);
    EXPECT_EQ(f.Settings, QStringLiteral("9600,n,8,2"));
    EXPECT_EQ(f.Modem, QStringLiteral("TCP,h,1"));
    EXPECT_FALSE(f.IsOpen);
    UnloadLinkControls();
}

TEST(InterfaceTable, InvalidSettingsStopTheList)
{
    for (const QString& bad : {QStringLiteral("F,1,9600"), QStringLiteral("F,x,9600,n,8,2")}) {
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Schnittstellenangaben ungültig"));
        std::vector<StationRow> rows;
        for (int i = 0; i < 5; ++i)
            rows.push_back({i + 1, kLinkStation, i == 2 ? bad : QStringLiteral("F,1,9600,n,8,2"), QString(), true});
        EXPECT_FALSE(BuildInterfaceList(rows, false));
        // The third of five rows is bad, so building stops with two entries. The second pass gives
        // two again and not four, since each build starts a new table.
        EXPECT_EQ(Link::InterfaceTable.size(), 2u);
        EXPECT_EQ(prompt.shown().front().icon, Prompt::Icon::Warning);
    }
    UnloadLinkControls();
}

TEST(TransferMonitor, AppendsLikeATerminal)
{
    QPlainTextEdit box;
    // A backspace deletes the character before it, and at the start of a new text it reaches back
    // into what the box already shows: "AC" followed by "\bX" becomes "AX".
    QString text = QStringLiteral("AB\bC");
    AppendToMonitor(&box, text);
    EXPECT_EQ(MonitorText(&box), QStringLiteral("AC"));
    text = QStringLiteral("\bX");
    AppendToMonitor(&box, text);
    EXPECT_EQ(MonitorText(&box), QStringLiteral("AX"));
    // Both orders end up as CR LF, in the box and in the caller's string as well, so a frame
    // passed to the monitor may come back with another line end.
    for (const QString& lineEnd : {QStringLiteral("\r\n"), QStringLiteral("\n\r")}) {
        text = QStringLiteral("x") + lineEnd;
        AppendToMonitor(&box, text);
        EXPECT_EQ(text, QStringLiteral("x\r\n"));
    }
    EXPECT_EQ(MonitorText(&box), QStringLiteral("AXx\r\nx\r\n"));

    box.setPlainText(QString(20000, QLatin1Char('a')));
    text = QStringLiteral("b");
    AppendToMonitor(&box, text);
    // The monitor drops 4096 characters as it adds one: 20000 - 4096 + 1 = 15905.
    EXPECT_EQ(MonitorText(&box).size(), 20000 - 4096 + 1);
}

TEST(TransferMonitor, WindowControls)
{
    frmSend w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quorvel 3-Datenübertragung"));
    EXPECT_EQ(w.findChild<QPlainTextEdit*>(QStringLiteral("Text1")), w.Text1);
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(w.size(), QSize(Twips::toPixels(7650), Twips::toPixels(1935)));
    // the window takes the program's font, the box keeps its fixed-pitch one
    EXPECT_EQ(w.font().family(), Shell::GlobalFontName);
    EXPECT_EQ(w.Text1->font().family(), QStringLiteral("Fixedsys"));
}

// The station computes its checksums with its own code: the program's frames must agree with
// it, not with themselves.
TEST(SimulatedStation, ChecksumVectorsOfItsOwn)
{
    const struct {
        QByteArray text;
        QByteArray checksum;
    } cases[] = {
        {"%ST0001J0", "F8"}, {"", "FF"}, {"abc", "D9"}, {"\xFF", "00"}, {"\x80", "7F"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StationSimulator::Checksum(c.text), c.checksum) << c.text.toStdString();
        // The station counts bytes while the program works on QString, so the bytes are decoded
        // from code page 1252 first. Byte 0x80 becomes "€" and must still count as 128.
        EXPECT_EQ(AppendChecksum(Cp1252::decode(c.text)), Cp1252::decode(c.text + c.checksum));
    }
}

// A command is taken only with its line end, CR LF or LF CR, and the one required of it; a
// lone CR or LF, another line end or a wrong checksum is refused and answered with nothing.
TEST(SimulatedStation, RefusesAWrongLineEndOrChecksum)
{
    const QByteArray j0 = "%ABC123J0" + StationSimulator::Checksum("%ABC123J0");
    // X2 also serves the lower-case case because its checksum, F4, contains a letter; that of J0
    // is 04, which lower case would not change.
    const QByteArray x2 = "%ABC123X2" + StationSimulator::Checksum("%ABC123X2");
    const struct {
        const char* name;
        QByteArray sent;
        int replies;
        int refused;
    } cases[] = {
        {"CR LF", j0 + "\r\n", 1, 0},
        {"LF CR", j0 + "\n\r", 1, 0},
        {"CR LF where LF CR is required", x2 + "\r\n", 0, 1},
        {"LF CR where it is required", x2 + "\n\r", 1, 0},
        {"lone CR, then the next command", j0 + "\r" + j0 + "\r\n", 1, 1},
        {"lone LF, then the next command", j0 + "\n" + j0 + "\r\n", 1, 1},
        {"wrong checksum", "%ABC123J0F7\r\n", 0, 1},
        {"lower-case checksum", "%ABC123X2" + StationSimulator::Checksum("%ABC123X2").toLower() + "\n\r", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new simulator for each case keeps the refused commands of one from being counted in
        // the next. Only X2 is bound to LF CR; J0 is taken with either order.
        StationSimulator sim;
        sim.terminal().systemId = QStringLiteral("ABC123");
        sim.requireLineEnd(QStringLiteral("X2"), "\n\r");
        const QByteArray replies = sim.answerBytes(c.sent);
        EXPECT_EQ(replies.count("&ABC1230"), c.replies) << replies.toStdString();
        EXPECT_EQ(sim.refused().size(), c.refused) << sim.refused().join(QLatin1Char('|')).toStdString();
    }
}
