#pragma once
#include <QString>
#include <QtGlobal>
#include <vector>

class LinkProgress;

// The odometers the import raised during a fetch, to be sent to every station so that
// their vehicle records know them too.
struct FleetSyncEntry {
    qint32 Nr = 0;      // Fuhrpark.Nr
    qint32 KMStand = 0; // the odometer to send
};

namespace Link {
// The vehicles to send, at most one entry per vehicle, with one spare entry at the end:
// the used entries are 0 .. size() - 2. An empty list holds the spare entry alone.
extern std::vector<FleetSyncEntry> FleetSyncList;
// INI "FleetSyncronisation" is 1; read by the fetch at its start.
extern bool FleetSyncEnabled;
}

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
// answered No).
bool SyncFleetOdometers(LinkProgress* progress);
