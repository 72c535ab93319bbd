#include "invoices/invoice_query.h"

#include "platform/JetTypes.h"

namespace Invoices {

namespace {

QString Bracketed(const QString& table, const QString& field)
{
    if (field.contains(QLatin1Char(']')))
        return table + QLatin1Char('.') + jet::quoteName(field);
    return table + QStringLiteral(".[") + field + QLatin1Char(']');
}

} // namespace

const QString kAddressSqlMain = QStringLiteral(
    "SELECT DISTINCT Personal.* FROM (Personal INNER JOIN Fuhrpark ON Personal.[Nr] = Fuhrpark.[#PPtr]) "
    "INNER JOIN TankDaten ON Fuhrpark.[Nr] = TankDaten.[FPtr]");
const QString kFuellingsByDate = QStringLiteral(" ORDER BY Tankdaten.[Datum]");

QString AddressField(const QString& field)
{
    return Bracketed(QStringLiteral("Personal"), field);
}

QString FuellingField(const QString& field)
{
    return Bracketed(QStringLiteral("Tankdaten"), field);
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
    QString sql = kAddressSqlMain;
    if (!dateRange.isEmpty() || !select.isEmpty())
        sql += QStringLiteral(" WHERE ");
    sql += dateRange;
    if (!dateRange.isEmpty() && !select.isEmpty())
        sql += QStringLiteral(" AND ");
    return sql + select + sortOrder;
}

QString FuellingSqlMain(qint64 ptr)
{
    return QStringLiteral("SELECT DISTINCT Tankdaten.* FROM Tankdaten INNER JOIN Fuhrpark ON Tankdaten.[FPtr] = "
                          "Fuhrpark.[Nr] WHERE Fuhrpark.[#PPtr] = ")
           + QString::number(ptr);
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
