/*
 * Drives the maintenance window: it chooses a station, opens and closes its link, and sends it
 * operating, query, clock and logo commands. A handler fills a StationCommand and passes it to
 * Exchange, with a callback that evaluates the reply and, where needed, one that prepares fields
 * or letters first. The handlers share CommPtr, the interface entry GetCommportToUse found for the
 * chosen station, and StationLocked, which lock, unlock and reset replies change through
 * SetLocked. Closing the window offers to unlock a locked station before the link may be closed.
 * At the end the window is registered with the main window, whose watchdog hook it takes over
 * while it exists.
 */
#include "maintenance/frmWartung.h"

#include "link/link_monitor.h"
#include "link/link_progress.h"
#include "link/link_state.h"
#include "link/station_links.h"
#include "link/station_port.h"
#include "maintenance/maintenance_state.h"
#include "maintenance/pump_grades.h"
#include "maintenance/station_replies.h"
#include "platform/Calendar.h"
#include "platform/JetError.h"
#include "platform/Prompt.h"
#include "service/service_windows.h"
#include "shell/EditDialog.h"
#include "shell/caches.h"
#include "shell/conversions.h"
#include "shell/exchange_guard.h"
#include "shell/frmStart.h"
#include "shell/help_topics.h"
#include "shell/ini_access.h"
#include "shell/input_checks.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTabBar>
#include <QTime>
#include <QTimer>

namespace {
const QString kWrongId = QStringLiteral("Falsche ID von Station empfangen, Funktion nicht ausgeführt");
constexpr int kHelpContext = 7000;

// The reply letters of a reset: the codes 64 to 95, which carry the hardware faults in their
// low five bits, a blank between "P" and "Q", and "0".
QString ResetLetters()
{
    QString letters;
    for (int code = 64; code <= 95; ++code) {
        letters += QChar(code);
        if (code == 80)
            letters += QLatin1Char(' ');
    }
    return letters + QLatin1Char('0');
}

// A field is left for another control of the window, not for a message box or another window.
bool LeavesField(const QFocusEvent* event, const QWidget* window)
{
    // Switching to another program or opening a popup also takes the focus, but the user has not
    // finished with the field, so its check must wait.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return false;
    // A message box raised by a check takes the focus itself. Without this test that loss of focus
    // would start the check again and raise another box. The window may be the modal widget
    // itself, which still counts as leaving the field.
    const QWidget* modal = QApplication::activeModalWidget();
    return !modal || modal == window;
}
} // namespace

// The message line as the link reports into it.
class frmWartung::MessageProgress : public LinkProgress {
public:
    explicit MessageProgress(QLabel* label) : label_(label) {}
    void SetStatus(const QString& text) override { label_->setText(text); }
    void ShowStatus(bool visible) override { label_->setVisible(visible); }

private:
    // Borrowed: the label is not deleted here and has to outlive the reports.
    QLabel* label_;
};

frmWartung::frmWartung(frmStart* start, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint),
      start_(start)
{
    setObjectName(QStringLiteral("frmWartung"));
    if (start_)
        setWindowIcon(start_->windowIcon());
    BuildLayout();
    ApplyGlobalFont(this);
    // Needs lblMessage, so it has to follow BuildLayout. It is created without a parent, and the
    // destructor deletes it.
    messageProgress_ = new MessageProgress(lblMessage);
    // Arms the lock question that Form_Activate asks once.
    FirstActivation = true;
    ApplyModeAndUser();
    CreateWindowContent();
    cmbJrnlRange->addItems({QStringLiteral("10-Tage"), QStringLiteral("30-Tage"), QStringLiteral("60-Tage"),
                            QStringLiteral("90-Tage"), QStringLiteral("Gesamt")});
    cmbJrnlRange->setCurrentIndex(0);
    BKJournalFetched.clear();
}

frmWartung::~frmWartung()
{
    delete messageProgress_;
}

QPushButton* frmWartung::button(const QString& name) const
{
    // Gives null for a name that is not registered. The callers in this class use the result
    // directly, so a button renamed in the layout has to be renamed there too.
    const auto it = buttons_.find(name);
    return it == buttons_.end() ? nullptr : it->second;
}

