#pragma once
#include <QString>

class QWidget;

// The openers of the station service windows. Each shows its window modeless and centred over
// the maintenance window, which it hides while the window is open, for the InterfaceTable entry
// that window resolved. maintenanceWindow is the maintenance window: the window's parent and
// the CommandSite its commands resolve the station and check the link through.
void OpenDatenabfrageWindow(QWidget* maintenanceWindow, int commPtr);
void OpenBetriebszeitWindow(QWidget* maintenanceWindow, int commPtr);
// The openers of the receipt logos and of the relay outputs, for the maintenance window's
// buttons "&Belegdruck" and "Schalter" (schalterString: the station's relay names).
void OpenLogosWindow(QWidget* maintenanceWindow, int commPtr);
void OpenSchalterWindow(QWidget* maintenanceWindow, int commPtr, const QString& schalterString);
