#pragma once
#include "platform/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QString>

class QByteArray;
class QComboBox;

// Dates are day serials everywhere (database columns, SQL, calculations): days since
// 30.12.1899 as a double, the fraction being the time of day. These routines convert
// between serials and the fixed text forms the windows show and the input checks produce.

// The serial of a day. A month or day beyond its range rolls over into the following
// month or year (31.04.2024 is 01.05.2024, month 13 is January of the next year, day 0 the
// last day of the month before); years 0 to 99 are 2000 to 2029 and 1930 to 1999.
double DateSerial(int year, int month, int day);
// The time of day as a fraction of a day; values beyond their range carry over (24:00 is 1.0).
double TimeSerial(int hours, int minutes, int seconds);

double DaySerialFromDate(const QDate& date);
double DaySerialFromDateTime(const QDateTime& dateTime);
// The day of a serial (its whole part) and its time of day, rounded to the second.
QDate DateFromDaySerial(double serial);
QDateTime DateTimeFromDaySerial(double serial);

// "dd.mm.yyyy" -> serial of that day (with the roll-over of DateSerial).
double DateFromText(const QString& text);
// "hh:mm" or "hh:mm:ss" -> time of day on day zero; the caller's text is trimmed in place,
// and an empty text is midnight.
double TimeFromText(QString& text);
// Serial -> "dd.mm.yyyy".
QString FormatDateText(double date);
// Serial -> "hh:mm", or "hh:mm:ss" with seconds.
QString FormatTimeText(double time, bool withSeconds);
// The same texts appended to a file's bytes (plain ASCII, as in any single-byte code page).
void AppendDateText(double date, QByteArray& out);
void AppendTimeText(double time, bool withSeconds, QByteArray& out);

// Every `find` replaced by the first character of `replacement`, or removed when it is empty
// ("," to "." before a number goes into SQL text).
QString ReplaceChar(QString text, QChar find, const QString& replacement);

// Whole numbers from settings and fields: digits with an optional leading "-"; anything else,
// no digit at all, or a value out of range gives the default. The text is trimmed in place.
qint16 ParseInt16OrDefault(QString& text, qint16 defaultValue);
qint32 ParseInt32OrDefault(QString& text, qint32 defaultValue);

// Upper-case hexadecimal from station replies, at most the first eight characters.
// HexToLong reads them as a 32-bit two's-complement number (FFFFFFFF is -1), HexToCurrency
// as an unsigned number of whole units (FFFFFFFF is 4294967295). The text is trimmed in place.
qint32 HexToLong(QString& text);
Currency HexToCurrency(QString& text);

// Selects the first entry equal to the text (case and blanks count); false when there is none,
// and then the selection is left as it was.
bool SelectComboItem(QComboBox* combo, const QString& text);

// A number as the program shows it under its German regional setting: "," as decimal
// separator, "." between thousands. The pattern is the old runtime's: "0.00", "0.000",
// "#,##0.00", "0.##": zeros are digits always written, "#" digits written when needed,
// "," in the integer part groups thousands. Rounding is on the decimal value with halves away
// from zero (1,005 -> 1,01; -1,237 -> -1,24). A value that rounds to zero carries no sign.
// An empty result means the pattern is not one of these forms.
QString FormatNumber(double value, const QString& pattern);
// FormatNumber's text appended to a file's bytes; nothing where FormatNumber gives nothing.
void AppendFormatNumber(double value, const QString& pattern, QByteArray& out);
// The same text as FormatNumber, made step by step on Qt strings: the plain statement of the
// rule, kept to check the quick one against.
QString FormatNumberGeneral(double value, const QString& pattern);

// Blanks (only " ") taken off both ends, as the runtime's Trim does.
QString TrimBlanks(const QString& text);
