#pragma once
#include <QString>
#include <vector>

// In-memory copies of the stations, tanks and grades that many operations need without a
// query of their own. Rebuilt by their loaders whenever an operation needs them fresh;
// nothing writes them back. The tables hold exactly the loaded rows, in the order of Nr.

struct StationTableEntry {
    int Nr = 0;
    QString Bezeichnung;
    QString KurzBezeichnung;
    int LagerA = -1; // tank number of pump slot A; -1 none
    int LagerB = -1;
    int LagerC = -1;
    int LagerD = -1;
    QString SystemID;
    QString Schnittstelle;
    QString Modem;
    bool Aktiv = false;
    QString Schalter;
};

struct GradeTableEntry {
    int Nr = 0;
    QString Bezeichnung;
    QString ZapfstellenBezeichnung;
};

struct TankTableEntry {
    int Nr = 0;
    QString Bezeichnung;
    int Sorte = -1; // grade number; -1 none
    QString SortenBezeichnung;
    QString ZapfstellenBezeichnung;
    double VkPreis = 0;
    short Sperre = 0; // -1 locked
};

namespace Shell {
extern std::vector<StationTableEntry> StationTable;
extern std::vector<GradeTableEntry> GradeTable;
extern std::vector<TankTableEntry> TankTable;
}

// Rebuilds StationTable from table Stationen of the main database. Errors (a station
// without a number, a failed query) reach the caller; the entries loaded so far stay.
void LoadStations();

// Rebuilds GradeTable and then TankTable. Reports its own errors
// ("Fehler beim Laden der Sorten- und Lagernamen, Code: ...") and keeps what was loaded.
void LoadGradeAndTankNames();

// True when a station of StationTable is active.
bool HasActiveStation();
