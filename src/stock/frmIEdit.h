#pragma once
#include "shell/EditDialog.h"

#include <QList>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class frmLieferungen;
struct DeliveryEntry;

// The delivery dialog: one delivery of table Lieferungen, new ("N"), changed or copied ("E"),
// or the criteria of the delivery list's selection ("S"). A save can add the delivered
// quantity to the stock of a tank of the delivery's grade and mix the tank's purchase price
// with the delivery's price.
class frmIEdit : public EditDialog {
    Q_OBJECT
public:
    frmIEdit(frmLieferungen& list, QWidget* parent = nullptr);

    // The tank the list was opened for (preselected when it stores the chosen grade) and
    // its grade.
    qint32 LagerPtr = -1;
    qint32 SortPtr = -1;

    void LadeSorten();
    void LadeLager(qint32 grade);
    void DecodeSorte();
    void DecodeLager();
    void LoadLagerFromSorte();
    // 2 the list was reloaded, 1 nothing was filled, 0 the selection failed.
    int SelectionErzeugen();
    bool EintragErzeugen();
    int EintragBearbeiten();
    void SetTextFields() override;
    bool CheckChanges() override;
    void ApplyModeVisibility() override;
    void BeforeShow() override;
    // A grade chosen in the combo, or none.
    void lstSorten_Click();

    QList<qint32> GradeNrs;
    QStringList GradeNames;
    QList<qint32> TankNrs;
    QStringList TankNames;
    qint32 SelectedGradeNr = -1;
    qint32 SelectedTankNr = -1;

    QPushButton* btnQuit = nullptr;
    QPushButton* btnAbbrechen = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnDatum = nullptr;
    QLabel* lblNrLabel = nullptr;
    QLabel* lblNr = nullptr;
    QCheckBox* chkAlsNeu = nullptr;
    QLineEdit* txtFirma = nullptr;
    QLineEdit* txtKontakt = nullptr;
    QLineEdit* txtStrasse = nullptr;
    QLineEdit* txtPLZ = nullptr;
    QLineEdit* txtOrt = nullptr;
    QLineEdit* txtTelefon1 = nullptr;
    QLineEdit* txtTelefon2 = nullptr;
    QLineEdit* txtEmail = nullptr;
    QLineEdit* txtNotiz = nullptr;
    QLineEdit* txtPreis = nullptr;
    QLineEdit* txtMenge = nullptr;
    QLineEdit* txtDatum = nullptr;
    QComboBox* lstSorten = nullptr;
    QFrame* pnlLager = nullptr;
    QComboBox* lstLager = nullptr;
    QCheckBox* chkLager = nullptr;
    QCheckBox* chkMischpreis = nullptr;

protected:
    int SaveEntry() override;

private:
    void buildWindow();
    void disableTankBooking();
    DeliveryEntry Entry() const;
    // The save of both modes; the message's action for a failure.
    bool Save(bool asNew, const QString& failure);

    frmLieferungen& list_;
    // The day the date box was filled with from the row; empty for none.
    QString handedDay_;
};
