#pragma once
#include "link/link_state.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

class FetchProgress;
namespace jet {
class Database;
}

// Fetching the fuel records of all active stations: each station is locked, its records
// are read into its own fuel-data file, the import books that file, the station forgets
// the records only once they are booked and durable, and is unlocked. Everything goes to
// a log file that each fetch rewrites.

namespace Link {
// Fixed numbers of the two files of a fetch.
inline constexpr int kDataFileNumber = 1;
inline constexpr int kLogFileNumber = 7;
}

// Runs one fetch over every station of InterfaceTable. The window it runs in (progress, the
// main window) shows its status panel and the station exchanges in its status line while it
// runs; its automatic-fetch timer is stopped and re-armed afterwards, and in connection mode 1
// its online watchdog runs while a station is read. The transfer monitor opens below it.
// The records are booked into db. Never called in connection mode 2.
void FetchFuelData(jet::Database& db, FetchProgress* progress);

// Applies INI "AutoTime": 0 no automatic fetch, 1 one fetch at program start (startFlag "I")
// in connection mode 0, n >= 2 a fetch every n minutes (a running countdown goes on). A value
// that is no whole number is thrown to the caller.
void ApplyAutoTime(jet::Database& db, const QString& startFlag, FetchProgress* progress);

// The fuel-data file of a station: "_" + number inserted before the first "." of the
// configured file's own name, or appended when it has none ("Quorvel.tnk" -> "Quorvel_3.tnk",
// "/home/max.mustermann/Quorvel.tnk" -> "/home/max.mustermann/Quorvel_3.tnk").
QString StationDataFileName(const QString& configuredName, qint32 stationNr);

// The station whose fuel-data file path is by its name under the configured name, also for
// a copy kept by KeepDataFileCopy; nothing when the name tells none.
std::optional<qint32> StationOfDataFile(const QString& configuredName, const QString& path);

// Copies a fuel-data file, written through to the disk, under a name that no fetch writes:
// the moment after the station's number ("Quorvel_3-20261213101500.tnk"). The copy's path,
// or "" when it could not be made whole. With bytes, those are the copy's contents (the file
// as it was checked); else the file is read from path.
QString KeepDataFileCopy(const QString& path);
QString KeepDataFileCopy(const QString& path, const QByteArray& bytes);

// Opens path as file #1, for reading when forReading is not 0, else created or emptied for
// writing; reports a failure itself and returns false then.
bool OpenDataFile(const QString& path, int forReading);
// Opens a fuel-data file the user picked in a dialog as file #1 for reading, as the user chose
// it: through a link, and under any of its names. A FIFO, a device or a folder is refused all
// the same (the open never waits). Reports a failure itself as OpenDataFile does.
bool OpenPickedDataFile(const QString& path);
// The bytes of the fuel-data file path for its import, read through file #1 (which stays
// open): the file CloseAndCheckFile left open on path, only while the name still leads to it
// and it holds what was checked; a file the caller opened as #1 on path for reading
// (OpenPickedDataFile); else path opened as #1 by OpenDataFile. Reports a failure itself and
// gives nothing then.
std::optional<QByteArray> ReadDataFile(const QString& path);
// Opens the log file (INI "LogFileName", default "Quorvel.log") as file #7, emptied; reports
// a failure itself.
bool OpenLogFile();
// A line (CR LF appended, code page 1252) to an open numbered file; nothing when it is closed.
// False when the file is closed or the line did not reach it (a full disk).
bool PrintLine(int fileNumber, const QString& line);
void CloseFile(int fileNumber);
bool FileIsOpen(int fileNumber);
// Writes an open numbered file through to the disk and closes it for writing. True only when
// the file then holds exactly the lines PrintLine wrote to it: no line lost, none cut off,
// nothing else written into it meanwhile. The file checked then stays open under its number
// for reading (ReadDataFile) until it is closed; a file that failed the check is closed.
bool CloseAndCheckFile(int fileNumber);
