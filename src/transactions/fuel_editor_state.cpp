/*
 * Defines the two program-wide lists, empty until a window fills them.
 */
#include "transactions/fuel_editor_state.h"

namespace Transactions {
QStringList RowFieldNames;
QStringList RowFieldValues;
}
