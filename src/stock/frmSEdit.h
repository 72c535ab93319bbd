#pragma once
#include "shell/EditDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class frmSorten;

// The grade editor: one row of table Sorten, new ("N") or changed ("E"). Number, name and
// pump label are required and belong to one grade each. A changed number is carried into the
// tanks of the grade; a changed pump label is sent, once the grade is stored, to the pump
// slots that draw from the grade's tanks. A new grade goes to no station.
class frmSEdit : public EditDialog {
    Q_OBJECT
public:
    frmSEdit(frmSorten& list, QWidget* parent = nullptr);

    // What the grade was when the list handed it over (-1 and "" for a new grade).
    qint32 NrOrg = -1;
    QString BezeichnungOrg;
    QString ZBezeichnungOrg;

    bool CheckChanges() override;
    bool EintragErzeugen();
    // 1 the grade was changed (whatever the stations answered), 0 nothing completed.
    int EintragBearbeiten();
    // Sends the labels of StationConfigRecords with the editor's status line.
    bool StationsUpdate();
    void SetTextFields() override;
    void BeforeShow() override;

    QPushButton* btnWeiter = nullptr;
    QPushButton* btnAbbrechen = nullptr;
    QPushButton* btnHelp = nullptr;
    QLabel* lblMessage = nullptr;
    QLineEdit* txtNr = nullptr;
    QLineEdit* txtBezeichnung = nullptr;
    QLineEdit* txtZBezeichnung = nullptr;

protected:
    int SaveEntry() override;

private:
    void buildWindow();

    frmSorten& list_;
};
