#pragma once
#include <QByteArray>
#include <QString>

// Windows code page 1252: the encoding of the INI file, the station texts and every
// file the program exchanges with the stations or other programs.
namespace Cp1252 {
QString decode(const QByteArray& bytes);
// Characters outside the code page become '?'.
QByteArray encode(const QString& text);
}
