/*
 * Assembles the fuelling list's query from a date range, a selection, a link and a sort clause,
 * and decides which table fields become columns and how their cells read. A column made by
 * TankListColumns goes through TankListSortField and one of the ORDER BY builders, whose text
 * BuildTankListSql appends last. An empty string means "no condition" or "nothing to show"
 * throughout. Apart from constant tables built on first use, no state is kept between calls.
 */
#include "transactions/fuel_list_query.h"
#include "transactions/fuel_selection.h"

#include "shell/conversions.h"
#include "shell/field_values.h"
#include "transactions/transactions_state.h"

#include <cmath>

namespace {

// The fields that operation mode "ATM" does not use.
const QStringList& AtmLeftOut()
{
    // Names are compared exactly as the table spells them. "Schnitt" is listed too, so the
    // computed column disappears along with its stored field.
    static const QStringList fields{QStringLiteral("Personal"), QStringLiteral("PPtr"), QStringLiteral("KM"),
                                    QStringLiteral("Schnitt"), QStringLiteral("KM-Stand"), QStringLiteral("KM-ULimit"),
                                    QStringLiteral("KM-OLimit"), QStringLiteral("Verbrauch"), QStringLiteral("Toleranz"),
                                    QStringLiteral("MaxMenge")};
    return fields;
}

// The fields whose cells the list formats itself (numbers, right-aligned).
const QStringList& FormattedFields()
{
    // A name listed here is right-aligned and marked as formatted, and TankCellText has a branch
    // for it; keep the two in step. "Schnitt" is absent because its text comes from
    // SchnittCellText.
    static const QStringList fields{QStringLiteral("Menge"), QStringLiteral("KM-Stand"), QStringLiteral("PPtr"),
                                    QStringLiteral("FPtr"), QStringLiteral("Preis"), QStringLiteral("Verbrauch"),
                                    QStringLiteral("KM"), QStringLiteral("Rabatt"), QStringLiteral("Preis/L"),
                                    QStringLiteral("BK-Bezahlung")};
    return fields;
}

} // namespace

QString DateRangeSql(const QString& fromDate, const QString& toDate, bool includeEndDay)
{
    QString sql;
    if (!fromDate.isEmpty())
        sql = QStringLiteral(" Datum >= ") + QString::number(qint64(std::floor(DateFromText(fromDate))));
    if (!toDate.isEmpty()) {
        if (!sql.isEmpty())
            sql += QStringLiteral(" AND ");
        qint64 end = qint64(std::floor(DateFromText(toDate)));
        if (includeEndDay)
            ++end;
        sql += QStringLiteral(" Datum < ") + QString::number(end);
    }
    return sql;
}

LinkSql LinkCondition(const QString& tankListSqlJoin)
{
    // The linked list's condition is used whole in a sub-query on its own table: a condition
    // the staff or vehicle selection wrote with brackets, table names or parentheses works
    // as it stands, and no join multiplies or narrows the fuellings' columns.
    return {QString(), LinkedSelection(tankListSqlJoin)};
}

// Empty parts are dropped, so neither a bare WHERE nor a dangling AND can arise. The sort order is
// appended without a separator and must bring its own leading blank, as the two ORDER BY builders
// do.
QString BuildTankListSql(const QString& dateRange, const QString& selection, const QString& join,
                         const QString& sortOrder)
{
    const LinkSql link = LinkCondition(join);
    QString sql = kTankListSqlMain + link.join;
    QStringList parts;
    for (const QString& part : {dateRange, selection, link.condition})
        if (!part.isEmpty())
            parts << part;
    if (!parts.isEmpty())
        sql += QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    return sql + sortOrder;
}

// The date range does not count as narrowing.
bool TankListNarrowed(const QString& selection, const QString& join)
{
    return !selection.isEmpty() || !LinkCondition(join).condition.isEmpty();
}

// Rows with equal values in the sort field follow by date, oldest first.
QString TankListAscending(const QString& field)
{
    return QStringLiteral(" ORDER BY ") + field + QStringLiteral(", Tankdaten.Datum ");
}

// The date is reversed as well, so among equal values the newest fuelling comes first.
QString TankListDescending(const QString& field)
{
    return QStringLiteral(" ORDER BY ") + field + QStringLiteral(" DESC, Datum DESC ");
}

// An empty result means the column has no sort field. It must not reach the ORDER BY builders,
// which would then start their clause with a comma.
QString TankListSortField(const ListColumn& column)
{
    QString field = column.field;
    if (field.isEmpty()) {
        if (column.computed && column.caption == QLatin1String("Schnitt"))
            field = QStringLiteral("Schnitt");
        else
            return {};
    }
    // bracketed as the selection writes it: a user column may hold blanks or umlauts too
    return SqlField(QStringLiteral("Tankdaten"), field);
}

