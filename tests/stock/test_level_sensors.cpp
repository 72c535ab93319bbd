// Tank content measured by level sensors: the sensor frame and its CRC, the answer, the
// volumes, and the level window reading sensors behind simulated stations and writing a
// content into the tank list.
#include "stock_fixture.h"

#include "link/link_clock.h"
#include "shell/conversions.h"
#include "shell/list_model.h"
#include "stock/frmInhaltsmessung.h"
#include "stock/frmLager.h"
#include "stock/level_sensors.h"
#include "stock/stock_list.h"
#include "shell/shell_state.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

namespace {
// The code page 1252 bytes of a text as "34 41 30".
QString hexOf(const QString& text)
{
    // Codes run through AnsiCode, so a character such as the euro sign counts as its one byte 80.
    // Padding to two digits keeps a code below 10 hex readable, 01 and not 1.
    QStringList parts;
    for (QChar c : text)
        parts << QStringLiteral("%1").arg(AnsiCode(c), 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(' '));
}

// Goes the other way from hexOf: AnsiChar turns each code into its character, so byte values above
// 7F can be written in a test as plain numbers.
QString bytes(std::initializer_list<int> codes)
{
    QString s;
    for (int c : codes)
        s += AnsiChar(c);
    return s;
}

// A sensor's answer as the bus sends it, with its CRC right or spoilt.
QString answerFor(int address, quint32 raw, bool crcRight = true)
{
    // The bytes are address, 4A, the value with its high byte first, 00 and the CRC over those
    // seven. Behind the leading "0B" the hex digits put the address at positions 2 and 3, the
    // value at 6 to 13 and the CRC at 16 to 19; zeros then fill the text up to 32 characters.
    // Tests that cut or alter an answer rely on these positions.
    QByteArray b;
    b.append(char(address)).append('\x4A');
    for (int shift = 24; shift >= 0; shift -= 8)
        b.append(char((raw >> shift) & 0xFF));
    b.append('\x00');
    quint16 crc = SensorBusCrc(b);
    // Flips one bit in the high byte and leaves the low byte right, so a check that compared just
    // the low byte would be caught.
    if (!crcRight)
        crc ^= 0x0100;
    b.append(char(crc >> 8)).append(char(crc & 0xFF));
    return (QStringLiteral("0B") + QString::fromLatin1(b.toHex().toUpper())).leftJustified(32, QLatin1Char('0'));
}
}

// ---- Pure rules ---------------------------------------------------------------------

