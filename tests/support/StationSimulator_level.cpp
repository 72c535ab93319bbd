/*
 * Plays the level sensors behind a station terminal, from the text commands LW and LR down to the
 * bytes on their bus. A frame carried by LW is unpacked and verified, then matched against the
 * known sensors; the second request of a pair builds the reply text, which waits in bus.answer
 * until LR reads it. The two requests are tied together by bus.firstFrom, so they must come in
 * order and for the same address. Scenario lines fill the sensor table this relies on.
 */
#include "support/StationSimulator.h"

#include "link/station_frame.h"

#include <array>
#include <optional>

namespace {
QByteArray bytesOf(const QString& text)
{
    QByteArray out;
    for (QChar c : text)
        out.append(static_cast<char>(AnsiCode(c)));
    return out;
}

QString hexBytes(const QByteArray& bytes)
{
    QStringList parts;
    for (char b : bytes)
        parts << QStringLiteral("%1").arg(static_cast<unsigned char>(b), 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(' '));
}

// The payload of a well-formed sensor frame, or nothing when the length digit or the CRC
// does not fit.
std::optional<QByteArray> framePayload(const QByteArray& frame)
{
    // The shortest frame is the length digit and two CRC bytes; its payload is then empty, which
    // the caller has to check before reading an address.
    if (frame.size() < 3)
        return std::nullopt;
    const int digit = static_cast<unsigned char>(frame.at(0));
    // '0' to '9' give 0 to 9 and 'A' (65) gives 10. The digit counts the payload and the CRC: in
    // "34 41 30 F4 31" it is 4, for two payload bytes and two CRC bytes.
    const int length = digit <= '9' ? digit - '0' : digit - 55;
    const QByteArray payload = frame.mid(1, frame.size() - 3);
    if (length != payload.size() + 2)
        return std::nullopt;
    const quint16 crc = SensorBusCrc(payload);
    if (static_cast<unsigned char>(frame.at(frame.size() - 2)) != crc >> 8
        || static_cast<unsigned char>(frame.at(frame.size() - 1)) != (crc & 0xFF))
        return std::nullopt;
    return payload;
}

QString sensorAnswer(const LevelSensorTerminal& bus, int address, qint32 raw)
{
    QByteArray bytes;
    bytes.append(static_cast<char>(bus.replyAddress >= 0 ? bus.replyAddress : address));
    bytes.append('\x4A');
    // Shifted as unsigned, so a negative raw value goes out in two's complement, high byte first:
    // 300 becomes 00 00 01 2C.
    const auto value = static_cast<quint32>(raw);
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(static_cast<char>((value >> shift) & 0xFF));
    bytes.append('\x00');
    // Taken after the address is chosen, so an answer with a foreign address still has a matching
    // CRC.
    quint16 crc = SensorBusCrc(bytes);
    if (bus.wrongReplyCrc)
        crc ^= 0x0101;
    bytes.append(static_cast<char>(crc >> 8));
    bytes.append(static_cast<char>(crc & 0xFF));
    // Nine bytes make 18 hexadecimal digits, 20 with the prefix; zeros fill the text up to 32.
    return (QStringLiteral("0B") + QString::fromLatin1(bytes.toHex().toUpper())).leftJustified(32, QLatin1Char('0'));
}
}

quint16 SensorBusCrc(const QByteArray& bytes)
{
    // table-driven, built from the reflected polynomial
    static const std::array<quint16, 256> table = [] {
        // Entry i is what eight shifts make of the byte i, so the loop below needs one lookup a
        // byte.
        std::array<quint16, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            unsigned v = i;
            for (int k = 0; k < 8; ++k)
                v = (v >> 1) ^ ((v & 1u) ? 0xA001u : 0u);
            t[i] = static_cast<quint16>(v);
        }
        return t;
    }();
    quint16 crc = 0xFFFF;
    for (char b : bytes)
        crc = static_cast<quint16>((crc >> 8) ^ table[(crc ^ static_cast<unsigned char>(b)) & 0xFF]);
    return crc;
}

QString answerLevelSensors(StationTerminal& terminal, const QString& command)
{
    LevelSensorTerminal& bus = terminal.levelSensors;
    if (command.startsWith(QLatin1String("LW"))) {
        const QByteArray frame = bytesOf(command.mid(2));
        // Recorded before the busy check, so a refused frame is listed too.
        bus.requests << hexBytes(frame);
        if (bus.busy || terminal.busy)
            return QStringLiteral("1");
        // An accepted frame drops an answer not yet fetched; a refused one leaves it and firstFrom
        // alone.
        bus.answer.clear();
        const std::optional<QByteArray> payload = framePayload(frame);
        const int address = payload && !payload->isEmpty() ? static_cast<unsigned char>(payload->at(0)) : -1;
        if (!payload || !bus.sensors.count(address)) {
            bus.firstFrom = -1;
            return QStringLiteral("0");
        }
        if (payload->size() == 2 && payload->at(1) == '0') {
            bus.firstFrom = address;
        } else if (payload->size() == 3 && payload->at(1) == 'J' && payload->at(2) == '\x01' && bus.firstFrom == address) {
            bus.answer = sensorAnswer(bus, address, bus.sensors.at(address));
            bus.firstFrom = -1;
        } else {
            bus.firstFrom = -1;
        }
        return QStringLiteral("0");
    }
    // Reading does not clear the answer: a second LR gets the same text.
    if (command == QLatin1String("LR"))
        return QStringLiteral("0") + bus.answer;
    return {};
}

bool readLevelSensorScenario(StationTerminal& terminal, const QStringList& words)
{
    if (words.size() < 3 || words[0].toLower() != QLatin1String("sensor"))
        return false;
    const auto number = [](const QString& w, bool& ok) {
        return w.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? static_cast<qint64>(w.mid(2).toUInt(&ok, 16))
                                                                      : w.toLongLong(&ok);
    };
    bool okAddress = false;
    bool okRaw = false;
    const qint64 address = number(words[1], okAddress);
    const qint64 raw = number(words[2], okRaw);
    if (!okAddress || !okRaw || address < 0 || address > 255)
        return false;
    // Keeps the low 32 bits, so 0xFFFFFFFF is stored as -1; a repeated address replaces its
    // earlier value.
    terminal.levelSensors.sensors[int(address)] = static_cast<qint32>(static_cast<quint32>(raw));
    return true;
}
