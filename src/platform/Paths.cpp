/*
 * Turns stored Windows paths into local ones and takes paths apart by string work alone, without
 * looking at the disk. resolveIn() hands over to toLocal() whatever is not a plain relative name,
 * and markFileName() builds on splitFileName(), which accepts both separators.
 */
#include "platform/Paths.h"

#include <QDir>
#include <algorithm>

namespace Paths {

QString toLocal(const QString& storedPath, const QString& baseDir)
{
    QString p = storedPath;
    // "\\x" is a path of the current drive's root: it goes where a drive-letter path goes
    // (a "\\\\server" share is no such path)
    const bool driveRoot = p.startsWith(QLatin1Char('\\')) && !p.startsWith(QLatin1String("\\\\"));
    // With the drive added, "\Programme\Quorvel\a" also matches the installation folder below and
    // becomes "a" under baseDir.
    if (driveRoot)
        p.prepend(QLatin1String("C:"));
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool hasDrive = p.size() >= 2 && p[0].isLetter() && p[1] == QLatin1Char(':');
    if (!hasDrive)
        return p;
    QString root = kWindowsRoot;
    root.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString rest;
    if (p.startsWith(root, Qt::CaseInsensitive))
        rest = p.mid(root.size());
    else if (p.compare(root.left(root.size() - 1), Qt::CaseInsensitive) == 0)
        rest.clear();
    else
        rest = p.mid(2);
    // "D:\Daten" leaves "/Daten" here; without its slash it joins base with a single separator.
    while (rest.startsWith(QLatin1Char('/')))
        rest.remove(0, 1);
    QString base = baseDir;
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // keep a trailing separator: callers append file names to folders
    return base + rest;
}

QString resolveIn(const QString& storedPath, const QString& baseDir)
{
    QString p = storedPath;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool hasDrive = p.size() >= 2 && p[0].isLetter() && p[1] == QLatin1Char(':');
    // The stored spelling is passed on, not p: toLocal() knows a path from the drive's root by its
    // backslash, and in p that is already a slash.
    if (p.isEmpty() || hasDrive || QDir::isAbsolutePath(p) || baseDir.isEmpty())
        return toLocal(storedPath, baseDir);
    QString base = baseDir;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + p;
}

QString folderOf(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : p.left(slash + 1);
}

NameParts splitFileName(const QString& path)
{
    // With no separator both searches give -1, so the name starts at 0 and the folder is empty.
    const qsizetype nameStart = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/'))) + 1;
    const qsizetype dot = path.indexOf(QLatin1Char('.'), nameStart);
    const qsizetype stemEnd = dot < 0 ? path.size() : dot;
    return {path.left(nameStart), path.mid(nameStart, stemEnd - nameStart), path.mid(stemEnd)};
}

QString markFileName(const QString& path, const QString& mark)
{
    const NameParts parts = splitFileName(path);
    return parts.folder + parts.stem + mark + parts.extensions;
}

} // namespace Paths
