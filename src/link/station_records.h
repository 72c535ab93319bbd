#pragma once
#include "link/link_state.h"

#include <QString>

// The station master-data commands. Each builder turns one text line of a master-data file
// (or of an editor) into one complete framed command, checksum and line end included, or
// gives "" when the line is not of its kind. Tokens are cut at blanks (runs of blanks count
// as one); a token longer than its field keeps its rightmost characters, a shorter one is
// padded on the left with "0". The caller's line is left as it was.

// The identity under which a station keeps a person or a vehicle: Nr as five hexadecimal
// digits (of a larger number only the low five remain) followed by the InstallationId.
QString ID8(qint64 nr);
// The highest Nr that still has an ID8 of its own.
constexpr qint64 kHighestID8Nr = 0xFFFFF;

// "F" line -> StoreVehicle ("F" + subCommand): ID8, Code, MaxMenge, KM-Stand, KM-ULimit,
// KM-OLimit, Sorte, Gruppe (upper case), Mode, kmProc in 8, 8, 4, 8, 4, 4, 2, 2, 2, 2 places.
QString BuildStationRecordF(const QString& recordLine, const QString& stationSystemId, const QString& subCommand);
// "A" line -> StoreAccount ("A" + subCommand): ID8 and account value, 8 places each.
QString BuildStationRecordA(const QString& recordLine, const QString& stationSystemId, const QString& subCommand);
// "P" line -> StoreStaff ("P" + subCommand): ID8, Code, Gruppe, Sperre in 8, 8, 2, 2 places,
// then the name token cut or blank-padded to 6.
QString BuildStationRecordP(const QString& recordLine, const QString& stationSystemId, const QString& subCommand);
// "S" line of the language file -> StoreSystemString: index - 1 (2 digits), in standard
// mode language - 1 (1 digit), and the rest of the line trimmed, blank-padded and cut to 31.
// Ends with LF CR.
QString BuildStationRecordS(const QString& recordLine, const QString& stationSystemId);
// "V" line of the system file -> StoreSystemData: 28 values ("0" for a missing one); a whole
// number is sent as hexadecimal (two digits up to 255, four for a negative one), any other
// value unchanged with a leading "0" when it is one character long.
QString BuildStationRecordV(const QString& recordLine, const QString& stationSystemId);

// One value of a system-data line as the station takes it.
QString SystemDataField(const QString& value);

// Reads Link::PriceDecimals from the twelfth token of the first "V" line of the system file
// (INI "SystemFile", default "Quorvel.sys"). Stays 3 without a V line, with a value above 6
// or after a failure (which is reported).
void ReadPriceDecimals();

// A file name from the settings as a local path: relative names and Windows installation
// paths go into the installation's folder, beside the INI file, wherever the program was started.
QString LocalFilePath(const QString& storedName);
