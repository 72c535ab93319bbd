#pragma once
#include <QElapsedTimer>
#include <QtGlobal>

// The time the station exchanges wait on: reply timeouts, pauses between tries, modem and
// drain waits. The program runs on the real clock; tests put in one that jumps ahead while
// nothing is on its way, so that a station that stays silent costs them no real seconds.
class LinkClock {
public:
    virtual ~LinkClock() = default;
    // Milliseconds since an arbitrary start; never goes back.
    virtual qint64 Now() = 0;
    // Lets the event loop handle what comes (data, clicks, timers) and returns once something
    // has been handled or the clock has reached deadline. Single-threaded: the caller looks
    // at its condition again after every return.
    virtual void WaitForEvents(qint64 deadline) = 0;
};

// The wall clock: the event loop sleeps until the next event, waking every few milliseconds
// to look at what no signal reports (a real port's carrier).
class RealLinkClock : public LinkClock {
public:
    RealLinkClock();
    qint64 Now() override;
    void WaitForEvents(qint64 deadline) override;

private:
    QElapsedTimer elapsed_;
};

namespace Link {
// The clock every wait of the link runs on.
LinkClock& Clock();
// Puts in another clock (nullptr: the real one again); returns the one that was in use.
LinkClock* SetClock(LinkClock* clock);
}
