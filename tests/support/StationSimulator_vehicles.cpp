#include "support/StationSimulator.h"

QString answerVehicles(StationTerminal& terminal, const QString& command)
{
    (void)terminal;
    (void)command;
    return {};
}
