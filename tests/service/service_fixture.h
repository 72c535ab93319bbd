#pragma once
#include "maintenance/maintenance_fixture.h"
#include "service/StationServiceWindow.h"

#include <QPointer>
#include <QTest>

// The maintenance window over the two simulated stations, with station 1 chosen, and the
// service windows made for it as the maintenance window's children (gone with it). The
// installation is 0A1.
class ServiceTest : public MaintenanceTest {
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        savedId_ = Shell::InstallationId;
        Shell::InstallationId = QStringLiteral("0A1");
        open();
        window->FirstActivation = false; // no lock offer
        window->show();
    }
    void TearDown() override
    {
        MaintenanceTest::TearDown();
        Shell::InstallationId = savedId_;
    }
    template <typename Window, typename... Args>
    Window& make(Args&&... args)
    {
        return *new Window(window.get(), 0, std::forward<Args>(args)...);
    }
    // The window is idle: btnQuit shown, the abort button and message line hidden.
    static bool idle(const StationServiceWindow& w)
    {
        return !w.btnQuit->isHidden() && w.btnAbbrechen->isHidden() && w.lblMessage->isHidden() && !w.Busy();
    }
    // The window shows its busy display.
    static bool busyDisplay(const StationServiceWindow& w)
    {
        return w.btnQuit->isHidden() && !w.btnAbbrechen->isHidden() && !w.lblMessage->isHidden() && w.Busy();
    }
    // A click as the user makes it: nothing happens on a disabled button.
    static void click(QPushButton* b) { b->click(); }
    // The line station 1 received last: the frame of the letters, LF CR at its end.
    void expectSent(const QString& letters, int station = 0)
    {
        ASSERT_FALSE(sims[station].lines().isEmpty());
        EXPECT_EQ(sims[station].lines().last(), frame(station, letters));
    }

private:
    QString savedId_;
};
