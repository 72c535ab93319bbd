#pragma once
#include <QString>
#include <QStringList>
#include <vector>

class ReportPrintView;

// What a print dialog hands to the print preview: one program-wide record of texts, fonts,
// rules, margins, colours, printer and orientation (and the report's extras), and the print
// field list. Each print dialog overwrites the fields it owns when "&Druck" is pressed; the
// rest keep what the last dialog that owns them wrote.
namespace Printing {

// A text with its font. Flags are -1 (set) or 0; colours 32-bit colour values.
struct PrintTextBlock {
    QString Text;       // header and footer texts: "%d" today's date, "%s" the page number
    QString FontName;
    qint16 FontSize = 0;
    qint16 FontBold = 0;
    qint16 FontItalic = 0;
    qint16 FontUnderline = 0;
    qint32 ForeColor = 0;
};

// A font without a text.
struct PrintFontBlock {
    QString FontName;
    qint16 FontSize = 0;
    qint16 FontBold = 0;
    qint16 FontItalic = 0;
    qint16 FontUnderline = 0;
    qint32 ForeColor = 0;
};

struct PrintSettingsRecord {
    PrintTextBlock KopfL;           // left header text and font
    PrintTextBlock KopfR;           // right header text and font
    PrintTextBlock FussL;           // left footer text and font
    PrintTextBlock FussR;           // right footer text and font
    PrintFontBlock Koerper;         // font and colour of the table body
    qint32 LineColor = 0;           // rules under the header and over the footer; -1: none
    qint16 LineWidth = 0;           // their width as set in the dialog
    qint16 MarginLeft = 0;          // margins in twips
    qint16 MarginRight = 0;
    qint16 MarginTop = 0;
    qint16 MarginBottom = 0;
    qint16 Summen = 0;              // report: not 0 prints only the sum rows
    qint16 Umbruch = 0;             // lists: cells wrap; report: a new page after each group
    qint32 Kopfschattierung = 0;    // background of the table's heading row
    QString PrinterName;            // chosen in the preview; empty until the first preview
    qint16 Orientation = 0;         // 0 portrait, 1 landscape
    qint16 ShowSum = 0;             // report: the group totals
    qint16 ShowSubSum = 0;          // report: the totals per fuel grade
    qint32 GSFarbe = 0;             // report: text of the group sum rows
    qint32 SSFarbe = 0;             // report: text of the sub-group sum rows
    qint32 GHFarbe = 0;             // report: background of the group sum rows
    qint32 SHFarbe = 0;             // report: background of the sub-group sum rows
    PrintTextBlock Ueber1;          // report: headings on every page
    PrintTextBlock Ueber2;
    QString Gliederung;             // report: grouping, sub-grouping and date range of the
    QString SubGliederung;          // report window, for the headings' placeholders
    QString DatumVon;
    QString DatumBis;
    const ReportPrintView* ReportGrid = nullptr;   // report: the report as its print reads it
};

extern PrintSettingsRecord PrintSettings;
// The print field list: slot i prints the field RowFieldNames[i], PrintColumnWidths[i] twips
// wide; a slot with an empty name or a width of 0 or less is not printed.
extern QStringList RowFieldNames;
extern std::vector<qint32> PrintColumnWidths;

} // namespace Printing
