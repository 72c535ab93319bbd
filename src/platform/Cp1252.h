#pragma once
#include <QByteArray>
#include <QString>

// Windows code page 1252: the encoding of the INI file, the station texts and every
// file the program exchanges with the stations or other programs.
namespace Cp1252 {
QString decode(const QByteArray& bytes);
// Characters outside the code page become '?'.
QByteArray encode(const QString& text);
// The same, appended to `out` (a long file built line by line without a copy per line).
void appendEncoded(QStringView text, QByteArray& out);
}
