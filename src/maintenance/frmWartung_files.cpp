// The maintenance window's master-data files: writing the staff, vehicle and account files,
// sending them and the language and system files to the chosen station, and deleting the
// station's entries.
#include "maintenance/frmWartung.h"

#include "link/link_messages.h"
#include "link/link_monitor.h"
#include "link/link_state.h"
#include "link/station_records.h"
#include "link/transport.h"
#include "maintenance/file_transfer.h"
#include "maintenance/master_data_files.h"
#include "maintenance/station_replies.h"
#include "platform/Prompt.h"
#include "shell/BusyCursor.h"
#include "shell/ini_access.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

namespace {
const QString kSection = QStringLiteral("Quorvel");
const QString kNotLockedOrInUse =
    QStringLiteral("Station nicht gesperrt oder in Benutzung, Datei kann nicht geladen werden");
const QString kInUse = QStringLiteral("Station in Benutzung, Datei kann nicht geladen werden");
const QString kDeleteRefused = QStringLiteral("Station nicht gesperrt oder in Verwendung, Funktion nicht durchgeführt");

// The check ignores case and gates only the database part of a delete. DeleteStationEntries still
// sends the station command for other users.
bool IsAdministrator()
{
    const QString user = Shell::LoggedInUser.toUpper();
    return user == QLatin1String("KOVRA") || user == QLatin1String("ORBA");
}

// A question with No as its default button.
bool AskNoDefault(const QString& text)
{
    // Anything other than an explicit Yes counts as a refusal, and DeleteStationEntries relies on
    // that for each of its questions.
    return Prompt::ask(text, Prompt::Buttons::YesNo, Prompt::Icon::Question, Prompt::kTitle, 1)
           == Prompt::Answer::Yes;
}

// Looks the key up in the section kSection and falls back to the given name. For example,
// FleetFile without an entry yields Quorvel.Flt. Trimming keeps stray blanks in the ini entry out
// of the path.
QString FileNameSetting(const char* key, const char* fallback)
{
    return ReadIniPath(kSection, QString::fromLatin1(key), QString::fromLatin1(fallback)).trimmed();
}
} // namespace

void frmWartung::ConnectMasterDataButtons()
{
    // Buttons are bound by object name as text, so a name that no longer matches the form is not
    // caught when compiling.
    const auto on = [this](const char* name, void (frmWartung::*handler)()) { ConnectCommand(name, handler); };
    on("btnPersonal", &frmWartung::btnPersonal_Click);
    on("btnPersonalX", &frmWartung::btnPersonalX_Click);
    on("btnFuhrpark", &frmWartung::btnFuhrpark_Click);
    on("btnFuhrparkX", &frmWartung::btnFuhrparkX_Click);
    on("btnSprachen", &frmWartung::btnSprachen_Click);
    on("btnSprachenX", &frmWartung::btnSprachenX_Click);
    on("btnSystem", &frmWartung::btnSystem_Click);
    on("btnPreiseSenden", &frmWartung::btnPreiseSenden_Click);
    on("btnSortenSenden", &frmWartung::btnSortenSenden_Click);
    on("btnKMSyncro", &frmWartung::btnKMSyncro_Click);
    // The index is captured by value, so each handler keeps its own number: btnPreis_2 calls
    // btnPreis_Click(2) long after the loop has ended.
    for (int i = 0; i < 4; ++i) {
        ConnectCommand(button(QStringLiteral("btnPreis_%1").arg(i)), [this, i] { btnPreis_Click(i); });
        ConnectCommand(button(QStringLiteral("btnSorte_%1").arg(i)), [this, i] { btnSorte_Click(i); });
    }
    // Held as a replaceable function, not called directly. btnSystem_Click copes with an unset
    // function and takes an empty result, which is what Qt returns on cancel, as the user backing
    // out.
    ChooseSystemFile = [this](const QString& preset) {
        return QFileDialog::getOpenFileName(this, QString(), FileDialogStart(preset),
                                            QStringLiteral("Systemdateien (*.sys *.SYS);;Alle Dateien (*)"));
    };
}

// ---- The files ---------------------------------------------------------------------------

bool frmWartung::WriteFile(int kind, const QString& path)
{
    BusyCursor hourglass;
    // The kind is cast back without a range check, so callers must pass the value of a
    // MasterDataFile member, as the three Create methods do.
    const MasterDataFileResult result =
        WriteMasterDataFile(Shell::MainDatabase, static_cast<MasterDataFile>(kind), LocalFilePath(path));
    // The hourglass ends before a possible warning, so the message does not appear under a busy
    // cursor.
    hourglass.done();
    if (!result.written)
        Warn(result.warning);
    return result.written;
}

bool frmWartung::CreatePersonaldatei(const QString& path)
{
    return WriteFile(static_cast<int>(MasterDataFile::Personaldatei), path);
}

bool frmWartung::CreateFuhrparkdatei(const QString& path)
{
    return WriteFile(static_cast<int>(MasterDataFile::Fuhrparkdatei), path);
}

