/*
 * Stores, changes and deletes vehicle and account records in the terminal's maps. One path serves
 * both kinds: the first letter picks the map, capacity and record length, the digit picks the
 * action. A command of the wrong length gets an empty answer, even while the terminal is busy.
 */
#include "support/StationSimulator.h"

namespace {
// F0 / F1 carry the ID8 and 36 characters, A0 / A1 the ID8 and 8; F2 and A2 the ID8 alone.
constexpr int kVehicleRecord = 46;
// Two letters, eight of ID and eight of data.
constexpr int kAccountRecord = 18;
constexpr int kIdOnly = 10;
}

QString answerVehicles(StationTerminal& terminal, const QString& command)
{
    if (command.size() < 2)
        return {};
    const QChar kind = command.at(0);
    const QChar action = command.at(1);
    const bool vehicle = kind == QLatin1Char('F');
    if ((!vehicle && kind != QLatin1Char('A')) || action < QLatin1Char('0') || action > QLatin1Char('2'))
        return {};
    const int recordSize = vehicle ? kVehicleRecord : kAccountRecord;
    if (command.size() != (action == QLatin1Char('2') ? kIdOnly : recordSize))
        return {};
    if (terminal.busy)
        return QStringLiteral("1");
    auto& entries = vehicle ? terminal.vehicles : terminal.accounts;
    const size_t capacity = vehicle ? terminal.vehicleCapacity : terminal.accountCapacity;
    const QString id = command.mid(2, 8);
    const bool known = entries.count(id) > 0;
    if (action == QLatin1Char('0')) {
        if (known)
            return QStringLiteral("2");
        // Only a new entry is held to the capacity; changing one works in a full table.
        if (entries.size() >= capacity)
            return QStringLiteral("3");
    } else if (!known) {
        return QStringLiteral("2");
    }
    if (action == QLatin1Char('2')) {
        entries.erase(id);
        if (vehicle)
            terminal.vehicleOdometers.erase(id);
        return QStringLiteral("0");
    }
    entries[id] = command.mid(10);
    // Position 22 of the command is position 12 of the stored record. Hexadecimal FFFFFFFF becomes
    // -1, and text that is no number becomes 0.
    if (vehicle)
        terminal.vehicleOdometers[id] = static_cast<qint32>(command.mid(22, 8).toUInt(nullptr, 16));
    return QStringLiteral("0");
}
