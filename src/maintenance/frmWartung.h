#pragma once
#include "link/command_frame.h"

#include <QWidget>
#include <array>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <vector>

class QComboBox;
class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTimer;
class QVBoxLayout;
class frmStart;
class JournalFile;

// The maintenance window: works on the one station chosen in its station list. It locks,
// resets and empties the station, sets its operating mode, reads and resets its totals, reads
// and sets its clock and logo text, and is where the station service windows are opened.
// Every station command goes through the command frame (RunStationCommand) with this window
// as its site. Control arrays are named with an index: btnSummeL_0 .. btnSummeL_7,
// btnGSumme_0 .. btnGSumme_7, btnPreis_0 .. btnPreis_3, btnSorte_0 .. btnSorte_3.
class frmWartung : public QWidget, public CommandSite {
    Q_OBJECT
public:
    // start is the main window, whose online watchdog the link check restarts and the unload
    // stops; none in tests that need no watchdog.
    explicit frmWartung(frmStart* start, QWidget* parent = nullptr);
    ~frmWartung() override;

    // The InterfaceTable entry of the station resolved last; -1 after a failed resolution.
    int CommPtr = -1;
    // This window has locked the station (shown by lblGesperrt).
    bool StationLocked = false;
    bool FirstActivation = true;
    // The stations (Nr) whose card journal the last fetch read whole since the window opened;
    // a fetch that starts takes its station out until it has read the last sector.
    std::set<qint32> BKJournalFetched;
    // Selling prices and pump labels of pumps A to D of the chosen station (GetPreisUndSorte).
    std::array<double, 5> GradePrices{-1, -1, -1, -1, -1};
    std::array<QString, 4> GradeNames;

    // Caption, station list and link indicator.
    void CreateWindowContent();
    // Resolves the station chosen in the list to its InterfaceTable entry (CommPtr).
    bool GetCommportToUse() override;
    // The StationTable position of the chosen station, or -1.
    int GetStationIndexFromList();
    // Opens the link of CommPtr when it is closed (progress into messageLine), shows the link
    // indicator and restarts the online watchdog in connection modes above 0.
    bool CheckConnection(LinkProgress* messageLine) override;
    // Runs a station command through the command frame with this window as its site.
    CommandOutcome Exchange(const StationCommand& command,
                            const std::function<void(const CommandOutcome&)>& onReply = {},
                            const std::function<bool(QString& letters)>& prepare = {});

    // The usage queries: U (the usage value, -1 when not known) and U0 (the status text,
    // "-1" when not asked, "" when not answered).
    int RequestUsage();
    QString RequestBKUsage();
    // Fills GradePrices and GradeNames for the chosen station; false when it is not found or
    // the database failed.
    bool GetPreisUndSorte();
    // Deletes the fuel records stored in the station (I).
    void ClearStationTankungen();

    // Window events.
    void Form_Activate();
    void lstSysteme_Click();
    void TabStrip1_Click();
    void Timer1_Timer();
    void btnQuit_Click();
    void btnVerbindung_Click();
    void btnVX_Click();
    void btnAbbrechen_Click();
    void btnHelp_Click();

    // Operating commands.
    void btnSperren_Click();
    void btnEntsperren_Click();
    void btnReset_Click();
    void btnLeeren_Click();
    void btnManuell_Click();
    void btnAutomat_Click();
    void btnSummeL_Click(int index);
    void btnGSumme_Click(int index);
    void btnELoeschen_Click();
    void btnESLoeschen_Click();
    void btnBKTagessumme_Click();
    void btnDatenabfrage_Click();
    void btnBetriebszeit_Click();

    // Clock and logo.
    void btnZeit_Click();
    void btnZeitLesen_Click();
    void btnZeitNow_Click();
    void btnLogo_Click();
    void btnLogoLesen_Click();
    void txtDatum_LostFocus();
    void txtZeit_LostFocus();

    // Status, fuel records by hand, the card terminal's day end and the database repairs.
    void btnStatus_Click();
    void btnTankzahl_Click();
    void btnTankDaten_Click();
    void btnTankdatenImport_Click();
    void btnTagesende_Click();
    void btnAdjustDate_Click();
    void btnFillTankdaten_Click();
    void btnDresserLager_Click();

