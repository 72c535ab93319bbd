#include "service/service_windows.h"

#include "maintenance/frmWartung.h"
#include "maintenance/maintenance_state.h"
#include "service/frmBetriebszeit.h"
#include "service/frmDatenabfrage.h"
#include "service/frmLogos.h"
#include "service/frmSchalter.h"

namespace {
frmWartung* MaintenanceWindowOf(QWidget* window)
{
    return qobject_cast<frmWartung*>(window);
}
} // namespace

void RegisterServiceWindows()
{
    Maintenance::OpenDatenabfrage = [](QWidget* maintenanceWindow, int commPtr) {
        ShowStationServiceWindow(new frmDatenabfrage(MaintenanceWindowOf(maintenanceWindow), commPtr));
    };
    Maintenance::OpenBetriebszeit = [](QWidget* maintenanceWindow, int commPtr) {
        ShowStationServiceWindow(new frmBetriebszeit(MaintenanceWindowOf(maintenanceWindow), commPtr));
    };
}

void OpenLogosWindow(QWidget* maintenanceWindow, int commPtr)
{
    ShowStationServiceWindow(new frmLogos(MaintenanceWindowOf(maintenanceWindow), commPtr));
}

void OpenSchalterWindow(QWidget* maintenanceWindow, int commPtr, const QString& schalterString)
{
    ShowStationServiceWindow(new frmSchalter(MaintenanceWindowOf(maintenanceWindow), commPtr, schalterString));
}
