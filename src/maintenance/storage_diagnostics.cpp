/*
 * Converts between what the repair tab's fields show and the fixed-width hexadecimal texts of the
 * station commands, and words the card's replies. The Check functions tidy a typed field and judge
 * it; the Field functions then pad or cut the text to the command's width without judging it.
 * Paragraph stepping and pointer conversion calculate on the digits through DigitValue, which does
 * not validate, so their input has to be upper-case hexadecimal already. No state is kept between
 * calls.
 */
#include "maintenance/storage_diagnostics.h"

#include "platform/Cp1252.h"

namespace {
const QString kNotLocked =
    QStringLiteral("Die Station ist nicht gesperrt oder derzeit in Verwendung, Funktion nicht möglich");
const QString kNoResult = QStringLiteral("Kommunikationsfehler, Funktion nicht ausgeführt");

// A digit as the station reads it: "0" to "9" their value, anything else its code minus 55.
int DigitValue(QChar c)
{
    // Lower case is not understood: "A" gives 10, but "a" gives 42. Text must be in upper case
    // before it gets here.
    return c.unicode() < 58 ? c.unicode() - 48 : c.unicode() - 55;
}

QString Hex(quint64 value)
{
    return QString::number(value, 16).toUpper();
}

// The value of a hexadecimal text that holds only hex digits; nullopt when it has more
// significant digits than 64 bits hold.
std::optional<quint64> HexValue(const QString& text)
{
    // Leading zeros go first so that a long padded text is not taken for a large number; the 16
    // digits left at most fill exactly 64 bits. A text of zeros, or an empty one, gives 0.
    QString digits = text;
    while (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits.size() > 16)
        return std::nullopt;
    quint64 value = 0;
    for (const QChar c : digits)
        value = value * 16 + quint64(DigitValue(c));
    return value;
}

bool IsHexDigits(const QString& text)
{
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    return true;
}

// The length of zeros sets the width. A short text is filled on the left, "1F" to "0000001F" for
// eight zeros, and a long one loses its leading characters.
QString LastOf(const QString& zeros, const QString& text)
{
    return (zeros + text).right(zeros.size());
}
} // namespace

ParagraphView ParagraphDump(const QString& data)
{
    ParagraphView view;
    QByteArray bytes;
    for (int k = 0; k < 16; ++k) {
        const QString pair = data.mid(2 * k, 2);
        view.hex += pair + QLatin1Char(' ');
        // A missing digit counts as 0, so a short reply still yields 16 characters, with "." for
        // each missing pair.
        const int high = pair.size() > 0 ? DigitValue(pair.at(0)) : 0;
        const int low = pair.size() > 1 ? DigitValue(pair.at(1)) : 0;
        const int value = 16 * high + low;
        bytes.append(value >= 32 && value <= 254 ? char(value) : '.');
    }
    // The codes are collected as bytes and decoded together, so that those from 128 on show as
    // their CP1252 characters.
    view.characters = Cp1252::decode(bytes);
    return view;
}

