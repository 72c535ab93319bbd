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

// ---- Start-up and main window ---------------------------------------------------------
// Fixed by the start-up and read by the main window and the windows it opens.
namespace Shell {
// An old window system: the button panel then gets a single-line border.
extern bool OldWindowsFlag;
// "DebugMode"; read and kept, nothing acts on it.
extern short DebugMode;
// "DBName": the database file as configured (a relative name is relative to the INI file's folder).
extern QString DatabasePath;
// The staff and vehicle numbers last highlighted in their lists; -1 none.
extern int SelectPersonalNr;
extern int SelectFuhrparkNr;
// Three hex digits of the installation identity (Daten.SysID).
extern QString InstallationId;
// "ATM" or empty (Daten.OperationMode).
extern QString ActiveOperationMode;
// Automatic fetch: minutes between fetches (0 = off) and minutes left until the next one.
extern short AutoFetchInterval;
extern short AutoFetchCountdown;
// Online watchdog of connection mode 1: seconds since the link was last used, and the limit.
extern short OnlineSeconds;
extern short OnlineTimeout;

// The station-link settings read once at start-up. The link layer takes them over.
struct LinkSettings {
    short MaintenanceOnlineTimeout = 900; // seconds
    short AutoFuelOnlineTimeout = 900;    // seconds
    bool Encryption = false;
    int WaitForResponse = 1000;           // milliseconds
    int WaitForLongResponse = 20000;      // milliseconds
    QString DBTDIName;                    // safety copy before an import
    short MsgVerbose = 0;                 // 1 or 0
    short ConnectionMode = 0;             // 0 links kept open, 1 a link per operation, 2 no links
    short CommAttempts = 5;
};
extern LinkSettings LinkSetup;
} // namespace Shell
// ---- Login, the open database and the mirror fields ----
#include "platform/ExclusiveLock.h"
#include "platform/JetDatabase.h"
#include "platform/JetWorkspace.h"

#include <QStringList>
#include <vector>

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

// ---- Station, grade and tank tables ----
// In-memory copies of the stations, tanks and grades that many operations need without a
// query of their own. Rebuilt by their loaders whenever an operation needs them fresh;
// nothing writes them back. The tables hold exactly the loaded rows, in the order of Nr.

struct StationTableEntry {
    int Nr = 0;
    QString Bezeichnung;
    QString KurzBezeichnung;
    int LagerA = -1; // tank number of pump slot A; -1 none
    int LagerB = -1;
    int LagerC = -1;
    int LagerD = -1;
    QString SystemID;
    QString Schnittstelle;
    QString Modem;
    bool Aktiv = false;
    QString Schalter;
};

struct GradeTableEntry {
    int Nr = 0;
    QString Bezeichnung;
    QString ZapfstellenBezeichnung;
};

struct TankTableEntry {
    int Nr = 0;
    QString Bezeichnung;
    int Sorte = -1; // grade number; -1 none
    QString SortenBezeichnung;
    QString ZapfstellenBezeichnung;
    double VkPreis = 0;
    short Sperre = 0; // -1 locked
};

namespace Shell {
extern std::vector<StationTableEntry> StationTable;
extern std::vector<GradeTableEntry> GradeTable;
extern std::vector<TankTableEntry> TankTable;

// True in the operation mode ATM (card payment at the station, no staff or odometer).
bool IsAtm();
}
