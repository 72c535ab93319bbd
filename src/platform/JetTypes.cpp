/*
 * Looks up fields and indexes in a table definition and converts between stored values and the
 * program's own: dates to and from day serials, amounts to and from whole 1/10000 units, field
 * types to and from SQL declarations. Numbers out of range meet one of two answers: the held
 * functions stop at a limit, the checked ones throw kNumericOverflow with the field's name. LIKE
 * patterns are parsed into tokens first, and matching then walks those tokens without changing
 * them. Apart from constants there is no shared state, so the functions depend on no order of
 * calls.
 */
#include "platform/JetTypes.h"

#include "platform/JetError.h"
#include "platform/StoredLimits.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace jet {

// With Qt::CaseInsensitive, two fields that differ only in letter case count as the same name, and
// the first in table order wins.
int TableDef::fieldIndex(const QString& fieldName, Qt::CaseSensitivity cs) const
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(fieldName, cs) == 0)
            return int(i);
    return -1;
}

QStringList TableDef::fieldNames() const
{
    QStringList names;
    for (const auto& f : fields)
        names << f.name;
    return names;
}

// The pointer leads into the indexes vector of this TableDef: it holds only as long as the
// TableDef lives and that vector is not changed. The result is nullptr when no name fits.
const IndexDef* TableDef::index(const QString& indexName) const
{
    for (const auto& ix : indexes)
        if (ix.name.compare(indexName, Qt::CaseInsensitive) == 0)
            return &ix;
    return nullptr;
}

namespace {
// 30.12.1899, made at compile time: dates computed while other globals are set up need it too
constexpr QDate kSerialBase = QDate::fromJulianDay(2415019);
constexpr qint64 kMsPerDay = 86400000;
} // namespace

double toSerial(const QDateTime& dt)
{
    // Date and time are read as the fields of dt show them, without conversion to UTC, so no
    // time-zone shift gets into the serial.
    const qint64 days = kSerialBase.daysTo(dt.date());
    const double frac = double(dt.time().msecsSinceStartOfDay()) / double(kMsPerDay);
    // before the base date the old engine keeps the time as a positive fraction behind a
    // negative day count
    return days >= 0 ? double(days) + frac : double(days) - frac;
}

// A date alone is a whole serial, the same as midnight of that day: 31.12.1899 gives 1.0.
double toSerial(const QDate& d)
{
    return double(kSerialBase.daysTo(d));
}

// NaN needs its own test: it compares false with both bounds, so std::clamp would pass it on, and
// fromSerial could not turn it into a day count. It becomes 0, the base date.
double clampedSerial(double serial)
{
    return std::isnan(serial) ? 0.0 : std::clamp(serial, kMinDateSerial, kMaxDateSerial);
}

