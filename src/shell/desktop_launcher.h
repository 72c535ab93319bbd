#pragma once
#include <QString>

// What the desktop's generic launcher (xdg-open of xdg-utils, run without a desktop session)
// can have run for a file, read from the same places the launcher reads, in the environment
// this program hands on to it. Its steps for a file: the desktop entry the MIME tool (xdg-mime)
// names as the default for the file's type; failing that, a mailcap viewer (run-mailcap), then
// mimeopen, then the web browsers ($BROWSER, else a list of well-known ones). It ends with 4
// when the entry's program fails or cannot be run, and with 3 when every other way failed or
// none was there.

// Whether the launcher, given `entryName` (as "vendor-app.desktop") by the MIME tool, finds
// that entry and can start its program: the entry is looked for in the applications folder of
// the user's data folder, then of each system data folder ($XDG_DATA_HOME, $XDG_DATA_DIRS),
// as "vendor-app.desktop" or "vendor/app.desktop", then in the folders below each; the first
// found is the one run. Its program is the first word of its Exec line and must be found as
// the launcher finds it ("which"); a TryExec line, where there is one, must name a program
// found the same way, or the desktop counts the entry's program as not installed.
bool DesktopEntryRuns(const QString& entryName);

// Whether the launcher has a way besides the desktop entry that may have run a viewer for the
// file: a mailcap runner, mimeopen, or a web browser it would try. A viewer started that way
// that fails leaves the launcher ending with 3, as when it found no way at all.
bool LauncherHasOtherViewers();
