/*
 * Builds a document as pages of text, line and rectangle items placed in twips, then draws, dumps
 * or prints them. StartDoc opens the first page; the drawing calls append items to current_, and
 * beginPage hands the finished page to store_ before it runs the page events. EndDoc stores the
 * last page, and page() reads stored pages back through the small list unpacked_. Text is measured
 * on a 1440-dpi device, so line breaks and row heights do not depend on the output device. Tables
 * keep their columns, heading and scale in table_ between calls, so that later rows and following
 * pages can go on with them.
 */
#include "platform/PrintDocument.h"

#include "platform/PageStore.h"
#include "platform/PrinterRegistry.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QTextLayout>
#include <cmath>

namespace print {

namespace {

// Blank space between a table cell's edge and its text.
constexpr int kCellPadX = 60;
constexpr int kCellPadY = 20;
// Distance of the header and footer texts from the text area.
constexpr int kHeaderGap = 200;
// In twips, 20 to the point: a quarter of a point.
constexpr int kRuleWidth = 5;

// A device of 1440 dots per inch: fonts measured on it give their extents in twips.
class TwipsDevice : public QPaintDevice {
public:
    // There is no engine because the device is only measured on; a painter cannot be opened on it.
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
        case PdmHeight:
            return 100000;
        case PdmWidthMM:
        case PdmHeightMM:
            // 100000 dots at 1440 per inch are 69.4 inches, which gives 1763 mm. The size has to
            // agree with the resolution below.
            return 100000 * 254 / 14400;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return kTwipsPerInch;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }
};

const TwipsDevice& twipsDevice()
{
    static const TwipsDevice device;
    return device;
}

// The windows system colours the program's stored values may name (classic scheme).
QColor systemColour(int index)
{
    static const QRgb colours[] = {
        0xc8c8c8, 0x000000, 0x99b4d1, 0xbfcddb, 0xf0f0f0, 0xffffff, 0x646464, 0x000000,
        0x000000, 0x000000, 0xb4b4b4, 0xf4f7fc, 0xababab, 0x3399ff, 0xffffff, 0xf0f0f0,
        0xa0a0a0, 0x6d6d6d, 0x000000, 0x434e54, 0xffffff, 0x696969, 0xe3e3e3, 0x000000,
        0xffffe1};
    // The table holds indexes 0 to 24; an index outside it gives black instead of reading past the
    // end.
    if (index < 0 || index >= int(std::size(colours)))
        return Qt::black;
    // The entries carry no alpha; fromRgb ignores that and makes the colour opaque.
    return QColor::fromRgb(colours[index]);
}

QString describeFont(const PrintFont& f)
{
    QString flags;
    if (f.bold)
        flags += QLatin1Char('B');
    if (f.italic)
        flags += QLatin1Char('I');
    if (f.underline)
        flags += QLatin1Char('U');
    return QStringLiteral("%1 %2%3").arg(f.name).arg(f.size).arg(flags.isEmpty() ? QString() : QLatin1Char(' ') + flags);
}

QString describeRect(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

QColor ColorFromValue(qint32 value)
{
    // -1 has its top bit set too, so it must be caught before the test for system colours. The
    // invalid colour it gives means no shading to drawRow and black to addText and DrawLine.
    if (value == -1)
        return {};
    const quint32 v = quint32(value);
    // With the top bit set the low 16 bits are an index: 0x80000005 gives entry 5, white.
    if (v & 0x80000000u)
        return systemColour(int(v & 0xffffu));
    // Red is in the lowest byte and blue in the third: 0x0000ff is red, 0xff0000 is blue.
    return QColor(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff));
}

QString FontTwin(const QString& name)
{
    // The comparison ignores case and outer blanks, and an empty name counts as Arial. A name that
    // matches nothing is returned as it came.
    const QString key = name.trimmed().toLower();
    if (key == QLatin1String("arial") || key == QLatin1String("helvetica") || key == QLatin1String("ms sans serif")
        || key == QLatin1String("microsoft sans serif") || key.isEmpty())
        return QStringLiteral("Liberation Sans");
    if (key == QLatin1String("times new roman") || key == QLatin1String("times") || key == QLatin1String("ms serif"))
        return QStringLiteral("Liberation Serif");
    if (key == QLatin1String("courier new") || key == QLatin1String("courier"))
        return QStringLiteral("Liberation Mono");
    if (key == QLatin1String("arial narrow"))
        return QStringLiteral("Liberation Sans Narrow");
    return name;
}

QFont QFontFor(const PrintFont& font)
{
    QFont f(FontTwin(font.name));
    // A size of zero or less stands for 10 points. tableFont and renderPage use the same fallback;
    // if one differed, text would be drawn in another size than it was measured in.
    f.setPointSizeF(font.size > 0 ? font.size : 10);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setKerning(false);   // measured and drawn alike at every resolution
    return f;
}

namespace {

// Pages read back from the store and kept as items: the pages a preview goes back and forth
// between, and a caller's reference to a page it read a moment ago.
constexpr size_t kUnpackedPages = 64;

} // namespace

PrintDocument::PrintDocument() : store_(std::make_unique<PageStore>()) {}
PrintDocument::~PrintDocument() = default;

// Keeps the shorter side as the width whichever way round it is given: 16838 x 11906 becomes 11906
// x 16838. PageWidth and PageHeight swap the sides for landscape, so a size stored sideways would
// be turned twice.
void PrintDocument::setPaperSize(QSize portraitTwips)
{
    paper_ = QSize(std::min(portraitTwips.width(), portraitTwips.height()),
                   std::max(portraitTwips.width(), portraitTwips.height()));
}

void PrintDocument::setPaperFrom(const QPrinter& printer)
{
    const QSizeF mm = printer.pageLayout().pageSize().size(QPageSize::Millimeter);
    // For example 210 x 297 mm becomes 11906 x 16838 twips. The page size does not include the
    // orientation, which is therefore taken over separately.
    setPaperSize(QSize(qRound(mm.width() * kTwipsPerInch / 25.4), qRound(mm.height() * kTwipsPerInch / 25.4)));
    orientation_ = printer.pageLayout().orientation() == QPageLayout::Landscape ? Orientation::Landscape
                                                                                : Orientation::Portrait;
}

int PrintDocument::PageWidth() const
{
    return orientation_ == Orientation::Landscape ? paper_.height() : paper_.width();
}

int PrintDocument::PageHeight() const
{
    return orientation_ == Orientation::Landscape ? paper_.width() : paper_.height();
}

// Items keep the index returned here, so fonts_ only grows while a document is built and is
// emptied together with its pages in StartDoc. The search runs from the newest font back, as
// neighbouring items tend to share one.
int PrintDocument::fontIndex(const PrintFont& font)
{
    for (size_t i = fonts_.size(); i-- > 0;)
        if (fonts_[i] == font)
            return int(i);
    fonts_.push_back(font);
    return int(fonts_.size() - 1);
}

const QFontMetricsF& PrintDocument::metrics(const PrintFont& font) const
{
    for (const auto& [f, m] : metricsCache_)
        if (f == font)
            return *m;
    // The metrics lie behind a pointer of their own, so a reference handed out earlier stays good
    // when the cache grows.
    metricsCache_.emplace_back(font, std::make_unique<QFontMetricsF>(QFontFor(font), &twipsDevice()));
    return *metricsCache_.back().second;
}

double PrintDocument::TextWidth(const QString& text) const
{
    return metrics(Font).horizontalAdvance(text);
}

double PrintDocument::TextHeight(const QString& text) const
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Counts the line breaks in the text and does not wrap. It multiplies the bare font height,
    // whereas Paragraph moves on by lineSpacing(), which includes the leading; the two can differ
    // for several lines.
    return metrics(Font).height() * std::max<qsizetype>(1, lines.size());
}

