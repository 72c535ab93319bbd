#pragma once
#include "printing/printing_state.h"

#include <QMargins>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class QPrinter;
namespace jet { class Recordset; }
namespace print { class PrintDocument; struct PrintFont; }

// Today as dd.mm.yyyy.
QString TodayText();
// Replaces the first occurrence only (case-sensitive); the text stays when there is none.
QString ReplaceFirst(const QString& text, const QString& placeholder, const QString& with);
// The page placeholders of the header and footer texts on a page: the first "%s" by the page
// number, then the first "%d" by the date.
QString PageText(const QString& text, int page, const QString& today);
// The header and footer texts the builder seeds the document with: the first "%d" by the
// date, then the first "%s" by 1.
QString SeedText(const QString& text, const QString& today);

// A hand-over font as the print component's font.
print::PrintFont PrintFontOf(const QString& name, qint16 size, qint16 bold, qint16 italic, qint16 underline);
print::PrintFont PrintFontOf(const Printing::PrintTextBlock& block);
print::PrintFont PrintFontOf(const Printing::PrintFontBlock& block);

// The table of a list print: the format and header texts in the component's table syntax
// and the printed slots in order. A slot prints when its name is not empty and its width is
// above 0. When the columns leave room (remaining + last width > 0) a 1-twip column headed
// "ZZ" and a column of the remaining width follow; otherwise the format ends in ";".
struct ListTableLayout {
    QString format;
    QString header;
    QStringList captions;   // the header's cells one by one, the filler's "ZZ" included
    std::vector<int> printed;
};
ListTableLayout LayoutListTable(const QString& mode, const QStringList& names, const std::vector<qint32>& widths,
                                bool wrap, int usableWidth);

// Ends a table's format and header texts: the filler columns when the columns leave room
// (remaining + last width > 0), else ";" after the last column; ";" after the last caption.
void FinishTableLayout(ListTableLayout& table, qint64 remaining, qint64 last);

// The cells of one record (by its position in `rows`), one per printed slot; a Null field
// gives an empty cell. Throws jet::Error for a field the recordset lacks. The cells go to the
// print component one by one: a value may hold the table syntax's "|" and ";".
QStringList ListRowCells(const QString& mode, const jet::Recordset& rows, int position, const QStringList& names,
                         const std::vector<int>& printed);
// The same as a row text in the table syntax: each cell ended by "|", the last by ";".
QString ListRowText(const QString& mode, const jet::Recordset& rows, int position, const QStringList& names,
                    const std::vector<int>& printed);

// What every print sets before its document starts: the margins, the body font and its
// colour, and the seeded header and footer texts. The margins are held where the header
// and footer texts (drawn 200 twips outside the top and bottom margins) and the table stay
// inside the printer's printable area (printerEdges: its unprintable edges in twips), so
// that a margin of a few millimetres never pushes them off the paper.
void SetUpPrintDocument(print::PrintDocument& doc, const Printing::PrintSettingsRecord& settings, const QString& today,
                        const QMargins& printerEdges = {});
// The unprintable edges of a printer's paper in its current orientation, in twips.
QMargins PrinterEdges(const QPrinter& printer);

// Builds a list print into the document: margins, body font and colour, the seeded header
// and footer texts, then one table of every record of `rows` from the first to the last. The
// rows are read by position, so the list's own current record does not move. `yield` runs
// once at the start and after every row. Returns the page count; throws on an error (an
// unknown field, no records, an error of the component), leaving the document unended.
int BuildListDocument(print::PrintDocument& doc, const QString& mode, const jet::Recordset& rows,
                      const Printing::PrintSettingsRecord& settings, const QStringList& names,
                      const std::vector<qint32>& widths, const QString& today, const std::function<void()>& yield,
                      const QMargins& printerEdges = {});

// The placeholders of a report heading. lookup gives the fields of the heading's fuelling
// (nullopt when there is none or it was not found; an invalid QVariant for Null).
using HeadingLookup = std::function<std::optional<QVariant>(const QString& field)>;
QString ExpandHeading(const QString& src, const QStringList& fieldNames, const HeadingLookup& lookup,
                      const Printing::PrintSettingsRecord& settings, const QString& today);

// What the preview's status line says of a document whose widest table was reduced to the
// factor scale ("Tabelle auf 72 % verkleinert"); empty when every table fitted.
QString TableReductionText(double scale);

// Margins: whole millimetres to twips, mm x 56.7 with a half to the even number.
int MarginTwips(int millimetres);
// A text box's point size as the hand-over's whole size, a half to the even number.
qint16 HandOverFontSize(double points);
