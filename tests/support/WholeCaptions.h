// Whether a window shows its captions whole.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

// The captions of the window's visible labels and buttons that are not shown whole: a
// control narrower or lower than its caption needs at the window's font, or one that reaches
// past the window's edge. Empty when every caption is whole.
inline QStringList CutCaptions(QWidget& window)
{
    QStringList cut;
    const QRect inside = window.rect();
    for (QWidget* w : window.findChildren<QWidget*>()) {
        QString caption;
        if (auto* label = qobject_cast<QLabel*>(w))
            caption = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            caption = button->text();
        else
            continue;
        if (caption.isEmpty() || !w->isVisibleTo(&window))
            continue;
        const QSize needed = w->minimumSizeHint().expandedTo(w->sizeHint().boundedTo(w->minimumSizeHint()));
        const QRect at(w->mapTo(&window, QPoint(0, 0)), w->size());
        if (w->width() < needed.width() || w->height() < needed.height() || !inside.contains(at))
            cut << caption;
    }
    return cut;
}
