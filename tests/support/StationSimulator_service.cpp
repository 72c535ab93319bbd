/*
 * Answers the service commands: stored entries looked up by ID or slot, operating time, receipt
 * texts and relays. Each command is recognised by its letters and its length together, and
 * whatever matches nothing falls through to an empty answer. Entry queries combine the terminal's
 * stored records with slot tables kept apart from them, which are filled while queries run.
 * Changes to times and receipt texts need a locked terminal that is not busy.
 */
#include "support/StationSimulator.h"

#include <algorithm>

namespace {

const QString kDone = QStringLiteral("0");
const QString kRefused = QStringLiteral("1");

// The slot of an entry, assigned on first need after the highest one given so far.
int SlotOf(std::map<QString, int>& slotTable, const QString& id)
{
    const auto known = slotTable.find(id);
    if (known != slotTable.end())
        return known->second;
    // Starting from 0 makes the first slot 1 and keeps a preset -1 from counting. Gaps are not
    // filled: with slots 1 and 5 taken, the next is 6.
    int highest = 0;
    for (const auto& [other, slot] : slotTable)
        highest = std::max(highest, slot);
    slotTable[id] = highest + 1;
    return highest + 1;
}

QString SlotField(int slot)
{
    if (slot < 0)
        return QString(4, u' ');
    // Four upper-case hexadecimal digits, 26 as "001A"; a larger number keeps its last four.
    return QStringLiteral("%1").arg(slot, 4, 16, QLatin1Char('0')).toUpper().right(4);
}

// The ID8 of the entry in a slot ("" for none); every stored entry gets its slot first.
QString IdInSlot(std::map<QString, int>& slotTable, const std::map<QString, QString>& entries, int slot)
{
    // Slots are given out in the order of the IDs, whichever slot was asked for.
    for (const auto& [id, rest] : entries)
        SlotOf(slotTable, id);
    for (const auto& [id, at] : slotTable)
        if (at == slot && entries.count(id) > 0)
            return id;
    return {};
}

// A vehicle record with the odometer the station keeps now (F5 moves it).
QString VehicleRest(const StationTerminal& t, const QString& id)
{
    // Works on a copy: the stored record keeps the odometer it came with. Characters 12 to 19 hold
    // it, and the unsigned cast keeps a negative value at eight digits.
    QString rest = t.vehicles.at(id);
    const auto odometer = t.vehicleOdometers.find(id);
    if (odometer != t.vehicleOdometers.end())
        rest.replace(12, 8, QStringLiteral("%1").arg(quint32(odometer->second), 8, 16, QLatin1Char('0')).toUpper());
    return rest;
}

QString AnswerEntryQuery(StationTerminal& t, const QString& command)
{
    const QChar kind = command.at(0);
    std::map<QString, QString>& entries = kind == u'P' ? t.staff : kind == u'F' ? t.vehicles : t.accounts;
    std::map<QString, int>& slotTable = kind == u'P' ? t.service.staffSlots
                                    : kind == u'F' ? t.service.vehicleSlots
                                                   : t.service.accountSlots;
    // at() throws for an unknown ID, so both branches make sure the entry exists before calling
    // this.
    const auto restOf = [&](const QString& id) { return kind == u'F' ? VehicleRest(t, id) : entries.at(id); };
    if (command.at(1) == u'3') {
        const QString id = command.mid(2);
        if (entries.count(id) == 0)
            return kRefused;
        const QString rest = restOf(id);
        const QString slot = SlotField(SlotOf(slotTable, id));
        if (kind == u'P') // code, groups, lock
            return kDone + slot + rest.left(12);
        if (kind == u'F') // code, odometer, mode field
            return kDone + slot + rest.left(8) + rest.mid(12, 8) + rest.mid(32, 2);
        return kDone + slot + rest.left(8);
    }
    bool ok = false;
    // The slot comes as hexadecimal: "P4001A" asks for slot 26. Text that is no number is refused
    // like an empty slot.
    const int slot = command.mid(2).toInt(&ok, 16);
    const QString id = ok ? IdInSlot(slotTable, entries, slot) : QString();
    if (id.isEmpty())
        return kRefused;
    return kDone + id + restOf(id);
}

} // namespace

QString answerService(StationTerminal& terminal, const QString& command)
{
    StationTerminal& t = terminal;
    ServiceTerminal& s = terminal.service;
    const QString letters = command.left(2);
    // stored entries by ID8 (P3, F3, A3) and by slot (P4, F4, A4)
    if ((letters == QLatin1String("P3") || letters == QLatin1String("F3") || letters == QLatin1String("A3"))
        && command.size() == 10)
        return AnswerEntryQuery(t, command);
    if ((letters == QLatin1String("P4") || letters == QLatin1String("F4") || letters == QLatin1String("A4"))
        && command.size() == 6)
        return AnswerEntryQuery(t, command);

    // The relays do not use this: they can be switched on an unlocked terminal, as long as it is
    // not busy.
    const bool writable = t.locked && !t.busy;
    if (command == QLatin1String("D2"))
        return kDone + s.operatingTime;
    if (command.startsWith(QLatin1String("D31")) && command.size() == 11) {
        if (!writable)
            return kRefused;
        s.operatingTime = command.mid(3);
        return kDone;
    }

    // the receipt logos carry a slot digit; the standard mode's logo text (XA, X9 with 20
    // characters) is the terminal's own
    if (command.size() == 3 && command.startsWith(QLatin1String("XA"))) {
        // A character that is no digit from 0 to 6 matches no case and ends in the empty answer.
        const int slot = command.at(2).unicode() - '0';
        if (slot >= 0 && slot < 5)
            return kDone + s.logoLines[size_t(slot)];
        if (slot == 5)
            return kDone + s.receiptFix;
        if (slot == 6)
            return kDone + s.receiptStart;
    }
    if (command.startsWith(QLatin1String("X9")) && command.size() >= 3) {
        const int slot = command.at(2).unicode() - '0';
        const QString data = command.mid(3);
        QString* target = nullptr;
        // The length is part of the match: "X90" with 20 characters finds no target and is left to
        // the terminal, not refused.
        if (slot >= 0 && slot < 5 && data.size() == 32)
            target = &s.logoLines[size_t(slot)];
        else if (slot == 5 && data.size() == 6)
            target = &s.receiptFix;
        else if (slot == 6 && data.size() == 4)
            target = &s.receiptStart;
        if (target) {
            if (!writable)
                return kRefused;
            *target = data;
            return kDone;
        }
    }

    // Relays 0 and 3 switched on read as "09".
    if (command == QLatin1String("B0"))
        return s.hasRelays ? kDone + QStringLiteral("%1").arg(s.relays, 2, 16, QLatin1Char('0')).toUpper()
                           : QStringLiteral("?");
    if (command.startsWith(QLatin1String("B1")) && command.size() == 4) {
        if (!s.hasRelays)
            return QStringLiteral("?");
        if (t.busy)
            return kRefused;
        const int relay = command.at(2).unicode() - '0';
        if (relay < 0 || relay > 7)
            return QStringLiteral("?");
        // Any character other than '1' switches the relay off; the other bits stay.
        if (command.at(3) == u'1')
            s.relays |= 1 << relay;
        else
            s.relays &= ~(1 << relay);
        return kDone;
    }
    return {};
}
