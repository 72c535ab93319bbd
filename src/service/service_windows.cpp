/*
 * Four openers each create one station service window on the heap, pass the maintenance window and
 * commPtr to its constructor, and hand it to ShowStationServiceWindow without keeping a pointer;
 * only the relay window takes one more argument, the relay names.
 */
#include "service/service_windows.h"

#include "service/frmBetriebszeit.h"
#include "service/frmDatenabfrage.h"
#include "service/frmLogos.h"
#include "service/frmSchalter.h"

void OpenDatenabfrageWindow(QWidget* maintenanceWindow, int commPtr)
{
    ShowStationServiceWindow(new frmDatenabfrage(maintenanceWindow, commPtr));
}

void OpenBetriebszeitWindow(QWidget* maintenanceWindow, int commPtr)
{
    ShowStationServiceWindow(new frmBetriebszeit(maintenanceWindow, commPtr));
}

void OpenLogosWindow(QWidget* maintenanceWindow, int commPtr)
{
    ShowStationServiceWindow(new frmLogos(maintenanceWindow, commPtr));
}

void OpenSchalterWindow(QWidget* maintenanceWindow, int commPtr, const QString& schalterString)
{
    ShowStationServiceWindow(new frmSchalter(maintenanceWindow, commPtr, schalterString));
}
