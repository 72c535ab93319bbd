#pragma once
#include <QString>
#include <QStringList>

namespace jet { class Database; }

// The SQL of the fuel report: date range, selection and the order that follows the grouping.
// Every field is written as Tankdaten.[Field], so that names with "-", "/" or blanks (KM-Stand,
// Preis/L, KM-ULimit, user columns) work in the date range, the sort order and the grouping.
namespace Reports {

inline const QString kSqlMain = QStringLiteral("SELECT Tankdaten.* FROM Tankdaten ");
inline const QString kNoGrouping = QStringLiteral("<Keine>");

// "Tankdaten.[F]" (a name holding "]" double-quoted instead).
QString FieldTerm(const QString& field);

// The date condition of the report: " Tankdaten.[Datum] >= " and the serial of Von, and/or
// " Tankdaten.[Datum] < " and the serial of the day after Bis ("E", Bis included) or of Bis
// itself ("A"); empty when both boxes are empty. The texts are dd.mm.yyyy as the input
// check leaves them.
QString DateRangeCondition(const QString& von, const QString& bis, const QString& dateIncCaption);

// " ORDER BY " with the grouping, the sub-grouping and the date, in that order.
QString SortOrderFor(const QString& layoutOrder, const QString& subLayoutOrder);

// The report's query: kSqlMain, " WHERE " with the date range and the selection when either
// is set, then the sort order. The selection stands in brackets, so that an " OR " in it
// cannot reach past the range and nothing in it (a UNION) can join rows of its own to the
// query's.
QString BuildReportSql(const QString& dateRange, const QString& select, const QString& sortOrder);

// Why a stored selection condition (a preset's) cannot become part of the report's query, or
// "" when it can. A condition longer than any the set-up writes over the fuellings' fields
// (LongestReportSelection) is refused unread. The database itself reads the others, as the
// report puts it, without running them: it
// must be one condition over the fuellings, alone after WHERE as well as in its brackets (so
// that it closes no bracket it has not opened and adds no clause, statement or UNION of its
// own), with no placeholder, no query of its own (a subquery, WITH) and no function but the
// LIKE the selections write. A query of its own may never end; the program's selections never
// write one. Nor may it cost more for each fuelling than the costliest condition the set-up
// writes (CostliestReportSelections): it joins no texts (||), gives LIKE no ESCAPE, searches
// with no pattern but a text of its own and in nothing but a field of the fuellings, holds no
// text longer than the set-up's entries (kExtraCriterionLength; a Station or Status pattern
// kPreviousListLength), and takes no more LIKEs and steps to run than that condition. What it
// costs is read from the program the database codes for it, not from its text. A refusal
// names a field, table or function cut to a line.
QString StoredConditionFault(const jet::Database& db, const QString& condition);

} // namespace Reports
