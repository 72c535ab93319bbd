/*
 * Gives the maintenance window's shared variables their storage; both openers start empty.
 */
#include "maintenance/maintenance_state.h"

namespace Maintenance {
int WartungStationIndex = 0;
ServiceWindowOpener OpenDatenabfrage;
ServiceWindowOpener OpenBetriebszeit;
} // namespace Maintenance
