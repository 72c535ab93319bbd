// Exchanges with the station simulator over a real pseudo terminal.
#include "link_fixture.h"
#include "link/link_clock.h"
#include "link/scrambling.h"
#include "link/station_ready.h"
#include "link/transport.h"
#include "support/ScriptedPrompt.h"
#include "support/StationSimulator.h"
#include "build_paths.h"

#include <QProcess>
#include <QScopeGuard>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <thread>

namespace {
}

class PtyLink : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        ASSERT_TRUE(sim.isValid());
        openStations({{3, kLinkStation, QStringLiteral("F,1,9600,n,8,2"), QString(), true}}, {&sim});
    }
    void openStations(const std::vector<StationRow>& rows, const std::vector<StationSimulator*>& sims)
    {
        openSimulatedStations(rows, sims);
    }
    qint16 send(const QString& command, const QString& letters = QStringLiteral("0"), qint32 timeout = 2000)
    {
        sent = frame(kLinkStation, command);
        return SendCommand(1, kLinkStation, sent, letters, timeout, &label, false, QStringLiteral("3"));
    }
    QString request(const QString& command, qint16 minLength, qint32 timeout = 2000, const QString& id = kLinkStation)
    {
        sent = frame(id, command);
        return RequestData(1, id, sent, QStringLiteral("0"), minLength, &label, false, false, 3, timeout,
                           QStringLiteral("3"));
    }

    StationSimulator sim;
    QString sent;
};

TEST_F(PtyLink, CommandAnsweredOnFirstTry)
{
    EXPECT_EQ(send(QStringLiteral("X1"), QStringLiteral("0123")), 48);
    EXPECT_EQ(label.text(), QStringLiteral("3, Senden der Daten"));
    EXPECT_TRUE(sim.terminal().locked);
    EXPECT_EQ(sim.commands(), QStringList{frame(kLinkStation, QStringLiteral("X1")).chopped(2)});
    EXPECT_EQ(monitor.text(), frame(kLinkStation, QStringLiteral("X1")));
    // a second lock: already locked
    EXPECT_EQ(send(QStringLiteral("X1"), QStringLiteral("0123")), 50);
}

// The program waits for a station as long as its bytes need on the line: ten bits a character
// at the link's 9600 baud, for the command and for the reply. A wait just under that runs out
// on every try; the usual wait does not, nor does one just over the line time while the
// machine stalls in the middle of the answer.
TEST_F(PtyLink, AWaitShorterThanTheLineTimeRunsOut)
{
    sim.terminal().records = {kRecord, kRecord};
    sim.terminal().locked = true;
    struct Case {
        QString command;
        qint16 minLength; // a request's; 0: a command acknowledged with a letter
        QString result;   // a request's data
    };
    const std::vector<Case> cases = {
        {QStringLiteral("X7"), 0, {}},                             // 13 characters, 12 back
        {QStringLiteral("D120240401120000"), 0, {}},               // 27 characters, 12 back
        {QStringLiteral("J0"), 15, QStringLiteral("000002")},      // 13 characters, 17 back
        {QStringLiteral("R0001"), 57, QLatin1Char('0') + kRecord}, // 16 characters, 58 back
    };
    Link::WaitForResponse = 1000;
    const auto exchange = [this](const Case& c, qint32 waitMs) {
        if (c.minLength == 0)
            return send(c.command, QStringLiteral("0"), waitMs) == '0';
        return request(c.command, c.minLength, waitMs) == c.result;
    };
    for (const auto& c : cases) {
        const qint64 charsBefore = sim.lineCharacters();
        EXPECT_TRUE(exchange(c, Link::WaitForResponse)) << c.command.toStdString();
        // the exchange's characters both ways, as the station counts them
        const qint64 chars = sim.lineCharacters() - charsBefore;
        const auto lineMs = static_cast<qint32>(std::ceil(chars * 10 * 1000 / 9600.0));

        {
            ScriptedPrompt prompt;
            prompt.ok(QStringLiteral("Keine Antwort vom Ziel"));
            const qsizetype before = sim.commands().size();
            EXPECT_FALSE(exchange(c, lineMs - 1)) << c.command.toStdString();
            EXPECT_EQ(sim.commands().size() - before, c.minLength == 0 ? Link::CommAttempts : 3)
                << c.command.toStdString();
            EXPECT_EQ(prompt.pending(), 0u) << c.command.toStdString();
        }

        sim.onCommand = [](const QString&) { std::this_thread::sleep_for(std::chrono::milliseconds(100)); };
        const qsizetype before = sim.commands().size();
        EXPECT_TRUE(exchange(c, lineMs + 1)) << c.command.toStdString();
        EXPECT_EQ(sim.commands().size() - before, 1) << c.command.toStdString();
        sim.onCommand = nullptr;
    }
}

