#pragma once
#include "shell/StationRowEditor.h"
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
// selection ("S"). In the operation mode "ATM" the row is an account of the stations.
class frmFEdit : public StationRowEditor {
    Q_OBJECT
public:
    frmFEdit(frmFuhrpark& list, QWidget* parent = nullptr);

    int SelectionErzeugen() override;
    // The boxes to the stored criteria (FFieldValues) and back.
    void SaveFieldValues() override;
    void LoadFieldValues() override;
    // Sends the vehicle (the account in the operation mode "ATM").
    bool StationsUpdate(const QString& mode) override;
    bool BerechneDifferenz() override;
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
    int SlotBits() const;

    std::array<QString, 4> SlotGradeNames;
    int OneGradeOnly = 0;
    int GradeClickLock = 0;
    // The address to store with the vehicle: -1 unchanged, -2 removed, 0 or more the Nr.
    qint32 PendingPersonNr = -1;

    QLineEdit* txtKennzeichen = nullptr;
    QLineEdit* txtCode = nullptr;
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
    QLineEdit* txtIntervall1 = nullptr;
    QLineEdit* txtGrund3 = nullptr;
    QLineEdit* txtIntervall2 = nullptr;
    QLineEdit* txtGrund4 = nullptr;

protected:
    std::function<void(jet::Recordset&)> RowStore(bool change) const override;
    bool NrSendable(qint32 nr) const override;

private:
    void buildWindow();
    void chkSorte_Click(int index);
    void optKM_Click(int index);
    // The km option rule: "1" selects "Nicht angeben", "0" "KM-Stand".
    void applyKmOptionRule();
    // The text boxes in the order of their slots in FFieldValues (nullptr: a slot of another
    // control).
    QList<QLineEdit*> SlotBoxes() const;
    // The text box of the user column of that name; nullptr when there is none.
    QLineEdit* UserBox(const QString& field) const;
    bool atm_ = false;
    // Each checked box with its check, in the order CheckChanges runs them.
    QList<EntryBox> checked_;
    // The controls of the standard operation mode that ATM mode hides.
    QList<QWidget*> fleetOnly_;
};
