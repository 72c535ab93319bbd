/*
 * Turns a row's field values into the bytes of an export file. A list's rule chooser maps a field
 * name or caption to a small append function; AppendExportText filters out Null and calls it, and
 * the function adds its text to a buffer that may already hold earlier fields. AppendExportPlain
 * writes the fields without a special form, and several rules build on it. ExportText and
 * DeviationExportText decode what the byte functions write. GradeNumbers stands apart as a name
 * lookup filled once from the database.
 */
#include "printing/export_values.h"

#include "platform/Cp1252.h"
#include "platform/JetForwardCursor.h"
#include "shell/conversions.h"
#include "shell/list_model.h"

#include <QByteArrayView>
#include <QDateTime>
#include <charconv>
#include <cstring>

namespace {

bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

void append(QByteArray& out, const char* text) { out.append(text, qsizetype(std::strlen(text))); }

void appendWhole(QByteArray& out, qint64 value)
{
    // The longest qint64, -9223372036854775808, has 20 characters, so to_chars always finds room.
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
}

void plain(const QVariant& value, QByteArray& out) { AppendExportPlain(value, out); }

void lockText(const QVariant& value, QByteArray& out)
{
    if (value.toLongLong() == -1)
        append(out, "Sperre");
}

// Eight characters for the groups 8 down to 1: the group's digit where its bit is set, "*"
// where it is clear.
void groupText(const QVariant& value, QByteArray& out)
{
    const qint64 bits = value.toLongLong();
    // For the value 5, the bits of groups 1 and 3 are set and the text is *****3*1.
    for (int group = 8; group >= 1; --group)
        out.append((bits & (qint64(1) << (group - 1))) ? char('0' + group) : '*');
}

// A deadline or birthday: nothing for an empty date (day zero).
void deadlineText(const QVariant& value, QByteArray& out)
{
    // out may already hold earlier fields of the line, so the comparison and the cut must start
    // where this field starts. Day zero with a real time, say 08:30:00, stays.
    const qsizetype start = out.size();
    AppendExportPlain(value, out);
    if (QByteArrayView(out).sliced(start) == "00:00:00")
        out.truncate(start);
}

// The pumps A to D a vehicle may use, for the bits 1, 2, 4 and 8.
void slotLetters(const QVariant& value, QByteArray& out)
{
    const qint64 bits = value.toLongLong();
    // The value 5 gives AC; bits above 8 are ignored.
    for (int k = 0; k < 4; ++k)
        if (bits & (qint64(1) << k))
            out.append(char('A' + k));
}

void odometerText(const QVariant& value, QByteArray& out)
{
    const qint64 km = value.toLongLong();
    // 0 matches no branch and leaves the field empty. Übernahme goes through the encoder because
    // append copies a literal's bytes as they are, which fits plain ASCII only.
    if (km == 1)
        append(out, "N.A.");
    else if (km < 0)
        Cp1252::appendEncoded(u"Übernahme", out);
    else if (km > 0)
        AppendExportPlain(value, out);
}

void twoDecimals(const QVariant& value, QByteArray& out) { AppendFormatNumber(value.toDouble(), QStringLiteral("0.00"), out); }
void threeDecimals(const QVariant& value, QByteArray& out) { AppendFormatNumber(value.toDouble(), QStringLiteral("0.000"), out); }
// hundredths of a litre as litres; the vehicle's tolerance in the same hundredths
void hundredths(const QVariant& value, QByteArray& out) { AppendFormatNumber(value.toDouble() * 0.01, QStringLiteral("0.00"), out); }

bool isOneOf(const QString& field, std::initializer_list<const char16_t*> names)
{
    for (const char16_t* n : names)
        if (field == QStringView(n))
            return true;
    return false;
}

} // namespace

void AppendExportPlain(const QVariant& value, QByteArray& out)
{
    switch (value.typeId()) {
    case QMetaType::QString:   // most fields: the text as it stands
        Cp1252::appendEncoded(*static_cast<const QString*>(value.constData()), out);
        return;
    case QMetaType::LongLong:
        appendWhole(out, *static_cast<const qlonglong*>(value.constData()));
        return;
    default:
        break;
    }
    if (isNull(value))
        return;
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const double serial = DaySerialFromDateTime(value.toDateTime());
        if (DateFromDaySerial(serial) == QDate(1899, 12, 30)) {
            AppendTimeText(serial, true, out);
            return;
        }
        AppendDateText(serial, out);
        // dateEnd marks the place before the blank, so cutting there removes blank and time
        // together. Testing the written text drops whatever prints as midnight.
        const qsizetype dateEnd = out.size();
        out.append(' ');
        AppendTimeText(serial, true, out);
        if (QByteArrayView(out).sliced(dateEnd + 1) == "00:00:00")
            out.truncate(dateEnd);
        return;
    }
    case QMetaType::QByteArray:
        out.append(value.toByteArray().toHex().toUpper());
        return;
    default:
        Cp1252::appendEncoded(StandardText(value), out);
    }
}

QString ExportPlainText(const QVariant& value)
{
    // A string is returned untouched, so characters that code page 1252 lacks survive here, which
    // the way through bytes below would not allow.
    if (value.typeId() == QMetaType::QString)
        return *static_cast<const QString*>(value.constData());
    QByteArray bytes;
    AppendExportPlain(value, bytes);
    return Cp1252::decode(bytes);
}

