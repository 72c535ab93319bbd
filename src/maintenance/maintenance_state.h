#pragma once
#include <QString>
#include <functional>

class QWidget;

// Program-wide state of the maintenance window.
namespace Maintenance {
// The list position of the station chosen last in the maintenance window; the next opening
// of the window chooses it again.
extern int WartungStationIndex;

// Opens a station service window for the station of InterfaceTable entry commPtr, over the
// maintenance window (which it hides while it is open). Set by the wiring to the service
// windows' openers; a bare maintenance window (tests) opens none.
using ServiceWindowOpener = std::function<void(QWidget* maintenanceWindow, int commPtr)>;
extern ServiceWindowOpener OpenDatenabfrage;
extern ServiceWindowOpener OpenBetriebszeit;
} // namespace Maintenance
