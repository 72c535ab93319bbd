#pragma once
#include "service/StationServiceWindow.h"

// The daily operating time of a station in mode "ATM": read from the station and written to
// it, from one time of day to another.
class frmBetriebszeit : public StationServiceWindow {
    Q_OBJECT
public:
    frmBetriebszeit(QWidget* maintenance, int commPtr);

    void btnLesen_Click();
    void btnSchreiben_Click();

    QPushButton* btnLesen = nullptr;
    QPushButton* btnSchreiben = nullptr;
    QLineEdit* txtVon = nullptr;
    QLineEdit* txtBis = nullptr;

private:
    // The check of a time box as it is left: an empty box is midnight; false after the
    // time check's message.
    static bool CheckTimeBox(QLineEdit* box);
};
