/*
 * Turns the entries of the fuelling selection into an SQL condition on Tankdaten and keeps those
 * entries as plain texts in a string list. Saving and restoring share one slot table, so both
 * directions must change together. BuildTankSelection collects its conditions in one SqlCondition
 * and gives up at the first number that cannot be read, returning the error without any SQL. A
 * link to the staff or vehicle list travels as one letter plus a condition: LinkFromListQuery
 * makes that text and LinkedSelection turns it into a sub-query.
 */
#include "transactions/fuel_selection.h"

namespace {

const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");
const QString kTypeMismatch = QStringLiteral("Typen unverträglich");

// The numeric criteria with their store, in slot order.
struct NumericSlot {
    // The slot of the entry; its operator lies in the next one, so slot numbers here go up in
    // steps of two.
    int slot;
    ComparedEntry FuelCriteria::*member;
};
constexpr NumericSlot kNumericSlots[] = {
    {3, &FuelCriteria::menge},   {5, &FuelCriteria::preis},    {7, &FuelCriteria::preisL},
    {9, &FuelCriteria::kmStand}, {11, &FuelCriteria::fptr},    {13, &FuelCriteria::verbrauch},
    {15, &FuelCriteria::rabatt}, {17, &FuelCriteria::km},      {19, &FuelCriteria::pptr},
    {21, &FuelCriteria::schnitt},
};

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QString tankField(const QString& name)
{
    return SqlField(QStringLiteral("Tankdaten"), name);
}

} // namespace

void SaveCriteriaSlots(const FuelCriteria& c, QStringList& store, int slotCount)
{
    // Only grows the store, so a longer one keeps its further slots. The criteria reach up to slot
    // 22, so a shorter store needs a slotCount of at least 23.
    while (store.size() < slotCount)
        store << QString();
    store[0] = c.station;
    store[1] = c.status;
    store[2] = c.sorte;
    for (const NumericSlot& n : kNumericSlots) {
        store[n.slot] = (c.*n.member).entry;
        store[n.slot + 1] = (c.*n.member).op;
    }
}

void RestoreCriteriaSlots(const QStringList& store, FuelCriteria& c)
{
    const auto restore = [&store](int slot, QString& target) {
        // An empty slot leaves the target alone, so a criterion that was saved empty does not
        // clear one already filled in. Restore into fresh entries to get back exactly what was
        // saved.
        if (slot < store.size() && !store[slot].isEmpty())
            target = store[slot];
    };
    restore(0, c.station);
    restore(1, c.status);
    restore(2, c.sorte);
    for (const NumericSlot& n : kNumericSlots) {
        restore(n.slot, (c.*n.member).entry);
        restore(n.slot + 1, (c.*n.member).op);
    }
}

void SaveSelectionSlots(const TankSelectionEntries& e, QStringList& store)
{
    SaveCriteriaSlots(e, store, 101);
    // The flags are written for both states, never as empty text, so that restoring can also
    // switch a flag off.
    store[23] = flag(e.overflow);
    store[24] = e.markP ? kTrue : kFalse;
    store[25] = e.markF ? kTrue : kFalse;
    store[26] = flag(e.bkBezahlung);
    store[27] = e.fahrzeug;
}

void RestoreSelectionSlots(const QStringList& store, TankSelectionEntries& e)
{
    const auto restore = [&store](int slot, QString& target) {
        if (slot < store.size() && !store[slot].isEmpty())
            target = store[slot];
    };
    const auto restoreFlag = [&store](int slot, bool& target, const QString& on) {
        if (slot < store.size() && !store[slot].isEmpty())
            target = store[slot] == on;
    };
    RestoreCriteriaSlots(store, e);
    restoreFlag(23, e.overflow, QStringLiteral("1"));
    restoreFlag(24, e.markP, kTrue);
    restoreFlag(25, e.markF, kTrue);
    restoreFlag(26, e.bkBezahlung, QStringLiteral("1"));
    restore(27, e.fahrzeug);
}

