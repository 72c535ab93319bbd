/*
 * Turns what a user enters in a filter into pieces of SQL. SqlCondition collects terms joined by
 * AND: like and compare name the field, quote the text or convert the number, and hand the term to
 * add; finished gives the result.
 */
#include "shell/sql_text.h"

#include "shell/conversions.h"

#include <QRegularExpression>
#include <cmath>

QString NextOperator(const QString& op)
{
    if (op == QLatin1String("="))
        return QStringLiteral(">");
    if (op == QLatin1String(">"))
        return QStringLiteral("<");
    return QStringLiteral("=");
}

QString SqlQuoted(const QString& text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

QString SqlName(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (plain.match(name).hasMatch())
        return name;
    // A closing bracket would end a bracketed name early, so such a name goes in double quotes:
    // a]b becomes "a]b".
    if (name.contains(QLatin1Char(']')))
        return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return QLatin1Char('[') + name + QLatin1Char(']');
}

QString SqlField(const QString& table, const QString& name)
{
    return table + QLatin1Char('.') + SqlName(name);
}

QString DayNumber(const QString& date)
{
    // Drops the time of day: 36526.75 gives 36526.
    return QString::number(static_cast<qint64>(std::floor(DateFromText(date))));
}

bool IsNumberText(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    return number.match(text).hasMatch();
}

std::optional<QString> SqlNumberFromEntry(const QString& entry, double factor)
{
    if (!IsNumberText(entry))
        return std::nullopt;
    const QString pointed = ReplaceChar(entry, QLatin1Char(','), QStringLiteral("."));
    if (factor == 1)
        return pointed;
    // no grouping, a point, no needless digits
    const double value = pointed.toDouble() * factor;
    // Rounding to six decimals removes binary remainders; "12,5" with factor 100 gives 1250.
    return QString::number(std::round(value * 1e6) / 1e6, 'g', 15);
}

void SqlCondition::add(const QString& term)
{
    // Terms are joined without brackets, so one containing OR must bring its own.
    if (!text_.isEmpty())
        text_ += QStringLiteral(" AND ");
    text_ += term;
}

QString SqlCondition::fieldName(const QString& field) const
{
    // Without a table the field goes in exactly as passed, not through SqlName.
    return table_.isEmpty() ? field : SqlField(table_, field);
}

void SqlCondition::like(const QString& field, const QString& entry, const QString& tail)
{
    // The entry is quoted, but tail is appended as SQL text.
    if (!entry.isEmpty())
        add(fieldName(field) + QStringLiteral(" LIKE ") + SqlQuoted(entry) + tail);
}

bool SqlCondition::compare(const QString& field, const ComparedEntry& e, double factor)
{
    // An empty entry sets no condition and counts as success; false means the entry is no number,
    // and nothing was added.
    if (e.entry.isEmpty())
        return true;
    const std::optional<QString> number = SqlNumberFromEntry(e.entry, factor);
    if (!number)
        return false;
    add(fieldName(field) + QLatin1Char(' ') + op(e.op) + QLatin1Char(' ') + *number);
    return true;
}

QString SqlCondition::op(const QString& caption)
{
    // the operator buttons only ever show these three
    return caption == QLatin1String(">") || caption == QLatin1String("<") ? caption : QStringLiteral("=");
}

QString SqlCondition::finished() const
{
    // The trailing blank lets more SQL follow directly.
    return text_.isEmpty() ? QString() : text_ + QLatin1Char(' ');
}
