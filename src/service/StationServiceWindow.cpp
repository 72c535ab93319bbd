/*
 * Runs station commands for a family of dialogs and keeps each window in step with the command it
 * waits for. RunCommand passes the window itself to RunStationCommand as the site, so the station
 * check, the link check and the busy display come back to the overrides here. ShowStatusControls
 * sets busy_, and closeEvent refuses to close while it is set. A derived constructor makes its
 * controls, registers buttons and entry boxes, and calls FinishLoading last.
 * ShowStationServiceWindow hides the maintenance window, and an accepted close shows it again.
 */
#include "service/StationServiceWindow.h"

#include "link/link_progress.h"
#include "link/link_state.h"
#include "platform/Prompt.h"
#include "platform/Terminate.h"
#include "shell/exchange_guard.h"
#include "shell/ini_access.h"
#include "shell/input_checks.h"
#include "shell/window_utils.h"
#include "shell/label_progress.h"

#include <QApplication>
#include <QCloseEvent>
#include <QColor>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

StationServiceWindow::StationServiceWindow(QWidget* maintenance, int commPtr, const Traits& traits,
                                           const QString& abortCaption)
    : QWidget(maintenance, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                               | Qt::MSWindowsFixedSizeDialogHint),
      CommPtr(commPtr), maintenance_(maintenance), station_(dynamic_cast<CommandSite*>(maintenance)), traits_(traits)
{
    // A null maintenance is allowed, and station() then gives none; a window that is no
    // CommandSite is a programming error.
    Q_ASSERT(!maintenance || station_);
    btnQuit = MakeDialogButton(this, "btnQuit", QStringLiteral("&Schließen"), QStringLiteral("Fenster schließen"));
    btnAbbrechen = MakeDialogButton(this, "btnAbbrechen", abortCaption);
    btnAbbrechen->hide();
    lblMessage = MakeNamedLabel(this, "lblMessage");
    lblMessage->setFrameShape(QFrame::Panel);
    lblMessage->setFrameShadow(QFrame::Sunken);
    lblMessage->setAutoFillBackground(true);
    lblMessage->setBackgroundRole(QPalette::Base);
    lblMessage->hide();
    // The adapter writes to lblMessage, so it can only be made once the label exists.
    progress_ = std::make_unique<LabelLinkProgress>(lblMessage);

    connect(btnQuit, &QPushButton::clicked, this, &QWidget::close);
    // the transport polls the flag while it waits for the reply; the one control that works
    // while a command waits
    connect(btnAbbrechen, &QPushButton::clicked, this, [] { Link::AbortRequested = true; });
    ExchangeGuard::KeepUsable(btnAbbrechen);
}

// Defaulted here and not in the header, because the unique_ptr needs the complete
// LabelLinkProgress to delete it.
StationServiceWindow::~StationServiceWindow() = default;

// Reaches only the controls that exist at the call, so a control made later would miss both the
// font and the Esc handling. An entry box already watched is not filtered twice: Qt moves a filter
// that is installed again.
void StationServiceWindow::FinishLoading()
{
    if (maintenance_)
        setWindowIcon(maintenance_->windowIcon());
    ApplyGlobalFont(this);
    // the window sees the keys before its controls
    for (QWidget* control : findChildren<QWidget*>())
        control->installEventFilter(this);
}

CommandSite* StationServiceWindow::station() const
{
    // station_ is a plain pointer into the maintenance window and would dangle after its deletion;
    // the QPointer turns null then and decides whether station_ may be used.
    return maintenance_ ? station_ : nullptr;
}

bool StationServiceWindow::GetCommportToUse()
{
    CommandSite* site = station();
    // On a refusal CommPtr keeps the entry it had.
    if (!site || !site->GetCommportToUse())
        return false;
    // the station chosen now in the maintenance window is the one whose link gets checked
    CommPtr = site->LinkEntry();
    return true;
}

// The busy display is not taken back here when the check fails. The caller has to end with
// ShowStatusControls(false), or the window stays busy and refuses to close.
bool StationServiceWindow::CheckConnection(LinkProgress* messageLine)
{
    // busy from the link check on: a modem dial waits on the station as a command does
    ShowStatusControls(true);
    CommandSite* site = station();
    return site && site->CheckConnection(messageLine);
}

LinkProgress* StationServiceWindow::MessageLine()
{
    return progress_.get();
}

void StationServiceWindow::ShowStatusControls(bool visible)
{
    // busy_ and the visible controls change together: Schließen and Abbrechen swap places, and the
    // virtual call lets a derived window choose which buttons it locks.
    busy_ = visible;
    btnQuit->setVisible(!visible);
    btnAbbrechen->setVisible(visible);
    lblMessage->setVisible(visible);
    SetCommandButtonsEnabled(!visible);
}

QPoint StationServiceWindow::MonitorPosition() const
{
    return pos();
}

void StationServiceWindow::AddCommandButton(QPushButton* button)
{
    // Held as a QPointer, so a button deleted before the window is skipped later.
    commandButtons_.emplace_back(button);
}

