#pragma once
#include <QString>

class QWidget;

// Checks of what a user typed into a field. Each check reports a bad entry itself with one
// warning box and returns its failure value; the field's handler then only puts the focus back
// (ReturnFocusToField) and shows nothing further.

// A date as day.month.year; "-" and "/" are accepted as separators and are replaced by "." in
// the caller's text even when the check fails. Two-digit years up to 30 are 20xx, others 19xx.
// Returns "dd.mm.yyyy" (also written to the text), or "" after a warning.
QString CheckDateInput(QString& text);

// The check of form above takes any day up to 31 in every month. Where a date text becomes a
// day (a stored fuelling, a date range, the limit of the fuellings an archive removes), a day
// beyond the month's last would roll over: 31.02.2026 would be 03.03.2026. CheckDayOfMonth
// warns naming the date and returns false for such a day; a text not of the form dd.mm.yyyy
// is left to the check of form and passes. CheckCalendarDateInput is both checks in one and
// returns as CheckDateInput does.
bool CheckDayOfMonth(const QString& date);
QString CheckCalendarDateInput(QString& text);

// A time as hours:minutes[:seconds]; "-" and "." are accepted as separators and are replaced by
// ":" in the caller's text. Returns "hh:mm" or "hh:mm:ss" (also written to the text), or "".
QString CheckTimeInput(QString& text);

// The text of a selection box goes into the query as a quoted text, which a NUL character
// would cut short and break. Warns and returns false for such a text.
bool CheckSelectionText(const QString& text);

// A whole number with an optional sign within minimum and maximum (both inclusive).
bool CheckIntegerRange(const QString& text, double minimum, double maximum);

// The results of the decimal checks.
inline constexpr qint16 kDecimalEmpty = 1;   // empty text: no message, output untouched
inline constexpr qint16 kDecimalValid = -1;  // output holds the formatted number
inline constexpr qint16 kDecimalInvalid = 0; // a warning was shown

// A decimal number with "," (or ".") as separator within the bounds, formatted "0.00" into
// `output` on success. The text itself is left as it is.
qint16 CheckDecimalInput(const QString& text, QString& output, float minimum, float maximum);
// As CheckDecimalInput with the caller's format pattern ("0.000" for prices per litre).
qint16 CheckDecimalInputFormatted(const QString& text, QString& output, float minimum, float maximum,
                                  const QString& pattern);

class QLineEdit;
// A price per litre in a box, checked in place: an empty box passes, a price from 0 to 9999 is
// written back with three decimals; false after the check's warning.
bool CheckPrice(QLineEdit* box);

// Puts the focus back into a field whose entry was refused, once the warning box has closed
// and the focus change that triggered the check is over; the field's text is selected so the
// user can type over it, or emptied with clearText.
void ReturnFocusToField(QWidget* field, bool clearText = false);

// A control that throws the entries away or empties them (a dialog's "&Abbrechen", the "X"
// that clears the boxes) must answer its click even while a box holds a refused entry: the
// focus moving to it leaves the box unchecked. Whatever uses the entries checks them again.
void ExemptFromFieldChecks(QWidget* control);
// Whether the focus a field is losing right now goes to such a control (during a focus-out
// the application's focus widget is already the one taking the focus).
bool FocusGoesToExemptControl();

class QFocusEvent;
// A field is left for another control of its window, not for a message box, another window
// or a control exempt from the checks: only then does its check run.
bool FieldLeftWithinWindow(const QFocusEvent* event, const QWidget* window);
