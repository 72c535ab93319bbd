#pragma once
#include "shell/EditDialog.h"

#include <QList>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class frmPersonal;
struct StaffEntry;

// The staff editor: one row of table Personal, new ("N") or changed ("E"), and the staff
// selection ("S"). A new person is stored first and then sent to the stations; a change the
// stations must know is sent first and stored only when every active station took it.
class frmPEdit : public EditDialog {
    Q_OBJECT
public:
    frmPEdit(frmPersonal& list, QWidget* parent = nullptr);

    // Sends the entry to every active station (mode "N" new, "E" change) with the editor's
    // status line; true when every active station took it.
    bool StationsUpdate(const QString& mode);
    bool EintragErzeugen();
    // 0 nothing changed, 1 changed without the stations, 2 changed and sent.
    int EintragBearbeiten();
    // Whether the change must go to the stations.
    bool BerechneDifferenz();
    void SetTextFields() override;
    bool CheckChanges() override;
    void ApplyModeVisibility() override;
    // "X": every box emptied, the lock and the groups cleared; the stored criteria stay.
    void btnClear_Click();
    // The selection ("S"): the filled boxes become the staff list's query, and the list is
    // loaded with it. 2 criteria applied, 1 no criteria (all staff), 0 failure (the dialog
    // stays open).
    int SelectionErzeugen();
    // The boxes to the stored criteria (PFieldValues) and back.
    void SaveFieldValues();
    void LoadFieldValues();
    void BeforeShow() override;
    // The group bits of the ticked boxes.
    int GroupBits() const;

    QPushButton* btnQuit = nullptr;
    QPushButton* btnAbbrechen = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnClear = nullptr;
    QLabel* lblNrLabel = nullptr;
    QLabel* lblNr = nullptr;
    QLabel* lblMessage = nullptr;
    QCheckBox* chkForce = nullptr;
    QLineEdit* txtAnrede = nullptr;
    QLineEdit* txtVorname = nullptr;
    QLineEdit* txtName = nullptr;
    QLineEdit* txtGebDatum = nullptr;
    QLineEdit* txtStrasse = nullptr;
    QLineEdit* txtPLZ = nullptr;
    QLineEdit* txtOrt = nullptr;
    QLineEdit* txtCode = nullptr;
    QLineEdit* txtKundenNr = nullptr;
    QLineEdit* txtTelefon1 = nullptr;
    QLineEdit* txtTelefon2 = nullptr;
    QLineEdit* txtEmail = nullptr;
    QLineEdit* txtTermin1 = nullptr;
    QLineEdit* txtGrund1 = nullptr;
    QLineEdit* txtTermin2 = nullptr;
    QLineEdit* txtGrund2 = nullptr;
    QLineEdit* txtNotiz = nullptr;
    QCheckBox* chkSperre = nullptr;
    QFrame* pnlGruppe = nullptr;
    GroupBoxes chkGruppe{};

protected:
    int SaveEntry() override;

private:
    // The shared save of a row the stations know, with this editor's store and send.
    StationRowSave stationRowSave(bool change);
    void buildWindow();
    // The box of a Personal field, nullptr for none.
    QLineEdit* boxOf(const QString& field) const;
    bool checkDate(QLineEdit* box);
    StaffEntry entryFromBoxes() const;
    // The seventeen text boxes in the order of their slots.
    QList<QLineEdit*> slotBoxes() const;
    void endExchange();

    frmPersonal& list_;
};
