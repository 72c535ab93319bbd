#pragma once
#include "platform/JetRecordset.h"

#include <QString>
#include <utility>
#include <vector>

// What the staff editor writes into table Personal, read from its boxes after its checks.
struct StaffEntry {
    // Field name and text, in the order Anrede, Vorname, Name, Strasse, PLZ, Ort, Code,
    // KundenNr, Telefon1, Telefon2, Email, Grund1, Grund2, Notiz, then the user columns.
    std::vector<std::pair<QString, QString>> texts;
    bool locked = false;   // Sperre -1
    int groups = 0;        // Gruppe: bit k for group k + 1
    // GebDatum, Termin1, Termin2 as "dd.mm.yyyy", or empty.
    std::vector<std::pair<QString, QString>> dates;
};

// A new row through the list's recordset: only what was entered is written, so the table's
// defaults stay for the rest (no Sperre unless locked, no Gruppe without a group). The new
// row becomes the recordset's current row. Throws on failure; nothing is stored then.
void StoreNewStaff(jet::Recordset& rs, const StaffEntry& entry);

// The change of the recordset's current row: every field is written, an empty box as Null,
// Sperre as -1 or 0, Gruppe as the bit sum. The changed row stays current. Throws on failure;
// the row is left as it was then.
void StoreStaffChange(jet::Recordset& rs, const StaffEntry& entry);
