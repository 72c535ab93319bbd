#pragma once
#include <QString>

struct StationTerminal;

// What the service windows read and set: operating time, receipt logos and numbers, relays.
struct ServiceTerminal {
};

// Answers the commands of this area; "" for any other, which the terminal then answers itself.
QString answerService(StationTerminal& terminal, const QString& command);