void AppendExportText(ExportRule rule, const QVariant& value, QByteArray& out)
{
    // The rules rely on this test: toLongLong turns Null into 0, and groupText would then write
    // eight asterisks.
    if (!isNull(value))
        rule(value, out);
}

QString ExportText(ExportRule rule, const QVariant& value)
{
    QByteArray bytes;
    AppendExportText(rule, value, bytes);
    return Cp1252::decode(bytes);
}

ExportRule PersonalExportRule(const QString& field)
{
    if (field == u"Sperre")
        return &lockText;
    if (field == u"Gruppe")
        return &groupText;
    if (isOneOf(field, {u"Termin1", u"Termin2", u"GebDatum"}))
        return &deadlineText;
    return &plain;
}

ExportRule FuhrparkExportRule(const QString& field)
{
    if (field == u"Sorte")
        return &slotLetters;
    if (field == u"KM-Stand")
        return &odometerText;
    if (field == u"Toleranz")
        return &hundredths;
    if (field == u"Verbrauch")
        return &twoDecimals;
    // the staff's rules for Sperre, Gruppe and the dates hold for vehicles too
    return PersonalExportRule(field);
}

ExportRule LagerExportRule(const QString& caption)
{
    if (caption == u"Sperre")
        return &lockText;
    // These are stored in hundredths, so 1250 is written as twelve and a half with two decimals.
    if (isOneOf(caption, {u"Kapazität", u"Meldestand", u"Menge"}))
        return &hundredths;
    if (isOneOf(caption, {u"VK-Preis", u"EK-Preis"}))
        return &threeDecimals;
    if (caption == u"Wert")
        return &twoDecimals;
    return &plain;
}

ExportRule LieferungenExportRule(const QString& field)
{
    return field == u"Preis" ? &threeDecimals : &plain;
}

ExportRule TankdatenExportRule(const QString& caption)
{
    if (caption == u"Menge")
        return &hundredths;
    // Preis takes two decimals here but three in LieferungenExportRule, so the choosers cannot be
    // merged by name.
    if (isOneOf(caption, {u"Preis", u"Verbrauch"}))
        return &twoDecimals;
    if (caption == u"Preis/L")
        return &threeDecimals;
    return &plain;
}

QString LagerExportField(const QString& caption)
{
    if (caption == u"Nr")
        return QStringLiteral("Lager.Nr");
    if (caption == u"Bezeichnung")
        return QStringLiteral("Lager.Bezeichnung");
    if (caption == u"SortenNr")
        return QStringLiteral("Sorten.Nr");
    if (caption == u"Sorte")
        return QStringLiteral("Sorten.Bezeichnung");
    return caption;
}

QString LagerExportCaption(const QString& dataField)
{
    if (dataField == u"Lager.Nr")
        return QStringLiteral("Nr");
    if (dataField == u"Lager.Bezeichnung")
        return QStringLiteral("Bezeichnung");
    // Not the mirror of LagerExportField: the data field Sorte becomes the caption SortenNr, while
    // the caption Sorte stands for Sorten.Bezeichnung.
    if (dataField == u"Sorte")
        return QStringLiteral("SortenNr");
    if (dataField == u"Sorten.Bezeichnung")
        return QStringLiteral("Sorte");
    return dataField;
}

void AppendDeviation(const QVariant& schnitt, const QVariant& overflow, QByteArray& out)
{
    if (!isNull(overflow)) {
        AppendExportPlain(overflow, out);
        out.append(' ');
    }
    // With a mark and a Null Schnitt, the mark and its blank stand alone.
    AppendExportText(&twoDecimals, schnitt, out);
}

QString DeviationExportText(const QVariant& schnitt, const QVariant& overflow)
{
    QByteArray bytes;
    AppendDeviation(schnitt, overflow, bytes);
    return Cp1252::decode(bytes);
}

GradeNumbers::GradeNumbers(jet::Database& db)
{
    jet::ForwardCursor grades(db, QStringLiteral("SELECT * FROM Sorten"));
    const int nr = grades.fieldIndex(QStringLiteral("Nr"));
    const int name = grades.fieldIndex(QStringLiteral("Bezeichnung"));
    while (grades.next()) {
        const QVariant bezeichnung = grades.value(name);
        if (isNull(bezeichnung))
            continue;
        const QString key = bezeichnung.toString().toCaseFolded();
        // insert would replace an earlier entry, so the test keeps the first of two names that
        // fold alike, such as Super and SUPER.
        if (!numbers_.contains(key))
            numbers_.insert(key, ExportPlainText(grades.value(nr)));
    }
}

QString GradeNumbers::numberOf(const QVariant& gradeName) const
{
    if (isNull(gradeName))
        return {};
    // rows of one grade tend to follow each other: the last name is answered without folding
    QString name = gradeName.toString();
    // Names without a grade are remembered too, with an empty number. The lookup must come before
    // the move, after which name can no longer be relied on. This const method changes its memory
    // here, so threads must not call it on one object at the same time.
    if (name != lastName_) {
        lastNumber_ = numbers_.value(name.toCaseFolded());
        lastName_ = std::move(name);
    }
    return lastNumber_;
}
