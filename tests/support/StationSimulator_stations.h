#pragma once
#include <QString>

struct StationTerminal;

// The terminal's interface settings and pump assignment.
struct StationSetupTerminal {
};

// Answers the commands of this area; "" for any other, which the terminal then answers itself.
QString answerStationSetup(StationTerminal& terminal, const QString& command);
