#pragma once
#include "link/link_clock.h"

#include <QObject>

namespace testing {
class Environment;
}

// The link's clock for tests: it runs with the wall clock, and while a wait has nothing to
// do it jumps straight to the wait's deadline, so that timeouts, pauses and retries cost no
// real time. It only jumps when the event loop has been quiet for a few real slices and no
// station simulator or fake line has anything moving: a reply travelling through a pty is
// real I/O and is never skipped. While something is on its way (a command the station has
// not read yet or is answering, a reply not read yet) the clock stands still: the machine's
// own work takes no time on it. What does is the line: it carries the lines of the station
// simulators and fake ports (TimedLine), whose replies arrive once command and reply have
// crossed the line at its baud rate, and jumps to that moment. A wait shorter than that
// runs out every time, a longer one never, however slow the build or busy the machine.
class VirtualLinkClock : public QObject, public LinkClock {
public:
    VirtualLinkClock();
    ~VirtualLinkClock() override;

    qint64 Now() override;
    void WaitForEvents(qint64 deadline) override;

    // Milliseconds the clock has jumped over so far.
    qint64 skipped() const { return skipped_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QElapsedTimer elapsed_;
    qint64 skipped_ = 0;
    quint64 activity_ = 0; // events the loop handled, other than this clock's own wake-ups
    // the real time when the clock last looked at the lines, whether something was on its way
    // then, and the lines' traffic then
    qint64 seen_ = 0;
    bool wasOnItsWay_ = false;
    quint64 traffic_ = 0;
    qint64 held_ = 0;  // real milliseconds the clock stood still while something was on its way
    qint64 stuck_ = 0; // real milliseconds something has been on its way since the traffic last moved
};

// The environment that runs every test of a binary on the virtual clock; a binary registers
// it once (::testing::AddGlobalTestEnvironment).
::testing::Environment* VirtualClockEnvironmentForTests();
