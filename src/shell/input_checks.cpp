/*
 * Turns what a user typed in a form field into one standard spelling, or warns in German and turns
 * it down. The date and time checks cut a working copy from the front, part by part, and rewrite
 * the caller's text as the parts are accepted; the number checks leave their input alone and
 * report by a flag or a code. The last functions serve the fields themselves: one sends the focus
 * back to a field, others decide whether leaving a field calls for a check at all, using a mark
 * kept as a property on the control.
 */
#include "shell/input_checks.h"

#include "platform/Prompt.h"
#include "shell/conversions.h"
#include "shell/window_utils.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusEvent>
#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace {

// Only "0" to "9" count. QChar::isDigit would also let through the digits of other scripts.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// True for an empty text as well, so callers that need at least one digit test the length
// separately.
bool allDigits(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), isDigit);
}

// Replaces the accepted separators by the standard one in place; false when the text holds
// any other character that is not a digit.
bool normaliseSeparators(QString& text, QChar standard, QChar alt1, QChar alt2)
{
    // The loop runs on after a bad character, so the caller's text has its separators replaced
    // even when the answer is false.
    bool clean = true;
    for (QChar& c : text) {
        if (c == standard)
            continue;
        if (c == alt1 || c == alt2)
            c = standard;
        else if (!isDigit(c))
            clean = false;
    }
    return clean;
}

QString padTwo(const QString& digits)
{
    return digits.size() == 1 ? QLatin1Char('0') + digits : digits;
}

// Cuts "d." or "dd." off the front of rest: the part before the first separator, which must
// stand at the second or third place.
std::optional<QString> takeLeadingPart(QString& rest, QChar separator)
{
    const qsizetype at = rest.indexOf(separator);
    // Position 0 means an empty part, -1 no separator at all; both fail and leave rest as it was.
    // "5.3.2024" gives "05" and leaves "3.2024".
    if (at != 1 && at != 2)
        return std::nullopt;
    const QString part = padTwo(rest.left(at));
    rest = rest.mid(at + 1);
    return part;
}

// Hours or minutes off the front of a time: all of rest when it holds no ":" (one or two
// characters), else the part before the first ":" at the second or third place.
std::optional<QString> takeTimePart(QString& rest)
{
    const QChar colon = QLatin1Char(':');
    if (rest.contains(colon))
        return takeLeadingPart(rest, colon);
    if (rest.size() != 1 && rest.size() != 2)
        return std::nullopt;
    const QString part = padTwo(rest);
    // An emptied rest tells CheckTimeInput that no further part follows. "7:5" gives "07", then
    // "05" from here, while "1230" without a colon is turned down above.
    rest.clear();
    return part;
}

const QString kOnlyDigitsAndSeparators = QStringLiteral("Die Eingabe darf nur Zahlen und Trennzeichen enthalten");

} // namespace

QString CheckDateInput(QString& text)
{
    const QChar dot = QLatin1Char('.');
    // After this step the text holds nothing but digits and dots, so the parts cut off below
    // convert without failing and cannot be negative.
    if (!normaliseSeparators(text, dot, QLatin1Char('-'), QLatin1Char('/'))) {
        Warn(kOnlyDigitsAndSeparators);
        return {};
    }
    QString rest = text;
    const auto day = takeLeadingPart(rest, dot);
    if (!day) {
        Warn(QStringLiteral("Die Angabe des Tages muß ein- oder zweistellig sein"));
        return {};
    }
    if (day->toInt() < 1 || day->toInt() > 31) {
        Warn(QStringLiteral("Gültige Werte für Tage sind 1 bis 31"));
        return {};
    }
    const auto month = takeLeadingPart(rest, dot);
    if (!month) {
        Warn(QStringLiteral("Die Angabe des Monats muß ein- oder zweistellig sein"));
        return {};
    }
    if (month->toInt() < 1 || month->toInt() > 12) {
        Warn(QStringLiteral("Gültige Werte für Monate sind 1 bis 12"));
        return {};
    }
    if ((rest.size() != 2 && rest.size() != 4) || !allDigits(rest)) {
        Warn(QStringLiteral("Die Angabe des Jahres muß zweistellig sein"));
        return {};
    }
    QString year = rest;
    // Two-digit years are split at 30: "30" becomes 2030, "31" becomes 1931. Four digits are taken
    // as typed.
    if (year.size() == 2)
        year.prepend(year.toInt() <= 30 ? QStringLiteral("20") : QStringLiteral("19"));
    text = *day + dot + *month + dot + year;
    return text;
}

bool CheckDayOfMonth(const QString& date)
{
    // Only a complete dd.mm.yyyy date is judged here; any other shape, or a month outside 1 to 12,
    // counts as passed without a message. "31.04.2024" fails because April ends at 30.
    const QChar dot = QLatin1Char('.');
    if (date.size() != 10 || date[2] != dot || date[5] != dot)
        return true;
    const QString digits = date.left(2) + date.mid(3, 2) + date.right(4);
    if (!allDigits(digits))
        return true;
    const int day = date.left(2).toInt();
    const int month = date.mid(3, 2).toInt();
    const int year = date.right(4).toInt();
    if (month < 1 || month > 12)
        return true;
    const int last = QDate(year, month, 1).daysInMonth();
    if (day <= last)
        return true;
    Warn(QStringLiteral("Das Datum %1 gibt es nicht: der Monat hat nur %2 Tage").arg(date).arg(last));
    return false;
}

