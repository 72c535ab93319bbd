#pragma once
#include "platform/Calendar.h"

#include <QByteArray>
#include <QDateTime>

// The day every test runs on, whatever the machine's clock says: printed pages carry today's
// date and are compared byte for byte, and a run across midnight would see two days. The
// program's calendar starts at 10:00 on this day and runs on from there. A second copy that a
// test starts runs on the same calendar, as if it had been started on that day too.
inline const QDate kTestDay(2026, 12, 14);

inline void StartTestCalendar()
{
    static const char* const kStarted = "QUORVEL_TEST_CALENDAR_STARTED";
    bool known = false;
    qint64 startedAt = qgetenv(kStarted).toLongLong(&known);
    if (!known) {
        startedAt = QDateTime::currentMSecsSinceEpoch();
        qputenv(kStarted, QByteArray::number(startedAt));
    }
    Calendar::StartAt(QDateTime(kTestDay, QTime(10, 0)).addMSecs(QDateTime::currentMSecsSinceEpoch() - startedAt));
}

// For tests of what another program made on the machine's own day (the demo depot the set-up
// tool builds): the program's calendar follows the machine's clock while it lives.
struct MachineCalendar {
    MachineCalendar() { Calendar::StartAt(QDateTime()); }
    ~MachineCalendar() { StartTestCalendar(); }
    MachineCalendar(const MachineCalendar&) = delete;
    MachineCalendar& operator=(const MachineCalendar&) = delete;
};
