#pragma once
#include "shell/sql_text.h"
#include "transactions/fuel_selection.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// The invoice selection: the criteria of its dialog as the address condition (psql) and the
// fuelling condition (tsql) of the invoice run, and their slots in the run's own stores
// PFieldValues and FFieldValues (invoices_state.h).
//
// Every field is qualified and bracketed where it is not a plain word, and every text stands
// between quotes with its quotes doubled, user columns too. Only number criteria have their
// decimal comma turned into a point; a text such as the Ort "Halle, Saale" is searched as typed.
namespace Invoices {

// ---- Addresses (PFieldValues) --------------------------------------------------------------

// The fixed address inputs, in the order of their slots 0 to 15, by the field each one selects.
const QStringList& AddressSlotFields();
inline constexpr int kAddressFixedSlots = 16;
inline constexpr int kSperreSlot = 16;          // the check state of "Sperre" as a number text
inline constexpr int kAddressExtraSlotBase = 17; // extra input k (from 1) in slot 17 + k; 17 is unused

struct AddressCriteria {
    QStringList fixed = QStringList(kAddressFixedSlots);  // by slot: Anrede, Vorname, Name, GebDatum, ...
    QString email;   // takes part in the condition but has no slot: it is never stored
    int sperre = 0;  // check state: 1 only locked addresses; 0 and 2 (grayed) no condition
    std::vector<std::pair<QString, QString>> extras;   // user column, pattern, in table order
};

// Writes every slot, empty entries included; extra inputs beyond slot 100 are not kept.
void SaveAddressSlots(const AddressCriteria& criteria, QStringList& store);
// Puts back every slot that is not empty; an empty one leaves its entry as it is. A Sperre
// slot holding anything but 0, 1 or 2 leaves the box unchecked.
void RestoreAddressSlots(const QStringList& store, AddressCriteria& criteria);

// psql: the terms joined by " AND " with one blank before and after them, or empty. Dates
// become day numbers; a date whose day, month or year is no number fails.
SelectionSql BuildAddressSelection(const AddressCriteria& criteria);

// ---- Fuellings (FFieldValues) --------------------------------------------------------------

inline constexpr int kBKBezahlungSlot = 14;   // "0" Aus, "1" Ja, "2" Nein
inline constexpr int kFuellingExtraSlotBase = 14;   // extra input k (from 1) in slot 14 + k

struct FuellingCriteria {
    QString station, status, sorte, fahrzeug;   // LIKE patterns as typed
    ComparedEntry menge, preis, kmStand, preisL, rabatt;
    int bkBezahlung = 0;   // 0 "Aus", 1 " Ja" (only card payments), 2 "Nein" (none)
    std::vector<std::pair<QString, QString>> extras;   // user column, pattern, in table order
};

// As for the addresses; an operator slot holding anything but "=", ">" or "<" gives "=".
void SaveFuellingSlots(const FuellingCriteria& criteria, QStringList& store);
void RestoreFuellingSlots(const QStringList& store, FuellingCriteria& criteria);

// tsql: the terms joined by " AND " with one blank after them, or empty. Menge is scaled to
// hundredths of a litre. In the "ATM" mode the card payment choice takes the place of KM-Stand.
SelectionSql BuildFuellingSelection(const FuellingCriteria& criteria, bool atmMode);

// ---- Entries -------------------------------------------------------------------------------

// The stored criteria are one text cut at the character 254, and the report's presets, which
// keep theirs in the same form, are cut at "$": a criterion holding either would come back
// cut. The message for such an entry, or empty when it may stay.
QString RefusedCriterionText(const QString& entry);

} // namespace Invoices
