#pragma once
#include <QString>

struct StationTerminal;

// The terminal's side of the station table editor: the prices, labels and lock mask of its
// pumps are the terminal's own (pumpPrices, pumpLabels, lockMask); here only what the pump
// update needs beyond them.
struct StationSetupTerminal {
};

// Answers the commands of this area; "" for any other, which the terminal then answers itself.
// X7 is refused with "1" while a driver is fuelling: the checksum cannot be renewed then.
QString answerStationSetup(StationTerminal& terminal, const QString& command);
