#pragma once
#include <QString>

// The one routine through which every setting is read from the program's INI file.
// Returns the stored value (at most 79 characters, leading blanks removed) or the default
// when the key is missing or empty.
QString ReadIniValue(const QString& section, const QString& key, const QString& defaultValue);

// Writes one setting to the program's INI file; a failure is not reported.
void WriteIniValue(const QString& section, const QString& key, const QString& value);