TEST_F(PtyLink, RepliesThatStillCount)
{
    for (SimFault fault : {SimFault::SplitReply, SimFault::NoiseBeforeReply}) {
        sim.queueFault(fault);
        EXPECT_EQ(send(QStringLiteral("X2")), 48);
        EXPECT_EQ(request(QStringLiteral("J0"), 15), QStringLiteral("000000")) << int(fault);
    }
}

TEST_F(PtyLink, FailedCommands)
{
    struct Case { SimFault fault; QString message; };
    const std::vector<Case> cases = {
        {SimFault::BadChecksum, QString()}, // rejected on every try, silently
        {SimFault::LowercaseLetter, QStringLiteral("Falsche Antwort vom Ziel")},
        {SimFault::WrongAddress, QStringLiteral("Falsche Antwort vom Ziel")},
        {SimFault::NoReply, QStringLiteral("Keine Antwort vom Ziel")},
        // the station takes the first command, then its line goes dead
        {SimFault::CutLine, QStringLiteral("Keine Antwort vom Ziel")},
    };
    Link::WaitForResponse = 30; // the pause after a wrong reply
    for (const auto& c : cases) {
        ScriptedPrompt prompt;
        if (!c.message.isEmpty())
            prompt.ok(c.message);
        sim.queueFault(c.fault, 5);
        const int before = sim.commands().size();
        const bool silent = c.fault == SimFault::NoReply || c.fault == SimFault::CutLine;
        EXPECT_EQ(send(QStringLiteral("X2"), QStringLiteral("0"), silent ? 40 : 2000), 0);
        EXPECT_EQ(sim.commands().size() - before, 5) << int(c.fault);
        EXPECT_EQ(label.text(), QString());
        EXPECT_EQ(prompt.pending(), 0u);
        sim.setDead(false);
    }
}

TEST_F(PtyLink, ReplyOfAnotherStationIsRetried)
{
    // a well-formed reply with another address is no answer to this command: it is not
    // taken, the command goes again after the pause, and the right station's reply counts
    Link::WaitForResponse = 30;
    sim.queueFault(SimFault::WrongAddress, 2);
    EXPECT_EQ(send(QStringLiteral("X2")), 48);
    EXPECT_EQ(sim.commands().size(), 3);
    EXPECT_EQ(label.text(), QStringLiteral("3, Wiederversuch 2"));
}

TEST_F(PtyLink, RetrySucceedsAfterFaults)
{
    sim.queueFault(SimFault::NoReply);
    sim.queueFault(SimFault::BadChecksum);
    EXPECT_EQ(send(QStringLiteral("X2"), QStringLiteral("0"), 300), 48);
    EXPECT_EQ(label.text(), QStringLiteral("3, Wiederversuch 2"));
}

