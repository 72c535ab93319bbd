// Opening links and dialling a modem on a fake line, where DTR and the carrier can be seen.
#include "link_fixture.h"
#include "link/modem.h"
#include "link/transport.h"
#include "support/FakeStationPort.h"
#include "support/ScriptedPrompt.h"

#include <QApplication>
#include <QTimer>

namespace {
}

// Runs the opening, dialling and closing of links against fake ports that the test can inspect and
// steer. The port factories are swapped for ones that hand each new fake to the link code and keep
// a plain pointer to it in serial or tcp. A test builds the interface list, sets up the fake's
// open result, responder or jammed output, and only then opens the connection, since the fakes do
// not exist before the build. Messages and questions are answered by a ScriptedPrompt that must be
// filled before the call that shows them. Tests that loop over cases unload the items and clear
// the pointers between passes.
class FakeLine : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        previousSerial_ = Link::SetSerialPortFactory([this] {
            auto port = std::make_unique<FakeStationPort>();
            serial.push_back(port.get());
            return port;
        });
        // Every table item gets a TCP port beside its serial one, even when its settings name no
        // TCP endpoint, so both lists grow together.
        previousTcp_ = Link::SetTcpPortFactory([this] {
            auto port = std::make_unique<FakeStationPort>();
            tcp.push_back(port.get());
            return port;
        });
        // The value is in seconds, so a missing carrier is noticed after 50 ms instead of the 60 s
        // that apply when the entry is empty.
        setIni(QStringLiteral("Quorvel"), QStringLiteral("ModemInitTime"), QStringLiteral("0.05"));
        Link::ModemCommandWait = 40;
    }
    void TearDown() override
    {
        // The base class cleans up while the fake factories are still installed; the previous ones
        // come back only afterwards.
        LinkTest::TearDown();
        Link::SetSerialPortFactory(std::move(previousSerial_));
        Link::SetTcpPortFactory(std::move(previousTcp_));
    }
    // Makes a list with the single station 3, which therefore sits at index 0 of the table.
    // Exactly one serial port is expected, so a test that builds repeatedly must clear serial
    // before each call.
    void build(const QString& schnittstelle, const QString& modem, bool aktiv = true)
    {
        ASSERT_TRUE(BuildInterfaceList({{3, kLinkStation, schnittstelle, modem, aktiv}}, true));
        ASSERT_EQ(serial.size(), 1u);
    }
    // A modem that answers "ATZ" with its echo and "OK" and brings the carrier up on dialling.
    static std::function<QByteArray(const QByteArray&)> modem(FakeStationPort* port, QByteArray resetAnswer,
                                                              bool carrier)
    {
        return [port, resetAnswer, carrier](const QByteArray& frame) {
            if (frame.startsWith("ATZ"))
                return resetAnswer;
            if (carrier)
                port->setCarrier(true);
            return QByteArray();
        };
    }

    // Pointers in order of creation, owning nothing: the ports belong to the link code, so an
    // entry must not be used once UnloadLinkControls has removed its item.
    std::vector<FakeStationPort*> serial;
    std::vector<FakeStationPort*> tcp;

private:
    Link::PortFactory previousSerial_, previousTcp_;
};

