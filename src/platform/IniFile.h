#pragma once
#include <QString>

// Private-profile files as the program has always kept its settings: sections and keys
// ignore case, values are read with the blanks around them dropped, a write replaces or
// adds one line and keeps every other line of the file as it was. Files are CP1252 with
// CR LF. Nothing is cached: each call reads (and a write rewrites) the file.
namespace IniFile {

// Returns the value, cut to maxChars - 1 characters; a missing file, section or key and an
// empty value give the default (also cut). Surrounding quotes of a quoted value are dropped.
QString getString(const QString& section, const QString& key, const QString& defaultValue,
                  const QString& path, int maxChars = 80);

// Writes key=value into the section, creating section and file as needed.
// Returns false when the file cannot be written.
bool writeString(const QString& section, const QString& key, const QString& value,
                 const QString& path);

} // namespace IniFile