// Breaks text into lines no wider than width twips, first at its own line breaks, then between
// words, and inside a word that is too long by itself. An empty paragraph stays as an empty line,
// so the result has at least one entry and blank lines keep their room.
QStringList PrintDocument::wrap(const QString& text, const PrintFont& font, int width) const
{
    QStringList result;
    const QStringList paragraphs = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        if (paragraph.isEmpty() || metrics(font).horizontalAdvance(paragraph) <= width) {
            result << paragraph;
            continue;
        }
        QTextLayout layout(paragraph, QFontFor(font), &twipsDevice());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width must be set before the line's start and length are read, since it decides
            // how many characters the line takes. A width of zero or less is raised to 1.
            line.setLineWidth(std::max(1, width));
            QString part = paragraph.mid(line.textStart(), line.textLength());
            // The blank at which a line was broken stays at its end; left there, it would push
            // right-aligned text away from the cell's edge.
            while (part.endsWith(QLatin1Char(' ')))
                part.chop(1);
            result << part;
        }
        layout.endLayout();
    }
    return result;
}

// Does not return: the error event is told first, then PrintError is thrown. Callers rely on this
// and go on without a return of their own.
void PrintDocument::fail(const QString& message) const
{
    if (events_.error)
        events_.error(message);
    throw PrintError(message.toStdString());
}

