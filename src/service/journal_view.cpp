/*
 * Reads a station journal file and turns its packed hexadecimal entries into text cells for a grid
 * and the clipboard. ReadJournal decodes the whole file, splits it into lines, has ParseHeader
 * settle the kind and then passes the entry lines to EntryCells, which reads fields by fixed
 * position and formats them. The kind chosen by the header governs the entry layout, the columns
 * and the clipboard text, so these must agree. Nothing is shared between calls but the constant
 * column tables; unreadable fields travel upward as empty optionals, and ReadJournal turns them
 * into an error text.
 */
#include "service/journal_view.h"

#include "platform/Cp1252.h"
#include "shell/ini_access.h"

#include <QFile>
#include <QLocale>
#include <algorithm>
#include <cstdio>

#include <cmath>

namespace JournalView {

namespace {

const QChar kBlank = QLatin1Char(' ');

// Characters `start` (from 1) on, at most `length` of them; "" beyond the end.
QString field(const QString& data, int start, int length)
{
    // QString::mid gives a short or empty text past the end, so a cut line shows up later as a
    // field with an odd number of digits, or as an empty field that reads as zero.
    return data.mid(start - 1, length);
}

// Numbers are formatted through a character buffer: a journal has a hundred thousand lines
// of them, and the general formatting of text took most of the time of its opening.
template <typename... Args>
QString formatted(const char* format, Args... args)
{
    char buffer[64];
    // snprintf returns the length the whole text would need, which can exceed the buffer, and a
    // negative number on failure; the clamp keeps the copied length between 0 and 63.
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    return QString::fromLatin1(buffer, std::clamp(n, 0, int(sizeof buffer) - 1));
}

} // namespace

// The captions stand in the order of a journal row: the running number, then the cells of
// EntryCells. That is 1 + 10 for the standard kind and 1 + 7 for the card kind; a new cell needs
// its column here at the same place.
const std::vector<Column>& Columns(Kind kind)
{
    static const std::vector<Column> standard{
        {QStringLiteral("Nr"), 650},        {QStringLiteral("Datum"), 1800}, {QStringLiteral("Personal"), 1300},
        {QStringLiteral("Fahrzeug"), 1300}, {QStringLiteral("Stat"), 500},   {QStringLiteral("Sorte"), 1200},
        {QStringLiteral("PCode"), 1200},    {QStringLiteral("FCode"), 1200}, {QStringLiteral("KM"), 1200},
        {QStringLiteral("Menge"), 1200},    {QStringLiteral("Preis/L"), 900}};
    static const std::vector<Column> card{
        {QStringLiteral("Nr"), 650},   {QStringLiteral("Datum"), 1800}, {QStringLiteral("Fahrzeug"), 1300},
        {QStringLiteral("Stat"), 1200}, {QStringLiteral("Sorte"), 1200}, {QStringLiteral("Code"), 1200},
        {QStringLiteral("Menge"), 1200}, {QStringLiteral("Preis/L"), 900}};
    return kind == Kind::Card ? card : standard;
}

int HexDigit(QChar c)
{
    const int code = c.unicode();
    return code > '9' ? code - 55 : code - 48;
}

std::optional<int> HexPairValue(const QString& text)
{
    const QString f = text.trimmed();
    if (f.isEmpty())
        return 0;
    if (f.size() < 2)
        return std::nullopt;
    return HexDigit(f.at(0)) * 16 + HexDigit(f.at(1));
}

std::optional<quint32> LittleEndianValue(const QString& text)
{
    const QString f = text.left(8).trimmed();
    if (f.size() % 2 != 0)
        return std::nullopt;
    quint32 value = 0;
    // Pairs are taken from the last to the first: "10270000" gives 0, 0, 39 and 16, so 39 * 256 +
    // 16 = 10000. The mask holds each pair to one byte when a character is no proper digit.
    for (int i = f.size() - 2; i >= 0; i -= 2)
        value = value * 256 + quint32((HexDigit(f.at(i)) * 16 + HexDigit(f.at(i + 1))) & 0xff);
    return value;
}

QString PackedDateTimeText(quint32 v)
{
    // Nothing checks the parts, so the value 0 shows as "1980.00.00 00:00:00"; six bits of year
    // reach 2043.
    const quint32 year = (v >> 26) + 1980;
    return formatted("%u.%02u.%02u %02u:%02u:%02u", year, (v >> 22) & 0xf, (v >> 17) & 0x1f, (v >> 12) & 0x1f,
                     (v >> 6) & 0x3f, v & 0x3f);
}

QString IdentityText(quint32 value)
{
    if (value > 2147483647u)
        return QStringLiteral("Overflow");
    // 503818 is 123 * 4096 + 10 and shows as "00000123.010".
    return formatted("%08u.%03u", value / 4096, value % 4096);
}

QString PatternText(double value, int digits, int decimals)
{
    const bool negative = value < 0;
    const double scale = std::pow(10.0, decimals);
    // Rounding comes before the split into whole and fraction, so that a carry reaches the whole
    // part: 0.9996 with three decimals becomes 1000, then 1 and 000.
    const auto scaled = static_cast<qint64>(std::llround(std::fabs(value) * scale));
    const auto whole = static_cast<qint64>(scaled / static_cast<qint64>(scale));
    // a pattern without integer digits shows no zero before the separator
    QString text = digits == 0 && whole == 0 ? QString() : formatted("%0*lld", digits, static_cast<long long>(whole));
    if (decimals > 0) {
        const qint64 fraction = scaled - whole * static_cast<qint64>(scale);
        text += QLocale().decimalPoint() + formatted("%0*lld", decimals, static_cast<long long>(fraction));
    }
    // A negative value that rounds to zero loses its sign.
    return negative && scaled != 0 ? QLatin1Char('-') + text : text;
}

QString PumpText(const QString& digit, const PumpNames& names)
{
    if (digit.size() == 1 && digit.at(0) >= QLatin1Char('1') && digit.at(0) <= QLatin1Char('4')) {
        const QString& name = names[size_t(digit.at(0).unicode() - '1')];
        return name.isEmpty() ? digit : digit + QStringLiteral(" (") + name + QLatin1Char(')');
    }
    return digit;
}

namespace {
// The character a status byte stands for; a zero byte (no status) shows nothing.
QString statusCharacter(int code)
{
    if (code == 0)
        return {};
    return Cp1252::decode(QByteArray(1, char(code)));
}
} // namespace

QString CardStatusText(int byte)
{
    // Without bit 7 the byte is a character code. 0x86 has bits 1 and 2 set and gives "Z,K"; 0x81
    // gives "+", as bit 0 is not looked at.
    if ((byte & 0x80) == 0)
        return statusCharacter(byte);
    static const char* const letters[] = {"Z", "K", "J", "D", "S", "A"};
    QStringList set;
    for (int bit = 1; bit <= 6; ++bit)
        if (byte & (1 << bit))
            set << QString::fromLatin1(letters[bit - 1]);
    return set.isEmpty() ? QStringLiteral("+") : set.join(QLatin1Char(','));
}

PriceFormat PriceFormatFor(int priceDecimals)
{
    if (priceDecimals <= 0)
        return {5, 0, 1};
    const int decimals = std::min(priceDecimals, 6);
    // Integer digits and decimals share five places: 3 decimals leave 2, and from 5 on none are
    // left.
    return {std::max(5 - decimals, 0), decimals, std::pow(10.0, decimals)};
}

std::optional<QStringList> EntryCells(Kind kind, const QString& data, const PumpNames& names, const PriceFormat& price)
{
    QStringList cells;
    bool ok = true;
    // The readers return 0 for a bad field and clear ok, so the cells can be built in one run; the
    // row is thrown away at the end if one field failed.
    const auto le = [&](int start, int length) -> quint32 {
        const auto v = LittleEndianValue(field(data, start, length));
        ok = ok && v.has_value();
        return v.value_or(0);
    };
    const auto pair = [&](int start) -> int {
        const auto v = HexPairValue(field(data, start, 2));
        ok = ok && v.has_value();
        return v.value_or(0);
    };
    const auto priceCell = [&](int start) {
        // A price has two bytes: "3905" is 0x0539 = 1337, which three decimals show as 01.337 with
        // the locale's separator.
        return PatternText(le(start, 4) / price.divisor, price.digits, price.decimals);
    };
    cells << PackedDateTimeText(le(1, 8));
    if (kind == Kind::Standard) {
        cells << IdentityText(le(9, 8)) << IdentityText(le(17, 8)) << statusCharacter(pair(25))
              << PumpText(field(data, 28, 1), names) << PatternText(le(29, 8), 10, 0) << PatternText(le(37, 8), 10, 0)
              << PatternText(le(45, 8), 10, 0) << PatternText(le(53, 8) / 100.0, 8, 2) << priceCell(61);
    } else {
        // Card entries hold one identity instead of two and lack two of the counts, 24 digits
        // less, which moves the price from position 61 to 37.
        cells << IdentityText(le(9, 8)) << CardStatusText(pair(17)) << PumpText(field(data, 20, 1), names)
              << PatternText(le(21, 8), 10, 0) << PatternText(le(29, 8) / 100.0, 8, 2) << priceCell(37);
    }
    if (!ok)
        return std::nullopt;
    return cells;
}

QString StampText(const QString& word)
{
    if (word.isEmpty())
        return {};
    // Nineteen zeros are enough for a word of any length: "20240305" becomes "2024.03.05
    // 00:00:00".
    const QString w = word + QString(19, QLatin1Char('0'));
    return w.mid(0, 4) + QLatin1Char('.') + w.mid(4, 2) + QLatin1Char('.') + w.mid(6, 2) + kBlank + w.mid(8, 2)
           + QLatin1Char(':') + w.mid(10, 2) + QLatin1Char(':') + w.mid(12, 2);
}

std::optional<Header> ParseHeader(const QString& line)
{
    if (!line.startsWith(QLatin1String("Header")))
        return std::nullopt;
    QString rest = line;
    NextToken(rest, kBlank); // "Header"
    // blanks before the kind word go; those at the end are empty filter fields and stay
    while (rest.startsWith(kBlank))
        rest.remove(0, 1);
    const QString kindWord = NextToken(rest, kBlank);
    Header h;
    h.kind = kindWord.toUpper() == QLatin1String("BK") ? Kind::Card : Kind::Standard;
    // the fields after the kind word, each after one blank; an empty filter is an empty field
    if (rest.startsWith(kBlank))
        rest.remove(0, 1);
    QStringList fields = rest.split(kBlank);
    const bool card = h.kind == Kind::Card;
    const int fromEnd = card ? 3 : 4; // date, range, [staff,] vehicle
    std::vector<QString*> tail{&h.date, &h.range};
    if (!card)
        tail.push_back(&h.staff);
    tail.push_back(&h.vehicle);
    if (fields.size() > fromEnd) {
        // A path "my file.jnl" followed by date, range, an empty staff filter and vehicle gives
        // six fields; two are left for the path, which gets its blank back.
        const int pathFields = int(fields.size()) - fromEnd;
        h.file = fields.mid(0, pathFields).join(kBlank);
        for (int i = 0; i < fromEnd; ++i)
            *tail[size_t(i)] = fields.at(pathFields + i);
    } else {
        // a header without its filters: what is there, from the start
        std::vector<QString*> all{&h.file};
        all.insert(all.end(), tail.begin(), tail.end());
        for (int i = 0; i < int(fields.size()); ++i)
            *all[size_t(i)] = fields.at(i);
    }
    h.date = StampText(h.date.trimmed());
    return h;
}

Journal ReadJournal(const QString& path, const PumpNames& names, int priceDecimals)
{
    Journal j;
    QFile file(path);
    if (!file.exists()) {
        j.error = QStringLiteral("Datei nicht gefunden");
        return j;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        j.error = QStringLiteral("Zugriff verweigert: ") + file.errorString();
        return j;
    }
    const QString text = Cp1252::decode(file.readAll());
    if (text.isEmpty()) {
        j.empty = true;
        return j;
    }
    // CR LF, CR alone and LF alone each end a line
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        // The LF of a CR LF pair is skipped, or it would end a second, empty line.
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    lines << text.mid(start);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const auto header = ParseHeader(lines.value(0));
    if (!header)
        return j;
    j.headerOk = true;
    j.header = *header;
    const PriceFormat price = PriceFormatFor(priceDecimals);
    for (int i = 1; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.startsWith(QLatin1String("Status"))) {
            const int blank = line.indexOf(kBlank);
            j.status = blank < 0 ? QString() : line.mid(blank);
            continue;
        }
        if (line.trimmed().isEmpty())
            continue;
        const QString number = NextToken(line, kBlank);
        const auto cells = EntryCells(j.header.kind, line.trimmed(), names, price);
        if (!cells) {
            j.error = QStringLiteral("Zeile %1 endet mitten in einem Feld").arg(i + 1);
            break;
        }
        j.rows.push_back(QStringList{number} + *cells);
    }
    return j;
}

QString ClipboardText(Kind kind, const Labels& labels, const std::vector<QStringList>& rowsWithCaptions)
{
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("Datei: ") + labels.file + crlf + QStringLiteral("Datum: ") + labels.date + crlf
                   + QStringLiteral("Bereich: ") + labels.range + crlf;
    if (kind != Kind::Card)
        text += QStringLiteral("PersonalID: ") + labels.staff + crlf;
    text += QStringLiteral("FahrzeugID: ") + labels.vehicle + crlf + QStringLiteral("Dateistatus: ") + labels.status + crlf;
    const int columns = int(Columns(kind).size());
    for (const QStringList& row : rowsWithCaptions) {
        QStringList cells = row.mid(0, columns);
        // Short rows are filled up and long ones cut, so each line has the same number of tabs.
        while (cells.size() < columns)
            cells << QString();
        text += cells.join(QLatin1Char('\t')) + crlf;
    }
    return text;
}

} // namespace JournalView
