#include "support/StationSimulator.h"

QString answerService(StationTerminal& terminal, const QString& command)
{
    (void)terminal;
    (void)command;
    return {};
}
