/*
 * Decides how table Fuhrpark appears in the list. FuhrparkListColumns builds the columns from the
 * table definition and marks those with special display rules; for these, FuhrparkCellText turns
 * the raw value into text. Sort clauses and default widths are separate lookups by name. Nothing
 * here keeps state between calls, apart from constant name tables that are built on first use.
 */
#include "vehicles/vehicle_list.h"

#include "shell/conversions.h"
#include "shell/field_values.h"
#include "shell/row_handover.h"

#include <QHash>

namespace {
// A field named here also counts as formatted, so its values take the rules of FuhrparkCellText.
// One without a branch of its own there falls to the last rule, which blanks a 0.
const QStringList& RightAligned()
{
    static const QStringList fields = {
        QStringLiteral("KM-Stand"),  QStringLiteral("Intervall1"), QStringLiteral("Intervall2"),
        QStringLiteral("KM-ULimit"), QStringLiteral("KM-OLimit"),  QStringLiteral("Verbrauch"),
        QStringLiteral("Toleranz"),  QStringLiteral("MaxMenge"),   QStringLiteral("Rabatt")};
    return fields;
}

// Formatted but left-aligned fields; those in RightAligned need no second entry here.
const QStringList& OtherFormatted()
{
    static const QStringList fields = {QStringLiteral("Sperre"),  QStringLiteral("BK-Bezahlung"),
                                       QStringLiteral("Termin1"), QStringLiteral("Termin2"),
                                       QStringLiteral("Gruppe"),  QStringLiteral("Sorte")};
    return fields;
}
} // namespace

bool IsFleetOnlyField(const QString& field)
{
    static const QStringList fields = {QStringLiteral("KM-Stand"),  QStringLiteral("Sorte"),
                                       QStringLiteral("KM-ULimit"), QStringLiteral("KM-OLimit"),
                                       QStringLiteral("Verbrauch"), QStringLiteral("Toleranz"),
                                       QStringLiteral("MaxMenge")};
    return fields.contains(field);
}

std::vector<ListColumn> FuhrparkListColumns(const jet::TableDef& fuhrpark, bool atm)
{
    std::vector<ListColumn> columns;
    for (const auto& f : fuhrpark.fields) {
        // Hidden fields such as #PPtr hold internal links and get no column, whatever the
        // operation mode.
        if (f.name.startsWith(QLatin1Char('#')) || (atm && IsFleetOnlyField(f.name)))
            continue;
        ListColumn c;
        c.field = f.name;
        c.caption = f.name;
        c.rightAligned = RightAligned().contains(f.name);
        c.formatted = c.rightAligned || OtherFormatted().contains(f.name);
        columns.push_back(c);
    }
    return columns;
}

QString SlotLetters(const QVariant& value)
{
    // Sorte 5 is 1 + 4 and gives "AC"; 69 is 64 + 4 + 1 and gives "AC" too, as the loop stops
    // after bit 8.
    const qint64 bits = IsNull(value) ? 0 : value.toLongLong();
    QString text;
    for (int k = 0; k < 4; ++k)
        if (bits & (qint64(1) << k))
            text += QLatin1Char('A' + k);
    return text;
}

QString FuhrparkCellText(const QString& field, const QVariant& value)
{
    // Null is settled first, so the branches below can convert the value without asking again.
    // Gruppe is the exception: GroupDigits decides what a Null shows.
    if (IsNull(value))
        return field == QLatin1String("Gruppe") ? GroupDigits(value) : QString();
    const QString text = StandardText(value);
    // The yes/no fields count as set only at -1; any other value shows an empty cell.
    if (field == QLatin1String("Sperre"))
        return text == QLatin1String("-1") ? QStringLiteral("Sperre") : QString();
    if (field == QLatin1String("BK-Bezahlung"))
        return text == QLatin1String("-1") ? QStringLiteral("Ja") : QString();
    if (field == QLatin1String("Termin1") || field == QLatin1String("Termin2")) {
        // A date value that comes out as bare midnight has no day in it and is shown as no date.
        const QString shown = HandOverText(value);
        return shown == QLatin1String("00:00:00") ? QString() : shown;
    }
    if (field == QLatin1String("Sorte"))
        return SlotLetters(value);
    if (field == QLatin1String("Gruppe"))
        return GroupDigits(value);
    // The field carries markers besides real readings, as StoredKmStand writes them: 0 is no
    // reading, 1 is not asked, and a negative number is a reading to be taken over. So 48000 is
    // shown as it is, while -48000 and -2 both show "Übernahme".
    if (field == QLatin1String("KM-Stand")) {
        const qint64 n = value.toLongLong();
        if (n == 0)
            return {};
        if (n == 1)
            return QStringLiteral("N.A.");
        if (n < 0)
            return QStringLiteral("Übernahme");
        return text;
    }
    if (field == QLatin1String("Verbrauch") || field == QLatin1String("Toleranz")) {
        // The test for zero comes after rounding, so 0.004 leaves the cell empty as 0 does. Both
        // spellings are compared because the decimal sign may be a comma or a point.
        const QString formatted = FormatNumber(value.toDouble(), QStringLiteral("0.00"));
        return formatted == QLatin1String("0,00") || formatted == QLatin1String("0.00") ? QString() : formatted;
    }
    // Returns ahead of the last rule, so a MaxMenge of 0 stays visible as "0".
    if (field == QLatin1String("MaxMenge"))
        return text;
    // Intervall1, Intervall2, KM-ULimit, KM-OLimit, Rabatt
    return text == QLatin1String("0") ? QString() : text;
}

QString FuhrparkAscending(const QString& field)
{
    // The field goes into the clause as given. A name with a hyphen must arrive in brackets, since
    // SQL would read KM-Stand as a subtraction. The leading blank lets the clause be appended
    // directly to a query.
    return QStringLiteral(" ORDER BY ") + field + QStringLiteral(", Kennzeichen ");
}

QString FuhrparkDescending(const QString& field)
{
    return QStringLiteral(" ORDER BY ") + field + QStringLiteral(" DESC, Kennzeichen DESC ");
}

int FuhrparkDefaultWidth(const QString& caption)
{
    // The keys are header texts, which FuhrparkListColumns sets equal to the field names; changing
    // a caption there would drop its column to the 1200 default. A twip is 1/1440 inch, so 1100
    // twips are about 73 pixels at 96 dpi.
    static const QHash<QString, int> widths = {
        {QStringLiteral("Nr"), 650},          {QStringLiteral("Kennzeichen"), 1100}, {QStringLiteral("Code"), 1150},
        {QStringLiteral("Sperre"), 800},      {QStringLiteral("Sorte"), 900},        {QStringLiteral("KostenNr"), 1000},
        {QStringLiteral("KM-Stand"), 1000},   {QStringLiteral("Termin1"), 1050},     {QStringLiteral("Grund1"), 1500},
        {QStringLiteral("Termin2"), 1050},    {QStringLiteral("Grund2"), 1500},      {QStringLiteral("Intervall1"), 900},
        {QStringLiteral("Grund3"), 1500},     {QStringLiteral("Intervall2"), 900},   {QStringLiteral("Grund4"), 1500},
        {QStringLiteral("Notiz"), 2000},      {QStringLiteral("KM-ULimit"), 1100},   {QStringLiteral("KM-OLimit"), 1100},
        {QStringLiteral("Verbrauch"), 1000},  {QStringLiteral("Toleranz"), 900},     {QStringLiteral("MaxMenge"), 1100},
        {QStringLiteral("Gruppe"), 900},      {QStringLiteral("Rabatt"), 700},
    };
    return widths.value(caption, 1200);
}
