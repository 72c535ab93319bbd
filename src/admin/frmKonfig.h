#pragma once
#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;
class QWidget;
class StationsPage;

// The administration window: archive, backup, restore and location of the database, the
// automatic fetch, the list interval and the password on the tab "Allgemein"; the station
// table on the tab "Stationen", a page of its own (StationsPage). Only the administrators
// open it.
class frmKonfig : public QDialog {
    Q_OBJECT
public:
    explicit frmKonfig(QWidget* parent = nullptr);

    // A panel that Esc closes, in the order given, through its cancel step. The stations page's
    // tank chooser comes first and its station panel last.
    void AddEscapePanel(QWidget* panel, std::function<void()> cancel, bool first = false);

    void setVisible(bool visible) override;

    // Handlers.
    void btnQuit_Click();
    void btnAuslagern_Click();
    void btnSicherung_Click();
    void btnRueckSichern_Click();
    void btnDatenbank_Click();
    void btnSicherungsdateien_Click();
    void btnDatei_Click();
    void btnTransfer_Click();
    void txtAuto_LostFocus();
    void btnTWeiter_Click();
    void btnTAbbrechen_Click();
    void btnPassAendern_Click();
    void txtTIntervall_LostFocus();

    // The controls the window's users (and its tests) look at or fill in.
    QPushButton* btnAbbrechen = nullptr;
    QLabel* lblMessage1 = nullptr;
    QTabBar* TabStrip1 = nullptr;
    QWidget* pnlA = nullptr;
    QWidget* pnlB = nullptr;
    QLineEdit* txtAuslagerDatum = nullptr;
    QPushButton* btnSicherung = nullptr;
    QLineEdit* txtTIntervall = nullptr;
    QLineEdit* txtPassNeu = nullptr;
    QLineEdit* txtPassValid = nullptr;
    QWidget* pnlTransfer = nullptr;
    QRadioButton* optTransfer[3] = {};
    QLineEdit* txtAuto = nullptr;
    QWidget* pnlDatenbank = nullptr;
    QLabel* lblDatenbank = nullptr;

    // The tab "Stationen" (pnlB).
    StationsPage* Stations() const { return stations_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The general tab's buttons off while one of its panels is open or a job runs, and on again.
    void DisableButtons_0();
    void EnableButtons_0();
    void CreateWindowContent();
    void TabStrip1_Click();
    void btnDatum_Click();
    void txtAuslagerDatum_LostFocus();
    void btnDWeiter_Click();
    void optTransfer_Click(int index);

    void buildGeneralTab();
    void showDatabasePanel(const QString& title, const QString& toolTip, const QString& shown);
    void chooseBackupFolder();
    void chooseDatabaseLocation();
    void setIntervalEnabled(bool enabled);
    void progress(const QString& text);
    void buildStationsTab();
    void FixWindowSize();
    void MeasureWindow();

    QWidget* pnlButtons = nullptr;
    QPushButton* btnQuit = nullptr;
    QPushButton* btnHelp = nullptr;
    QLabel* lblMessage = nullptr;

    QPushButton* btnAuslagern = nullptr;
    QLabel* Label13 = nullptr;
    QPushButton* btnDatum = nullptr;
    QPushButton* btnRueckSichern = nullptr;
    QPushButton* btnSicherungsdateien = nullptr;
    QPushButton* btnTransfer = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QPushButton* btnDatenbank = nullptr;

    QWidget* pnlKennwort = nullptr;
    QPushButton* btnPassAendern = nullptr;

    QLabel* lblAuto1 = nullptr;
    QLabel* lblAuto2 = nullptr;
    QPushButton* btnTWeiter = nullptr;
    QPushButton* btnTAbbrechen = nullptr;

    QLabel* lblDatenbankTitel = nullptr;
    QPushButton* btnDatei = nullptr;
    QPushButton* btnDWeiter = nullptr;

    QButtonGroup* transferGroup_ = nullptr;
    StationsPage* stations_ = nullptr;
    // The automatic-fetch choice as it will be stored ("0", "1" or minutes).
    QString AutoTimeValue;
    // What the location panel edits: the backup folder (set) or the database file (clear).
    bool BackupFolderMode = false;
    struct EscapePanel {
        QWidget* panel;
        std::function<void()> cancel;
    };
    std::vector<EscapePanel> escapePanels_;
};
