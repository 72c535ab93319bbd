/*
 * Connects the main window with the database, the station link and the other windows, mostly by
 * storing functions that run later. WireProgram fills the window's Steps and Hooks and the global
 * callbacks; the start-up and the window then call through them, so WireProgram has to come before
 * RunStartup. One MainWindowProgress per window carries the link's reports to the status line,
 * panels and timers. The routines share Shell::MainDatabase and the station cache, and a
 * registered cleanup releases links, database and lock at the end.
 */
#include "app/wiring.h"

#include "admin/frmKonfig.h"
#include "invoices/frmRechnung.h"
#include "link/frmSend.h"
#include "link/fuel_fetch.h"
#include "link/link_progress.h"
#include "link/link_state.h"
#include "link/station_links.h"
#include "maintenance/frmWartung.h"
#include "maintenance/maintenance_state.h"
#include "platform/JetDatabase.h"
#include "platform/Paths.h"
#include "platform/Terminate.h"
#include "printing/frmTDatei.h"
#include "printing/frmTDruck.h"
#include "reports/frmBericht.h"
#include "service/service_windows.h"
#include "shell/caches.h"
#include "shell/database_open.h"
#include "shell/frmInfo.h"
#include "shell/frmStart.h"
#include "shell/login.h"
#include "shell/reminders.h"
#include "shell/schema.h"
#include "shell/shell_state.h"
#include "staff/frmPersonal.h"
#include "stock/frmFremdSorten.h"
#include "stock/frmLager.h"
#include "transactions/frmTankDaten.h"
#include "transactions/fuel_pickers.h"
#include "vehicles/frmFuhrpark.h"

#include <QFrame>
#include <QTimer>

namespace {

// The main window as the station link reports into it: its status line, and for a fetch its
// panels and timers; owned by the window.
class MainWindowProgress : public QObject, public FetchProgress {
public:
    explicit MainWindowProgress(frmStart& window) : QObject(&window), window_(window)
    {
        // MainStatusLine finds the reporter again by this name; without it each call would make
        // another one.
        setObjectName(QStringLiteral("linkStatusLine"));
    }
    void SetStatus(const QString& text) override { window_.lblMessage->setText(text); }
    void ShowStatus(bool visible) override { window_.lblMessage->setVisible(visible); }
    void ShowFetchPanel(bool fetching) override
    {
        // The two panels swap places: exactly one of them is set visible, whichever way the fetch
        // switches.
        window_.pnlMain->setVisible(!fetching);
        window_.pnlMessage->setVisible(fetching);
    }
    void StartAutoFetchTimer() override { window_.ATimer->start(); }
    void StopAutoFetchTimer() override { window_.ATimer->stop(); }
    void StartOnlineWatchdog(qint16 timeoutSeconds) override { window_.StartOnlineWatchdog(timeoutSeconds); }
    void StopOnlineWatchdog() override { window_.TTimer->stop(); }

private:
    frmStart& window_;
};

// The reporter of the main window, made on first use.
FetchProgress* MainStatusLine(frmStart& window)
{
    // The search is for a plain QObject because MainWindowProgress has no Q_OBJECT of its own; the
    // dynamic_cast then checks the type. WireProgram and BindFetchToMainWindow thus get the same
    // reporter for one window.
    QObject* made = window.findChild<QObject*>(QStringLiteral("linkStatusLine"), Qt::FindDirectChildrenOnly);
    if (auto* progress = dynamic_cast<MainWindowProgress*>(made))
        return progress;
    return new MainWindowProgress(window);
}

// The transfer monitor belongs to the main window and opens below it; the link writes into
// it for as long as the window lives.
void BindTransferMonitor(frmStart& window)
{
    auto* monitor = window.findChild<frmSend*>(QStringLiteral("frmSend"), Qt::FindDirectChildrenOnly);
    if (!monitor) {
        monitor = new frmSend(&window);
        // destroyed is emitted from the QObject destructor, when the frmSend part is already gone.
        // The LinkMonitor pointer is therefore converted beforehand and only compared, and the
        // global is cleared only if it still names this monitor.
        QObject::connect(monitor, &QObject::destroyed, [gone = static_cast<LinkMonitor*>(monitor)] {
            if (Link::TransferMonitor == gone)
                Link::TransferMonitor = nullptr;
        });
    }
    Link::TransferMonitor = monitor;
}

InstallationData ReadInstallationData()
{
    // table-type access to the first row; an empty table Daten is an error of the start-up
    jet::Recordset daten = Shell::MainDatabase.OpenTable(QStringLiteral("Daten"));
    if (daten.IsEOF())
        throw jet::Error::fromNumber(jet::kNoCurrentRecord);
    InstallationData d;
    // A missing or null value leaves the default of InstallationData in place instead of being
    // converted.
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
    Link::MaintenanceOnlineTimeout = s.MaintenanceOnlineTimeout;
    Link::AutoFuelOnlineTimeout = s.AutoFuelOnlineTimeout;
}

void CloseLinks()
{
    // The connections are closed while their controls are still loaded; unloading comes second.
    CloseAllConnections();
    UnloadLinkControls();
}

} // namespace

