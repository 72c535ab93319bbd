#pragma once
#include <QApplication>
#include <QTimer>
#include <functional>

// Runs `check` on the first modal window of class W that comes up while it lives, then closes
// it (unless the check closed it); one per nesting level, since a timer does not fire again
// inside its own handler.
template <class W>
class ModalOf {
public:
    explicit ModalOf(std::function<void(W&)> check) : check_(std::move(check))
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
            if (!w || seen_)
                return;
            seen_ = true;
            if (check_)
                check_(*w);
            if (w->isVisible())
                w->close();
        });
        timer_.start();
    }
    bool seen() const { return seen_; }

private:
    std::function<void(W&)> check_;
    QTimer timer_;
    bool seen_ = false;
};
