#pragma once
#include "shell/EditDialog.h"
#include "shell/ini_access.h"
#include "transactions/fuel_save.h"
#include "transactions/transactions_state.h"

#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;

// The editor of one fuelling in the standard operation mode. Besides the fuelling's own
// fields it shows the fuellings of the same vehicle and grade before and after it and keeps
// the kilometres, the consumption and the deviation up to date while the user types; the
// save writes these figures into the fuelling and into the following one and books the
// quantity against the stock of the tank that served it.
class frmTEdit : public EditDialog {
    Q_OBJECT
public:
    explicit frmTEdit(QWidget* parent = nullptr);

    // The row's quantity as loaded (hundredths of a litre); 0 for a new fuelling and for a
    // row without station or grade. The changed fuelling gives it back to its old tank.
    double LagerMenge = 0;
    QString LagerStation;      // as loaded, then the last one taken from the station chooser
    QString LagerSorte;        // as loaded
    QString LagerStationSave;  // as loaded
    QString LagerSorteSave;    // as loaded

    // What the ATM editor does differently: the help topic, the lowest discount accepted
    // and whether the focus leaves the grade button after an outside grade was chosen.
    int HelpContextNumber = 6300;
    int DiscountMinimum = 0;
    bool FocusAwayAfterGrade = true;
    // False where drivers and odometers are unknown: the row's driver, reading and figures
    // are not taken over, the neighbours' readings are not read and nothing is recalculated.
    bool DriverAndOdometer = true;

    // The list shows and highlights the saved row (its Tankdaten.Nr) when this is set.
    std::function<void(qint32 nr)> ShowSavedRow;

    bool CheckChanges() override;
    bool EintragErzeugen();
    bool EintragBearbeiten();
    // Fills the window from Shell::RowFieldNames and RowFieldValues.
    void SetTextFields() override;
    virtual bool LoadNeighbours(bool verbose);

    void UpdateKmDifferences();
    void CheckHighestKmStand();
    void UpdateConsumption();
    void UpdateDeviation(const QString& vehicleNr, const QString& consumption);
    // Chooses an odometer option as a click on it does.
    void SelectOdometerOption(int index);
    int OdometerOption() const;   // -1 none chosen

    // The handlers of the "<" buttons and of what their choosers return.
    void SetCurrentTime();
    void ChooseVehicle();
    void ChoosePerson();
    void ChooseStatus();
    void ChooseForeignGrade();
    void ChooseStation();
    void ApplyVehicle(qint32 nr, const QString& kennzeichen);
    void ApplyPerson(qint32 nr, const QString& name);
    void ApplyStatus(const QString& status);
    void ApplyForeignGrade(const QString& grade);
    void ApplyStation(const QString& station, const QString& grade, double price);
    void PriceFromPricePerLitre();
    void PriceLessDiscount();

