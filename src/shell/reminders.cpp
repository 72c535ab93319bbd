/*
 * Decides which reminder buttons are due by building one query per reminder and testing whether it
 * returns a row. CheckDueDates reads the ranges from the INI file, passes them to the query
 * builders and gathers the answers; the staff and vehicle deadlines share one builder and differ
 * only in the table.
 */
#include "shell/reminders.h"

#include "platform/Calendar.h"
#include "platform/JetDatabase.h"
#include "shell/conversions.h"
#include "shell/ini_access.h"
#include "shell/shell_state.h"

#include <QDate>

namespace {

QString DeadlineSql(const char* table, int today, int back, int advance)
{
    // Both bounds are exclusive, hence the extra 1: today 45000, back 30 and advance 3 give >
    // 44969 and < 45003, so days 44970 to 45002 match.
    const QString low = QString::number(today - back - 1);
    const QString high = QString::number(today + advance);
    return QStringLiteral("SELECT * FROM %1 WHERE (Termin1 > %2 AND Termin1 < %3) OR (Termin2 > %2 AND Termin2 < %3)")
        .arg(QString::fromLatin1(table), low, high);
}

bool HasRows(jet::Database& db, const QString& sql)
{
    return db.OpenRecordset(sql).RecordCount() > 0;
}

int ReadWholeNumber(const char* key, const char* fallback)
{
    return ToInt32(ReadIniValue(QStringLiteral("Quorvel"), QString::fromLatin1(key), QString::fromLatin1(fallback)));
}

int TodayNumber()
{
    return static_cast<int>(DateFromText(FormatDateText(DaySerialFromDate(Calendar::Today()))));
}

} // namespace

QString StaffDeadlineSql(int today, int back, int advance)
{
    return DeadlineSql("Personal", today, back, advance);
}

QString VehicleDeadlineSql(int today, int back, int advance)
{
    return DeadlineSql("Fuhrpark", today, back, advance);
}

QString ServiceIntervalSql(int intervalBack, int intervalAdvance)
{
    const QString kb = QString::number(intervalBack);
    const QString ka = QString::number(intervalAdvance);
    // With an odometer of 50000, back 10000 and advance 1000, an interval from 40000 to 51000
    // matches. A vehicle whose odometer does not exceed intervalBack is not selected.
    return QStringLiteral("SELECT * FROM Fuhrpark WHERE [KM-Stand] > 2 AND ([KM-Stand] - ") + kb
        + QStringLiteral(") > 0 AND ((Intervall1 >= ([KM-Stand] - ") + kb + QStringLiteral(") AND Intervall1 <= ([KM-Stand] + ")
        + ka + QStringLiteral(")) OR (Intervall2 >= ([KM-Stand] - ") + kb + QStringLiteral(") AND Intervall2 <=  ([KM-Stand] + ")
        + ka + QStringLiteral("))) ");
}

DueFlags CheckDueDates(jet::Database& db, int today)
{
    DueFlags due;
    // Day 0 counts as a given day; only a negative number asks for the current date.
    const int day = today >= 0 ? today : TodayNumber();
    due.StaffDeadlines = HasRows(db, StaffDeadlineSql(day, ReadWholeNumber("DeadlineBack", "30"),
                                                  ReadWholeNumber("DeadlineAdvance", "3")));
    due.VehicleDeadlines = HasRows(db, VehicleDeadlineSql(day, ReadWholeNumber("DeadlineBack", "30"),
                                                      ReadWholeNumber("DeadlineAdvance", "3")));
    if (!Shell::IsAtm())
        due.ServiceIntervals = HasRows(db, ServiceIntervalSql(ReadWholeNumber("IntervalBack", "10000"),
                                                          ReadWholeNumber("IntervalAdvance", "1000")));
    due.LowStock = HasRows(db, kLowStockSql);
    return due;
}
