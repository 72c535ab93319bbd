#pragma once
#include "platform/JetDatabase.h"
#include "shell/shell_state.h"

// The loaders of the station, grade and tank tables kept in Shell (shell_state.h).

// Rebuilds StationTable from table Stationen of db. Errors (a station
// without a number, a failed query) reach the caller; the entries loaded so far stay.
void LoadStations(jet::Database& db);

// Rebuilds GradeTable and then TankTable from db. Reports its own errors
// ("Fehler beim Laden der Sorten- und Lagernamen, Code: ...") and keeps what was loaded.
void LoadGradeAndTankNames(jet::Database& db);

// True when a station of StationTable is active.
bool HasActiveStation();
