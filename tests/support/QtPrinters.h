#pragma once
#include <QString>
#include <QStringList>
#include <ostream>

// Readable Qt values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join("|").toStdString() << ']';
}
