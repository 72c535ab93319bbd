/*
 * Turns list fields into print text: the mode letter and the field name choose a column's caption
 * and alignment, and the same pair chooses the rule for a cell's value. ListColumnEntry and
 * ListCellText only pass on to the function of the list, and these functions share the small
 * helpers at the top. The column formatters append to the caller's two strings, so header and
 * format gain one entry together. Nothing is kept between calls; tank and fuelling cells read
 * neighbouring fields through the record callback.
 */
#include "printing/list_cells.h"

#include "shell/conversions.h"
#include "shell/list_model.h"

#include <QDateTime>

namespace {

// The names are decoded as UTF-8 so that one with an umlaut, such as Kapazität, matches; the
// comparison is exact, including case.
bool isOneOf(const QString& field, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (field == QString::fromUtf8(n))
            return true;
    return false;
}

// Tests the printed text, not the number: 0.004 is no zero here and goes on to PatternText, which
// prints it as 0,00 with two places.
bool isZeroText(const QVariant& value)
{
    return ValueText(value) == QLatin1String("0");
}

// Bits 0 to 7 as the digits 1 to 8, "*" for a clear bit.
QString groupText(const QVariant& value)
{
    const qint64 bits = value.toLongLong();
    // The text is eight characters long whatever the value: 5 has bits 0 and 2 set and gives
    // "1*3*****".
    QString text;
    for (int k = 1; k <= 8; ++k)
        text += (bits & (qint64(1) << (k - 1))) ? QChar(u'0' + k) : QChar(u'*');
    return text;
}

// The pump slots A to D of a vehicle's allowed grades.
QString slotLetters(const QVariant& value)
{
    const qint64 bits = value.toLongLong();
    QString text;
    const char letters[] = {'A', 'B', 'C', 'D'};
    // A clear bit leaves no mark here, so the length varies: 5 gives "AC", and 0 an empty text.
    for (int i = 0; i < 4; ++i)
        if (bits & (qint64(1) << i))
            text += QLatin1Char(letters[i]);
    return text;
}

// Day zero at midnight comes back from ValueText as "00:00:00" and counts as no date, so the cell
// stays empty.
QString dateText(const QVariant& value)
{
    const QString text = ValueText(value);
    return text == QLatin1String("00:00:00") ? QString() : text;
}

// With the prefix "~", a right-aligned column Menge of width 900 adds "~>900|" to fmt and "Menge|"
// to hdr. Both strings must end in the bar, because LayoutListTable and FinishTableLayout cut that
// last character off.
void appendEntry(const ListColumnFormat& column, qint32 width, QString& hdr, QString& fmt, const QString& zs)
{
    fmt += zs;
    if (column.right)
        fmt += QLatin1Char('>');
    fmt += QString::number(width) + QLatin1Char('|');
    hdr += column.caption + QLatin1Char('|');
}

} // namespace

QString ValueText(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        // 30 December 1899 is day zero of the serial dates, so a value on it carries a time of day
        // only and its date is left out.
        if (dt.date() == QDate(1899, 12, 30))
            return dt.time().toString(QStringLiteral("HH:mm:ss"));
    }
    return StandardText(value);
}

QString PatternText(double value, int decimals)
{
    // the program's own rule, on the decimal value, so that the printout says what the
    // screen says (1,005 is 1,01 on both)
    QString pattern = QStringLiteral("0");
    // Two decimals make the pattern "0.00"; zero or fewer leave it at "0", without a trailing
    // point.
    if (decimals > 0)
        pattern += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return FormatNumber(value, pattern);
}