void frmWartung::ApplyModeAndUser()
{
    // Looks widgets up by object name among the children, so BuildLayout must have run, and the
    // names below must match the ones given there.
    const auto widget = [this](const char* name) { return findChild<QWidget*>(QString::fromUtf8(name)); };
    if (Shell::IsAtm()) {
        widget("btnPersonal")->setEnabled(false);
        widget("btnPersonalX")->setEnabled(false);
        for (const char* name : {"txtLogo", "lblLogo", "btnLogoLesen", "btnKMSyncro"})
            widget(name)->hide();
        // The same button serves two purposes: btnLogo_Click tests IsAtm again and then opens the
        // receipt window instead of sending the logo text.
        QPushButton* logo = button(QStringLiteral("btnLogo"));
        logo->setText(QStringLiteral("&Belegdruck"));
        logo->setFixedWidth(button(QStringLiteral("btnReset"))->sizeHint().width());
        logo->setToolTip(QStringLiteral("Logos und Belegnummern verwalten"));
        widget("btnBetriebszeit")->show();
        widget("btnATMReset")->show();
        for (const char* name : {"lblJournalBK", "btnCalcSectorBK", "txtZeigerBK", "btnJPtrLesenBK", "btnJPtrWriteBK",
                                 "btnATMGetJournal", "btnATMClear", "btnATMCount", "btnViewATMJournal",
                                 "btnBKTagessumme", "lblBKKasseLabel", "lblBKLokalLabel"})
            widget(name)->setEnabled(true);
        widget("lblJrnlPID")->hide();
        widget("txtJrnlPID")->hide();
    }
    // The station journals are the service user's; every other administrator keeps the
    // maintenance and repair tabs, each showing its own panel.
    if (Shell::LoggedInUser.toUpper() != QLatin1String("ORBA"))
        TabStrip1->removeTab(1);
    TabStrip1->setCurrentIndex(0);
    // Called directly, because the tab bar sends no change signal when index 0 was current
    // already, and the panels would then not be matched to the tab.
    TabStrip1_Click();
}

void frmWartung::CreateWindowContent()
{
    setWindowTitle(QStringLiteral("Quorvel 3-Wartung"));
    try {
        LoadStations(Shell::MainDatabase);
        {
            // Clearing and filling the list changes its current index. With signals held back,
            // lstSysteme_Click cannot store such a passing index over the remembered one.
            const QSignalBlocker quiet(lstSysteme);
            lstSysteme->clear();
            for (const StationTableEntry& s : Shell::StationTable)
                if (s.Aktiv)
                    lstSysteme->addItem(StationListEntry(s.Nr, s.SystemID, s.Bezeichnung));
            // The remembered position counts active stations in list order. If it no longer fits,
            // the first station is taken, and an empty list has no selection: position 5 in a list
            // of three becomes 0.
            const int index = Maintenance::WartungStationIndex;
            if (index >= 0 && index < lstSysteme->count())
                lstSysteme->setCurrentIndex(index);
            else if (lstSysteme->count() > 0)
                lstSysteme->setCurrentIndex(0);
            else
                lstSysteme->setCurrentIndex(-1);
        }
        // Stores the index finally chosen, since the signals were blocked while it was set.
        if (lstSysteme->currentIndex() >= 0)
            lstSysteme_Click();
        if (Shell::LinkSetup.ConnectionMode == 0)
            btnVX->setEnabled(false);
        // Shows a link that is open already but opens none. Links are numbered from 1 and CommPtr
        // from 0, hence the + 1.
        if (GetCommportToUse()) {
            const StationPort* port = Link::LinkPort(CommPtr + 1);
            if (port && port->isOpen())
                lblVerbindung->show();
        }
    } catch (const jet::Error& e) {
        Warn(QStringLiteral("Fehler beim Laden des Fensters, Code: ") + e.description());
    }
}

bool frmWartung::GetCommportToUse()
{
    // Reset first, so that after any failure below CommPtr is negative and the methods that test
    // it leave the link alone.
    CommPtr = -1;
    if (lstSysteme->currentIndex() < 0) {
        Warn(QStringLiteral("Kein gültige Station"));
        return false;
    }
    const EntryStation chosen = StationNumberOfEntry(lstSysteme->currentText());
    if (chosen.kind == EntryNumber::TooShort) {
        Warn(QStringLiteral("Keine gültige Station gewählt"));
        return false;
    }
    if (chosen.kind == EntryNumber::Found) {
        // The first entry with this station number wins.
        for (size_t i = 0; i < Link::InterfaceTable.size(); ++i) {
            if (Link::InterfaceTable[i].Nr == chosen.nr) {
                CommPtr = static_cast<int>(i);
                return true;
            }
        }
    }
    Warn(QStringLiteral("Schnittstellenangaben ungültig"));
    return false;
}