std::vector<StationRow> StationRowsFromDatabase()
{
    // LoadStations refills Shell::StationTable, which the loop then copies in order. Row n is
    // therefore entry n of the cache, the match on which Link::StationShortName relies.
    LoadStations(Shell::MainDatabase);
    std::vector<StationRow> rows;
    rows.reserve(Shell::StationTable.size());
    for (const StationTableEntry& s : Shell::StationTable)
        rows.push_back({s.Nr, s.SystemID, s.Schnittstelle, s.Modem, s.Aktiv});
    return rows;
}

void BindFetchToMainWindow(frmStart& window)
{
    FetchProgress* status = MainStatusLine(window);
    BindTransferMonitor(window);
    // The lambdas keep a bare pointer to the reporter. That holds because the reporter is a child
    // of the window whose Hooks and Steps store them.
    window.Hooks.fetchFuelData = [status] { FetchFuelData(Shell::MainDatabase, status); };
    window.Steps.applyAutoTime = [status](const QString& mode) {
        ApplyAutoTime(Shell::MainDatabase, mode, status);
    };
}

QString LocalDatabasePath(const QString& storedPath)
{
    return Paths::resolveIn(storedPath, Paths::folderOf(Shell::IniFilePath));
}

void WireProgram(frmStart& window)
{
    StartupSteps& steps = window.Steps;
    steps.login = [] { return LoginToWorkgroup(); };
    // Wrapped in a lambda so that the user is read when the step runs; at wiring time the login
    // has not run yet.
    steps.loggedInUser = [] { return Shell::LoggedInUser; };
    steps.openDatabase = [](const QString& path) { return OpenDatabaseWithRecovery(Shell::MainDatabase, LocalDatabasePath(path)); };
    steps.upgradeSchema = [] { UpgradeDatabaseSchema(Shell::MainDatabase); };
    steps.readInstallation = &ReadInstallationData;
    steps.checkDueDates = [] { return CheckDueDates(Shell::MainDatabase); };
    steps.applyLinkSettings = &ApplyLinkSettings;
    steps.buildInterfaceList = [] { BuildInterfaceList(true); };
    LinkProgress* status = MainStatusLine(window);
    steps.openAllConnections = [status] { OpenAllConnections(status); };

    MainWindowHooks& hooks = window.Hooks;
    hooks.onAbortRequested = &Link::RequestAbort;
    // A timeout only clears the flag that marks a reply as awaited; it closes no link.
    hooks.onReplyTimeout = [] { Link::AwaitingReply = false; };
    hooks.hasActiveStation = &HasActiveStation;
    hooks.loadGradeAndTankNames = [] { LoadGradeAndTankNames(Shell::MainDatabase); };
    hooks.closeAllLinks = &CloseLinks;
    // In connection mode 1 a link is open only for the one station being worked on, by the
    // maintenance window or by a fetch; closing every open link closes the watched one.
    hooks.closeWatchedLink = &CloseAllConnections;

    Link::LoadStationRows = &StationRowsFromDatabase;
    // the links are built in the order of the station cache, entry for entry
    Link::StationShortName = [](int entryIndex) {
        // The sign is tested before the cast, since -1 as size_t would be a huge index. With three
        // cached stations, 0 to 2 give a name and other indexes an empty text.
        return entryIndex >= 0 && size_t(entryIndex) < Shell::StationTable.size()
            ? Shell::StationTable[size_t(entryIndex)].KurzBezeichnung
            : QString();
    };
    BindFetchToMainWindow(window);

    window.SetWindowFactory(QStringLiteral("btnInfo"), [](frmStart& w) { return new frmInfo(&w); });
    window.SetWindowFactory(QStringLiteral("btnKonfig"), [](frmStart& w) { return new frmKonfig(&w); });
    RegisterFuellingList(window);
    Transactions::OpenFuellingExport = &ExportFuellingList;
    Transactions::OpenPrintDialog = &ShowListPrintDialog<frmTDruck>;
    RegisterMaintenanceWindow(window);
    Maintenance::OpenDatenabfrage = &OpenDatenabfrageWindow;
    Maintenance::OpenBetriebszeit = &OpenBetriebszeitWindow;
    RegisterStaffList(window);
    Transactions::OpenStaffChooser = &PickFromStaffList;
    RegisterFleetList(window);
    Transactions::OpenVehicleChooser = &PickFromVehicleList;
    RegisterTankList(window);
    Transactions::OpenForeignGradeChooser = &PickForeignGradeName;
    RegisterFuelReport(window);
    RegisterInvoiceRun(window);

    // whatever ends the program, the station links and the database are released first
    static int cleanup = 0;
    // A second WireProgram drops the registration of the first, so the release runs once and not
    // once per wiring; 0 means none registered yet.
    if (cleanup)
        Terminate::removeCleanup(cleanup);
    // The lock goes last so that it is held as long as the database is open. The lambda keeps no
    // pointer to the window, which may be gone by then.
    cleanup = Terminate::addCleanup([] {
        CloseLinks();
        Shell::MainDatabase.Close();
        Shell::DatabaseLock.release();
    });
}
