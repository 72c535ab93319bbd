#pragma once
#include "platform/IniFile.h"

#include <QCursor>
#include <QGuiApplication>
#include <functional>
#include <gtest/gtest.h>

// Stands in for the pauses of a settings Lock that waits for another holder, so that no test
// waits on the clock. A wait begins with its pause 0; `again` decides at each pause whether
// the Lock tries once more (it may let the other holder go first); without it the patience is
// over at the first pause. Whether the hourglass was up is noted at every pause. The test fails
// when the Lock did not wait as often as expected.
class ScriptedLockPause {
public:
    explicit ScriptedLockPause(int expectedWaits, std::function<bool(int pause)> again = {})
        : expected_(expectedWaits), again_(std::move(again))
    {
        previous_ = IniFile::setLockPause([this](const QDeadlineTimer&, int pause) {
            if (pause == 0)
                ++waits_;
            ++pauses_;
            const QCursor* cursor = QGuiApplication::overrideCursor();
            hourglassEachTime_ = hourglassEachTime_ && cursor && cursor->shape() == Qt::WaitCursor;
            return again_ ? again_(pause) : false;
        });
    }
    ~ScriptedLockPause()
    {
        IniFile::setLockPause(previous_);
        EXPECT_EQ(waits_, expected_) << "waits for the settings file's lock";
    }
    ScriptedLockPause(const ScriptedLockPause&) = delete;
    ScriptedLockPause& operator=(const ScriptedLockPause&) = delete;

    int pauses() const { return pauses_; }
    bool hourglassEachTime() const { return pauses_ > 0 && hourglassEachTime_; }

private:
    int expected_;
    std::function<bool(int)> again_;
    int waits_ = 0;
    int pauses_ = 0;
    bool hourglassEachTime_ = true;
    IniFile::LockPause previous_;
};