void PrintDocument::requireBuilding(const char* operation) const
{
    if (!building_)
        fail(QStringLiteral("%1 ohne begonnenes Dokument").arg(QLatin1String(operation)));
}

void PrintDocument::StartDoc()
{
    store_->clear();
    unpacked_.clear();
    current_ = {};
    pageCount_ = 0;
    lastKept_ = false;
    // Items refer to fonts by index, so the list may be emptied only when the pages are dropped as
    // well.
    fonts_.clear();
    table_ = {};
    smallestTableScale_ = 1.0;
    // Set before beginPage, because the page events may draw and the drawing calls refuse to work
    // while this is false.
    building_ = true;
    ended_ = false;
    beginPage();
}

void PrintDocument::beginPage()
{
    // the page before is finished: nothing draws on it again
    if (pageCount_ > 0)
        keepCurrentPage();
    ++pageCount_;
    // The cursor is set before the events run, so that a handler can draw from the top margin on
    // and leave CurrentY where the body is to begin.
    CurrentY = MarginTop;
    // Keeps a Paragraph called from a page event from starting another page, which would run the
    // events again from within themselves.
    inPageStart_ = true;
    if (events_.beforeHeader)
        events_.beforeHeader();
    // Read after beforeHeader has run, so a text set by that handler already shows on this page;
    // the footer works alike.
    if (!HeaderText.isEmpty()) {
        const double h = metrics(HeaderFont).height();
        // The text's lower edge lies kHeaderGap above the text area: with a top margin of 1440 and
        // a height of 276, top is 1440 - 200 - 276 = 964.
        const int top = MarginTop - kHeaderGap - qRound(h);
        addText(HeaderText, QRect(MarginLeft, top, PageWidth() - MarginLeft - MarginRight, qRound(h)), {},
                PageItem::Align::Left, HeaderFont, HeaderColor);
    }
    if (events_.afterHeader)
        events_.afterHeader();
    if (events_.beforeFooter)
        events_.beforeFooter();
    if (!FooterText.isEmpty()) {
        const double h = metrics(HeaderFont).height();
        const int top = PageHeight() - MarginBottom + kHeaderGap;
        addText(FooterText, QRect(MarginLeft, top, PageWidth() - MarginLeft - MarginRight, qRound(h)), {},
                PageItem::Align::Left, HeaderFont, HeaderColor);
    }
    if (events_.afterFooter)
        events_.afterFooter();
    if (events_.newPage)
        events_.newPage();
    inPageStart_ = false;
    // Where the events left the cursor counts as the top of an empty page; fits and tallerThanPage
    // measure from it.
    pageBodyTop_ = CurrentY;
}

void PrintDocument::NewPage()
{
    requireBuilding("Neue Seite");
    beginPage();
}

// Pages must be appended in order, once each, because page() looks for page n at place n - 1 of
// the store.
void PrintDocument::keepCurrentPage()
{
    store_->append(current_);
    current_.items.clear();
}

void PrintDocument::EndDoc()
{
    // A second EndDoc finds building_ false and so does not store the last page twice.
    if (building_ && pageCount_ > 0) {
        keepCurrentPage();
        lastKept_ = true;
    }
    building_ = false;
    ended_ = true;
    table_.active = false;
}

