#pragma once
#include <QString>
#include <QtGlobal>
#include <functional>

namespace jet {
class Database;
}

// Booking a station's fuel-data file ("Tankdatendatei", one line per fuelling as the fetch
// writes it) into the database.

// Where the import writes its trace and one line per booked fuelling: a line of the fetch's
// log file, without its line end. An empty sink writes no log (the import of a file the user
// picked in the maintenance window).
using FuelImportLog = std::function<void(const QString& line)>;

// Books every line of filePath into db as one new fuelling of station stationNr (Stationen.Nr), each
// in a transaction of its own: kilometres, consumption and deviation against the fuellings
// of the same vehicle and grade, the following fuelling recomputed, the vehicle's odometer
// raised, the stock of the tank on the record's pump lowered. stationStatus is "System"
// followed by the station's KurzBezeichnung; appendFlag is always 1 (added to what is stored).
//
// The file is read once, through file #1: the fetch's file as its check left it open (and
// only while its name still leads to the file checked, unchanged), a file the caller opened
// as #1 for reading, else filePath opened as a name the program makes itself (see
// ReadDataFile); #1 is closed when the import ends.
//
// Returns true when every line was read and booked; a file without a line (every record
// skipped at the station) is such a success and books nothing. Returns false when the file
// cannot be opened or read, the safety copy ("DBTDIName") cannot be made, or a line fails
// without a safety copy (the lines before it stay booked, the failing one leaves nothing).
// When a line fails and a safety copy was made, the database is closed, the copy put back
// and the program ended through Terminate::End: the caller does not get control back. That
// happens only while this copy of the program holds the database alone; under another running copy
// the database stays as it is, the user is told where the copy lies, and the result is false.
bool ImportTankungen(jet::Database& db, const QString& filePath, const QString& stationStatus, qint16 appendFlag, qint32 stationNr,
                     const FuelImportLog& log = {});
// The same, without a log, for a fuel-data file the user picked in a dialog (the maintenance
// window): read as the user chose it, through a link and under any of its names.
bool ImportPickedTankungen(jet::Database& db, const QString& filePath, const QString& stationStatus, qint16 appendFlag,
                           qint32 stationNr);

// Every record the import has booked, by station (Stationen.Nr) and record (the fuel-data
// line, StationRecordKey), written in the booking's own transaction. A record a station
// hands over again, because its clear was not confirmed or its import was broken off, is
// found here and not booked a second time, whatever became of its fuelling since (moved on
// by a clash, changed, deleted or archived). The clash question stays for a different
// fuelling of the same vehicle at the same moment. A database of an older version gets the
// table at its first import; what it booked before is not in it.
extern const QString kBookedRecordsTable;
void EnsureBookedRecordsTable(jet::Database& db);
// Whether the fuel-data file holds a line that is not among the records booked for station
// stationNr (a file that cannot be read, or has no line, holds none; nor does any file while
// db is closed). Such a file is the only
// copy of records that its station may have forgotten already.
// The second form asks the same of the file's bytes as they were read.
bool HoldsUnbookedRecords(jet::Database& db, const QString& filePath, qint32 stationNr);
bool HoldsUnbookedRecords(jet::Database& db, const QByteArray& fileBytes, qint32 stationNr);
// A fuel-data line as it is kept there: its fields separated by one blank, as the import
// reads them.
QString StationRecordKey(const QString& line);

// The status text of a fuelling from the record's status field (empty counts as one blank):
// flag bits of a character code of 128 or more as letters, "+", "T" time end, "M" quantity
// end, "L" "SPERRE", anything else a device error.
QString FuelStatusText(const QString& statusField, const QString& stationStatus);
