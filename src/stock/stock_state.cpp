/*
 * Defines the windows' shared variables, preset with the default queries and sort orders.
 */
#include "stock/stock_state.h"

namespace Stock {
QString LagerListSql = kLagerListSql;
QString LagerListSortOrder = kLagerListOrder;
QString GradeListSql = kGradeListSql;
QString GradeListSortOrder = kGradeListOrder;
std::vector<StationConfigRecord> StationConfigRecords;
}
