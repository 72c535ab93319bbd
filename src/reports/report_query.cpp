#include "reports/report_query.h"

#include "platform/JetDatabase.h"
#include "platform/JetTypes.h"
#include "reports/report_selection.h"
#include "shell/conversions.h"

#include <algorithm>
#include <cmath>

namespace Reports {

namespace {

QString SerialText(double serial)
{
    if (serial == std::floor(serial))
        return QString::number(qint64(serial));
    return QString::number(serial, 'g', 17);
}

} // namespace

QString FieldTerm(const QString& field)
{
    if (field.contains(QLatin1Char(']')))
        return QStringLiteral("Tankdaten.") + jet::quoteName(field);
    return QStringLiteral("Tankdaten.[") + field + QLatin1Char(']');
}

QString DateRangeCondition(const QString& von, const QString& bis, const QString& dateIncCaption)
{
    const QString datum = FieldTerm(QStringLiteral("Datum"));
    QString sql;
    if (!von.isEmpty())
        sql = QLatin1Char(' ') + datum + QStringLiteral(" >= ") + SerialText(DateFromText(von));
    if (!bis.isEmpty()) {
        if (!sql.isEmpty())
            sql += QStringLiteral(" AND ");
        double end = std::round(DateFromText(bis));
        if (dateIncCaption == QLatin1String("E"))
            end += 1;
        sql += QLatin1Char(' ') + datum + QStringLiteral(" < ") + SerialText(end);
    }
    return sql;
}

QString SortOrderFor(const QString& layoutOrder, const QString& subLayoutOrder)
{
    QString sql = QStringLiteral(" ORDER BY ");
    if (!layoutOrder.isEmpty())
        sql += FieldTerm(layoutOrder);
    if (!layoutOrder.isEmpty() && !subLayoutOrder.isEmpty())
        sql += QStringLiteral(", ");
    if (!subLayoutOrder.isEmpty())
        sql += FieldTerm(subLayoutOrder);
    if (!layoutOrder.isEmpty() || !subLayoutOrder.isEmpty())
        sql += QStringLiteral(", ");
    return sql + FieldTerm(QStringLiteral("Datum"));
}

QString BuildReportSql(const QString& dateRange, const QString& select, const QString& sortOrder)
{
    QString sql = kSqlMain;
    if (!dateRange.isEmpty() || !select.isEmpty())
        sql += QStringLiteral(" WHERE ");
    if (!dateRange.isEmpty()) {
        sql += dateRange;
        if (!select.isEmpty())
            sql += QStringLiteral(" AND ");
    }
    if (!select.isEmpty())
        sql += QLatin1Char('(') + select + QLatin1Char(')');
    return sql + sortOrder;
}

namespace {

// What one reading of the condition has against it: the first of its faults, or "".
QString ReadingFault(const jet::StatementReading& r)
{
    if (!r.readable) {
        if (!r.unknownColumn.isEmpty())
            return QStringLiteral("Die gespeicherte Selektion nennt das Feld \"%1\", das es nicht gibt").arg(r.unknownColumn);
        return QStringLiteral("Die gespeicherte Selektion ist keine einzelne Bedingung");
    }
    if (r.followed)
        return QStringLiteral("Die gespeicherte Selektion enthält mehr als eine Anweisung");
    if (r.parameters > 0)
        return QStringLiteral("Die gespeicherte Selektion enthält einen Platzhalter");
    if (r.selects > 1 || r.recursive)
        return QStringLiteral("Die gespeicherte Selektion enthält eine Abfrage");
    // a list SQLite reads straight from one table ("IN (SELECT Nr FROM t)") is no query it
    // codes; it may read the fuellings and nothing else (named as SQLite names it: a look-alike
    // letter makes another table)
    for (const QString& table : r.tablesRead)
        if (!jet::sameName(table, QStringLiteral("Tankdaten")))
            return QStringLiteral("Die gespeicherte Selektion liest die Tabelle \"%1\"").arg(table);
    // the selections write LIKE and nothing else that calls a function
    for (const QString& function : r.functions)
        if (function != QLatin1String("like"))
            return QStringLiteral("Die gespeicherte Selektion ruft die Funktion \"%1\" auf").arg(function);
    if (r.otherActions)
        return QStringLiteral("Die gespeicherte Selektion enthält eine unerlaubte Anweisung");
    return {};
}

// The condition read through every fuelling, without an index: its steps are then those of
// its terms, whichever index the database would choose for the report.
QString FullScanSql(const QString& condition)
{
    return QStringLiteral("SELECT Tankdaten.* FROM Tankdaten NOT INDEXED WHERE (") + condition + QLatin1Char(')');
}

int LikeCalls(const jet::StatementReading& r)
{
    return int(std::count_if(r.calls.begin(), r.calls.end(),
                             [](const jet::StatementReading::Call& c) { return c.function == QLatin1String("like"); }));
}

// What running the condition costs per fuelling, against the costliest condition the set-up
// writes (LIKE with a pattern of its entries on a field, a number compared with a field, joined
// by AND). A step costs the same whatever the condition says, but for a LIKE, whose work grows
// with its pattern and the text it searches, and for whatever works on texts: so no text may
// grow by joining, a pattern is a text of the condition's own, no text is longer than the
// set-up's entries, and there are no more LIKEs and steps than in that condition.
QString WorkFault(const jet::Database& db, const QString& condition, const jet::StatementReading& r)
{
    if (r.joinsTexts)
        return QStringLiteral("Die gespeicherte Selektion verkettet Texte (||)");
    for (const jet::StatementReading::Call& call : r.calls) {
        // SQLite's own LIKE, taken for an ESCAPE: no selection writes it, and its wildcards
        // are not the program's
        if (call.arguments != 2)
            return QStringLiteral("Die gespeicherte Selektion enthält LIKE mit ESCAPE");
        if (!call.firstFixed)
            return QStringLiteral("Die gespeicherte Selektion sucht mit einem Muster, das kein fester Text ist");
    }
    if (r.longestConstant > kExtraCriterionLength)
        return QStringLiteral("Die gespeicherte Selektion enthält einen Text von mehr als %1 Zeichen").arg(kExtraCriterionLength);
    int steps = 0;
    int likes = 0;
    for (const QString& costliest : CostliestReportSelections()) {
        const jet::StatementReading setUp = db.readStatement(FullScanSql(costliest));
        steps = std::max(steps, setUp.steps);
        likes = std::max(likes, LikeCalls(setUp));
    }
    const jet::StatementReading scan = db.readStatement(FullScanSql(condition));
    if (!scan.readable || scan.steps > steps || LikeCalls(scan) > likes)
        return QStringLiteral("Die gespeicherte Selektion ist aufwendiger als jede Selektion der Einstellungen");
    return {};
}

} // namespace

QString StoredConditionFault(const jet::Database& db, const QString& condition)
{
    if (condition.contains(QChar(0)))
        return QStringLiteral("Die gespeicherte Selektion enthält ein Nullzeichen");
    if (condition.trimmed().isEmpty())
        return {};
    try {
        // alone after WHERE no bracket stands before it, so one it closes without opening it
        // is an error there; in its brackets, as the report puts it, no second clause fits
        if (const QString fault = ReadingFault(db.readStatement(kSqlMain + QStringLiteral(" WHERE ") + condition));
            !fault.isEmpty())
            return fault;
        const jet::StatementReading asTheReportRunsIt = db.readStatement(BuildReportSql({}, condition, {}));
        if (const QString fault = ReadingFault(asTheReportRunsIt); !fault.isEmpty())
            return fault;
        return WorkFault(db, condition, asTheReportRunsIt);
    } catch (const jet::Error& e) {
        return e.description();
    }
}

} // namespace Reports
