/*
 * Holds the vehicle windows' shared variables, starting with the whole list and nothing picked.
 */
#include "vehicles/vehicles_state.h"

#include "vehicles/vehicle_selection.h"

namespace Vehicles {
QString FuhrparkListSql = kFuhrparkListSql;
QString FuhrparkListSortOrder = kFuhrparkListOrder;
qint32 PickedFahrzeugNr = -1;
QString PickedFahrzeugName;
QStringList FFieldValues(kFFieldSlots);
}
