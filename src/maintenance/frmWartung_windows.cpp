// The buttons of the maintenance window that open other windows for the chosen station.
#include "maintenance/frmWartung.h"

#include "admin/frmSysKonfiguration.h"
#include "link/link_state.h"
#include "link/station_records.h"
#include "platform/Prompt.h"
#include "service/frmJournal.h"
#include "service/frmProtokoll.h"
#include "service/service_windows.h"
#include "shell/frmStart.h"
#include "shell/help_topics.h"
#include "shell/ini_access.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

void frmWartung::ConnectWindowOpeners()
{
    const auto on = [this](const char* name, void (frmWartung::*handler)()) {
        QPushButton* b = button(QString::fromUtf8(name));
        disconnect(b, &QPushButton::clicked, this, nullptr);
        connect(b, &QPushButton::clicked, this, handler);
    };
    on("btnProtokoll", &frmWartung::btnProtokoll_Click);
    on("btnSwitches", &frmWartung::btnSwitches_Click);
    on("btnSysConfig", &frmWartung::btnSysConfig_Click);
    on("btnViewJournal", &frmWartung::btnViewJournal_Click);
    on("btnViewATMJournal", &frmWartung::btnViewATMJournal_Click);
    ChooseCardJournalFile = [this](const QString& folder) {
        return QFileDialog::getOpenFileName(this, QStringLiteral("BK Journaldatei"), FileDialogStart(folder),
                                            QStringLiteral("Journaldatei (*.jnl)"));
    };
}

void frmWartung::btnProtokoll_Click()
{
    // the window is fixed to the station chosen now; it handles its link itself
    if (!GetCommportToUse())
        return;
    hide();
    if (start_ && start_->TTimer)
        start_->TTimer->stop();
    ShowProtocolWindow(this, CommPtr);
    if (Shell::LinkSetup.ConnectionMode > 0 && start_)
        start_->StartOnlineWatchdog(Link::MaintenanceOnlineTimeout);
}

void frmWartung::btnSwitches_Click()
{
    // the relay names of the station the opener has just resolved
    OpenServiceWindow(
        [this](QWidget* window, int commPtr) {
            const int station = GetStationIndexFromList();
            const QString names = station >= 0 ? Shell::StationTable[size_t(station)].Schalter.trimmed() : QString();
            OpenSchalterWindow(window, commPtr, names);
        },
        QStringLiteral("Schalter"));
}

void frmWartung::btnSysConfig_Click()
{
    frmSysKonfiguration dialog(this);
    CenterAndShowForm(&dialog, true);
    QApplication::processEvents();
}

void frmWartung::btnViewJournal_Click()
{
    // the names stay empty where the station, a tank or a grade is not found; that was said
    GetPreisUndSorte();
    ShowJournalViewer(this, {GradeNames[0], GradeNames[1], GradeNames[2], GradeNames[3]});
}

void frmWartung::btnViewATMJournal_Click()
{
    // where the card journal's fetch writes its files
    const QString folder = LocalFilePath(ReadIniPath(QStringLiteral("Quorvel"), QStringLiteral("JrnlDirectory"), QString()));
    const QString chosen = ChooseCardJournalFile ? ChooseCardJournalFile(folder) : QString();
    if (chosen.isEmpty() || chosen.contains(QLatin1Char('*')))
        return;
    if (!QFileInfo(chosen).isFile()) {
        Prompt::message(QStringLiteral("Datei nicht gefunden"), Prompt::Icon::Warning);
        return;
    }
    OpenUrl(QUrl::fromLocalFile(QFileInfo(chosen).absoluteFilePath()));
}
