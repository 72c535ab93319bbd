#include "shell/mouse_wheel.h"

#include "shell/shell_state.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWidget>
#include <cmath>

namespace {

QPointer<QWidget>& hookedWindow()
{
    static QPointer<QWidget> window;
    return window;
}

bool isInside(const QObject* object, const QWidget* ancestor)
{
    for (; object; object = object->parent())
        if (object == ancestor)
            return true;
    return false;
}

// Moves the grid's visible rows: a negative count towards the first row.
void scrollGridRows(QAbstractScrollArea* grid, int rows)
{
    QScrollBar* bar = grid->verticalScrollBar();
    int step = 1;
    auto* view = qobject_cast<QAbstractItemView*>(grid);
    if (!view || view->verticalScrollMode() == QAbstractItemView::ScrollPerPixel) {
        step = bar->singleStep();
        if (view && view->model() && view->model()->rowCount() > 0)
            step = std::max(1, view->sizeHintForRow(0));
    }
    bar->setValue(bar->value() + rows * step);
}

// Sees every wheel turn of the application and takes those meant for the hooked window.
class WheelRouter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel || !Shell::WheelHookActive)
            return false;
        QWidget* window = hookedWindow();
        if (!window || !isInside(receiver, window))
            return false;
        auto* grid = window->findChild<QAbstractScrollArea*>(QStringLiteral("grdDaten"));
        QWidget* active = window->focusWidget();
        if (!active)
            return true; // nothing to scroll and nobody to hand the turn to
        if (grid && isInside(active, grid)) {
            const int notches = WheelNotches(static_cast<QWheelEvent*>(event)->angleDelta().y());
            scrollGridRows(grid, -notches);
            // the turn is used up: handing it on would let the grid scroll a second time
            return true;
        }
        // another control has the focus: the grid must not scroll by itself, everything else
        // gets the turn as usual
        return grid && isInside(receiver, grid);
    }
};

QPointer<WheelRouter>& router()
{
    static QPointer<WheelRouter> r;
    return r;
}

} // namespace

const QStringList& MouseWheelWindows()
{
    static const QStringList names = {
        QStringLiteral("frmPersonal"), QStringLiteral("frmFuhrpark"), QStringLiteral("frmTankDaten"),
        QStringLiteral("frmLager"),    QStringLiteral("frmLieferungen"), QStringLiteral("frmJournal"),
        QStringLiteral("frmBericht"),
    };
    return names;
}

int WheelNotches(int delta)
{
    return static_cast<int>(std::nearbyint(double(delta) / 120.0));
}

void HookMouseWheel(QWidget* window)
{
    if (!Shell::MouseWheelEnabled || !window || !qApp)
        return;
    // a hooked window that is gone without unhooking holds the wheel no longer
    if ((Shell::WheelHookActive && hookedWindow()) || !MouseWheelWindows().contains(window->objectName()))
        return;
    if (!router()) {
        router() = new WheelRouter(qApp);
        qApp->installEventFilter(router());
    }
    hookedWindow() = window;
    Shell::WheelHookActive = true;
}

void UnhookMouseWheel(QWidget* window)
{
    if (!Shell::WheelHookActive || !window || hookedWindow() != window)
        return;
    hookedWindow() = nullptr;
    Shell::WheelHookActive = false;
}

QWidget* MouseWheelWindow()
{
    return Shell::WheelHookActive ? hookedWindow().data() : nullptr;
}
