#include "stock/stock_state.h"

namespace Stock {
QString LagerListSql = kLagerListSql;
QString LagerListSortOrder = kLagerListOrder;
QString GradeListSql = kGradeListSql;
QString GradeListSortOrder = kGradeListOrder;
QStringList RowFieldNames;
QStringList RowFieldValues;
std::vector<StationConfigRecord> StationConfigRecords;
}