void StationServiceWindow::SetCommandButtonsEnabled(bool enabled)
{
    for (const QPointer<QPushButton>& button : commandButtons_)
        if (button)
            button->setEnabled(enabled);
}

QString StationServiceWindow::ErrorMessage(ErrorText kind, const QString& description)
{
    return (kind == ErrorText::DataQuery ? QStringLiteral("Fehler bei der Datenabfrage, Code: ")
                                         : QStringLiteral("Fehler, Code: "))
           + description;
}

// Starts from ShortCommand with its default busy answer and changes only the routine and the
// minimum length.
StationCommand StationServiceWindow::DataRequest(const QString& letters, const QString& accepted, qint16 minLength)
{
    StationCommand command = ShortCommand(letters, accepted);
    command.routine = ReplyRoutine::RequestData;
    command.minLength = minLength;
    return command;
}

StationCommand StationServiceWindow::ShortCommand(const QString& letters, const QString& accepted, BusyAnswer busy)
{
    StationCommand command;
    command.letters = letters;
    command.accepted = accepted;
    command.busy = busy;
    return command;
}

CommandOutcome StationServiceWindow::RunCommand(const StationCommand& command,
                                                const std::function<void(const CommandOutcome&)>& onReply,
                                                const std::function<bool(QString& letters)>& prepare)
{
    // a close meanwhile waits for the handler's end (the window is gone once it is closed)
    const ExchangeGuard guard(this);
    try {
        // onReply and prepare run inside this try, so whatever std::exception they throw ends in
        // the error path below.
        return RunStationCommand(*this, command, onReply, prepare);
    } catch (const Terminate::ProgramTerminated&) {
        // Passed on ahead of the general handler, so that the end of the program is not reported
        // as a failed command.
        throw;
    } catch (const std::exception& e) {
        // The link flag and the busy display are reset before the message appears. The caller then
        // gets a default outcome.
        Link::CommBusy = false;
        ShowStatusControls(false);
        const bool dataQuery = traits_.errorText == ErrorText::DataQuery;
        Prompt::message(ErrorMessage(traits_.errorText, QString::fromUtf8(e.what())),
                        dataQuery ? Prompt::Icon::Warning : Prompt::Icon::Critical);
        return {};
    }
}

void StationServiceWindow::CommunicationFailed()
{
    Prompt::message(QStringLiteral("Kommunikationsfehler, Funktion nicht ausgeführt"), Prompt::Icon::Warning);
}

void StationServiceWindow::WatchEntryBox(QLineEdit* box, std::function<bool(QLineEdit*)> check)
{
    // Watching the same box again replaces its check. Only line edits are entered here, which is
    // what allows the cast in eventFilter.
    entryBoxes_[box] = std::move(check);
    box->installEventFilter(this);
}

bool StationServiceWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (traits_.escCloses && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // the window sees the key before its controls
        keyPressEvent(static_cast<QKeyEvent*>(event));
        // Consumed, or the control would handle the same Esc a second time.
        return true;
    }
    const auto box = entryBoxes_.find(watched);
    if (box != entryBoxes_.end()) {
        auto* edit = static_cast<QLineEdit*>(watched);
        if (event->type() == QEvent::FocusIn) {
            SetBaseColour(edit, QColor(255, 255, 0));
        } else if (event->type() == QEvent::FocusOut) {
            // the focus going to a message box or another window does not leave the box
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            const QWidget* modal = QApplication::activeModalWidget();
            // The event still reaches the box, but neither check nor colour change happens;
            // otherwise a check's own message box would set off the check again.
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || (modal && modal != this))
                return false;
            // A box without a check accepts any text. On a refusal the colour is not reset here,
            // as the focus is on its way back.
            if (!box->second || box->second(edit))
                SetBaseColour(edit, QApplication::palette(edit).color(QPalette::Base));
            else
                ReturnFocusToField(edit);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void StationServiceWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Esc is accepted even when escCloses is off. close() goes through closeEvent, so a busy
    // window stays open here too.
    event->accept();
    if (traits_.escCloses)
        close();
}

void StationServiceWindow::closeEvent(QCloseEvent* event)
{
    // the command's handler still runs in the wait for the reply
    if (busy_) {
        event->ignore();
        return;
    }
    // Reached only when the window really closes, so a refused close neither clears the abort nor
    // brings the maintenance window back.
    event->accept();
    if (traits_.closingClearsAbort)
        Link::AbortRequested = false;
    if (maintenance_)
        maintenance_->show();
}

void ShowStationServiceWindow(StationServiceWindow* window, bool clearAbort)
{
    if (clearAbort)
        Link::AbortRequested = false;
    if (QWidget* maintenance = window->parentWidget())
        maintenance->hide();
    // The window must come from new, and the caller must not use the pointer after the close. A
    // close that closeEvent ignores deletes nothing.
    window->setAttribute(Qt::WA_DeleteOnClose);
    CenterAndShowForm(window, false);
}
