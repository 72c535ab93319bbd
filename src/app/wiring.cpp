#include "app/wiring.h"

#include "admin/frmKonfig.h"
#include "link/fuel_fetch.h"
#include "link/link_progress.h"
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

#include <QLabel>

namespace {

// The main window's status line as the station link reports into it; owned by the window.
class StatusLineProgress : public QObject, public LinkProgress {
public:
    StatusLineProgress(QLabel* label, QObject* owner) : QObject(owner), label_(label)
    {
        setObjectName(QStringLiteral("linkStatusLine"));
    }
    void SetStatus(const QString& text) override { label_->setText(text); }
    void ShowStatus(bool visible) override { label_->setVisible(visible); }

private:
    QLabel* label_;
};

// The reporter of the main window's status line, made on first use.
LinkProgress* MainStatusLine(frmStart& window)
{
    QObject* made = window.findChild<QObject*>(QStringLiteral("linkStatusLine"), Qt::FindDirectChildrenOnly);
    if (auto* progress = dynamic_cast<StatusLineProgress*>(made))
        return progress;
    return new StatusLineProgress(window.lblMessage, &window);
}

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
    LoadStations(Shell::MainDatabase);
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

void BindFetchToMainWindow(frmStart& window)
{
    LinkProgress* status = MainStatusLine(window);
    Link::FetchUi = FetchWindow{&window, window.ATimer, window.TTimer, window.pnlMain, window.pnlMessage, status};
    window.Hooks.fetchFuelData = [status](QLabel*) { FetchFuelData(status); };
    window.Steps.applyAutoTime = [status](const QString& mode, QLabel*) { ApplyAutoTime(mode, status); };
}

QString LocalDatabasePath(const QString& storedPath)
{
    return Paths::toLocal(storedPath, Paths::folderOf(Shell::IniFilePath));
}

void WireProgram(frmStart& window)
{
    StartupSteps& steps = window.Steps;
    steps.login = [] { return LoginToWorkgroup(); };
    steps.loggedInUser = [] { return Shell::LoggedInUser; };
    steps.openDatabase = [](const QString& path) { return OpenDatabaseWithRecovery(Shell::MainDatabase, LocalDatabasePath(path)); };
    steps.upgradeSchema = [] { UpgradeDatabaseSchema(Shell::MainDatabase); };
    steps.readInstallation = &ReadInstallationData;
    steps.checkDueDates = [] { return CheckDueDates(Shell::MainDatabase); };
    steps.applyLinkSettings = &ApplyLinkSettings;
    steps.buildInterfaceList = [] { BuildInterfaceList(true); };
    LinkProgress* status = MainStatusLine(window);
    // the start-up hands in the main window's status line, which is this reporter's label
    steps.openAllConnections = [status](QLabel*) { OpenAllConnections(status); };

    MainWindowHooks& hooks = window.Hooks;
    hooks.onAbortRequested = &Link::RequestAbort;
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
        return entryIndex >= 0 && size_t(entryIndex) < Shell::StationTable.size()
            ? Shell::StationTable[size_t(entryIndex)].KurzBezeichnung
            : QString();
    };
    BindFetchToMainWindow(window);

    window.SetWindowFactory(QStringLiteral("btnInfo"), [](frmStart& w) { return new frmInfo(&w); });
    window.SetWindowFactory(QStringLiteral("btnKonfig"), [](frmStart& w) { return new frmKonfig(&w); });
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
