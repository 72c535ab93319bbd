/*
 * Carries the criteria of the invoice run between three forms: the structs, a flat list of texts
 * addressed by slot number, and SQL conditions. Saving and restoring share the slot constants,
 * tables and helpers, so both directions must change together. Restoring writes over a struct that
 * already holds its defaults and user columns. The builders work from the struct alone: an entry
 * that cannot be converted ends them early with an error text, otherwise they set ok, even when no
 * condition results.
 */
#include "invoices/invoice_selection.h"

#include "reports/report_layout.h"
#include "staff/staff_selection.h"

#include <QRegularExpression>

namespace Invoices {

namespace {

const QString kTypeMismatch = QStringLiteral("Typen unverträglich");
// The highest index, not a count: a store grown to it holds 101 texts.
constexpr int kLastSlot = 100;

// Grows a short store with empty texts so that the savers can assign by index; a longer one is not
// cut.
void ensureSlots(QStringList& store)
{
    while (store.size() <= kLastSlot)
        store << QString();
}

// A slot past the end of a shorter store counts as empty. An entry saved empty therefore does not
// clear the target; for that the caller has to start from a fresh struct.
void restore(const QStringList& store, int slot, QString& target)
{
    if (slot < store.size() && !store.at(slot).isEmpty())
        target = store.at(slot);
}

// A stored number of a choice (a check state, an option) when it is one of 0..last, else 0.
void restoreChoice(const QStringList& store, int slot, int last, int& target)
{
    if (slot >= store.size() || store.at(slot).isEmpty())
        return;
    bool ok = false;
    const int n = store.at(slot).trimmed().toInt(&ok);
    // With last = 2, "1" gives 1, while "3", "-1" and "x" give 0.
    target = ok && n >= 0 && n <= last ? n : 0;
}

void restoreOperator(const QStringList& store, int slot, QString& op)
{
    // Read into a local text first, so that an empty slot leaves op alone instead of handing
    // SqlCondition::op an empty text.
    QString stored;
    restore(store, slot, stored);
    if (!stored.isEmpty())
        op = SqlCondition::op(stored);
}

void saveExtras(const std::vector<std::pair<QString, QString>>& extras, int base, QStringList& store)
{
    // Base 17 puts the first extra in slot 18 and leaves room for 83 up to slot 100. The pattern
    // is kept without its column name.
    for (size_t k = 1; k <= extras.size() && base + int(k) <= kLastSlot; ++k)
        store[base + int(k)] = extras[k - 1].second;
}

void restoreExtras(const QStringList& store, int base, std::vector<std::pair<QString, QString>>& extras)
{
    // Patterns come back by position, so extras must already hold the user columns in the order
    // they had when saved; its length does not change here.
    for (size_t k = 1; k <= extras.size() && base + int(k) <= kLastSlot; ++k)
        restore(store, base + int(k), extras[k - 1].second);
}

// The date of a criterion is read from fixed places: day, month and the last four characters.
bool isDateText(const QString& date)
{
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    // "01.02.2024" is read as "01", "02" and "2024" and passes; "1.2.2024" fails at "1.".
    return date.size() >= 5 && digits.match(date.left(2)).hasMatch() && digits.match(date.mid(3, 2)).hasMatch()
           && digits.match(date.right(4)).hasMatch();
}

// The entry lies in `slot` and its operator in slot + 1. The member pointer lets saving and
// restoring walk one table.
struct ComparedSlot {
    int slot;
    ComparedEntry FuellingCriteria::*member;
};
constexpr ComparedSlot kComparedSlots[] = {
    {3, &FuellingCriteria::menge},   {5, &FuellingCriteria::preis},  {7, &FuellingCriteria::kmStand},
    {9, &FuellingCriteria::preisL}, {11, &FuellingCriteria::rabatt},
};

} // namespace

// A name's position is its slot number: inserting or reordering names would bring stored texts
// back into other inputs. The count must match kAddressFixedSlots.
const QStringList& AddressSlotFields()
{
    static const QStringList fields{"Anrede",   "Vorname",  "Name",    "GebDatum", "Strasse", "PLZ",
                                    "Ort",      "Code",     "KundenNr", "Telefon1", "Telefon2", "Termin1",
                                    "Termin2",  "Grund1",   "Grund2",  "Notiz"};
    return fields;
}

void SaveAddressSlots(const AddressCriteria& c, QStringList& store)
{
    ensureSlots(store);
    for (int i = 0; i < kAddressFixedSlots; ++i)
        store[i] = c.fixed.value(i);
    store[kSperreSlot] = QString::number(c.sperre);
    saveExtras(c.extras, kAddressExtraSlotBase, store);
}

void RestoreAddressSlots(const QStringList& store, AddressCriteria& c)
{
    // The loop indexes c.fixed directly, so a shorter list has to be lengthened first.
    c.fixed.resize(kAddressFixedSlots);
    for (int i = 0; i < kAddressFixedSlots; ++i)
        restore(store, i, c.fixed[i]);
    restoreChoice(store, kSperreSlot, 2, c.sperre);
    restoreExtras(store, kAddressExtraSlotBase, c.extras);
}

SelectionSql BuildAddressSelection(const AddressCriteria& c)
{
    // Looks the slot up by name. A name not in the list gives index -1, for which value() returns
    // an empty text, so a misspelling would silently drop its criterion.
    const auto entry = [&c](const char* field) { return c.fixed.value(AddressSlotFields().indexOf(QLatin1String(field))); };
    StaffCriteria staff;
    for (const char* field : {"Anrede", "Vorname", "Name", "Strasse", "PLZ", "Ort", "Code", "KundenNr", "Telefon1",
                              "Telefon2"})
        staff.texts.emplace_back(QString::fromLatin1(field), entry(field));
    staff.texts.emplace_back(QStringLiteral("Email"), c.email);
    for (const char* field : {"Grund1", "Grund2", "Notiz"})
        staff.texts.emplace_back(QString::fromLatin1(field), entry(field));
    staff.userColumns = c.extras;
    // Compared with 1 rather than converted to bool, since the grayed state 2 would also become
    // true.
    staff.locked = c.sperre == 1;
    staff.gebDatum = entry("GebDatum");
    staff.termin1 = entry("Termin1");
    staff.termin2 = entry("Termin2");

    SelectionSql out;
    // Tested before the conditions are built; an empty date is no criterion and passes.
    for (const QString& date : {staff.gebDatum, staff.termin1, staff.termin2}) {
        if (!date.isEmpty() && !isDateText(date)) {
            out.error = kTypeMismatch;
            return out;
        }
    }
    const QString terms = StaffSelectionConditions(staff, QStringLiteral("Personal"));
    // " AND" of the first term goes, its blank stays
    if (!terms.isEmpty())
        out.sql = terms.mid(4) + QLatin1Char(' ');
    out.ok = true;
    return out;
}

void SaveFuellingSlots(const FuellingCriteria& c, QStringList& store)
{
    ensureSlots(store);
    store[0] = c.station;
    store[1] = c.status;
    store[2] = c.sorte;
    for (const ComparedSlot& s : kComparedSlots) {
        store[s.slot] = (c.*s.member).entry;
        store[s.slot + 1] = (c.*s.member).op;
    }
    store[13] = c.fahrzeug;
    store[kBKBezahlungSlot] = QString::number(c.bkBezahlung);
    // The base equals the card payment slot, yet the two do not collide: extras count from 1 and
    // start in slot 15.
    saveExtras(c.extras, kFuellingExtraSlotBase, store);
}

void RestoreFuellingSlots(const QStringList& store, FuellingCriteria& c)
{
    restore(store, 0, c.station);
    restore(store, 1, c.status);
    restore(store, 2, c.sorte);
    for (const ComparedSlot& s : kComparedSlots) {
        // Entry and operator are restored independently: an empty entry stored with ">" keeps the
        // struct's entry but still sets its operator.
        restore(store, s.slot, (c.*s.member).entry);
        restoreOperator(store, s.slot + 1, (c.*s.member).op);
    }
    restore(store, 13, c.fahrzeug);
    restoreChoice(store, kBKBezahlungSlot, 2, c.bkBezahlung);
    restoreExtras(store, kFuellingExtraSlotBase, c.extras);
}

SelectionSql BuildFuellingSelection(const FuellingCriteria& c, bool atmMode)
{
    SelectionSql out;
    SqlCondition t(QStringLiteral("Tankdaten"));
    const QString blank = QStringLiteral(" ");
    t.like(QStringLiteral("Station"), c.station, blank);
    t.like(QStringLiteral("Status"), c.status, blank);
    t.like(QStringLiteral("Sorte"), c.sorte);
    // quantities are stored in hundredths of a litre
    bool numbers = t.compare(QStringLiteral("Menge"), c.menge, 100);
    t.like(QStringLiteral("Fahrzeug"), c.fahrzeug, blank);
    // The && skips the remaining comparisons after a failure. The terms then missing do not
    // matter, as the text is dropped at the error return.
    numbers = numbers && t.compare(QStringLiteral("Preis"), c.preis) && t.compare(QStringLiteral("Preis/L"), c.preisL)
              && t.compare(QStringLiteral("Rabatt"), c.rabatt);
    // In the ATM mode KM-Stand is not even compared, so an unusable entry there cannot fail the
    // selection.
    if (!atmMode)
        numbers = numbers && t.compare(QStringLiteral("KM-Stand"), c.kmStand);
    else if (c.bkBezahlung == 1)
        t.add(SqlField(QStringLiteral("Tankdaten"), QStringLiteral("BK-Bezahlung")) + QStringLiteral(" = -1"));
    else if (c.bkBezahlung == 2)
        t.add(SqlField(QStringLiteral("Tankdaten"), QStringLiteral("BK-Bezahlung")) + QStringLiteral(" = 0"));
    if (!numbers) {
        out.error = kTypeMismatch;
        return out;
    }
    for (const auto& [field, pattern] : c.extras)
        t.like(field, pattern);
    // Without terms the text must stay truly empty: BuildFuellingSql puts " AND " before whatever
    // is not empty, and a lone blank would leave that AND without a condition.
    out.sql = t.text();
    if (!out.sql.isEmpty())
        out.sql += blank;
    out.ok = true;
    return out;
}

QString RefusedCriterionText(const QString& entry)
{
    // Either character is enough to refuse the entry; the message names both.
    if (entry.contains(QLatin1Char('$')) || entry.contains(Reports::kSelectionSeparator))
        return QStringLiteral("Die Zeichen \"$\" und \"%1\" sind in der Selektion nicht erlaubt")
            .arg(Reports::kSelectionSeparator);
    return {};
}

} // namespace Invoices