TEST_F(FakeLine, OpensWithThePortsDeviceAndSettings)
{
    setIni(QStringLiteral("Ports"), QStringLiteral("Com2"), QStringLiteral("/dev/ttyUSB0"));
    // The second field is the port number, which selects the Com2 entry written above; the third
    // is the rate and the fourth the parity.
    build(QStringLiteral("F,2,38400,e,8,2"), QString());
    ASSERT_TRUE(OpenConnection(0, &label));
    FakeStationPort& port = *serial[0];
    EXPECT_EQ(port.openedWith.device, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(port.openedWith.parity, QLatin1Char('e'));
    EXPECT_EQ(port.rates, (QList<qint32>{9600, 38400}));
    EXPECT_FALSE(port.dtr());
    EXPECT_TRUE(Link::InterfaceTable[0].IsOpen);
    CloseConnection(0);
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(Link::InterfaceTable[0].IsOpen);
    // Without an entry in the Ports section the name is derived from the number, counting from
    // zero: port 3 becomes ttyS2.
    EXPECT_EQ(SerialDeviceName(3), QStringLiteral("/dev/ttyS2"));
}

TEST_F(FakeLine, PortOffOrStationInactiveStaysClosed)
{
    // Port number 0 switches the line off, even when a TCP endpoint is given, and so does an
    // inactive station. Opening still returns true, because a link that is meant to stay closed is
    // no failure; callers must look at IsOpen to learn whether there is a line.
    for (const auto& [schnittstelle, modem, aktiv] :
         std::vector<std::tuple<QString, QString, bool>>{{QStringLiteral("F,0,9600,n,8,2"), QString(), true},
                                                         {QStringLiteral("F,1,9600,n,8,2"), QString(), false},
                                                         {QStringLiteral("F,0,9600,n,8,2"), QStringLiteral("TCP,h,1"), true}}) {
        serial.clear();
        tcp.clear();
        build(schnittstelle, modem, aktiv);
        EXPECT_TRUE(OpenConnection(0, &label));
        EXPECT_FALSE(Link::InterfaceTable[0].IsOpen);
        EXPECT_FALSE(serial[0]->isOpen());
        EXPECT_FALSE(tcp[0]->isOpen());
        UnloadLinkControls();
    }
}

TEST_F(FakeLine, OpenFailures)
{
    struct Case { StationPort::OpenResult result; QString settings; QString message; };
    const std::vector<Case> cases = {
        {StationPort::OpenResult::InUse, QStringLiteral("F,1,9600,n,8,2"),
         QStringLiteral("Zum Gerät kann derzeit keiner Verbindung hergestellt werden,\rwahrscheinlich greift gerade "
                        "ein anderer beutzer auf die Station zu.\rVersuchen Sie es in ein paar Sekunden noch einmal.")},
        {StationPort::OpenResult::Failed, QStringLiteral("F,1,9600,n,8,2"),
         QStringLiteral("Fehler beim Erstellen der Verbindung\rCode: Gerät nicht gefunden")},
        {StationPort::OpenResult::Opened, QStringLiteral("F,1,schnell,n,8,2"),
         QStringLiteral("Fehler beim Erstellen der Verbindung\rCode: ")},
    };
    for (const auto& c : cases) {
        serial.clear();
        build(c.settings, QString());
        serial[0]->openResult = c.result;
        ScriptedPrompt prompt;
        prompt.ok(c.message);
        EXPECT_FALSE(OpenConnection(0, &label));
        EXPECT_FALSE(Link::InterfaceTable[0].IsOpen);
        EXPECT_EQ(prompt.shown().at(0).icon, Prompt::Icon::Warning);
        UnloadLinkControls();
    }
}

TEST_F(FakeLine, TcpEndpoint)
{
    // The prefix is accepted in lower case, and the blanks around host and port are dropped.
    build(QStringLiteral("F,1,9600,n,8,2"), QStringLiteral("tcp, station.example , 4001 "));
    ASSERT_TRUE(OpenConnection(0, &label));
    EXPECT_EQ(tcp[0]->host, QStringLiteral("station.example"));
    EXPECT_EQ(tcp[0]->tcpPort, 4001);
    EXPECT_TRUE(Link::InterfaceTable[0].IsOpen);
    EXPECT_TRUE(Link::InterfaceTable[0].IsTcp);
    EXPECT_FALSE(serial[0]->isOpen());
    // the exchange goes over the TCP connection
    tcp[0]->responder = [](const QByteArray&) { return (AppendChecksum(QStringLiteral("&ABC1230")) + "\r\n").toLatin1(); };
    QString sent = frame(kLinkStation, QStringLiteral("X2"));
    // The first argument is the position in the table counted from 1, not the station number 3.
    // The result 48 is the character code of the "0" that ends the reply's text before the
    // checksum.
    EXPECT_EQ(SendCommand(1, kLinkStation, sent, QStringLiteral("0"), 2000, &label, false, QString()), 48);
    CloseConnection(0);
    EXPECT_FALSE(tcp[0]->isOpen());
    // Closing keeps the item and its port object, so the same connection can be opened again
    // without a rebuild.
    ASSERT_TRUE(OpenConnection(0, &label));
    EXPECT_TRUE(tcp[0]->isOpen());
}

TEST_F(FakeLine, HalfDuplexRaisesDtrForEachFrame)
{
    build(QStringLiteral("H,1,9600,n,8,2"), QString());
    ASSERT_TRUE(OpenConnection(0, &label));
    FakeStationPort& port = *serial[0];
    port.responder = [](const QByteArray&) { return (AppendChecksum(QStringLiteral("&ABC1230")) + "\r\n").toLatin1(); };
    QString sent = frame(kLinkStation, QStringLiteral("X2"));
    EXPECT_EQ(SendCommand(1, kLinkStation, sent, QStringLiteral("0"), 2000, &label, Link::InterfaceTable[0].HalfDuplex,
                          QString()),
              48);
    // In half duplex each character goes out in a write of its own, with DTR raised for the whole
    // frame and lowered once it is out.
    ASSERT_EQ(port.writes.size(), static_cast<size_t>(sent.size()));
    for (const auto& w : port.writes) {
        EXPECT_EQ(w.data.size(), 1);
        EXPECT_TRUE(w.dtr);
    }
    EXPECT_FALSE(port.dtr());
}

TEST_F(FakeLine, OutputThatNeverDrains)
{
    build(QStringLiteral("F,1,9600,n,8,2"), QString());
    ASSERT_TRUE(OpenConnection(0, &label));
    serial[0]->stuckOutput = true;
    // Both limits are cut to 30 so that the jam is reported quickly; nothing may reach the port,
    // and the result is 0 rather than a status character.
    Link::WaitForResponse = 30;
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Senden nicht möglich"));
    QString sent = frame(kLinkStation, QStringLiteral("X2"));
    EXPECT_EQ(SendCommand(1, kLinkStation, sent, QStringLiteral("0"), 30, &label, false, QString()), 0);
    EXPECT_TRUE(serial[0]->writes.empty());
}

TEST_F(FakeLine, DialsAndGetsTheCarrier)
{
    build(QStringLiteral("F,1,9600,n,8,2"), QStringLiteral("ATDT0301234"));
    QStringList captions; // what the label said while each command went out
    // The label is read inside the responder because it is hidden again by the time OpenConnection
    // returns.
    serial[0]->responder = [this, &captions, answer = modem(serial[0], "ATZ\r\r\nOK\r\n", true)](
                               const QByteArray& command) {
        captions << label.text();
        return answer(command);
    };
    ASSERT_TRUE(OpenConnection(0, &label));
    EXPECT_EQ(serial[0]->written(), QByteArray("ATZ\r\nATDT0301234\r\n"));
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Senden der Daten (ATZ)"),
                                     QStringLiteral("Senden der Daten (ATDT0301234)")}));
    // DTR stays up for as long as the modem connection lasts, unlike on a direct line, where it is
    // down after opening.
    EXPECT_TRUE(serial[0]->dtr());
    EXPECT_FALSE(Link::CommBusy);
    EXPECT_FALSE(label.isVisible());
    CloseConnection(0);
    EXPECT_FALSE(serial[0]->dtr()); // hangs up
}

