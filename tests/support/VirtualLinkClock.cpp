#include "support/VirtualLinkClock.h"

#include "support/FakeStationPort.h"
#include "support/StationSimulator.h"

#include <QBasicTimer>
#include <QCoreApplication>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {
// a real slice of waiting, and how many quiet ones in a row count as "nothing on its way"
constexpr int kSliceMs = 1;
constexpr int kQuietSlices = 3;
// A line on which something stays on its way this long without a byte moving holds what
// nobody takes any more (a reply written after its port was closed): the clock runs again
// rather than stand still for ever. Only a hang stands still this long.
constexpr qint64 kLongestStandstillMs = 10000;

bool somethingOnItsWay()
{
    return StationSimulator::AnyBusy() || FakeStationPort::AnyDue();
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
}

VirtualLinkClock::~VirtualLinkClock()
{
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
    for (int quiet = 0; quiet < kQuietSlices; ++quiet) {
        if (Now() >= deadline)
            return;
        const quint64 before = activity_;
        QBasicTimer wake;
        wake.start(kSliceMs, Qt::PreciseTimer, this);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        wake.stop();
        // something came, or is on its way: the wait looks at its condition again
        if (activity_ != before || somethingOnItsWay())
            return;
    }
    const qint64 left = deadline - Now();
    if (left > 0)
        skipped_ += left;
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
