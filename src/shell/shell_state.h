#pragma once
#include <QString>

// Program-wide state of the shell, set once at start-up.
namespace Shell {
// The settings file: the program folder's "Quorvel.INI", or the one named on the command line.
extern QString IniFilePath;
// Digits of a derived vehicle PIN ("PincodeSize").
extern short PincodeSize;
}

// ---- Login, the open database and the mirror fields ----
#include "platform/ExclusiveLock.h"
#include "platform/JetDatabase.h"
#include "platform/JetWorkspace.h"

#include <QStringList>

namespace Shell {
// The user of this run, as typed at the login (trimmed); compared upper-cased with the
// administrator names.
extern QString LoggedInUser;
// The password of the login (trimmed); the password change of the administration sets it too.
extern QString UserPassword;
// The workgroup file the login was checked against (local path).
extern QString WorkgroupFilePath;
// The session of the login; every database of the program is opened through it.
extern jet::Workspace WorkgroupWorkspace;
// The program's database, open for the whole run once start-up has opened it.
extern jet::Database MainDatabase;
// This copy's share of the database: held shared while it is open, exclusively while it
// is being replaced.
extern ExclusiveLock DatabaseLock;
// The Tankdaten fields copied from the vehicle and from the driver into every fuelling,
// in the field order of Tankdaten; rebuilt before each use.
extern QStringList FuhrparkMirrorFields;
extern QStringList PersonalMirrorFields;
}