TEST_F(FakeLine, DiallingFailures)
{
    struct Case { QByteArray resetAnswer; bool carrier; QString message; };
    const std::vector<Case> cases = {
        {QByteArray("\r\nOK\r\n"), true, QStringLiteral("Keine Antwort vom Ziel")}, // echo off: too short
        {QByteArray("ATZ\r\r\nERROR\r\n"), true, QStringLiteral("Falsche Antwort vom Ziel")},
        {QByteArray("ATZ\r\r\nOK\r\n"), false, QStringLiteral("Verbindung kann nicht hergestellt werden (Kein Trägersignal)")},
    };
    for (const auto& c : cases) {
        serial.clear();
        build(QStringLiteral("F,1,9600,n,8,2"), QStringLiteral("ATDT1"));
        serial[0]->responder = modem(serial[0], c.resetAnswer, c.carrier);
        ScriptedPrompt prompt;
        // The first attempt asks nothing, so there is one question fewer than attempts: with five
        // attempts, four answers of Yes and then the final message.
        for (int i = 2; i <= Link::CommAttempts; ++i)
            prompt.answer(Prompt::Answer::Yes, QStringLiteral("Weiter versuchen? "));
        prompt.ok(c.message);
        EXPECT_FALSE(OpenConnection(0, &label));
        // An empty script proves that all the retries really took place, since fewer questions
        // would leave answers over.
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_FALSE(serial[0]->isOpen());
        EXPECT_FALSE(Link::InterfaceTable[0].IsOpen);
        EXPECT_FALSE(Link::CommBusy);
        UnloadLinkControls();
    }
}

