/*
 * Defines the shared staff state with its start values: the full list, nobody picked, all
 * selection slots empty.
 */
#include "staff/staff_state.h"

#include "staff/staff_selection.h"

namespace Staff {
QString PersonalListSql = kPersonalListSql;
QString PersonalListSortOrder = kPersonalListOrder;
QStringList PersonalRowFieldNames;
QStringList PersonalRowFieldValues;
qint32 PickedPersonalNr = -1;
QString PickedPersonalName;
QStringList PFieldValues(kPFieldSlots);
}
