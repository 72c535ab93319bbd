#pragma once
#include <QString>

// Program-wide state of the shell, set once at start-up (and, for the print dialog's pages,
// by the caller before the dialog).
namespace Shell {
// The settings file: the program folder's "Quorvel.INI", or the one named on the command line.
extern QString IniFilePath;
// Digits of a derived vehicle PIN ("PincodeSize").
extern short PincodeSize;
// The font every window gets in place of "MS Sans Serif" ("GlobalFontName").
extern QString GlobalFontName;
// The help file as start-up names it ("RootDirectory" + "Quorvel.chm"); empty until then.
extern QString HelpFile;
// "UseMouseWheel" is "1" and the program does not run under a debugger.
extern bool MouseWheelEnabled;
// True while one list window scrolls its grid with the mouse wheel; the main window clears it
// before it opens a list window so that the new one gets the wheel.
extern bool WheelHookActive;

// Page range and options of the printer set-up dialog, set by the caller before it and
// holding the user's pages after a confirmed dialog.
extern short PrintDlgMinPage;
extern short PrintDlgFromPage;
extern short PrintDlgToPage;
extern short PrintDlgMaxPage;
extern qint32 PrintDlgFlags;
extern short PrintDlgOrientation; // 1 portrait, 2 landscape
}
