#pragma once
#include <QString>

class QLineEdit;

// A number box of a list's panel, left or confirmed: trimmed, empty becomes `fill`, and a whole
// number from 0 to `maximum` takes the box's normal colour again; anything else is warned
// about and the focus goes back into the box (while it is visible). `checking` is set while
// the check runs, so that the focus moving for the warning starts no second check.
bool CheckPanelNumberBox(QLineEdit* box, const QString& fill, double maximum, bool& checking);
