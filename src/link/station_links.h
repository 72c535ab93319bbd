#pragma once
#include "link/link_state.h"

#include <QString>
#include <vector>

class LinkProgress;
class StationPort;

namespace Link {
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
