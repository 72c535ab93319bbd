#pragma once
#include "admin/admin_settings.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The installation-wide switches: the operation mode of the stations, the station system
// and language files, the grade method, the fleet odometer synchronisation, and the bulk
// updates of the group and grade bits of all staff and vehicles. Keeps no state of its own:
// every button acts at once.
class frmSysKonfiguration : public QDialog {
    Q_OBJECT
public:
    explicit frmSysKonfiguration(QWidget* parent = nullptr);

    void btnSetOpMode_Click();
    void btnSortMethod_Click();
    void btnKMSyncro_Click();
    void btnPGruppe_Click();
    void btnFGruppe_Click();
    void btnSort_Click();

    QRadioButton* optOperationMode[2] = {};
    QLineEdit* txtSystemFile = nullptr;
    QLineEdit* txtSystemStringfile = nullptr;
    QPushButton* btnSetOpMode = nullptr;
    QRadioButton* optSortMode[2] = {};
    QPushButton* btnSortMethod = nullptr;
    QCheckBox* chkKMSyncro = nullptr;
    QPushButton* btnKMSyncro = nullptr;
    QCheckBox* chkGruppe[8] = {};
    QPushButton* btnPGruppe = nullptr;
    QPushButton* btnFGruppe = nullptr;
    QCheckBox* chkSorte[4] = {};
    QPushButton* btnSort = nullptr;
    QPushButton* btnQuit = nullptr;

private:
    int groupMask() const;
    void runBulkUpdate(BitField field, int mask, const QString& done, const QString& failure);
};
