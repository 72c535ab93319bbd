/*
 * Translates between the station's fixed-position reply and command texts and what the service
 * windows show, without state of its own. For an entry query, EntryQueryFor picks the query,
 * EntryQueryLetters names its command, EntryQueryReplyComplete tests the length and
 * EntryQueryResultText cuts the reply into labelled lines. The length test has to come first,
 * since cutting a short reply yields missing fields shown as "0" or as nothing. The remaining
 * functions fill and read the boxes for times, receipts and logo lines and compute relay numbers,
 * captions and switch commands.
 */
#include "service/service_texts.h"

#include "shell/conversions.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool IsHexDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
              || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

QString Label(const char* caption, int width)
{
    return QString::fromUtf8(caption).leftJustified(width, QLatin1Char(' '));
}

// A field of the reply data (the reply letter first) by its first position, counted from 1.
QString Field(const QString& reply, int position, int width)
{
    return reply.mid(position - 1, width);
}

// Positions count the reply letter as 1, so the data begin at position 2.
struct FieldLine {
    const char* label;
    int labelWidth;
    int position;
    int width;
};

enum class Kind { Plain, Name, Account };

QString Line(const FieldLine& f, const QString& reply, bool hex, Kind kind = Kind::Plain)
{
    const QString field = Field(reply, f.position, f.width);
    // the staff name is text: read as a number it would only ever show "0"
    const QString value = kind == Kind::Name ? field : ShowValue(field, hex);
    return Label(f.label, f.labelWidth) + QLatin1Char('\t') + value + kCrLf;
}

// The account value's line and the card-payment line after it.
QString AccountLines(const QString& reply, bool hex, bool bySlot)
{
    // The account value follows four slot digits after a query by identity, but five identity and
    // three system digits after one by slot, hence 2 + 4 and 2 + 5 + 3.
    const QString field = Field(reply, bySlot ? 10 : 6, 8);
    QString value;
    // Two values mean blocked and are compared whole. Otherwise decimal notation drops the first
    // digit, which carries the card-payment mark: "80001234" shows as 0x1234 = 4660.
    if (field == QLatin1String("00000001") || field == QLatin1String("80000001"))
        value = bySlot ? QStringLiteral("SPERRE") : QStringLiteral("Sperre");
    else
        value = hex ? field : ShowValue(field.mid(1), false);
    QString text = Label("Fuhrparkcode:", 16) + QLatin1Char('\t') + value + kCrLf;
    const bool cardPayment = field.startsWith(QLatin1Char('8'));
    if (cardPayment)
        text += QStringLiteral("BK-Bezahlung") + kCrLf;
    else if (!bySlot)
        text += QStringLiteral("Keine BK-Bezahlung") + kCrLf;
    return text;
}

// The first two lines of a slot query: the installation identity and the database number,
// each cut or padded to five characters; the "System" line ends with LF alone.
QString SlotQueryHead(const QString& reply, bool hex, int systemLabelWidth)
{
    const auto five = [](const QString& s) { return s.leftJustified(5, QLatin1Char(' '), true); };
    return Label("System:", systemLabelWidth) + QLatin1Char('\t') + five(ShowValue(Field(reply, 7, 3), hex))
           + QLatin1Char('\n') + Label("ID:", 16) + QLatin1Char('\t') + five(ShowValue(Field(reply, 2, 5), hex))
           + kCrLf;
}

} // namespace

QString ShowValue(const QString& field, bool hexNotation)
{
    if (hexNotation)
        return field;
    if (!IsHexDigits(field) || field.size() > 8)
        return QStringLiteral("0");
    const quint32 value = field.toUInt(nullptr, 16);
    // Only a full 32-bit field can be negative: "FFFFFFFF" shows as -1, "FFFFFFF" as 268435455.
    if (field.size() == 8)
        return QString::number(static_cast<qint32>(value));
    return QString::number(value);
}

QString SlotDigits(qint64 slot)
{
    // 26 becomes "001A"; above 65535 only the last four digits stay, so 65537 becomes "0001".
    return QStringLiteral("%1").arg(slot, 4, 16, QLatin1Char('0')).toUpper().right(4);
}

