#pragma once
#include <QString>
#include <array>
#include <map>

struct StationTerminal;

// What the service windows read and set: the storage slots of the stored entries, operating
// time, receipt logos and numbers, relays.
struct ServiceTerminal {
    // Storage slots of the stored staff, vehicle and account entries by ID8. An entry without
    // one gets the next free slot when a query first needs it; -1 answers a blank slot field.
    std::map<QString, int> staffSlots;
    std::map<QString, int> vehicleSlots;
    std::map<QString, int> accountSlots;
    // D2 and D31: hours and minutes of the start, then of the end.
    QString operatingTime = QStringLiteral("00000000");
    // XA0-XA4 and X90-X94: the receipt logo lines, 32 characters each; XA5/X95 the fixed part
    // of the receipt number (6 characters), XA6/X96 the start number (4 hexadecimal digits).
    std::array<QString, 5> logoLines{QString(32, u' '), QString(32, u' '), QString(32, u' '), QString(32, u' '),
                                     QString(32, u' ')};
    QString receiptFix = QString(6, u' ');
    QString receiptStart = QStringLiteral("0000");
    // B0 and B1: the relay byte (bit i relay i); a station without relays answers "?".
    int relays = 0;
    bool hasRelays = true;
};

// Answers the commands of this area; "" for any other, which the terminal then answers itself.
QString answerService(StationTerminal& terminal, const QString& command);