bool frmWartung::CreateKontenDatei(const QString& path)
{
    return WriteFile(static_cast<int>(MasterDataFile::Kontendatei), path);
}

// Expects the caller to have set Link::CommBusy and shown the status controls, and to run
// CloseTransfer afterwards. SendMasterDataFile, btnSprachen_Click and btnSystem_Click all keep
// that order.
void frmWartung::SendFile(const QString& path, bool pickedByUser)
{
    FileTransferHooks hooks;
    hooks.systemDataAnswered = [this] { SetLocked(false); };
    // The transfer runs inside a button handler, so without this hook the window could neither
    // repaint nor take input until the handler returned. Further clicks can therefore arrive in
    // the middle of a transfer.
    hooks.processEvents = [] { QApplication::processEvents(); };
    SendFileToStation(LocalFilePath(path.trimmed()), CommPtr, MessageLine(), hooks, pickedByUser);
}

void frmWartung::ShowMonitor()
{
    // Clearing first keeps the lines of an earlier exchange from showing up in the new one.
    Link::MonitorClear();
    Link::MonitorShowAt(MonitorPosition());
}

// ---- The usage checks --------------------------------------------------------------------

bool frmWartung::UsageAllowsTransfer(const QString& inUseWarning)
{
    const int usage = RequestUsage();
    // Only a usage of 0 lets the transfer go on. -1 ends it without a message from here, while
    // another value, say 1, shows the caller's warning, since the text differs by button.
    if (usage == -1)
        return false;
    if (usage != 0) {
        Warn(inUseWarning);
        return false;
    }
    return true;
}

bool frmWartung::AtmStatusAllowsDelete()
{
    // An empty refusal text is the permission, so the same string decides both the message and the
    // return value.
    const QString refusal = AtmDeleteRefusal(RequestBKUsage());
    if (!refusal.isEmpty())
        Warn(refusal);
    return refusal.isEmpty();
}

// ---- The buttons -------------------------------------------------------------------------

namespace {
// The closing step of a file or delete button.
void CloseTransfer(CommandSite& site, bool monitor)
{
    // Senders that use ShowMonitor pass true, even when nothing was sent in the end. The system
    // file and the deletes do not open the monitor and pass false.
    if (monitor)
        Link::MonitorHide();
    Link::CommBusy = false;
    site.ShowStatusControls(false);
}

// A delete command with its reply "1" reported; no X7 follows a delete.
void SendDelete(CommandSite& site, const QString& letters)
{
    // Both 0 and 1 are valid answers here, so a refusal arrives as a normal reply and is told
    // apart below by its code. The command gets twice the usual waiting time.
    const StationCommand command{
        .letters = letters, .accepted = QStringLiteral("01"), .timeoutMs = 2 * Link::WaitForResponse};
    if (SendStationFrame(site, command).code == '1')
        Warn(kDeleteRefused);
}
} // namespace

// Resolves the path, lets prepare write the file and question the station, and sends only when
// prepare returns true. A false from prepare must already have been explained to the user, because
// nothing is reported here.
void frmWartung::SendMasterDataFile(const char* key, const char* fallback,
                                    const std::function<bool(const QString&)>& prepare)
{
    // Leaving here skips CloseTransfer, which is right because this method has not yet set the
    // busy flag or shown anything.
    if (BeginStationCommand(*this, BusyAnswer::YesLeaves, true) != FrameEnd::Exchanged)
        return;
    const QString path = FileNameSetting(key, fallback);
    if (prepare(path)) {
        ShowStatusControls(true);
        lblMessage->clear();
        ShowMonitor();
        Link::CommBusy = true;
        SendFile(path);
    }
    // Runs after a refusal as well, because prepare may have shown the status controls before it
    // returned false.
    CloseTransfer(*this, true);
}

void frmWartung::btnPersonal_Click()
{
    // the file is written before the station is asked, so it is new even when the send is refused
    SendMasterDataFile("PersonellFile", "Quorvel.Per", [this](const QString& path) {
        if (!CreatePersonaldatei(path))
            return false;
        ShowStatusControls(true);
        return UsageAllowsTransfer(kInUse);
    });
}

void frmWartung::btnFuhrpark_Click()
{
    // Both modes use the same FleetFile path. In mode "ATM" it receives the account file instead
    // of the fleet file, and the permission comes from RequestBKUsage instead of the general usage
    // query.
    SendMasterDataFile("FleetFile", "Quorvel.Flt", [this](const QString& path) {
        if (!Shell::IsAtm()) {
            if (!CreateFuhrparkdatei(path))
                return false;
            ShowStatusControls(true);
            return UsageAllowsTransfer(kNotLockedOrInUse);
        }
        if (!CreateKontenDatei(path))
            return false;
        ShowStatusControls(true);
        const QString refusal = AtmTransferRefusal(RequestBKUsage());
        if (!refusal.isEmpty())
            Warn(refusal);
        return refusal.isEmpty();
    });
}

