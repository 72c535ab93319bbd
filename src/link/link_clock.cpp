/*
 * Supplies the time and the event-loop wait that the link's timed waits run on. Clock() hands out
 * the clock set by SetClock, or else a real one created at first use.
 */
#include "link/link_clock.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>

namespace {
// how often a wait looks at the line when nothing happens
constexpr qint64 kPollMs = 10;
}

RealLinkClock::RealLinkClock()
{
    elapsed_.start();
}

qint64 RealLinkClock::Now()
{
    return elapsed_.elapsed();
}

void RealLinkClock::WaitForEvents(qint64 deadline)
{
    const qint64 left = deadline - Now();
    if (left <= 0)
        return;
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    // Without this timer the call below could sleep past the deadline when no other event comes.
    wake.start(static_cast<int>(std::min(left, kPollMs)));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

namespace Link {
namespace {
RealLinkClock& realClock()
{
    static RealLinkClock clock;
    return clock;
}
LinkClock*& current()
{
    static LinkClock* clock = nullptr;
    return clock;
}
}

LinkClock& Clock()
{
    return current() ? *current() : realClock();
}

LinkClock* SetClock(LinkClock* clock)
{
    LinkClock* previous = &Clock();
    current() = clock;
    // The real clock is reported as nullptr, so the result can be passed straight back to
    // SetClock.
    return previous == &realClock() ? nullptr : previous;
}
}