int frmWartung::GetStationIndexFromList()
{
    const EntryStation chosen = lstSysteme->currentIndex() < 0 ? EntryStation{}
                                                                : StationNumberOfEntry(lstSysteme->currentText());
    if (chosen.kind == EntryNumber::TooShort) {
        Warn(QStringLiteral("Keine gültige Station gewählt"));
        return -1;
    }
    int found = -1;
    if (chosen.kind == EntryNumber::Found)
        for (size_t i = 0; i < Shell::StationTable.size(); ++i)
            if (Shell::StationTable[i].Nr == chosen.nr)
                found = static_cast<int>(i);
    // This is an index into Shell::StationTable and must not be mixed up with CommPtr, which
    // counts in InterfaceTable. The loop does not stop at a match, so of two entries with the same
    // number the last one wins. A station that is not found gives -1 without a message from here.
    return found;
}

bool frmWartung::CheckConnection(LinkProgress* messageLine)
{
    if (CommPtr < 0)
        return false;
    const StationPort* port = Link::LinkPort(CommPtr + 1);
    // An open port is used as it is; a closed one is opened now. If that fails, the connection
    // label goes as well, so it does not claim a link.
    if (!(port && port->isOpen()) && !OpenConnection(CommPtr, messageLine)) {
        lblVerbindung->hide();
        return false;
    }
    lblVerbindung->show();
    // Runs after each successful check, including one that found the link open, so the watchdog is
    // started anew with the maintenance timeout.
    if (Shell::LinkSetup.ConnectionMode > 0 && start_)
        start_->StartOnlineWatchdog(Link::MaintenanceOnlineTimeout);
    return true;
}

LinkProgress* frmWartung::MessageLine()
{
    return messageProgress_;
}

void frmWartung::ShowStatusControls(bool visible)
{
    // The abort button and the message line appear and vanish together.
    btnAbbrechen->setVisible(visible);
    lblMessage->setVisible(visible);
}

QPoint frmWartung::MonitorPosition() const
{
    return pos();
}

CommandOutcome frmWartung::Exchange(const StationCommand& command,
                                    const std::function<void(const CommandOutcome&)>& onReply,
                                    const std::function<bool(QString& letters)>& prepare)
{
    return RunStationCommand(*this, command, onReply, prepare);
}

void frmWartung::ConnectCommand(QPushButton* b, std::function<void()> handler)
{
    // Drops an earlier handler of this button first; otherwise one click would run both the old
    // and the new one.
    disconnect(b, &QPushButton::clicked, this, nullptr);
    connect(b, &QPushButton::clicked, this, [this, handler = std::move(handler)] {
        // "Schließen" meanwhile waits for the handler's end; the window is never closed under it
        const ExchangeGuard guard(this);
        handler();
    });
}

void frmWartung::ConnectCommand(const char* name, void (frmWartung::*handler)())
{
    // The member function is wrapped in a lambda, so this form gets the same guard and the same
    // replacement of an earlier handler.
    ConnectCommand(button(QString::fromUtf8(name)), [this, handler] { (this->*handler)(); });
}

void frmWartung::CloseWatchedLink()
{
    // CommPtr keeps its value after the close, so CheckConnection can open the same link again
    // later.
    if (CommPtr >= 0)
        CloseConnection(CommPtr);
    lblVerbindung->hide();
}

// ---- Window events ---------------------------------------------------------------------

bool frmWartung::event(QEvent* event)
{
    // The base class finishes the activation first, because Form_Activate may open a question and
    // send a command before it returns.
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate)
        Form_Activate();
    return handled;
}

void frmWartung::Form_Activate()
{
    if (TabStrip1->isEnabled() && TabStrip1->isVisible())
        TabStrip1->setFocus();
    if (!FirstActivation)
        return;
    // Cleared before the question is asked: closing the message box activates the window again,
    // and a flag still set would bring up the question a second time.
    FirstActivation = false;
    if (!StationLocked && Prompt::askYesNo(QStringLiteral("Station sperren?")))
        btnSperren_Click();
}

void frmWartung::lstSysteme_Click()
{
    // Kept outside the window, so the next maintenance window starts on the same station.
    Maintenance::WartungStationIndex = lstSysteme->currentIndex();
}

void frmWartung::TabStrip1_Click()
{
    // The panel hangs on the tab as its data and not on the index, so removing a tab does not
    // shift the others. With index -1 no panel matches and all three are hidden.
    const int index = TabStrip1->currentIndex();
    QWidget* shown = index >= 0 ? TabStrip1->tabData(index).value<QWidget*>() : nullptr;
    for (QWidget* panel : {static_cast<QWidget*>(pnlA), static_cast<QWidget*>(pnlC), static_cast<QWidget*>(pnlB)})
        panel->setVisible(panel == shown);
    if (TabStrip1->isEnabled() && TabStrip1->isVisible())
        TabStrip1->setFocus();
}

void frmWartung::Timer1_Timer()
{
    // one start, one tick
    Timer1->stop();
}

