#pragma once
#include <QString>
#include <QStringList>

// Which Tankdaten fields the report offers and shows, and how their columns look.
namespace Reports {

// The fields the report offers, in table order: all but "xxx", the hidden "#" fields and,
// in the "ATM" operation mode, the fields of odometer, consumption and staff.
QStringList OfferedFields(const QStringList& tableFields, bool atmMode);

// The fields offered for grouping: the offered fields without the first field of the table
// (Nr), which is never a grouping.
QStringList GroupingFields(const QStringList& tableFields, bool atmMode);

// The shown fields by the setting BFieldSettings: a value of two characters or more begins
// with the group-marker flag ("1" on) and then holds one flag per offered field ("0" hides
// it); a shorter value is flags only and leaves groupMarker as it was. A field without a flag
// is shown, flags beyond the list are ignored.
QStringList ShownFieldsFrom(const QStringList& offered, const QString& fieldSettings, bool& groupMarker);

// Right-aligned columns: the numbers of a fuelling.
bool IsRightAligned(const QString& field);

// The default width of a column by its header text, in twips.
int DefaultColumnWidth(const QString& header);
inline constexpr int kMarkerWidth = 300;

} // namespace Reports
