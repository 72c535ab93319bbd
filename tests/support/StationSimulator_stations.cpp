/*
 * Refuses X7 while the terminal is busy and leaves the rest unanswered.
 */
#include "support/StationSimulator.h"

QString answerStationSetup(StationTerminal& terminal, const QString& command)
{
    if (command == QLatin1String("X7") && terminal.busy)
        return QStringLiteral("1");
    return {};
}
