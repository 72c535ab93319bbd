#include "shell/shell_state.h"

namespace Shell {
QString IniFilePath = QStringLiteral("Quorvel.INI");
short PincodeSize = 4;
}

// ---- Login, the open database and the mirror fields ----
namespace Shell {
QString LoggedInUser;
QString UserPassword;
QString WorkgroupFilePath;
jet::Workspace WorkgroupWorkspace;
jet::Database MainDatabase;
ExclusiveLock DatabaseLock;
QStringList FuhrparkMirrorFields;
QStringList PersonalMirrorFields;
}