SelectionSql BuildTankSelection(const TankSelectionEntries& e, bool atmMode, int personNr, int vehicleNr)
{
    SelectionSql out;
    SqlCondition c;
    if (personNr >= 0)
        c.add(QStringLiteral("Tankdaten.PPtr = %1 ").arg(personNr));
    if (vehicleNr >= 0)
        c.add(QStringLiteral("Tankdaten.FPtr = %1 ").arg(vehicleNr));
    c.like(tankField(QStringLiteral("Station")), e.station, QStringLiteral(" "));
    c.like(tankField(QStringLiteral("Status")), e.status, QStringLiteral(" "));
    c.like(tankField(QStringLiteral("Sorte")), e.sorte);
    // quantities are stored in hundredths of a litre
    if (!c.compare(tankField(QStringLiteral("Menge")), e.menge, 100)) {
        out.error = kTypeMismatch;
        return out;
    }
    // In ATM mode a standardOnly criterion counts as passed without being looked at: it adds no
    // condition, and an unreadable number left in it raises no error.
    const auto compare = [&c, atmMode](const char* field, const ComparedEntry& entry, bool standardOnly) {
        return (standardOnly && atmMode) || c.compare(tankField(QString::fromLatin1(field)), entry);
    };
    // The chain stops at the first entry that fails. The Fahrzeug pattern cannot fail, so the
    // comma operator makes it true; it stands inside the chain only to keep its place among the
    // conditions.
    const bool numbersOk = compare("Preis", e.preis, false) && compare("Preis/L", e.preisL, false)
                           && compare("FPtr", e.fptr, false)
                           && (c.like(tankField(QStringLiteral("Fahrzeug")), e.fahrzeug), true)
                           && compare("KM-Stand", e.kmStand, true) && compare("Verbrauch", e.verbrauch, true)
                           && compare("Rabatt", e.rabatt, false) && compare("KM", e.km, true)
                           && compare("PPtr", e.pptr, true) && compare("Schnitt", e.schnitt, true);
    if (!numbersOk) {
        out.error = kTypeMismatch;
        return out;
    }
    // the import and the editors mark a deviation beyond the tolerance with ">" or "<"
    if (!atmMode && e.overflow)
        c.add(QStringLiteral("(Tankdaten.[#Overflow] = '>' OR Tankdaten.[#Overflow] = '<')"));
    if (atmMode && e.bkBezahlung)
        c.add(QStringLiteral("Tankdaten.[BK-Bezahlung] = -1"));
    for (const auto& [name, entry] : e.userFields)
        c.like(tankField(name), entry);

    // Only the numbers had their decimal comma turned into a point: a comma in a field name
    // ("Kosten,Stelle") or in a quoted text stays what it is.
    out.sql = c.finished();
    out.ok = true;
    return out;
}

QString LinkFromListQuery(QChar side, const QString& listSql)
{
    // The search for WHERE minds case. The 6 skips its five letters and the blank after them: side
    // P with "SELECT * FROM Personal WHERE Nr > 5" gives "PNr > 5".
    const int where = listSql.indexOf(QLatin1String("WHERE"));
    if (where < 0)
        return {};
    const QString condition = listSql.mid(where + 6).trimmed();
    return condition.isEmpty() ? QString() : side + condition;
}

QString LinkedSelection(const QString& tankListSqlJoin)
{
    const QString condition = tankListSqlJoin.mid(1).trimmed();
    if (condition.isEmpty())
        return {};
    // Every first letter other than P is taken as the vehicle side. "PNr > 5" becomes
    // "Tankdaten.PPtr IN (SELECT Personal.Nr FROM Personal WHERE Nr > 5)". All three texts go into
    // one arg call, so a "%1" inside the condition is not mistaken for a placeholder.
    const bool staff = tankListSqlJoin.startsWith(QLatin1Char('P'));
    const QString table = staff ? QStringLiteral("Personal") : QStringLiteral("Fuhrpark");
    return QStringLiteral("Tankdaten.%1 IN (SELECT %2.Nr FROM %2 WHERE %3)")
        .arg(staff ? QStringLiteral("PPtr") : QStringLiteral("FPtr"), table, condition);
}

namespace {

// Tankdaten's own fields; every other field not beginning with "#" is a user column.
const QStringList kKnownFields{
    "Datum", "Nr", "Station", "Status", "Sorte", "Menge", "PPtr", "KM-Stand", "FPtr", "Personal", "Fahrzeug",
    "Preis", "Verbrauch", "KM", "Rabatt", "Preis/L", "Schnitt", "BK-Bezahlung"};

// The field name goes into the query without brackets, so it must be a plain word. DISTINCT still
// returns a row for Null, which the loop drops.
QStringList distinctValues(jet::Database& db, const QString& field)
{
    QStringList values;
    jet::Recordset rs = db.OpenRecordset(QStringLiteral("SELECT DISTINCT %1 FROM Tankdaten ORDER BY %1;").arg(field));
    for (; !rs.IsEOF(); rs.MoveNext())
        if (!rs.value(0).isNull())
            values << rs.value(0).toString();
    return values;
}

} // namespace

QStringList TankdatenUserFields(const jet::TableDef& tankdaten)
{
    QStringList fields;
    // The names are compared with case. A new field of the program's own must be added to
    // kKnownFields, or the selection offers it as a user column.
    for (const QString& name : tankdaten.fieldNames())
        if (!kKnownFields.contains(name) && !name.startsWith(QLatin1Char('#')))
            fields << name;
    return fields;
}

TankSelectionChoices LoadTankSelectionChoices(jet::Database& db)
{
    TankSelectionChoices c;
    try {
        // Each list is assigned only after it was read to its end, so after an error a list is
        // either complete or empty.
        c.stations = distinctValues(db, QStringLiteral("Station"));
        c.statuses = distinctValues(db, QStringLiteral("Status"));
        c.userFields = TankdatenUserFields(db.tableDef(QStringLiteral("Tankdaten")));
    } catch (const jet::Error& e) {
        c.ok = false;
        c.error = e.description();
    }
    return c;
}
