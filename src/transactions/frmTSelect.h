#pragma once
#include "shell/SelectionDialog.h"
#include "transactions/fuel_criteria_boxes.h"

#include <QList>
#include <QString>
#include <functional>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The selection dialog of the fuelling list. The filled fields become one condition over
// Tankdaten (in sql, Continue true); the entries stay for the program run and come back at
// the next opening. A link to the staff or vehicle list restricts the list either to the one
// person or vehicle highlighted there or to the rows of that list's own selection; links take
// effect at once, also when the dialog is then cancelled.
class frmTSelect : public SelectionDialog, public FuelCriteriaControls {
    Q_OBJECT
public:
    // join: the fuelling list's link to a staff or vehicle selection ("P..." / "F..."),
    // which the link buttons change in place.
    explicit frmTSelect(QString& join, QWidget* parent = nullptr);

    bool Continue = false;
    QString sql;

    void SaveValues();
    void LoadValues();
    bool SelectionErzeugen();

    // The entries as the controls hold them, and back.
    TankSelectionEntries Entries() const;
    void SetEntries(const TankSelectionEntries& entries);

    // The handlers of the buttons.
    void Weiter();
    void Abbrechen();
    void ClearEntries();
    void LinkPersonal();
    void LinkFuhrpark();
    void UnlinkPersonal();
    void UnlinkFuhrpark();

    // What a pick in the staff or vehicle list gave: the highlighted row's number (-1 none)
    // and the list's query at closing.
    struct ListPick {
        int nr = -1;
        QString listSql;
    };
    // Opens the staff (true) or vehicle list to pick from; tests replace it.
    std::function<ListPick(bool staff)> PickFromList;

    QPushButton* btnQuit = nullptr;
    QPushButton* btnAbbrechen = nullptr;
    QPushButton* btnHelp = nullptr;
    // the criteria's controls are FuelCriteriaControls'
    QPushButton* btnPersonal = nullptr;
    QPushButton* btnPX = nullptr;
    QLabel* lblP = nullptr;
    QPushButton* btnFuhrpark = nullptr;
    QPushButton* btnFX = nullptr;
    QLabel* lblF = nullptr;
    QCheckBox* chkBKBezahlung = nullptr;
    QCheckBox* chkOverflow = nullptr;
    QList<QLabel*> lblFeld;       // index 0 is the hidden template
    QList<QLineEdit*> txtFeld;

protected:
    void EntryLeft(QLineEdit* box, const QFocusEvent* event) override;
    void Cancel() override { Abbrechen(); }

private:
    void buildWindow();
    void afterLink(bool staff, const ListPick& pick);
    void keepMarksWithTheJoin();
    bool checkField(QLineEdit* box);

    QString& join_;
    bool atm_ = false;
    QStringList userFieldNames_;
    QGridLayout* userLayout_ = nullptr;
};

// Opens the dialog as the fuelling list does; true when it handed back a condition in sql.
bool ShowFuelSelection(QWidget* parent, QString& join, QString& sql);
