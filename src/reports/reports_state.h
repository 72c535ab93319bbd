#pragma once
#include <QString>
#include <QStringList>

// Program-wide state of the fuel reports.
namespace Reports {
// The inputs of the report's selection, entries 0 to 100 (0 to 50 used): the set-up dialog
// reads and writes them, the report window keeps them in the INI file and in its presets.
extern QStringList ReportSelectionValues;
// The print preset of the report last loaded or saved in its print dialog, for the rest of
// the program run.
extern QString PrintPresetName;
}
