#pragma once
#include "platform/JetRecordset.h"

#include <QString>
#include <utility>
#include <vector>

// What the vehicle editor writes into table Fuhrpark, read from its boxes after its checks.
struct VehicleEntry {
    // Field name and text as the checks left them (numbers normalised, decimals with the
    // decimal comma, dates as dd.mm.yyyy): Kennzeichen, Rabatt, Code, KostenNr, Grund1 to
    // Grund4, Notiz, Termin1, Termin2, Intervall1, Intervall2, the user columns; in the
    // standard operation mode also KM-ULimit, KM-OLimit, MaxMenge, Verbrauch, Toleranz.
    std::vector<std::pair<QString, QString>> texts;
    bool locked = false;       // Sperre -1
    int groups = 0;            // Gruppe
    bool atm = false;
    int sorte = 0;             // standard mode: slot bits and 64 for hours
    qint32 kmStand = 0;        // standard mode: as StoredKmStand gives it
    bool cardPayment = false;  // ATM mode: BK-Bezahlung -1
    // The address: -1 unchanged, -2 removed, 0 or more the Personal.Nr.
    qint32 pendingPersonNr = -1;
};

// A new row through the list's recordset: only what was entered is written, so the table's
// defaults stay for the rest (no Sperre unless locked, no Gruppe or Sorte of 0). The new row
// becomes the recordset's current row. Throws on failure; nothing is stored then.
void StoreNewVehicle(jet::Recordset& rs, const VehicleEntry& entry);

// The change of the recordset's current row: every field is written, an empty box as Null.
// The changed row stays current. Throws on failure; the row is left as it was then.
void StoreVehicleChange(jet::Recordset& rs, const VehicleEntry& entry);
