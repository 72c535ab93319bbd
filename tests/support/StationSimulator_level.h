#pragma once
#include <QString>

struct StationTerminal;

// The level sensors behind the terminal.
struct LevelSensorTerminal {
};

// Answers the commands of this area; "" for any other, which the terminal then answers itself.
QString answerLevelSensors(StationTerminal& terminal, const QString& command);