TEST_F(FakeLine, NoToTheRetryQuestionAborts)
{
    build(QStringLiteral("F,1,9600,n,8,2"), QStringLiteral("ATDT1"));
    serial[0]->responder = modem(serial[0], QByteArray(), true);
    ScriptedPrompt prompt;
    prompt.answer(Prompt::Answer::No, QStringLiteral("Weiter versuchen? ")).ok(QStringLiteral("Abgebrochen"));
    EXPECT_FALSE(OpenConnection(0, &label));
    // The abort request is used up by the call, so it cannot cancel the next exchange.
    EXPECT_FALSE(Link::AbortRequested);
    EXPECT_FALSE(serial[0]->isOpen());
    // One reset and no dial command: the refusal ends everything before the number is dialled.
    EXPECT_EQ(serial[0]->written(), QByteArray("ATZ\r\n"));
}

TEST_F(FakeLine, LastResetAnswerDecidesWhenTheOutputJams)
{
    // four resets go unanswered, then the output buffer stops draining before the fifth
    build(QStringLiteral("F,1,9600,n,8,2"), QStringLiteral("ATDT1"));
    FakeStationPort* port = serial[0];
    QStringList captions;
    port->responder = [this, port, &captions](const QByteArray&) {
        captions << label.text();
        // The jam starts while the fourth reset is being answered, so that write still counts and
        // the fifth finds the output blocked. The responder never runs for the fifth, which is why
        // four captions are expected, ending with "Wiederversuch 3".
        if (captions.size() == Link::CommAttempts - 1)
            port->stuckOutput = true;
        return QByteArray();
    };
    ScriptedPrompt prompt;
    for (int i = 2; i <= Link::CommAttempts; ++i)
        prompt.answer(Prompt::Answer::Yes, QStringLiteral("Weiter versuchen? "));
    // Two messages follow each other: the failed send reports itself, then the dialling judges the
    // last answer it had, which was none.
    prompt.ok(QStringLiteral("Senden nicht möglich")).ok(QStringLiteral("Keine Antwort vom Ziel"));
    EXPECT_FALSE(OpenConnection(0, &label));
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(port->written(), QByteArray("ATZ\r\n").repeated(Link::CommAttempts - 1));
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Senden der Daten (ATZ)"), QStringLiteral("Wiederversuch 1"),
                                     QStringLiteral("Wiederversuch 2"), QStringLiteral("Wiederversuch 3")}));
    EXPECT_FALSE(Link::CommBusy);
}

TEST_F(FakeLine, OpeningAllStopsAtTheFirstFailure)
{
    ASSERT_TRUE(BuildInterfaceList({{1, kLinkStation, QStringLiteral("F,1,9600,n,8,2"), QString(), true},
                                    {2, kLinkStation, QStringLiteral("F,2,9600,n,8,2"), QString(), true},
                                    {3, kLinkStation, QStringLiteral("F,3,9600,n,8,2"), QString(), true}},
                                   true));
    ASSERT_EQ(serial.size(), 3u);
    serial[1]->openResult = StationPort::OpenResult::Failed;
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Fehler beim Erstellen der Verbindung\rCode: Gerät nicht gefunden"));
    EXPECT_FALSE(OpenAllConnections(&label));
    // Links opened before the failure are left open, so a caller that gets false may still have
    // lines to close.
    EXPECT_TRUE(serial[0]->isOpen());
    EXPECT_TRUE(Link::InterfaceTable[0].IsOpen);
    EXPECT_FALSE(Link::InterfaceTable[1].IsOpen);
    // the station after the failing one was not even tried
    EXPECT_TRUE(serial[2]->openedWith.device.isEmpty());
    EXPECT_FALSE(Link::InterfaceTable[2].IsOpen);
}

