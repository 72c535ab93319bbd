#include "shell/shell_state.h"

#include "platform/ExclusiveLock.h"
#include "platform/FileWrites.h"
#include "platform/Paths.h"
#include "shell/ini_access.h"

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

// ---- Start-up and main window ---------------------------------------------------------
namespace Shell {
bool OldWindowsFlag = false;
short DebugMode = 0;
QString DatabasePath = QStringLiteral("Quorvel.MDB");
int SelectPersonalNr = -1;
int SelectFuhrparkNr = -1;
QString InstallationId = QStringLiteral("000");
QString ActiveOperationMode;
short AutoFetchInterval = 0;
short AutoFetchCountdown = 0;
short OnlineSeconds = 0;
short OnlineTimeout = 0;
LinkSettings LinkSetup;
} // namespace Shell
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

// ---- Station, grade and tank tables ----
namespace Shell {
std::vector<StationTableEntry> StationTable;
std::vector<GradeTableEntry> GradeTable;
std::vector<TankTableEntry> TankTable;

bool IsAtm()
{
    return ActiveOperationMode == QLatin1String("ATM");
}
}

namespace {
// The files the program lives on. An export, a template or a hand-over file that names one of
// them is refused: written over, the database or the settings would be lost. The backup and
// the place a damaged database is set aside are the way back when the database is lost.
const bool ownFilesStated = [] {
    FileWrites::addOwnFileSource([] {
        QStringList files{Shell::IniFilePath};
        // the settings' lock: a file put in its place would no longer be the one locked
        if (!Shell::IniFilePath.isEmpty())
            files += ExclusiveLock::lockFileFor(Shell::IniFilePath);
        files += FileWrites::databaseFiles(Shell::WorkgroupFilePath);
        files += FileWrites::databaseFiles(Shell::DatabasePath);
        if (Shell::MainDatabase.isOpen())
            files += FileWrites::databaseFiles(Shell::MainDatabase.name());
        for (const char* key : {"DBBakName", "DBScratchName"})
            files += FileWrites::databaseFiles(Paths::resolveIn(
                ReadIniPath(QStringLiteral("Quorvel"), QLatin1String(key), QString()), Paths::folderOf(Shell::IniFilePath)));
        return files;
    });
    // Every file the program keeps for all clerks is made as open as the database it works on,
    // and no more: the database's look as it is now.
    FileWrites::setDatabaseLookSource([] {
        return Shell::MainDatabase.isOpen() ? jet::FileLook::of(Shell::MainDatabase.name()) : jet::FileLook{};
    });
    return true;
}();
} // namespace