TEST_F(PtyLink, RequestData)
{
    sim.terminal().records = {kRecord, kRecord, kRecord};
    EXPECT_EQ(request(QStringLiteral("J0"), 15), QStringLiteral("000003"));
    EXPECT_EQ(label.text(), QString());

    // a bare acknowledgement where data were expected: "0" after the time-out
    sim.queueFault(SimFault::BareAck);
    EXPECT_EQ(request(QStringLiteral("J0"), 15, 60), QStringLiteral("0"));
    EXPECT_EQ(sim.commands().size(), 2);

    // the station does not take our address and says so with its own
    {
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Falsche SystemID vom Ziel"));
        EXPECT_EQ(request(QStringLiteral("J0"), 15, 60, QStringLiteral("XYZ999")), QString());
    }
    {
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Keine Antwort vom Ziel"));
        sim.setDead(true);
        EXPECT_EQ(request(QStringLiteral("J0"), 15, 40), QString());
    }
    // an inactive station: nothing is sent
    Link::InterfaceTable[0].Aktiv = false;
    const int before = sim.commands().size();
    EXPECT_EQ(request(QStringLiteral("J0"), 15), QStringLiteral("True"));
    EXPECT_EQ(sim.commands().size(), before);
}

TEST_F(PtyLink, EchoSendsTheMonitorsLineEnd)
{
    sent = frame(kLinkStation, QStringLiteral("X2"), QStringLiteral("\n\r"));
    EXPECT_EQ(RequestData(1, kLinkStation, sent, QStringLiteral("0"), 11, &label, false, true, 3, 2000, QString()),
              QStringLiteral("0"));
    EXPECT_EQ(sent, frame(kLinkStation, QStringLiteral("X2")));
}

TEST_F(PtyLink, AbortDuringTheReplyWait)
{
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Abgebrochen"));
    sim.setDead(true);
    sim.onCommand = [](const QString&) { Link::RequestAbort(); };
    EXPECT_EQ(send(QStringLiteral("X2"), QStringLiteral("0"), 60000), 0);
    EXPECT_EQ(sim.commands().size(), 1);
    EXPECT_EQ(label.text(), QString());
}

TEST_F(PtyLink, SecondOperationDuringAWaitIsRefused)
{
    ASSERT_TRUE(BeginCommOperation());
    bool secondStarted = true;
    sim.onCommand = [&](const QString&) { secondStarted = BeginCommOperation(); };
    ScriptedPrompt prompt;
    prompt.answer(Prompt::Answer::No, QStringLiteral("Abbrechen?"));
    EXPECT_EQ(send(QStringLiteral("X1"), QStringLiteral("0123")), 48);
    EXPECT_FALSE(secondStarted);
    // No gives the link free
    EXPECT_FALSE(Link::CommBusy);
    prompt.answer(Prompt::Answer::Yes, QStringLiteral("Abbrechen?"));
    Link::CommBusy = true;
    EXPECT_FALSE(BeginCommOperation());
    EXPECT_TRUE(Link::CommBusy);
    EndCommOperation();
}

TEST_F(PtyLink, ScrambledExchange)
{
    Link::Encryption = true;
    sim.setScrambled(true);
    sim.terminal().records = {kRecord};
    auto previous = SetScrambleRandomSource([] { return 0.25; });
    EXPECT_EQ(send(QStringLiteral("X1"), QStringLiteral("0123")), 48);
    // the caller's frame is the scrambled one, seed first
    EXPECT_EQ(sent.left(2), QStringLiteral("%1").arg(ScrambleSeed(), 0, 16).toUpper());
    EXPECT_NE(sent.mid(2), frame(kLinkStation, QStringLiteral("X1")));
    EXPECT_EQ(sim.commands().last(), frame(kLinkStation, QStringLiteral("X1")).chopped(2));
    EXPECT_EQ(request(QStringLiteral("R0000"), 57), QLatin1Char('0') + kRecord);
    EXPECT_EQ(StationSimulator::DescrambleCommand(sent), frame(kLinkStation, QStringLiteral("R0000")));
    sim.queueFault(SimFault::NoiseBeforeReply);
    EXPECT_EQ(request(QStringLiteral("J0"), 15), QStringLiteral("000001"));
    SetScrambleRandomSource(std::move(previous));
}

TEST_F(PtyLink, BusyStationRefusesTheLock)
{
    sim.terminal().busy = true;
    EXPECT_EQ(send(QStringLiteral("X1"), QStringLiteral("0123")), 49);
    EXPECT_FALSE(sim.terminal().locked);
    EXPECT_EQ(request(QStringLiteral("R0000"), 11), QString()); // "1" is not accepted here
}

