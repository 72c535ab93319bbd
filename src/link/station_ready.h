#pragma once

class LinkProgress;

// Asks every active station whether it answers, before master data go to all of them.
// 0: all answered ready; -1: no station is active; n > 0: the station of InterfaceTable
// entry n - 1 did not answer ready (it has been reported) and the check stopped there.
short CheckAllStationsReady(LinkProgress* progress);

// Asks one station for its record count; true when it answered ready.
bool CheckStationReady(int entryIndex, LinkProgress* progress);
