#include "support/StationSimulator.h"

QString answerJournals(StationTerminal& terminal, const QString& command)
{
    (void)terminal;
    (void)command;
    return {};
}
