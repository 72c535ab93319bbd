#include "shell/conversions.h"

#include "platform/StoredLimits.h"

#include <QComboBox>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <limits>
#include <optional>

namespace {

// 30.12.1899, made at compile time: dates computed while other globals are set up need it too
constexpr QDate kSerialZero = QDate::fromJulianDay(2415019);
constexpr qint64 kSecondsPerDay = 86400;

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The runtime's Val for whole numbers: leading blanks, an optional sign, then digits up to
// the first other character; no digits gives 0.
int leadingNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && isDigit(text[i]) && value < 100000000; ++i)
        value = value * 10 + (text[i].unicode() - '0');
    return int(negative ? -value : value);
}

// Splits a serial into its day and its seconds since midnight. The whole part is the day and
// the fraction's magnitude the time, also for serials before 30.12.1899.
void splitSerial(double serial, qint64& days, qint64& seconds)
{
    // a serial beyond any date (a damaged or foreign value) is held at the ends of the range
    // the recordset holds it to, so that the day count cannot overflow; NaN is day 0
    serial = jet::clampedSerial(serial);
    const double whole = std::trunc(serial);
    days = static_cast<qint64>(whole);
    seconds = std::llround(std::fabs(serial - whole) * double(kSecondsPerDay));
    if (seconds >= kSecondsPerDay) {
        seconds -= kSecondsPerDay;
        days += serial < 0 ? -1 : 1;
    }
}

// The digits of a whole number, in range or not. Leading zeros carry no value, however many.
std::optional<qint64> parseDigits(const QString& digits)
{
    if (digits.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    int significant = 0;
    for (QChar c : digits) {
        if (!isDigit(c))
            return std::nullopt;
        // more than 18 digits of value are out of every range asked for; the rest are
        // still checked for being digits
        if (value == 0 && c == QLatin1Char('0'))
            continue;
        if (++significant <= 18)
            value = value * 10 + (c.unicode() - '0');
    }
    return significant <= 18 ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<qint64> parseSignedInt32(QString& text)
{
    text = TrimBlanks(text);
    const bool negative = text.startsWith(QLatin1Char('-'));
    const auto value = parseDigits(negative ? text.mid(1) : text);
    if (!value)
        return std::nullopt;
    const qint64 signedValue = negative ? -*value : *value;
    if (signedValue < std::numeric_limits<qint32>::min() || signedValue > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return signedValue;
}

quint32 hexValue(QString& text)
{
    text = TrimBlanks(text);
    quint32 value = 0;
    for (QChar c : text.left(8)) {
        const int code = c.unicode();
        // like the station software: anything above "9" counts from "A" = 10, unchecked
        value = value * 16u + quint32(code <= '9' ? code - 48 : code - 55);
    }
    return value;
}

struct NumberPattern {
    int minIntegerDigits = 0;
    bool grouping = false;
    int fixedDecimals = 0;
    int optionalDecimals = 0;
};

std::optional<NumberPattern> parsePattern(QStringView pattern)
{
    if (pattern.isEmpty())
        return std::nullopt;
    NumberPattern p;
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    const QStringView integerPart = point < 0 ? pattern : pattern.left(point);
    const QStringView decimalPart = point < 0 ? QStringView() : pattern.mid(point + 1);
    for (QChar c : integerPart) {
        if (c == QLatin1Char('0'))
            ++p.minIntegerDigits;
        else if (c == QLatin1Char(','))
            p.grouping = true;
        else if (c != QLatin1Char('#'))
            return std::nullopt;
    }
    for (QChar c : decimalPart) {
        if (c == QLatin1Char('0') && p.optionalDecimals == 0)
            ++p.fixedDecimals;
        else if (c == QLatin1Char('#'))
            ++p.optionalDecimals;
        else
            return std::nullopt;
    }
    return p;
}

// Adds one unit in the last place of a string of decimal digits.
void incrementDigits(QString& digits)
{
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] == QLatin1Char('9')) {
            digits[i] = QLatin1Char('0');
        } else {
            digits[i] = QChar(digits[i].unicode() + 1);
            return;
        }
    }
    digits.prepend(QLatin1Char('1'));
}

} // namespace

double DateSerial(int year, int month, int day)
{
    if (year >= 0 && year <= 99)
        year += year < 30 ? 2000 : 1900;
    const QDate first(year, 1, 1);
    if (!first.isValid())
        return 0;
    const QDate date = first.addMonths(month - 1).addDays(day - 1);
    return double(kSerialZero.daysTo(date));
}

double TimeSerial(int hours, int minutes, int seconds)
{
    return double(qint64(hours) * 3600 + qint64(minutes) * 60 + seconds) / double(kSecondsPerDay);
}

