#pragma once
#include <QString>
#include <QStringList>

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
// "" when it can. It must stay one condition inside the brackets it is put in: no ";" that ends
// the statement, no comment that hides the rest, no NUL, and its brackets closed outside the
// quoted texts and names, read as the database reads them: '...' a text, "..." and `...`
// names (a doubled quote character stays inside), [...] a name up to the first "]". Nor may
// it hold the words WITH or RECURSIVE outside them: a query of its own may never end, and
// the program's selections never write one.
QString StoredConditionFault(const QString& condition);

} // namespace Reports
