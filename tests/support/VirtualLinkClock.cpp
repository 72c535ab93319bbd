#include "support/VirtualLinkClock.h"

#include "link/station_links.h"
#include "link/station_port.h"
#include "support/FakeStationPort.h"
#include "support/StationSimulator.h"
#include "support/StationSimulator_line.h"

#include <QBasicTimer>
#include <QCoreApplication>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {
// a real slice of waiting, and how many quiet ones in a row count as "nothing on its way"
constexpr int kSliceMs = 1;
constexpr int kQuietSlices = 3;
// A line on which something stays on its way this long without a byte moving holds what
// nobody takes any more (a reply written after its port was closed): the clock runs again
// rather than stand still for ever. Only a hang stands still this long.
constexpr qint64 kLongestStandstillMs = 10000;

// bytes that move on a line right now: the loop has them to pass on
bool somethingMoves()
{
    return StationSimulator::AnyBusy() || FakeStationPort::AnyDue();
}

// bytes a link's port has taken in and the program not yet looked at
bool replyUnread()
{
    for (size_t i = 0; i < Link::InterfaceTable.size(); ++i) {
        const StationPort* port = Link::LinkPort(int(i) + 1);
        if (port && port->isOpen() && port->bytesAvailable() > 0)
            return true;
    }
    return false;
}

// ... or a reply a line still holds back for its time on the line (the clock gets there by
// jumping, never by the machine's own time), or one the program is still to read
bool somethingOnItsWay()
{
    return somethingMoves() || TimedLine::AnyHolding() || replyUnread();
}

quint64 lineTraffic()
{
    return StationSimulator::Traffic() + FakeStationPort::Traffic();
}
}

VirtualLinkClock::VirtualLinkClock()
{
    elapsed_.start();
    QCoreApplication::instance()->installEventFilter(this);
    TimedLine::SetCarrier(this);
}

VirtualLinkClock::~VirtualLinkClock()
{
    TimedLine::SetCarrier(nullptr);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

qint64 VirtualLinkClock::Now()
{
    const qint64 real = elapsed_.elapsed();
    const qint64 step = real - seen_;
    seen_ = real;
    const bool onItsWay = somethingOnItsWay();
    const quint64 traffic = lineTraffic();
    if (traffic != traffic_) {
        traffic_ = traffic;
        stuck_ = 0;
    }
    // what was on its way when the clock last looked may have arrived only now: the time
    // between counts as on its way if it was so at either end
    if (onItsWay || wasOnItsWay_) {
        held_ += std::clamp<qint64>(kLongestStandstillMs - stuck_, 0, step);
        stuck_ += step;
    } else {
        stuck_ = 0;
    }
    wasOnItsWay_ = onItsWay;
    return real - held_ + skipped_;
}

bool VirtualLinkClock::eventFilter(QObject* watched, QEvent*)
{
    if (watched != this)
        ++activity_;
    return false;
}

void VirtualLinkClock::WaitForEvents(qint64 deadline)
{
    // what has crossed its line by now (the clock ran on without a jump) goes on first
    TimedLine::ArriveUntil(Now());
    for (int quiet = 0; quiet < kQuietSlices; ++quiet) {
        if (Now() >= deadline)
            return;
        const quint64 before = activity_;
        QBasicTimer wake;
        wake.start(kSliceMs, Qt::PreciseTimer, this);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        wake.stop();
        // something came, or moves on a line: the wait looks at its condition again
        if (activity_ != before || somethingMoves())
            return;
    }
    // Nothing to do: on to the deadline, or to the moment the first reply held back has wholly
    // crossed its line, whichever comes first. At the deadline a reply gets no further than
    // its line has carried it by then; the wait sees its time run out before it reads that.
    const qint64 now = Now();
    qint64 target = deadline;
    if (const std::optional<qint64> arrival = TimedLine::NextArrival())
        target = std::min(target, *arrival);
    if (target > now)
        skipped_ += target - now;
    TimedLine::ArriveUntil(std::max(now, target));
}

namespace {
class VirtualClockEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        clock_ = std::make_unique<VirtualLinkClock>();
        Link::SetClock(clock_.get());
    }
    void TearDown() override
    {
        Link::SetClock(nullptr);
        clock_.reset();
    }

private:
    std::unique_ptr<VirtualLinkClock> clock_;
};
} // namespace

::testing::Environment* VirtualClockEnvironmentForTests()
{
    return new VirtualClockEnvironment;
}