TEST_F(FakeLine, InvalidSettingsMakeNoItemsFromThereOn)
{
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Schnittstellenangaben ungültig"));
    EXPECT_FALSE(BuildInterfaceList({{1, kLinkStation, QStringLiteral("F,1,9600,n,8,2"), QString(), true},
                                     {2, kLinkStation, QStringLiteral("F,2"), QString(), true},
                                     {3, kLinkStation, QStringLiteral("F,3,9600,n,8,2"), QString(), true}},
                                    true));
    EXPECT_EQ(Link::InterfaceTable.size(), 1u);
    EXPECT_EQ(serial.size(), 1u);
    EXPECT_EQ(tcp.size(), 1u);
    EXPECT_EQ(Link::Comm(2), nullptr);
}

TEST_F(FakeLine, RatesAbove19200AreSwitchedToAfterOpening)
{
    // 19200 itself is still opened directly; anything higher is opened at 9600 first and then
    // switched, so the port sees two rates.
    const std::vector<std::pair<QString, QList<qint32>>> cases = {
        {QStringLiteral("F,1,19200,n,8,2"), {19200}},
        {QStringLiteral("F,1,38400,n,8,2"), {9600, 38400}},
        {QStringLiteral("F,1,115200,o,8,2"), {9600, 115200}},
    };
    for (const auto& [schnittstelle, rates] : cases) {
        serial.clear();
        build(schnittstelle, QString());
        ASSERT_TRUE(OpenConnection(0, &label));
        EXPECT_EQ(serial[0]->rates, rates) << schnittstelle.toStdString();
        UnloadLinkControls();
    }
}

TEST_F(FakeLine, CarrierWaitFollowsModemInitTime)
{
    // the reply timer's interval while the modem looks for the carrier
    const std::vector<std::pair<QString, int>> cases = {
        {QStringLiteral("60"), 60000}, {QStringLiteral("30"), 30000}, {QString(), 60000}};
    for (const auto& [seconds, expected] : cases) {
        serial.clear();
        setIni(QStringLiteral("Quorvel"), QStringLiteral("ModemInitTime"), seconds);
        build(QStringLiteral("F,1,9600,n,8,2"), QStringLiteral("ATDT1"));
        FakeStationPort* port = serial[0];
        // Stays at -1 if no dial command is ever sent, which the comparison below would then show.
        int interval = -1;
        port->responder = [port, &interval](const QByteArray& command) {
            if (command.startsWith("ATZ"))
                return QByteArray("ATZ\r\r\nOK\r\n");
            // The responder runs inside the write, before the wait for the carrier has begun. A
            // zero timer fires only when that wait runs the event loop, so the interval read here
            // is the carrier wait's own. Raising the carrier then ends the wait at once, and no
            // case takes its full 30 or 60 seconds.
            QTimer::singleShot(0, port, [port, &interval] {
                interval = Link::ReplyTimer().interval();
                port->setCarrier(true);
            });
            return QByteArray();
        };
        EXPECT_TRUE(OpenConnection(0, &label));
        EXPECT_EQ(interval, expected) << seconds.toStdString();
        UnloadLinkControls();
    }
}

