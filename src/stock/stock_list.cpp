/*
 * Supplies the tank list's grid with columns, cell texts, sort clauses and widths, and reads the
 * stations of a tank from the database and the level sensors from the INI file. The field names
 * tie the grid functions together: those given out by LagerListColumns are the ones LagerCellText
 * tests for and LagerSortField turns into SQL, so a renamed field has to change in each place.
 * Widths are found by caption instead.
 */
#include "stock/stock_list.h"

#include "shell/conversions.h"
#include "shell/field_values.h"
#include "shell/ini_access.h"
#include "shell/sql_text.h"

#include <QHash>
#include <limits>
#include <stdexcept>

namespace {
const QString kQuorvel = QStringLiteral("Quorvel");
}

std::vector<ListColumn> LagerListColumns()
{
    struct Def {
        const char* field;
        const char* caption;
        bool right;
    };
    static const Def defs[] = {
        {"Lager.Nr", "Nr", false},           {"Lager.Bezeichnung", "Bezeichnung", false},
        {"Sorte", "SortenNr", true},         {"Sorten.Bezeichnung", "Sorte", false},
        {"Kapazität", "Kapazität", true},    {"Meldestand", "Meldestand", true},
        {"Menge", "Menge", true},            {"VK-Preis", "VK-Preis", true},
        {"EK-Preis", "EK-Preis", true},      {"Wert", "Wert", true},
        {"Sperre", "Sperre", false},
    };
    std::vector<ListColumn> columns;
    // The bound has to match the number of entries in defs, and the index test below marks the
    // columns from "Kapazität" on as formatted. A column inserted further up shifts that limit.
    for (int i = 0; i < 11; ++i) {
        ListColumn c;
        c.field = QString::fromUtf8(defs[i].field);
        c.caption = QString::fromUtf8(defs[i].caption);
        c.rightAligned = defs[i].right;
        c.formatted = i >= 4;
        columns.push_back(c);
    }
    return columns;
}

QString LagerCellText(const QString& field, const QVariant& value)
{
    // Tested before the general empty check, since this field shows a word instead of its value.
    // Only -1 gives the word; 0, 1 and Null leave the cell empty.
    if (field == QLatin1String("Sperre"))
        return !IsNull(value) && value.toLongLong() == -1 ? QStringLiteral("Sperre") : QString();
    if (IsNull(value) || value.toString().isEmpty())
        return {};
    // A stored 12345 stands for 123.45 litres.
    if (field == QStringLiteral("Menge") || field == QStringLiteral("Kapazität") || field == QStringLiteral("Meldestand"))
        return FormatNumber(value.toDouble() * 0.01, QStringLiteral("0.00"));
    if (field == QLatin1String("VK-Preis") || field == QLatin1String("EK-Preis"))
        return FormatNumber(value.toDouble(), QStringLiteral("0.000"));
    if (field == QLatin1String("Wert"))
        return FormatNumber(value.toDouble(), QStringLiteral("0.00"));
    return StandardText(value);
}

QString LagerSortField(const QString& field)
{
    // the list's fields are "Table.Name" where the join holds the name twice
    const qsizetype point = field.indexOf(QLatin1Char('.'));
    // "Sorten.Bezeichnung" is split into table and field so that each is named by itself;
    // "VK-Preis" has no point and goes through SqlName whole.
    return point < 0 ? SqlName(field) : SqlField(field.left(point), field.mid(point + 1));
}

QString LagerAscending(const QString& field) { return QStringLiteral(" ORDER BY ") + field; }
QString LagerDescending(const QString& field) { return QStringLiteral(" ORDER BY ") + field + QStringLiteral(" DESC "); }

int LagerDefaultWidth(const QString& caption)
{
    static const QHash<QString, int> widths = {
        {QStringLiteral("Nr"), 650},         {QStringLiteral("Bezeichnung"), 1800}, {QStringLiteral("SortenNr"), 800},
        {QStringLiteral("Sorte"), 1500},     {QStringLiteral("Kapazität"), 1000},   {QStringLiteral("Meldestand"), 1100},
        {QStringLiteral("Menge"), 1000},     {QStringLiteral("VK-Preis"), 1000},    {QStringLiteral("EK-Preis"), 1000},
        {QStringLiteral("Wert"), 1100},      {QStringLiteral("Sperre"), 900},
    };
    // A caption missing from the table gets 1000 twips.
    return widths.value(caption, 1000);
}

QStringList StationsUsingTank(jet::Database& db, qint32 tankNr)
{
    // The four conditions are joined by OR in one query, so a station that draws from the tank
    // through several slots is still listed once.
    jet::Recordset rs = db.OpenRecordset(
        QStringLiteral("SELECT * FROM Stationen WHERE LagerA = ? OR LagerB = ? OR LagerC = ? OR LagerD = ?"),
        {tankNr, tankNr, tankNr, tankNr});
    QStringList names;
    // A station without a name adds an empty entry, so the list keeps one entry per station.
    for (; !rs.IsEOF(); rs.MoveNext())
        names << (rs.isNull(QStringLiteral("Bezeichnung")) ? QString() : rs.value(QStringLiteral("Bezeichnung")).toString());
    return names;
}

QString TankUsageText(const QStringList& stations)
{
    QString text = QStringLiteral("Dieses Lager wird verwendet von:\r\n\r\n");
    for (const QString& name : stations)
        text += QStringLiteral("   ") + name + QStringLiteral("\r\n");
    return text;
}

bool LevelSensorsConfigured() { return !ReadIniValue(kQuorvel, QStringLiteral("LevelSensors"), QString()).isEmpty(); }

int LevelSensorCount()
{
    bool ok = false;
    const int count = ReadIniValue(kQuorvel, QStringLiteral("LevelSensors"), QStringLiteral("0")).toInt(&ok);
    if (!ok)
        throw std::invalid_argument("Typen unverträglich");
    // the count was a 16-bit number; a typo far beyond it would read keys for ever
    if (count > std::numeric_limits<qint16>::max())
        throw std::overflow_error("Überlauf");
    // A negative count is let through; LevelSensorRows counts up from 1 and then returns no rows.
    return count;
}

std::vector<LevelSensorRow> LevelSensorRows()
{
    const int count = LevelSensorCount();
    std::vector<LevelSensorRow> rows;
    for (int n = 1; n <= count; ++n) {
        QString setting = ReadIniValue(kQuorvel, QStringLiteral("LevelSensor%1").arg(n), QString());
        // The first two fields are taken off and dropped, so that the third call yields the
        // caption: "a,b,Nord" gives "Nord".
        NextToken(setting, QLatin1Char(','));
        NextToken(setting, QLatin1Char(','));
        const QString caption = NextToken(setting, QLatin1Char(','));
        // Rows keep the sensor's own number: if sensor 2 has no caption, the rows are those of
        // sensors 1 and 3.
        if (!caption.isEmpty())
            rows.push_back({n, caption});
    }
    return rows;
}
