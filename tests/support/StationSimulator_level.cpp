#include "support/StationSimulator.h"

QString answerLevelSensors(StationTerminal& terminal, const QString& command)
{
    (void)terminal;
    (void)command;
    return {};
}