// Numbers start at 1. A reference to a page read from the store holds until 64 other pages have
// been asked for after it, or until StartDoc or setPageMemory empties the list.
const Page& PrintDocument::page(int number) const
{
    if (number < 1 || number > pageCount_)
        throw std::out_of_range("PrintDocument::page");
    // The page being built is not in the store yet; after EndDoc lastKept_ sends this number to
    // the store too, as current_ is then empty.
    if (number == pageCount_ && !lastKept_)
        return current_;
    for (auto it = unpacked_.begin(); it != unpacked_.end(); ++it)
        if (it->first == number) {
            // Moves the page to the front without copying it, so references to it stay good and
            // the page unused for longest is at the back, where it is dropped.
            unpacked_.splice(unpacked_.begin(), unpacked_, it);
            return unpacked_.front().second;
        }
    unpacked_.emplace_front(number, store_->read(number - 1));
    if (unpacked_.size() > kUnpackedPages)
        unpacked_.pop_back();
    return unpacked_.front().second;
}

// The pages gathered so far go with the old store, so the page count starts from nothing again.
// StartDoc clears the new store but keeps it, so the limit is to be set before that call.
void PrintDocument::setPageMemory(qint64 bytes)
{
    store_ = std::make_unique<PageStore>(bytes);
    unpacked_.clear();
    current_ = {};
    pageCount_ = 0;
    lastKept_ = false;
}

bool PrintDocument::pagesInFile() const
{
    return store_->spilled();
}

void PrintDocument::addText(const QString& text, const QRect& box, const QRect& clip, PageItem::Align align,
                            const PrintFont& font, const QColor& colour)
{
    // An empty text leaves no item and enters no font; callers may pass blank lines and move the
    // cursor themselves.
    if (text.isEmpty())
        return;
    PageItem item;
    item.kind = PageItem::Kind::Text;
    item.align = align;
    item.font = fontIndex(font);
    item.colour = (colour.isValid() ? colour : QColor(Qt::black)).rgb();
    item.box = box;
    item.clip = clip;
    item.text = text;
    current_.items.push_back(std::move(item));
}

// At the top of the page's body the answer is yes whatever the height. Without that, something
// taller than a page would start new pages without end.
bool PrintDocument::fits(int height) const
{
    return CurrentY + height <= PageHeight() - MarginBottom || CurrentY <= pageBodyTop_;
}

void PrintDocument::Paragraph(const QString& text)
{
    requireBuilding("Absatz");
    const int width = PageWidth() - MarginLeft - MarginRight;
    const int lineHeight = qRound(metrics(Font).height());
    const int spacing = qRound(metrics(Font).lineSpacing());
    const QStringList lines = wrap(text, Font, width);
    for (const QString& line : lines) {
        if (!inPageStart_ && !fits(lineHeight))
            NewPage();
        QString shown = line;
        // A line of blanks adds no item, but the cursor still moves on by a line below.
        if (shown.trimmed().isEmpty())
            shown.clear();
        addText(shown, QRect(MarginLeft, CurrentY, width, lineHeight), {}, PageItem::Align::Left, Font, TextColor);
        CurrentY += spacing;
    }
}

void PrintDocument::TextBox(const QString& text, int left, int top, int width, int height, PageItem::Align align)
{
    requireBuilding("Textfeld");
    // A height of zero or less means one line of the current font. The text is not wrapped and
    // CurrentY stays where it is.
    const int h = height > 0 ? height : qRound(metrics(Font).height());
    addText(text, QRect(left, top, std::max(0, width), h), {}, align, Font, TextColor);
}

void PrintDocument::DrawLine(int x1, int y1, int x2, int y2)
{
    requireBuilding("Linie");
    PageItem item;
    item.kind = PageItem::Kind::Line;
    item.line = QLine(x1, y1, x2, y2);
    item.penWidth = PenWidth;
    item.colour = (PenColor.isValid() ? PenColor : QColor(Qt::black)).rgb();
    current_.items.push_back(std::move(item));
}

