/*
 * Checks that the mouse wheel moves the grid of a hooked list window by whole rows, and which
 * windows may be hooked. Real window objects receive synthetic wheel events, and the scroll bar's
 * value tells the result. The hook is shared state: one window holds it at a time, and it must be
 * released before another can take it.
 */
#include "shell/mouse_wheel.h"
#include "shell/shell_state.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A list window as the list windows are built: a grid "grdDaten" of 200 rows and a text box.
struct ListWindow {
    explicit ListWindow(const QString& name)
    {
        // The object name decides whether the window may be hooked: "frmWartung" below is turned
        // down.
        window.setObjectName(name);
        auto* layout = new QVBoxLayout(&window);
        grid = new QTableWidget(200, 2);
        grid->setObjectName("grdDaten");
        // Scrolling per item makes the scroll bar count rows, so its value is the number of the
        // first visible row.
        grid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        text = new QLineEdit;
        layout->addWidget(grid);
        layout->addWidget(text);
        window.resize(300, 300);
        window.show();
        // Set after show, because the range of the scroll bar comes from the layout and a value
        // beyond it would be cut. Row 50 leaves room in both directions.
        grid->verticalScrollBar()->setValue(50);
    }
    int top() const { return grid->verticalScrollBar()->value(); }
    // a wheel turn with the pointer over the grid
    void turn(int delta)
    {
        // The turn is given as an angle, 120 to a notch; the pixel distance stays empty.
        QWheelEvent e(QPointF(10, 10), grid->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &e);
    }

    QWidget window;
    // Grid and text box belong to the window through its layout and are deleted with it.
    QTableWidget* grid;
    QLineEdit* text;
};

class MouseWheel : public ::testing::Test {
protected:
    void SetUp() override
    {
        Shell::MouseWheelEnabled = true;
        // Cleared before each test too, so that a hook left behind cannot keep the next window
        // from taking it.
        Shell::WheelHookActive = false;
    }
    void TearDown() override
    {
        Shell::MouseWheelEnabled = false;
        Shell::WheelHookActive = false;
    }
};

} // namespace

TEST(WheelNotchesCount, WholeNotchesHalvesToEven)
{
    // 60 is half a notch and gives 0, 180 is 1.5 and gives 2, 300 is 2.5 and gives 2 again.
    const std::pair<int, int> cases[] = {{120, 1}, {-360, -3}, {60, 0}, {180, 2}, {300, 2}, {-180, -2}, {0, 0}};
    for (auto [delta, notches] : cases)
        EXPECT_EQ(WheelNotches(delta), notches) << delta;
}

TEST_F(MouseWheel, FocusedGridScrollsOneRowPerNotch)
{
    ListWindow list("frmTankDaten");
    HookMouseWheel(&list.window);
    EXPECT_EQ(MouseWheelWindow(), &list.window);
    list.grid->setFocus();
    list.turn(120);
    EXPECT_EQ(list.top(), 49); // away from the user: towards the first rows
    // Three notches towards the user: 49 + 3 = 52. The half notch after it moves nothing, and -180
    // rounds to two rows: 52 + 2 = 54.
    list.turn(-360);
    EXPECT_EQ(list.top(), 52);
    list.turn(60);
    EXPECT_EQ(list.top(), 52);
    list.turn(-180);
    EXPECT_EQ(list.top(), 54);
    UnhookMouseWheel(&list.window);
    EXPECT_FALSE(Shell::WheelHookActive);
}

TEST_F(MouseWheel, TextBoxFocusedScrollsNothing)
{
    ListWindow list("frmLager");
    HookMouseWheel(&list.window);
    list.text->setFocus();
    // The pointer is over the grid, but the focus decides; the grid's own scrolling is held back
    // as well.
    list.turn(-360);
    EXPECT_EQ(list.top(), 50);
    UnhookMouseWheel(&list.window);
}

TEST_F(MouseWheel, OneWindowAtATime)
{
    ListWindow tanks("frmLager");
    HookMouseWheel(&tanks.window);
    {
        ListWindow deliveries("frmLieferungen");
        HookMouseWheel(&deliveries.window); // opened from the tank list: no wheel
        EXPECT_EQ(MouseWheelWindow(), &tanks.window);
        // Unhooking a window that does not hold the hook must leave the holder's in place.
        UnhookMouseWheel(&deliveries.window);
        EXPECT_TRUE(Shell::WheelHookActive);
    }
    tanks.grid->setFocus();
    tanks.turn(120);
    EXPECT_EQ(tanks.top(), 49);
    UnhookMouseWheel(&tanks.window);

    ListWindow staff("frmPersonal");
    HookMouseWheel(&staff.window);
    EXPECT_EQ(MouseWheelWindow(), &staff.window);
    UnhookMouseWheel(&staff.window);
}

TEST_F(MouseWheel, OffOrUnlistedWindowsAreNeverHooked)
{
    ListWindow maintenance("frmWartung");
    HookMouseWheel(&maintenance.window);
    EXPECT_FALSE(Shell::WheelHookActive);

    Shell::MouseWheelEnabled = false;
    ListWindow list("frmFuhrpark");
    HookMouseWheel(&list.window);
    EXPECT_FALSE(Shell::WheelHookActive);
    // the grid keeps its own wheel handling
    list.grid->setFocus();
    list.turn(-120);
    // Qt itself scrolls here, by a number of rows that depends on its settings, so only the
    // direction is checked.
    EXPECT_GT(list.top(), 50);
}
