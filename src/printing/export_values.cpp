#include "printing/export_values.h"

#include "platform/JetForwardCursor.h"
#include "shell/conversions.h"
#include "shell/list_model.h"

#include <QDateTime>

namespace {

bool isNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

QString plain(const QVariant& value) { return ExportPlainText(value); }

QString lockText(const QVariant& value)
{
    return value.toLongLong() == -1 ? QStringLiteral("Sperre") : QString();
}

// Eight characters for the groups 8 down to 1: the group's digit where its bit is set, "*"
// where it is clear.
QString groupText(const QVariant& value)
{
    const qint64 bits = value.toLongLong();
    QString text;
    for (int group = 8; group >= 1; --group)
        text += (bits & (qint64(1) << (group - 1))) ? QChar(u'0' + group) : QChar(u'*');
    return text;
}

// A deadline or birthday: nothing for an empty date (day zero).
QString deadlineText(const QVariant& value)
{
    const QString text = ExportPlainText(value);
    return text == QLatin1String("00:00:00") ? QString() : text;
}

// The pumps A to D a vehicle may use, for the bits 1, 2, 4 and 8.
QString slotLetters(const QVariant& value)
{
    const qint64 bits = value.toLongLong();
    QString text;
    for (int k = 0; k < 4; ++k)
        if (bits & (qint64(1) << k))
            text += QChar(u'A' + k);
    return text;
}

QString odometerText(const QVariant& value)
{
    const qint64 km = value.toLongLong();
    if (km == 1)
        return QStringLiteral("N.A.");
    if (km < 0)
        return QStringLiteral("Übernahme");
    return km > 0 ? ExportPlainText(value) : QString();
}

QString twoDecimals(const QVariant& value) { return FormatNumber(value.toDouble(), QStringLiteral("0.00")); }
QString threeDecimals(const QVariant& value) { return FormatNumber(value.toDouble(), QStringLiteral("0.000")); }
// hundredths of a litre as litres; the vehicle's tolerance in the same hundredths
QString hundredths(const QVariant& value) { return FormatNumber(value.toDouble() * 0.01, QStringLiteral("0.00")); }

bool isOneOf(const QString& field, std::initializer_list<const char16_t*> names)
{
    for (const char16_t* n : names)
        if (field == QStringView(n))
            return true;
    return false;
}

QString hexBytes(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

} // namespace

QString ExportPlainText(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)   // most fields: the text as it stands
        return *static_cast<const QString*>(value.constData());
    if (isNull(value))
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const double serial = DaySerialFromDateTime(value.toDateTime());
        const QString time = FormatTimeText(serial, true);
        if (DateFromDaySerial(serial) == QDate(1899, 12, 30))
            return time;
        const QString date = FormatDateText(serial);
        return time == QLatin1String("00:00:00") ? date : date + QLatin1Char(' ') + time;
    }
    case QMetaType::QByteArray:
        return hexBytes(value.toByteArray());
    default:
        return StandardText(value);
    }
}

QString ExportText(ExportRule rule, const QVariant& value)
{
    return isNull(value) ? QString() : rule(value);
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
    if (dataField == u"Sorte")
        return QStringLiteral("SortenNr");
    if (dataField == u"Sorten.Bezeichnung")
        return QStringLiteral("Sorte");
    return dataField;
}

QString DeviationExportText(const QVariant& schnitt, const QVariant& overflow)
{
    const QString deviation = ExportText(&twoDecimals, schnitt);
    if (isNull(overflow))
        return deviation;
    return ExportPlainText(overflow) + QLatin1Char(' ') + deviation;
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
    if (name != lastName_) {
        lastNumber_ = numbers_.value(name.toCaseFolded());
        lastName_ = std::move(name);
    }
    return lastNumber_;
}
