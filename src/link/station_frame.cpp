/*
 * Converts between characters and code page 1252 codes, closes command texts with a checksum and
 * tests replies against theirs. A text and its checksum together add up to 255 modulo 256, which
 * is what CheckReply verifies.
 */
#include "link/station_frame.h"

#include "platform/Cp1252.h"

int AnsiCode(QChar c)
{
    const char16_t u = c.unicode();
    // In these ranges Unicode and code page 1252 agree; others, such as the euro sign with code
    // 128, need the conversion.
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    return static_cast<unsigned char>(Cp1252::encode(QString(c)).at(0));
}

QChar AnsiChar(int code)
{
    if (code < 0x80 || code >= 0xA0)
        return QChar(char16_t(code & 0xFF));
    return Cp1252::decode(QByteArray(1, static_cast<char>(code))).at(0);
}

QString AppendChecksum(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("FF");
    quint32 sum = 0;
    for (QChar c : text)
        sum += static_cast<quint32>(AnsiCode(c));
    const int value = 255 - static_cast<int>(sum % 256);
    return text + QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

namespace {
// Digits sorting below "A" count from "0", all others from "A"; lower-case digits therefore
// get values far above 15 and spoil the sum, as the stations expect.
int checksumDigitValue(QChar c)
{
    const int code = AnsiCode(c);
    return code < 'A' ? code - 48 : code - 55;
}
}

QString CheckReply(QString& reply, const QString& acceptedLetters, const QString& systemId)
{
    if (reply.size() < 4)
        return {};
    // Position 7 follows "&" and the six address characters. Shorter replies carry no letter there
    // and skip this test.
    if (reply.size() >= 8 && !acceptedLetters.contains(reply.at(7)))
        return {};
    const qsizetype cr = reply.indexOf(QLatin1Char('\r'));
    if (cr >= 0)
        reply.truncate(cr);
    const qsizetype n = reply.size() - 2;
    if (n < 0)
        return {};
    int sum = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const int code = AnsiCode(reply.at(i));
        if (code != 10 && code != 13)
            sum += code;
    }
    const int checksum = 16 * checksumDigitValue(reply.at(n)) + checksumDigitValue(reply.at(n + 1));
    // "&000001088": the codes of "&0000010" add up to 375, the digits "88" are 136, and 511 mod
    // 256 is 255, so the result is "0".
    if ((sum + checksum) % 256 != 255)
        return {};
    reply.truncate(n);
    // Compared after the checksum, so "I" stands for an intact reply with another address, not a
    // garbled one.
    if (reply.mid(1, 6) != systemId)
        return QStringLiteral("I");
    const QString result = reply.mid(7);
    return result.isEmpty() ? QStringLiteral("*") : result;
}