TEST(SensorFrame, CrcAndFramesAreTheBusBytes)
{
    struct Case {
        const char* what;
        QString result;
        QString bytes;
    };
    // FrameSensorRequest changes its argument, so these are variables, and the plain "abc" row
    // below uses a literal of its own and not this one.
    QString abc = QStringLiteral("abc");
    QString eight = QStringLiteral("12345678");
    // A frame is a length digit, the payload and the payload's CRC. The length counts the two CRC
    // bytes but not itself: "abc" gives 3 + 2 = 5, hence 35 in front, and eight characters give
    // 10, written as the hex digit A (41). The CRC after "abc" is the same 57 49 as in the row
    // above it, so the length digit is not part of it.
    const Case cases[] = {
        {"check value", SensorCrc16(QStringLiteral("123456789")), QStringLiteral("4B 37")},
        {"empty text", SensorCrc16(QString()), QStringLiteral("FF FF")},
        {"abc", SensorCrc16(QStringLiteral("abc")), QStringLiteral("57 49")},
        {"framed abc", FrameSensorRequest(abc), QStringLiteral("35 61 62 63 57 49")},
        {"first request of 65", FirstSensorRequest(65), QStringLiteral("34 41 30 F4 31")},
        {"second request of 65", SecondSensorRequest(65), QStringLiteral("35 41 4A 01 74 D7")},
        {"length ten is A", FrameSensorRequest(eight).left(1), QStringLiteral("41")},
        // the bytes above 7F count with their own codes, not as what Unicode makes of them
        {"high bytes", SensorCrc16(bytes({0x80, 0x9F, 0xFF})),
         QStringLiteral("%1 %2")
             .arg(SensorBusCrc(QByteArray("\x80\x9F\xFF", 3)) >> 8, 2, 16, QLatin1Char('0'))
             .arg(SensorBusCrc(QByteArray("\x80\x9F\xFF", 3)) & 0xFF, 2, 16, QLatin1Char('0'))
             .toUpper()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hexOf(c.result), c.bytes) << c.what;
    EXPECT_EQ(abc, bytes({0x35, 0x61, 0x62, 0x63, 0x57, 0x49})) << "the payload is replaced by its frame";
    // 255 characters is the longest text accepted; one more throws before any result is given.
    EXPECT_THROW(SensorCrc16(QString(256, QLatin1Char('x'))), std::length_error);
    EXPECT_NO_THROW(SensorCrc16(QString(255, QLatin1Char('x'))));
}

// Takes answers apart that are whole, spoilt, cut short or not hex, then turns raw values into
// levels. A wrong CRC is reported in crcRight next to the decoded value and does not throw, which
// lets the window show the content and warn.
TEST(SensorFrame, AnswerGivesTheValueAndTellsAWrongCrc)
{
    struct Case {
        const char* what;
        QString data;
        qint32 raw;
        bool crcRight;
    };
    QString lowByteWrong = answerFor(15, 4711);
    // Position 19 is the last digit of the CRC. Swapping 0 for 1 and anything else for 0 makes
    // sure that the digit really changes, whatever CRC 4711 has.
    lowByteWrong[19] = lowByteWrong[19] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    // The cut answers mark the border at 18 characters. With 17 there is just one digit of the
    // CRC, so nothing is compared and the answer counts as right, even with a spoilt CRC; with 18
    // or 19 a part of the CRC is there and the answer counts as wrong. The value ends at position
    // 13 and is complete in each of them.
    const Case cases[] = {
        {"address 15", answerFor(15, 0x1234), 0x1234, true},
        {"high byte of the CRC wrong", answerFor(15, 0x1234, false), 0x1234, false},
        {"low byte of the CRC wrong", lowByteWrong, 4711, false},
        {"lower case digits", answerFor(200, 0xABCDEF).toLower(), 0xABCDEF, true},
        {"80000000 is negative", answerFor(1, 0x80000000u), std::numeric_limits<qint32>::min(), true},
        {"FFFFFFFF is -1", answerFor(1, 0xFFFFFFFFu), -1, true},
        {"17 characters: no CRC to check", answerFor(1, 0x10, false).left(17), 0x10, true},
        {"18 characters: a CRC cut short", answerFor(1, 0x10).left(18), 0x10, false},
        {"19 characters: a CRC cut short", answerFor(1, 0x10).left(19), 0x10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // a reply cut short is never read past its end: that throws in every build
        SensorReading r;
        ASSERT_NO_THROW(r = DecodeSensorReply(c.data));
        EXPECT_EQ(r.raw, c.raw);
        EXPECT_EQ(r.crcRight, c.crcRight);
    }
    // Checks the helper itself: a small address must keep its leading zero, or the digits behind
    // it would shift.
    EXPECT_EQ(answerFor(15, 1).mid(2, 2), "0F");
    // Position 8 lies within the digits of the value, so the G has to be noticed while the value
    // is read.
    QString noHex = answerFor(1, 5);
    noHex[8] = QLatin1Char('G');
    EXPECT_THROW(DecodeSensorReply(noHex), std::invalid_argument);
    // a negative value is level 0, a density of 0 no level at all
    EXPECT_EQ(LevelFromRaw(std::numeric_limits<qint32>::min(), 850), 0.0);
    // This pair is the base of the window tests: at density 1000 a raw 9810 is level 1, so 4905 is
    // 0.5 and 19620 is 2.
    EXPECT_DOUBLE_EQ(LevelFromRaw(9810, 1000), 1.0);
    EXPECT_THROW(LevelFromRaw(9810, 0), std::domain_error);
}

// Contents come out in litres with two decimals, or as the overfilled text once the level reaches
// 1.01 times the full height. Expected values for lying tanks are calculated here from the circle
// segment.
TEST(SensorFrame, ContentOfUprightAndLyingTanks)
{
    // The last two fields change their meaning with the tank: base area and height for an upright
    // one, length and radius for a lying one.
    const auto upright = [](double c, double d) { return LevelSensorSetting{0, 1, QStringLiteral("T"), false, 1, c, d}; };
    const auto lying = [](double c, double d) { return LevelSensorSetting{0, 1, QStringLiteral("T"), true, 1, c, d}; };
    const double r = 1.5;
    const double len = 4;
    struct Case {
        const char* what;
        LevelSensorSetting sensor;
        double h;
        QString shown;
    };
    // Upright with area 3 and height 2, the limit is 2.02: a level of 2.019 still gives 3 * 2.019
    // * 1000 = 6057, while 2.02 is overfilled. A lying tank is full at 2 * r = 3 and shows 4 *
    // 2.25 * 3.14 * 1000 = 28260 from there up to its limit of 3.03; with M_PI it would be
    // 28274.33. For a size of 0 the limit is 0 as well, so even level 0 reaches it. In the last
    // row the level is below the limit, but the product overflows a double.
    const Case cases[] = {
        {"upright below the limit", upright(3, 2), 2.019, QStringLiteral("6057,00")},
        {"upright at the limit", upright(3, 2), 2.02, QStringLiteral("Überfüllt")},
        {"upright empty", upright(3, 2), 0, QStringLiteral("0,00")},
        {"lying half full", lying(len, r), r, FormatNumber(M_PI * r * r * len * 1000 / 2, QStringLiteral("0.00"))},
        {"lying a quarter of the height", lying(len, r), r / 2,
         FormatNumber((std::acos(0.5) - 0.5 * r * std::sqrt(2 * r * r / 2 - r * r / 4) / (r * r)) * len * r * r * 1000,
                      QStringLiteral("0.00"))},
        {"lying full counts with 3.14", lying(len, r), 2 * r, FormatNumber(len * r * r * 3.14 * 1000, QStringLiteral("0.00"))},
        {"lying just below the limit", lying(len, r), 2.019 * r,
         FormatNumber(len * r * r * 3.14 * 1000, QStringLiteral("0.00"))},
        {"lying at the limit", lying(len, r), 2.02 * r, QStringLiteral("Überfüllt")},
        {"upright of height 0", upright(3, 0), 0, QStringLiteral("Überfüllt")},
        {"lying of radius 0", lying(3, 0), 0, QStringLiteral("Überfüllt")},
        // a level under the bottom (a density stored below 0): empty, not a text of nothing
        {"lying, level below the bottom", lying(len, r), -0.5, QStringLiteral("0,00")},
        {"upright of sizes at a double's limit", upright(1e308, 1e308), 1e308, QStringLiteral("Überfüllt")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TankContentText(c.sensor, c.h), c.shown) << c.what;
    // At 1 the usual formula by arctangent divides by zero, so this end needs its exact result.
    // Negative arguments occur when a lying tank is more than half full, and their angle must lie
    // above a quarter turn.
    EXPECT_EQ(ArcCos(1), 0.0);
    EXPECT_NEAR(ArcCos(0), M_PI / 2, 1e-12);
    EXPECT_NEAR(ArcCos(-0.5), 2 * M_PI / 3, 1e-12);
}

TEST(SensorFrame, SettingFieldsAndTheirErrors)
{
    // Empty fields are skipped and not counted: of the nine parts here the two empty ones drop out
    // and seven remain. A size is read up to its first character that is no number, so "2.5 m" is
    // 2.5.
    const LevelSensorSetting s = ParseLevelSensorSetting(QStringLiteral(",2,,14,Ost Tank,1,850,2.5 m,1.25"));
    EXPECT_EQ(s.stationIndex, 2);
    EXPECT_EQ(s.address, 14);
    EXPECT_EQ(s.tankName, "Ost Tank");
    EXPECT_TRUE(s.horizontal);
    EXPECT_EQ(s.density, 850.0);
    EXPECT_EQ(s.c, 2.5);
    EXPECT_EQ(s.d, 1.25);
    // Just 1 means a lying tank; the 2 here is upright like 0.
    EXPECT_FALSE(ParseLevelSensorSetting(QStringLiteral("0,1,T,2,1,x,y")).horizontal);
    EXPECT_EQ(ParseLevelSensorSetting(QStringLiteral("0,1,T,2,1,x,y")).c, 0.0) << "no number counts as 0";
    EXPECT_EQ(ParseLevelSensorSetting(QStringLiteral("0,2,T,0,1,1,1")).address, 2);

    struct Bad {
        const char* what;
        const char* value;
        const char* error;
    };
    // The address has to fit a byte, so 256 and -1 overflow, while a letter is a type error.
    // Density is stricter than the two sizes: a decimal point is refused there and not read as far
    // as it goes.
    const Bad bad[] = {
        {"six fields", "0,1,T,0,850,3", "Typen unverträglich"},
        {"address no number", "0,A,T,0,850,3,2", "Typen unverträglich"},
        {"address 256", "0,256,T,0,850,3,2", "Überlauf"},
        {"address -1", "0,-1,T,0,850,3,2", "Überlauf"},
        {"density with a point", "0,1,T,0,0.85,3,2", "Typen unverträglich"},
        {"station index no number", "x,1,T,0,850,3,2", "Typen unverträglich"},
    };
    for (const Bad& b : bad) {
        // Reaching the line after the call means that the setting was accepted, which has to fail
        // by itself because no exception would then compare the text.
        try {
            ParseLevelSensorSetting(QString::fromUtf8(b.value));
            ADD_FAILURE() << b.what << ": no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(b.error)) << b.what;
        }
    }
}

// ---- The window against simulated stations --------------------------------------------

class LevelWindow : public StockFixture {
public:
    // what the faults of a case reach
    using LinkTest::dir;
    using LinkTest::setIni;
    using StockFixture::deactivate;
    using StockFixture::station;

protected:
    // Tanks 1 and 3 share the name Ost and tank 4 differs from them just in case, so a take-over
    // that picks the wrong one shows in its stock. West alone is below its Meldestand (500 against
    // 1000), which leaves it in the list when the reorder filter hides the others.
    void SetUp() override
    {
        StockFixture::SetUp();
        addGrade(1, QStringLiteral("Diesel"));
        addTank(1, QStringLiteral("Ost"), 1, 100000, {{"Meldestand", 100}});
        addTank(2, QStringLiteral("West"), 1, 500, {{"Meldestand", 1000}});
        addTank(3, QStringLiteral("Ost"), 1, 777, {{"Meldestand", 100}});
        addTank(4, QStringLiteral("ost"), 1, 888, {{"Meldestand", 100}});
        station[0].terminal().levelSensors.sensors[65] = 9810;   // level 1 m
        station[1].terminal().levelSensors.sensors[15] = 9810;   // level 1 m
        // The two commands end differently, and a command with the wrong ending turns up in the
        // station's refused() list.
        for (StationSimulator& s : station) {
            s.requireLineEnd(QStringLiteral("LW"), QByteArray("\n\r"));
            s.requireLineEnd(QStringLiteral("LR"), QByteArray("\r\n"));
        }
        // upright, 3 m² base, 2 m high: 1 m is 3000 l
        setSensors({QStringLiteral("0,65,Ost,0,1000,3,2"), QStringLiteral("1,15,West,1,1000,2,1")});
    }
    void TearDown() override
    {
        // The level window was built with a pointer to the list window, so it has to go first.
        level.reset();
        list.reset();
        StockFixture::TearDown();
    }
public:
    // Settings are numbered from 1 in the INI file, as are the window's rows, but from 0 in the
    // list. Entries of an earlier, longer list are not removed; the count written first decides
    // how many are in use.
    void setSensors(const QStringList& settings)
    {
        setIni(QStringLiteral("Quorvel"), QStringLiteral("LevelSensors"), QString::number(settings.size()));
        for (int n = 0; n < settings.size(); ++n)
            setIni(QStringLiteral("Quorvel"), QStringLiteral("LevelSensor%1").arg(n + 1), settings[n]);
    }
protected:
    // Builds both windows anew from the current settings, so setSensors has to come before it when
    // a test wants other rows. The old level window is dropped before its list is replaced. A
    // reference from an earlier call is dead after the next one.
    frmInhaltsmessung& open(bool reorder = false)
    {
        level.reset();
        list = std::make_unique<frmLager>();
        list->show();
        list->CreateWindowContent(reorder);
        level = std::make_unique<frmInhaltsmessung>(list.get());
        list->BuildLevelWindow(*level);
        level->show();
        return *level;
    }
    QString shown(int n) const { return level->txtLevel[n]->text(); }
    // Asks the database and not the list, so a value that is merely displayed cannot pass as
    // stored. Menge is in hundredths of a litre: 1234,56 is 123456.
    static qint64 stockOf(int tank)
    {
        return scalar(QStringLiteral("SELECT Menge FROM Lager WHERE Nr = ?"), {tank}).toLongLong();
    }
    // The commands station i got, without address and checksum.
    QStringList bodies(int i) const
    {
        QStringList out;
        for (const QString& c : station[size_t(i)].commands())
            out << body(c);
        return out;
    }

    // Declared before the level window on purpose of order: members are destroyed in reverse, so
    // the level window goes first here too.
    std::unique_ptr<frmLager> list;
    std::unique_ptr<frmInhaltsmessung> level;
};

// The sensor count is prepared by hand: a typo beyond its 16-bit range is refused before a
// single sensor key is read (a count let through would read keys for ever: the refused counts
// are asked of the count alone, so such a fault fails here at once instead of hanging).
TEST_F(LevelWindow, TheSensorCountStaysWithinItsRange)
{
    // Two borders with two errors: from 32768 on the number no longer fits 16 bits and overflows,
    // and 2147483648 no longer fits 32 bits and is a type error. A negative count is accepted and
    // gives no rows.
    const struct {
        const char* count;
        int rows;          // -1: refused
        const char* error;
    } cases[] = {
        {"2", 2, ""},
        {"0", 0, ""},
        {"-5", 0, ""},
        {"32768", -1, "Überlauf"},
        {"2000000000", -1, "Überlauf"},
        {"2147483647", -1, "Überlauf"},
        {"2147483648", -1, "Typen unverträglich"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        setIni(QStringLiteral("Quorvel"), QStringLiteral("LevelSensors"), QString::fromLatin1(c.count));
        if (c.rows >= 0) {
            EXPECT_EQ(int(LevelSensorRows().size()), c.rows);
            continue;
        }
        try {
            const int read = LevelSensorCount();
            ADD_FAILURE() << "not refused: " << read;
        } catch (const std::exception& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(c.error));
        }
    }
}

// A read is three commands: LW with the first request, LW with the second after a pause, and LR to
// fetch the answer. The cases repeat it over an open, a scrambled and a closed link, which the
// read has to open by itself.
TEST_F(LevelWindow, ReadingSendsTwoRequestsAPauseApartAndShowsTheContent)
{
    struct Case {
        const char* what;
        bool scrambled;
        bool closedBefore;
        qint16 mode;
    };
    const Case cases[] = {
        {"link open", false, false, 0},
        {"scrambled", true, false, 0},
        {"closed link, mode 0", false, true, 0},
        {"closed link, mode 1", false, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both ends must be switched alike, or the station could not make sense of what it
        // receives.
        Link::Encryption = c.scrambled;
        station[0].setScrambled(c.scrambled);
        Shell::LinkSetup.ConnectionMode = c.mode;
        if (c.closedBefore)
            CloseConnection(0);
        frmInhaltsmessung& w = open();
        // The station keeps its commands over the cases, so the ones already there are counted
        // after the window is open and skipped below.
        const qsizetype before = station[0].commands().size();
        QList<qint64> times;
        station[0].onCommand = [&times](const QString&) { times << Link::Clock().Now(); };
        ScriptedPrompt prompt;   // no box at all
        w.btnReadLevel[1]->click();

        EXPECT_EQ(shown(1), "3000,00");
        const QStringList got = bodies(0).mid(before);
        ASSERT_EQ(got.size(), 3);
        EXPECT_EQ(got[0], QStringLiteral("LW") + FirstSensorRequest(65));
        EXPECT_EQ(got[1], QStringLiteral("LW") + SecondSensorRequest(65));
        EXPECT_EQ(got[2], "LR");
        EXPECT_TRUE(station[0].refused().isEmpty()) << station[0].refused().join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(times.size(), 3);
        // The pause is measured between the arrival of the two LW commands at the station, on the
        // link's own clock.
        EXPECT_GE(times[1] - times[0], 300);
        EXPECT_TRUE(w.lblMessage->isHidden());
        EXPECT_TRUE(w.lblMessage->text().isEmpty());
        EXPECT_TRUE(Link::InterfaceTable[0].IsOpen) << "the link stays open";
        const QStringList requests = station[0].terminal().levelSensors.requests;
        ASSERT_GE(requests.size(), 2);
        // These are the bytes that reached the sensor bus, so this also shows that scrambling and
        // transport left the frames unchanged. The list grows from case to case, hence the last
        // two.
        EXPECT_EQ(requests.mid(requests.size() - 2), QStringList({"34 41 30 F4 31", "35 41 4A 01 74 D7"}));
        // The callback holds a reference to times, which ends with this round of the loop.
        station[0].onCommand = nullptr;
    }
}

TEST_F(LevelWindow, AnswerOfAddress15AndAWrongCrc)
{
    frmInhaltsmessung& w = open();
    {
        ScriptedPrompt prompt;
        w.btnReadLevel[2]->click();
        // lying, radius 1, length 2, half full
        EXPECT_EQ(shown(2), FormatNumber(M_PI * 2 * 1000 / 2, QStringLiteral("0.00")));
    }
    station[1].terminal().levelSensors.wrongReplyCrc = true;
    // Twice the value is level 2, the full height of a tank of radius 1: 2 * 3.14 * 1000 =
    // 6280,00. It differs from the half full content shown before, so the row must have been
    // updated in spite of the warning.
    station[1].terminal().levelSensors.sensors[15] = 9810 * 2;
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Sensor Prüfsumme falsch"));
    w.btnReadLevel[2]->click();
    EXPECT_EQ(shown(2), FormatNumber(2 * 3.14 * 1000, QStringLiteral("0.00"))) << "shown all the same";
}

TEST_F(LevelWindow, ValueOf80000000OrMoreIsLevelZero)
{
    station[0].terminal().levelSensors.sensors[65] = std::numeric_limits<qint32>::min();
    frmInhaltsmessung& w = open();
    ScriptedPrompt prompt;
    w.btnReadLevel[1]->click();
    EXPECT_EQ(shown(1), "0,00");
    // The exchange ran to its end and no box came up: a value this high is a valid reading of an
    // empty tank, not a failed one.
    EXPECT_EQ(bodies(0).size(), 3);
}

// A reading that did not happen leaves the row showing its last content: a level of 0 there
// would be taken over as an empty tank.
struct FailedReading {
    const char* what;
    // Runs after one good read with the window already open, so it changes the station, the link
    // or the settings beneath a row that shows a content.
    std::function<void(LevelWindow&)> fault;
    // The boxes expected, in this order; an empty list means that the read fails without telling
    // the user.
    QStringList messages;
};

const QString kFailed = QStringLiteral("Funktion konnte nicht ausgeführt werden");
const QString kSilent = QStringLiteral("Keine Antwort vom Ziel");

const std::vector<FailedReading>& FailedReadings()
{
    // An unanswered LW brings two boxes and an unanswered LR just the first of them. The second
    // request alone is hit by "LW5", as its frame starts with the length digit 5 and the first one
    // with 4. Changed settings take effect without reopening the window, because a click on read
    // looks them up again.
    static const std::vector<FailedReading> cases = {
        {"station not active", [](LevelWindow& t) { t.deactivate(1); },
         {QStringLiteral("Die Funktion kann nicht ausgeführt werden, da die Station, an den der Inhaltssensor "
                         "angeschlossen ist, nicht aktiv ist. Aktivieren Sie die Station im Verwaltungsfenster.")}},
        {"link not opened",
         [](LevelWindow& t) {
             // The good read left the link open and would be used again, so it is closed first;
             // the next click then has to open a port whose device does not exist.
             CloseConnection(0);
             t.setIni(QStringLiteral("Ports"), QStringLiteral("Com1"), t.dir.file(QStringLiteral("no-such-tty")));
         },
         {QStringLiteral("Fehler beim Erstellen der Verbindung")}},
        {"first LW answered 1", [](LevelWindow& t) { t.station[0].terminal().levelSensors.busy = true; },
         {QStringLiteral("Station in Verwendung, Funktion nicht ausgeführt")}},
        {"first LW unanswered", [](LevelWindow& t) { t.station[0].setDead(true); }, {kSilent, kFailed}},
        {"second LW unanswered",
         [](LevelWindow& t) { t.station[0].queueFaultOn(QStringLiteral("LW5"), SimFault::NoReply, 5); },
         {kSilent, kFailed}},
        {"LR unanswered",
         [](LevelWindow& t) { t.station[0].queueFaultOn(QStringLiteral("LR"), SimFault::NoReply, 5); }, {kSilent}},
        {"LR from another station",
         [](LevelWindow& t) { t.station[0].queueFaultOn(QStringLiteral("LR"), SimFault::WrongAddress, 5); }, {}},
        {"answer of another sensor", [](LevelWindow& t) { t.station[0].terminal().levelSensors.replyAddress = 66; }, {}},
        {"sensor silent", [](LevelWindow& t) { t.station[0].terminal().levelSensors.sensors.erase(65); }, {}},
        {"density 0", [](LevelWindow& t) { t.setSensors({QStringLiteral("0,65,Ost,0,0,3,2")}); },
         {QStringLiteral("Fehler beim Auslesen der Daten, Code: Division durch Null")}},
        {"address above 255", [](LevelWindow& t) { t.setSensors({QStringLiteral("0,256,Ost,0,1000,3,2")}); },
         {QStringLiteral("Fehler beim Auslesen der Daten, Code: Überlauf")}},
        {"station index without a link", [](LevelWindow& t) { t.setSensors({QStringLiteral("3,65,Ost,0,1000,3,2")}); },
         {QStringLiteral("Fehler beim Auslesen der Daten, Code: Index außerhalb des gültigen Bereichs")}},
        {"setting emptied", [](LevelWindow& t) { t.setSensors({QString()}); },
         {QStringLiteral("Ungültige Sensorspezifikation in der INI-Datei")}},
    };
    return cases;
}

// The parameter is an index into FailedReadings(), so a new entry there becomes a test of its own
// without further changes.
class LevelReadingFails : public LevelWindow, public ::testing::WithParamInterface<size_t> {};

TEST_P(LevelReadingFails, RowKeepsItsLastContent)
{
    const FailedReading& c = FailedReadings().at(GetParam());
    SCOPED_TRACE(c.what);
    frmInhaltsmessung& w = open();
    {
        ScriptedPrompt prompt;
        w.btnReadLevel[1]->click();
        ASSERT_EQ(shown(1), "3000,00");
    }
    station[0].terminal().levelSensors.sensors[65] = 4905;   // would show 1500,00
    c.fault(*this);
    ScriptedPrompt prompt;
    // Queued before the click, since the click returns after the boxes have been answered.
    for (const QString& m : c.messages)
        prompt.ok(m);
    w.btnReadLevel[1]->click();
    EXPECT_EQ(shown(1), "3000,00");
    // Catches a box too few, which the row's text alone would not show.
    EXPECT_EQ(prompt.shown().size(), size_t(c.messages.size()));
    EXPECT_TRUE(w.lblMessage->isHidden());
}

INSTANTIATE_TEST_SUITE_P(Faults, LevelReadingFails, ::testing::Range(size_t(0), FailedReadings().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             // Test names may hold just letters, digits and underscores, so "LR
                             // unanswered" becomes LR_unanswered. Two entries that differ merely
                             // in punctuation would get the same name, which the framework
                             // refuses.
                             std::string name = FailedReadings().at(info.param).what;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

TEST_F(LevelWindow, TakeOverWritesTheFirstTankOfTheName)
{
    frmInhaltsmessung& w = open();
    jet::Recordset& rs = list->datDaten->recordset();
    // Positions count from 0. Standing on West shows that the take-over searches by the sensor's
    // tank name, not by the selected row, and returns there afterwards.
    rs.setAbsolutePosition(1);   // the user's row: "West"
    {
        ScriptedPrompt prompt;
        w.btnReadLevel[1]->click();
        ASSERT_EQ(shown(1), "3000,00");
        // The take-over uses the text in the box, so a content corrected by hand after the read is
        // what gets stored.
        w.txtLevel[1]->setText(QStringLiteral("1234,56"));
        w.btnSetValue[1]->click();
    }
    EXPECT_EQ(stockOf(1), 123456);
    EXPECT_EQ(stockOf(3), 777) << "only the first tank of the name";
    EXPECT_EQ(stockOf(4), 888) << "the name compares exactly";
    EXPECT_EQ(rs.AbsolutePosition(), 1) << "the user's row stays current";
    // the list shows the new stock
    const int mengeColumn = 6;
    EXPECT_EQ(list->datDaten->index(0, mengeColumn).data().toString(), "1234,56");

    {
        ScriptedPrompt prompt;
        // A third decimal does not reach the stock: 3000,004 is stored as 300000 hundredths.
        w.txtLevel[1]->setText(QStringLiteral("3000,004"));
        w.btnSetValue[1]->click();
    }
    EXPECT_EQ(stockOf(1), 300000);
    EXPECT_EQ(list->datDaten->index(0, mengeColumn).data().toString(), "3000,00");
}

TEST_F(LevelWindow, TakeOverRefusesWhatIsNoMeasuredContent)
{
    struct Case {
        const char* what;
        bool reorder;
        QString setting;
        QString text;   // put into the box after the read; null: as read
        bool read;
        QString message;
    };
    // Height 0.5 makes level 1 overfilled, so the box holds a text that is no number. With the
    // reorder filter the list still contains West, hence the message about no matching entry and
    // not the one for an empty list.
    const Case cases[] = {
        {"never read", false, QStringLiteral("0,65,Ost,0,1000,3,2"), {}, false, QStringLiteral("Lagerwert ungültig")},
        {"empty box", false, QStringLiteral("0,65,Ost,0,1000,3,2"), QStringLiteral(""), true,
         QStringLiteral("Lagerwert ungültig")},
        {"overfilled", false, QStringLiteral("0,65,Ost,0,1000,3,0.5"), {}, true, QStringLiteral("Lagerwert ungültig")},
        {"no tank of the name", false, QStringLiteral("0,65,Süd,0,1000,3,2"), {}, true,
         QStringLiteral("Keinen passenden Lagereintrag gefunden")},
        {"tank hidden by the reorder filter", true, QStringLiteral("0,65,Ost,0,1000,3,2"), {}, true,
         QStringLiteral("Keinen passenden Lagereintrag gefunden")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setSensors({c.setting});
        frmInhaltsmessung& w = open(c.reorder);
        ScriptedPrompt prompt;
        if (c.read)
            w.btnReadLevel[1]->click();
        // Null and empty differ here: a null text leaves the box as the read filled it, an empty
        // one clears it.
        if (!c.text.isNull())
            w.txtLevel[1]->setText(c.text);
        prompt.ok(c.message);
        w.btnSetValue[1]->click();
        EXPECT_EQ(prompt.shown().size(), 1u);
        EXPECT_EQ(stockOf(1), 100000);
        EXPECT_EQ(stockOf(3), 777);
    }
    // an empty tank list
    exec(QStringLiteral("UPDATE Lager SET Meldestand = 0"));
    setSensors({QStringLiteral("0,65,Ost,0,1000,3,2")});
    // With each Meldestand at 0 no tank is due for reorder, so the filtered list has no rows and
    // the message is a different one.
    frmInhaltsmessung& w = open(true);
    ScriptedPrompt prompt;
    w.btnReadLevel[1]->click();
    prompt.ok(QStringLiteral("Keinen Lagereintrag gefunden"));
    w.btnSetValue[1]->click();
    // The four starting stocks are distinct, so finding all four means that nothing was written.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Lager WHERE Menge IN (100000, 500, 777, 888)")).toInt(), 4);
}

TEST_F(LevelWindow, ClicksDuringAnExchangeWaitForIt)
{
    frmInhaltsmessung& w = open();
    {
        ScriptedPrompt prompt;
        w.btnReadLevel[1]->click();
        ASSERT_EQ(shown(1), "3000,00");
    }
    station[0].terminal().levelSensors.sensors[65] = 4905;
    QStringList order;
    bool clicked = false;
    // The clicks are queued and not made from within the callback, so they run from the event loop
    // while the first read is still waiting for its station. The flag lets this happen for the
    // first command alone.
    station[0].onCommand = [&](const QString& c) {
        order << body(c).left(2);
        if (!clicked) {
            clicked = true;
            // the user clicks the take-over and reads the other sensor while the station works
            QMetaObject::invokeMethod(
                &w,
                [&] {
                    w.btnSetValue[1]->click();
                    w.btnReadLevel[2]->click();
                    order << QStringLiteral("clicked");
                },
                Qt::QueuedConnection);
        }
    };
    station[1].onCommand = [&](const QString& c) { order << QStringLiteral("2:") + body(c).left(2); };
    ScriptedPrompt prompt;
    w.btnReadLevel[1]->click();
    EXPECT_EQ(shown(1), "1500,00");
    // Had the take-over run at once, it would have stored the old 3000,00 as 300000.
    EXPECT_EQ(stockOf(1), 150000) << "the take-over waited for the new reading";
    // "clicked" right after the first LW shows that both clicks returned without doing their work;
    // the other station gets its first command after the LR of the running read.
    EXPECT_EQ(order, QStringList({"LW", "clicked", "LW", "LR", "2:LW", "2:LW", "2:LR"}));
    EXPECT_EQ(shown(2), FormatNumber(M_PI * 2 * 1000 / 2, QStringLiteral("0.00")));
    // Both callbacks refer to variables of this test, and the stations live on into TearDown.
    station[0].onCommand = nullptr;
    station[1].onCommand = nullptr;
}

TEST(SensorScenario, SensorLinesPutSensorsOnTheBus)
{
    StationTerminal t;
    // The keyword ignores case, and numbers may be decimal or hex with 0x. A value of 0x80000000
    // is taken as its 32-bit pattern and becomes the lowest negative number.
    EXPECT_TRUE(readLevelSensorScenario(t, {"sensor", "65", "9810"}));
    EXPECT_TRUE(readLevelSensorScenario(t, {"Sensor", "0x0F", "0x80000000"}));
    // An address beyond a byte, a missing value and another keyword are refused by returning
    // false; the comparison at the end shows that none of them left a sensor behind.
    EXPECT_FALSE(readLevelSensorScenario(t, {"sensor", "256", "1"}));
    EXPECT_FALSE(readLevelSensorScenario(t, {"sensor", "1"}));
    EXPECT_FALSE(readLevelSensorScenario(t, {"fault", "noreply", "1"}));
    EXPECT_EQ(t.levelSensors.sensors, (std::map<int, qint32>{{15, std::numeric_limits<qint32>::min()}, {65, 9810}}));
}