void frmWartung::btnQuit_Click()
{
    close();
}

void frmWartung::btnVerbindung_Click()
{
    if (GetCommportToUse())
        CheckConnection(messageProgress_);
}

void frmWartung::btnVX_Click()
{
    if (CommPtr >= 0)
        CloseConnection(CommPtr);
    lblVerbindung->hide();
}

void frmWartung::btnAbbrechen_Click()
{
    Link::RequestAbort();
}

void frmWartung::btnHelp_Click()
{
    ShowHelpTopic(this, kHelpContext);
}

void frmWartung::closeEvent(QCloseEvent* event)
{
    // Set before anything else runs, since the unlock question and its exchange can let another
    // close request in. That second one is accepted without repeating the steps.
    if (!unloaded_) {
        unloaded_ = true;
        // Must precede Unload: unlocking needs the link, which Unload closes in connection mode 1.
        QueryUnload();
        Unload();
    }
    // The close goes ahead even if the station could not be unlocked; QueryUnload has then shown a
    // warning.
    event->accept();
}

void frmWartung::QueryUnload()
{
    if (!StationLocked || !Prompt::askYesNo(QStringLiteral("Station entsperren?")))
        return;
    // The exchange has ended when this returns, so StationLocked then tells whether the unlock
    // succeeded.
    btnEntsperren_Click();
    if (StationLocked)
        Warn(QStringLiteral("Station wurde nicht entsperrt"));
}

void frmWartung::Unload()
{
    if (start_)
        start_->TTimer->stop();
    // In the other connection modes the link stays open after the window has gone.
    if (Shell::LinkSetup.ConnectionMode == 1) {
        if (CommPtr >= 0)
            CloseConnection(CommPtr);
        lblVerbindung->hide();
    }
    // the main window comes back with its buttons when this window has gone (the hand-over)
    IniWrites ini;
    ini.add(SaveFormParameters(this, QStringLiteral("Wartung"), true));
}

// ---- Operating commands ----------------------------------------------------------------

void frmWartung::SetLocked(bool locked)
{
    // Flag and label change together here. The flag decides on the lock question at activation and
    // on the unlock question at closing.
    StationLocked = locked;
    lblGesperrt->setVisible(locked);
}

namespace {
// The replies of lock and unlock that are no success: each says why.
void WarnLockReply(qint16 code)
{
    // "0" needs no message, and neither does 0, a failure the link has already reported.
    if (code == '1')
        Warn(QStringLiteral("Station in Verwendung, Sperre nicht möglich"));
    else if (code == '2')
        Warn(QStringLiteral("Station bereits gesperrt"));
    else if (code == 'I')
        Warn(kWrongId);
}

StationCommand LockCommand(const QString& letters)
{
    StationCommand c;
    c.letters = letters;
    // "I" is accepted as a reply so that WarnLockReply can name the wrong station ID.
    c.accepted = QStringLiteral("012I");
    c.monitor = true;
    return c;
}
} // namespace

void frmWartung::btnSperren_Click()
{
    Exchange(LockCommand(QStringLiteral("X1")), [this](const CommandOutcome& o) {
        WarnLockReply(o.code);
        // "already locked" is locked all the same
        if (o.code == '0' || o.code == '2')
            SetLocked(true);
    });
}

void frmWartung::btnEntsperren_Click()
{
    Exchange(LockCommand(QStringLiteral("X2")), [this](const CommandOutcome& o) {
        WarnLockReply(o.code);
        // Any other reply keeps the station marked as locked, so closing the window still offers
        // to unlock it.
        if (o.code == '0')
            SetLocked(false);
    });
}

void frmWartung::btnReset_Click()
{
    StationCommand c;
    c.letters = QStringLiteral("X0");
    c.accepted = ResetLetters();
    // A reset gets twice the normal waiting time for its answer.
    c.timeoutMs = 2 * Link::WaitForResponse;
    c.monitor = true;
    Exchange(c, [this](const CommandOutcome& o) {
        for (const QString& fault : ResetFaultMessages(o.code))
            Warn(fault);
        // a reset leaves the station unlocked, whether its answer came through or not
        SetLocked(false);
    });
}

void frmWartung::btnLeeren_Click()
{
    // Cleared here because the command itself leaves the flag alone (clearAbort is false in
    // ClearStationTankungen).
    Link::AbortRequested = false;
    if (Prompt::ask(QStringLiteral("Tankungen im Gerät entfernen?"), Prompt::Buttons::YesNo, Prompt::Icon::Question,
                    Prompt::kTitle, 1)
        != Prompt::Answer::Yes)
        return;
    ClearStationTankungen();
}

