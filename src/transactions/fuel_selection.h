#pragma once
#include "platform/JetDatabase.h"
#include "shell/sql_text.h"

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// The condition of the fuelling selection, built from the entries of its dialog, and the
// link of the fuelling list to a selection of the staff or vehicle list.
//
// User text goes into the condition as SQL text with its quotes doubled, and every field
// name that is not a plain word stands in brackets, so that an apostrophe in a name or a
// user column called "Kosten-Nr" never breaks the fuelling list's query.

// The criteria the fuelling selection and the report's selection share.
struct FuelCriteria {
    QString station, status, sorte, fahrzeug;   // texts, LIKE patterns with "*" and "?"
    ComparedEntry menge, preis, preisL, kmStand, fptr, verbrauch, rabatt, km, pptr, schnitt;
};
// Both selections keep these criteria in the same slots of their stores: 0 station, 1 status,
// 2 Sorte, 3/4 Menge and its operator, 5/6 Preis, 7/8 Preis/L, 9/10 KM-Stand, 11/12 FPtr,
// 13/14 Verbrauch, 15/16 Rabatt, 17/18 KM, 19/20 PPtr, 21/22 Schnitt. Saving grows the store
// to at least `slotCount` entries; restoring puts back every slot that is not empty.
void SaveCriteriaSlots(const FuelCriteria& criteria, QStringList& store, int slotCount);
void RestoreCriteriaSlots(const QStringList& store, FuelCriteria& criteria);

// The entries of the selection dialog.
struct TankSelectionEntries : FuelCriteria {
    bool overflow = false;      // only fuellings beyond the vehicle's tolerance
    bool bkBezahlung = false;   // only card payments (operation mode ATM)
    bool markP = false;         // the staff link mark is shown
    bool markF = false;         // the vehicle link mark is shown
    // The user columns of Tankdaten with their entries, in table order.
    std::vector<std::pair<QString, QString>> userFields;
};

// The entries in the store of Transactions::TankSelectionValues (transactions_state.h): the
// criteria in their slots, 23 overflow ("0"/"1"), 24/25 the marks ("True"/"False"), 26 card
// payment ("0"/"1"), 27 Kennzeichen.
void SaveSelectionSlots(const TankSelectionEntries& entries, QStringList& store);
// Puts back every slot that is not empty; the others leave the entry as it is.
void RestoreSelectionSlots(const QStringList& store, TankSelectionEntries& entries);

// The condition (without WHERE) for the fuelling list, or the reason why it cannot be built.
struct SelectionSql {
    bool ok = false;
    QString sql;     // empty when nothing was chosen
    QString error;   // the reason when ok is false
};
// personNr / vehicleNr: the person or vehicle the selection is linked to, -1 none. In the
// operation mode ATM the staff, odometer and consumption criteria are left out.
SelectionSql BuildTankSelection(const TankSelectionEntries& entries, bool atmMode, int personNr, int vehicleNr);

// The link of the fuelling list to a staff ("P") or vehicle ("F") list after that list was
// used to pick: the condition of the list's own query (what follows "WHERE"), prefixed with
// the side, or empty when the list had no condition.
QString LinkFromListQuery(QChar side, const QString& listSql);
// The fuelling list's condition for a link "P..." or "F...": the fuellings whose person or
// vehicle is among the rows of the linked table that the condition holds. The condition is
// used whole inside a sub-query on that table, so a bracketed or table-qualified condition
// (as the staff and vehicle selections write them) works as well as a plain one. Empty for
// an empty link.
QString LinkedSelection(const QString& tankListSqlJoin);

// What the selection dialog offers: the stations and status texts that occur in Tankdaten
// (sorted, without empty ones) and Tankdaten's user columns (every field that is neither
// one of its own nor begins with "#"), in table order. A table that cannot be read stops
// the loading: what was read stays and error holds the engine's description.
struct TankSelectionChoices {
    QStringList stations;
    QStringList statuses;
    QStringList userFields;
    bool ok = true;
    QString error;
};
TankSelectionChoices LoadTankSelectionChoices(jet::Database& db);
// Tankdaten's user columns, in table order.
QStringList TankdatenUserFields(const jet::TableDef& tankdaten);
