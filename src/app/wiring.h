#pragma once
#include <QString>
#include <vector>

class frmStart;
struct StationRow;

// Plugs the routines of the database, the station link and the windows into the main
// window's start-up steps, hooks and buttons, and makes the end of the program release the
// database and the station links.
void WireProgram(frmStart& window);

// Plugs the fetch into the main window: its status panel, status line and timers, the
// button "Tankdaten &Holen" and the minute tick, and the automatic fetch of the start-up;
// gives the window the transfer monitor (frmSend) that the station link writes into.
void BindFetchToMainWindow(frmStart& window);

// The local file of a database path as the settings hold it: a Windows path maps under the
// folder of the INI file, a relative path stays relative to the working folder.
QString LocalDatabasePath(const QString& storedPath);

// The stations as the station link reads them: the station table loaded afresh from the
// program's database.
std::vector<StationRow> StationRowsFromDatabase();
