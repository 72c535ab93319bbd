#pragma once
#include <QCursor>
#include <QGuiApplication>

// The hourglass for the length of a job: set on construction, restored on every way out of
// the scope, or earlier through done() (before a message box, so the user sees an arrow).
// Nested busy cursors stack like Qt's override cursors do; each one restores only its own.
class BusyCursor {
public:
    explicit BusyCursor(Qt::CursorShape shape = Qt::WaitCursor)
    {
        QGuiApplication::setOverrideCursor(shape);
    }
    ~BusyCursor() { done(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    // Restores the cursor now; the destructor then leaves it alone.
    void done()
    {
        if (active_)
            QGuiApplication::restoreOverrideCursor();
        active_ = false;
    }
    // Sets it again after done(), e.g. when a job goes on after a question.
    void again(Qt::CursorShape shape = Qt::WaitCursor)
    {
        if (!active_)
            QGuiApplication::setOverrideCursor(shape);
        active_ = true;
    }
    bool active() const { return active_; }

private:
    bool active_ = true;
};
