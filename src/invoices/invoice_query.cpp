#include "invoices/invoice_query.h"

#include "shell/sql_text.h"

namespace Invoices {

QString AddressSqlMain()
{
    return QStringLiteral("SELECT DISTINCT Personal.* FROM (Personal INNER JOIN Fuhrpark ON ")
           + SqlField(QStringLiteral("Personal"), QStringLiteral("Nr")) + QStringLiteral(" = ")
           + SqlField(QStringLiteral("Fuhrpark"), QStringLiteral("#PPtr")) + QStringLiteral(") INNER JOIN TankDaten ON ")
           + SqlField(QStringLiteral("Fuhrpark"), QStringLiteral("Nr")) + QStringLiteral(" = ")
           + SqlField(QStringLiteral("TankDaten"), QStringLiteral("FPtr"));
}

QString FuellingsByDate()
{
    return QStringLiteral(" ORDER BY ") + SqlField(QStringLiteral("Tankdaten"), QStringLiteral("Datum"));
}

QString AddressField(const QString& field)
{
    return SqlField(QStringLiteral("Personal"), field);
}

QString FuellingField(const QString& field)
{
    return SqlField(QStringLiteral("Tankdaten"), field);
}

QString AddressSortOrder(const QString& field)
{
    return field.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + AddressField(field);
}

QString FuellingSortOrder(const QString& field)
{
    return field.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + FuellingField(field);
}

QString BuildAddressSql(const QString& dateRange, const QString& select, const QString& sortOrder)
{
    QString sql = AddressSqlMain();
    if (!dateRange.isEmpty() || !select.isEmpty())
        sql += QStringLiteral(" WHERE ");
    sql += dateRange;
    if (!dateRange.isEmpty() && !select.isEmpty())
        sql += QStringLiteral(" AND ");
    return sql + select + sortOrder;
}

QString FuellingSqlMain(qint64 ptr)
{
    return QStringLiteral("SELECT DISTINCT Tankdaten.* FROM Tankdaten INNER JOIN Fuhrpark ON ") + FuellingField(QStringLiteral("FPtr"))
           + QStringLiteral(" = ") + SqlField(QStringLiteral("Fuhrpark"), QStringLiteral("Nr")) + QStringLiteral(" WHERE ")
           + SqlField(QStringLiteral("Fuhrpark"), QStringLiteral("#PPtr")) + QStringLiteral(" = ") + QString::number(ptr);
}

QString BuildFuellingSql(qint64 ptr, const QString& dateRange, const QString& tankSelect, const QString& sortOrder)
{
    QString sql = FuellingSqlMain(ptr);
    if (!dateRange.isEmpty())
        sql += QStringLiteral(" AND ") + dateRange;
    if (!tankSelect.isEmpty())
        sql += QStringLiteral(" AND ") + tankSelect;
    return sql + sortOrder;
}

} // namespace Invoices
