#pragma once
#include "shell/EditDialog.h"
#include "vehicles/vehicle_stations.h"

#include <QList>
#include <QStringList>
#include <array>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class frmFuhrpark;
struct VehicleEntry;

// The vehicle editor: one row of table Fuhrpark, new ("N") or changed ("E"), and the vehicle
// selection ("S"). A new vehicle is stored first and then sent to the stations; a change the
// stations must know is sent first and stored only when every active station took it.
class frmFEdit : public EditDialog {
    Q_OBJECT
public:
    frmFEdit(frmFuhrpark& list, QWidget* parent = nullptr);

    // The selection ("S"): the filled boxes become the vehicle list's query, and the list is
    // loaded with it. 2 criteria applied, 1 no criteria (all vehicles), 0 failure (the dialog
    // stays open).
    int SelectionErzeugen();
    // The boxes to the stored criteria (FFieldValues) and back.
    void SaveFieldValues();
    void LoadFieldValues();
    void BeforeShow() override;
    // Sends the vehicle (the account in the operation mode "ATM") to every active station
    // (mode "N" new, "E" change) with the editor's status line; true when every active
    // station took it.
    bool StationsUpdate(const QString& mode);
    bool EintragErzeugen();
    // Whether the change must go to the stations.
    bool BerechneDifferenz();
    // 0 not stored, 1 stored without the stations, 2 stored after the stations took it.
    int EintragBearbeiten();
    void SetTextFields() override;
    bool CheckChanges() override;
    void ApplyModeVisibility() override;
    // True when every pump slot holds the same tank at all stations; SlotGradeNames then
    // holds the slots' grade names.
    bool BestimmeSorten();
    // Unchecks the four grade boxes and checks the one with this index.
    void UpdateSortChecks(int index);
    // "X": every field emptied, the options back to "KM-Stand" and "KM", the boxes unchecked.
    void btnClear_Click();

    // The fields of Personal copied into user columns of the vehicle when an address is
    // chosen (table AdressZuordnung), with the values of the person chosen last.
    struct AddressAssignment {
        QString FeldPersonal;
        QString FeldFuhrpark;
        QString Value;
    };
    std::vector<AddressAssignment> AddressAssignments;
    void LoadAddressAssignments();
    // "&Adresse": a person chosen in the staff list becomes the vehicle's address (stored
    // with the vehicle), its mapped fields go into the user columns.
    void btnAdresse_Click();
    // "X": the address removed (stored as none with a changed vehicle).
    void btnKillAddress_Click();

    // The index of the selected km option (0 "KM-Stand", 1 "Nicht angeben", 2 "Übernehmen").
    int KmOptionIndex() const;
    // What the stations get of the boxes as they stand.
    VehicleStationFields StationFields() const;
    VehicleEntry EntryFromBoxes() const;
    int GroupBits() const;
    int SlotBits() const;

    std::array<QString, 4> SlotGradeNames;
    int OneGradeOnly = 0;
    int GradeClickLock = 0;
    // The address to store with the vehicle: -1 unchanged, -2 removed, 0 or more the Nr.
    qint32 PendingPersonNr = -1;

    QPushButton* btnQuit = nullptr;
    QPushButton* btnAbbrechen = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnClear = nullptr;
    QLabel* lblNrLabel = nullptr;
    QLabel* lblNr = nullptr;
    QLabel* lblMessage = nullptr;
    QCheckBox* chkForce = nullptr;
    QLineEdit* txtKennzeichen = nullptr;
    QLineEdit* txtCode = nullptr;
    QCheckBox* chkSperre = nullptr;
    QLineEdit* txtKostenNr = nullptr;
    QLineEdit* txtRabatt = nullptr;
    QLabel* lblPinCodelabel = nullptr;
    QLabel* lblPinCode = nullptr;
    QLineEdit* txtKMStand = nullptr;
    std::array<QRadioButton*, 3> optKM{};
    QFrame* pnlKM = nullptr;
    std::array<QRadioButton*, 2> optKMH{};
    QFrame* pnlSorte = nullptr;
    std::array<QCheckBox*, 4> chkSorte{};
    QLineEdit* txtULimit = nullptr;
    QLineEdit* txtOLimit = nullptr;
    QLineEdit* txtMenge = nullptr;
    QLineEdit* txtVerbrauch = nullptr;
    QLineEdit* txtToleranz = nullptr;
    QCheckBox* chkBKBezahlung = nullptr;
    QLabel* lblPersonalLabel = nullptr;
    QPushButton* btnAdresse = nullptr;
    QPushButton* btnKillAddress = nullptr;
    QLineEdit* txtTermin1 = nullptr;
    QLineEdit* txtGrund1 = nullptr;
    QLineEdit* txtTermin2 = nullptr;
    QLineEdit* txtGrund2 = nullptr;
    QLineEdit* txtIntervall1 = nullptr;
    QLineEdit* txtGrund3 = nullptr;
    QLineEdit* txtIntervall2 = nullptr;
    QLineEdit* txtGrund4 = nullptr;
    QLineEdit* txtNotiz = nullptr;
    QFrame* pnlGruppe = nullptr;
    GroupBoxes chkGruppe{};

protected:
    int SaveEntry() override;

private:
    // The shared save of a row the stations know, with this editor's store and send.
    StationRowSave stationRowSave(bool change);
    void buildWindow();
    void chkSorte_Click(int index);
    void optKM_Click(int index);
    // The km option rule: "1" selects "Nicht angeben", "0" "KM-Stand".
    void applyKmOptionRule();
    void endExchange();
    // The text boxes in the order of their slots in FFieldValues (nullptr: a slot of another
    // control).
    QList<QLineEdit*> SlotBoxes() const;
    // The text box of the user column of that name; nullptr when there is none.
    QLineEdit* UserBox(const QString& field) const;
    bool atm_ = false;
    // The check of each checked box, in the order CheckChanges runs them.
    QList<QLineEdit*> checkedOrder_;
    QList<FieldCheck> checkOf_;
    // The controls of the standard operation mode that ATM mode hides.
    QList<QWidget*> fleetOnly_;
    frmFuhrpark& list_;
};
