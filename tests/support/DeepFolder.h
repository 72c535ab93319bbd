#pragma once
#include "platform/JetDatabaseFolder.h"
#include "platform/JetEngineVfs.h"

#include <QDir>
#include <QString>

#include <algorithm>
#include <cstring>
#include <sqlite3.h>

// The longest whole name of a database file the engine opens, in bytes as it reads the name
// (absolute, links resolved): its own limit on a path, less the room it keeps for the name of
// the journal it may make beside the file ("-journal").
inline int LongestDatabaseName()
{
    return sqlite3_vfs_find(jet::detail::programVfs())->mxPathname - int(std::strlen("-journal"));
}

// A folder deep down a user's folders, as company desktops nest them ("max.mustermann/Eigene
// Dateien/..."), made under `base` so that its path has exactly `length` characters. Folder
// names stay within what every file system takes (255 bytes); a folder name holds a dot and
// a blank, as home folders and "Eigene Dateien" do. Returns "" when it could not be made or
// `length` leaves no room below `base`.
inline QString MakeDeepFolder(const QString& base, int length)
{
    QString path = base + QStringLiteral("/max.mustermann/Eigene Dateien/Depot");
    if (path.size() > length)
        return {};
    // the rest in folders of 200 characters: "/" and 199 letters each, the last one shorter
    // (a rest of one character lengthens "Depot" instead, no folder has an empty name)
    int rest = length - int(path.size());
    if (rest == 1) {
        path += QLatin1Char('e');
        rest = 0;
    }
    while (rest > 0) {
        int part = std::min(rest, 200);
        if (rest - part == 1)
            --part;
        path += QLatin1Char('/') + QString(part - 1, QLatin1Char('x'));
        rest -= part;
    }
    return QDir().mkpath(path) ? path : QString();
}
