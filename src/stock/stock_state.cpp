#include "stock/stock_state.h"

namespace Stock {
QString LagerListSql = kLagerListSql;
QString LagerListSortOrder = kLagerListOrder;
QStringList RowFieldNames;
QStringList RowFieldValues;
std::vector<StationConfigRecord> StationConfigRecords;
}
