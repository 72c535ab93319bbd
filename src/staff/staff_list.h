#pragma once
#include "platform/JetTypes.h"
#include "shell/list_model.h"

#include <QString>
#include <QVariant>
#include <vector>

// The rules of the staff list's grid: its columns, the shown text of its special columns,
// its sort clauses and its default column widths.

// One column per field of table Personal in the definition's order, without the hidden
// fields ("#..."); Sperre, Termin1, GebDatum, Termin2 and Gruppe show a text of their own.
std::vector<ListColumn> PersonalListColumns(const jet::TableDef& personal);

// The shown text of a cell of the special columns (any other field: as the grid shows it).
// Sperre: "Sperre" for -1, else empty. A zero date: empty. Gruppe: as GroupDigits shows it.
QString PersonalCellText(const QString& field, const QVariant& value);

// The sort clause by a field: name order breaks ties, in the same direction.
QString PersonalAscending(const QString& field);
QString PersonalDescending(const QString& field);

// Default width of a column in twips, by its header text (1200 for any other column).
int PersonalDefaultWidth(const QString& caption);

// The name the list publishes for a person: Name, a blank, Vorname; a Null part left out
// together with the blank.
QString PersonDisplayName(const QVariant& name, const QVariant& vorname);
