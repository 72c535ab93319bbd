/*
 * Colours and checks the two date boxes of a period as the focus enters and leaves them.
 * WatchPeriodBoxes puts one PeriodBoxWatch on both boxes; it paints on FocusIn and passes a real
 * leaving on to LeavePeriodBox.
 */
#include "shell/period_box.h"

#include "shell/input_checks.h"
#include "shell/window_utils.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QWidget>

namespace {

class PeriodBoxWatch : public QObject {
public:
    PeriodBoxWatch(QWidget* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* box = qobject_cast<QLineEdit*>(watched);
        if (!box)
            return false;   // a box going away
        if (event->type() == QEvent::FocusIn) {
            SetBaseColour(box, QColor(255, 255, 0));
        } else if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // A warning from the check can take the focus from the box just entered; that arrives
            // as a window change and must not start a second check.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                LeavePeriodBox(box, window_->palette().color(QPalette::Base));
        }
        return false;
    }

private:
    QWidget* window_;
};

} // namespace

void LeavePeriodBox(QLineEdit* box, const QColor& background)
{
    // Done before the check, because the setFocus after a refusal paints the box yellow and a
    // later reset would undo that.
    SetBaseColour(box, background);
    QString text = box->text().trimmed();
    box->setText(text);
    if (text.isEmpty())
        return;
    // the period becomes a day serial: a day the month lacks would roll into the next month
    const QString checked = CheckCalendarDateInput(text);
    if (checked.isEmpty()) {
        box->clear();
        box->setFocus();
        return;
    }
    box->setText(checked);
}

void WatchPeriodBoxes(QWidget* window, QLineEdit* von, QLineEdit* bis)
{
    auto* watch = new PeriodBoxWatch(window);
    von->installEventFilter(watch);
    bis->installEventFilter(watch);
}
