#pragma once
#include "link/link_progress.h"

#include <QString>
#include <QWidget>
#include <array>
#include <memory>

class ListModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;

// The tab "Stationen" of the administration window: the station table with its grid and
// panel, the pump assignment of a station and the update that carries it to the station.
// The window holds the page (its pnlB) and lends it the controls of its status bar; the
// station panel lies over the page's list while it is open.
class StationsPage : public QWidget {
    Q_OBJECT
public:
    // The window's controls that show a running station update: the abort button, the link's
    // progress text and the step of the update.
    struct StatusControls {
        QPushButton* abort = nullptr;
        QLabel* message = nullptr;
        QLabel* step = nullptr;
    };
    StationsPage(QWidget* window, const StatusControls& status);
    ~StationsPage() override;

    // Whether the window shows the tab to this user; a page not in use reads no stations.
    void SetInUse(bool inUse);
    // The first load of the station table.
    void Load();
    // The archive closes and reopens the database: the tab's rows were read over the old
    // connection and could no longer be stored. They are read again, the current station kept.
    void Reload();
    // The window became active (or was shown): the grid's selection and the pumps again.
    void Activated();

    int LadeStationen(bool setColumns);
    void HiliteGrid();
    static void RetrieveLagerAndSorte(int tankNr, QString& tankName, QString& gradeName);
    void LadeComports();
    bool StationsDatenSchreiben(const QString& mode);
    bool StationsUpdate();
    bool GetCommportToUse();
    bool CheckConnection();
    void LadeLagerGrid();
    // The tank chooser's columns at the page's font, so that the room the page keeps for the
    // chooser is the room it takes.
    void FitTankChooser();

    // Handlers.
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

    // The tanks of the pumps of the current row, and as the station panel edits them (-1: none).
    const std::array<int, 4>& StationTanks() const { return stationTanks_; }
    const std::array<int, 4>& EditedTanks() const { return editedTanks_; }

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The grid's keys and the click that moves it; true when the event is taken.
    bool GridKeyOrClick(QObject* watched, QEvent* event);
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
    void showStationPanel();
    void hideStationPanel();

    StatusControls status_;
    bool inUse_ = true;
    // "N" for a new station, "E" for an edit.
    QString stationEditMode_;
    std::array<int, 4> stationTanks_{-1, -1, -1, -1};
    std::array<int, 4> editedTanks_{-1, -1, -1, -1};
    int editedStationNr_ = -1;
    int linkIndex_ = -1;
    int tankChoiceSlot_ = 0;
    // The link fields of the edited station as they are stored.
    QString storedModem_;
    QString storedSchnittstelle_;
    QString storedSystemID_;
    QString storedAktiv_;
    std::unique_ptr<LinkProgress> stationProgress_; // the window's message line as the link reports into it
};
