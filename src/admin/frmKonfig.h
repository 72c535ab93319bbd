#pragma once
#include "link/link_progress.h"

#include <QDialog>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class ListModel;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
class QTableView;
class QTableWidget;
class QWidget;

// The administration window: archive, backup, restore and location of the database, the
// automatic fetch, the list interval and the password on the tab "Allgemein"; the station
// table on the tab "Stationen". Only the administrators open it.
class frmKonfig : public QDialog {
    Q_OBJECT
public:
    explicit frmKonfig(QWidget* parent = nullptr);

    // The general tab's buttons off while one of its panels is open or a job runs, and on again.
    void DisableButtons_0();
    void EnableButtons_0();
    void CreateWindowContent();

    // A panel that Esc closes, in the order given, through its cancel step. The station tab
    // puts its tank chooser first and its station panel last.
    void AddEscapePanel(QWidget* panel, std::function<void()> cancel, bool first = false);

    // Handlers.
    void TabStrip1_Click();
    void btnQuit_Click();
    void btnAuslagern_Click();
    void btnDatum_Click();
    void txtAuslagerDatum_LostFocus();
    void btnSicherung_Click();
    void btnRueckSichern_Click();
    void btnDatenbank_Click();
    void btnSicherungsdateien_Click();
    void btnDatei_Click();
    void btnDWeiter_Click();
    void btnTransfer_Click();
    void optTransfer_Click(int index);
    void txtAuto_LostFocus();
    void btnTWeiter_Click();
    void btnTAbbrechen_Click();
    void btnPassAendern_Click();
    void txtTIntervall_LostFocus();

    QWidget* pnlButtons = nullptr;
    QPushButton* btnQuit = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnAbbrechen = nullptr;
    QLabel* lblMessage = nullptr;
    QLabel* lblMessage1 = nullptr;
    QTabBar* TabStrip1 = nullptr;
    QWidget* pnlA = nullptr;
    QWidget* pnlB = nullptr;

    QPushButton* btnAuslagern = nullptr;
    QLabel* Label13 = nullptr;
    QLineEdit* txtAuslagerDatum = nullptr;
    QPushButton* btnDatum = nullptr;
    QPushButton* btnSicherung = nullptr;
    QPushButton* btnRueckSichern = nullptr;
    QPushButton* btnSicherungsdateien = nullptr;
    QPushButton* btnTransfer = nullptr;
    QLabel* Label9 = nullptr;
    QLineEdit* txtTIntervall = nullptr;
    QLabel* Label10 = nullptr;
    QPushButton* btnDatenbank = nullptr;

    QWidget* pnlKennwort = nullptr;
    QLineEdit* txtPassNeu = nullptr;
    QLineEdit* txtPassValid = nullptr;
    QPushButton* btnPassAendern = nullptr;

    QWidget* pnlTransfer = nullptr;
    QRadioButton* optTransfer[3] = {};
    QLabel* lblAuto1 = nullptr;
    QLineEdit* txtAuto = nullptr;
    QLabel* lblAuto2 = nullptr;
    QPushButton* btnTWeiter = nullptr;
    QPushButton* btnTAbbrechen = nullptr;

    QWidget* pnlDatenbank = nullptr;
    QLabel* lblDatenbankTitel = nullptr;
    QLabel* lblDatenbank = nullptr;
    QPushButton* btnDatei = nullptr;
    QPushButton* btnDWeiter = nullptr;

    // The stations tab (frmKonfig_stations.cpp).
    int LadeStationen(bool setColumns);
    void HiliteGrid();
    static void RetrieveLagerAndSorte(int tankNr, QString& tankName, QString& gradeName);
    void LadeComports();
    bool StationsDatenSchreiben(const QString& mode);
    bool StationsUpdate();
    bool GetCommportToUse();
    bool CheckConnection();
    void LadeLagerGrid();
    void btnNeu_Click();
    void btnEdit_Click();
    void btnDelete_Click();
    void btnSWeiter_Click();
    void btnSAbbrechen_Click();
    void lstComport_Click();
    void btnELager_Click(int index);
    void btnELagerX_Click(int index);
    void btnLWeiter_Click();
    void btnLAbbrechen_Click();
    void btnAbbrechen_Click();

    QPushButton* btnNeu = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDelete = nullptr;
    ListModel* datStationen = nullptr;
    QTableView* grdStationen = nullptr;
    std::array<QLabel*, 4> lblLager{};
    std::array<QLineEdit*, 4> txtLager{};
    std::array<QLabel*, 4> lblSorte{};
    std::array<QLineEdit*, 4> txtSorte{};
    QWidget* pnlStation = nullptr;
    QLabel* lblStationHeader = nullptr;
    QLineEdit* txtBezeichnung = nullptr;
    QLineEdit* txtKurzbezeichnung = nullptr;
    QLineEdit* txtOrt = nullptr;
    QLineEdit* txtSystemID = nullptr;
    QLineEdit* txtModem = nullptr;
    QCheckBox* chkHDuplex = nullptr;
    QComboBox* lstComport = nullptr;
    QComboBox* lstBaudrate = nullptr;
    QComboBox* lstParity = nullptr;
    QCheckBox* chkAktiv = nullptr;
    std::array<QPushButton*, 4> btnELager{};
    std::array<QPushButton*, 4> btnELagerX{};
    std::array<QLineEdit*, 4> txtElager{};
    std::array<QLineEdit*, 4> txtESorte{};
    QPushButton* btnSWeiter = nullptr;
    QPushButton* btnSAbbrechen = nullptr;
    QWidget* pnlLager = nullptr;
    QTableWidget* grdLager = nullptr;
    QPushButton* btnLWeiter = nullptr;
    QPushButton* btnLAbbrechen = nullptr;

    QString StationEditMode;
    std::array<int, 4> StationTanks{-1, -1, -1, -1};
    std::array<int, 4> EditedTanks{-1, -1, -1, -1};
    int EditedStationNr = -1;
    int LinkIndex = -1;
    int TankChoiceSlot = 0;
    QString StoredModem;
    QString StoredSchnittstelle;
    QString StoredSystemID;
    QString StoredAktiv;

    // The automatic-fetch choice as it will be stored ("0", "1" or minutes).
    QString AutoTimeValue;
    // What the location panel edits: the backup folder (set) or the database file (clear).
    bool BackupFolderMode = false;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildGeneralTab();
    void showDatabasePanel(const QString& title, const QString& toolTip, const QString& shown);
    void chooseBackupFolder();
    void chooseDatabaseLocation();
    void setIntervalEnabled(bool enabled);
    void progress(const QString& text);
    void buildStationsTab();
    void loadStationsTab();
    void reloadStationsTab();
    void stationsActivated();
    bool stationsEventFilter(QObject* watched, QEvent* event);
    bool stationGridUsable() const;
    void focusStationGrid();
    void deferHiliteGrid();
    void showPumpBoxes(bool visible);
    void setStationButtons(bool editAndDelete);
    void setPumpRowsEnabled(bool enabled);
    bool tankButtonsRefused();
    void endStationsUpdate();
    void finishStationSave(bool stored);
    void rebuildAllLinks();

    QButtonGroup* transferGroup_ = nullptr;
    struct EscapePanel {
        QWidget* panel;
        std::function<void()> cancel;
    };
    std::vector<EscapePanel> escapePanels_;
    std::unique_ptr<LinkProgress> stationProgress_; // lblMessage as the link reports into it
};
