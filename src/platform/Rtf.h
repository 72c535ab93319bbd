#pragma once
#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <QTextFormat>

class QTextDocument;

// Rich text files (RTF) read into and written from a QTextDocument. The invoice template is
// the customer's own document, often made in another word processor: what the program shows
// is read into the document, and what it cannot show (headers, footers, document info,
// pictures of other kinds) is kept as it was read and written back unchanged.
namespace Rtf {

// Page size and margins in twips, kept with the document; the defaults are those a rich
// text file means when it names none.
struct PageSetup {
    int width = 12240;
    int height = 15840;
    int marginLeft = 1800;
    int marginRight = 1800;
    int marginTop = 1440;
    int marginBottom = 1440;
    bool operator==(const PageSetup&) const = default;
};

// A page is held to sane sizes wherever it comes from (a template, the settings, the
// program): each side between kMinPageTwips and kMaxPageTwips (about 1.76 m), each margin
// from 0, and the margins of each direction leave at least kMinTextTwips for the text, the
// first margin (left, top) cut before the second. So no layout is asked for a page it cannot
// fill, and no sum of two values leaves an int.
constexpr int kMinPageTwips = 1440;
constexpr int kMaxPageTwips = 100000;
constexpr int kMinTextTwips = 360;
PageSetup heldPage(PageSetup page);

PageSetup pageSetup(const QTextDocument& doc);
// Stores the page held as heldPage says.
void setPageSetup(QTextDocument& doc, const PageSetup& page);

// Groups kept as read ("{\header ...}", "{\info ...}"), in their order in the file.
QByteArrayList keptGroups(const QTextDocument& doc);
void setKeptGroups(QTextDocument& doc, const QByteArrayList& groups);

// Reads data into doc, replacing its content. On failure doc is left in an unspecified state
// and error (German) says why; callers read into a fresh document.
bool read(const QByteArray& data, QTextDocument& doc, QString* error = nullptr);
QByteArray write(const QTextDocument& doc);

// Properties the reader leaves on formats so that the writer gives back what was read.
enum Property : int {
    // character
    HighlightProperty = QTextFormat::UserProperty + 100, // bool: background came as \highlight
    // paragraph: \sl and \slmult as read
    LineSpacingProperty,
    LineMultipleProperty,
    // picture (on the image format)
    PictureKindProperty,  // "png", "jpeg" or "raw"
    PictureDataProperty,  // the picture bytes; for "raw" the whole group as read
    PictureWidthProperty, // \picw, \pich
    PictureHeightProperty,
    PictureGoalWidthProperty, // \picwgoal, \pichgoal (twips)
    PictureGoalHeightProperty,
    PictureScaleXProperty, // \picscalex, \picscaley (percent)
    PictureScaleYProperty,
    // table
    TableGapProperty,     // \trgaph
    TableLeftProperty,    // \trleft
    TableCellXProperty,   // QList<int>: the right edges (\cellx) of row 1
    TableIdProperty,      // id the word-processing control gives a table
    // cell borders: width in twips for the top, left, bottom, right side (-1 = none)
    CellBorderTopProperty,
    CellBorderLeftProperty,
    CellBorderBottomProperty,
    CellBorderRightProperty,
};

// Twips per unit of the document's layout (pixels at 96 dpi).
constexpr double kTwipsPerUnit = 15.0;

// A table's left edge and cell edges are held to this many twips either way (more than 40
// metres): any sum or difference of two of them stays far inside an int.
constexpr int kMaxTableTwips = 1000000;

// Applies the twips of a table's \cellx edges to its Qt column widths.
void applyColumnWidths(QTextTableFormat& format, const QList<int>& cellX, int left);

} // namespace Rtf
