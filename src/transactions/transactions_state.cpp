/*
 * Gives the fuelling list's query its start values: no date, selection or link condition, and
 * sorting by Datum.
 */
#include "transactions/transactions_state.h"

namespace Transactions {
QString TankListSqlMain = kTankListSqlMain;
QString TankListSqlDateRange;
QString TankListSqlSelect;
QString TankListSqlJoin;
QString TankListSqlSortOrder = kTankListDefaultOrder;
QStringList TankSelectionValues = QStringList(101, QString());
QStringList TankSelectionUserValues = QStringList(51, QString());
}