double DaySerialFromDate(const QDate& date)
{
    return date.isValid() ? double(kSerialZero.daysTo(date)) : 0.0;
}

double DaySerialFromDateTime(const QDateTime& dateTime)
{
    const double days = DaySerialFromDate(dateTime.date());
    const double time = double(dateTime.time().msecsSinceStartOfDay()) / (1000.0 * double(kSecondsPerDay));
    return days < 0 ? days - time : days + time;
}

QDate DateFromDaySerial(double serial)
{
    qint64 days = 0, seconds = 0;
    splitSerial(serial, days, seconds);
    return kSerialZero.addDays(days);
}

QDateTime DateTimeFromDaySerial(double serial)
{
    qint64 days = 0, seconds = 0;
    splitSerial(serial, days, seconds);
    return QDateTime(kSerialZero.addDays(days), QTime(0, 0).addSecs(int(seconds)));
}

double DateFromText(const QString& text)
{
    return DateSerial(leadingNumber(text.right(4)), leadingNumber(text.mid(3, 2)),
                      leadingNumber(text.left(2)));
}

double TimeFromText(QString& text)
{
    text = TrimBlanks(text);
    if (text.isEmpty())
        return 0;
    const int hours = leadingNumber(text.left(2));
    if (text.size() == 5)
        return TimeSerial(hours, leadingNumber(text.right(2)), 0);
    return TimeSerial(hours, leadingNumber(text.mid(3, 2)), leadingNumber(text.right(2)));
}

namespace {
// A number as printf's "%02lld" writes it (lists and exports write millions of them).
char* putTwoDigits(char* at, long long value)
{
    if (value >= 0 && value < 10) {
        *at++ = '0';
        *at++ = char('0' + value);
        return at;
    }
    return std::to_chars(at, at + 24, value).ptr;
}
} // namespace

namespace {
// dd.mm.yyyy at `at` (room for 48 characters); the end of what was written
char* putDate(char* at, double date)
{
    const QDate d = DateFromDaySerial(date);
    char* end = putTwoDigits(at, d.day());
    *end++ = '.';
    end = putTwoDigits(end, d.month());
    *end++ = '.';
    return std::to_chars(end, at + 48, d.year()).ptr;
}

// hh:mm[:ss] at `at` (room for 80 characters)
char* putTime(char* at, double time, bool withSeconds)
{
    qint64 days = 0, seconds = 0;
    splitSerial(time, days, seconds);
    char* end = putTwoDigits(at, seconds / 3600);
    *end++ = ':';
    end = putTwoDigits(end, seconds / 60 % 60);
    if (withSeconds) {
        *end++ = ':';
        end = putTwoDigits(end, seconds % 60);
    }
    return end;
}
} // namespace

QString FormatDateText(double date)
{
    char text[48];
    return QString::fromLatin1(text, putDate(text, date) - text);
}

QString FormatTimeText(double time, bool withSeconds)
{
    char text[80];
    return QString::fromLatin1(text, putTime(text, time, withSeconds) - text);
}

void AppendDateText(double date, QByteArray& out)
{
    char text[48];
    out.append(text, putDate(text, date) - text);
}

void AppendTimeText(double time, bool withSeconds, QByteArray& out)
{
    char text[80];
    out.append(text, putTime(text, time, withSeconds) - text);
}

QString ReplaceChar(QString text, QChar find, const QString& replacement)
{
    if (replacement.isEmpty())
        text.remove(find);
    else
        text.replace(find, replacement.front());
    return text;
}

qint16 ParseInt16OrDefault(QString& text, qint16 defaultValue)
{
    const auto value = parseSignedInt32(text);
    if (!value || *value < std::numeric_limits<qint16>::min() || *value > std::numeric_limits<qint16>::max())
        return defaultValue;
    return qint16(*value);
}

qint32 ParseInt32OrDefault(QString& text, qint32 defaultValue)
{
    const auto value = parseSignedInt32(text);
    return value ? qint32(*value) : defaultValue;
}

qint32 HexToLong(QString& text)
{
    return qint32(hexValue(text)); // eight digits as two's complement
}

Currency HexToCurrency(QString& text)
{
    return Currency::fromWhole(qint64(hexValue(text)));
}

