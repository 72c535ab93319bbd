#pragma once
#include "invoices/invoice_selection.h"
#include "shell/SelectionDialog.h"

#include <QList>
#include <QString>

class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabBar;

// The selection of the invoice run, opened modal by its "&Selekt". Four tabs: the address
// fields the run shows as columns, the address criteria, the fuelling fields shown and the
// fuelling criteria. "&Weiter" keeps the entries in the run's stores, writes the field choice
// and hands the two conditions back in psql (addresses) and tsql (fuellings); the opener
// reads them only when Continue is true.
class frmRSelect : public SelectionDialog {
    Q_OBJECT
public:
    explicit frmRSelect(QWidget* parent = nullptr);

    QString psql;       // the address condition, beginning with a blank; empty for none
    QString tsql;       // the fuelling condition; empty for none
    int Continue = 0;   // -1 after a successful "&Weiter"
    int ActiveTab = 1;  // the tab shown, 1 to 4

    // Makes the field boxes of tabs 1 and 3 (checked as the stored field choice says) and
    // the extra inputs of tabs 2 and 4, one per user column, and grows the window to them.
    void FelderErzeugen();
    // The entries into the run's stores PFieldValues and FFieldValues, and back; fills the
    // Station and Status lists from the fuellings.
    void SaveFieldValues();
    void LoadFieldValues();
    // Builds psql and tsql; false after its message.
    bool SelectionErzeugen();
    // Shows tab n (1 to 4), as a click on it does.
    void SelectTab(int n);

    // The entries as the controls hold them, and back.
    Invoices::AddressCriteria AddressEntries() const;
    void SetAddressEntries(const Invoices::AddressCriteria& criteria);
    Invoices::FuellingCriteria FuellingEntries() const;
    void SetFuellingEntries(const Invoices::FuellingCriteria& criteria);

    // The check of an input as it is left, run again by "&Weiter": a text may not hold the
    // stores' separators, numbers and dates must be valid. False after its warning.
    bool CheckEntry(QLineEdit* box);

    // Handlers.
    void btnQuit_Click();
    void btnAbbrechen_Click();
    void btnClear_Click();
    void btnKillStation_Click();

    int PFieldCount() const { return int(chkPFeld.size()) - 1; }
    int TFieldCount() const { return int(chkTFeld.size()) - 1; }
    int PExtraCount() const { return int(txtPFeld.size()) - 1; }
    int TExtraCount() const { return int(txtTFeld.size()) - 1; }

    // Controls. Element 0 of each list is the hidden template of the ones made at run time.
    QFrame* pnlbuttons = nullptr;
    QTabBar* TabStrip1 = nullptr;
    QWidget* pnlAFields = nullptr;
    QWidget* pnlASelect = nullptr;
    QWidget* pnlTFields = nullptr;
    QWidget* pnlTSelect = nullptr;
    QPushButton* btnQuit = nullptr;
    QPushButton* btnAbbrechen = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnHelp = nullptr;
    QList<QCheckBox*> chkPFeld;
    QList<QCheckBox*> chkTFeld;
    QList<QLineEdit*> txtPFeld;
    QList<QLabel*> lblPFeld;
    QList<QLineEdit*> txtTFeld;
    QList<QLabel*> lblTFeld;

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
    QLineEdit* txtTermin1 = nullptr;
    QLineEdit* txtTermin2 = nullptr;
    QLineEdit* txtGrund1 = nullptr;
    QLineEdit* txtGrund2 = nullptr;
    QLineEdit* txtNotiz = nullptr;
    QLineEdit* txtEmail = nullptr;
    QCheckBox* chkSperre = nullptr;

    QComboBox* lstStation = nullptr;
    QComboBox* lstStatus = nullptr;
    QPushButton* btnKillStation = nullptr;
    QLineEdit* txtSorte = nullptr;
    QLineEdit* txtMenge = nullptr;
    QPushButton* btnMenge = nullptr;
    QLineEdit* txtPreis = nullptr;
    QPushButton* btnPreis = nullptr;
    QLabel* lblKMStand = nullptr;
    QLineEdit* txtKMStand = nullptr;
    QPushButton* btnKMStand = nullptr;
    QLineEdit* txtPreisL = nullptr;
    QPushButton* btnPreisL = nullptr;
    QLineEdit* txtRabatt = nullptr;
    QPushButton* btnRabatt = nullptr;
    QLineEdit* txtFahrzeug = nullptr;
    QList<QRadioButton*> optBKBezahlung;   // "Aus", " Ja", "Nein"

protected:
    void EntryLeft(QLineEdit* box, const QFocusEvent* event) override;
    void Cancel() override { btnAbbrechen_Click(); }

private:
    void buildButtons();
    void buildAddressTab();
    void buildFuellingTab();
    QLineEdit* watched(QWidget* panel, const char* name, int maxLength);
    QPushButton* operatorButton(QWidget* panel, const char* name);
    // the field boxes of tab 1 or 3 with the stored choice applied
    void makeFieldBoxes(QWidget* panel, QList<QCheckBox*>& boxes, const QStringList& fields, const QString& settingKey);
    void makeExtraInputs(QGridLayout* layout, QList<QLineEdit*>& boxes, QList<QLabel*>& labels, const QStringList& fields);
    void growToContent();
    void focusEntry(QLineEdit* box);
    bool checkEntries();
    QString fieldSettings(const QList<QCheckBox*>& boxes) const;

    bool atm_ = false;
    bool weiterRunning_ = false;
    QStackedWidget* panels_ = nullptr;
    QGridLayout* addressLayout_ = nullptr;
    QGridLayout* fuellingLayout_ = nullptr;
    int addressExtraRow_ = 0;
    int fuellingExtraRow_ = 0;
    QList<QLineEdit*> addressBoxes_;   // the fixed address inputs by slot
};
