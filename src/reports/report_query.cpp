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
            sql += QStringLiteral(" AND ");
    }
    if (!select.isEmpty())
        sql += select;
    return sql + sortOrder;
}

} // namespace Reports