// Reads column widths in twips separated by bars, each with optional marks in front: "~" for no
// wrapping, ">" for right alignment. "~1200|>900;" gives a column of 1200 that does not wrap and a
// right-aligned one of 900.
std::vector<PrintDocument::Column> PrintDocument::parseFormat(const QString& format) const
{
    QString body = format.trimmed();
    if (body.endsWith(QLatin1Char(';')))
        body.chop(1);
    QStringList entries = body.split(QLatin1Char('|'));
    // A bar after the last column is allowed, so one empty entry at the end is dropped. An empty
    // entry elsewhere fails as a number.
    if (!entries.isEmpty() && entries.back().trimmed().isEmpty())
        entries.removeLast();
    if (entries.isEmpty())
        fail(QStringLiteral("Ungültiges Tabellenformat: \"%1\"").arg(format));
    std::vector<Column> columns;
    for (const QString& raw : entries) {
        Column c;
        QString entry = raw.trimmed();
        while (!entry.isEmpty() && (entry.front() == QLatin1Char('~') || entry.front() == QLatin1Char('>'))) {
            if (entry.front() == QLatin1Char('~'))
                c.wrap = false;
            else
                c.right = true;
            entry.remove(0, 1);
        }
        bool ok = false;
        // A decimal comma is taken as a point: "1200,5" is read as 1200.5 and rounded to 1201.
        const double width = QString(entry).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        // The limit is checked before rounding, so that the width fits an int; infinity and NaN
        // are refused for the same reason.
        if (!ok || !std::isfinite(width) || std::abs(width) > 1e7)
            fail(QStringLiteral("Ungültiges Tabellenformat: \"%1\"").arg(format));
        // A negative width becomes 0; such a column keeps its place in the row but shows nothing.
        c.width = std::max(0, int(std::lround(width)));
        columns.push_back(c);
    }
    return columns;
}

// Empty cells are kept, since a cell belongs to the column at the same position: "a||c" leaves the
// second column blank.
QStringList PrintDocument::parseCells(const QString& texts)
{
    QString body = texts;
    if (body.endsWith(QLatin1Char(';')))
        body.chop(1);
    return body.split(QLatin1Char('|'));
}

// Breaks the cells into lines with the table's present font and padding, so the result is out of
// date once either changes. Cells beyond the last column are ignored, missing ones stay blank, and
// a row without text is still one line high.
PrintDocument::RowLayout PrintDocument::layoutRow(const QStringList& cells) const
{
    RowLayout row;
    const PrintFont font = tableFont();
    int lines = 1;
    row.cells.resize(table_.columns.size());
    for (size_t i = 0; i < table_.columns.size(); ++i) {
        const Column& c = table_.columns[i];
        const int inner = c.width - 2 * table_.padX;
        if (inner <= 0 || qsizetype(i) >= cells.size() || cells[qsizetype(i)].isEmpty())
            continue;
        const QString& text = cells[qsizetype(i)];
        // A column without wrapping shows one line, so line breaks in its text become blanks.
        row.cells[i] = c.wrap ? wrap(text, font, inner) : QStringList{QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))};
        lines = std::max(lines, int(row.cells[i].size()));
    }
    row.lines = lines;
    row.height = linesHeight(lines);
    return row;
}

// The leading counts between lines but not after the last: with a spacing of 280, a height of 270
// and padding of 20, three lines take 2 * 280 + 270 + 40 = 870.
int PrintDocument::linesHeight(int lines) const
{
    const QFontMetricsF& m = metrics(tableFont());
    return int(std::ceil(m.lineSpacing() * (lines - 1) + m.height())) + 2 * table_.padY;
}

// Worked out from Font at each call, so rows follow a change of Font while the table keeps its
// scale.
PrintFont PrintDocument::tableFont() const
{
    PrintFont font = Font;
    if (table_.scale < 1.0)
        font.size = (font.size > 0 ? font.size : 10) * table_.scale;
    return font;
}

void PrintDocument::fitTableToPage()
{
    table_.scale = 1.0;
    table_.padX = kCellPadX;
    table_.padY = kCellPadY;
    // a column too narrow to show anything (the lists' 1-twip filler) takes no room in the
    // test, so that a table the filler rounds out to the right margin still fits
    qint64 total = 0;
    qint64 shown = 0;
    for (const Column& c : table_.columns) {
        total += c.width;
        if (c.width > 2 * kCellPadX)
            shown += c.width;
    }
    const int room = PageWidth() - MarginLeft - MarginRight;
    // Past this test total is at least shown and therefore above zero, as the division needs.
    if (room <= 0 || shown <= room)
        return;
    // each column edge goes to its reduced place, so that the rounding never adds up past
    // the right margin
    const double scale = double(room) / double(total);
    // For a room of 9000 and widths 4001, 4001 and 3998 the scale is 0.75: the edges fall at 3000,
    // 6001 and 9000, so the widths become 3000, 3001 and 2999 and fill the room exactly.
    qint64 edge = 0;
    int placed = 0;
    for (Column& c : table_.columns) {
        edge += c.width;
        const int next = int(std::floor(double(edge) * scale));
        c.width = next - placed;
        placed = next;
    }
    // Font and padding shrink with the columns; at 0.75 the padding is 45 and 15.
    table_.scale = scale;
    table_.padX = int(std::lround(kCellPadX * scale));
    table_.padY = int(std::lround(kCellPadY * scale));
    smallestTableScale_ = std::min(smallestTableScale_, scale);
}

