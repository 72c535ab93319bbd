#include "shell/shell_state.h"

namespace Shell {
QString IniFilePath = QStringLiteral("Quorvel.INI");
short PincodeSize = 4;
}
