#include "platform/Calendar.h"

#include <atomic>

namespace Calendar {
namespace {
// how far the program's calendar is set from the machine's clock, in milliseconds
std::atomic<qint64> offset{0};
} // namespace

QDateTime Now()
{
    const QDateTime machine = QDateTime::currentDateTime();
    const qint64 by = offset.load();
    return by == 0 ? machine : machine.addMSecs(by);
}

QDate Today()
{
    return Now().date();
}

void StartAt(const QDateTime& moment)
{
    offset.store(moment.isValid() ? QDateTime::currentDateTime().msecsTo(moment) : 0);
}

} // namespace Calendar