// Draws lineCount lines of the row from firstLine on at the cursor, or the row in its full height
// when lineCount is negative, and moves the cursor below it.
void PrintDocument::drawRow(const RowLayout& row, const QColor& shade, int firstLine, int lineCount)
{
    int tableWidth = 0;
    for (const Column& c : table_.columns)
        tableWidth += c.width;
    const int top = CurrentY;
    const int height = lineCount < 0 ? row.height : linesHeight(lineCount);
    const int lastLine = lineCount < 0 ? INT_MAX : firstLine + lineCount;
    // The shading goes in before the texts because items are painted in their order.
    if (shade.isValid() && tableWidth > 0) {
        PageItem fill;
        fill.kind = PageItem::Kind::Rect;
        fill.box = QRect(MarginLeft, top, tableWidth, height);
        fill.colour = shade.rgb();
        current_.items.push_back(std::move(fill));
    }
    const PrintFont font = tableFont();
    const int lineHeight = int(std::ceil(metrics(font).height()));
    const double spacing = metrics(font).lineSpacing();
    const int padX = table_.padX;
    int x = MarginLeft;
    for (size_t i = 0; i < table_.columns.size(); ++i) {
        const Column& c = table_.columns[i];
        const QRect cell(x, top, c.width, height);
        // Text may run into half the padding but no further, so a long unwrapped text is cut
        // before it reaches the next column.
        const QRect clip = cell.adjusted(padX / 2, 0, -padX / 2, 0);
        for (qsizetype l = firstLine; l < row.cells[i].size() && l < lastLine; ++l) {
            // Lines are counted from firstLine, so the rest of a divided row starts at the top of
            // its own piece. Rounding each product, not a running sum, keeps the error below one
            // twip.
            const QRect box(x + padX, top + table_.padY + int(std::lround((l - firstLine) * spacing)),
                            c.width - 2 * padX, lineHeight);
            addText(row.cells[i][l], box, clip, c.right ? PageItem::Align::Right : PageItem::Align::Left, font,
                    TextColor);
        }
        x += c.width;
    }
    // Each row draws the rule under itself; the one above the heading row comes from the caller.
    addRule(top + height);
    CurrentY = top + height;
}

// Starts a page and repeats the heading row. It is laid out again because a page event may have
// changed the font, and headHeight must match what is drawn. The events may also change TextColor,
// so callers set the row's colour again afterwards.
void PrintDocument::continueTable()
{
    NewPage();
    addRule(CurrentY);
    const RowLayout head = layoutRow(table_.header);
    table_.headHeight = head.height;
    drawRow(head, table_.shade);
}

// Compares the row with the room an empty page has under the heading: 16838 high with margins of
// 1440, the body starting at 1440 and a heading of 300 leaves 13658.
bool PrintDocument::tallerThanPage(const RowLayout& row) const
{
    const int room = PageHeight() - MarginBottom - pageBodyTop_ - table_.headHeight;
    return row.height > room;
}

void PrintDocument::drawRowAcrossPages(const RowLayout& row, const QColor& shade, const QColor& colour)
{
    // A row taller than a page starts where it is and goes on after the heading row of the
    // next page, as many of its lines on each page as fit.
    const int lines = row.lines;
    // With 100 lines, room for 30 here and for 45 on each later page, the pieces are 30, 45 and 25
    // lines. The line breaks stay those of the layout passed in.
    int done = 0;
    bool fresh = false;
    while (done < lines) {
        const int room = PageHeight() - MarginBottom - CurrentY;
        int count = 0;
        while (done + count < lines && linesHeight(count + 1) <= room)
            ++count;
        // Not even one line fits under what is already on the page, so the row starts on the next
        // one. fresh stops this from happening twice in a row, so each pass either draws a line or
        // is followed by one that does.
        if (count == 0 && !fresh) {
            continueTable();
            TextColor = colour;
            fresh = true;
            continue;
        }
        count = std::max(count, 1);   // not even one line fits on an empty page: draw it anyway
        drawRow(row, shade, done, count);
        done += count;
        fresh = false;
        if (done < lines) {
            continueTable();
            TextColor = colour;
            fresh = true;
        }
    }
}
void PrintDocument::addRule(int y)
{
    int tableWidth = 0;
    for (const Column& c : table_.columns)
        tableWidth += c.width;
    // Only a table begun with line style 5 gets rules.
    if (table_.style != 5 || tableWidth <= 0)
        return;
    PageItem rule;
    rule.kind = PageItem::Kind::Line;
    rule.line = QLine(MarginLeft, y, MarginLeft + tableWidth, y);
    rule.penWidth = kRuleWidth;
    rule.colour = QColor(Qt::black).rgb();
    current_.items.push_back(std::move(rule));
}

