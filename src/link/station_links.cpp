#include "link/station_links.h"

#include "link/link_messages.h"
#include "link/modem.h"
#include "link/station_port.h"
#include "platform/Prompt.h"
#include "shell/exchange_guard.h"
#include "shell/ini_access.h"

#include <map>
#include <memory>

namespace Link {

namespace {
// The link items; index 0 is never used, entry i of InterfaceTable has index i + 1.
std::map<int, std::unique_ptr<StationPort>>& commItems()
{
    static std::map<int, std::unique_ptr<StationPort>> items;
    return items;
}
std::map<int, std::unique_ptr<StationPort>>& winsockItems()
{
    static std::map<int, std::unique_ptr<StationPort>> items;
    return items;
}
StationPort* item(std::map<int, std::unique_ptr<StationPort>>& items, int index)
{
    const auto it = items.find(index);
    return it == items.end() ? nullptr : it->second.get();
}
}

StationPort* Comm(int linkIndex)
{
    return item(commItems(), linkIndex);
}

StationPort* Winsock(int linkIndex)
{
    return item(winsockItems(), linkIndex);
}

StationPort* LinkPort(int linkIndex)
{
    const int entry = linkIndex - 1;
    if (entry >= 0 && entry < static_cast<int>(InterfaceTable.size()) && InterfaceTable[entry].IsTcp)
        return Winsock(linkIndex);
    return Comm(linkIndex);
}

void MakeLinkItems(int linkIndex)
{
    auto& tcp = winsockItems()[linkIndex];
    if (!tcp)
        tcp = MakeTcpPort();
    auto& serial = commItems()[linkIndex];
    if (!serial)
        serial = MakeSerialPort();
}

void RemoveLinkItems()
{
    commItems().clear();
    winsockItems().clear();
}
} // namespace Link

namespace {
// Cuts the next comma-separated part off the front of text; leading commas are skipped and
// the comma that ended the part stays in front of the rest.
QString nextPart(QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == QLatin1Char(','))
        ++start;
    qsizetype end = text.indexOf(QLatin1Char(','), start);
    if (end < 0)
        end = text.size();
    const QString part = text.mid(start, end - start);
    text.remove(0, end);
    return part;
}

// "9600,n,8,2" into the port settings; false with a reason when it cannot be read.
bool parseSettings(const QString& settings, StationPort::SerialSettings& out, QString& reason)
{
    const qsizetype comma = settings.indexOf(QLatin1Char(','));
    if (comma < 0) {
        reason = QStringLiteral("Ungültige Schnittstelleneinstellungen");
        return false;
    }
    bool ok = false;
    out.baudRate = settings.left(comma).trimmed().toInt(&ok);
    if (!ok || out.baudRate <= 0) {
        reason = QStringLiteral("Ungültige Baudrate");
        return false;
    }
    const QStringList rest = settings.mid(comma + 1).split(QLatin1Char(','));
    if (rest.size() != 3 || rest[0].trimmed().size() != 1
        || !QStringLiteral("neoms").contains(rest[0].trimmed().toLower())) {
        reason = QStringLiteral("Ungültige Schnittstelleneinstellungen");
        return false;
    }
    out.parity = rest[0].trimmed().at(0).toLower();
    out.dataBits = rest[1].trimmed().toInt(&ok);
    if (!ok || out.dataBits < 5 || out.dataBits > 8) {
        reason = QStringLiteral("Ungültige Anzahl Datenbits");
        return false;
    }
    const QString stop = rest[2].trimmed();
    out.stopBits = stop == QLatin1String("1.5") ? 15 : stop.toInt(&ok);
    if (out.stopBits != 1 && out.stopBits != 2 && out.stopBits != 15) {
        reason = QStringLiteral("Ungültige Anzahl Stoppbits");
        return false;
    }
    return true;
}
} // namespace

QString SerialDeviceName(int portNumber)
{
    return ReadIniPath(QStringLiteral("Ports"), QStringLiteral("Com%1").arg(portNumber),
                       QStringLiteral("/dev/ttyS%1").arg(portNumber - 1));
}

namespace {
// The same link as before: the same station at the same place, over the same line. Its item
// and its open state stay valid across a rebuild.
bool sameLink(const StationLink& a, const StationLink& b)
{
    return a.Nr == b.Nr && a.HalfDuplex == b.HalfDuplex && a.ComPort == b.ComPort && a.Settings == b.Settings
        && a.Modem == b.Modem && a.Aktiv == b.Aktiv;
}
} // namespace