QString CheckCalendarDateInput(QString& text)
{
    // CheckDateInput has already rewritten the text when the day is then found not to exist:
    // "31.4.24" returns an empty string but leaves "31.04.2024" in text.
    const QString date = CheckDateInput(text);
    if (date.isEmpty() || !CheckDayOfMonth(date))
        return {};
    return date;
}

QString CheckTimeInput(QString& text)
{
    const QChar colon = QLatin1Char(':');
    if (!normaliseSeparators(text, colon, QLatin1Char('-'), QLatin1Char('.'))) {
        Warn(kOnlyDigitsAndSeparators);
        return {};
    }
    const QString hoursLength = QStringLiteral("Die Angabe der Stunden muß ein- oder zweistellig sein");
    const QString minutesLength = QStringLiteral("Die Angabe der Minuten muß ein- oder zweistellig sein");

    QString rest = text;
    const auto hours = takeTimePart(rest);
    if (!hours) {
        Warn(hoursLength);
        return {};
    }
    // No lower limit is needed, as "-" was turned into a separator above and no sign can reach
    // this point.
    if (hours->toInt() > 24) {
        Warn(QStringLiteral("Gültige Werte für Stunden sind 0 bis 24"));
        return {};
    }

    // Hours alone are a full entry: "7" becomes "07:00". Seconds appear in the result only when
    // typed, so "7.5.9" becomes "07:05:09".
    QString minutes = QStringLiteral("00");
    if (!rest.isEmpty()) {
        const auto part = takeTimePart(rest);
        if (!part) {
            Warn(minutesLength);
            return {};
        }
        minutes = *part;
    }

    QString result = *hours + colon + minutes;
    if (!rest.isEmpty()) {
        // The digit test is needed beside the length: "1:2:3:" leaves "3:", two characters long
        // but not a number of seconds.
        if ((rest.size() != 1 && rest.size() != 2) || !allDigits(rest)) {
            Warn(QStringLiteral("Die Angabe der Sekunden muß ein- oder zweistellig sein"));
            return {};
        }
        const QString seconds = padTwo(rest);
        if (seconds.toInt() > 60) {
            Warn(QStringLiteral("Gültige Werte für Sekunden sind 0 bis 60"));
            return {};
        }
        result += colon + seconds;
    }
    text = result;
    return result;
}

bool CheckSelectionText(const QString& text)
{
    // Only the character with code 0 is looked for; tabs and line breaks pass.
    if (!text.contains(QChar(0)))
        return true;
    Warn(QStringLiteral("Steuerzeichen sind in der Selektion nicht erlaubt"));
    return false;
}

bool CheckIntegerRange(const QString& text, double minimum, double maximum)
{
    const bool signed_ = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'));
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QString digits = signed_ ? text.mid(1) : text;
    if (!allDigits(digits)) {
        Warn(QStringLiteral("Nur Zahlen und Vorzeichen erlaubt"));
        return false;
    }
    // leading zeros do not count towards the length that overflows
    QString significant = digits;
    // The last digit is kept, so "000" ends as "0" and not as an empty text, which would be taken
    // for a format error.
    while (significant.size() > 1 && significant.startsWith(QLatin1Char('0')))
        significant.remove(0, 1);
    qint64 magnitude = 0;
    // A lone sign or an empty text passed the digit test and is stopped here. Ten digits cover
    // 2147483647 and fit a qint64, so the conversion cannot overflow before the comparison.
    bool ok = !significant.isEmpty() && significant.size() <= 10;
    if (ok) {
        magnitude = significant.toLongLong();
        // The limit applies before the sign, so "-2147483648" is a format error too, whatever
        // minimum the caller gave.
        ok = magnitude <= 2147483647;
    }
    if (!ok) {
        Warn(QStringLiteral("Falsches Zahlenformat"));
        return false;
    }
    const double value = double(negative ? -magnitude : magnitude);
    if (value < minimum || value > maximum) {
        Warn(QStringLiteral("Eingabe außerhalb des erlaubten Bereichs"));
        return false;
    }
    return true;
}

qint16 CheckDecimalInput(const QString& text, QString& output, float minimum, float maximum)
{
    return CheckDecimalInputFormatted(text, output, minimum, maximum, QStringLiteral("0.00"));
}

