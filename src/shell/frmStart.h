#pragma once
#include "shell/startup.h"

#include <QWidget>
#include <QString>
#include <functional>
#include <map>
#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QWindow;
class SingleInstance;

// What the main window needs of the station link, the database and the window placement.
// Each is given by the part of the program that owns it; one left empty does nothing.
struct MainWindowHooks {
    // A click on the status line: the running station operation is asked to stop.
    std::function<void()> onAbortRequested;
    // The reply timer ran out: the waiting station exchange stops waiting.
    std::function<void()> onReplyTimeout;
    // Fetches the fuel data of all active stations, reporting progress in the status line.
    std::function<void()> fetchFuelData;
    // The online watchdog expired: closes the link of the maintenance window's station and
    // hides that window's link indicator.
    std::function<void()> closeWatchedLink;
    // True when the station table holds an active station.
    std::function<bool()> hasActiveStation;
    // Fills the tank table before the administration window opens.
    std::function<void()> loadGradeAndTankNames;
    // Closes every station link and removes the link items (before another database loads).
    std::function<void()> closeAllLinks;
};

// The program's main window: header, the panel of fifteen buttons, the status panel that a
// fetch shows instead, and the timers of the automatic fetch, the online watchdog and the
// station replies. Closing it ends the program.
class frmStart : public QWidget {
    Q_OBJECT
public:
    // How a button's window is shown.
    enum class OpenKind {
        List,        // modeless; hides the main window while it is open
        Modal,       // modal, over the main window with its buttons disabled
        Maintenance, // modeless like a list; on closing the button panel comes back as well
    };
    // Builds the window a button opens (not yet shown). A list or maintenance window is
    // deleted when it closes; a modal one when it has been shown.
    using WindowFactory = std::function<QWidget*(frmStart&)>;

    explicit frmStart(QWidget* parent = nullptr);
    ~frmStart() override;

    // Routines of the rest of the program, to be set before the start-up runs.
    StartupSteps Steps;
    MainWindowHooks Hooks;

    // Plugs in the window that a button opens; until then a stand-in says it is missing.
    void SetWindowFactory(const QString& buttonName, WindowFactory factory);

    // Shows the main window again after a list window closed, with its buttons enabled.
    void RestoreStartWindow();
    // The short database name of the caption: the path without the file's extension, a long
    // folder shortened.
    static QString ExtractDBName(const QString& path);
    // Loads the system from the database file; false when that fails (the caller ends the
    // program). Runs at start-up and after a switch of database.
    bool LoadIngredients(const QString& path);
    // Sizes the button panel and the window to the buttons.
    void SetupControls();
    void EnableControls();

    // Starts the online watchdog: the link closes when timeoutSeconds have passed.
    void StartOnlineWatchdog(short timeoutSeconds);

    // Button handlers.
    void btnQuit_Click();
    void btnHolen_Click();
    void btnInfo_Click();
    void btnKonfig_Click();
    void btnWartung_Click();
    void btnDatenbank_Click();
    // Tankdaten, Berichte, Rechnungen, Lager, Personal, Fuhrpark and the reminder buttons.
    void OpenButtonWindow(const QString& buttonName);

    // Timer ticks and the click on the status line.
    void ATimer_Timer();
    void TTimer_Timer();
    void RTimer_Timer();
    void lblMessage_Click();
    // The main window became the program's active window, or another one of its windows did.
    void Form_Activate();
    void Form_Deactivate();

    // Marks a reminder button red (something is due) or gives it its normal look.
    void SetReminder(QPushButton* button, bool due);
    // The single-instance socket of this copy; claimed by the start-up.
    SingleInstance& Instance(const QString& serverName);

    // Controls other windows and the link layer work with.
    QLabel* imgHeader = nullptr;
    QFrame* pnlMain = nullptr;
    QFrame* pnlMessage = nullptr;
    QLabel* lblMessage = nullptr;
    QLineEdit* txtDummy = nullptr;
    QPushButton* btnDatenbank = nullptr;
    QPushButton* btnQuit = nullptr;
    QPushButton* btnBerichte = nullptr;
    QPushButton* btnLager = nullptr;
    QPushButton* btnPersonal = nullptr;
    QPushButton* btnFuhrpark = nullptr;
    QPushButton* btnTankdaten = nullptr;
    QPushButton* btnRechnungen = nullptr;
    QPushButton* btnMeldestand = nullptr;
    QPushButton* btnPTermine = nullptr;
    QPushButton* btnFTermine = nullptr;
    QPushButton* btnHolen = nullptr;
    QPushButton* btnInfo = nullptr;
    QPushButton* btnKonfig = nullptr;
    QPushButton* btnWartung = nullptr;
    QPushButton* btnFIntervalle = nullptr;
    QTimer* ATimer = nullptr;
    QTimer* TTimer = nullptr;
    QTimer* RTimer = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct WindowEntry {
        QString title;        // names the window in its stand-in
        QString placementKey; // key of section "FormParameters"; empty: centred
        OpenKind kind;
        WindowFactory factory;
    };

    void DisableControls();
    void FocusDummy();
    void OpenWindow(WindowEntry& entry);
    void HandOver(QWidget* window, bool restorePanel);
    void ShowAt(QWidget& window, const QString& key, bool modal);
    void ReminderClicked(QPushButton* button);
    void FocusWindowChanged(QWindow* window);
    QPushButton* MakeButton(const char* name, const QString& caption);

    std::map<QString, WindowEntry> windows_;
    std::unique_ptr<SingleInstance> instance_;
};
