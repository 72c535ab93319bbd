#pragma once
#include "shell/EditDialog.h"
#include "stock/pump_config.h"

#include <QList>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class frmLager;

// The tank editor: one row of table Lager, new ("N") or changed ("E"). Quantities are typed
// in litres and stored in hundredths. A changed tank is stored first and then, when its
// sales price, grade (pump label) or lock changed or the user asks for it, sent to the
// stations that draw from it; without a station link such a change is refused.
class frmLEdit : public EditDialog {
    Q_OBJECT
public:
    frmLEdit(frmLager& list, QWidget* parent = nullptr);

    qint32 NrOrg = -1;

    void LoadSorten();
    void DecodeSorte();
    bool EintragErzeugen();
    // Sends StationConfigRecords with the editor's status line.
    bool StationsUpdate();
    // Builds StationConfigRecords from the editor's state; true when a station must be sent
    // something.
    bool BerechneDifferenz();
    int EintragBearbeiten();
    void SetTextFields() override;
    bool CheckChanges() override;
    void ApplyModeVisibility() override;
    // The calculators: EK-Preis from Wert and Menge, Wert from EK-Preis and Menge.
    void btnCalc1_Click();
    void btnCalc2_Click();

    // What the station update compares against.
    QList<qint32> GradeNrs;
    QStringList GradeNames;
    QStringList GradeLabels;
    qint32 SelectedGradeNr = -1;
    QString SelectedGradeLabel;
    double VKPreisOrg = 0;
    int SperreOrg = 0;
    qint32 SorteOrg = -1;

    QPushButton* btnQuit = nullptr;
    QPushButton* btnAbbrechen = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnCalc1 = nullptr;
    QPushButton* btnCalc2 = nullptr;
    QCheckBox* chkForce = nullptr;
    QCheckBox* chkSperre = nullptr;
    QLabel* lblMessage = nullptr;
    QComboBox* lstSorten = nullptr;
    QLineEdit* txtBezeichnung = nullptr;
    QLineEdit* txtKapazitaet = nullptr;   // objectName "txtKapazität"
    QLineEdit* txtMeldestand = nullptr;
    QLineEdit* txtMenge = nullptr;
    QLineEdit* txtEKPreis = nullptr;
    QLineEdit* txtVKPreis = nullptr;
    QLineEdit* txtWert = nullptr;

protected:
    int SaveEntry() override;

private:
    void buildWindow();
    // Writes the boxes into the recordset's edit buffer; an empty box writes Null when
    // emptyAsNull, else leaves its field alone.
    void writeFields(bool emptyAsNull);
    // The sales price box: a typed price must fit the pumps; the stored one, shown as loaded,
    // passes as it is, so that a tank priced above it can still have its stock changed.
    bool CheckSalesPrice(QLineEdit* box) const;
    bool SalesPriceUntouched() const;
    // A changed tank's box still showing what was loaded into it: its field keeps the
    // stored value with all its decimals (a delivery's mixed price and the fetch's value
    // carry four), not the fewer the box shows.
    bool Untouched(const QLineEdit* box, const QString& shown) const;

    QString VKPreisShown_;   // the sales price as loaded into its box
    QString EKPreisShown_;   // the purchase price as loaded
    QString WertShown_;      // the value as loaded

    frmLager& list_;
};
