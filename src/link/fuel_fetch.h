#pragma once
#include <QString>
#include <QtGlobal>
#include <functional>

class FetchProgress;

// Fetching the fuel records of all active stations: each station is locked, its records
// are read into its own fuel-data file, the import books that file, the station forgets
// the records only once they are booked and durable, and is unlocked. Everything goes to
// a log file that each fetch rewrites.

namespace Link {
// The import of one station's fuel-data file (the booking routine of the import): path,
// station status text ("System" + KurzBezeichnung), append flag 1, station number and a
// sink for the log lines. True when every line was booked. ImportTankungen unless a test
// puts another in.
using ImportFuelDataFn = std::function<bool(const QString& path, const QString& stationStatus, qint16 appendFlag,
                                            qint32 stationNr, const std::function<void(const QString&)>& log)>;
extern ImportFuelDataFn ImportFuelData;

// Stationen.KurzBezeichnung of the station of an InterfaceTable entry; by default read from
// the open database.
extern std::function<QString(int entryIndex)> StationShortName;

// The pause before a station is unlocked (500 ms), a constant of the protocol that tests
// shorten.
extern qint32 UnlockPause;

// Fixed numbers of the two files of a fetch.
inline constexpr int kDataFileNumber = 1;
inline constexpr int kLogFileNumber = 7;
}

// Runs one fetch over every station of InterfaceTable. The window it runs in (progress, the
// main window) shows its status panel and the station exchanges in its status line while it
// runs; its automatic-fetch timer is stopped and re-armed afterwards, and in connection mode 1
// its online watchdog runs while a station is read. The transfer monitor opens below it.
// Never called in connection mode 2.
void FetchFuelData(FetchProgress* progress);

// Applies INI "AutoTime": 0 no automatic fetch, 1 one fetch at program start (startFlag "I")
// in connection mode 0, n >= 2 a fetch every n minutes (a running countdown goes on). A value
// that is no whole number is thrown to the caller.
void ApplyAutoTime(const QString& startFlag, FetchProgress* progress);

// The fuel-data file of a station: "_" + number inserted before the first "." of the
// configured name, or appended when it has none ("Quorvel.tnk" -> "Quorvel_3.tnk").
QString StationDataFileName(const QString& configuredName, qint32 stationNr);

// Opens path as file #1, for reading when forReading is not 0, else created or emptied for
// writing; reports a failure itself and returns false then.
bool OpenDataFile(const QString& path, int forReading);
// Opens the log file (INI "LogFileName", default "Quorvel.log") as file #7, emptied; reports
// a failure itself.
bool OpenLogFile();
// A line (CR LF appended, code page 1252) to an open numbered file; nothing when it is closed.
void PrintLine(int fileNumber, const QString& line);
void CloseFile(int fileNumber);
bool FileIsOpen(int fileNumber);
