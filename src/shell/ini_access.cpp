#include "shell/ini_access.h"

#include "platform/IniFile.h"
#include "shell/shell_state.h"

QString ReadIniValue(const QString& section, const QString& key, const QString& defaultValue)
{
    const QString value = IniFile::getString(section, key, QString(), Shell::IniFilePath, 80);
    if (value.isEmpty())
        return defaultValue;
    qsizetype i = 0;
    while (i < value.size() && value[i] == QLatin1Char(' '))
        ++i;
    return value.mid(i);
}

void WriteIniValue(const QString& section, const QString& key, const QString& value)
{
    IniFile::writeString(section, key, value, Shell::IniFilePath);
}