QString SlotBoxText(const QString& slotField)
{
    const QString digits = TrimBlanks(slotField);
    // A blank field must stay empty, as ShowValue would make it "0", a slot number of its own.
    if (digits.isEmpty())
        return {};
    return ShowValue(digits, false);
}

QString EntryQueryLetters(EntryQuery query)
{
    switch (query) {
    case EntryQuery::StaffById: return QStringLiteral("P3");
    case EntryQuery::VehicleById: return QStringLiteral("F3");
    case EntryQuery::AccountById: return QStringLiteral("A3");
    case EntryQuery::StaffBySlot: return QStringLiteral("P4");
    case EntryQuery::VehicleBySlot: return QStringLiteral("F4");
    case EntryQuery::AccountBySlot: return QStringLiteral("A4");
    }
    return {};
}

// Less the ten characters of the frame, each minimum equals the last position EntryQueryResultText
// reads: 27 - 10 = 17 for staff by identity, whose status stands at 16 and 17. A change to the
// field layout must change both.
qint16 EntryQueryMinLength(EntryQuery query)
{
    switch (query) {
    case EntryQuery::StaffById: return 27;
    case EntryQuery::VehicleById: return 33;
    case EntryQuery::AccountById: return 23;
    case EntryQuery::StaffBySlot: return 37;
    case EntryQuery::VehicleBySlot: return 55;
    case EntryQuery::AccountBySlot: return 27;
    }
    return 0;
}

bool IsSlotQuery(EntryQuery query)
{
    return query == EntryQuery::StaffBySlot || query == EntryQuery::VehicleBySlot
           || query == EntryQuery::AccountBySlot;
}

EntryQuery EntryQueryFor(bool staff, bool bySlot, bool atm)
{
    // The staff choice wins over atm, which only tells account from vehicle.
    if (staff)
        return bySlot ? EntryQuery::StaffBySlot : EntryQuery::StaffById;
    if (atm)
        return bySlot ? EntryQuery::AccountBySlot : EntryQuery::AccountById;
    return bySlot ? EntryQuery::VehicleBySlot : EntryQuery::VehicleById;
}

bool EntryQueryReplyComplete(EntryQuery query, const QString& reply)
{
    // the reply letter and the data; the minimum reply length counts the frame around them
    return reply.size() >= EntryQueryMinLength(query) - 10;
}

// Valid for the queries by identity only; in a slot query's reply the identity starts at this
// position.
QString ReplySlotField(const QString& reply)
{
    return Field(reply, 2, 4);
}

QString EntryQueryResultText(EntryQuery query, const QString& reply, bool hex)
{
    const FieldLine slot{"Speicherstelle:", 16, 2, 4};
    switch (query) {
    case EntryQuery::StaffById:
        return Line(slot, reply, hex) + Line({"Personalcode:", 16, 6, 8}, reply, hex)
               + Line({"Gruppen:", 16, 14, 2}, reply, hex) + Line({"Status:", 16, 16, 2}, reply, hex);
    case EntryQuery::VehicleById:
        return Line(slot, reply, hex) + Line({"Fuhrparkcode:", 16, 6, 8}, reply, hex)
               + Line({"KM-Stand:", 16, 14, 8}, reply, hex) + Line({"Status:", 17, 22, 2}, reply, hex);
    case EntryQuery::AccountById:
        return Line(slot, reply, hex) + AccountLines(reply, hex, false);
    case EntryQuery::StaffBySlot:
        return SlotQueryHead(reply, hex, 16) + Line({"Personalcode:", 16, 10, 8}, reply, hex)
               + Line({"Gruppen:", 16, 18, 2}, reply, hex) + Line({"Status:", 16, 20, 2}, reply, hex)
               + Line({"Namen:", 16, 22, 6}, reply, hex, Kind::Name);
    case EntryQuery::VehicleBySlot:
        return SlotQueryHead(reply, hex, 17) + Line({"Fuhrparkcode:", 16, 10, 8}, reply, hex)
               + Line({"Menge:", 16, 18, 4}, reply, hex) + Line({"KM/Stunden:", 16, 22, 8}, reply, hex)
               + Line({"Untergrenze:", 16, 30, 4}, reply, hex) + Line({"Obergrenze:", 16, 34, 4}, reply, hex)
               + Line({"Sorten:", 16, 38, 2}, reply, hex) + Line({"Gruppen:", 16, 40, 2}, reply, hex)
               + Line({"Status:", 16, 42, 2}, reply, hex) + Line({"Modus:", 15, 44, 2}, reply, hex);
    case EntryQuery::AccountBySlot:
        return SlotQueryHead(reply, hex, 17) + AccountLines(reply, hex, true);
    }
    return {};
}

