#pragma once
#include "platform/JetTypes.h"
#include "shell/list_model.h"

#include <QString>
#include <vector>

// The query, the columns and the cell texts of the fuelling list.

// The date condition of the list: " Datum >= <day>" for a start date, " Datum < <day>" for
// an end date (the day after it when the end day is included), joined by " AND ". Both texts
// are dd.mm.yyyy or empty.
QString DateRangeSql(const QString& fromDate, const QString& toDate, bool includeEndDay);

// The join and the condition of a link to the staff ("P...") or vehicle list ("F...").
struct LinkSql {
    QString join;        // empty: the link needs no join
    QString condition;   // the fuellings whose person or vehicle the linked list's condition holds
};
LinkSql LinkCondition(const QString& tankListSqlJoin);

// The list's complete query from its parts.
QString BuildTankListSql(const QString& dateRange, const QString& selection, const QString& join,
                         const QString& sortOrder);
// A selection or a link narrows the list (the "X" button then shows red text).
bool TankListNarrowed(const QString& selection, const QString& join);

// The ORDER BY clauses of the list around a sort field ("Tankdaten.[KM-Stand]").
QString TankListAscending(const QString& field);
QString TankListDescending(const QString& field);
// The sort field of a column: "Tankdaten." and the field, in brackets when it is not a plain
// word ("KM-Stand", "Preis/L", a user column with a blank); the computed deviation column
// sorts by the stored deviation.
QString TankListSortField(const ListColumn& column);

// The columns of the list from the table definition of Tankdaten in table order: no hidden
// field, in mode "ATM" none of the staff, odometer and consumption fields; the deviation is a
// computed column showing the stored value with its overflow mark.
std::vector<ListColumn> TankListColumns(const jet::TableDef& tankdaten, bool atmMode);

// The shown text of a formatted cell of a field.
QString TankCellText(const QString& field, const QVariant& value);
// The shown text of the deviation: empty for 0, else "0.00" and the overflow mark after a blank.
QString SchnittCellText(const QVariant& schnitt, const QVariant& overflow);

// The default width (twips) of a column by its caption.
int TankListDefaultWidth(const QString& caption);
// A value of a field as long as the list usually shows (a date with its time, a station's
// name), empty for a field whose values are no wider than its caption's default width.
QString TankListTypicalText(const QString& field);
