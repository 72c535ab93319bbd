#pragma once
#include <QString>

class QWidget;

// The maintenance window opens the station service windows through its openers; this sets
// them. Each opener shows its window modeless and centred over the hidden maintenance window
// for the InterfaceTable entry that window resolved.
void RegisterServiceWindows();

// The openers of the receipt logos and of the relay outputs, for the maintenance window's
// buttons "&Belegdruck" and "Schalter" (schalterString: the station's relay names).
void OpenLogosWindow(QWidget* maintenanceWindow, int commPtr);
void OpenSchalterWindow(QWidget* maintenanceWindow, int commPtr, const QString& schalterString);