std::optional<OperatingTimeBoxes> OperatingTimeFromReply(const QString& reply)
{
    if (reply.size() < 9)
        return std::nullopt;
    // "008001730" gives "08:00" and "17:30"; nine characters are the letter and eight digits.
    return OperatingTimeBoxes {reply.mid(1, 2) + QLatin1Char(':') + reply.mid(3, 2), reply.mid(5, 2) + QLatin1Char(':') + reply.mid(7, 2)};
}

// Reverses OperatingTimeFromReply without the letter: "08:00" and "17:30" give "08001730".
QString OperatingTimeData(const QString& von, const QString& bis)
{
    // the boxes hold hh:mm (and perhaps :ss, which the station does not take)
    return von.left(2) + von.mid(3, 2) + bis.left(2) + bis.mid(3, 2);
}

QString LogoLineData(const QString& text)
{
    // Padding before cutting gives exactly 32 characters even for an empty text.
    return (text + QString(36, QLatin1Char(' '))).left(32);
}

QString ReceiptFixData(const QString& text)
{
    return (text + QString(6, QLatin1Char(' '))).left(6);
}

QString ReceiptStartData(qint64 number)
{
    // 255 gives "00FF"; from 65536 on the higher digits are lost.
    return (QStringLiteral("0000") + QString::number(number, 16).toUpper()).right(4);
}

QString ReceiptBoxText(const QString& reply)
{
    return TrimBlanks(reply.mid(1));
}

std::array<QString, kRelays> RelayNames(const QString& schalterString)
{
    // The added separators guarantee a field for every relay, however short the list; "Tor;;Licht"
    // names indexes 0 and 2.
    const QStringList fields = (schalterString + QString(10, QLatin1Char(';'))).split(QLatin1Char(';'));
    std::array<QString, kRelays> names;
    for (int i = 0; i < kRelays; ++i)
        names[size_t(i)] = fields.value(i);
    return names;
}

// Each channel owns two neighbouring numbers: indexes 0 to 3 give 1, 3, 5, 7 and 4 to 7 give 2, 4,
// 6, 8. Index 5 is 2 * 1 + 1 + 1 = 4.
int RelayNumber(int index)
{
    return 2 * (index % 4) + index / 4 + 1;
}

QString RelayLabel(int index)
{
    return QStringLiteral("Relais %1").arg(RelayNumber(index));
}

QString RelayChannelText(int index)
{
    return QStringLiteral("Kanal %1  Ausgang %2").arg(QChar(u'A' + index % 4)).arg(index / 4);
}

std::array<QString, kRelays> RelayCaptions(int relayByte)
{
    std::array<QString, kRelays> captions;
    for (int i = 0; i < kRelays; ++i)
        captions[size_t(i)] = (relayByte >> i) & 1 ? QStringLiteral("EIN") : QStringLiteral("AUS");
    return captions;
}

// Asks for the opposite of the caption: index 5 showing "EIN" sends "B150". Any other caption,
// "---" included, asks for on.
QString SwitchRelayLetters(int index, const QString& caption)
{
    return QStringLiteral("B1%1%2").arg(index).arg(caption == QLatin1String("EIN") ? 0 : 1);
}

// Must agree with SwitchRelayLetters: every caption but "EIN" was sent as on and so becomes "EIN".
QString SwitchedCaption(const QString& caption)
{
    return caption == QLatin1String("EIN") ? QStringLiteral("AUS") : QStringLiteral("EIN");
}
