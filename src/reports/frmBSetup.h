#pragma once
#include "reports/report_selection.h"
#include "shell/SelectionDialog.h"
#include "transactions/fuel_criteria_boxes.h"

#include <QList>
#include <QString>
#include <QStringList>

class QCheckBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabBar;

// The report's set-up dialog: on "Feldauswahl" the fields the report shows and the group
// marker, kept in BFieldSettings; on "Selektion" the criteria on the fuellings, from which
// "&Schließen" builds the condition in sql (Continue true). The criteria are kept in
// ReportSelectionValues, the extra criteria (user columns) for the program run only.
class frmBSetup : public SelectionDialog, public FuelCriteriaControls {
    Q_OBJECT
public:
    // The load step: the window, then LoadValues.
    explicit frmBSetup(QWidget* parent = nullptr);

    bool Continue = false;
    QString sql;

    // Makes the field boxes and ticks them and the group marker from BFieldSettings.
    void FelderErzeugen();
    void SaveValues();
    void LoadValues();
    bool SelectionErzeugen();

    // The criteria as the controls hold them, and back.
    Reports::ReportSelectionEntries Entries() const;
    void SetEntries(const Reports::ReportSelectionEntries& entries);

    // The handlers of the buttons.
    void Weiter();
    void Abbrechen();
    void ClearEntries();

    // Every entry checked as when it is left: the first that fails gets its warning and the
    // focus; false then.
    bool CheckEntries();

    QFrame* pnlButtons = nullptr;
    QPushButton* btnWeiter = nullptr;
    QPushButton* btnAbbrechen = nullptr;
    QPushButton* btnHelp = nullptr;
    QCheckBox* chkSumMarker = nullptr;
    QTabBar* TabStrip1 = nullptr;
    QWidget* pnlA = nullptr;
    QWidget* pnlB = nullptr;
    QList<QCheckBox*> chkFeld;    // index 0 is the hidden template
    qint16 FieldBoxCount = 0;

    // the criteria's controls are FuelCriteriaControls'
    QCheckBox* chkPersonalNr = nullptr;
    QCheckBox* chkFuhrparkNr = nullptr;
    QLabel* lblKMStand = nullptr;
    QLabel* lblToleranz = nullptr;
    QList<QRadioButton*> optToleranz;      // "Aus", " Ja", "Nein"
    QList<QRadioButton*> optBKBezahlung;   // "Aus", " Ja", "Nein"
    QList<QLabel*> lblFeld;                // index 0 is the hidden template
    QList<QLineEdit*> txtFeld;
    QStringList ExtraFieldNames;
    qint16 ExtraFieldCount = 0;

protected:
    void EntryLeft(QLineEdit* box, const QFocusEvent* event) override;
    void Cancel() override { Abbrechen(); }

private:
    void buildWindow();
    void showTab(int index);
    // The check of an entry as it is left; false after its warning.
    bool checkEntry(QLineEdit* box);

    bool atm_ = false;
    QGridLayout* fields_ = nullptr;
    QGridLayout* extra_ = nullptr;
};