TEST_F(PtyLink, ReadinessOfAllStations)
{
    StationSimulator second, third;
    second.terminal().systemId = QStringLiteral("DEF456");
    third.terminal().systemId = QStringLiteral("GHI789");
    UnloadLinkControls();
    openStations({{1, kLinkStation, {}, {}, true}, {2, QStringLiteral("DEF456"), {}, {}, false},
                  {3, QStringLiteral("GHI789"), {}, {}, true}},
                 {&sim, &second, &third});
    EXPECT_EQ(CheckAllStationsReady(&label), 0);
    EXPECT_TRUE(second.commands().isEmpty());

    Link::ReadyCheckTimeout = 40;
    third.setDead(true);
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Keine Antwort vom Ziel"));
    EXPECT_EQ(CheckAllStationsReady(&label), 3);
    EXPECT_EQ(third.commands().size(), 1 + 3);

    for (auto& link : Link::InterfaceTable)
        link.Aktiv = false;
    EXPECT_EQ(CheckAllStationsReady(&label), -1);
}

TEST_F(PtyLink, FailedRequests)
{
    struct Case { SimFault fault; QString result; QString message; };
    const std::vector<Case> cases = {
        {SimFault::BadChecksum, QString(), QString()},     // rejected on every try, silently
        {SimFault::LowercaseLetter, QString(), QString()}, // a letter not accepted: silent as well
        {SimFault::NoReply, QString(), QStringLiteral("Keine Antwort vom Ziel")},
        // a well-formed reply of another station is handed to the caller to judge
        {SimFault::WrongAddress, QStringLiteral("I"), QString()},
    };
    for (const auto& c : cases) {
        ScriptedPrompt prompt;
        if (!c.message.isEmpty())
            prompt.ok(c.message);
        const int tries = c.result.isEmpty() ? 3 : 1;
        sim.queueFault(c.fault, tries);
        const int before = sim.commands().size();
        EXPECT_EQ(request(QStringLiteral("J0"), 11, c.fault == SimFault::NoReply ? 40 : 300), c.result)
            << int(c.fault);
        EXPECT_EQ(sim.commands().size() - before, tries) << int(c.fault);
        EXPECT_EQ(label.text(), QString());
        EXPECT_EQ(prompt.pending(), 0u);
        for (const auto& shown : prompt.shown())
            EXPECT_EQ(shown.icon, Prompt::Icon::Warning);
    }
}

TEST_F(PtyLink, AbortIsNotSeenDuringTheWaitForData)
{
    sim.onCommand = [](const QString&) { Link::RequestAbort(); };
    // the reply comes: it is taken as usual
    EXPECT_EQ(request(QStringLiteral("J0"), 15), QStringLiteral("000000"));
    EXPECT_TRUE(Link::AbortRequested);

    // no reply: the request stops where the next try would start
    Link::AbortRequested = false;
    sim.setDead(true);
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Abgebrochen"));
    const int before = sim.commands().size();
    EXPECT_EQ(request(QStringLiteral("J0"), 15, 40), QString());
    EXPECT_EQ(sim.commands().size() - before, 1);
    EXPECT_EQ(label.text(), QString());
}

// A station that refuses a request answers with its letter alone: an accepted one is the
// answer (after the wait for the data has run out), not a silence to be tried again.
TEST_F(PtyLink, BareRefusalLetter)
{
    sim.terminal().records = {kRecord};
    sim.terminal().locked = false; // R is answered "1"
    sent = frame(kLinkStation, QStringLiteral("R0000"));
    EXPECT_EQ(RequestData(1, kLinkStation, sent, QStringLiteral("01"), 57, &label, false, false, 3, 60, QStringLiteral("3")),
              QStringLiteral("1"));
    EXPECT_EQ(sim.commands().size(), 1);

    // a letter the command does not take stays no answer
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Keine Antwort vom Ziel"));
    sent = frame(kLinkStation, QStringLiteral("R0000"));
    EXPECT_EQ(RequestData(1, kLinkStation, sent, QStringLiteral("0"), 57, &label, false, false, 3, 60, QStringLiteral("3")),
              QString());
    EXPECT_EQ(sim.commands().size(), 1 + 3);
}