void PrintDocument::AddTable(const QString& format, const QString& header, const QString& row,
                             const QColor& headerShade, const QColor& rowShade, bool append)
{
    AddTable(format, parseCells(header), parseCells(row), headerShade, rowShade, append);
}

void PrintDocument::AddTable(const QString& format, const QStringList& header, const QStringList& row,
                             const QColor& headerShade, const QColor& rowShade, bool append)
{
    requireBuilding("Tabelle");
    // the page events of a page begun for this row may set their own text colour; the row
    // keeps the one it was added in
    const QColor rowColour = TextColor;
    const auto keepColour = [&] { TextColor = rowColour; };
    // While a table is active, append adds just the row: format, header and headerShade are then
    // not looked at. With no active table, append begins a new one.
    if (!append || !table_.active) {
        // Cleared before the format is read: if parseFormat throws, no table is active and the
        // next append starts afresh.
        table_ = {};
        table_.columns = parseFormat(format);
        table_.header = header;
        table_.shade = headerShade;
        table_.style = LineStyle;
        table_.active = true;
        fitTableToPage();
        const RowLayout head = layoutRow(table_.header);
        // Must be set before tallerThanPage is asked, which subtracts it.
        table_.headHeight = head.height;
        const RowLayout first = layoutRow(row);
        // a row taller than a page needs room for its first line only
        const int firstHeight = tallerThanPage(first) ? linesHeight(1) : first.height;
        // The heading row and the start of the first row are tested together, so that the heading
        // does not stand alone at the foot of a page.
        if (!fits(head.height + firstHeight)) {
            NewPage();
            keepColour();
        }
        const RowLayout headHere = layoutRow(table_.header);   // a page event may change the font
        table_.headHeight = headHere.height;
        addRule(CurrentY);
        drawRow(headHere, table_.shade);
    }
    RowLayout body = layoutRow(row);
    if (!fits(body.height)) {
        if (tallerThanPage(body)) {
            drawRowAcrossPages(body, rowShade, rowColour);
            return;
        }
        continueTable();
        keepColour();
        // The events of the new page may have changed the font, and with it the line breaks and
        // the height.
        body = layoutRow(row);
    }
    drawRow(body, rowShade);
}

QString PrintDocument::describe(const PageItem& item, const PrintFont& font)
{
    const QString colour = QColor(item.colour).name();
    switch (item.kind) {
    case PageItem::Kind::Text:
        // All values go into one arg call, so a "%1" within the item's own text is not taken for a
        // place to fill.
        return QStringLiteral("text %1%2 %3 %4 %5 \"%6\"")
            .arg(describeRect(item.box),
                 item.clip.isEmpty() ? QString() : QStringLiteral(" clip ") + describeRect(item.clip),
                 item.align == PageItem::Align::Right ? QStringLiteral("right") : QStringLiteral("left"),
                 describeFont(font), colour, item.text);
    case PageItem::Kind::Rect:
        return QStringLiteral("rect %1 %2").arg(describeRect(item.box), colour);
    case PageItem::Kind::Line:
        return QStringLiteral("line %1,%2-%3,%4 w%5 %6")
            .arg(item.line.x1())
            .arg(item.line.y1())
            .arg(item.line.x2())
            .arg(item.line.y2())
            .arg(item.penWidth)
            .arg(colour);
    }
    return {};
}

