#include "shell/sql_text.h"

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
    if (name.contains(QLatin1Char(']')))
        return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    return QLatin1Char('[') + name + QLatin1Char(']');
}

QString SqlField(const QString& table, const QString& name)
{
    return table + QLatin1Char('.') + SqlName(name);
}

bool IsNumberText(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+([.,]\\d*)?|[.,]\\d+)$"));
    return number.match(text).hasMatch();
}

void SqlCondition::add(const QString& term)
{
    if (!text_.isEmpty())
        text_ += QStringLiteral(" AND ");
    text_ += term;
}

void SqlCondition::like(const QString& field, const QString& entry, const QString& tail)
{
    if (!entry.isEmpty())
        add(field + QStringLiteral(" LIKE ") + SqlQuoted(entry) + tail);
}

QString SqlCondition::op(const QString& caption)
{
    return caption == QLatin1String(">") || caption == QLatin1String("<") ? caption : QStringLiteral("=");
}

bool SqlCondition::compare(const QString& field, const ComparedEntry& e)
{
    if (e.entry.isEmpty())
        return true;
    if (!IsNumberText(e.entry))
        return false;
    add(field + QLatin1Char(' ') + op(e.op) + QLatin1Char(' ') + QString(e.entry).replace(QLatin1Char(','), QLatin1Char('.')));
    return true;
}

bool SqlCondition::compare(const QString& field, const ComparedEntry& e, double factor)
{
    if (e.entry.isEmpty())
        return true;
    if (!IsNumberText(e.entry))
        return false;
    const double value = QString(e.entry).replace(QLatin1Char(','), QLatin1Char('.')).toDouble() * factor;
    // no grouping, a point, no needless digits
    add(field + QLatin1Char(' ') + op(e.op) + QLatin1Char(' ')
        + QString::number(std::round(value * 1e6) / 1e6, 'g', 15));
    return true;
}

QString SqlCondition::finished() const
{
    return text_.isEmpty() ? QString() : text_ + QLatin1Char(' ');
}
