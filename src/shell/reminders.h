#pragma once
#include "platform/JetDatabase.h"
#include "shell/startup.h"

#include <QString>

// The query texts of the reminder buttons, for today's day number (whole days since
// 30.12.1899) and the ranges of the INI file.
QString StaffDeadlineSql(int today, int back, int advance);
QString VehicleDeadlineSql(int today, int back, int advance);
QString ServiceIntervalSql(int intervalBack, int intervalAdvance);
inline const QString kLowStockSql = QStringLiteral("SELECT * FROM Lager WHERE Meldestand > Menge;");

// Works out which reminder buttons turn red: staff and vehicle deadlines near today,
// service intervals near the odometer (not in ATM mode) and tanks below their reorder level.
// today: the day number to count from; by default the current date. Errors (a setting that
// is no whole number, a failed query) reach the caller.
DueFlags CheckDueDates(jet::Database& db, int today = -1);
