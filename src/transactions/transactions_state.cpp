#include "transactions/transactions_state.h"

namespace Transactions {
QString TankListSqlMain = kTankListSqlMain;
QString TankListSqlDateRange;
QString TankListSqlSelect;
QString TankListSqlJoin;
QString TankListSqlSortOrder = kTankListDefaultOrder;
QStringList RowFieldNames;
QStringList RowFieldValues;
}

void ClearRowHandOver()
{
    Transactions::RowFieldNames = QStringList{QString()};
    Transactions::RowFieldValues = QStringList{QString()};
}
