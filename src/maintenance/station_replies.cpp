/*
 * Builds and reads the texts of the station commands and the station list: entries, usage and
 * fault codes, totals, clock fields, logo data and command letters. The functions keep no state;
 * each works from its arguments alone, apart from the decimal point, which comes from the default
 * locale. PumpTotalText passes its digits on to HundredthsText, and StationNumberOfEntry takes
 * back the number that StationListEntry puts in front.
 */
#include "maintenance/station_replies.h"

#include "link/station_frame.h"

#include <QLocale>

QString StationListEntry(int nr, const QString& systemId, const QString& bezeichnung)
{
    const QString blanks(3, QLatin1Char(' '));
    return QStringLiteral("%1").arg(nr, 3, 10, QLatin1Char('0')) + blanks + systemId + blanks + bezeichnung + blanks;
}

EntryStation StationNumberOfEntry(const QString& entry)
{
    if (entry.size() < 3)
        return {EntryNumber::TooShort, 0};
    // An entry that starts with a blank gives no digits and ends as NotANumber. The characters are
    // checked one by one because toInt would also accept a sign; a number too large for int clears
    // ok in toInt.
    const QString digits = entry.section(QLatin1Char(' '), 0, 0);
    bool ok = !digits.isEmpty();
    for (QChar c : digits)
        ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const int nr = ok ? digits.toInt(&ok) : 0;
    if (!ok)
        return {EntryNumber::NotANumber, 0};
    return {EntryNumber::Found, nr};
}

int UsageValueFromReply(const QString& reply)
{
    // a bare acknowledgement carries no usage character: the station's state is not known,
    // which is not the same as "not in use"
    if (reply.size() < 2 || reply.at(0) != QLatin1Char('0'))
        return -1;
    return AnsiCode(reply.at(1)) - 48;
}

QString HundredthsText(qint64 hundredths)
{
    const QLocale locale;
    const bool negative = hundredths < 0;
    // The sign is split off first because -5 / 100 is 0 and would lose it: -5 becomes 5, then "0",
    // the decimal point and "05", with "-" put back in front.
    const quint64 v = negative ? quint64(-hundredths) : quint64(hundredths);
    const QString text = QString::number(v / 100) + locale.decimalPoint()
        + QStringLiteral("%1").arg(v % 100, 2, 10, QLatin1Char('0'));
    return negative && v != 0 ? QLatin1Char('-') + text : text;
}

QString PumpTotalText(const QString& reply)
{
    const QString data = reply.mid(1);
    for (QChar c : data)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QStringLiteral("Zahlenfehler");
    // more digits than a count can hold are no number either
    if (data.size() > 18)
        return QStringLiteral("Zahlenfehler");
    return HundredthsText(data.isEmpty() ? 0 : data.toLongLong());
}

std::optional<qint64> ParseDayTotal(const QString& field)
{
    const QString text = field.trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    // A number beyond 64 bits clears ok just as letters do, so it ends as nullopt and not as a
    // wrong total.
    const qint64 v = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

QStringList ResetFaultMessages(qint16 code)
{
    // "0" is code 48, which has bit 4 set; without this exit it would report "DISPLAYFEHLER!". "C"
    // is code 67, with bits 0 and 1 set, and gives the first two messages.
    if (code == '0')
        return {};
    static const char* const faults[] = {"EPROMFEHLER!", "EEPROMFEHLER!", "CF-KARTENFEHLER", "JOURNALFEHLER!",
                                         "DISPLAYFEHLER!"};
    QStringList messages;
    for (int bit = 0; bit < 5; ++bit)
        if (code & (1 << bit))
            messages << QString::fromUtf8(faults[bit]);
    return messages;
}

QString SetClockLetters(const QString& date, const QString& time)
{
    const QString day = date.left(2);
    const QString month = date.mid(3, 2);
    const QString year = date.right(4);
    return QStringLiteral("D1") + year + month + day + time.left(2) + time.right(2) + QStringLiteral("00");
}

ClockFields ClockFieldsFromReply(const QString& reply)
{
    return {reply.mid(7, 2) + QLatin1Char('.') + reply.mid(5, 2) + QLatin1Char('.') + reply.mid(1, 4),
            reply.mid(9, 2) + QLatin1Char(':') + reply.mid(11, 2)};
}

QString LogoData(const QString& text)
{
    // The padding is longer than the 20 characters kept, so even an empty text fills the field.
    return (text + QString(23, QLatin1Char(' '))).left(20);
}

QString ReadTotalLetters(int index)
{
    // Index 3 gives "J4" and index 4 starts the letters with "JA"; the index is not checked.
    return QLatin1Char('J') + (index < 4 ? QChar(u'1' + index) : QChar(u'A' + index - 4));
}

QString ResetTotalLetters(int index)
{
    return QLatin1Char('J') + (index < 4 ? QChar(u'5' + index) : QChar(u'E' + index - 4));
}