    // Master-data files and their transfer to the station (frmWartung_files.cpp). The
    // writers warn and return false when the file was not written.
    bool CreatePersonaldatei(const QString& path);
    bool CreateFuhrparkdatei(const QString& path);
    bool CreateKontenDatei(const QString& path);
    // Sends the file line by line to the station of CommPtr; the caller has run the frame up
    // to the opened link, shown the status controls (and the monitor) and set CommBusy.
    void SendFile(const QString& path, bool pickedByUser = false);
    void btnPersonal_Click();
    void btnPersonalX_Click();
    void btnFuhrpark_Click();
    void btnFuhrparkX_Click();
    void btnSprachen_Click();
    void btnSprachenX_Click();
    void btnSystem_Click();
    // Chooses a system file when the station's own is missing: the preset name in, the chosen
    // name out ("" when cancelled). A file dialog unless a test puts its own here.
    std::function<QString(const QString& preset)> ChooseSystemFile;

    // The windows opened for the chosen station (frmWartung_windows.cpp): the live protocol,
    // the relays, the system configuration, the journal viewer and a card journal file in the
    // desktop's program for it.
    void btnProtokoll_Click();
    void btnSwitches_Click();
    void btnSysConfig_Click();
    void btnViewJournal_Click();
    void btnViewATMJournal_Click();
    // Chooses a card journal file: the start folder in, the chosen path out ("" when
    // cancelled). A file dialog unless a test puts its own here.
    std::function<QString(const QString& folder)> ChooseCardJournalFile;

    // Pump prices and labels, the fleet odometers (frmWartung_pumps.cpp).
    void btnPreis_Click(int index);
    void btnSorte_Click(int index);
    void btnPreiseSenden_Click();
    void btnSortenSenden_Click();
    void btnKMSyncro_Click();

    // The station journals (frmWartung_journals.cpp): the TDS journal into a TDJNL_ file, the
    // card terminal's journal into a BKJNL_ file, its entry count, its clearing, the reset of
    // the card terminal.
    void btnGetJournal_Click();
    void GetTDSJournalSTD();
    void GetTDSJournalBK();
    void btnATMGetJournal_Click();
    void btnATMCount_Click();
    void btnATMClear_Click();
    void btnATMReset_Click();

    // The repair tab (frmWartung_storage.cpp): the station's memory and storage card, the
    // journal pointers and the card diagnostics.
    void btnInhalt_Click();
    void btnIncPara_Click();
    void btnChecksum_Click();
    void btnCFLesen_Click();
    void btnCFIncPara_Click();
    void btnConvertA_Click();
    void CFWrite_Click();
    void btnSecLesen_Click();
    void btnSecWrite_Click();
    void btnCalcSectorBK_Click();
    void btnCalcSectorTDS_Click();
    void btnCFCardID_Click();
    void btnCFDiag_Click();
    void btnCFSense_Click();
    void btnCFTaskfile_Click();
    void btnJPtrLesenBK_Click();
    void btnJPtrLesenTDS_Click();
    void btnJPtrWriteBK_Click();
    void btnJPtrWriteTDS_Click();
    // The checks of the journal number boxes and the repair fields when they are left.
    void CheckedField_GotFocus(QLineEdit* field);
    void CheckedField_LostFocus(QLineEdit* field);
    // The check a box gets when it is left (the clock's date and time, the journal number
    // boxes, the repair fields; any other box passes), run again by each command that reads
    // the box: an access key presses a button with the focus still in the box. False after
    // the check's message, with the focus back in the box.
    bool FieldAccepted(QLineEdit* field);
    bool FieldsAccepted(std::initializer_list<QLineEdit*> fields);
    // A text box of the window by its name.
    QLineEdit* box(const QString& name) const;

    // The online watchdog ran out: closes the link of CommPtr and hides the link indicator.
    void CloseWatchedLink();

    // A control of the window by its name (the tests' and the later handlers' way in).
    QPushButton* button(const QString& name) const;

    QWidget* pnlButtons = nullptr;
    QPushButton* btnQuit = nullptr;
    QPushButton* btnHelp = nullptr;
    QComboBox* lstSysteme = nullptr;
    QLabel* lblVerbindung = nullptr;
    QPushButton* btnVerbindung = nullptr;
    QPushButton* btnVX = nullptr;
    QTabBar* TabStrip1 = nullptr;
    QFrame* pnlA = nullptr;
    QFrame* pnlB = nullptr;
    QFrame* pnlC = nullptr;
    QGroupBox* pnlEEPROM = nullptr;
    QGroupBox* pnlCFCard = nullptr;
    QWidget* pnlStatus = nullptr;
    QPushButton* btnAbbrechen = nullptr;
    QLabel* lblMessage = nullptr;
    QTimer* Timer1 = nullptr;

