#pragma once
#include <QString>

// The desktop's generic launcher (xdg-open of xdg-utils, run without a desktop session), as it
// finds its programs in the environment this program hands on to it. Its ways for a file: the
// desktop entry the MIME tool (xdg-mime) names as the default for the file's type; failing
// that, a mailcap viewer (run-mailcap), then mimeopen, then the web browsers ($BROWSER, else a
// list of well-known ones). It ends with 4 when the entry's program fails or cannot be run,
// and with 3 when every other way failed or none was there.

// Whether the launcher has a way besides the desktop entry that may have run a viewer for the
// file: a mailcap runner, mimeopen, or a web browser it would try. A viewer started that way
// that fails leaves the launcher ending with 3, as when it found no way at all.
bool LauncherHasOtherViewers();
