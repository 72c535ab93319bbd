#pragma once
#include <QString>

// The SQL of the invoice run: the addresses that have fuellings in the period through the
// vehicles assigned to them, and the fuellings of one address. Every field is written in
// brackets (Personal.[Field], Tankdaten.[Field]), so that user columns with blanks and
// names such as KM-ULimit or Preis/L work in the sort order, the grouping and the conditions.
namespace Invoices {

// The fixed head of the address query; an address is listed once however many fuellings match.
extern const QString kAddressSqlMain;
// The default order of the fuellings.
extern const QString kFuellingsByDate;

// "Personal.[F]" / "Tankdaten.[F]".
QString AddressField(const QString& field);
QString FuellingField(const QString& field);

// " ORDER BY Personal.[F]", or empty for no field.
QString AddressSortOrder(const QString& field);
// " ORDER BY Tankdaten.[F]", or empty for no field.
QString FuellingSortOrder(const QString& field);

// The address query: the head, " WHERE " with the date range and the address condition when
// either is set (joined by " AND "), then the order.
QString BuildAddressSql(const QString& dateRange, const QString& select, const QString& sortOrder);
// The head of the fuelling query of one address (Personal.Nr `ptr`).
QString FuellingSqlMain(qint64 ptr);
// The fuelling query of one address: the head, " AND " and the date range, " AND " and the
// fuelling condition (each when set), then the order.
QString BuildFuellingSql(qint64 ptr, const QString& dateRange, const QString& tankSelect, const QString& sortOrder);

} // namespace Invoices
