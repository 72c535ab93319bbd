#pragma once
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Program-wide state of the staff windows.
namespace Staff {
// The staff list's query without its sort clause, and the sort clause; the list's query is
// the one followed directly by the other. Reset whenever the list window opens; the staff
// selection and the deadline panel replace the query, and the fuelling selection reads it.
extern QString PersonalListSql;
extern QString PersonalListSortOrder;
// The row the staff list hands to the staff editor (as Shell::RowFieldNames / RowFieldValues).
extern QStringList PersonalRowFieldNames;
extern QStringList PersonalRowFieldValues;
// The person the list used as a chooser hands back: Nr (-1 none) and "Name Vorname".
extern qint32 PickedPersonalNr;
extern QString PickedPersonalName;
// The criteria of the last applied staff selection, for the whole run (slots in
// staff_selection.h); shown again when the selection is opened next.
extern QStringList PFieldValues;
}

inline const QString kPersonalListSql = QStringLiteral("SELECT * FROM Personal ");
inline const QString kPersonalListOrder = QStringLiteral(" ORDER BY Name, Vorname ");
