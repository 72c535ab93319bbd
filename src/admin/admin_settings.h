#pragma once
#include "platform/ExclusiveLock.h"
#include "platform/JetDatabase.h"

#include <QString>
#include <optional>
#include <vector>

// The settings the administration and the system configuration store: the automatic
// fetch, the list interval, the operation mode and the bulk group and grade bits.

// Automatic fetch ---------------------------------------------------------------------

// The options of the fetch panel, by their index.
enum AutoTimeOption { kAutoInterval = 0, kAutoAtStart = 1, kAutoOff = 2 };

// The option a stored AutoTime selects: "0" off, "1" at start, anything else intervals.
AutoTimeOption AutoTimeOptionFor(const QString& stored);
// The interval proposed when "Intervalle" is chosen: the stored value, or 60 minutes when
// the stored value means off or at start.
QString ProposedInterval(const QString& stored);
// What "&Weiter" stores for the chosen option and the interval field: for intervals the
// number as a whole number ("007" gives "7"), "0" for an empty field; "1" or "0" otherwise.
QString AutoTimeToStore(AutoTimeOption option, const QString& intervalText);

// The list interval ("FueldataInterval") written when the administration closes: the trimmed
// text, "30" for an empty one; nothing for a text that is no 16-bit whole number.
std::optional<QString> ListIntervalToStore(const QString& text);

// System configuration ----------------------------------------------------------------

// Sum of 2^i over the checked boxes i.
int BitMask(const std::vector<bool>& checked);

// The fields a bulk update overwrites in every row.
enum class BitField { StaffGroups, VehicleGroups, VehicleGrades };
// Sets the field of every row to mask, all rows or none (throws jet::Error).
void SetAllBits(jet::Database& db, BitField field, int mask);

// The value stored in Daten.OperationMode for the mode: "ATM" or a blank.
QString OperationModeValue(bool atm);

struct ModeSwitchResult {
    bool ok = true;
    QString errorText; // the engine's description of the failure
};

// Stores the operation mode and brings the schema in line with it. The database is taken
// alone first: while another copy has it open, nothing is stored. Then the mode is written,
// the database reopened at path and upgraded (the card-payment fields follow the mode).
ModeSwitchResult SwitchOperationMode(jet::Database& db, ExclusiveLock& lock, const QString& path,
                                     const QString& userName, bool atm);

// FleetSyncronisation as a number equal to 1; a text that is no number counts as off.
bool FleetSyncOn(const QString& stored);