    QLabel* lblGesperrt = nullptr;
    QLabel* lblTankzahl = nullptr;
    QLabel* lblGSumme = nullptr;
    QLabel* lblTSumme = nullptr;
    QLabel* lblTagessumme1 = nullptr;
    QLabel* lblTagessumme2 = nullptr;
    QLineEdit* txtDatum = nullptr;
    QLineEdit* txtZeit = nullptr;
    QLineEdit* txtLogo = nullptr;
    QLabel* lblLogo = nullptr;
    QComboBox* cmbJrnlRange = nullptr;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // CommandSite
    int LinkEntry() const override { return CommPtr; }
    LinkProgress* MessageLine() override;
    void ShowStatusControls(bool visible) override;
    QPoint MonitorPosition() const override;

    // The controls, made tab by tab (frmWartung_layout.cpp).
    void BuildLayout();
    void BuildButtonBar(QVBoxLayout* outer);
    void BuildTabs(QVBoxLayout* outer);
    void BuildMaintenanceTab();
    void BuildJournalTab();
    void BuildRepairTab();
    void BuildStatusBar(QVBoxLayout* outer);
    void SetDesignState();
    void ConnectHandlers();
    // A row of controls: buttons are (name, caption, tooltip); labels begin with "lbl" or
    // "Label", boxes with "txt".
    struct RowItem {
        const char* name;
        const char* caption = "";
        const char* tip = "";
    };
    void FillRow(QWidget* panel, QHBoxLayout* row, std::initializer_list<RowItem> items);
    // Connects the button of a station command (in place of what it did before): its click
    // runs under the exchange guard from its first step to its last, so that nothing the user
    // does while it waits on the station re-enters this window or closes it under the handler.
    void ConnectCommand(QPushButton* button, std::function<void()> handler);
    void ConnectCommand(const char* name, void (frmWartung::*handler)());
    void ConnectMasterDataButtons();
    bool WriteFile(int kind, const QString& path);
    // The staff and vehicle file buttons: the file named by the setting (key, default name)
    // is written and the station asked by `prepare`, which says whether it may be sent; only
    // then does it go out with the monitor shown.
    void SendMasterDataFile(const char* key, const char* fallback, const std::function<bool(const QString&)>& prepare);
    // The transfer monitor emptied and shown at this window.
    void ShowMonitor();
    // The usage checks before a file or a delete; false after their warning.
    bool UsageAllowsTransfer(const QString& inUseWarning);
    bool AtmStatusAllowsDelete();
    // A delete of the station's entries (X3, X4, X5) after its question, and for the
    // administrators, when table is given, of all rows of that table.
    void DeleteStationEntries(const QString& question, const QString& letters, const QString& table,
                              const std::function<bool()>& allowed);
    // Sends the four pump fields (prices or labels) to the station of CommPtr.
    void SendPumpFields(const std::array<QString, 4>& letters);
    void SetLocked(bool locked);
    void EraseStorage(const QString& letters);
    void ApplyModeAndUser();
    QPushButton* AddButton(QWidget* panel, const QString& name, const QString& caption,
                           const QString& toolTip = QString());
    QLabel* AddLabel(QWidget* panel, const QString& name, const QString& caption);
    QLineEdit* AddBox(QWidget* panel, const QString& name);
    // Hides this window and opens a service window on the station chosen now.
    void OpenServiceWindow(const std::function<void(QWidget*, int)>& opener, const QString& windowName);
    void ConnectRecordCommands();
    void ConnectJournalCommands();
    void ConnectWindowOpeners();
    // The first steps of a TDS journal fetch up to the written header: false when it ended.
    bool BeginTdsJournal(JournalFile& file);
    // The end of every TDS journal fetch: file closed, busy state and status cleared.
    void EndTdsJournal(JournalFile& file);
    // The end of every card journal fetch: the watchdog back to the maintenance time-out.
    void EndCardJournalFetch(JournalFile& file);
    // The checks of FieldAccepted without the focus: the clock's boxes and the checked fields.
    bool ClockDateAccepted();
    bool ClockTimeAccepted();
    bool CheckedFieldAccepted(QLineEdit* field);
    void ReadJournalPointer(const QString& fieldName, const QString& letters);
    void WriteJournalPointer(const QString& fieldName, const QString& letters);
    void TransferCardSector(const QString& letters);
    void RunCardDiagnostics(const QString& letters, const QString& accepted, qint16 minLength, bool taskfile);
    void QueryUnload();
    void Unload();

    frmStart* start_;
    std::map<QString, QPushButton*> buttons_;
    class MessageProgress;
    MessageProgress* messageProgress_ = nullptr;
    bool unloaded_ = false;
    // The fields whose entry is checked when they are left.
    std::vector<QLineEdit*> checkedFields_;
    // The filter of the TDS journal fetch running now, as its read start sends it.
    QString journalFilter_;
};

// Plugs the maintenance window into the main window's button "&Wartung": modeless at the
// placement "Wartung"; while it is open the online watchdog closes the link of its station.
void RegisterMaintenanceWindow(frmStart& start);