QString ConvertToHexPairs(const QString& characters)
{
    QString pairs;
    // The cast to quint8 matters where char is signed: a byte from 128 on would otherwise widen to
    // a huge 64-bit number.
    for (const char byte : Cp1252::encode(characters))
        pairs += Hex(quint8(byte)) + QLatin1Char(' ');
    pairs += QStringLiteral("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    // 48 is 16 times two digits and a blank. The zeros fill up a short text, "A" giving "41 00 00"
    // and so on, and the cut drops what is too much.
    return pairs.left(48);
}

QString SectorField(const QString& text)
{
    return LastOf(QStringLiteral("00000000"), text.trimmed());
}

QString BufferParagraphField(const QString& text)
{
    return LastOf(QStringLiteral("00"), text.isEmpty() ? QStringLiteral("0") : text);
}

QString EepromParagraphField(const QString& text)
{
    // Only the last four characters count: "12" becomes "0012" and "12345" becomes "2345".
    return LastOf(QStringLiteral("000000"), text).right(4);
}

QString ParagraphDataField(const QString& text)
{
    // Blanks between pairs are dropped along with everything else that is no hex digit, so "41 42"
    // becomes "4142" followed by 28 zeros. A dropped character moves all digits after it forward.
    QString digits;
    for (const QChar c : text.trimmed().toUpper())
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F')))
            digits += c;
    return (digits + QString(32, QLatin1Char('0'))).left(32);
}

QString PointerField(const QString& text)
{
    return LastOf(QStringLiteral("00000000"), text.trimmed());
}

QString NextEepromParagraph(const QString& text)
{
    QString digits = text.trimmed();
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    // the paragraph number has four digits: past FFFF it starts again at 0
    quint64 value = 0;
    for (const QChar c : digits.right(4))
        value = value * 16 + quint64(DigitValue(c));
    return Hex((value + 1) & 0xFFFF);
}

QString NextBufferParagraph(const QString& text)
{
    const QString digits = text.isEmpty() ? QStringLiteral("0") : text;
    const std::optional<quint64> value = HexValue(digits);
    // A sector of 512 bytes has 32 paragraphs, 0 to 31. "1E" steps to "1F", which then stays, and
    // a number too long for HexValue also ends there.
    return Hex(value && *value < 31 ? *value + 1 : 31);
}

CardAddress PointerToCardAddress(JournalPointerKind kind, const QString& pointerText)
{
    // summed in 64 bits: a pointer the station reports as 80000000 or more still has a place
    quint64 p = 0;
    for (const QChar c : pointerText)
        p = p * 16 + quint64(qint64(DigitValue(c)));
    CardAddress address;
    if (kind == JournalPointerKind::TdsStandard) {
        // Eighths are rounded to the nearest sector, a half to the even one: 12 is 1 rest 4 and
        // gives sector 2, 20 is 2 rest 4 and stays at 2. The paragraph remains unset.
        quint64 sector = p / 8;
        const quint64 rest = p % 8;
        if (rest > 4 || (rest == 4 && sector % 2 != 0))
            ++sector;
        address.sector = Hex(sector);
        return address;
    }
    // The pointer is added to the byte offset of the journal's first sector; 0x1F5200 is 4009 *
    // 512, the sector in kCardJournalSector. Card pointer "210" is 528 bytes, one sector and 16
    // bytes on, and gives sector "FAA", paragraph "1".
    const quint64 a = p + (kind == JournalPointerKind::Card ? 0x1F5200u : 0xF5200u);
    address.sector = Hex(a / 512);
    address.paragraph = Hex((a % 512) / 16);
    return address;
}

HexFieldCheck CheckHexField(const QString& typed, bool emptyIsZero, std::optional<quint64> limit,
                            const QString& limitText)
{
    HexFieldCheck check;
    check.text = typed.trimmed();
    if (check.text.isEmpty()) {
        if (!emptyIsZero)
            return check;
        check.text = QStringLiteral("0");
    }
    check.text = check.text.toUpper();
    if (!IsHexDigits(check.text)) {
        check.valid = false;
        return check;
    }
    if (limit) {
        // No value means more than 64 bits, which is above any limit and is replaced as well.
        const std::optional<quint64> value = HexValue(check.text);
        if (!value || *value > *limit)
            check.text = limitText;
    }
    return check;
}

HexFieldCheck CheckSectorField(const QString& typed)
{
    HexFieldCheck check = CheckHexField(typed, true);
    if (check.valid) {
        // Only significant digits count, so "000012345678" passes with eight while "123456789" is
        // invalid. The text itself stays as typed, apart from the trimming and upper case, for the
        // user to correct.
        qsizetype zeros = 0;
        while (zeros < check.text.size() && check.text.at(zeros) == QLatin1Char('0'))
            ++zeros;
        check.valid = check.text.size() - zeros <= 8;
    }
    return check;
}

QString CardDiagnosticsText(const QString& reply)
{
    const QString r = reply.trimmed();
    if (r.isEmpty())
        return kNoResult;
    if (r.at(0) == QLatin1Char('1'))
        return kNotLocked;
    return QStringLiteral("Diagnostic Result: ") + r.mid(1);
}

QString CardTaskfileText(const QString& reply)
{
    const QString r = reply.trimmed();
    if (r.isEmpty())
        return kNoResult;
    if (r.at(0) == QLatin1Char('1'))
        return kNotLocked;
    if (r.at(0) == QLatin1Char('2'))
        return QStringLiteral("Fehler beim Zugriff auf die Karte");
    QString text = QStringLiteral("Taskfile: ");
    // The seven pairs start right after the reply letter; a pair missing from a short reply leaves
    // just its blank.
    for (int k = 0; k < 7; ++k)
        text += r.mid(1 + 2 * k, 2) + QLatin1Char(' ');
    return text;
}

QString CardRefusalText(const QString& letter)
{
    if (letter == QLatin1String("1"))
        return kNotLocked;
    if (letter == QLatin1String("2"))
        return QStringLiteral("Fehler beim Zugriff auf die Karte");
    if (letter == QLatin1String("3"))
        return QStringLiteral("CFKartenfehler");
    return {};
}
