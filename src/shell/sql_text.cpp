#include "shell/sql_text.h"

#include <QRegularExpression>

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