QDateTime fromSerial(double serial)
{
    serial = clampedSerial(serial);
    qint64 days = qint64(std::trunc(serial));
    // The fraction counts forward from midnight on both sides of the base date, hence fabs: -1.75
    // gives day -1 and 0.75 of a day, which is 29.12.1899 18:00, just what toSerial writes as
    // -1.75.
    qint64 ms = std::llround(std::fabs(serial - double(days)) * double(kMsPerDay));
    // Rounding to milliseconds can fill up the whole day, which QTime cannot hold. 1.9999999999
    // rounds to 86400000 ms and so becomes day 2 at 00:00.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        days += serial >= 0 ? 1 : -1;
    }
    return QDateTime(kSerialBase.addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

namespace {
// The amounts of stored numbers in ten-thousandths; nullopt beyond the limit.
std::optional<qint64> unitsOfWhole(qint64 whole)
{
    qint64 units = 0;
    // The product is tested as it is made, since a signed overflow must not happen first and be
    // looked for afterwards.
    if (__builtin_mul_overflow(whole, qint64(10000), &units) || units < -kMaxCurrencyUnits)
        return std::nullopt;
    return units;
}

std::optional<qint64> unitsOfReal(double value)
{
    const double units = value * 10000.0;
    // NaN has to go before the range test, which it would pass, and before llround, which has no
    // defined result for it.
    if (std::isnan(units))
        return 0;
    // 2^63 is the first double beyond the range; every double below it converts exactly
    if (std::fabs(units) >= 9223372036854775808.0)
        return std::nullopt;
    // Digits beyond the fourth decimal are rounded here, halves away from zero: 12.34567 becomes
    // 123456.7 and then 123457 units.
    return std::clamp<qint64>(std::llround(units), -kMaxCurrencyUnits, kMaxCurrencyUnits);
}

bool isWhole(const QVariant& value)
{
    return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int;
}

// The limit on the side a value has left the range; symmetric, as the amounts are.
qint64 limitOnSide(bool negative)
{
    return negative ? -kMaxCurrencyUnits : kMaxCurrencyUnits;
}
} // namespace

qint64 currencyUnits(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return 0;
    if (isWhole(value))
        return currencyUnitsOfWhole(value.toLongLong());
    return currencyUnitsOfReal(value.toDouble());
}

qint64 currencyUnitsOfWhole(qint64 whole)
{
    return unitsOfWhole(whole).value_or(limitOnSide(whole < 0));
}

// NaN does not reach the limit: unitsOfReal already gives 0 for it.
qint64 currencyUnitsOfReal(double value)
{
    return unitsOfReal(value).value_or(limitOnSide(value < 0));
}

// Rounds halves away from zero and then stops at the 32-bit range: 2.5 gives 3, and 3000000000
// gives 2147483647.
qint32 heldLong(const QVariant& value)
{
    const qint64 whole = isWhole(value) ? value.toLongLong() : heldRound(value.toDouble());
    return qint32(std::clamp<qint64>(whole, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

qint64 heldSum(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // A sum can overflow only when both numbers have the same sign, so the sign of a tells the
    // side.
    if (__builtin_add_overflow(a, b, &sum))
        return limitOnSide(a < 0);
    return sum;
}

qint64 heldProduct(qint64 a, qint64 b)
{
    qint64 product = 0;
    // An overflowing product has no zero factor, so comparing the two signs is enough to find the
    // side.
    if (__builtin_mul_overflow(a, b, &product))
        return limitOnSide((a < 0) != (b < 0));
    return product;
}

qint64 heldRound(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is the first double beyond the range
    if (std::fabs(value) >= 9223372036854775808.0)
        return limitOnSide(value < 0);
    return std::llround(value);
}

qint64 checkedCurrencyUnits(const QVariant& value, const QString& field)
{
    if (!value.isValid() || value.isNull())
        return 0;
    // The empty optional keeps "out of range" apart from an amount that happens to lie at the
    // limit, which a held value could not do.
    const std::optional<qint64> units = isWhole(value) ? unitsOfWhole(value.toLongLong()) : unitsOfReal(value.toDouble());
    if (!units)
        throw Error::fromNumber(kNumericOverflow, field);
    return *units;
}

qint32 checkedLong(qint64 value, const QString& field)
{
    if (value > std::numeric_limits<qint32>::max() || value < std::numeric_limits<qint32>::min())
        throw Error::fromNumber(kNumericOverflow, field);
    return qint32(value);
}

// The 128-bit parameter lets a caller add or multiply units beyond 64 bits and have the result
// tested before it is narrowed.
qint64 checkedCurrency(__int128 units, const QString& field)
{
    if (units > kMaxCurrencyUnits || units < -kMaxCurrencyUnits)
        throw Error::fromNumber(kNumericOverflow, field);
    return qint64(units);
}

double currencyValue(qint64 units)
{
    // Dividing by 10000.0, which is exact as a double, rounds only once; a factor of 0.0001 would
    // bring in an error of its own. 123400 units give 12.34.
    return double(units) / 10000.0;
}

QString sqlTypeOf(const FieldDef& f)
{
    QString t;
    switch (f.type) {
    case FieldType::Boolean: t = QStringLiteral("BIT"); break;
    case FieldType::Byte: t = QStringLiteral("TINYINT"); break;
    case FieldType::Integer: t = QStringLiteral("SMALLINT"); break;
    case FieldType::Long: t = QStringLiteral("INTEGER"); break;
    // Returns at once, so "required" adds nothing to a counter. SQLite accepts AUTOINCREMENT only
    // behind exactly INTEGER PRIMARY KEY.
    case FieldType::Counter: return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case FieldType::Currency: t = QStringLiteral("CURRENCY"); break;
    case FieldType::Single: t = QStringLiteral("FLOAT"); break;
    case FieldType::Double: t = QStringLiteral("DOUBLE"); break;
    case FieldType::Date: t = QStringLiteral("DATETIME"); break;
    case FieldType::Text:
        t = f.size > 0 ? QStringLiteral("VARCHAR(%1) COLLATE NOCASE").arg(f.size) : QStringLiteral("TEXT COLLATE NOCASE");
        break;
    case FieldType::Memo: t = QStringLiteral("LONGTEXT COLLATE NOCASE"); break;
    case FieldType::Binary: t = QStringLiteral("BLOB"); break;
    }
    if (f.required)
        t += QStringLiteral(" NOT NULL");
    return t;
}

// Expects the type alone, without a COLLATE clause: "LONGTEXT COLLATE NOCASE" would miss the exact
// name and come out as Text. Counter is not among the results, since a counter column's type is
// plain INTEGER and reads as Long.
FieldType fieldTypeOf(const QString& declaredType, int* size)
{
    const QString t = declaredType.trimmed().toUpper();
    if (size) {
        *size = 0;
        const int open = t.indexOf(QLatin1Char('('));
        const int close = t.indexOf(QLatin1Char(')'), open + 1);
        // Without brackets the size stays 0, and so it does when they hold no single number, as in
        // "DECIMAL(10,2)", where toInt fails.
        if (open > 0 && close > open)
            *size = t.mid(open + 1, close - open - 1).trimmed().toInt();
    }
    const QString base = t.section(QLatin1Char('('), 0, 0).trimmed();
    // The exact names must come before the affinity rules below: TINYINT and SMALLINT also contain
    // INT, and LONGTEXT contains TEXT.
    if (base == QLatin1String("BIT") || base == QLatin1String("BOOLEAN")) return FieldType::Boolean;
    if (base == QLatin1String("TINYINT") || base == QLatin1String("BYTE")) return FieldType::Byte;
    if (base == QLatin1String("SMALLINT") || base == QLatin1String("SHORT")) return FieldType::Integer;
    if (base == QLatin1String("CURRENCY") || base == QLatin1String("MONEY")) return FieldType::Currency;
    if (base == QLatin1String("FLOAT") || base == QLatin1String("SINGLE")) return FieldType::Single;
    if (base == QLatin1String("DATETIME") || base == QLatin1String("DATE")) return FieldType::Date;
    if (base == QLatin1String("LONGTEXT") || base == QLatin1String("MEMO")) return FieldType::Memo;
    if (base == QLatin1String("BLOB") || base == QLatin1String("LONGBINARY")) return FieldType::Binary;
    // the rest by SQLite's affinity rules
    if (base.contains(QLatin1String("INT")) || base == QLatin1String("LONG")) return FieldType::Long;
    if (base.contains(QLatin1String("CHAR")) || base.contains(QLatin1String("CLOB")) || base.contains(QLatin1String("TEXT")))
        return FieldType::Text;
    if (base.isEmpty()) return FieldType::Binary;
    return FieldType::Double;
}

QString quoteName(const QString& name)
{
    QString q = name;
    // A quote inside the name is doubled, or it would end the identifier early: a"b becomes
    // "a""b".
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// One step of a parsed pattern. ch counts only for Literal, negated and ranges only for Class.
struct LikePattern::Token {
    enum Kind { Star, Any, Digit, Literal, Class };
    explicit Token(Kind k, QChar c = {}) : kind(k), ch(c) {}

    Kind kind;
    QChar ch;
    bool negated = false;
    std::vector<std::pair<QChar, QChar>> ranges;

    bool matches(QChar c) const
    {
        switch (kind) {
        case Any: return true;
        case Digit: return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        case Literal: return c == ch;
        case Class: {
            bool in = false;
            for (const auto& [lo, hi] : ranges)
                if (c >= lo && c <= hi) { in = true; break; }
            // The comparison turns the result round for [!...]: a character outside the ranges
            // then matches.
            return in != negated;
        }
        // Star takes no character by itself; LikePattern::matches deals with it before it asks
        // here.
        case Star: break;
        }
        return false;
    }
};

namespace {

using LikeToken = LikePattern::Token;

std::vector<LikeToken> parseLike(const QString& p)
{
    std::vector<LikeToken> tokens;
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        if (c == QLatin1Char('*')) {
            // A run of stars means the same as one, so only the first becomes a token.
            if (tokens.empty() || tokens.back().kind != LikeToken::Star)
                tokens.emplace_back(LikeToken::Star);
        } else if (c == QLatin1Char('?')) {
            tokens.emplace_back(LikeToken::Any);
        } else if (c == QLatin1Char('#')) {
            tokens.emplace_back(LikeToken::Digit);
        } else if (c == QLatin1Char('[') && p.indexOf(QLatin1Char(']'), i + 1) > i) {
            const qsizetype close = p.indexOf(QLatin1Char(']'), i + 1);
            QString body = p.mid(i + 1, close - i - 1);
            i = close;
            if (body.isEmpty())
                continue;   // "[]" stands for nothing
            LikeToken t(LikeToken::Class);
            // The size test leaves "[!]" as a class that holds just the exclamation mark.
            if (body.size() > 1 && body[0] == QLatin1Char('!')) {
                t.negated = true;
                body.remove(0, 1);
            }
            for (qsizetype k = 0; k < body.size(); ++k) {
                // A hyphen makes a range only between two characters. "a-c" becomes one range,
                // while in "a-" or "-a" the hyphen stands for itself.
                if (k + 2 < body.size() && body[k + 1] == QLatin1Char('-')) {
                    t.ranges.emplace_back(body[k], body[k + 2]);
                    k += 2;
                } else {
                    t.ranges.emplace_back(body[k], body[k]);
                }
            }
            tokens.push_back(std::move(t));
        } else {
            tokens.emplace_back(LikeToken::Literal, c);
        }
    }
    return tokens;
}

} // namespace

// The pattern is case-folded before parsing, and matches folds the value the same way; both are
// needed, because tokens compare characters exactly.
LikePattern::LikePattern(const QString& pattern) : tokens_(parseLike(pattern.toCaseFolded())) {}
// Defined here, where Token is complete, as the vector needs that to destroy its elements.
LikePattern::~LikePattern() = default;

// Parses the pattern anew on each call; for many values a LikePattern kept by the caller saves
// that.
bool likeMatch(const QString& pattern, const QString& value)
{
    return LikePattern(pattern).matches(value);
}

bool LikePattern::matches(const QString& value) const
{
    const auto& tokens = tokens_;
    const QString v = value.toCaseFolded();
    // every token but * takes exactly one character, so one back-track point suffices
    size_t t = 0, starT = size_t(-1);
    qsizetype i = 0, starI = 0;
    while (i < v.size()) {
        if (t < tokens.size() && tokens[t].kind == LikeToken::Star) {
            // The star first takes nothing; its place and the value's position are kept for a
            // later retry.
            starT = t++;
            starI = i;
        } else if (t < tokens.size() && tokens[t].matches(v[i])) {
            ++t;
            ++i;
        } else if (starT != size_t(-1)) {
            // On a mismatch the last star takes one character more and the tokens behind it start
            // over. With "*ab" and "aab", b fails at the second a, the star takes the first a, and
            // "ab" then fits.
            t = starT + 1;
            i = ++starI;
        } else {
            return false;
        }
    }
    // Once the value is used up, only stars may be left, since they can stand for nothing: "ab*"
    // matches "ab", but "ab?" does not.
    while (t < tokens.size() && tokens[t].kind == LikeToken::Star)
        ++t;
    return t == tokens.size();
}

} // namespace jet
