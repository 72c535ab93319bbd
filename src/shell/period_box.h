#pragma once
#include <QColor>

class QLineEdit;
class QWidget;

// The start and end date boxes of a list window's period: yellow while they have the focus;
// when one is left its text is trimmed and, unless empty, checked and written in its
// normalised form (a refused date, after the check's warning, empties the box, which keeps
// the focus). A changed date reloads nothing by itself.
void LeavePeriodBox(QLineEdit* box, const QColor& background);

// Watches the two boxes of a window: the yellow on entering, LeavePeriodBox on leaving (a
// message box or another program taking over is no leaving). Owned by the window.
void WatchPeriodBoxes(QWidget* window, QLineEdit* von, QLineEdit* bis);
