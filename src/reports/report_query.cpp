#include "reports/report_query.h"

#include "platform/JetDatabase.h"
#include "platform/JetTypes.h"
#include "shell/conversions.h"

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
    // codes; it may read the fuellings and nothing else
    for (const QString& table : r.tablesRead)
        if (table.compare(QLatin1String("Tankdaten"), Qt::CaseInsensitive) != 0)
            return QStringLiteral("Die gespeicherte Selektion liest die Tabelle \"%1\"").arg(table);
    // the selections write LIKE and nothing else that calls a function
    for (const QString& function : r.functions)
        if (function != QLatin1String("like"))
            return QStringLiteral("Die gespeicherte Selektion ruft die Funktion \"%1\" auf").arg(function);
    if (r.otherActions)
        return QStringLiteral("Die gespeicherte Selektion enthält eine unerlaubte Anweisung");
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
        for (const QString& sql :
             {kSqlMain + QStringLiteral(" WHERE ") + condition, BuildReportSql({}, condition, {})}) {
            if (const QString fault = ReadingFault(db.readStatement(sql)); !fault.isEmpty())
                return fault;
        }
    } catch (const jet::Error& e) {
        return e.description();
    }
    return {};
}

} // namespace Reports
