#pragma once
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Program-wide state of the vehicle windows.
namespace Vehicles {
// The vehicle list's query without its sort clause, and the sort clause; the list's query is
// the one followed directly by the other. Reset whenever the list window opens; the vehicle
// selection and the deadline and interval panels replace the query, and the fuelling
// selection reads it.
extern QString FuhrparkListSql;
extern QString FuhrparkListSortOrder;
// The vehicle chosen with "&Verwenden" (-1 none), and the Kennzeichen of the row highlighted
// last.
extern qint32 PickedFahrzeugNr;
extern QString PickedFahrzeugName;
// The criteria of the last applied vehicle selection, for the whole run (slots in
// vehicle_selection.h); shown again when the selection is opened next.
extern QStringList FFieldValues;
}

inline const QString kFuhrparkListSql = QStringLiteral("SELECT * FROM Fuhrpark ");
inline const QString kFuhrparkListOrder = QStringLiteral(" ORDER BY Kennzeichen ");
