/*
 * Switches the terminal's free-text output on and off and keeps its current mode.
 */
#include "support/StationSimulator.h"

QString answerProtocol(StationTerminal& terminal, const QString& command)
{
    if (command.size() != 3 || !command.startsWith(QLatin1String("A0")))
        return {};
    ProtocolTerminal& p = terminal.protocol;
    if (!p.offered)
        return QStringLiteral("?");
    const QChar digit = command.at(2);
    if (digit == QLatin1Char('0')) {
        p.mode = 0;
        return QStringLiteral("0");
    }
    if (digit != QLatin1Char('1') && digit != QLatin1Char('2'))
        return QStringLiteral("?");
    p.mode = digit.unicode() - '0';
    // Stopping does not remove entries, so the list shows every successful start in order, repeats
    // included.
    p.startedModes << QString(digit);
    return QStringLiteral("0");
}
