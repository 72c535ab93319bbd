#include "shell/dialog_close_hold.h"

#include "shell/exchange_guard.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace {

// The dialog itself and the windows it opened stay closable; every other window waits.
bool blockedByDialog(const QWidget* window)
{
    const QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (w == modal)
            return false;
    return true;
}

class CloseHold : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close || !watched->isWidgetType())
            return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow() || !blockedByDialog(window))
            return false;
        if (std::find(pending_.begin(), pending_.end(), window) == pending_.end())
            pending_.emplace_back(window);
        watchIdle();
        event->ignore();
        return true;
    }

    int pending() const { return int(pending_.size()); }

private:
    // The program waits for input: each handler has returned to the event loop it came from,
    // or waits in a dialog of its own, which keeps its window blocked.
    void watchIdle()
    {
        if (!idle_)
            idle_ = connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                            &CloseHold::carryOut);
    }

    void carryOut()
    {
        if (ExchangeGuard::Held() || QApplication::activePopupWidget())
            return;
        std::vector<QPointer<QWidget>> due;
        std::erase_if(pending_, [&due](const QPointer<QWidget>& window) {
            if (window && blockedByDialog(window))
                return false;
            if (window && window->isVisible())
                due.push_back(window);
            return true;
        });
        if (pending_.empty()) {
            disconnect(idle_);
            idle_ = {};
        }
        // through the event loop, as a click on the close box would come: the window's own
        // close step may ask a question, which must not run inside the wait
        for (const QPointer<QWidget>& window : due)
            QMetaObject::invokeMethod(window, [window] { if (window) window->close(); }, Qt::QueuedConnection);
    }

    std::vector<QPointer<QWidget>> pending_;
    QMetaObject::Connection idle_;
};

CloseHold* hold = nullptr;

} // namespace

DialogCloseHold::DialogCloseHold()
{
    Q_ASSERT(!hold);
    hold = new CloseHold;
    QCoreApplication::instance()->installEventFilter(hold);
}

DialogCloseHold::~DialogCloseHold()
{
    delete hold; // removes itself from the application
    hold = nullptr;
}

int DialogCloseHold::Pending()
{
    return hold ? hold->pending() : 0;
}
