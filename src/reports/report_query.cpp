#include "reports/report_query.h"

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
            sql += QStringLiteral(" AND (") + select + QLatin1Char(')');
    } else if (!select.isEmpty()) {
        sql += select;
    }
    return sql + sortOrder;
}

QString StoredConditionFault(const QString& condition)
{
    const QString unclosed = QStringLiteral("Die gespeicherte Selektion ist unvollständig");
    const QString nul = QStringLiteral("Die gespeicherte Selektion enthält ein Nullzeichen");
    int depth = 0;
    for (qsizetype i = 0; i < condition.size(); ++i) {
        const QChar c = condition.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            // a quoted text or name runs to its closing character; a doubled quote stays inside
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            for (++i; i < condition.size(); ++i) {
                if (condition.at(i) == QChar(0))
                    return nul;
                if (condition.at(i) != close)
                    continue;
                if (close != QLatin1Char(']') && i + 1 < condition.size() && condition.at(i + 1) == close)
                    ++i;
                else
                    break;
            }
            if (i >= condition.size())
                return unclosed;
        } else if (c == QLatin1Char(';')) {
            return QStringLiteral("Die gespeicherte Selektion enthält ein \";\"");
        } else if (c == QChar(0)) {
            return nul;
        } else if ((c == QLatin1Char('-') || c == QLatin1Char('/')) && i + 1 < condition.size()
                   && condition.at(i + 1) == (c == QLatin1Char('-') ? QLatin1Char('-') : QLatin1Char('*'))) {
            return QStringLiteral("Die gespeicherte Selektion enthält einen Kommentar");
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            if (--depth < 0)
                return QStringLiteral("Die gespeicherte Selektion schließt eine Klammer, die sie nicht geöffnet hat");
        }
    }
    return depth == 0 ? QString() : unclosed;
}

} // namespace Reports
