#include "support/StationSimulator.h"

QString answerStationSetup(StationTerminal& terminal, const QString& command)
{
    (void)terminal;
    (void)command;
    return {};
}
