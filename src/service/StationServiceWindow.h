#pragma once
#include "link/command_frame.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class LabelLinkProgress;
class QLabel;
class QLineEdit;
class QPushButton;

// The frame the station service windows share. Such a window works on the station chosen in
// the maintenance window, which stays hidden while the window is open and shows again when it
// closes. Every station command runs on the command frame with this window as its site: the
// station and its link are checked through the maintenance window's own site,
// the transport reports into this window's lblMessage, and while the command waits for its
// reply btnQuit is hidden, the command buttons are disabled and btnAbbrechen shows.
//
// A window is busy from its command's link check (a modem dial) to the clean-up. A close
// asked for meanwhile (Esc, the close box, "&Schließen") is carried out once the command's
// handler has returned (ExchangeGuard), so no handler ever runs on a torn-down window. Esc
// closes the window from any of its controls.
class StationServiceWindow : public QWidget, public CommandSite {
    Q_OBJECT
public:
    // The message of a command's error path, followed by the error's own text.
    enum class ErrorText {
        DataQuery, // "Fehler bei der Datenabfrage, Code: ", warning icon
        General,   // "Fehler, Code: ", critical icon
    };
    // How a window differs from the others.
    struct Traits {
        // Closing clears AbortRequested (the abort of the last command is forgotten).
        bool closingClearsAbort = false;
        // The message of the window's error path.
        ErrorText errorText = ErrorText::General;
        // Esc closes the window.
        bool escCloses = true;
    };

    // maintenance: the maintenance window the station was chosen in, also the parent; a
    // CommandSite whose station check and link the window's commands use. commPtr: the
    // InterfaceTable entry it resolved for the opening. abortCaption: "Abbrechen" or
    // "&Abbrechen".
    StationServiceWindow(QWidget* maintenance, int commPtr, const Traits& traits, const QString& abortCaption);
    ~StationServiceWindow() override;

    // The InterfaceTable entry the window's commands go to. Each command's station check sets
    // it to the station it resolved, so the message goes over the link that was checked.
    int CommPtr = -1;

    QPushButton* btnQuit = nullptr;
    QPushButton* btnAbbrechen = nullptr;
    QLabel* lblMessage = nullptr;

    // A command is waiting for its reply (from the busy display to the clean-up).
    bool Busy() const { return busy_; }

    // CommandSite: the station and link check go to the maintenance window.
    bool GetCommportToUse() override;
    bool CheckConnection(LinkProgress* messageLine) override;
    int LinkEntry() const override { return CommPtr; }
    LinkProgress* MessageLine() override;
    void ShowStatusControls(bool visible) override;
    QPoint MonitorPosition() const override;

    // Text of the error path of a command (what a run-time error is reported as).
    static QString ErrorMessage(ErrorText kind, const QString& description);

protected:
    // Disables (busy) or enables the window's command buttons; by default the buttons given
    // to AddCommandButton.
    virtual void SetCommandButtonsEnabled(bool enabled);
    void AddCommandButton(QPushButton* button);

    // The two kinds of command of a service window: a data request (RequestData, the monitor
    // off) and a short command (SendCommand); both answer a busy link "No leaves".
    static StationCommand DataRequest(const QString& letters, const QString& accepted, qint16 minLength);
    static StationCommand ShortCommand(const QString& letters, const QString& accepted,
                                       BusyAnswer busy = BusyAnswer::NoLeaves);

    // Runs one station command by the frame. A run-time error in onReply (or in prepare)
    // takes the window's error path: the clean-up, CommBusy cleared, and its error message.
    CommandOutcome RunCommand(const StationCommand& command, const std::function<void(const CommandOutcome&)>& onReply,
                              const std::function<bool(QString& letters)>& prepare = {});

    // An entry box of the window: yellow while it has the focus; leaving it runs check,
    // and when the check refuses the text (after its own message) the focus goes back.
    void WatchEntryBox(QLineEdit* box, std::function<bool(QLineEdit*)> check = {});

    // The last step of a window's loading, once its controls are made: the maintenance
    // window's icon, the global font, and Esc watched on every control.
    void FinishLoading();

    // The warning of a failed data request.
    static void CommunicationFailed();

    // Esc from any control, the entry boxes' focus, the close box and the clean-up of closing.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<QWidget> maintenance_;
    // The maintenance window as the site that resolves the station and opens its link; used
    // only while maintenance_ lives.
    CommandSite* station_ = nullptr;
    // The maintenance window's site while it lives, else none.
    CommandSite* station() const;
    Traits traits_;
    bool busy_ = false;
    std::vector<QPointer<QPushButton>> commandButtons_;
    std::map<QObject*, std::function<bool(QLineEdit*)>> entryBoxes_;
    std::unique_ptr<LabelLinkProgress> progress_;
};

// Opens a service window over its maintenance window: clears AbortRequested (unless the window
// keeps it), hides the maintenance window and shows the window modeless and centred; the
// window is gone once it is closed.
void ShowStationServiceWindow(StationServiceWindow* window, bool clearAbort = true);
