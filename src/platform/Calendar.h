#pragma once
#include <QDate>
#include <QDateTime>

// The calendar the program reads: every date and time it shows, prints, proposes, stamps or
// sends to a station comes from here. Normally the machine's clock; started at a given moment
// it runs on from there at the machine's pace, so that what a page prints as "today" can be
// held to one day whatever the machine's clock says (the tests' printouts are compared byte
// for byte). Durations and timeouts are not measured with it.
namespace Calendar {

QDateTime Now();
QDate Today();

// The clock runs on from this moment; an invalid moment gives the machine's clock back.
void StartAt(const QDateTime& moment);

} // namespace Calendar
