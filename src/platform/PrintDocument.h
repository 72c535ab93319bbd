#pragma once
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QLine>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <list>
#include <memory>
#include <stdexcept>
#include <vector>

class QPainter;
class QPrinter;

// The print and preview component of the program: the old print control's operations
// (margins, fonts, header and footer texts, paragraphs, text boxes, lines, tables in its
// table syntax, page events), laid out once into a display list per page in twips and
// rendered through QPainter to a printer, a PDF file or the preview. A finished page is
// packed into a page store (in memory, beyond a budget in a temporary file), so that a
// document of a million rows takes the memory of a few pages; the page being drawn is kept
// as items.
namespace print {

class PageStore;

struct PrintFont {
    QString name = QStringLiteral("Arial");
    double size = 10;   // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const PrintFont&) const = default;
};

// A 32-bit colour value as the program stores it (red in the lowest byte, then green, then
// blue; top bit set: a system colour by its index) as a QColor. -1 gives an invalid colour.
QColor ColorFromValue(qint32 value);
// The installed metric twin of a Windows font name (Arial -> Liberation Sans ...).
QString FontTwin(const QString& name);
// The QFont of a print font at its point size.
QFont QFontFor(const PrintFont& font);

// Twips per point and per inch.
constexpr int kTwipsPerPoint = 20;
constexpr int kTwipsPerInch = 1440;

// An error of the component (bad table format, a printer that cannot be opened).
class PrintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One drawing of a page, in twips from the paper's top-left corner.
struct PageItem {
    enum class Kind : quint8 { Text, Rect, Line };
    enum class Align : quint8 { Left, Right };
    Kind kind = Kind::Text;
    Align align = Align::Left;
    int font = -1;          // Text: index into the document's font table
    int penWidth = 0;       // Line
    QRgb colour = 0;        // Text: text colour; Rect: fill; Line: pen
    QRect box;              // Text: the line's box (its top is the line's top); Rect: the area
    QRect clip;             // Text: nothing outside it is drawn; empty: no clipping
    QLine line;             // Line
    QString text;           // Text: one line, never wrapped again
};

struct Page {
    std::vector<PageItem> items;
};

class PrintDocument {
public:
    enum class Orientation { Portrait, Landscape };

    // Raised synchronously at the start of every page (page 1 included), in this order:
    // beforeHeader, the header text is drawn, afterHeader, beforeFooter, the footer text is
    // drawn, afterFooter, newPage. error is raised for every error while a document is built,
    // before the operation throws PrintError.
    struct Events {
        std::function<void()> beforeHeader;
        std::function<void()> afterHeader;
        std::function<void()> beforeFooter;
        std::function<void()> afterFooter;
        std::function<void()> newPage;
        std::function<void(const QString& message)> error;
    };

    PrintDocument();
    ~PrintDocument();
    PrintDocument(const PrintDocument&) = delete;
    PrintDocument& operator=(const PrintDocument&) = delete;

    void setEvents(Events events) { events_ = std::move(events); }

    // Paper size in twips as held upright, and the orientation the pages are laid out in.
    void setPaperSize(QSize portraitTwips);
    void setOrientation(Orientation orientation) { orientation_ = orientation; }
    Orientation orientation() const { return orientation_; }
    // Paper size and orientation of a printer.
    void setPaperFrom(const QPrinter& printer);
    int PageWidth() const;
    int PageHeight() const;

    // Margins in twips.
    int MarginLeft = 1440;
    int MarginRight = 1440;
    int MarginTop = 1440;
    int MarginBottom = 1440;

    // Body font and text colour: paragraphs, text boxes and tables.
    PrintFont Font;
    QColor TextColor = Qt::black;
    // Font and colour of the document's own header and footer texts.
    PrintFont HeaderFont;
    QColor HeaderColor = Qt::black;
    // Drawn at the left margin on every page: the header text with its foot 200 twips above
    // the top margin, the footer text with its top 200 twips below the bottom margin.
    QString HeaderText;
    QString FooterText;
    // Line style of tables. 0: no lines. 5: horizontal rules across the table (above and
    // below the header row and below every row), 5 twips wide, in black. A table keeps the
    // style it was begun with, so that a page event that sets 0 for its own drawing does not
    // change the rest of the table.
    int LineStyle = 0;
    // Pen of DrawLine.
    QColor PenColor = Qt::black;
    int PenWidth = 15;
    // Where the next paragraph or table row goes.
    int CurrentY = 0;

    // A new empty document; page 1 begins with its events.
    void StartDoc();
    // Ends the page; the next one begins with its events.
    void NewPage();
    void EndDoc();
    bool building() const { return building_; }
    bool ended() const { return ended_; }

    int PageCount() const { return pageCount_; }
    // The page being drawn (1-based); 0 before StartDoc.
    int CurrentPage() const { return pageCount_; }

    // Writes a paragraph at CurrentY in the body font, wrapped between the margins, and moves
    // CurrentY below it. A paragraph of blanks takes one line.
    void Paragraph(const QString& text);
    // One line of text in the body font: in the box, flush left or flush right in its width.
    // A height of 0 takes the text's height.
    void TextBox(const QString& text, int left, int top, int width, int height,
                 PageItem::Align align = PageItem::Align::Left);
    void DrawLine(int x1, int y1, int x2, int y2);
    // Extents of a text in the body font, in twips.
    double TextWidth(const QString& text) const;
    double TextHeight(const QString& text) const;