TEST_F(PtyLink, ReadinessOfSingleStations)
{
    // only the count of fuel records would make the reply long enough; a bare "0" still
    // says the station is there, once the wait has run out
    Link::ReadyCheckTimeout = 60;
    sim.queueFault(SimFault::BareAck);
    EXPECT_TRUE(CheckStationReady(0, &label));
    EXPECT_EQ(sim.commands().size(), 1);

    StationSimulator second;
    second.terminal().systemId = QStringLiteral("DEF456");
    UnloadLinkControls();
    openStations({{1, kLinkStation, {}, {}, true}, {2, QStringLiteral("DEF456"), {}, {}, true}}, {&sim, &second});
    sim.setDead(true);
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Keine Antwort vom Ziel"));
    EXPECT_EQ(CheckAllStationsReady(&label), 1);
    EXPECT_EQ(sim.commands().size(), 1 + 3);
    EXPECT_TRUE(second.commands().isEmpty());
}

TEST_F(PtyLink, HalfDuplexLine)
{
    // the frame goes out character by character, each drained before the next
    sent = frame(kLinkStation, QStringLiteral("X1"));
    EXPECT_EQ(SendCommand(1, kLinkStation, sent, QStringLiteral("0123"), 2000, &label, true, QStringLiteral("3")), 48);
    EXPECT_EQ(sim.commands(), QStringList{frame(kLinkStation, QStringLiteral("X1")).chopped(2)});
    EXPECT_TRUE(sim.terminal().locked);
}

// The simulator as a program of its own, set up by a scenario file.
TEST_F(LinkTest, StationSimToolServesItsScenario)
{
    // the tool answers from a process of its own, whose replies the virtual clock cannot see
    // on their way: this exchange waits on the wall clock, long enough that a busy machine
    // never runs the wait out (the spoilt reply costs one such wait)
    LinkClock* const virtualClock = Link::SetClock(nullptr);
    const auto restoreClock = qScopeGuard([virtualClock] { Link::SetClock(virtualClock); });
    const QString scenario = dir.file(QStringLiteral("station.txt"));
    {
        QFile file(scenario);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
        file.write("# a station with two fuel records\n"
                   "address DEF456\n"
                   "record " + kRecord.toLatin1() + "\n"
                   "record " + kRecord.toLatin1() + "\n"
                   "fault checksum 1   # the first reply is spoilt\n");
    }
    QProcess tool;
    tool.start(QStringLiteral(QUORVEL_BUILD_DIR "/tools/station-sim"), {scenario});
    // a start on a busy machine may take many seconds: the bounds are for a tool that hangs
    ASSERT_TRUE(tool.waitForStarted(60000));
    ASSERT_TRUE(tool.canReadLine() || tool.waitForReadyRead(60000));
    const QString device = QString::fromLocal8Bit(tool.readLine()).trimmed();
    EXPECT_TRUE(device.startsWith(QStringLiteral("/dev/"))) << device.toStdString();

    setIni(QStringLiteral("Ports"), QStringLiteral("Com1"), device);
    ASSERT_TRUE(BuildInterfaceList({{7, QStringLiteral("DEF456"), QStringLiteral("F,1,9600,n,8,2"), QString(), true}},
                                   true));
    ASSERT_TRUE(OpenAllConnections(&label));
    QString sent = frame(QStringLiteral("DEF456"), QStringLiteral("J0"));
    EXPECT_EQ(RequestData(1, QStringLiteral("DEF456"), sent, QStringLiteral("0"), 15, &label, false, false, 3, 3000,
                          QStringLiteral("7")),
              QStringLiteral("000002"));
    CloseAllConnections();

    // it logs each command it received, the spoilt try and the retry
    const QByteArray command = "<- " + frame(QStringLiteral("DEF456"), QStringLiteral("J0")).chopped(2).toLatin1();
    QByteArray log = tool.readAll(); // what arrived while the exchange ran
    while (log.count(command) < 2 && tool.waitForReadyRead(60000))
        log += tool.readAll();
    log += tool.readAll();
    EXPECT_EQ(log.count(command), 2) << log.toStdString();
    tool.terminate();
    EXPECT_TRUE(tool.waitForFinished(10000));
}

