#pragma once
#include <QString>
#include <QStringList>

// Program-wide state of the fuel reports.
namespace Reports {
// The entries of the set-up dialog's extra criteria (the user columns of Tankdaten, in table
// order; at most 51): kept from one opening to the next for the program run only.
inline constexpr int kExtraFieldEntries = 51;
extern QStringList ReportExtraFieldEntries;
// The inputs of the report's selection, entries 0 to 100 (0 to 50 used): the set-up dialog
// reads and writes them, the report window keeps them in the INI file and in its presets.
extern QStringList ReportSelectionValues;
// The print preset of the report last loaded or saved in its print dialog, for the rest of
// the program run.
extern QString PrintPresetName;
}
