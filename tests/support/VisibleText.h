// What of a box's or a caption's text a person can read, for tests of a window's face.
#pragma once

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>
#include <cmath>

// Where the box draws its cursor, across the box.
inline int cursorX(const QLineEdit& box)
{
    return box.inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
}

// How many pixels of the box's text lie out of view while its view shows the end of the text;
// 0 when the whole text reads at once. Measured by the box's own scrolling, which it works out
// as it draws: its cursor moves from the start to the end by the text's whole width only when
// nothing scrolls. The box must have its size (a window shown, or laid out). The cursor stays.
inline int HiddenTextWidth(QLineEdit& box)
{
    const int cursor = box.cursorPosition();
    box.setCursorPosition(0);
    box.grab();
    const int start = cursorX(box);
    box.end(false);
    box.grab();
    const int end = cursorX(box);
    box.setCursorPosition(cursor);
    box.grab();
    const int width = int(std::ceil(QFontMetricsF(box.font()).horizontalAdvance(box.text())));
    // a pixel of rounding between the measure and the box's own layout of the text
    return std::max(0, width - (end - start) - 1);
}

// Whether a caption shows all it says: as wide and as high as it asks to be.
inline bool ShowsWhole(const QLabel& label)
{
    const QSize wanted = label.sizeHint();
    return label.width() >= wanted.width() && label.height() >= wanted.height();
}
