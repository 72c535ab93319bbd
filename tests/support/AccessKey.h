#pragma once
#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QTest>
#include <QTimerEvent>

// Presses a button through its access key (Alt and the letter after "&" in its caption), the
// key typed into `focus` as a user does while still in a box: the focus does not move. Qt
// clicks such a button only when its press animation timer runs out; that timer is fired at
// once here, so the click runs before this returns without waiting on the clock. False when
// the key pressed nothing (no access key, a window not active, a hidden or disabled button,
// a letter that two buttons share).
inline bool PressAccessKey(QWidget* focus, QAbstractButton* button)
{
    const QString caption = button->text();
    const qsizetype amp = caption.indexOf(QLatin1Char('&'));
    if (amp < 0 || amp + 1 >= caption.size())
        return false;
    const QChar letter = caption.at(amp + 1).toUpper();
    if (letter < QLatin1Char('A') || letter > QLatin1Char('Z'))
        return false;
    QTest::keyClick(focus, Qt::Key(Qt::Key_A + (letter.unicode() - u'A')), Qt::AltModifier);
    if (!button->isDown())
        return false;
    const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(button);
    for (const auto& timer : timers) {
        QTimerEvent tick(timer.timerId);
        QCoreApplication::sendEvent(button, &tick);
    }
    return !button->isDown();
}
