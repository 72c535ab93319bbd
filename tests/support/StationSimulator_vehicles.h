#pragma once
#include <QString>

struct StationTerminal;

// The vehicle and account entries the terminal keeps (StationTerminal::vehicles, accounts
// and vehicleOdometers, which the link's and maintenance's stations read as well): F0 and A0
// store a new entry ("2" when the ID is there, "3" when the capacity is reached), F1 and A1
// change one and F2 and A2 delete one ("2" when the ID is missing); every one answers "1"
// while a driver is fuelling. A stored vehicle's odometer goes with it, so that F5 finds a
// vehicle stored through the program.
struct FleetTerminal {
};

// Answers the commands of this area; "" for any other, which the terminal then answers itself.
QString answerVehicles(StationTerminal& terminal, const QString& command);