bool BuildInterfaceList(const std::vector<StationRow>& stations, bool loadControls)
{
    // An edit of one station rebuilds the whole list: the entries of the others keep whether
    // their link is open and over which item, or the next command to one of them would go
    // over a closed item. After the items were unloaded the list is empty: nothing is kept.
    const std::vector<StationLink> before = std::move(Link::InterfaceTable);
    Link::InterfaceTable.clear();
    for (size_t i = 0; i < stations.size(); ++i) {
        const StationRow& station = stations[i];
        QString copy = station.Schnittstelle;
        bool portOk = copy.size() >= 10;
        StationLink link;
        if (portOk) {
            link.HalfDuplex = nextPart(copy).startsWith(QLatin1Char('H'));
            link.ComPort = nextPart(copy).trimmed().toShort(&portOk);
            portOk = portOk && link.ComPort >= 0;
        }
        // a port that is not a number would only fail later at every open
        if (!portOk) {
            LinkWarning(QStringLiteral("Schnittstellenangaben ungültig"));
            return false;
        }
        if (loadControls)
            Link::MakeLinkItems(static_cast<int>(i) + 1);
        link.Nr = station.Nr;
        link.Settings = copy.mid(1).trimmed();
        link.Modem = station.Modem;
        link.SystemID = station.SystemID;
        link.Aktiv = station.Aktiv;
        if (i < before.size() && sameLink(before[i], link)) {
            link.IsOpen = before[i].IsOpen;
            link.IsTcp = before[i].IsTcp;
        }
        Link::InterfaceTable.push_back(link);
    }
    return true;
}

bool BuildInterfaceList(bool loadControls)
{
    return BuildInterfaceList(Link::LoadStationRows ? Link::LoadStationRows() : std::vector<StationRow>{},
                              loadControls);
}

bool UnloadLinkControls()
{
    Link::InterfaceTable.clear();
    Link::RemoveLinkItems();
    return true;
}

namespace {
bool isTcpEndpoint(const QString& modem)
{
    return modem.left(3).toUpper() == QLatin1String("TCP");
}

bool openTcp(int entryIndex)
{
    StationLink& link = Link::InterfaceTable[entryIndex];
    QString copy = link.Modem;
    nextPart(copy); // the word TCP
    const QString host = nextPart(copy).trimmed();
    const QString port = nextPart(copy).trimmed();
    StationPort* socket = Link::Winsock(entryIndex + 1);
    if (!socket)
        return false;
    if (socket->isOpen())
        socket->close();
    socket->connectToHost(host, port.toUShort());
    link.IsOpen = true;
    link.IsTcp = true;
    return true;
}
}

bool OpenConnection(int entryIndex, LinkProgress* progress)
{
    if (entryIndex < 0 || entryIndex >= static_cast<int>(Link::InterfaceTable.size()))
        return false;
    StationLink& link = Link::InterfaceTable[entryIndex];
    if (link.ComPort == 0 || !link.Aktiv)
        return true;
    if (isTcpEndpoint(link.Modem))
        return openTcp(entryIndex);
    // the modem dial waits on the station: nothing the user does may re-enter meanwhile
    const ExchangeGuard guard;

    StationPort* port = Link::Comm(entryIndex + 1);
    if (port && port->isOpen())
        port->close();
    link.IsOpen = false;

    StationPort::SerialSettings settings;
    QString reason;
    if (!port) {
        reason = QStringLiteral("Keine Verbindung für Station %1 angelegt").arg(link.Nr);
    } else if (parseSettings(link.Settings, settings, reason)) {
        // Rates above 19200 were not in the serial control's list; the port is opened at
        // 9600 and switched to the configured rate right after, as the stations expect.
        const qint32 rate = settings.baudRate;
        if (rate > 19200)
            settings.baudRate = 9600;
        settings.device = SerialDeviceName(link.ComPort);
        switch (port->openSerial(settings, &reason)) {
        case StationPort::OpenResult::Opened:
            if (rate > 19200)
                port->setBaudRate(rate);
            port->setDataTerminalReady(false);
            reason.clear();
            break;
        case StationPort::OpenResult::InUse:
            LinkWarning(QStringLiteral("Zum Gerät kann derzeit keiner Verbindung hergestellt werden,\r"
                                "wahrscheinlich greift gerade ein anderer beutzer auf die Station zu.\r"
                                "Versuchen Sie es in ein paar Sekunden noch einmal."));
            return false;
        case StationPort::OpenResult::Failed:
            break;
        }
    }
    if (!reason.isEmpty()) {
        LinkWarning(QStringLiteral("Fehler beim Erstellen der Verbindung\rCode: ") + reason);
        return false;
    }
    link.IsOpen = true;
    link.IsTcp = false;
    if (!link.Modem.isEmpty() && !DialModem(entryIndex, progress)) {
        CloseConnection(entryIndex);
        return false;
    }
    return true;
}

bool OpenAllConnections(LinkProgress* progress)
{
    for (int i = 0; i < static_cast<int>(Link::InterfaceTable.size()); ++i) {
        if (!OpenConnection(i, progress))
            return false;
    }
    return true;
}

void CloseConnection(int entryIndex)
{
    if (entryIndex < 0 || entryIndex >= static_cast<int>(Link::InterfaceTable.size()))
        return;
    StationLink& link = Link::InterfaceTable[entryIndex];
    if (link.IsTcp) {
        if (StationPort* socket = Link::Winsock(entryIndex + 1); socket && socket->isOpen())
            socket->close();
    } else if (StationPort* port = Link::Comm(entryIndex + 1)) {
        // dropping DTR makes a modem hang up
        if (!link.Modem.isEmpty())
            port->setDataTerminalReady(false);
        if (port->isOpen())
            port->close();
    }
    link.IsOpen = false;
}

void CloseAllConnections()
{
    for (int i = 0; i < static_cast<int>(Link::InterfaceTable.size()); ++i)
        CloseConnection(i);
}
