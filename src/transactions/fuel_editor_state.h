#pragma once
#include <QStringList>

// The row a list window hands to its editor: the field names of the grid's columns and the
// row's values as text (empty for Null), one slot per column and one empty slot after them.
namespace Transactions {
extern QStringList RowFieldNames;
extern QStringList RowFieldValues;
}