qint16 CheckDecimalInputFormatted(const QString& text, QString& output, float minimum, float maximum,
                                  const QString& pattern)
{
    // An empty field is an outcome of its own: no message, and output keeps its old value.
    if (text.isEmpty())
        return kDecimalEmpty;
    const bool signed_ = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'));
    const bool negative = text.startsWith(QLatin1Char('-'));
    // The sign comes off before the conversion because std::from_chars accepts no leading "+"; it
    // is applied again once the value is known.
    QString number = signed_ ? text.mid(1) : text;
    if (number.isEmpty() || !isDigit(number.front())) {
        Warn(QStringLiteral("Falsches Zahlenformat"));
        return kDecimalInvalid;
    }
    int separators = 0;
    // Starts at 1 because the first character is known to be a digit, which also rules out ",5".
    // Points and commas count alike, so "1.234,5" has two separators and fails: there is no
    // grouping of thousands.
    for (qsizetype i = 1; i < number.size(); ++i) {
        QChar& c = number[i];
        if (c == QLatin1Char('.'))
            c = QLatin1Char(',');
        if (c == QLatin1Char(',')) {
            if (++separators == 2) {
                Warn(QStringLiteral("Die Zahl darf nur 1 Komma enthalten"));
                return kDecimalInvalid;
            }
        } else if (!isDigit(c)) {
            Warn(QStringLiteral("Die Zahl darf nur Ziffern enthalten"));
            return kDecimalInvalid;
        }
    }
    // digits and at most one ",": read with a "." in its place, by a conversion that follows no
    // locale (strtod under a German desktop's LC_NUMERIC stops at the "." and cuts the decimals)
    const QByteArray latin = ReplaceChar(number, QLatin1Char(','), QStringLiteral(".")).toLatin1();
    double value = 0;
    const auto read = std::from_chars(latin.cbegin(), latin.cend(), value);
    if (read.ec == std::errc::result_out_of_range) {
        // beyond what a double holds: too large with a digit other than 0 before the point,
        // else a fraction too small, which reads as 0
        const auto point = std::find(latin.cbegin(), latin.cend(), '.');
        const bool large = std::any_of(latin.cbegin(), point, [](char c) { return c > '0'; });
        // std::from_chars leaves value untouched when out of range, so the result is set by hand.
        // The infinity is turned down by the test for a finite number just below; the zero goes on
        // to the range check.
        value = large ? HUGE_VAL : 0.0;
    }
    if (read.ec == std::errc::invalid_argument || !std::isfinite(value)) {
        Warn(QStringLiteral("Falsche Eingabe"));
        return kDecimalInvalid;
    }
    if (negative)
        value = -value;
    // The limits are floats, so the value is compared as one. With a minimum of 0.1f, the double
    // 0.1 is slightly smaller than the limit and "0,1" would fail. The double itself is what gets
    // formatted.
    const float single = static_cast<float>(value);
    if (single > maximum || single < minimum) {
        Warn(QStringLiteral("Eingabe ausserhalb des erlaubten Bereichs"));
        return kDecimalInvalid;
    }
    const QString formatted = FormatNumber(value, pattern);
    if (formatted.isEmpty()) {
        Warn(QStringLiteral("Falsche Eingabe"));
        return kDecimalInvalid;
    }
    output = formatted;
    return kDecimalValid;
}

void ReturnFocusToField(QWidget* field, bool clearText)
{
    if (!field)
        return;
    auto* edit = qobject_cast<QLineEdit*>(field);
    if (clearText && edit)
        edit->clear();
    // Deferred: the check runs inside the focus change that left the field, and a focus
    // set from there is undone by that change as it completes.
    QTimer::singleShot(0, field, [guard = QPointer<QWidget>(field)] {
        if (!guard)
            return;
        guard->setFocus(Qt::OtherFocusReason);
        // Selecting the content lets the next keystroke replace the rejected entry.
        if (auto* e = qobject_cast<QLineEdit*>(guard.data()))
            e->selectAll();
        else if (auto* spin = qobject_cast<QAbstractSpinBox*>(guard.data()))
            spin->selectAll();
    });
}

namespace {
const char* const kExemptProperty = "quorvelExemptFromFieldChecks";
} // namespace

void ExemptFromFieldChecks(QWidget* control)
{
    control->setProperty(kExemptProperty, true);
}

bool FocusGoesToExemptControl()
{
    const QWidget* next = QApplication::focusWidget();
    // A control never marked yields an invalid QVariant, which reads as false; so does having no
    // focus widget, as when the focus leaves the program.
    return next && next->property(kExemptProperty).toBool();
}

bool FieldLeftWithinWindow(const QFocusEvent* event, const QWidget* window)
{
    // Switching to another window or opening a popup menu takes the focus only for a while, so the
    // field does not count as left.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return false;
    if (FocusGoesToExemptControl())
        return false;
    const QWidget* modal = QApplication::activeModalWidget();
    // With a different modal window in front, such as a message box, the focus did not move within
    // this window. A window that is itself the active modal one still counts.
    return !modal || modal == window;
}

bool CheckPrice(QLineEdit* box)
{
    if (box->text().isEmpty())
        return true;
    QString out;
    // Empty text was accepted above, so kDecimalInvalid is the only failure left to test. The box
    // keeps the user's entry then; otherwise it receives the formatted price.
    if (CheckDecimalInputFormatted(box->text(), out, 0.0f, 9999.0f, QStringLiteral("0.000")) == kDecimalInvalid)
        return false;
    box->setText(out);
    return true;
}