bool SelectComboItem(QComboBox* combo, const QString& text)
{
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i) == text) {
            combo->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

// The same steps as FormatNumberGeneral below on plain character strings, short enough to
// stay off the heap: a list or an export formats millions of numbers.
namespace {

// The last few patterns, parsed: a list or an export formats millions of numbers with two or
// three patterns.
std::optional<NumberPattern> cachedPattern(const QString& pattern)
{
    struct Entry {
        QString text;
        std::optional<NumberPattern> parsed;
    };
    static thread_local std::array<Entry, 4> cache;
    static thread_local size_t next = 0;
    for (const Entry& e : cache)
        if (!e.text.isNull() && e.text == pattern)
            return e.parsed;
    Entry& e = cache[next++ % cache.size()];
    e.text = pattern.isNull() ? QStringLiteral("") : pattern;
    e.parsed = parsePattern(pattern);
    return e.parsed;
}

using NumberText = QVarLengthArray<char, 64>;

// The text of `value` by a pattern, from its fifteen significant digits (`mantissa`) and the
// place of the point after the first of them, as plain characters in `out`.
void formatDigits(double value, const NumberPattern& p, const char* mantissa, int pointPos, NumberText& out)
{
    const int decimals = p.fixedDecimals + p.optionalDecimals;
    // all[1..] holds the integer digits, then the fraction; all[0] room for a carry
    QVarLengthArray<char, 128> all(2 + std::max(pointPos, 15) + std::max(-pointPos, 0) + 15 + decimals);
    char* digits = all.data() + 1;
    int intLen = 0, fracLen = 0;
    if (pointPos <= 0) {
        std::memset(digits, '0', size_t(-pointPos));
        std::memcpy(digits - pointPos, mantissa, 15);
        fracLen = 15 - pointPos;
    } else if (pointPos >= 15) {
        std::memcpy(digits, mantissa, 15);
        std::memset(digits + 15, '0', size_t(pointPos - 15));
        intLen = pointPos;
    } else {
        std::memcpy(digits, mantissa, 15);
        intLen = pointPos;
        fracLen = 15 - pointPos;
    }
    if (fracLen > decimals) {
        const bool roundUp = digits[intLen + decimals] >= '5';
        fracLen = decimals;
        if (roundUp) {
            int i = intLen + fracLen;
            while (i-- > 0 && digits[i] == '9')
                digits[i] = '0';
            if (i < 0) {
                *--digits = '1';
                ++intLen;
            } else {
                ++digits[i];
            }
        }
    }
    for (; fracLen < decimals; ++fracLen)
        digits[intLen + fracLen] = '0';
    while (fracLen > p.fixedDecimals && digits[intLen + fracLen - 1] == '0')
        --fracLen;

    int skip = 0;
    while (skip < intLen && digits[skip] == '0')
        ++skip;
    const int shownInt = std::max(intLen - skip, p.minIntegerDigits);
    const int groups = p.grouping && shownInt > 3 ? (shownInt - 1) / 3 : 0;
    bool zero = true;
    for (int i = skip; i < intLen + fracLen && zero; ++i)
        zero = digits[i] == '0';
    const bool negative = value < 0 && !zero;

    out.resize(qsizetype(negative) + shownInt + groups + (fracLen > 0 ? 1 + fracLen : 0));
    char* at = out.data();
    if (negative)
        *at++ = '-';
    for (int k = 0; k < shownInt; ++k) {
        const int source = intLen - shownInt + k;   // negative: a padding zero
        *at++ = source >= skip ? digits[source] : '0';
        const int left = shownInt - k - 1;
        if (groups && left > 0 && left % 3 == 0)
            *at++ = '.';
    }
    if (fracLen > 0) {
        *at++ = ',';
        std::memcpy(at, digits + intLen, size_t(fracLen));
    }
}

// The fifteen significant digits of a (> 0) and the place of the point, exactly as
// printf's "%.14e" rounds them (to nearest, a tie to even), with integer arithmetic: a × 10^k
// is computed with its exact rounding error, so the rounding sees the exact product. Only for
// 1e-8 <= a < 1e14, where 10^k is exact; false elsewhere.
bool fifteenDigits(double a, char* mantissa, int& pointPos)
{
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    static constexpr double kFirstDigit[] = {1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2,
                                             1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13};
    if (!(a >= 1e-8 && a < 1e14))
        return false;
    // the place of the first digit, then k so that a × 10^k has fifteen digits before the point;
    // the table's bounds are not exact, the product's size decides
    int first = 13;
    while (first > -8 && a < kFirstDigit[first + 8])
        --first;
    int k = 14 - first;
    double p = a * kPow10[k];
    if (p < 1e14 && k < 22)
        p = a * kPow10[++k];
    else if (p >= 1e15 && k > 0)
        p = a * kPow10[--k];
    if (p < 1e14 || p >= 1e15)
        return false;
    const double error = std::fma(a, kPow10[k], -p);   // a × 10^k = p + error, exactly
    const double whole = std::floor(p);
    // p - whole - 0.5 is exact and, when not zero, larger than the error: it decides, the
    // error only breaks a tie
    const double half = (p - whole) - 0.5;
    auto digits = qint64(whole);
    if (half > 0 || (half == 0 && (error > 0 || (error == 0 && (digits & 1)))))
        ++digits;
    int exponent = 14 - k;
    if (digits >= 1000000000000000) {
        digits /= 10;
        ++exponent;
    }
    for (int i = 14; i >= 0; --i) {
        mantissa[i] = char('0' + digits % 10);
        digits /= 10;
    }
    pointPos = exponent + 1;
    return true;
}

} // namespace

namespace {
// FormatNumber's characters; false when the pattern is none of its forms or the value no number
bool formatNumber(double value, const QString& pattern, NumberText& out)
{
    const auto p = cachedPattern(pattern);
    if (!p || !std::isfinite(value))
        return false;
    char mantissa[15];
    int pointPos = 0;
    if (!fifteenDigits(std::fabs(value), mantissa, pointPos)) {
        // fifteen significant digits, correctly rounded as printf's "%.14e" rounds them
        char buffer[64];
        const auto written =
            std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 14);
        *written.ptr = '\0';
        const char* e = static_cast<const char*>(std::memchr(buffer, 'e', size_t(written.ptr - buffer)));
        mantissa[0] = buffer[0];
        std::memcpy(mantissa + 1, buffer + 2, 14);
        pointPos = std::atoi(e + 1) + 1;
    }
    formatDigits(value, *p, mantissa, pointPos, out);
    return true;
}
} // namespace

