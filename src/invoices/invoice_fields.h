#pragma once
#include <QString>
#include <QStringList>

// Which fields of Personal and Tankdaten the invoice run shows, offers for sorting and
// grouping, and how their columns look.
namespace Invoices {

// The address fields offered: all fields of Personal but Nr, Gruppe and the hidden "#" fields.
QStringList OfferedAddressFields(const QStringList& tableFields);
// The fuelling fields offered: all fields of Tankdaten but Nr, PPtr, FPtr, the hidden "#"
// fields and, in the "ATM" operation mode, the fields of odometer, consumption and staff.
QStringList OfferedFuellingFields(const QStringList& tableFields, bool atmMode);
// The fields shown: one flag per offered field ("0" leaves it out); a field without a flag
// is shown.
QStringList ShownFields(const QStringList& offered, const QString& fieldSettings);

// The user columns that the selection offers as extra criteria: the fields of Personal and
// Tankdaten that have no input of their own there and do not begin with "#", in table order.
QStringList ExtraAddressFields(const QStringList& tableFields);
QStringList ExtraFuellingFields(const QStringList& tableFields);

// The entries of the address sort list: the fields of Personal from the second on, without
// Gruppe and the "#" fields.
QStringList AddressSortFields(const QStringList& tableFields);
// The entries of the fuelling grouping list: the fields of Tankdaten from the second on,
// without FPtr, PPtr, the "#" fields and, in the "ATM" mode, the fields it does not show.
QStringList FuellingSortFields(const QStringList& tableFields, bool atmMode);

// Default widths in twips by caption.
inline constexpr int kMarkerWidth = 200;
int AddressDefaultWidth(const QString& caption);
int FuellingDefaultWidth(const QString& caption);

} // namespace Invoices
