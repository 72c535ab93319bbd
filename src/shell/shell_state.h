#pragma once
#include <QString>

// Program-wide state of the shell, set once at start-up.
namespace Shell {
// The settings file: the program folder's "Quorvel.INI", or the one named on the command line.
extern QString IniFilePath;
// Digits of a derived vehicle PIN ("PincodeSize").
extern short PincodeSize;
}
