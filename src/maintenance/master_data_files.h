#pragma once
#include <QString>

namespace jet {
class Database;
}

// The master-data files a station is loaded with: a header line of column captions, then one
// record line per row of the table in Nr order, CP1252 with CR LF. The station record
// builders read the record lines token by token (BuildStationRecordP/F/A).
enum class MasterDataFile {
    Personaldatei, // table Personal, "P0" lines
    Fuhrparkdatei, // table Fuhrpark, "F0" lines (standard mode)
    Kontendatei,   // table Fuhrpark as accounts, "A0" lines (mode "ATM")
};

inline const QString kStaffFileHeader = QStringLiteral("  SysId + Nr    Code      Gruppe    Sperre Name");
inline const QString kFleetFileHeader = QStringLiteral(
    "  N    Code       MaxMenge   KM-Stand        KM-ULimit KM-OLimit Sorte Gruppe Mode kmProc");
inline const QString kAccountFileHeader = QStringLiteral("  N    Code       Sperre  BK-Bezahlung");

struct MasterDataFileResult {
    bool written = false;
    // Why not (German, for a warning box): an empty table, a row the stations cannot be given
    // as it stands, or the error that stopped the writing. Empty when written.
    QString warning;
    int lines = 0; // record lines written
};

// Writes the file at path in one pass over the table. The file is replaced only when every
// row was written: an empty table, a row whose Nr has no ID8 of its own (above FFFFF) or whose
// code, quantity or limit does not fit its hexadecimal field, and any error leave a file
// already standing there as it was. A value cut to its last digits would reach the stations
// as another person's identity or another limit.
MasterDataFileResult WriteMasterDataFile(jet::Database& db, MasterDataFile kind, const QString& path);

// Deletes every row of Personal or Fuhrpark (the administrators' delete after the station's
// entries were deleted). "" when done, else "Fehler beim Löschen der Datenbank", CR, "Code: "
// and the error's text.
QString DeleteAllMasterData(jet::Database& db, const QString& table);

// Fills FleetSyncList with every vehicle whose odometer reading is above 5 (readings of 5 or
// less, none and the take-over marks are never sent); returns how many were listed.
int FillFleetSyncListFromFleet(jet::Database& db);