QString FormatNumber(double value, const QString& pattern)
{
    NumberText text;
    if (!formatNumber(value, pattern, text))
        return {};
    return QString::fromLatin1(text.data(), text.size());
}

void AppendFormatNumber(double value, const QString& pattern, QByteArray& out)
{
    NumberText text;
    if (formatNumber(value, pattern, text))
        out.append(text.data(), text.size());
}

QString FormatNumberGeneral(double value, const QString& pattern)
{
    const auto p = parsePattern(pattern);
    if (!p || !std::isfinite(value))
        return {};
    // fifteen significant digits first, as the runtime did: 1.005 is stored as 1.00499999...
    // but is meant, shown and rounded as 1.005; written as printf's "%.14e" writes them in the
    // C locale, whatever locale the C library was given
    char buffer[64];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 14);
    const QString scientific = QString::fromLatin1(buffer, written.ptr - buffer);
    const qsizetype e = scientific.indexOf(QLatin1Char('e'));
    const QString mantissa = scientific.left(e).remove(QLatin1Char('.'));
    const int pointPos = scientific.mid(e + 1).toInt() + 1;

    QString integerDigits, fraction;
    if (pointPos <= 0) {
        fraction = QString(-pointPos, QLatin1Char('0')) + mantissa;
    } else if (pointPos >= mantissa.size()) {
        integerDigits = mantissa + QString(pointPos - mantissa.size(), QLatin1Char('0'));
    } else {
        integerDigits = mantissa.left(pointPos);
        fraction = mantissa.mid(pointPos);
    }
    const int decimals = p->fixedDecimals + p->optionalDecimals;
    if (fraction.size() > decimals) {
        const bool roundUp = fraction[decimals] >= QLatin1Char('5');
        fraction.truncate(decimals);
        if (roundUp) {
            QString all = integerDigits + fraction;
            const qsizetype before = all.size();
            incrementDigits(all);
            integerDigits = all.left(integerDigits.size() + (all.size() - before));
            fraction = all.right(fraction.size());
        }
    }
    fraction = fraction.leftJustified(decimals, QLatin1Char('0'));
    while (fraction.size() > p->fixedDecimals && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);

    while (integerDigits.startsWith(QLatin1Char('0')))
        integerDigits.remove(0, 1);
    integerDigits = integerDigits.rightJustified(p->minIntegerDigits, QLatin1Char('0'));
    if (p->grouping) {
        for (qsizetype i = integerDigits.size() - 3; i > 0; i -= 3)
            integerDigits.insert(i, QLatin1Char('.'));
    }
    QString text = integerDigits;
    if (!fraction.isEmpty())
        text += QLatin1Char(',') + fraction;
    const bool zero = !std::any_of(text.cbegin(), text.cend(),
                                   [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); });
    if (value < 0 && !zero)
        text.prepend(QLatin1Char('-'));
    return text;
}

QString TrimBlanks(const QString& text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin] == QLatin1Char(' '))
        ++begin;
    while (end > begin && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}