QString PrintDocument::dumpPage(int number) const
{
    QString out;
    for (const PageItem& item : page(number).items) {
        static const PrintFont none;
        out += describe(item, item.font >= 0 ? fontAt(item.font) : none);
        out += QLatin1Char('\n');
    }
    return out;
}

void PrintDocument::renderPage(QPainter& painter, int number, double zoom) const
{
    const Page& p = page(number);
    QPaintDevice* device = painter.device();
    const double dpiX = device ? device->logicalDpiX() : 96;
    const double dpiY = device ? device->logicalDpiY() : 96;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // From here on coordinates are twips: at 600 dpi and zoom 1 a twip is 600 / 1440 = 0.417
    // device pixels.
    painter.scale(zoom * dpiX / kTwipsPerInch, zoom * dpiY / kTwipsPerInch);
    // a font's point size is turned into device pixels before the painter's scale applies
    std::vector<QFont> fonts;
    fonts.reserve(fonts_.size());
    for (const PrintFont& f : fonts_) {
        QFont q = QFontFor(f);
        // At 600 dpi 10 points become 24, which Qt turns into 200 pixels, and the scale brings
        // these to 83.3, the height of 10 points at 600 dpi.
        q.setPointSizeF((f.size > 0 ? f.size : 10) * kTwipsPerInch / dpiY);
        q.setHintingPreference(QFont::PreferNoHinting);
        fonts.push_back(q);
    }
    for (const PageItem& item : p.items) {
        switch (item.kind) {
        case PageItem::Kind::Rect:
            painter.fillRect(item.box, QColor(item.colour));
            break;
        case PageItem::Kind::Line: {
            QPen pen{QColor(item.colour)};
            // A pen of width 0 would be one device pixel wide at any scale, so the least is one
            // twip.
            pen.setWidthF(std::max(1, item.penWidth));
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            painter.drawLine(item.line);
            break;
        }
        case PageItem::Kind::Text: {
            if (!item.clip.isEmpty())
                painter.setClipRect(item.clip);
            painter.setFont(fonts.at(size_t(item.font)));
            painter.setPen(QColor(item.colour));
            // One line, not cut at its box: the breaking was done in wrap, and cutting is left to
            // the item's clip.
            const int align = Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip
                              | (item.align == PageItem::Align::Right ? Qt::AlignRight : Qt::AlignLeft);
            painter.drawText(QRectF(item.box), align, item.text);
            // Clipping must end with this item, or the next ones would be cut to its cell.
            if (!item.clip.isEmpty())
                painter.setClipping(false);
            break;
        }
        }
    }
    painter.restore();
}

void PrintDocument::print(QPrinter& printer, int from, int to, const QString& title) const
{
    // A start past the last page is an error, but an end past it is cut: 3 to 99 of 10 pages
    // prints 3 to 10. Errors here are thrown without calling the error event.
    if (from < 1 || from > to || from > PageCount())
        throw PrintError(QStringLiteral("Ungültiger Seitenbereich %1 bis %2").arg(from).arg(to).toStdString());
    to = std::min(to, PageCount());
    printer.setDocName(title);
    // Puts the origin at the paper's corner, not at the printable area's, as the item positions
    // already include the margins. This and the orientation have to be set before the painter
    // begins.
    printer.setFullPage(true);
    printer.setPageOrientation(orientation_ == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (const QString refusal = QueueRefusal(printer); !refusal.isEmpty())
        throw PrintError(refusal.toStdString());
    QPainter painter;
    if (!painter.begin(&printer))
        throw PrintError(QStringLiteral("Der Drucker \"%1\" kann nicht geöffnet werden").arg(printer.printerName()).toStdString());
    for (int n = from; n <= to; ++n) {
        // begin() has already opened the first sheet, so a new one is asked for only between
        // pages.
        if (n > from && !printer.newPage()) {
            painter.end();
            throw PrintError(QStringLiteral("Seite %1 kann nicht ausgegeben werden").arg(n).toStdString());
        }
        renderPage(painter, n);
    }
    // The job is complete only after end(), so whether a queue took it can be asked only
    // afterwards.
    if (!painter.end())
        throw PrintError("Der Ausdruck konnte nicht abgeschlossen werden");
    // a print no queue took has not come out, whatever Qt said
    if (const QString lost = JobNotTaken(printer); !lost.isEmpty())
        throw PrintError(lost.toStdString());
}

} // namespace print
