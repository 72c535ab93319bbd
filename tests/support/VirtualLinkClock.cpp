#include "support/VirtualLinkClock.h"

#include "support/StationSimulator.h"

#include <QBasicTimer>
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {
// a real slice of waiting, and how many quiet ones in a row count as "nothing on its way"
constexpr int kSliceMs = 1;
constexpr int kQuietSlices = 3;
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
    return elapsed_.elapsed() + skipped_;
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
        if (activity_ != before || StationSimulator::AnyBusy())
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