void frmWartung::ClearStationTankungen()
{
    StationCommand c;
    c.letters = QStringLiteral("I");
    c.accepted = QStringLiteral("01");
    c.timeoutMs = Link::WaitForLongResponse;
    c.monitor = true;
    c.busy = BusyAnswer::NoLeaves;
    // An abort requested before this call stays in force. A caller that wants a fresh start clears
    // the flag itself, as btnLeeren_Click does.
    c.clearAbort = false;
    Exchange(c, [this](const CommandOutcome& o) {
        // The count shown goes to zero after "0" alone; after a refusal or a failure the old
        // number stays, as the fuellings may still be in the station.
        if (o.code == '1')
            Warn(QStringLiteral("Die Station ist nicht gesperrt oder derzeit in Verwendung, Funktion nicht möglich"));
        else if (o.code == '0')
            lblTankzahl->setText(QStringLiteral("00000"));
    });
}

void frmWartung::btnManuell_Click()
{
    StationCommand c;
    c.letters = QStringLiteral("XB1");
    c.accepted = QStringLiteral("012");
    c.monitor = true;
    // Success shows nothing; just the two refusals have a message.
    Exchange(c, [](const CommandOutcome& o) {
        if (o.code == '1')
            Warn(QStringLiteral("Station in Verwendung, Betriebsart ändern nicht möglich"));
        else if (o.code == '2')
            Warn(QStringLiteral("Station ist für Betriebsartsänderung nicht eingerichtet"));
    });
}

void frmWartung::btnAutomat_Click()
{
    StationCommand c;
    c.letters = QStringLiteral("XB0");
    c.accepted = QStringLiteral("012");
    c.monitor = true;
    Exchange(c, [](const CommandOutcome& o) {
        if (o.code == '1')
            Warn(QStringLiteral("Station nicht gesperrt oder in Verwendung, Betriebsart ändern nicht möglich"));
        else if (o.code == '2')
            Warn(QStringLiteral("Station ist für Betriebsartsänderung nicht eingerichtet"));
    });
}

void frmWartung::btnSummeL_Click(int index)
{
    StationCommand c;
    c.letters = ResetTotalLetters(index);
    c.accepted = QStringLiteral("01");
    Exchange(c, [](const CommandOutcome& o) {
        if (o.code == '1')
            Warn(QStringLiteral("Station in Verwendung, Funktion nicht durchgeführt"));
    });
}

void frmWartung::btnGSumme_Click(int index)
{
    // Indexes 0 to 3 show their total in lblGSumme, higher ones in lblTSumme. Both callbacks below
    // use this one label, so the one cleared is also the one filled.
    QLabel* total = index < 4 ? lblGSumme : lblTSumme;
    StationCommand c;
    c.letters = ReadTotalLetters(index);
    c.lineEnd = kCrLf;
    c.routine = ReplyRoutine::RequestData;
    c.minLength = 20;
    c.busy = BusyAnswer::HideStatus;
    Exchange(
        c,
        [total](const CommandOutcome& o) {
            if (o.data.startsWith(QLatin1Char('0')))
                total->setText(PumpTotalText(o.data));
        },
        [total](QString&) {
            // Emptied before the request, so after a refusal or failure no total of an earlier
            // query stands there as if it were the answer.
            total->clear();
            return true;
        });
}

namespace {
const QString kEraseQuestion = QStringLiteral("Wollen Sie wirklich den gesamten Speicher des Geräts löschen?");
}

void frmWartung::EraseStorage(const QString& letters)
{
    if (!Prompt::askYesNo(kEraseQuestion))
        return;
    StationCommand c;
    c.letters = letters;
    c.accepted = QStringLiteral("01");
    // A full minute, since erasing the whole memory may keep the station from answering for long.
    c.timeoutMs = 60000;
    Exchange(c, [](const CommandOutcome& o) {
        if (o.code == '1')
            Warn(QStringLiteral("Station nicht gesperrt oder in Verwendung, Funktion nicht durchgeführt"));
    });
}

void frmWartung::btnELoeschen_Click()
{
    EraseStorage(QStringLiteral("X600001FFF00000000"));
}

void frmWartung::btnESLoeschen_Click()
{
    // the same, keeping the station's system data
    EraseStorage(QStringLiteral("X600021FFF00000000"));
}

