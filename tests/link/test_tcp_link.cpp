// A station reached through a TCP endpoint: a server on the loopback answers as the station.
#include "link_fixture.h"
#include "link/station_port.h"
#include "link/transport.h"
#include "support/ScriptedPrompt.h"
#include "support/StationSimulator.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
}

class TcpLink : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        Link::WaitForResponse = 150;
        // Port 0 lets the system pick a free port, which the tests read back with serverPort().
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                accepted.push_back(socket);
                sim.serve(socket);
            }
        });
    }

    // One active station whose modem text points at port (blanks and case as a user may type them).
    void openStation(quint16 port, const QString& schnittstelle = QStringLiteral("F,1,9600,n,8,2"))
    {
        const QString modem = QStringLiteral("tcp, 127.0.0.1 , %1 ").arg(port);
        ASSERT_TRUE(BuildInterfaceList({{3, kLinkStation, schnittstelle, modem, true}}, true));
        ASSERT_TRUE(OpenConnection(0, &label));
        EXPECT_TRUE(Link::InterfaceTable[0].IsOpen);
        EXPECT_TRUE(Link::InterfaceTable[0].IsTcp);
    }

    // Returns the code of the answer letter, 48 for "0", or 0 when the command fails. The frame is
    // built anew for each call because SendCommand may rewrite it, for example when scrambling is
    // on.
    qint16 send(const QString& command)
    {
        QString sent = frame(kLinkStation, command);
        return SendCommand(1, kLinkStation, sent, QStringLiteral("0"), Link::WaitForResponse, &label,
                           Link::InterfaceTable[0].HalfDuplex, QString());
    }
    // The minLength of 15 used with J0 is its reply without the line end: "&", six address
    // characters, the letter 0, five digits of the count and two checksum digits. The result keeps
    // the letter, so three records give "000003".
    QString request(const QString& command, qint16 minLength)
    {
        QString sent = frame(kLinkStation, command);
        return RequestData(1, kLinkStation, sent, QStringLiteral("0"), minLength, &label, Link::InterfaceTable[0].HalfDuplex, false, 3,
                           Link::WaitForResponse, QString());
    }

    QTcpServer server;
    StationSimulator sim;
    std::vector<QTcpSocket*> accepted; // owned by the server
};

TEST_F(TcpLink, CommandsAndRequestsGoOverTheConnection)
{
    sim.terminal().records = {QStringLiteral("R1"), QStringLiteral("R2"), QStringLiteral("R3")};
    struct Case { bool scrambled; QString schnittstelle; };
    const std::vector<Case> cases = {{false, QStringLiteral("F,1,9600,n,8,2")},
                                     {true, QStringLiteral("F,1,9600,n,8,2")},
                                     {false, QStringLiteral("H,1,9600,n,8,2")}};
    for (const auto& c : cases) {
        SCOPED_TRACE((c.schnittstelle + (c.scrambled ? QStringLiteral(" scrambled") : QString())).toStdString());
        // Program and simulator must be switched together, or one side would read scrambled
        // characters as a plain frame.
        Link::Encryption = c.scrambled;
        sim.setScrambled(c.scrambled);
        sim.terminal().entries.clear();
        openStation(server.serverPort(), c.schnittstelle);

        EXPECT_EQ(send(QStringLiteral("P1")), 48);
        EXPECT_EQ(sim.terminal().entries, QStringList{QStringLiteral("P1")});
        EXPECT_EQ(request(QStringLiteral("J0"), 15), QStringLiteral("000003"));
        EXPECT_TRUE(label.text().isEmpty());
        // the serial port of the station is never touched
        EXPECT_FALSE(Link::Comm(1)->isOpen());

        ASSERT_FALSE(accepted.empty());
        QTcpSocket* stationSide = accepted.back();
        // The spy has to exist before CloseConnection, or a disconnect signalled during that call
        // would be missed. The state is tested first below because the socket may already be
        // unconnected, and then no further signal would come.
        QSignalSpy gone(stationSide, &QTcpSocket::disconnected);
        CloseConnection(0);
        EXPECT_FALSE(Link::InterfaceTable[0].IsOpen);
        EXPECT_FALSE(Link::Winsock(1)->isOpen());
        EXPECT_TRUE(stationSide->state() == QAbstractSocket::UnconnectedState || gone.wait(5000));
        UnloadLinkControls();
    }
    // One accepted socket for each case shows that the command and the request after it share a
    // connection.
    EXPECT_EQ(accepted.size(), cases.size());
}

TEST_F(TcpLink, SilentStationIsReportedAfterEveryTry)
{
    sim.setDead(true); // takes the connection, answers nothing
    openStation(server.serverPort());
    ScriptedPrompt prompt;
    // One message is expected for each failed call, not for each try: the command goes out
    // CommAttempts times and the request three times, the count that request() passes.
    prompt.ok(QStringLiteral("Keine Antwort vom Ziel")).ok(QStringLiteral("Keine Antwort vom Ziel"));

    EXPECT_EQ(send(QStringLiteral("P1")), 0);
    EXPECT_EQ(sim.commands().size(), Link::CommAttempts);
    EXPECT_EQ(request(QStringLiteral("J0"), 15), QString());
    EXPECT_EQ(sim.commands().size(), Link::CommAttempts + 3);

    ASSERT_EQ(prompt.shown().size(), 2u);
    EXPECT_EQ(prompt.shown()[0].icon, Prompt::Icon::Warning);
    EXPECT_EQ(prompt.shown()[0].title, Prompt::kTitle);
    EXPECT_TRUE(label.text().isEmpty());
}

TEST_F(TcpLink, RefusedConnectionCannotSend)
{
    // a port on which nothing listens any more
    const quint16 port = server.serverPort();
    server.close();
    // openStation still expects IsOpen to be set: opening does not report that nobody listens, and
    // the failure shows only when something is sent.
    openStation(port);

    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Senden nicht möglich")).ok(QStringLiteral("Senden nicht möglich"));
    EXPECT_EQ(send(QStringLiteral("P1")), 0);
    EXPECT_FALSE(Link::Winsock(1)->isOpen());
    EXPECT_EQ(request(QStringLiteral("J0"), 15), QString());
    EXPECT_EQ(prompt.shown().size(), 2u);
    EXPECT_TRUE(sim.commands().isEmpty());
}
