#pragma once
#include "printing/print_layout.h"

#include <QString>
#include <array>

// The settings of the report's print dialog: those of the list print dialogs (without word
// wrap) and the two headings with their fonts, the colours of the group and sub-group sum
// rows and three switches. The INI file keeps them in nine values ("BPrintConfig_1" to "_9"),
// a print preset in nine chunks of one text, each chunk followed by "$".
struct ReportPrintLayout {
    PrintLayout base;
    std::array<QString, 2> headings;
    std::array<BoxFont, 2> headingFonts;
    enum Colour { GS, GH, SS, SH };   // group text, group background, sub-group text, background
    std::array<qint32, 4> rowColours{kWhiteColour, kWhiteColour, kWhiteColour, kWhiteColour};
    bool showSum = true;      // "Gliederungssummen"
    bool showSubSum = true;   // "Sortensummen"
    bool pageBreak = true;    // "Seitenumbruch nach Gliederung"
};

// A switch as stored: ticked for a token that reads as 1 and for one that reads as no number
// at all (an empty one too), unticked for any other number.
bool SwitchFromToken(const QString& token);

// The nine values as closing the dialog writes them. Value 1: margins, rule colour, rule width
// ("0" while the rules are hidden), the body font, shading and orientation; 2 to 5 as in the
// list dialogs; 6: the four row colours and the three switches, "#" between them and none at
// the end; 7 and 8: the headings whole; 9: the headings' fonts.
std::array<QString, 9> ReportPrintValues(const ReportPrintLayout& layout);
// Applies stored values over the dialog's design values; the texts take their tokens also when
// empty.
void ApplyReportPrintValues(const std::array<QString, 9>& values, ReportPrintLayout& layout);
std::array<QString, 9> ReadReportPrintValues();
bool WriteReportPrintValues(const std::array<QString, 9>& values);

// A print preset: the nine values, chunk 1 with the rule width also while the rules are hidden,
// each chunk followed by "$".
QString ReportPrintPresetText(const ReportPrintLayout& layout);
// Applies a preset chunk by chunk; its rule width changes the rules' width but neither shows
// nor hides them. A colour or switch that is no number stops it: false with the error's text,
// what was applied before it stays.
bool ApplyReportPrintPreset(const QString& value, ReportPrintLayout& layout, QString& error);