void frmWartung::btnBKTagessumme_Click()
{
    QPushButton* self = button(QStringLiteral("btnBKTagessumme"));
    QPushButton* dayEnd = button(QStringLiteral("btnTagesende"));
    StationCommand c;
    c.letters = QStringLiteral("U3");
    c.routine = ReplyRoutine::RequestData;
    c.minLength = 31;
    c.monitor = true;
    // the abort flag is cleared only once the command is sure to run
    c.clearAbort = false;
    const CommandOutcome outcome = Exchange(
        c,
        [this, dayEnd](const CommandOutcome& o) {
            // Empty means that the exchange failed. A refusal letter is not empty and leaves at
            // the next test without a message.
            if (o.data.isEmpty()) {
                Warn(QStringLiteral("Fehler beim Übertragen der Daten; Kein Resultat"));
                return;
            }
            if (!o.data.startsWith(QLatin1Char('0')))
                return;
            // The reply is the letter, then two fields of ten characters: the local total at
            // positions 1 to 10 and the terminal's at 11 to 20.
            const std::optional<qint64> local = ParseDayTotal(o.data.mid(1, 10));
            if (!local) {
                Warn(QStringLiteral("Fehler: Code: Typen unverträglich"));
                return;
            }
            lblTagessumme1->setText(HundredthsText(*local));
            const QString terminal = o.data.mid(11, 10);
            // Compared as text before it is parsed, because as a number this marker would just be
            // zero and look like a day without card sales. The day end is still enabled in this
            // case.
            if (terminal == QLatin1String("-000000000")) {
                Prompt::message(QStringLiteral("Letzte TES-Erstellung hat nicht funktioniert. Details siehe Journal"),
                                Prompt::Icon::None, Prompt::kAppTitle);
                lblTagessumme2->setText(QStringLiteral("???"));
            } else {
                // If this field cannot be read, the local total stays on display but the day end
                // is not enabled.
                const std::optional<qint64> card = ParseDayTotal(terminal);
                if (!card) {
                    Warn(QStringLiteral("Fehler: Code: Typen unverträglich"));
                    return;
                }
                lblTagessumme2->setText(HundredthsText(*card));
            }
            // the day end needs the totals the station answered with
            dayEnd->setEnabled(true);
        },
        [this, self](QString&) {
            // Disabled so that the query cannot be started again while it runs; the code after the
            // exchange enables it again.
            self->setEnabled(false);
            lblTagessumme1->clear();
            lblTagessumme2->clear();
            Link::AbortRequested = false;
            return true;
        });
    // Exchange returns when the command is over, so the button comes back after a good reply and
    // after a failed one alike. An exchange that ended as Left is passed over, monitor included.
    if (outcome.end != FrameEnd::Left) {
        Link::MonitorClear();
        self->setEnabled(true);
    }
}

void frmWartung::OpenServiceWindow(const std::function<void(QWidget*, int)>& opener, const QString& windowName)
{
    Link::AbortRequested = false;
    // the window works on the station chosen now, not on the one a command resolved earlier
    if (!GetCommportToUse())
        return;
    // the service windows are set by the program's wiring; a bare window (tests) opens none
    if (!opener)
        return;
    // Hidden after all the tests, so a missing station or opener leaves the maintenance window on
    // screen. The opener receives this window and the interface entry.
    hide();
    opener(this, CommPtr);
}

void frmWartung::btnDatenabfrage_Click()
{
    OpenServiceWindow(Maintenance::OpenDatenabfrage, QStringLiteral("Datenabfrage"));
}

void frmWartung::btnBetriebszeit_Click()
{
    OpenServiceWindow(Maintenance::OpenBetriebszeit, QStringLiteral("Betriebszeit"));
}

// ---- Usage queries, pump grades --------------------------------------------------------

namespace {
// The usage queries ask nothing while another exchange runs and show no status of their own;
// the file transfer calls them between its own steps.
StationCommand UsageQuery(const QString& letters, const QString& accepted, qint16 minLength)
{
    StationCommand c;
    c.letters = letters;
    c.lineEnd = kCrLf;
    c.routine = ReplyRoutine::RequestData;
    c.accepted = accepted;
    c.minLength = minLength;
    // With NoQuestion the user is not asked when the link is busy; the caller gets its preset
    // value instead.
    c.busy = BusyAnswer::NoQuestion;
    c.showStatus = false;
    c.hideMonitorAfter = true;
    return c;
}
} // namespace

int frmWartung::RequestUsage()
{
    // Stays -1 if the reply callback does not run or the reply came from another station.
    int usage = -1;
    Exchange(UsageQuery(QStringLiteral("U"), QStringLiteral("0I"), 10), [&usage](const CommandOutcome& o) {
        if (o.data.startsWith(QLatin1Char('I')))
            Warn(kWrongId);
        else
            usage = UsageValueFromReply(o.data);
    });
    return usage;
}