TEST_F(FakeLine, StatusLineClickStopsTheDialling)
{
    build(QStringLiteral("F,1,9600,n,8,2"), QStringLiteral("ATDT1"));
    FakeStationPort* port = serial[0];
    bool busyWhileDialling = false;
    port->responder = [port, &busyWhileDialling](const QByteArray& command) {
        busyWhileDialling = Link::CommBusy;
        if (command.startsWith("ATZ"))
            return QByteArray("ATZ\r\r\nOK\r\n");
        // the carrier never comes; the user clicks the status line
        QTimer::singleShot(0, port, [] { Link::RequestAbort(); });
        return QByteArray();
    };
    // With a limit of 60 seconds the wait cannot plausibly run out by itself, so it is the abort
    // that ends it.
    setIni(QStringLiteral("Quorvel"), QStringLiteral("ModemInitTime"), QStringLiteral("60"));
    Link::CommBusy = true; // held by the caller: the dialling leaves it free all the same
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Abgebrochen"));
    EXPECT_FALSE(OpenConnection(0, &label));
    EXPECT_EQ(prompt.pending(), 0u);
    // A single prompt means that the abort brings up neither the retry question nor the message
    // about the missing carrier.
    EXPECT_EQ(prompt.shown().size(), 1u);
    EXPECT_TRUE(busyWhileDialling);
    EXPECT_FALSE(Link::AbortRequested);
    EXPECT_FALSE(Link::CommBusy);
    EXPECT_FALSE(port->isOpen());
    EXPECT_FALSE(port->dtr());
    EXPECT_FALSE(label.isVisible());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(FakeLine, DiallingAClosedPortFailsBeforeAnyCommand)
{
    build(QStringLiteral("F,1,9600,n,8,2"), QStringLiteral("ATDT1"));
    Link::CommBusy = true;
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Fehler beim Erstellen der Modemverbindung, Code: "));
    // Called directly, without OpenConnection, so the port is still closed. The call must fail
    // before the reset goes out and must still clear the busy flag and restore the cursor.
    EXPECT_FALSE(DialModem(0, &label));
    EXPECT_EQ(prompt.shown().at(0).icon, Prompt::Icon::Warning);
    EXPECT_TRUE(serial[0]->writes.empty());
    EXPECT_FALSE(Link::CommBusy);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(FakeLine, UnloadedItemsAreMadeAfresh)
{
    const std::vector<StationRow> rows = {{1, kLinkStation, QStringLiteral("F,1,9600,n,8,2"), QString(), true},
                                          {2, kLinkStation, QStringLiteral("F,2,9600,n,8,2"), QString(), true}};
    ASSERT_TRUE(BuildInterfaceList(rows, true));
    ASSERT_TRUE(OpenAllConnections(&label));
    // a rebuild without the items leaves them, their ports and the entries' state as they
    // were; an entry whose line changed starts closed
    std::vector<StationRow> changed = rows;
    // A different system ID leaves the line settings alone, so this entry stays open, while the
    // new rate in the second row makes that entry start closed.
    changed[0].SystemID = QStringLiteral("XYZ999");
    changed[1].Schnittstelle = QStringLiteral("F,2,19200,n,8,2");
    // With false only the table is rebuilt and no ports are made, hence still two of them
    // afterwards.
    ASSERT_TRUE(BuildInterfaceList(changed, false));
    EXPECT_EQ(serial.size(), 2u);
    EXPECT_TRUE(serial[0]->isOpen());
    EXPECT_TRUE(Link::InterfaceTable[0].IsOpen);
    EXPECT_EQ(Link::InterfaceTable[0].SystemID, "XYZ999");
    EXPECT_FALSE(Link::InterfaceTable[1].IsOpen);

    EXPECT_TRUE(UnloadLinkControls());
    EXPECT_TRUE(Link::InterfaceTable.empty());
    EXPECT_EQ(Link::Comm(1), nullptr);
    EXPECT_EQ(Link::Winsock(2), nullptr);
    ASSERT_TRUE(BuildInterfaceList(rows, true));
    ASSERT_EQ(serial.size(), 4u);
    // Comm and Winsock count from 1 and the vectors from 0. Two stations built twice make four
    // ports, so item 1 now has serial[2] and item 2 has serial[3]; the first two pointers are no
    // longer valid.
    EXPECT_EQ(Link::Comm(1), serial[2]);
    EXPECT_EQ(Link::Comm(2), serial[3]);
    EXPECT_EQ(Link::Winsock(2), tcp[3]);
    EXPECT_FALSE(serial[2]->isOpen());
}