    // Controls, named as the window has always named them.
    QPushButton* btnWeiter = nullptr;
    QPushButton* btnAbbrechen = nullptr;
    QPushButton* btnHelp = nullptr;
    QGroupBox* pnlDavor = nullptr;
    QLabel* lblDavor = nullptr;
    QLabel* lblDatumDavor = nullptr;
    QLabel* lblKMStandDavor = nullptr;
    QLineEdit* txtDatum = nullptr;
    QLineEdit* txtZeit = nullptr;
    QLabel* lblFahrzeug = nullptr;
    QLabel* lblFNr = nullptr;
    QLabel* lblPersonal = nullptr;
    QLabel* lblPNr = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblStation = nullptr;
    QLabel* lblSorte = nullptr;
    QLineEdit* txtPreisL = nullptr;
    QLineEdit* txtMenge = nullptr;
    QLineEdit* txtKMStand = nullptr;
    QLabel* lblKM = nullptr;
    QLabel* lblKMlbl = nullptr;
    QRadioButton* optKM[3] = {nullptr, nullptr, nullptr};
    QLabel* lblVerbrauch = nullptr;
    QLabel* lblVerbrauchlbl = nullptr;
    QLabel* lblSchnitt = nullptr;
    QLabel* lblSchnittlbl = nullptr;
    QLabel* lblUeberlauf = nullptr;   // objectName "lblÜberlauf"
    QLineEdit* txtPreis = nullptr;
    QLineEdit* txtRabatt = nullptr;
    QGroupBox* pnlDanach = nullptr;
    QLabel* lblDanach = nullptr;
    QLabel* lblDatumDanach = nullptr;
    QLabel* lblKMStandDanach = nullptr;
    QLabel* lblMengeDanach = nullptr;
    QLabel* lblVerbrauchDanach = nullptr;
    QLabel* lblKMDanach = nullptr;
    QLabel* lblLast = nullptr;
    QLineEdit* txtDummy = nullptr;
    QPushButton* btnZeit = nullptr;
    QPushButton* btnFNr = nullptr;
    QPushButton* btnPNr = nullptr;
    QPushButton* btnStatus = nullptr;
    QPushButton* btnStation = nullptr;
    QPushButton* btnSorte = nullptr;
    QPushButton* btnPreis = nullptr;
    QPushButton* btnRabatt = nullptr;

    // The window's own state, readable for the list and for tests.
    qint32 EintragNr = -1;
    qint32 FahrzeugNr = -1;
    qint32 FahrzeugNrSave = -1;
    qint32 PersonalNr = -1;
    qint32 PersonalNrSave = -1;
    qint32 NachfolgeNr = -1;
    qint32 NachfolgeFahrzeugNr = -1;
    double NachfolgeSchnitt = 0;
    QString NachfolgeOverflow;

protected:
    bool PrepareSave() override;
    int SaveEntry() override;
    // Writes a fuelling in one transaction and reports the outcome: the error, or the saved
    // row shown in the list followed by the warnings of the save.
    bool StoreFuelling(const FuellingSave& save, bool changed);
    // What a save of the window's entries writes: a new fuelling, or the changed one.
    virtual FuellingSave BuildSave(bool changed);
    // What both editors save alike: the fuelling without driver, reading and figures, its
    // vehicle, the stock bookings and the following fuelling's number.
    FuellingSave BuildCommonSave(bool changed);

private:
    void buildWindow();
    bool checkDate(QLineEdit* box);
    bool checkTime(QLineEdit* box);
    bool computeFollowingDeviation();
    // The figures of what the boxes hold now, measured against the neighbours found.
    EditorFigures currentFigures() const;
    void showDeviation(const ConsumptionDeviation& d);

    // The amount, price per litre and discount as the row filled their boxes: a changed
    // fuelling whose box still reads so keeps its stored value, decimals the box does not
    // show included.
    QString PreisShown_, PreisLShown_, RabattShown_;

    Neighbours neighbours_;
    bool save(bool changed);
    void setKmStandLocked(bool locked);
};

// Opens an editor as the fuelling list does: mode "N" for a new fuelling, "E" for the row
// in Shell::RowFieldNames / RowFieldValues (its neighbours are searched at once).
// Returns the editor's Continue.
template <class Editor>
int RunFuelEditor(QWidget* parent, const QString& mode, std::function<void(qint32 nr)> showSavedRow)
{
    Editor editor(parent);
    editor.Mode = mode;
    if (mode == QLatin1String("N"))
        ClearRowHandOver();
    editor.ShowSavedRow = std::move(showSavedRow);
    editor.SetTextFields();
    editor.SetModeCaption();
    if (mode == QLatin1String("E"))
        editor.LoadNeighbours(true);
    CenterAndShowForm(&editor, true);
    return editor.Continue;
}

// The standard-mode editor, opened as above.
int ShowFuelEditor(QWidget* parent, const QString& mode, std::function<void(qint32 nr)> showSavedRow);