QString frmWartung::RequestBKUsage()
{
    // "-1" remains when the callback does not run. It is no valid status: AtmTransferRefusal
    // rejects it as too short, and AtmDeleteRefusal because it does not start with "0".
    QString status = QStringLiteral("-1");
    Exchange(UsageQuery(QStringLiteral("U0"), QStringLiteral("089?I"), 27),
             [&status](const CommandOutcome& o) { status = o.data; });
    return status;
}

bool frmWartung::GetPreisUndSorte()
{
    const int index = GetStationIndexFromList();
    if (index < 0)
        return false;
    const PumpGrades grades = LoadPumpGrades(Shell::MainDatabase, Shell::StationTable[size_t(index)]);
    // Warnings do not end the loading; the return value depends on grades.ok alone.
    for (const QString& warning : grades.warnings)
        Warn(warning);
    // The members are overwritten even if loading failed, so use them after a return of true.
    for (int slot = 0; slot < 4; ++slot) {
        GradePrices[size_t(slot)] = grades.prices[size_t(slot)];
        GradeNames[size_t(slot)] = grades.names[size_t(slot)];
    }
    if (!grades.ok)
        Warn(grades.error);
    return grades.ok;
}

// ---- Clock and logo --------------------------------------------------------------------

void frmWartung::btnZeit_Click()
{
    // Checks the form of both fields but lets empty ones pass, which is why the preparation step
    // below asks for them again.
    if (!FieldsAccepted({txtDatum, txtZeit}))
        return;
    StationCommand c;
    c.accepted = QStringLiteral("01");
    Exchange(
        c,
        [](const CommandOutcome& o) {
            if (o.code == '1')
                Warn(QStringLiteral("Station nicht gesperrt oder in Verwendung, Funktion nicht durchgeführt"));
        },
        [this](QString& letters) {
            // This step supplies the command letters, which are not set beforehand; returning
            // false gives the command up after its warning.
            txtDatum->setText(txtDatum->text().trimmed());
            txtZeit->setText(txtZeit->text().trimmed());
            if (txtDatum->text().isEmpty()) {
                Warn(QStringLiteral("Eingabe für Datum fehlt."));
                return false;
            }
            if (txtZeit->text().isEmpty()) {
                Warn(QStringLiteral("Eingabe für Zeit fehlt."));
                return false;
            }
            letters = SetClockLetters(txtDatum->text(), txtZeit->text());
            return true;
        });
}

void frmWartung::btnZeitLesen_Click()
{
    StationCommand c;
    c.letters = QStringLiteral("D0");
    c.routine = ReplyRoutine::RequestData;
    c.minLength = 25;
    Exchange(c, [this](const CommandOutcome& o) {
        // a bare acknowledgement carries no time: it would fill the fields with separators
        if (o.data.size() < 13) {
            Warn(QStringLiteral("Kommunikationsfehler, Funktion nicht ausgeführt"));
            return;
        }
        // Fills the two fields without running their checks.
        const ClockFields clock = ClockFieldsFromReply(o.data);
        txtDatum->setText(clock.date);
        txtZeit->setText(clock.time);
    });
}

void frmWartung::btnZeitNow_Click()
{
    txtDatum->setText(FormatDateText(DaySerialFromDate(Calendar::Today())));
    // Five characters with the minutes at the end, the form ClockTimeAccepted asks for. Both
    // fields are only filled here; btnZeit_Click sends them.
    txtZeit->setText(Calendar::Now().time().toString(QStringLiteral("hh:mm")));
}

void frmWartung::btnLogo_Click()
{
    if (Shell::IsAtm()) {
        OpenServiceWindow(&OpenLogosWindow, QStringLiteral("Belegdruck"));
        return;
    }
    const QString text = txtLogo->text();
    if (text.isEmpty()) {
        Warn(QStringLiteral("Eingabe erforderlich"));
        txtLogo->setFocus();
        return;
    }
    StationCommand c;
    c.letters = QStringLiteral("X9") + LogoData(text);
    // No callback is given, so the station's reply has no effect in this window.
    Exchange(c);
}

void frmWartung::btnLogoLesen_Click()
{
    Link::AbortRequested = false;
    // Leaves before the field is cleared, so the text stays while another exchange holds the link.
    if (Link::CommBusy)
        return;
    txtLogo->clear();
    StationCommand c;
    c.letters = QStringLiteral("XA");
    c.lineEnd = kCrLf;
    c.routine = ReplyRoutine::RequestData;
    c.minLength = 30;
    c.busy = BusyAnswer::NoQuestion;
    Exchange(
        c,
        [this](const CommandOutcome& o) {
            // The logo text follows the reply letter, which mid(1) cuts off. With any other letter
            // the field stays empty.
            if (o.data.startsWith(QLatin1Char('0')))
                txtLogo->setText(o.data.mid(1));
        },
        [this](QString&) {
            txtLogo->clear();
            return true;
        });
}