    // The table syntax. format: one entry per column, each ended by "|", the last by ";";
    // an entry is "~" (no wrap), ">" (flush right) and the width in twips (whole, with a
    // decimal comma, or 0 or negative: the column takes no room and shows nothing). header
    // and row: the cell texts, each ended by "|", the last by ";". append false begins a new
    // table below what is there, whose header row is shaded in headerShade (invalid: none)
    // and repeats at the top of every continuation page; true adds the row to it. A row that
    // does not fit below the bottom margin goes to a new page, in the text colour it was
    // added in whatever the page events set (the repeated heading row takes theirs).
    // Wrapping cells make the row as tall as their lines; a row taller than a page is begun
    // where it is and goes on, line by line, on the following pages below the repeated
    // heading row.
    //
    // A table whose columns are together wider than the room between the margins is drawn
    // reduced to that room, its columns, cell spacing and font alike, so that no column is
    // lost beyond the paper's edge; a table that fits is drawn at its widths.
    void AddTable(const QString& format, const QString& header, const QString& row,
                  const QColor& headerShade, const QColor& rowShade, bool append);
    // The same with the cell texts one by one, so that a text may hold "|" and ";".
    void AddTable(const QString& format, const QStringList& header, const QStringList& row,
                  const QColor& headerShade, const QColor& rowShade, bool append);
    // The factor the most reduced table of the document was drawn at; 1 when every table
    // fitted between the margins.
    double SmallestTableScale() const { return smallestTableScale_; }

    // The display list of a page (1-based), read back from the page store. The reference
    // holds while the caller reads a few other pages (the last 64 read are kept unpacked),
    // not across a new document. Throws PrintError when the store cannot read it.
    const Page& page(int number) const;
    // The memory the packed pages may take before they go to a temporary file (tests; the
    // default is 16 MB). Forgets the document.
    void setPageMemory(qint64 bytes);
    bool pagesInFile() const;
    const PrintFont& fontAt(int index) const { return fonts_.at(size_t(index)); }
    // One line per item; for tests and their failure messages.
    QString dumpPage(int number) const;
    static QString describe(const PageItem& item, const PrintFont& font);

    // Draws a page onto a painter that is active on its device, with the paper's top-left
    // corner at the painter's origin and zoom 1 as the paper's real size.
    void renderPage(QPainter& painter, int number, double zoom = 1.0) const;
    // Prints pages from..to on the printer, full page, in the document's orientation, under
    // the title, reading one page at a time from the page store; an end beyond the last page
    // prints to the last. Throws PrintError, for the caller to report, for a range that starts
    // outside the document or after its end, when the printer cannot be opened, and when its
    // queue takes no jobs or did not take this one.
    void print(QPrinter& printer, int from, int to, const QString& title) const;

private:
    struct Column {
        int width = 0;
        bool wrap = true;
        bool right = false;
    };
    struct Table {
        std::vector<Column> columns;
        QStringList header;
        QColor shade;
        int headHeight = 0;   // of the heading row as last drawn
        int style = 0;
        bool active = false;
        double scale = 1.0;   // below 1: reduced to the room between the margins
        int padX = 60;        // blank space between a cell's edge and its text, twips
        int padY = 20;
    };
    struct RowLayout {
        std::vector<QStringList> cells;
        int lines = 1;
        int height = 0;
    };

    int fontIndex(const PrintFont& font);
    const QFontMetricsF& metrics(const PrintFont& font) const;
    QStringList wrap(const QString& text, const PrintFont& font, int width) const;
    void beginPage();
    void requireBuilding(const char* operation) const;
    [[noreturn]] void fail(const QString& message) const;
    std::vector<Column> parseFormat(const QString& format) const;
    static QStringList parseCells(const QString& texts);
    RowLayout layoutRow(const QStringList& cells) const;
    // Reduces the columns of the table being begun to the room between the margins when
    // they are wider.
    void fitTableToPage();
    // The body font as the table being drawn shows it.
    PrintFont tableFont() const;
    // Draws the row at CurrentY, or lineCount of its lines from firstLine on.
    void drawRow(const RowLayout& row, const QColor& shade, int firstLine = 0, int lineCount = -1);
    // The height of a row of that many lines.
    int linesHeight(int lines) const;
    bool tallerThanPage(const RowLayout& row) const;
    void drawRowAcrossPages(const RowLayout& row, const QColor& shade, const QColor& colour);
    // A new page, on which the table goes on below its heading row.
    void continueTable();
    bool fits(int height) const;
    // Packs the page being drawn into the store.
    void keepCurrentPage();
    void addRule(int y);
    void addText(const QString& text, const QRect& box, const QRect& clip, PageItem::Align align,
                 const PrintFont& font, const QColor& colour);

    Events events_;
    QSize paper_{11906, 16838};   // A4 upright
    Orientation orientation_ = Orientation::Portrait;
    std::unique_ptr<PageStore> store_;
    Page current_;            // the page being drawn
    int pageCount_ = 0;
    bool lastKept_ = false;   // the last page is in the store too (the document is ended)
    mutable std::list<std::pair<int, Page>> unpacked_;   // most recently read first
    std::vector<PrintFont> fonts_;
    Table table_;
    int pageBodyTop_ = 0;
    bool building_ = false;
    bool ended_ = false;
    bool inPageStart_ = false;
    double smallestTableScale_ = 1.0;
    mutable std::vector<std::pair<PrintFont, std::unique_ptr<QFontMetricsF>>> metricsCache_;
};

} // namespace print
