#pragma once
#include <QString>

// Stored paths come from Windows installations: "C:\Programme\Quorvel\..." and backslashes.
namespace Paths {

// The installation folder that stored defaults name.
inline const QString kWindowsRoot = QStringLiteral("C:\\Programme\\Quorvel\\");

// Maps a stored path to a local one: backslashes become separators; a path under the
// Windows installation folder, any other drive-letter path, or a path from the root of the
// current drive ("\\x") is placed under baseDir (the folder of the INI file); a relative
// path stays relative (to the working folder), a path beginning with "/" stays as it is.
QString toLocal(const QString& storedPath, const QString& baseDir);

// A file name from the settings as a local path: as toLocal, and a relative name is taken
// as relative to baseDir too, so that the installation's files stay in its folder whichever
// folder the program was started from. An empty name stays empty; without a baseDir a
// relative name stays relative.
QString resolveIn(const QString& storedPath, const QString& baseDir);

// The folder part of a path, with a trailing separator.
QString folderOf(const QString& path);

// A path taken apart at its file's own name (after the last "\" or "/"): the folder as
// written, with its separator; the name up to its first "."; the rest from that "." on
// ("" when the name has none). Only the file's own name counts: a folder may hold dots, as
// home folders named first.last do. "C:\max.mustermann\Quorvel.tnk" gives the folder
// "C:\max.mustermann\", the stem "Quorvel" and the extensions ".tnk".
struct NameParts {
    QString folder;
    QString stem;
    QString extensions;
};
NameParts splitFileName(const QString& path);

// The path with mark put into its file's own name before the name's first ".", or appended
// when the name has none: "D:\Daten\Quorvel.tnk" with "_3" gives "D:\Daten\Quorvel_3.tnk",
// "TANK" gives "TANK_3". Separators stay as written.
QString markFileName(const QString& path, const QString& mark);

} // namespace Paths
