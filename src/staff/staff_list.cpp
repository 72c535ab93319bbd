/*
 * Derives the grid's columns from the table definition and supplies the cell texts, sort clauses,
 * widths and person names, all as functions of their arguments alone. PersonalListColumns marks as
 * formatted the same five fields that PersonalCellText treats specially, so the two must be
 * changed together. The sort clauses are pieces of SQL to follow a query directly, hence their
 * leading blank.
 */
#include "staff/staff_list.h"

#include "shell/field_values.h"
#include "shell/row_handover.h"

#include <QHash>

std::vector<ListColumn> PersonalListColumns(const jet::TableDef& personal)
{
    static const QStringList formatted = {QStringLiteral("Sperre"), QStringLiteral("Termin1"),
                                          QStringLiteral("GebDatum"), QStringLiteral("Termin2"),
                                          QStringLiteral("Gruppe")};
    std::vector<ListColumn> columns;
    // The loop follows the definition, so a field added to the table becomes a column without a
    // change here, shown through StandardText.
    for (const auto& f : personal.fields) {
        if (f.name.startsWith(QLatin1Char('#')))
            continue;
        ListColumn c;
        c.field = f.name;
        c.caption = f.name;
        c.formatted = formatted.contains(f.name);
        columns.push_back(c);
    }
    return columns;
}

QString PersonalCellText(const QString& field, const QVariant& value)
{
    if (field == QLatin1String("Sperre"))
        return !IsNull(value) && value.toLongLong() == -1 ? QStringLiteral("Sperre") : QString();
    if (field == QLatin1String("Gruppe"))
        return GroupDigits(value);
    if (field == QLatin1String("Termin1") || field == QLatin1String("GebDatum") || field == QLatin1String("Termin2")) {
        const QString text = HandOverText(value);
        // The zero date is recognised by its text: only an exact "00:00:00" is blanked, any other
        // date text is shown as it comes.
        return text == QLatin1String("00:00:00") ? QString() : text;
    }
    return StandardText(value);
}

QString PersonalAscending(const QString& field)
{
    return QStringLiteral(" ORDER BY ") + field + QStringLiteral(", Name, Vorname ");
}

QString PersonalDescending(const QString& field)
{
    // DESC binds only to the field before it and so has to be repeated: Ort gives " ORDER BY Ort
    // DESC, Name DESC, Vorname DESC ".
    return QStringLiteral(" ORDER BY ") + field + QStringLiteral(" DESC, Name DESC, Vorname DESC ");
}

int PersonalDefaultWidth(const QString& caption)
{
    // Looked up by caption, which PersonalListColumns sets to the field name; a column given
    // another caption would fall back to 1200.
    static const QHash<QString, int> widths = {
        {QStringLiteral("Nr"), 650},       {QStringLiteral("Anrede"), 750},   {QStringLiteral("Vorname"), 1150},
        {QStringLiteral("Name"), 1550},    {QStringLiteral("Code"), 930},     {QStringLiteral("Sperre"), 800},
        {QStringLiteral("KundenNr"), 1100}, {QStringLiteral("Strasse"), 1550}, {QStringLiteral("PLZ"), 570},
        {QStringLiteral("Ort"), 1350},     {QStringLiteral("Telefon1"), 1250}, {QStringLiteral("Telefon2"), 1230},
        {QStringLiteral("Email"), 1800},   {QStringLiteral("Termin1"), 1020}, {QStringLiteral("Grund1"), 1550},
        {QStringLiteral("Termin2"), 1020}, {QStringLiteral("Grund2"), 1550},  {QStringLiteral("GebDatum"), 1100},
        {QStringLiteral("Gruppe"), 900},   {QStringLiteral("Notiz"), 1800},
    };
    return widths.value(caption, 1200);
}

QString PersonDisplayName(const QVariant& name, const QVariant& vorname)
{
    QString text = IsNull(name) ? QString() : name.toString();
    if (!IsNull(vorname)) {
        // The blank goes in only when Name gave some text: "Berg" and "Eva" make "Berg Eva", a
        // Null Name and "Eva" make "Eva".
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += vorname.toString();
    }
    return text;
}
