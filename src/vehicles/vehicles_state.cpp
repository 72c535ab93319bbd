#include "vehicles/vehicles_state.h"

namespace Vehicles {
QString FuhrparkListSql = kFuhrparkListSql;
QString FuhrparkListSortOrder = kFuhrparkListOrder;
qint32 PickedFahrzeugNr = -1;
QString PickedFahrzeugName;
}