ListColumnFormat ListColumnOf(const QString& mode, const QString& field)
{
    // Starts from the plain rule, so a field or mode without an entry below still yields a usable
    // column.
    ListColumnFormat c{field, false};
    if (mode == QLatin1String("P")) {
        c.right = isOneOf(field, {"Termin1", "GebDatum", "Termin2", "Code"});
    } else if (mode == QLatin1String("F")) {
        c.right = isOneOf(field, {"KM-Stand", "Verbrauch", "Toleranz", "KM-OLimit", "KM-ULimit", "MaxMenge", "Rabatt",
                                  "Termin1", "Termin2", "Code", "Intervall1", "Intervall2"});
    } else if (mode == QLatin1String("L")) {
        c.right = isOneOf(field, {"VK-Preis", "EK-Preis", "Wert", "Meldestand", "Kapazität", "Menge"});
        // The captions cross over here: the field Sorte is headed SortenNr, and the grade's name
        // from Sorten.Bezeichnung is headed Sorte. FrmtLager prints the matching content, so the
        // two have to be changed together.
        if (field == QLatin1String("Sorte"))
            c.caption = QStringLiteral("SortenNr");
        else if (field == QLatin1String("Lager.Nr"))
            c.caption = QStringLiteral("Nr");
        else if (field == QLatin1String("Lager.Bezeichnung"))
            c.caption = QStringLiteral("Bezeichnung");
        else if (field == QLatin1String("Sorten.Bezeichnung"))
            c.caption = QStringLiteral("Sorte");
    } else if (mode == QLatin1String("I")) {
        c.right = isOneOf(field, {"Preis", "Menge"});
    } else if (mode == QLatin1String("T")) {
        c.right = isOneOf(field, {"KM-Stand", "KM", "Rabatt", "Verbrauch", "Schnitt", "Menge", "Preis/L", "Preis",
                                  "PPtr", "FPtr"});
    }
    return c;
}

// This formatter and the four after it differ only in the mode letter, which selects the rules in
// ListColumnOf.
void FrmtPersonalHdr(const QString& field, qint32 width, QString& hdr, QString& fmt, const QString& zs)
{
    appendEntry(ListColumnOf(QStringLiteral("P"), field), width, hdr, fmt, zs);
}
void FrmtFuhrparkHdr(const QString& field, qint32 width, QString& hdr, QString& fmt, const QString& zs)
{
    appendEntry(ListColumnOf(QStringLiteral("F"), field), width, hdr, fmt, zs);
}
void FrmtLagerHdr(const QString& field, qint32 width, QString& hdr, QString& fmt, const QString& zs)
{
    appendEntry(ListColumnOf(QStringLiteral("L"), field), width, hdr, fmt, zs);
}
void FrmtLieferungHdr(const QString& field, qint32 width, QString& hdr, QString& fmt, const QString& zs)
{
    appendEntry(ListColumnOf(QStringLiteral("I"), field), width, hdr, fmt, zs);
}
void FrmtTankdatenHdr(const QString& field, qint32 width, QString& hdr, QString& fmt, const QString& zs)
{
    appendEntry(ListColumnOf(QStringLiteral("T"), field), width, hdr, fmt, zs);
}

void ListColumnEntry(const QString& mode, const QString& field, qint32 width, QString& hdr, QString& fmt,
                     const QString& zs)
{
    if (mode == QLatin1String("P"))
        FrmtPersonalHdr(field, width, hdr, fmt, zs);
    else if (mode == QLatin1String("F"))
        FrmtFuhrparkHdr(field, width, hdr, fmt, zs);
    else if (mode == QLatin1String("L"))
        FrmtLagerHdr(field, width, hdr, fmt, zs);
    else if (mode == QLatin1String("I"))
        FrmtLieferungHdr(field, width, hdr, fmt, zs);
    else if (mode == QLatin1String("T"))
        FrmtTankdatenHdr(field, width, hdr, fmt, zs);
}

QString FrmtPersonal(const QString& field, const QVariant& value)
{
    // Only -1 prints the word; another number, 1 included, gives an empty cell.
    if (field == QLatin1String("Sperre"))
        return value.toLongLong() == -1 ? QStringLiteral("Sperre") : QString();
    if (field == QLatin1String("Gruppe"))
        return groupText(value);
    if (isOneOf(field, {"Termin1", "GebDatum", "Termin2"}))
        return dateText(value);
    return ValueText(value);
}

QString FrmtFuhrpark(const QString& field, const QVariant& value)
{
    if (field == QLatin1String("Sperre"))
        return value.toLongLong() == -1 ? QStringLiteral("Sperre") : QString();
    if (field == QLatin1String("Gruppe"))
        return groupText(value);
    // In the vehicle list Sorte is a set of bits, whereas the fuelling list holds a grade name
    // under the same field name.
    if (field == QLatin1String("Sorte"))
        return slotLetters(value);
    // The special mileages differ between the lists: here 1 gives N.A. and 0 an empty cell, while
    // FrmtTankdaten gives N.A. for 0. A negative one is Übernahme in both.
    if (field == QLatin1String("KM-Stand")) {
        if (ValueText(value) == QLatin1String("1"))
            return QStringLiteral("N.A.");
        if (value.toDouble() < 0)
            return QStringLiteral("Übernahme");
        if (value.toDouble() == 0)
            return {};
        return ValueText(value);
    }
    if (isOneOf(field, {"Verbrauch", "Toleranz"}))
        return isZeroText(value) ? QString() : PatternText(value.toDouble(), 2);
    if (isOneOf(field, {"KM-OLimit", "KM-ULimit", "MaxMenge", "Rabatt", "KM"}))
        return isZeroText(value) ? QString() : ValueText(value);
    if (isOneOf(field, {"Termin1", "Termin2"}))
        return dateText(value);
    return ValueText(value);
}