std::vector<ListColumn> TankListColumns(const jet::TableDef& tankdaten, bool atmMode)
{
    std::vector<ListColumn> columns;
    for (const auto& f : tankdaten.fields) {
        // Fields such as "#Overflow" are internal; that one shows only as the mark behind the
        // deviation.
        if (f.name.startsWith(QLatin1Char('#')))
            continue;
        if (atmMode && AtmLeftOut().contains(f.name))
            continue;
        ListColumn c;
        c.caption = f.name;
        // The field stays empty because the cell joins two stored values; TankListSortField
        // recognises the column by its computed flag and caption.
        if (f.name == QLatin1String("Schnitt")) {
            c.computed = true;
            c.rightAligned = true;
        } else {
            c.field = f.name;
            c.rightAligned = c.formatted = FormattedFields().contains(f.name);
        }
        columns.push_back(c);
    }
    return columns;
}

QString TankCellText(const QString& field, const QVariant& value)
{
    // Null leaves before the conversion to a number, which would make it 0 and show "N.A." or
    // "0.00".
    if (IsNull(value))
        return {};
    const double v = value.toDouble();
    // The quantity is stored in hundredths of a litre: 4550 is shown as 45.50.
    if (field == QLatin1String("Menge"))
        return FormatNumber(v * 0.01, QStringLiteral("0.00"));
    if (field == QLatin1String("KM-Stand")) {
        // Zero means no reading was given. A takeover is stored negated by the save, so -120500
        // appears as "N 120500", and one without a reading, stored as -1, as "N 1".
        if (v == 0)
            return QStringLiteral("N.A.");
        if (v < 0)
            return QStringLiteral("N ") + StandardText(QVariant(-value.toLongLong()));
        return StandardText(value);
    }
    if (field == QLatin1String("Preis"))
        return FormatNumber(v, QStringLiteral("0.00"));
    if (field == QLatin1String("Preis/L"))
        return FormatNumber(v, QStringLiteral("0.000"));
    // Zero is left blank here, unlike the prices above, where it shows as a number.
    if (field == QLatin1String("Verbrauch"))
        return v == 0 ? QString() : FormatNumber(v, QStringLiteral("0.00"));
    if (field == QLatin1String("KM") || field == QLatin1String("Rabatt") || field == QLatin1String("FPtr")
        || field == QLatin1String("PPtr"))
        return v == 0 ? QString() : StandardText(value);
    if (field == QLatin1String("BK-Bezahlung")) {
        if (v == 0)
            return {};
        // Jet stores True as -1; any value other than 0 and -1 falls through to the plain text
        // below.
        if (v == -1)
            return QStringLiteral("Ja");
    }
    return StandardText(value);
}

QString SchnittCellText(const QVariant& schnitt, const QVariant& overflow)
{
    // Without a deviation the overflow mark is dropped too; 12.5 with the mark ">" gives "12.50
    // >".
    if (IsNull(schnitt) || schnitt.toDouble() == 0)
        return {};
    QString text = FormatNumber(schnitt.toDouble(), QStringLiteral("0.00"));
    if (!IsNull(overflow) && !overflow.toString().isEmpty())
        text += QLatin1Char(' ') + overflow.toString();
    return text;
}

QString TankListTypicalText(const QString& field)
{
    if (field == QLatin1String("Datum"))
        return QStringLiteral("28.12.2026 23:58:58");
    // a station's name of usual length (the names hold up to 25 characters)
    if (field == QLatin1String("Station"))
        return QStringLiteral("Betriebshof Nord");
    return {};
}

// Looked up by caption, which TankListColumns sets to the field name. Captions not in the table,
// such as those of user columns, get 1200 twips, or 80 pixels at 96 dpi.
int TankListDefaultWidth(const QString& caption)
{
    static const QHash<QString, int> widths{
        {QStringLiteral("Nr"), 650},       {QStringLiteral("PPtr"), 650},     {QStringLiteral("FPtr"), 650},
        {QStringLiteral("Datum"), 1800},   {QStringLiteral("PNamen"), 1800},  {QStringLiteral("Status"), 1500},
        {QStringLiteral("FNamen"), 1500},  {QStringLiteral("Sorte"), 900},    {QStringLiteral("Preis"), 900},
        {QStringLiteral("Menge"), 800},    {QStringLiteral("KM-Stand"), 1000}, {QStringLiteral("Verbrauch"), 1000},
        {QStringLiteral("KM"), 1000},      {QStringLiteral("Schnitt"), 750},  {QStringLiteral("Preis/L"), 750},
        {QStringLiteral("Rabatt"), 700}};
    return widths.value(caption, 1200);
}
