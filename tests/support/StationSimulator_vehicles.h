#pragma once
#include <QString>

struct StationTerminal;

// What the terminal keeps of the vehicle and account entries beyond the stored records.
struct FleetTerminal {
};

// Answers the commands of this area; "" for any other, which the terminal then answers itself.
QString answerVehicles(StationTerminal& terminal, const QString& command);
