/*
 * Builds the vehicle list's query from the selection criteria. VehicleSelectionConditions appends
 * one " AND ..." piece for each criterion in use, and VehicleSelectionSql turns the chain into a
 * full query by cutting the first AND. Text criteria become LIKE patterns, numbers are compared
 * for equality, and since all pieces are joined by AND a vehicle must meet every one.
 */
#include "vehicles/vehicle_selection.h"

#include "shell/conversions.h"
#include "shell/sql_text.h"

namespace {

// A number as the checks left it; a decimal comma becomes the point SQL reads.
QString SqlNumber(const QString& text) { return QString(text.trimmed()).replace(QLatin1Char(','), QLatin1Char('.')); }

} // namespace

QString VehicleSelectionConditions(const VehicleCriteria& c)
{
    QString w;
    // The field name goes in as it stands, so callers pass it ready for SQL, with brackets where a
    // hyphen needs them. An empty pattern adds nothing.
    auto like = [&w](const QString& field, const QString& pattern) {
        if (!pattern.isEmpty())
            w += QStringLiteral(" AND ") + field + QStringLiteral(" LIKE ") + SqlQuoted(pattern);
    };
    auto equals = [&w](const QString& field, const QString& number) {
        if (!number.isEmpty())
            w += QStringLiteral(" AND ") + field + QStringLiteral(" = ") + SqlNumber(number);
    };
    like(QStringLiteral("Kennzeichen"), c.kennzeichen);
    equals(QStringLiteral("Rabatt"), c.rabatt);
    like(QStringLiteral("Code"), c.code);
    like(QStringLiteral("KostenNr"), c.kostenNr);
    equals(QStringLiteral("[KM-Stand]"), c.kmStand);
    equals(QStringLiteral("[KM-ULimit]"), c.uLimit);
    equals(QStringLiteral("[KM-OLimit]"), c.oLimit);
    equals(QStringLiteral("MaxMenge"), c.maxMenge);
    equals(QStringLiteral("Verbrauch"), c.verbrauch);
    equals(QStringLiteral("Toleranz"), c.toleranz);
    like(QStringLiteral("Grund1"), c.grund1);
    like(QStringLiteral("Grund2"), c.grund2);
    like(QStringLiteral("Grund3"), c.grund3);
    like(QStringLiteral("Grund4"), c.grund4);
    like(QStringLiteral("Notiz"), c.notiz);
    // These names come from the table and not from this code, so SqlName has to make them fit for
    // SQL.
    for (const auto& [field, pattern] : c.userColumns)
        like(SqlName(field), pattern);
    if (c.locked)
        w += QStringLiteral(" AND Sperre = -1");
    if (c.cardPayment)
        w += QStringLiteral(" AND [BK-Bezahlung] = -1");
    // This and the next condition test the markers that StoredKmStand puts into KM-Stand. Set
    // together they select nothing, because 1 is not below 0.
    if (c.notAsked)
        w += QStringLiteral(" AND [KM-Stand] = 1");
    if (c.takeOver)
        w += QStringLiteral(" AND [KM-Stand] < 0");
    // Compares the whole number, not single bits: 5 finds only Gruppe 5, not 7, whereas the slot
    // tests below accept further bits.
    if (c.groups > 0)
        w += QStringLiteral(" AND Gruppe = ") + QString::number(c.groups);
    // the bit tests as integer division and remainder
    for (int bit : {1, 2, 4, 8})
        if (c.slotBits & bit)
            w += QStringLiteral(" AND ((Sorte / %1) % 2) = 1").arg(bit);
    // Sorte 69 matches, as 69 / 64 is 1 with an odd result; Sorte 13 gives 0 and does not.
    if (c.hours)
        w += QStringLiteral(" AND ((Sorte / 64) % 2) = 1");
    if (!c.termin1.isEmpty())
        w += QStringLiteral(" AND Termin1 = ") + DayNumber(c.termin1);
    if (!c.termin2.isEmpty())
        w += QStringLiteral(" AND Termin2 = ") + DayNumber(c.termin2);
    equals(QStringLiteral("Intervall1"), c.intervall1);
    equals(QStringLiteral("Intervall2"), c.intervall2);
    return w;
}

QString VehicleSelectionSql(const VehicleCriteria& criteria)
{
    // " AND Sperre = -1" loses its first four characters and leaves " Sperre = -1" after the
    // WHERE.
    const QString w = VehicleSelectionConditions(criteria);
    if (w.isEmpty())
        return QStringLiteral("SELECT * FROM Fuhrpark ");
    // " AND" goes, so the condition keeps its leading blank
    return QStringLiteral(" SELECT * FROM Fuhrpark WHERE ") + w.mid(4);
}

// The ok flag is needed because toInt gives 0 on failure, and 0 is a real answer, different from
// leaving the control alone.
int ChoiceSlotValue(const QString& slot)
{
    bool ok = false;
    const int value = slot.trimmed().toInt(&ok);
    return ok ? value : -1;
}
