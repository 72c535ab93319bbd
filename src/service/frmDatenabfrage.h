#pragma once
#include "service/StationServiceWindow.h"
#include "service/service_texts.h"

class QCheckBox;

// The staff and vehicle entries (in mode "ATM" the accounts) one station has stored: an entry
// looked up by its database number (the station answers with its slot and main fields, and
// the slot goes into the slot box for the long query) or read from a slot (the whole record).
// Each answer is shown in a message box, its numbers in decimal or as the station's digits.
class frmDatenabfrage : public StationServiceWindow {
    Q_OBJECT
public:
    frmDatenabfrage(QWidget* maintenance, int commPtr);

    // The five buttons of the busy display (the four queries and btnQuit).
    void DisableButtons();
    void EnableButtons();
    // A field of a reply as the notation box says.
    QString ShowValue(const QString& field) const;

    void btnPersonal_Click();
    void btnFuhrpark_Click();
    void btnPnr_Click();
    void btnFNr_Click();

    QCheckBox* chkNotation = nullptr;
    QPushButton* btnPersonal = nullptr;
    QPushButton* btnFuhrpark = nullptr;
    QPushButton* btnPnr = nullptr;
    QPushButton* btnFNr = nullptr;
    QLineEdit* txtPID = nullptr;
    QLineEdit* txtFID = nullptr;
    QLineEdit* txtPNr = nullptr;
    QLineEdit* txtFNr = nullptr;

protected:
    void SetCommandButtonsEnabled(bool enabled) override;

private:
    void Query(bool staff, bool bySlot);
    // The range a box takes: a database number or a slot the station can tell apart.
    static bool CheckNumberBox(QLineEdit* box, qint64 highest);
};
