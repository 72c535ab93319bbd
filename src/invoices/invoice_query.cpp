#include "invoices/invoice_query.h"

#include "shell/sql_text.h"

namespace Invoices {

// Lists each address once that has a fuelling through one of its vehicles. The test for a
// fuelling stops at the first one found; a DISTINCT over the join would read and sort every
// fuelling of the period (seconds over a million of them). Its conditions follow inside the
// parenthesis the head leaves open (BuildAddressSql).
QString AddressSqlMain()
{
    return QStringLiteral("SELECT Personal.* FROM Personal WHERE EXISTS (SELECT * FROM Fuhrpark INNER JOIN TankDaten ON ")
           + SqlField(QStringLiteral("Fuhrpark"), QStringLiteral("Nr")) + QStringLiteral(" = ")
           + SqlField(QStringLiteral("TankDaten"), QStringLiteral("FPtr")) + QStringLiteral(" WHERE ")
           + SqlField(QStringLiteral("Fuhrpark"), QStringLiteral("#PPtr")) + QStringLiteral(" = ")
           + SqlField(QStringLiteral("Personal"), QStringLiteral("Nr"));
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
    if (!dateRange.isEmpty() || !select.isEmpty()) {
        // bracketed, so that an OR of the selection cannot reach past the vehicle's address
        sql += QStringLiteral(" AND (") + dateRange;
        if (!dateRange.isEmpty() && !select.isEmpty())
            sql += QStringLiteral(" AND ");
        sql += select + QLatin1Char(')');
    }
    return sql + QLatin1Char(')') + sortOrder;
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
