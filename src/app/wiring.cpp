#include "app/wiring.h"

#include "link/fuel_fetch.h"
#include "link/link_state.h"
#include "link/station_links.h"
#include "platform/JetDatabase.h"
#include "platform/Paths.h"
#include "platform/Terminate.h"
#include "shell/caches.h"
#include "shell/database_open.h"
#include "shell/frmInfo.h"
#include "shell/frmStart.h"
#include "shell/login.h"
#include "shell/reminders.h"
#include "shell/schema.h"
#include "shell/shell_state.h"
#include "transactions/frmTankDaten.h"

namespace {

InstallationData ReadInstallationData()
{
    // table-type access to the first row; an empty table Daten is an error of the start-up
    jet::Recordset daten = Shell::MainDatabase.OpenTable(QStringLiteral("Daten"));
    if (daten.IsEOF())
        throw jet::Error::fromNumber(jet::kNoCurrentRecord);
    InstallationData d;
    const QVariant sysId = daten.value(QStringLiteral("SysID"));
    if (sysId.isValid() && !sysId.isNull())
        d.SysID = sysId.toLongLong();
    const QVariant mode = daten.value(QStringLiteral("OperationMode"));
    if (mode.isValid() && !mode.isNull())
        d.OperationMode = mode.toString();
    return d;
}

void ApplyLinkSettings(const Shell::LinkSettings& s)
{
    Link::Encryption = s.Encryption;
    Link::WaitForResponse = s.WaitForResponse;
    Link::WaitForLongResponse = s.WaitForLongResponse;
    Link::CommAttempts = s.CommAttempts;
    Link::ConnectionMode = s.ConnectionMode;
    Link::MaintenanceOnlineTimeout = s.MaintenanceOnlineTimeout;
    Link::AutoFuelOnlineTimeout = s.AutoFuelOnlineTimeout;
}

std::vector<StationRow> StationRowsFromDatabase()
{
    LoadStations();
    std::vector<StationRow> rows;
    rows.reserve(Shell::StationTable.size());
    for (const StationTableEntry& s : Shell::StationTable)
        rows.push_back({s.Nr, s.SystemID, s.Schnittstelle, s.Modem, s.Aktiv});
    return rows;
}

void CloseLinks()
{
    CloseAllConnections();
    UnloadLinkControls();
}

} // namespace

QString LocalDatabasePath(const QString& storedPath)
{
    return Paths::toLocal(storedPath, Paths::folderOf(Shell::IniFilePath));
}

void WireProgram(frmStart& window)
{
    StartupSteps& steps = window.Steps;
    steps.login = [] { return LoginToWorkgroup(); };
    steps.loggedInUser = [] { return Shell::LoggedInUser; };
    steps.openDatabase = [](const QString& path) { return OpenDatabaseWithRecovery(LocalDatabasePath(path)); };
    steps.upgradeSchema = [] { UpgradeDatabaseSchema(); };
    steps.readInstallation = &ReadInstallationData;
    steps.checkDueDates = [] { return CheckDueDates(); };
    steps.applyLinkSettings = &ApplyLinkSettings;
    steps.buildInterfaceList = [] { BuildInterfaceList(true); };
    steps.openAllConnections = [](QLabel* status) { OpenAllConnections(status); };

    MainWindowHooks& hooks = window.Hooks;
    hooks.onAbortRequested = &Link::RequestAbort;
    hooks.onReplyTimeout = [] { Link::AwaitingReply = false; };
    hooks.hasActiveStation = &HasActiveStation;
    hooks.loadGradeAndTankNames = &LoadGradeAndTankNames;
    hooks.closeAllLinks = &CloseLinks;
    // In connection mode 1 a link is open only for the one station being worked on, by the
    // maintenance window or by a fetch; closing every open link closes the watched one.
    hooks.closeWatchedLink = &CloseAllConnections;

    Link::LoadStationRows = &StationRowsFromDatabase;
    // the links are built in the order of the station cache, entry for entry
    Link::StationShortName = [](int entryIndex) {
        return entryIndex >= 0 && size_t(entryIndex) < Shell::StationTable.size()
            ? Shell::StationTable[size_t(entryIndex)].KurzBezeichnung
            : QString();
    };
    BindFetchToMainWindow(window);

    window.SetWindowFactory(QStringLiteral("btnInfo"), [](frmStart& w) { return new frmInfo(&w); });
    RegisterFuellingList(window);

    // whatever ends the program, the station links and the database are released first
    static int cleanup = 0;
    if (cleanup)
        Terminate::removeCleanup(cleanup);
    cleanup = Terminate::addCleanup([] {
        CloseLinks();
        Shell::MainDatabase.Close();
        Shell::DatabaseLock.release();
    });
}
