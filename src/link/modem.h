#pragma once

class LinkProgress;

// Dials the station of InterfaceTable entry entryIndex through the Hayes modem on its open
// serial port: "ATZ", then the station's dial string, then waits for the carrier
// ("ModemInitTime" seconds). True when the carrier came; CommBusy is always left cleared.
bool DialModem(int entryIndex, LinkProgress* progress);
