#pragma once
#include <QStringList>

class QWidget;

// Mouse-wheel scrolling of the list grids. While a list window is hooked, a wheel turn over any
// part of it scrolls its grid "grdDaten" by one row per notch when the grid has the focus, and
// the grid's own wheel handling is off; with another control focused the turn goes on to that
// window's controls as usual but never scrolls the grid. One window at a time gets the wheel.

// The windows whose grid scrolls with the wheel (by their object names).
const QStringList& MouseWheelWindows();

// Whole notches of a wheel turn of `delta` units (120 a notch, halves to the even count);
// positive away from the user.
int WheelNotches(int delta);

// Called by a list window as it loads and as it unloads. Hooking does nothing when wheel
// scrolling is off (Shell::MouseWheelEnabled), when another window is hooked, or for a window
// not in the list; unhooking only undoes this window's own hook.
void HookMouseWheel(QWidget* window);
void UnhookMouseWheel(QWidget* window);

// The window hooked now, or nullptr.
QWidget* MouseWheelWindow();