TEST_F(PtyLink, PortHeldByAnotherLinkIsInUse)
{
    ASSERT_TRUE(BuildInterfaceList({{3, kLinkStation, QStringLiteral("F,1,9600,n,8,2"), QString(), true},
                                    {4, kLinkStation, QStringLiteral("F,1,9600,n,8,2"), QString(), true}},
                                   true));
    ASSERT_TRUE(OpenConnection(0, &label));
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Zum Gerät kann derzeit keiner Verbindung hergestellt werden,\r"));
    EXPECT_FALSE(OpenConnection(1, &label));
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_TRUE(Link::InterfaceTable[0].IsOpen);
    EXPECT_FALSE(Link::InterfaceTable[1].IsOpen);
}

TEST_F(PtyLink, ASecondExchangeOnTheSameLinkIsRefusedNotInterleaved)
{
    qint16 nested = -1;
    qsizetype receivedThen = 0;
    bool tried = false;
    sim.onCommand = [&](const QString&) {
        if (tried)
            return;
        tried = true;
        QString again = frame(kLinkStation, QStringLiteral("X1"));
        nested = SendCommand(1, kLinkStation, again, QStringLiteral("0"), 2000, &label, false, QStringLiteral("3"));
        receivedThen = sim.commands().size();
    };
    EXPECT_EQ(send(QStringLiteral("X2")), '0'); // the first one keeps its reply
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(receivedThen, 1); // the second sent nothing
    EXPECT_EQ(sim.commands(), QStringList{frame(kLinkStation, QStringLiteral("X2")).chopped(2)});
}

namespace {
// The tests' clock, counting the waits that found nothing to do. A wait that spins on a
// deadline nobody reports is ended after a while, as the main window's reply timer would.
class CountingClock : public LinkClock {
public:
    explicit CountingClock(LinkClock& inner) : inner_(inner) {}
    qint64 Now() override { return inner_.Now(); }
    void WaitForEvents(qint64 deadline) override
    {
        if (++waits > kGiveUp)
            Link::AwaitingReply = false;
        inner_.WaitForEvents(deadline);
    }
    static constexpr int kGiveUp = 10000;
    int waits = 0;

private:
    LinkClock& inner_;
};
} // namespace

TEST(ReplyWait, AWaitWhoseTimerANestedWaitTookEndsAsAFailedRead)
{
    CountingClock clock(Link::Clock());
    LinkClock* previous = Link::SetClock(&clock);
    const auto restore = qScopeGuard([previous] { Link::SetClock(previous); });

    // something the outer wait lets run waits for a reply of its own, gets it, and stops the
    // one reply timer as every exchange does at its end
    WaitEnd nested = WaitEnd::Aborted;
    QTimer::singleShot(0, [&] {
        nested = TimedWait(5000, [] { return true; }, false);
        Link::StopReplyTimer();
    });
    const WaitEnd outer = TimedWait(60000, [] { return false; }, false);
    EXPECT_EQ(nested, WaitEnd::Met);
    EXPECT_EQ(outer, WaitEnd::TimedOut);
    EXPECT_LT(clock.waits, 100); // ended at once, not after spinning until something stopped it

    // a wait nobody disturbs still runs to its own deadline
    clock.waits = 0;
    const qint64 start = Link::Clock().Now();
    EXPECT_EQ(TimedWait(3000, [] { return false; }, false), WaitEnd::TimedOut);
    EXPECT_GE(Link::Clock().Now() - start, 3000);
}
