#pragma once
#include "platform/JetTypes.h"
#include "shell/list_model.h"

#include <QString>
#include <QVariant>
#include <vector>

// The rules of the vehicle list's grid: its columns, the shown text of its special columns,
// its sort clauses and its default column widths.

// The fields the list leaves out in the operation mode "ATM", where a vehicle is an account
// and has neither odometer nor grades.
bool IsFleetOnlyField(const QString& field);

// One column per field of table Fuhrpark in the definition's order, without the hidden
// fields ("#...") and, with atm, without the fleet-only fields.
std::vector<ListColumn> FuhrparkListColumns(const jet::TableDef& fuhrpark, bool atm);

// The shown text of a cell of a formatted column (any other field: as the grid shows it).
QString FuhrparkCellText(const QString& field, const QVariant& value);

// Sorte as the letters of its pump slots: bits 1, 2, 4, 8 are "A" to "D"; other bits (64, the
// hour meter) are not shown; Null shows nothing.
QString SlotLetters(const QVariant& value);

// The sort clause by a field: Kennzeichen breaks ties, in the same direction.
QString FuhrparkAscending(const QString& field);
QString FuhrparkDescending(const QString& field);

// Default width of a column in twips, by its header text (1200 for any other column).
int FuhrparkDefaultWidth(const QString& caption);
