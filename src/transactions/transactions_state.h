#pragma once
#include "shell/row_handover.h"

#include <QString>
#include <QStringList>

// Program-wide state of the fuel transactions: the parts of the fuelling list's query, which
// outlive the list window (a selection stays in force when the list is opened again).
namespace Transactions {
// Always "SELECT Tankdaten.* FROM Tankdaten " (with its blank at the end).
extern QString TankListSqlMain;
// The date condition of the list's date boxes, empty for none.
extern QString TankListSqlDateRange;
// The condition of the fuelling selection, empty for none.
extern QString TankListSqlSelect;
// Empty, or "P" (staff) / "F" (vehicles) followed by the condition of that list's query.
extern QString TankListSqlJoin;
// The ORDER BY clause of the list.
extern QString TankListSqlSortOrder;

// The entries of the fuelling selection kept for the program run (101 store, 0 to 27 used;
// the slots are listed at SaveSelectionSlots in fuel_selection.h).
extern QStringList TankSelectionValues;
// The entries of the selection's user columns kept for the run (51 store).
extern QStringList TankSelectionUserValues;
}


inline const QString kTankListSqlMain = QStringLiteral("SELECT Tankdaten.* FROM Tankdaten ");
inline const QString kTankListDefaultOrder = QStringLiteral(" ORDER BY Tankdaten.Datum ");
