#pragma once
#include "shell/StationRowEditor.h"

#include <QList>

class QCheckBox;
class QLineEdit;
class frmPersonal;
struct StaffEntry;

// The staff editor: one row of table Personal, new ("N") or changed ("E"), and the staff
// selection ("S"). The stations keep no staff in the operation mode ATM.
class frmPEdit : public StationRowEditor {
    Q_OBJECT
public:
    frmPEdit(frmPersonal& list, QWidget* parent = nullptr);

    bool StationsUpdate(const QString& mode) override;
    bool BerechneDifferenz() override;
    void SetTextFields() override;
    bool CheckChanges() override;
    void ApplyModeVisibility() override;
    // "X": every box emptied, the lock and the groups cleared; the stored criteria stay.
    void btnClear_Click();
    int SelectionErzeugen() override;
    // The boxes to the stored criteria (PFieldValues) and back.
    void SaveFieldValues() override;
    void LoadFieldValues() override;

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

protected:
    std::function<void(jet::Recordset&)> RowStore(bool change) const override;
    bool StationsKeepRows() const override;
    bool NrSendable(qint32 nr) const override;

private:
    void buildWindow();
    // The box of a Personal field, nullptr for none.
    QLineEdit* boxOf(const QString& field) const;
    StaffEntry entryFromBoxes() const;
    // The seventeen text boxes in the order of their slots.
    QList<QLineEdit*> slotBoxes() const;
};
