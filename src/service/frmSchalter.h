#pragma once
#include "service/StationServiceWindow.h"
#include "service/service_texts.h"

#include <array>

// The relay outputs of a station: up to eight, four channels A to D with two outputs each.
// Only the relays the station names are shown; their states are read all at once and each is
// switched on or off by its button.
class frmSchalter : public StationServiceWindow {
    Q_OBJECT
public:
    // schalterString: the station's relay names, separated by ";".
    frmSchalter(QWidget* maintenance, int commPtr, const QString& schalterString);

    void btnRead_Click();
    void btnChannel_Click(int index);

    QString SchalterString;

    // Control arrays, named lblChannel_0 .. lblChannel_7, btnChannel_0 .., lblRelais_0 ..
    std::array<QLabel*, kRelays> lblChannel{};
    std::array<QPushButton*, kRelays> btnChannel{};
    std::array<QLabel*, kRelays> lblRelais{};
    QPushButton* btnRead = nullptr;

private:
    void PlaceRows();
};
