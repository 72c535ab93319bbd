#include "shell/shell_state.h"

namespace Shell {
QString IniFilePath = QStringLiteral("Quorvel.INI");
short PincodeSize = 4;
QString GlobalFontName = QStringLiteral("Microsoft Sans Serif");
QString HelpFile;
bool MouseWheelEnabled = false;
bool WheelHookActive = false;
short PrintDlgMinPage = 1;
short PrintDlgFromPage = 1;
short PrintDlgToPage = 1;
short PrintDlgMaxPage = 1;
qint32 PrintDlgFlags = 0;
short PrintDlgOrientation = 1;
}