void frmWartung::btnSprachen_Click()
{
    if (BeginStationCommand(*this, BusyAnswer::YesLeaves, true) != FrameEnd::Exchanged)
        return;
    // no usage query: the station refuses each line itself while it is in use
    const QString path = FileNameSetting("SystemStringFile", "Quorvel.spr");
    ShowStatusControls(true);
    ShowMonitor();
    Link::CommBusy = true;
    // The language file is sent as it lies on disk; unlike staff and fleet, it is not written from
    // the database first.
    SendFile(path);
    CloseTransfer(*this, true);
}

void frmWartung::btnSystem_Click()
{
    // one system file per station: the number of the station chosen, listed or not
    const EntryStation chosen =
        lstSysteme->currentIndex() < 0 ? EntryStation{} : StationNumberOfEntry(lstSysteme->currentText());
    QString name = FileNameSetting("SystemFile", "Quorvel.sys");
    bool pickedByUser = false;
    // Without a station number the plain SystemFile name is sent and neither the file picker nor
    // the existence check below applies.
    if (chosen.kind == EntryNumber::Found) {
        name = StationSystemFileName(name, chosen.nr);
        if (!QFileInfo::exists(LocalFilePath(name))) {
            const QString picked = ChooseSystemFile ? ChooseSystemFile(LocalFilePath(name)) : QString();
            if (picked.isEmpty())
                return;
            name = picked;
            // The flag travels through SendFile to SendFileToStation, so the transfer can tell a
            // hand-picked file from the station's own.
            pickedByUser = true;
        }
        // Tested again because the name may by now be the picked one, which did not go through the
        // first test.
        if (!QFileInfo::exists(LocalFilePath(name))) {
            Warn(QStringLiteral("Die Systemdatei ") + name + QStringLiteral(" kann nicht gefunden werden"));
            return;
        }
    }
    // The file is settled before the station is addressed, so a cancelled choice or a missing file
    // can simply return with nothing to undo.
    if (BeginStationCommand(*this, BusyAnswer::YesLeaves) != FrameEnd::Exchanged)
        return;
    ShowStatusControls(true);
    lblMessage->clear();
    Link::CommBusy = true;
    SendFile(name, pickedByUser);
    CloseTransfer(*this, false);
    // Cleared once more after closing, so text put in the label during the transfer does not stay
    // behind.
    lblMessage->clear();
}

// All questions come before the station is addressed. An empty table name limits the delete to the
// station. A No to either database question drops only the table, and the station delete goes on.
void frmWartung::DeleteStationEntries(const QString& question, const QString& letters, const QString& table,
                                      const std::function<bool()>& allowed)
{
    if (!AskNoDefault(question))
        return;
    // the table goes only when an administrator confirms it twice
    const bool alsoDatabase = !table.isEmpty() && IsAdministrator()
                              && AskNoDefault(QStringLiteral("Auch Datenbank löschen?"))
                              && AskNoDefault(QStringLiteral("Datenbank löschen bestätigen"));
    if (BeginStationCommand(*this, BusyAnswer::YesLeaves) != FrameEnd::Exchanged)
        return;
    ShowStatusControls(true);
    // A refusal here protects the database too: the table is deleted only inside this branch, even
    // if the administrator has confirmed it twice.
    if (allowed()) {
        ShowStatusControls(true);
        lblMessage->clear();
        Link::CommBusy = true;
        SendDelete(*this, letters);
        // whatever the station answered: the administrator asked for the table
        if (alsoDatabase) {
            // The result is an error text, and an empty one means there is nothing to report.
            const QString error = DeleteAllMasterData(Shell::MainDatabase, table);
            if (!error.isEmpty())
                Warn(error);
        }
    }
    CloseTransfer(*this, false);
}

void frmWartung::btnPersonalX_Click()
{
    DeleteStationEntries(QStringLiteral("Personal löschen?"), QStringLiteral("X3"), QStringLiteral("Personal"),
                         [this] { return UsageAllowsTransfer(kInUse); });
}

void frmWartung::btnFuhrparkX_Click()
{
    // The command and the table are the same in both modes; only the check that allows the delete
    // depends on the mode.
    DeleteStationEntries(QStringLiteral("Fuhrpark löschen?"), QStringLiteral("X4"), QStringLiteral("Fuhrpark"), [this] {
        return Shell::IsAtm() ? AtmStatusAllowsDelete() : UsageAllowsTransfer(kNotLockedOrInUse);
    });
}

void frmWartung::btnSprachenX_Click()
{
    // The empty table name keeps the database questions from appearing, so language entries are
    // removed only in the station.
    DeleteStationEntries(QStringLiteral("Spracheinträge löschen?"), QStringLiteral("X5"), QString(), [this] {
        return Shell::IsAtm() ? AtmStatusAllowsDelete() : UsageAllowsTransfer(kNotLockedOrInUse);
    });
}
