#pragma once
#include <QString>
#include <functional>
#include <vector>

class LinkProgress;
class StationPort;

// One station's link, taken from its interface settings.
struct StationLink {
    qint32 Nr = 0;          // Stationen.Nr
    bool HalfDuplex = false; // interface text begins with "H"
    qint16 ComPort = 0;     // serial port number; 0 = "Aus" (no link)
    QString Settings;       // rate, parity, data and stop bits, e.g. "9600,n,8,2"
    QString Modem;          // empty: direct line; a dial string; or "TCP,host,port"
    QString SystemID;       // the station's address in every frame
    bool IsOpen = false;    // the link counts as open
    bool IsTcp = false;     // last opened as a TCP endpoint
    bool Aktiv = false;     // Stationen.Aktiv
};

// The fields of a row of table Stationen that the links are built from.
struct StationRow {
    qint32 Nr = 0;
    QString SystemID;
    QString Schnittstelle; // "F,1,9600,n,8,2": H/F, port number, rate, parity and framing
    QString Modem;
    bool Aktiv = false;
};

namespace Link {
// One entry per station, in the order of the station cache (entry i is station i there).
// Entry i is served by the link items with index i + 1 (the "link index" of the transport).
extern std::vector<StationLink> InterfaceTable;

// Reloads the station cache and hands back its rows; set by the database layer.
extern std::function<std::vector<StationRow>()> LoadStationRows;

// The items of link index n (1 = entry 0); nullptr when none has been made.
StationPort* Comm(int linkIndex);
StationPort* Winsock(int linkIndex);
// The item an exchange of link index n goes over: the TCP item for an entry opened as a
// TCP endpoint, else the serial item.
StationPort* LinkPort(int linkIndex);
}

// Rebuilds InterfaceTable from the stations (with loadControls also making the link items).
// False after "Schnittstellenangaben ungültig": the stations from the faulty one on get no
// entry.
bool BuildInterfaceList(const std::vector<StationRow>& stations, bool loadControls);
// The same over the stations of the database (Link::LoadStationRows).
bool BuildInterfaceList(bool loadControls);
// Removes every link item (closing its port) and empties InterfaceTable.
bool UnloadLinkControls();

bool OpenAllConnections(LinkProgress* progress);
bool OpenConnection(int entryIndex, LinkProgress* progress);
void CloseAllConnections();
void CloseConnection(int entryIndex);

// The device of serial port n: INI section "Ports", key "Com<n>", else /dev/ttyS<n-1>.
QString SerialDeviceName(int portNumber);
