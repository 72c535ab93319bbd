#include "shell/exchange_guard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace {

constexpr const char* kUsableProperty = "quorvelUsableDuringExchange";

struct GuardFrame {
    QPointer<QWidget> window;
    ExchangeGuard::Closing closing;
};

// The application-wide filter that is installed while a guard lives.
class InputHold : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Close requests held back by the guard. Posted with deleteLater when the last guard ends: Qt
// hands a deferred delete over only once the handler that posted it has returned to the
// event loop it was called from, never inside a wait of that handler (nor a message box of
// it), which is exactly when the windows may close.
class DeferredCloses : public QObject {
public:
    explicit DeferredCloses(std::vector<QPointer<QWidget>> windows) : windows_(std::move(windows)) {}

protected:
    bool event(QEvent* event) override;

private:
    std::vector<QPointer<QWidget>> windows_;
};

struct GuardState {
    std::vector<GuardFrame> frames;          // live guards, the innermost last
    QPointer<QWidget> modalAtStart;          // the modal window when the first guard began
    std::vector<QPointer<QWidget>> pending;  // close requests held back
    InputHold* filter = nullptr;
};

GuardState& state()
{
    static GuardState s;
    return s;
}

bool isHeldInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// A window opened while the exchange runs: its own question or warning, to be answered.
bool openedDuringExchange(const QWidget* widget)
{
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != state().modalAtStart && (widget == modal || modal->isAncestorOf(widget));
}

bool usable(const QWidget* widget)
{
    return widget->property(kUsableProperty).toBool() || openedDuringExchange(widget);
}

bool InputHold::eventFilter(QObject* watched, QEvent* event)
{
    // events for a platform window reach its widgets next and are judged there
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::Close) {
        if (!widget->isWindow() || openedDuringExchange(widget))
            return false;
        GuardState& s = state();
        const bool refused = std::any_of(s.frames.begin(), s.frames.end(), [widget](const GuardFrame& f) {
            return f.window == widget && f.closing == ExchangeGuard::Closing::Refuse;
        });
        if (!refused && std::find(s.pending.begin(), s.pending.end(), widget) == s.pending.end())
            s.pending.emplace_back(widget);
        event->ignore();
        return true;
    }
    if (!isHeldInput(event->type()) || usable(widget))
        return false;
    event->accept();
    return true;
}

bool DeferredCloses::event(QEvent* event)
{
    if (event->type() == QEvent::DeferredDelete) {
        for (const QPointer<QWidget>& window : windows_) {
            if (!window)
                continue;
            // another exchange has begun meanwhile: the close waits for that one as well
            if (ExchangeGuard::Held())
                state().pending.push_back(window);
            else
                window->close();
        }
        windows_.clear();
    }
    return QObject::event(event);
}

} // namespace

ExchangeGuard::ExchangeGuard(QWidget* window, Closing closing)
{
    GuardState& s = state();
    if (s.frames.empty()) {
        s.modalAtStart = QApplication::activeModalWidget();
        if (QCoreApplication* app = QCoreApplication::instance()) {
            s.filter = new InputHold;
            app->installEventFilter(s.filter);
        }
    }
    s.frames.push_back({window, closing});
}

ExchangeGuard::~ExchangeGuard()
{
    GuardState& s = state();
    s.frames.pop_back();
    if (!s.frames.empty())
        return;
    delete s.filter; // removes itself from the application
    s.filter = nullptr;
    s.modalAtStart = nullptr;
    if (!s.pending.empty()) {
        auto* closes = new DeferredCloses(std::move(s.pending));
        s.pending.clear();
        closes->deleteLater();
    }
}

bool ExchangeGuard::Held()
{
    return !state().frames.empty();
}

void ExchangeGuard::KeepUsable(QWidget* control)
{
    control->setProperty(kUsableProperty, true);
}

int ExchangeGuard::PendingCloses()
{
    return static_cast<int>(state().pending.size());
}
