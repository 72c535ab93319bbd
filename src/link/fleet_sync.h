#pragma once
#include "link/link_state.h"

#include <QString>
#include <QtGlobal>
#include <vector>

class LinkProgress;

// Empties FleetSyncList (down to its spare entry).
void ClearFleetSyncList();
// The used entries of FleetSyncList.
int FleetSyncCount();

// Records that vehicleNr is to be sent with odometer; a vehicle already listed keeps the
// higher of the two odometers.
void AddFleetSyncEntry(qint32 vehicleNr, qint32 odometer);

// The SetVehicleOdometer command ("F5") of one entry for a station.
QString BuildFleetSyncFrame(const FleetSyncEntry& entry, const QString& stationSystemId);

// Sends every listed odometer to every active station, each station ending with "X7" (the
// station recomputes the checksum of its master data). A vehicle that a station refuses is
// collected and reported once at the end; an X7 that is not answered "0" stops the stations
// after it. False only when the link was busy and the user chose not to wait ("Abbrechen?"
// answered No). sent, when given, tells whether the odometers went out at all: not when the
// user left a busy link, the links did not open or a station was not ready.
bool SyncFleetOdometers(LinkProgress* progress, bool* sent = nullptr);
