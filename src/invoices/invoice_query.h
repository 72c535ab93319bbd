#pragma once
#include <QString>

// The SQL of the invoice run: the addresses that have fuellings in the period through the
// vehicles assigned to them, and the fuellings of one address. Every field goes in through
// SqlField, so that user columns with blanks and names such as KM-ULimit or Preis/L stand in
// brackets and work in the sort order and the grouping.
namespace Invoices {

// The head of the address query; an address is listed once however many fuellings match. Its
// test for a fuelling stays open for the conditions BuildAddressSql adds.
QString AddressSqlMain();
// The default order of the fuellings.
QString FuellingsByDate();

// "Personal.F" / "Tankdaten.F", the name in brackets unless it is a plain word.
QString AddressField(const QString& field);
QString FuellingField(const QString& field);

// " ORDER BY " and the address field, or empty for no field.
QString AddressSortOrder(const QString& field);
// " ORDER BY " and the fuelling field, or empty for no field.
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
