#include "support/StationSimulator.h"

namespace {
constexpr qint64 kSector = 512;
constexpr qint64 kCardJournalStart = 4009 * kSector + 128;

QString Hex8(quint32 value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

bool IsHex(const QString& text)
{
    for (const QChar c : text)
        if (!c.isDigit() && !(c >= QLatin1Char('A') && c <= QLatin1Char('F')))
            return false;
    return !text.isEmpty();
}

bool Matches(const TdsJournalEntry& entry, const QString& staff, const QString& vehicle, const QString& from)
{
    const QString any = QStringLiteral("FFFFFFFF");
    if (!staff.isEmpty() && staff != any && staff != entry.staff)
        return false;
    if (vehicle != any && vehicle != entry.vehicle)
        return false;
    return from == any || entry.date >= QDate::fromString(from, QStringLiteral("yyyyMMdd"));
}

QString StartRead(JournalTerminal& j, const QString& filter)
{
    j.filters << filter;
    j.atmRead = filter.size() == 20;
    const QString staff = j.atmRead ? QString() : filter.left(8);
    const QString vehicle = filter.mid(j.atmRead ? 0 : 8, 8);
    const QString from = filter.mid(j.atmRead ? 8 : 16, 8);
    j.matches.clear();
    for (size_t i = 0; i < j.tdsEntries.size(); ++i)
        if (Matches(j.tdsEntries[i], staff, vehicle, from))
            j.matches.push_back(i);
    j.position = 0;
    return {};
}

// The reply for the entry at the read position: "0" (with its data in mode "ATM"), or the
// end letter once every match has been read.
QString Current(const JournalTerminal& j)
{
    if (j.position >= j.matches.size())
        return j.endLetter;
    if (!j.atmRead)
        return QStringLiteral("0");
    return QLatin1Char('0') + j.tdsEntries[j.matches[j.position]].data;
}
} // namespace

void JournalTerminal::setCardJournal(const QByteArray& bytes)
{
    for (qint64 i = 0; i < bytes.size(); ++i) {
        const qint64 at = kCardJournalStart + i;
        QByteArray& sector = sectors[at / kSector];
        if (sector.isEmpty())
            sector = QByteArray(kSector, '\0');
        sector[at % kSector] = bytes[i];
    }
    cardPointer = quint32(bytes.size());
}

QByteArray JournalTerminal::cardBytes(qint64 offset, qint64 count) const
{
    QByteArray bytes;
    for (qint64 at = offset; at < offset + count; ++at) {
        const auto sector = sectors.find(at / kSector);
        bytes.append(sector == sectors.end() ? '\0' : sector->second.at(at % kSector));
    }
    return bytes;
}

QString answerJournals(StationTerminal& terminal, const QString& command)
{
    JournalTerminal& j = terminal.journals;
    const QString done = QStringLiteral("0");
    // the TDS journal
    if (command.startsWith(QLatin1String("MJR")) && (command.size() == 31 || command.size() == 23)) {
        StartRead(j, command.mid(3));
        return Current(j);
    }
    if (command == QLatin1String("MJS")) {
        if (j.position < j.matches.size())
            ++j.position;
        return Current(j);
    }
    if (command == QLatin1String("MJ0") || command == QLatin1String("MJ1")) {
        if (j.atmRead || j.position >= j.matches.size())
            return QStringLiteral("1");
        return done + j.tdsEntries[j.matches[j.position]].data.mid(command == QLatin1String("MJ0") ? 0 : 32, 32);
    }
    // the storage card and its sector buffer
    if ((command.startsWith(QLatin1String("MTR")) || command.startsWith(QLatin1String("MTW"))) && command.size() == 11
        && IsHex(command.mid(3))) {
        const qint64 sector = command.mid(3).toLongLong(nullptr, 16);
        if (command.at(2) == QLatin1Char('R')) {
            const auto found = j.sectors.find(sector);
            j.sectorBuffer = found == j.sectors.end() ? QByteArray(kSector, '\0') : found->second;
        } else {
            j.sectors[sector] = j.sectorBuffer;
        }
        return done;
    }
    if (command.startsWith(QLatin1String("MR")) && command.size() == 4 && IsHex(command.mid(2))) {
        const int paragraph = command.mid(2).toInt(nullptr, 16);
        return done + QString::fromLatin1(j.sectorBuffer.mid(16 * paragraph, 16).toHex().toUpper());
    }
    if (command.startsWith(QLatin1String("MW")) && command.size() == 36 && IsHex(command.mid(2))) {
        const int paragraph = command.mid(2, 2).toInt(nullptr, 16);
        j.sectorBuffer.replace(16 * paragraph, 16, QByteArray::fromHex(command.mid(4).toLatin1()));
        return done;
    }
    if (command.startsWith(QLatin1String("X8")) && command.size() == 6 && IsHex(command.mid(2))) {
        const QByteArray paragraph = j.eeprom[command.mid(2).toInt(nullptr, 16)];
        return done + QString::fromLatin1(paragraph.leftJustified(16, '\0', true).toHex().toUpper());
    }
    if (command == QLatin1String("MTC"))
        return done;
    if (command == QLatin1String("MTD"))
        return done + j.diagnostics;
    if (command == QLatin1String("MTS"))
        return done + j.sense;
    if (command == QLatin1String("MTT"))
        return done + j.taskfile;
    // the journal pointers: MPR1 and MPW1 the card journal's, the others the TDS journal's
    if (command == QLatin1String("MPR1"))
        return done + Hex8(j.cardPointer);
    if (command == QLatin1String("MPR") || command == QLatin1String("MPR0"))
        return done + Hex8(j.tdsPointer);
    const bool pointerWrite = command.startsWith(QLatin1String("MPW")) && IsHex(command.right(8));
    if (pointerWrite && command.size() == 12 && command.at(3) == QLatin1Char('1')) {
        j.cardPointer = command.right(8).toUInt(nullptr, 16);
        return done;
    }
    if (pointerWrite && (command.size() == 11 || (command.size() == 12 && command.at(3) == QLatin1Char('0')))) {
        j.tdsPointer = command.right(8).toUInt(nullptr, 16);
        return done;
    }
    if (command == QLatin1String("MJC")) {
        for (auto it = j.sectors.begin(); it != j.sectors.end();)
            it = it->first >= kCardJournalStart / kSector ? j.sectors.erase(it) : std::next(it);
        j.cardPointer = 0;
        ++j.journalClears;
        return done;
    }
    if (command == QLatin1String("U1")) {
        ++j.terminalResets;
        return done;
    }
    return {};
}