QString FrmtLager(const QString& field, const QVariant& value, const RecordField& record)
{
    if (field == QLatin1String("Sperre"))
        return value.toLongLong() == -1 ? QStringLiteral("Sperre") : QString();
    // The field's own value is not used: the cell shows the grade's number from the same record,
    // as its caption SortenNr says. Sorten.Nr must therefore be among the record's fields even
    // when it is not printed.
    if (field == QLatin1String("Sorte"))
        return ValueText(record(QStringLiteral("Sorten.Nr")));
    // The tank list prints its zeros, as 0,000 or 0,00, where other lists leave the cell empty.
    if (isOneOf(field, {"VK-Preis", "EK-Preis"}))
        return PatternText(value.toDouble(), 3);
    if (field == QLatin1String("Wert"))
        return PatternText(value.toDouble(), 2);
    // The value counts hundredths: 12345 prints as 123,45.
    if (isOneOf(field, {"Meldestand", "Kapazität", "Menge"}))
        return PatternText(value.toDouble() * 0.01, 2);
    return ValueText(value);
}

QString FrmtLieferungen(const QString& field, const QVariant& value)
{
    // A price of 1.5 prints as 1,500, and a zero price leaves the cell empty.
    if (field == QLatin1String("Preis"))
        return isZeroText(value) ? QString() : PatternText(value.toDouble(), 3);
    return ValueText(value);
}

QString FrmtTankdaten(const QString& field, const QVariant& value, const RecordField& record)
{
    if (field == QLatin1String("Sorte"))
        return ValueText(value);
    if (field == QLatin1String("KM-Stand")) {
        if (isZeroText(value))
            return QStringLiteral("N.A.");
        if (value.toDouble() < 0)
            return QStringLiteral("Übernahme");
        return ValueText(value);
    }
    if (isOneOf(field, {"KM", "Rabatt"}))
        return isZeroText(value) ? QString() : ValueText(value);
    if (field == QLatin1String("Verbrauch"))
        return isZeroText(value) ? QString() : PatternText(value.toDouble(), 2);
    if (field == QLatin1String("Schnitt")) {
        // The number is made first and the mark put before it, so a mark "!" with 8.5 gives "!
        // 8,50", and a marked zero shows the mark without a number.
        QString text = isZeroText(value) ? QString() : PatternText(value.toDouble(), 2);
        const QVariant overflow = record(QStringLiteral("#Overflow"));
        if (overflow.isValid() && !overflow.isNull())
            text = ValueText(overflow) + QLatin1Char(' ') + text;
        return text;
    }
    // Zero is tested on the stored hundredths, before scaling: 4550 prints as 45,50.
    if (field == QLatin1String("Menge"))
        return isZeroText(value) ? QString() : PatternText(value.toDouble() * 0.01, 2);
    if (field == QLatin1String("Preis/L"))
        return isZeroText(value) ? QString() : PatternText(value.toDouble(), 3);
    if (field == QLatin1String("Preis"))
        return isZeroText(value) ? QString() : PatternText(value.toDouble(), 2);
    return ValueText(value);
}

QString ListCellText(const QString& mode, const QString& field, const QVariant& value, const RecordField& record)
{
    if (mode == QLatin1String("P"))
        return FrmtPersonal(field, value);
    if (mode == QLatin1String("F"))
        return FrmtFuhrpark(field, value);
    // Only tanks and fuellings are given the record, as only their rules look beyond the field's
    // own value.
    if (mode == QLatin1String("L"))
        return FrmtLager(field, value, record);
    if (mode == QLatin1String("I"))
        return FrmtLieferungen(field, value);
    if (mode == QLatin1String("T"))
        return FrmtTankdaten(field, value, record);
    return {};
}