void frmWartung::txtDatum_LostFocus()
{
    FieldAccepted(txtDatum);
}

void frmWartung::txtZeit_LostFocus()
{
    FieldAccepted(txtZeit);
}

bool frmWartung::ClockDateAccepted()
{
    QString text = txtDatum->text().trimmed();
    txtDatum->setText(text);
    // An empty field may be left; btnZeit_Click insists on an entry before it sends.
    if (text.isEmpty())
        return true;
    // the station's clock would be set to a day that follows the one typed
    const QString date = CheckCalendarDateInput(text);
    if (date.isEmpty())
        return false;
    // The field takes over the text the check returned, which need not be the one typed.
    txtDatum->setText(date);
    return true;
}

bool frmWartung::ClockTimeAccepted()
{
    const QString text = txtZeit->text().trimmed();
    txtZeit->setText(text);
    if (text.isEmpty())
        return true;
    if (text.size() != 5) {
        Warn(QStringLiteral("Ungültige Eingabe"));
        return false;
    }
    // Hour and minute are the first two and the last two characters: 23:59 passes, 24:00 fails
    // because 24 is above 23. The minutes are looked at once the hour has passed.
    return CheckIntegerRange(text.left(2), 0, 23) && CheckIntegerRange(text.right(2), 0, 59);
}

bool frmWartung::FieldAccepted(QLineEdit* field)
{
    // A field without a rule of its own counts as accepted.
    bool accepted = true;
    if (field == txtDatum)
        accepted = ClockDateAccepted();
    else if (field == txtZeit)
        accepted = ClockTimeAccepted();
    else if (std::find(checkedFields_.begin(), checkedFields_.end(), field) != checkedFields_.end())
        accepted = CheckedFieldAccepted(field);
    // Puts the user back into the refused field, so that it cannot be left with a wrong entry.
    if (!accepted)
        ReturnFocusToField(field);
    return accepted;
}

bool frmWartung::FieldsAccepted(std::initializer_list<QLineEdit*> fields)
{
    // the first refused box keeps the focus; the boxes after it wait for their turn
    return std::all_of(fields.begin(), fields.end(), [this](QLineEdit* field) { return FieldAccepted(field); });
}

bool frmWartung::eventFilter(QObject* watched, QEvent* event)
{
    // Null for a watched object that is not a line edit; both blocks below are then skipped.
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && std::find(checkedFields_.begin(), checkedFields_.end(), box) != checkedFields_.end()) {
        if (event->type() == QEvent::FocusIn)
            CheckedField_GotFocus(box);
        else if (event->type() == QEvent::FocusOut && LeavesField(static_cast<QFocusEvent*>(event), this))
            CheckedField_LostFocus(box);
    }
    if (box && (box == txtDatum || box == txtZeit || box == txtLogo)) {
        if (event->type() == QEvent::FocusIn) {
            SetBaseColour(box, EditDialog::FocusColour());
        } else if (event->type() == QEvent::FocusOut && LeavesField(static_cast<QFocusEvent*>(event), this)) {
            // The colour goes back before the check runs. If the check refuses the entry, the
            // field regains the focus and FocusIn colours it again. txtLogo has the colours but no
            // check.
            SetBaseColour(box, QApplication::palette().color(QPalette::Base));
            if (box == txtDatum)
                txtDatum_LostFocus();
            else if (box == txtZeit)
                txtZeit_LostFocus();
        }
    }
    // The base class decides, so the fields still receive their own focus events.
    return QWidget::eventFilter(watched, event);
}

// ---- The main window's button ----------------------------------------------------------

void RegisterMaintenanceWindow(frmStart& start)
{
    start.SetWindowFactory(QStringLiteral("btnWartung"), [](frmStart& main) -> QWidget* {
        auto* window = new frmWartung(&main);
        // while the window is open the watchdog closes the link of its station; afterwards
        // the main window's own rule applies again
        const QPointer<frmWartung> watched(window);
        // Holds the hook that was in place when the window was made, so it can serve as fallback
        // in the new hook and be put back later.
        const auto previous = main.Hooks.closeWatchedLink;
        main.Hooks.closeWatchedLink = [watched, previous] {
            if (watched)
                watched->CloseWatchedLink();
            else if (previous)
                previous();
        };
        // With main as context object the connection ends together with the main window, so the
        // lambda does not reach a main window that has gone.
        QObject::connect(window, &QObject::destroyed, &main,
                         [&main, previous] { main.Hooks.closeWatchedLink = previous; });
        return window;
    });
}
