#pragma once
#include <QDialog>
#include <QString>

class QPushButton;
class QTableWidget;

// Chooser of station, tank and price for a fuelling made at one of the company's own
// stations: one row per station and pump slot whose tank holds a known grade. The editor
// reads CStation, CSorte and CPreis after the window has closed.
class frmTStationSelector : public QDialog {
    Q_OBJECT
public:
    explicit frmTStationSelector(QWidget* parent = nullptr);

    QString CStation;   // "" when nothing was chosen
    QString CSorte;
    double CPreis = 0;  // the tank's sales price per litre as shown (three decimals)

    void CreateWindowContent();
    void Weiter();
    void Abbrechen();

    QPushButton* btnQuit = nullptr;
    QPushButton* btnAbbrechen = nullptr;
    QPushButton* btnHelp = nullptr;
    QTableWidget* grdStation = nullptr;

    void reject() override;
};
