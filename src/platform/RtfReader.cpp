// Reads a rich text file into a QTextDocument.
//
// The file is parsed into a small model of paragraphs and tables first, and the document is
// built from that model afterwards, so that a file that turns out to be broken halfway never
// reaches the document. Every loop advances through the bytes and every group level is
// counted, so a damaged or hostile file ends in an error, never in a crash or a hang.
#include "platform/Cp1252.h"
#include "platform/Rtf.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <optional>
#include <variant>

namespace Rtf {

namespace {

// Deepest nesting of groups accepted, the outermost one counted as the first; run() gives up at
// the 201st open level. Each level inside the outermost costs a saved State, so this bounds stack_
// as well.
constexpr int kMaxDepth = 200;
constexpr int kMaxPictureUnits = 20000; // displayed size of a picture, a sanity bound

// Names of the dynamic properties that carry the page and the kept groups on a QTextDocument. The
// setters and getters at the end of the file meet through them.
const char* const kPageKey = "quorvelRtfPage";
const char* const kKeptKey = "quorvelRtfKept";

// ---------------------------------------------------------------------------------------
// The model a file is read into.

struct Run {
    // For a picture this is a single object replacement character, and the builder works from
    // image and resource instead.
    QString text;
    QTextCharFormat format;
    // a picture: its format and the data that the document's resource gets
    std::optional<QTextImageFormat> image;
    QVariant resource;
};

enum class ListKind { None, Bullet, Number };

// A paragraph as collected so far. Runs, list and pageBreak are filled while the text goes by; the
// two formats are set last, from the properties in force where the paragraph ends.
struct Para {
    QTextBlockFormat format;
    QTextCharFormat charFormat; // of the paragraph mark
    QList<Run> runs;
    ListKind list = ListKind::None;
    bool pageBreak = false;
    bool hasContent() const { return !runs.isEmpty(); }
};

// What one \cellx defines. cellX is the right edge of the cell in twips, so a column's width is
// the difference to the edge before it.
struct CellDef {
    QTextTableCellFormat format;
    int cellX = 0;
};

struct Cell {
    QList<Para> paras;
};

// defs come from the row definition, cells from the text, and the two need not be equally long.
// columns() takes the longer and at least 1: with 3 definitions and 2 cells it gives 3, and the
// third cell is formatted but stays empty.
struct Row {
    QList<CellDef> defs;
    QList<Cell> cells;
    int gap = 0;
    int left = 0;
    qsizetype columns() const { return std::max<qsizetype>({defs.size(), cells.size(), 1}); }
};

struct Table {
    QList<Row> rows;
};

using Element = std::variant<Para, Table>;

// ---------------------------------------------------------------------------------------
// Tokens.

enum class Tok { Eof, Open, Close, Word, Symbol, Hex, Char };

// A default Token means the end of the data; next() also returns one for an escape that the end
// cuts off. word and param belong to Word tokens, ch to Symbol, Hex and Char.
struct Token {
    Tok type = Tok::Eof;
    QByteArray word;
    bool hasParam = false;
    int param = 0;
    unsigned char ch = 0;
};

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// ---------------------------------------------------------------------------------------
// Reader state.

enum class Dest { Text, FontTable, ColorTable, ListText };

// Plain numbers, cheap to copy and to compare, which is how appendText() tells whether a run can
// grow. Colours are indexes into the colour table with 0 for none, and font -1 stands for the
// document's default font.
struct CharProps {
    int font = -1;
    int size = 24; // half-points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int fg = 0;
    int bg = 0;
    int highlight = 0;
    bool operator==(const CharProps&) const = default;
};

enum TabKind { TabLeft, TabRight, TabCenter, TabDecimal };

// Measures stay in twips as read until blockFormat() converts them. \pard resets all of this, tabs
// and inTable included, so a table paragraph has to say \intbl again after it.
struct ParaProps {
    int align = 0; // 0 left, 1 right, 2 centre, 3 justified
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0;
    bool hasSl = false;
    int sl = 0, slmult = 0;
    QList<QPair<int, int>> tabs; // position, kind
    int pendingTabKind = TabLeft;
    bool inTable = false;
};

// Everything that a brace scopes: the open brace saves a copy and the closing one brings it back,
// so bold switched on inside a group ends with it. What has to outlive a group, such as the
// paragraph being read, is a member of Reader instead.
struct State {
    Dest dest = Dest::Text;
    CharProps chr;
    ParaProps para;
    int uc = 1;
};

// Width is in twips. -1 means no border on this side, while 0 is a border that is drawn with the
// thinnest line.
struct BorderSide {
    int width = -1; // none
    QColor color;
};

// Turns the bytes into body, page and kept. next() cuts tokens, run() tracks the groups and picks
// destinations, and handleWord() applies control words to st_ or to the row being defined.
// Finished text moves upward: para_ into cell_ or body, cell_ into rowCells_, the row into table_,
// and the table into body. Nothing resets these members, so each file needs its own Reader.
class Reader {
public:
    // Holds a reference and a raw pointer, not a copy: data has to outlive the Reader and stay
    // unchanged meanwhile.
    explicit Reader(const QByteArray& data) : data_(data), p_(data.constData()), n_(data.size()) {}

    bool run(QString* error);

    PageSetup page;
    QByteArrayList kept;
    QList<Element> body;
    QString defaultFontName() const { return fonts_.value(deff_, QStringLiteral("Times New Roman")); }

private:
    Token next();
    // The first error wins, so failures that follow from it do not hide the cause. A non-empty
    // error_ is also what ends the loop in run().
    bool fail(const QString& text)
    {
        if (error_.isEmpty())
            error_ = text;
        return false;
    }
    bool truncated() { return fail(QStringLiteral("Die Datei endet mitten im Dokument")); }

    bool openGroup(qsizetype bracePos);
    bool closeGroup();
    bool skipRawGroup(QByteArray* captured, qsizetype from);
    bool readPicture(qsizetype from);
    bool skipBinary(int count);

    void handleWord(const Token& t);
    void appendText(const QString& text);
    void appendChar(QChar c) { appendText(QString(c)); }
    void endParagraph();
    void endCell();
    void endRow();
    void flushTable();
    void finish();

    QTextCharFormat charFormat(const CharProps& c) const;
    QTextBlockFormat blockFormat(const ParaProps& p) const;
    // Index 0, an index outside the table and an entry without components all give no colour;
    // callers then set nothing and the default stays.
    std::optional<QColor> color(int index) const
    {
        if (index > 0 && index < colors_.size())
            return colors_[index];
        return std::nullopt;
    }

    const QByteArray& data_;
    const char* p_; // the bytes of data_, read without the checks of QByteArray's operator[]
    qsizetype n_;
    qsizetype pos_ = 0;
    QString error_;

    QList<State> stack_;
    State st_;
    int skipFallback_ = 0; // characters still to skip after \u

    // font and colour tables
    QMap<int, QString> fonts_;
    int deff_ = 0;
    // Number of the font entry being read; the name gathered in fontName_ is filed under it.
    int tableFont_ = 0;
    QByteArray fontName_;
    QList<std::optional<QColor>> colors_;
    int red_ = -1, green_ = -1, blue_ = -1;
    QString listText_;

    // the paragraph and table being read
    Para para_;
    Cell cell_;
    QList<Cell> rowCells_;
    Row rowDef_;
    QTextTableCellFormat cellFormat_;
    BorderSide borders_[4];
    // The side that the \brdr words apply to: 0 top, 1 left, 2 bottom, 3 right, -1 when none is
    // chosen.
    int borderSide_ = -1;
    std::optional<Table> table_;
    int pictureCount_ = 0;
    // Properties the latest text run was made with; they say something only while that run is the
    // last one of para_.
    CharProps runProps_;
};

// Returns one token and moves pos_ past it. Each path except the one at the end of the data takes
// at least one byte, which keeps the callers' loops finite. Line breaks come out as plain Char
// tokens, and leaving them out is up to the caller.
Token Reader::next()
{
    Token t;
    if (pos_ >= n_)
        return t;
    const char c = p_[pos_++];
    if (c == '{') {
        t.type = Tok::Open;
        return t;
    }
    if (c == '}') {
        t.type = Tok::Close;
        return t;
    }
    if (c != '\\') {
        t.type = Tok::Char;
        t.ch = static_cast<unsigned char>(c);
        return t;
    }
    if (pos_ >= n_)
        return t; // a lone backslash at the end
    const char d = p_[pos_];
    if (isLetter(d)) {
        t.type = Tok::Word;
        // Letters past the 32nd are consumed but not stored, so an endless name stays small and
        // the position still ends up behind it.
        while (pos_ < n_ && isLetter(p_[pos_])) {
            if (t.word.size() < 32)
                t.word.append(p_[pos_]);
            ++pos_;
        }
        bool negative = false;
        // A minus belongs to the word only when a digit follows; otherwise it is left as the next
        // character of text.
        if (pos_ < n_ && p_[pos_] == '-' && pos_ + 1 < n_ && isDigit(p_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        qint64 value = 0;
        int digits = 0;
        while (pos_ < n_ && isDigit(p_[pos_])) {
            // Ten digits exceed the int range and still fit a qint64. 99999999999 is read as
            // 9999999999 and then cut to 2147483647, or to -2147483647 with a minus.
            if (digits < 10)
                value = value * 10 + (p_[pos_] - '0');
            ++digits;
            ++pos_;
        }
        if (digits > 0) {
            t.hasParam = true;
            value = std::min<qint64>(value, std::numeric_limits<int>::max());
            t.param = static_cast<int>(negative ? -value : value);
        }
        // One space ends a control word and is part of it; a second space would be text.
        if (pos_ < n_ && p_[pos_] == ' ')
            ++pos_;
        return t;
    }
    ++pos_;
    if (d == '\'') {
        if (pos_ + 1 >= n_) {
            pos_ = n_;
            return Token{}; // cut off inside the escape
        }
        // \'e4 gives 14 and 4, so the byte 14 * 16 + 4 = 228. Both characters are consumed even
        // when one of them is no hex digit.
        const int hi = hexValue(p_[pos_]);
        const int lo = hexValue(p_[pos_ + 1]);
        pos_ += 2;
        if (hi < 0 || lo < 0) {
            t.type = Tok::Symbol; // a broken escape reads as nothing
            t.ch = 0;
            return t;
        }
        t.type = Tok::Hex;
        t.ch = static_cast<unsigned char>(hi * 16 + lo);
        return t;
    }
    t.type = Tok::Symbol;
    t.ch = static_cast<unsigned char>(d);
    return t;
}

bool Reader::skipBinary(int count)
{
    // Compares with the bytes left before moving, so pos_ cannot leave the data. The bytes are
    // jumped over without cutting tokens, because braces and backslashes among them carry no
    // meaning.
    if (count < 0 || count > n_ - pos_)
        return truncated();
    pos_ += count;
    return true;
}

// Skips the rest of the group whose "{" stands at from, the current position lying inside
// it; with captured, hands back the whole group as it stands in the file.
bool Reader::skipRawGroup(QByteArray* captured, qsizetype from)
{
    // Starts at 1 for the group at from, whose brace is already read. No State is saved or
    // restored here; a caller that saved one takes it back itself.
    int depth = 1;
    for (;;) {
        const Token t = next();
        switch (t.type) {
        case Tok::Eof:
            return truncated();
        case Tok::Open:
            ++depth;
            break;
        case Tok::Close:
            if (--depth == 0) {
                if (captured)
                    *captured = data_.mid(from, pos_ - from);
                return true;
            }
            break;
        case Tok::Word:
            if (t.word == "bin" && t.hasParam && !skipBinary(t.param))
                return false;
            break;
        default:
            break;
        }
    }
}

// Checks that the data begins with an rtf group, then handles one token at a time until the
// outermost group closes or error_ is set. Bytes behind that last brace are not looked at. depth
// counts the open groups and stack_ holds a State for each but the outermost, so the two have to
// change together.
bool Reader::run(QString* error)
{
    Token t = next();
    if (t.type != Tok::Open || (t = next()).type != Tok::Word || t.word != "rtf") {
        fail(QStringLiteral("Die Datei ist kein RTF-Dokument"));
    } else {
        int depth = 1;
        bool atGroupStart = false;
        bool starred = false;
        qsizetype groupPos = 0;
        while (error_.isEmpty()) {
            // Taken before next(), so for an open brace it is the position of the brace itself. A
            // kept group is copied from there, with any \* in front of its destination word.
            const qsizetype tokenPos = pos_;
            t = next();
            // True just for the token after an open brace, or after the \* behind it; elsewhere a
            // word does not name a destination.
            const bool groupStart = atGroupStart;
            atGroupStart = false;
            if (t.type == Tok::Eof) {
                truncated();
                break;
            }
            if (t.type == Tok::Open) {
                if (depth >= kMaxDepth) {
                    fail(QStringLiteral("Das Dokument ist zu tief verschachtelt"));
                    break;
                }
                ++depth;
                stack_.append(st_);
                atGroupStart = true;
                starred = false;
                groupPos = tokenPos;
                continue;
            }
            if (t.type == Tok::Close) {
                --depth;
                if (depth == 0) {
                    finish();
                    break;
                }
                closeGroup();
                continue;
            }
            if (groupStart) {
                if (t.type == Tok::Symbol && t.ch == '*') {
                    starred = true;
                    atGroupStart = true; // the destination word follows
                    continue;
                }
                if (t.type == Tok::Word) {
                    const QByteArray& w = t.word;
                    static const QByteArrayList kKept = {"header", "headerl", "headerr", "headerf", "footer",
                                                         "footerl", "footerr", "footerf", "info"};
                    // Groups whose text does not belong in the body; entered like others, their
                    // words would run into the document. nonshppict is among them because it
                    // repeats, for older readers, the picture that shppict gives.
                    static const QByteArrayList kSkipped = {
                        "stylesheet", "listtable", "listoverridetable", "revtbl", "rsidtbl", "filetbl",
                        "pgdsctbl", "fldinst", "nonshppict", "pn", "xmlnstbl", "themedata",
                        "colorschememapping", "latentstyles", "datastore", "generator", "footnote",
                        "annotation", "upr", "object", "objdata", "bkmkstart", "bkmkend", "template",
                        "mmathPr", "pgptbl", "listpicture", "userprops", "xe", "tc"};
                    if (kKept.contains(w)) {
                        QByteArray group;
                        // The closing brace has been consumed by the skip and the loop will not
                        // see it, so depth and st_ are put back here. After a failure they can
                        // stay as they are, since error_ ends the loop. The other skips below work
                        // the same way.
                        if (skipRawGroup(&group, groupPos)) {
                            kept.append(group);
                            --depth;
                            st_ = stack_.takeLast();
                        }
                        starred = false;
                        continue;
                    }
                    if (w == "pict") {
                        if (readPicture(groupPos)) {
                            --depth;
                            st_ = stack_.takeLast();
                        }
                        starred = false;
                        continue;
                    }
                    const bool known = w == "fonttbl" || w == "colortbl" || w == "pntext" || w == "listtext"
                        || w == "shppict" || w == "field" || w == "fldrslt";
                    // \* marks a destination that a reader may ignore when it does not know it, so
                    // such a group is dropped whole. An unknown group without the mark is entered
                    // and its text kept. The known ones are handled below or hold wanted content,
                    // such as the result of a field.
                    if (kSkipped.contains(w) || (starred && !known)) {
                        if (skipRawGroup(nullptr, groupPos)) {
                            --depth;
                            st_ = stack_.takeLast();
                        }
                        starred = false;
                        continue;
                    }
                    starred = false;
                    // The destination is set on the inner state only, so nested groups inherit it
                    // and the closing brace ends it.
                    if (w == "fonttbl") {
                        st_.dest = Dest::FontTable;
                        continue;
                    }
                    if (w == "colortbl") {
                        st_.dest = Dest::ColorTable;
                        red_ = green_ = blue_ = -1;
                        continue;
                    }
                    if (w == "pntext" || w == "listtext") {
                        st_.dest = Dest::ListText;
                        listText_.clear();
                        continue;
                    }
                }
            }
            starred = false;
            switch (t.type) {
            case Tok::Word:
                handleWord(t);
                break;
            case Tok::Hex:
                // Font names are gathered as bytes and decoded in one go when the name is
                // complete.
                if (st_.dest == Dest::FontTable)
                    fontName_.append(static_cast<char>(t.ch));
                else if (skipFallback_ > 0)
                    --skipFallback_;
                else
                    appendText(Cp1252::decode(QByteArray(1, static_cast<char>(t.ch))));
                break;
            case Tok::Symbol:
                if (t.ch == 0)
                    break;
                if (skipFallback_ > 0 && (t.ch == '\\' || t.ch == '{' || t.ch == '}')) {
                    --skipFallback_;
                    break;
                }
                switch (t.ch) {
                case '\\': case '{': case '}':
                    if (st_.dest == Dest::FontTable)
                        fontName_.append(static_cast<char>(t.ch));
                    else
                        appendChar(QChar(t.ch));
                    break;
                case '~': appendChar(QChar(0x00A0)); break;
                case '-': appendChar(QChar(0x00AD)); break;
                case '_': appendChar(QChar(0x2011)); break;
                // A backslash before a line break means the same as \par. With CR LF the CR ends
                // the paragraph and the LF, by then an ordinary Char token, is ignored below, so
                // one paragraph results and not two.
                case '\n': case '\r': endParagraph(); break;
                case '\t': appendChar(QLatin1Char('\t')); break;
                default: break;
                }
                break;
            case Tok::Char:
                // Line breaks merely wrap the file's source. They are tested before the fallback
                // count because they do not use it up.
                if (t.ch == '\r' || t.ch == '\n')
                    break;
                if (skipFallback_ > 0) {
                    --skipFallback_;
                    break;
                }
                if (st_.dest == Dest::FontTable) {
                    if (t.ch == ';') {
                        fonts_[tableFont_] = Cp1252::decode(fontName_).trimmed();
                        fontName_.clear();
                    } else {
                        fontName_.append(static_cast<char>(t.ch));
                    }
                } else if (st_.dest == Dest::ColorTable) {
                    if (t.ch == ';') {
                        // An entry without any component is the automatic colour. It still takes
                        // its place in the list, or the indexes after it would shift. In a partly
                        // given entry the missing components count as 0: \red255; gives 255, 0, 0.
                        if (red_ < 0 && green_ < 0 && blue_ < 0)
                            colors_.append(std::nullopt);
                        else
                            colors_.append(QColor(std::clamp(red_, 0, 255), std::clamp(green_, 0, 255),
                                                  std::clamp(blue_, 0, 255)));
                        red_ = green_ = blue_ = -1;
                    }
                } else {
                    appendText(t.ch < 0x80 ? QString(QChar(t.ch))
                                           : Cp1252::decode(QByteArray(1, static_cast<char>(t.ch))));
                }
                break;
            default:
                break;
            }
        }
    }
    if (error)
        *error = error_;
    return error_.isEmpty();
}

// Returns to the state saved at the open brace. The inner state is looked at once more, because
// font names and list labels are settled when their group ends.
bool Reader::closeGroup()
{
    const State inner = st_;
    st_ = stack_.takeLast();
    // A fallback still pending does not reach past the end of its group.
    skipFallback_ = 0;
    // A font name may end with its group instead of a semicolon; it is filed here so that it does
    // not run into the next one.
    if (inner.dest == Dest::FontTable && !fontName_.trimmed().isEmpty()) {
        fonts_[tableFont_] = Cp1252::decode(fontName_).trimmed();
        fontName_.clear();
    }
    // Counts only on leaving the outermost label group, since nested ones inherit the destination.
    // A label such as "3." contains a digit and makes the paragraph numbered, anything else makes
    // it a bullet. The label text itself is dropped, because the document's list draws its own.
    if (inner.dest == Dest::ListText && st_.dest != Dest::ListText) {
        bool digits = false;
        for (QChar c : listText_)
            digits = digits || c.isDigit();
        para_.list = digits ? ListKind::Number : ListKind::Bullet;
        listText_.clear();
    }
    return true;
}

void Reader::handleWord(const Token& t)
{
    const QByteArray& w = t.word;
    const int p = t.param;
    // \b and \b1 switch on, \b0 switches off.
    const bool on = !t.hasParam || p != 0;
    CharProps& c = st_.chr;
    ParaProps& pp = st_.para;

    if (st_.dest == Dest::FontTable) {
        if (w == "f")
            tableFont_ = p;
        return;
    }
    if (st_.dest == Dest::ColorTable) {
        if (w == "red")
            red_ = p;
        else if (w == "green")
            green_ = p;
        else if (w == "blue")
            blue_ = p;
        return;
    }
    if (skipFallback_ > 0 && w != "u") {
        --skipFallback_;
        if (w != "par" && w != "cell" && w != "row")
            return;
    }

    // characters
    if (w == "par" || w == "sect") { endParagraph(); return; }
    if (w == "page") {
        // The document can break a page only before a paragraph, so a break in the middle ends the
        // paragraph first and the flag goes to the one that starts here.
        if (para_.hasContent())
            endParagraph();
        para_.pageBreak = true;
        return;
    }
    if (w == "line") { appendChar(QChar::LineSeparator); return; }
    if (w == "tab") { appendChar(QLatin1Char('\t')); return; }
    if (w == "cell") { endCell(); return; }
    if (w == "row") { endRow(); return; }
    if (w == "u") {
        if (t.hasParam) {
            appendChar(QChar(static_cast<char16_t>(p < 0 ? p + 65536 : p)));
            skipFallback_ = st_.uc;
        }
        return;
    }
    if (w == "uc") { st_.uc = std::clamp(p, 0, 10); return; }
    static const QHash<QByteArray, char16_t> kSymbols = {
        {"emdash", 0x2014}, {"endash", 0x2013}, {"bullet", 0x2022}, {"lquote", 0x2018},
        {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003},
        {"enspace", 0x2002}};
    if (auto it = kSymbols.find(w); it != kSymbols.end()) { appendChar(QChar(*it)); return; }
    if (w == "bin") {
        if (t.hasParam)
            skipBinary(p);
        return;
    }

    // document
    if (w == "deff") { deff_ = p; return; }
    // Page values are taken as read; setPageSetup() brings them within bounds once the file is
    // through.
    if (w == "paperw") { page.width = p; return; }
    if (w == "paperh") { page.height = p; return; }
    if (w == "margl") { page.marginLeft = p; return; }
    if (w == "margr") { page.marginRight = p; return; }
    if (w == "margt") { page.marginTop = p; return; }
    if (w == "margb") { page.marginBottom = p; return; }

    // character formatting
    if (w == "plain") { c = CharProps{}; return; }
    if (w == "f") { c.font = p; return; }
    // Half-points: \fs24 is 12 pt, and the bounds allow 1 pt to 1638 pt.
    if (w == "fs") { c.size = t.hasParam ? std::clamp(p, 2, 3276) : 24; return; }
    if (w == "b") { c.bold = on; return; }
    if (w == "i") { c.italic = on; return; }
    if (w == "ul") { c.underline = on; return; }
    if (w == "ulnone") { c.underline = false; return; }
    if (w == "strike") { c.strike = on; return; }
    if (w == "cf") { c.fg = p; return; }
    // \cb and \highlight clear each other, so the later one decides the background.
    if (w == "cb") { c.bg = p; c.highlight = 0; return; }
    if (w == "highlight") { c.highlight = p; c.bg = 0; return; }

    // paragraph formatting
    if (w == "pard") {
        pp = ParaProps{};
        return;
    }
    if (w == "intbl") { pp.inTable = true; return; }
    if (w == "ql") { pp.align = 0; return; }
    if (w == "qr") { pp.align = 1; return; }
    if (w == "qc") { pp.align = 2; return; }
    if (w == "qj") { pp.align = 3; return; }
    if (w == "li") { pp.li = p; return; }
    if (w == "ri") { pp.ri = p; return; }
    if (w == "fi") { pp.fi = p; return; }
    if (w == "sb") { pp.sb = p; return; }
    if (w == "sa") { pp.sa = p; return; }
    // hasSl tells \sl0 from no \sl at all; just the former leaves its values on the format.
    if (w == "sl") { pp.hasSl = true; pp.sl = p; return; }
    if (w == "slmult") { pp.slmult = p; return; }
    if (w == "tqr") { pp.pendingTabKind = TabRight; return; }
    if (w == "tqc") { pp.pendingTabKind = TabCenter; return; }
    if (w == "tqdec") { pp.pendingTabKind = TabDecimal; return; }
    if (w == "tx") {
        // The kind comes from a word before the position and holds for this one tab:
        // \tqr\tx9000\tx9600 gives a right tab at 600 units and a left tab at 640. It is reset
        // even when the list is full.
        if (pp.tabs.size() < 64)
            pp.tabs.append({p, pp.pendingTabKind});
        pp.pendingTabKind = TabLeft;
        return;
    }

    // table rows
    if (w == "trowd") {
        // Each \trowd starts from nothing. A row without one reuses the definition before it,
        // since endRow() copies rowDef_ and leaves it in place.
        rowDef_ = Row{};
        cellFormat_ = QTextTableCellFormat{};
        for (auto& b : borders_)
            b = BorderSide{};
        borderSide_ = -1;
        return;
    }
    if (w == "trgaph") { rowDef_.gap = std::clamp(p, -kMaxTableTwips, kMaxTableTwips); return; }
    if (w == "trleft") { rowDef_.left = std::clamp(p, -kMaxTableTwips, kMaxTableTwips); return; }
    if (w == "clbrdrt") { borderSide_ = 0; return; }
    if (w == "clbrdrl") { borderSide_ = 1; return; }
    if (w == "clbrdrb") { borderSide_ = 2; return; }
    if (w == "clbrdrr") { borderSide_ = 3; return; }
    // A style word switches the border on with width 0 until \brdrw names one; a width given
    // earlier stays. Every style listed here is later drawn as a solid line.
    if (borderSide_ >= 0 && (w == "brdrs" || w == "brdrdb" || w == "brdrdot" || w == "brdrdash" || w == "brdrth")) {
        if (borders_[borderSide_].width < 0)
            borders_[borderSide_].width = 0;
        return;
    }
    if (borderSide_ >= 0 && w == "brdrnone") { borders_[borderSide_].width = -1; return; }
    if (borderSide_ >= 0 && w == "brdrw") { borders_[borderSide_].width = std::clamp(p, 0, 1000); return; }
    if (borderSide_ >= 0 && w == "brdrcf") {
        if (auto col = color(p))
            borders_[borderSide_].color = *col;
        return;
    }
    if (w == "clcbpat") {
        if (auto col = color(p))
            cellFormat_.setBackground(*col);
        return;
    }
    // \cellx closes the definition of one cell: the format and borders gathered since the previous
    // \cellx or \trowd go into it and are then reset for the next. Past 64 cells the definition is
    // dropped, but the reset still happens.
    if (w == "cellx") {
        if (rowDef_.defs.size() < 64) {
            CellDef def{cellFormat_, std::clamp(p, -kMaxTableTwips, kMaxTableTwips)};
            static const int kProps[4] = {CellBorderTopProperty, CellBorderLeftProperty,
                                          CellBorderBottomProperty, CellBorderRightProperty};
            for (int side = 0; side < 4; ++side) {
                const BorderSide& b = borders_[side];
                if (b.width < 0)
                    continue;
                def.format.setProperty(kProps[side], b.width);
                // The property keeps the exact twips, while the drawn line is at least one unit
                // wide: 30 twips give 2, and 5 twips, which would be a third of a unit, give 1.
                const qreal width = std::max(1.0, b.width / kTwipsPerUnit);
                const QBrush brush(b.color.isValid() ? b.color : QColor(Qt::black));
                switch (side) {
                case 0: def.format.setTopBorder(width); def.format.setTopBorderBrush(brush);
                        def.format.setTopBorderStyle(QTextFrameFormat::BorderStyle_Solid); break;
                case 1: def.format.setLeftBorder(width); def.format.setLeftBorderBrush(brush);
                        def.format.setLeftBorderStyle(QTextFrameFormat::BorderStyle_Solid); break;
                case 2: def.format.setBottomBorder(width); def.format.setBottomBorderBrush(brush);
                        def.format.setBottomBorderStyle(QTextFrameFormat::BorderStyle_Solid); break;
                default: def.format.setRightBorder(width); def.format.setRightBorderBrush(brush);
                         def.format.setRightBorderStyle(QTextFrameFormat::BorderStyle_Solid); break;
                }
            }
            rowDef_.defs.append(def);
        }
        cellFormat_ = QTextTableCellFormat{};
        for (auto& b : borders_)
            b = BorderSide{};
        borderSide_ = -1;
        return;
    }
}

// Runs when a text run or paragraph mark is made and sees the font and colour tables as read up to
// then, so they have to stand before the text. A font number that is not in the table falls back
// to the default font.
QTextCharFormat Reader::charFormat(const CharProps& c) const
{
    QTextCharFormat f;
    const QString family = c.font >= 0 && fonts_.contains(c.font) ? fonts_.value(c.font) : defaultFontName();
    f.setFontFamilies(QStringList{family});
    f.setFontPointSize(c.size / 2.0);
    if (c.bold)
        f.setFontWeight(QFont::Bold);
    if (c.italic)
        f.setFontItalic(true);
    if (c.underline)
        f.setFontUnderline(true);
    if (c.strike)
        f.setFontStrikeOut(true);
    if (auto col = color(c.fg))
        f.setForeground(*col);
    if (auto col = color(c.highlight)) {
        f.setBackground(*col);
        f.setProperty(HighlightProperty, true);
    } else if (auto col = color(c.bg)) {
        f.setBackground(*col);
    }
    return f;
}

// Converts twips to layout units, so \li720 becomes a margin of 48. Zero values leave the property
// unset.
QTextBlockFormat Reader::blockFormat(const ParaProps& p) const
{
    QTextBlockFormat f;
    static const Qt::Alignment kAlign[4] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignJustify};
    f.setAlignment(kAlign[std::clamp(p.align, 0, 3)]);
    if (p.li)
        f.setLeftMargin(p.li / kTwipsPerUnit);
    if (p.ri)
        f.setRightMargin(p.ri / kTwipsPerUnit);
    if (p.fi)
        f.setTextIndent(p.fi / kTwipsPerUnit);
    if (p.sb)
        f.setTopMargin(p.sb / kTwipsPerUnit);
    if (p.sa)
        f.setBottomMargin(p.sa / kTwipsPerUnit);
    if (p.hasSl) {
        // Both numbers are kept as read beside the height derived from them. With \slmult1, \sl360
        // means 360 * 100 / 240 = 150 percent. Without it, \sl300 is a minimum of 20 units, and
        // \sl-300 is a fixed 20 units. \sl0 sets no height.
        f.setProperty(LineSpacingProperty, p.sl);
        f.setProperty(LineMultipleProperty, p.slmult);
        if (p.slmult && p.sl > 0)
            f.setLineHeight(p.sl * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (p.sl < 0)
            f.setLineHeight(-p.sl / kTwipsPerUnit, QTextBlockFormat::FixedHeight);
        else if (p.sl > 0)
            f.setLineHeight(p.sl / kTwipsPerUnit, QTextBlockFormat::MinimumHeight);
    }
    if (!p.tabs.isEmpty()) {
        QList<QTextOption::Tab> tabs;
        for (const auto& [position, kind] : p.tabs) {
            QTextOption::Tab tab;
            tab.position = position / kTwipsPerUnit;
            switch (kind) {
            case TabRight: tab.type = QTextOption::RightTab; break;
            case TabCenter: tab.type = QTextOption::CenterTab; break;
            case TabDecimal:
                // Decimal tabs align at the comma, the decimal sign of German numbers.
                tab.type = QTextOption::DelimiterTab;
                tab.delimiter = QLatin1Char(',');
                break;
            default: tab.type = QTextOption::LeftTab; break;
            }
            tabs.append(tab);
        }
        f.setTabPositions(tabs);
    }
    return f;
}

// Sends text where the current destination wants it: list labels are gathered apart, text in the
// other tables is dropped, and the rest joins the paragraph being read.
void Reader::appendText(const QString& text)
{
    if (st_.dest == Dest::ListText) {
        listText_ += text;
        return;
    }
    if (st_.dest != Dest::Text)
        return;
    // runs of equal formatting grow; the format is built once per run
    if (!para_.runs.isEmpty() && !para_.runs.last().image && runProps_ == st_.chr) {
        para_.runs.last().text += text;
        return;
    }
    // Remembered for the comparison above, so that text arriving one character at a time still
    // ends up in a single run.
    runProps_ = st_.chr;
    para_.runs.append(Run{text, charFormat(st_.chr), std::nullopt, {}});
}

// Reads from behind \pict to the closing brace of the group and adds the picture to para_ as a run
// of its own. from is the position of the open brace, needed to copy the whole group for kinds
// that cannot be drawn. The closing brace is consumed, so the caller restores depth and state.
bool Reader::readPicture(qsizetype from)
{
    QByteArray hex;
    QByteArray binary;
    QByteArray kind;
    int picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
    bool haveW = false, haveH = false, haveGoalW = false, haveGoalH = false, haveScaleX = false, haveScaleY = false;
    for (;;) {
        const Token t = next();
        switch (t.type) {
        case Tok::Eof:
            return truncated();
        // The brace just read stands at pos_ - 1. Skipping to its match means that a Close seen by
        // this loop is the picture's own.
        case Tok::Open: {
            // property groups inside the picture (\*\blipuid and the like)
            if (!skipRawGroup(nullptr, pos_ - 1))
                return false;
            break;
        }
        case Tok::Close: {
            ++pictureCount_;
            // Numbered through the file, so that no two pictures share a resource name.
            const QString name = QStringLiteral("rtfpict:%1").arg(pictureCount_);
            QTextImageFormat image;
            image.setName(name);
            QVariant resource;
            // Bytes from \bin are used as they stand and take precedence; otherwise the hex digits
            // are decoded.
            const QByteArray bytes = binary.isEmpty() ? QByteArray::fromHex(hex) : binary;
            // the size shown: the goal size in twips when given, else the picture's own
            int twipsW = haveGoalW && goalw > 0 ? goalw : picw * 15;
            // Without a goal size a pixel counts as 15 twips, so \pich200 gives 3000.
            int twipsH = haveGoalH && goalh > 0 ? goalh : pich * 15;
            if (kind == "png" || kind == "jpeg") {
                image.setProperty(PictureKindProperty, QString::fromLatin1(kind));
                image.setProperty(PictureDataProperty, bytes);
                resource = bytes;
                // The data is decoded here just to learn a size that the file does not give. An
                // image that fails to decode has size 0 and ends up at the lower bound of one
                // unit.
                if (twipsW <= 0 || twipsH <= 0) {
                    const QImage decoded = QImage::fromData(bytes);
                    twipsW = decoded.width() * 15;
                    twipsH = decoded.height() * 15;
                }
            } else {
                QByteArray group = data_.mid(from, pos_ - from);
                image.setProperty(PictureKindProperty, QStringLiteral("raw"));
                image.setProperty(PictureDataProperty, group);
            }
            // Only words that occurred leave a property, so a missing value can be told from a
            // zero.
            if (haveW) image.setProperty(PictureWidthProperty, picw);
            if (haveH) image.setProperty(PictureHeightProperty, pich);
            if (haveGoalW) image.setProperty(PictureGoalWidthProperty, goalw);
            if (haveGoalH) image.setProperty(PictureGoalHeightProperty, goalh);
            if (haveScaleX) image.setProperty(PictureScaleXProperty, scalex);
            if (haveScaleY) image.setProperty(PictureScaleYProperty, scaley);
            // \picwgoal3000 with \picscalex50 gives 3000 / 15 * 50 / 100 = 100 units.
            const double w = std::clamp(twipsW / kTwipsPerUnit * scalex / 100.0, 1.0, double(kMaxPictureUnits));
            const double h = std::clamp(twipsH / kTwipsPerUnit * scaley / 100.0, 1.0, double(kMaxPictureUnits));
            image.setWidth(w);
            image.setHeight(h);
            if (!resource.isValid()) {
                // a picture of a kind we cannot draw: a frame of its size stands in for it
                QImage frame(std::clamp(int(w), 1, 2000), std::clamp(int(h), 1, 2000), QImage::Format_RGB32);
                frame.fill(Qt::white);
                QPainter painter(&frame);
                painter.setPen(Qt::gray);
                painter.drawRect(frame.rect().adjusted(0, 0, -1, -1));
                painter.end();
                resource = frame;
            }
            // A picture inside a list label is read to its end, so that the position is right, but
            // not shown.
            if (st_.dest == Dest::Text)
                para_.runs.append(Run{QString(QChar::ObjectReplacementCharacter), image, image, resource});
            return true;
        }
        case Tok::Word: {
            const QByteArray& w = t.word;
            if (w == "pngblip") kind = "png";
            else if (w == "jpegblip") kind = "jpeg";
            else if (w == "wmetafile" || w == "emfblip" || w == "macpict" || w == "dibitmap" || w == "wbitmap")
                kind = "raw";
            else if (w == "picw") { picw = std::clamp(t.param, 0, 1000000); haveW = true; }
            else if (w == "pich") { pich = std::clamp(t.param, 0, 1000000); haveH = true; }
            else if (w == "picwgoal") { goalw = std::clamp(t.param, 0, 1000000); haveGoalW = true; }
            else if (w == "pichgoal") { goalh = std::clamp(t.param, 0, 1000000); haveGoalH = true; }
            else if (w == "picscalex") { scalex = std::clamp(t.param, 1, 10000); haveScaleX = true; }
            else if (w == "picscaley") { scaley = std::clamp(t.param, 1, 10000); haveScaleY = true; }
            else if (w == "bin" && t.hasParam) {
                if (t.param < 0 || t.param > n_ - pos_)
                    return truncated();
                // Copied by count, because the bytes may contain braces and backslashes. The check
                // above makes sure that many are left.
                binary = data_.mid(pos_, t.param);
                pos_ += t.param;
            }
            break;
        }
        case Tok::Char:
            // Line breaks and blanks between the hex digits drop out here.
            if (hexValue(static_cast<char>(t.ch)) >= 0)
                hex.append(static_cast<char>(t.ch));
            break;
        default:
            break;
        }
    }
}

// Closes para_ with the properties in force at its end. Inside a table it waits in cell_ for the
// \cell; outside, an open table is put into body first, so that body keeps the order of the file.
void Reader::endParagraph()
{
    Para para = std::move(para_);
    para_ = Para{};
    para.format = blockFormat(st_.para);
    para.charFormat = charFormat(st_.chr);
    if (para.pageBreak)
        para.format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (st_.para.inTable) {
        cell_.paras.append(para);
        return;
    }
    flushTable();
    body.append(para);
}

// \cell ends a paragraph too, so each cell holds at least one, even if empty. Cells past the 64th
// are dropped.
void Reader::endCell()
{
    Para para = std::move(para_);
    para_ = Para{};
    para.format = blockFormat(st_.para);
    para.charFormat = charFormat(st_.chr);
    cell_.paras.append(para);
    if (rowCells_.size() < 64)
        rowCells_.append(cell_);
    cell_ = Cell{};
}

void Reader::endRow()
{
    if (!cell_.paras.isEmpty() || para_.hasContent()) {
        // text after the last \cell of the row belongs to no cell; keep it in one
        endCell();
    }
    Row row = rowDef_;
    row.cells = rowCells_;
    // Cleared before flushTable() may run: that function ends a row for as long as cells are
    // waiting and would otherwise call back into this one.
    rowCells_.clear();
    // All rows of a Table have the same number of columns. When a row of 2 follows rows of 3, the
    // open table is finished and the row starts a new one.
    if (table_ && !table_->rows.isEmpty() && table_->rows.first().columns() != row.columns())
        flushTable();
    if (!table_)
        table_ = Table{};
    // A table just made always gets its first row here, so none reaches body empty, and
    // Builder::table() relies on that. Rows past 10000 are dropped.
    if (table_->rows.size() < 10000)
        table_->rows.append(row);
}

// Moves the open table into body. Cells still waiting for their \row are made into a row first, so
// a missing \row does not lose them.
void Reader::flushTable()
{
    if (!rowCells_.isEmpty())
        endRow();
    if (table_) {
        body.append(*table_);
        table_.reset();
    }
}

// Runs at the outermost closing brace. What follows the last \par becomes a paragraph even when it
// is empty, so body ends with a Para and has at least one element.
void Reader::finish()
{
    // Paragraphs with no closing \cell become a cell here, which flushTable() then turns into a
    // row.
    if (!cell_.paras.isEmpty())
        endCell();
    flushTable();
    Para last = std::move(para_);
    para_ = Para{};
    last.format = blockFormat(st_.para);
    last.charFormat = charFormat(st_.chr);
    if (last.pageBreak)
        last.format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    body.append(last);
}

// ---------------------------------------------------------------------------------------
// Building the document from the model.

class Builder {
public:
    // Writes through one cursor that moves down the document, which has to be empty at the start
    // and outlive the Builder.
    Builder(QTextDocument& doc) : doc_(doc), cursor_(&doc) {}

    // Writes one paragraph at the cursor. newBlock is false where an empty block is already
    // waiting: at the start of the document, in a fresh cell and behind a table. Inserting another
    // there would leave a blank paragraph in front. list and listKind are the caller's memory from
    // one paragraph to the next.
    void paragraph(QTextCursor& cursor, const Para& para, bool newBlock, QTextList*& list, ListKind& listKind)
    {
        if (newBlock)
            cursor.insertBlock(para.format, para.charFormat);
        else {
            cursor.setBlockFormat(para.format);
            cursor.setBlockCharFormat(para.charFormat);
        }
        if (para.list != ListKind::None) {
            // Neighbours of the same kind join one list, so the numbering runs on. A plain
            // paragraph, the other kind or a table in between starts a new list.
            if (list && listKind == para.list) {
                list->add(cursor.block());
            } else {
                QTextListFormat lf;
                lf.setStyle(para.list == ListKind::Bullet ? QTextListFormat::ListDisc : QTextListFormat::ListDecimal);
                lf.setIndent(1);
                list = cursor.createList(lf);
                listKind = para.list;
            }
        } else {
            list = nullptr;
            listKind = ListKind::None;
        }
        for (const Run& run : para.runs) {
            if (run.image) {
                // The image format carries just a name, under which the document finds the
                // picture, so the resource goes in first.
                doc_.addResource(QTextDocument::ImageResource, QUrl(run.image->name()), run.resource);
                cursor.insertImage(*run.image);
            } else {
                cursor.insertText(run.text, run.format);
            }
        }
    }

    void build(const QList<Element>& body)
    {
        bool first = true;
        bool afterTable = false;
        QTextList* list = nullptr;
        ListKind listKind = ListKind::None;
        for (const Element& element : body) {
            if (const Para* para = std::get_if<Para>(&element)) {
                paragraph(cursor_, *para, !first && !afterTable, list, listKind);
                afterTable = false;
            } else {
                table(std::get<Table>(element));
                afterTable = true;
                list = nullptr;
                listKind = ListKind::None;
            }
            first = false;
        }
    }

    void table(const Table& t)
    {
        // The first row decides the padding, the left edge and the column widths for the whole
        // table.
        const Row& head = t.rows.first();
        int columns = 1;
        for (const Row& row : t.rows)
            columns = std::max<int>(columns, int(row.columns()));
        QTextTableFormat format;
        format.setBorder(0);
        format.setCellSpacing(0);
        format.setCellPadding(head.gap / kTwipsPerUnit);
        format.setBorderCollapse(true);
        format.setAlignment(Qt::AlignLeft);
        format.setProperty(TableGapProperty, head.gap);
        format.setProperty(TableLeftProperty, head.left);
        QList<int> cellX;
        for (const CellDef& def : head.defs)
            cellX.append(def.cellX);
        format.setProperty(TableCellXProperty, QVariant::fromValue(cellX));
        applyColumnWidths(format, cellX, head.left);
        QTextTable* table = cursor_.insertTable(int(t.rows.size()), columns, format);
        for (int r = 0; r < t.rows.size(); ++r) {
            const Row& row = t.rows[r];
            for (int c = 0; c < columns; ++c) {
                QTextTableCell cell = table->cellAt(r, c);
                // A cell that the text did not supply keeps the empty block Qt gave it.
                if (c < row.cells.size()) {
                    QTextCursor cellCursor = cell.firstCursorPosition();
                    // The list memory starts afresh in each cell, so no list runs from one cell
                    // into another.
                    QTextList* list = nullptr;
                    ListKind listKind = ListKind::None;
                    bool firstPara = true;
                    for (const Para& para : row.cells[c].paras) {
                        paragraph(cellCursor, para, !firstPara, list, listKind);
                        firstPara = false;
                    }
                }
                // the cell's format shares its mark with the first paragraph's character
                // format, so it is merged in after the text
                if (c < row.defs.size()) {
                    QTextCharFormat f = cell.format();
                    f.merge(row.defs[c].format);
                    cell.setFormat(f);
                }
            }
        }
        // Steps out of the last cell into the block that follows the table, where the next element
        // is written.
        cursor_ = table->lastCursorPosition();
        cursor_.movePosition(QTextCursor::NextBlock);
    }

private:
    QTextDocument& doc_;
    QTextCursor cursor_;
};

} // namespace

// A document without six stored values, such as one that never had a page set, gives the default
// page. The order of the values has to match setPageSetup().
PageSetup pageSetup(const QTextDocument& doc)
{
    const QVariantList v = doc.property(kPageKey).toList();
    PageSetup page;
    if (v.size() == 6) {
        page.width = v[0].toInt();
        page.height = v[1].toInt();
        page.marginLeft = v[2].toInt();
        page.marginRight = v[3].toInt();
        page.marginTop = v[4].toInt();
        page.marginBottom = v[5].toInt();
    }
    return page;
}

PageSetup heldPage(PageSetup page)
{
    // The size is settled first because the margins depend on it. With width 12240 the room is
    // 11880: margins of 12000 and 1800 become 11880 and 0, which leaves 360 for the text.
    auto holdSide = [](int& size, int& first, int& second) {
        size = std::clamp(size, kMinPageTwips, kMaxPageTwips);
        const int room = size - kMinTextTwips;
        first = std::clamp(first, 0, room);
        second = std::clamp(second, 0, room - first);
    };
    holdSide(page.width, page.marginLeft, page.marginRight);
    holdSide(page.height, page.marginTop, page.marginBottom);
    return page;
}

// Holds the page before storing it, so pageSetup() can hand the values back without checking them.
void setPageSetup(QTextDocument& doc, const PageSetup& held)
{
    const PageSetup page = heldPage(held);
    doc.setProperty(kPageKey, QVariantList{page.width, page.height, page.marginLeft, page.marginRight,
                                           page.marginTop, page.marginBottom});
}

// A document without the property gives an empty list.
QByteArrayList keptGroups(const QTextDocument& doc)
{
    return doc.property(kKeptKey).value<QByteArrayList>();
}

void setKeptGroups(QTextDocument& doc, const QByteArrayList& groups)
{
    doc.setProperty(kKeptKey, QVariant::fromValue(groups));
}

// Turns right edges into widths: with left 0, edges 3000 and 9000 give 200 and 400 units. An edge
// that does not lie beyond the one before it gives a width of one twip instead of zero or less.
void applyColumnWidths(QTextTableFormat& format, const QList<int>& cellX, int left)
{
    QList<QTextLength> widths;
    int edge = left;
    for (int x : cellX) {
        widths.append(QTextLength(QTextLength::FixedLength, std::max(1, x - edge) / kTwipsPerUnit));
        edge = x;
    }
    format.setColumnWidthConstraints(widths);
    // A negative left edge gives margin 0, though the first column is still measured from the real
    // edge: from -70 to 3000 it is 3070 twips wide.
    format.setLeftMargin(std::max(0, left) / kTwipsPerUnit);
}

// The whole file is parsed before doc is touched, so a failed run() returns with doc as it was.
bool read(const QByteArray& data, QTextDocument& doc, QString* error)
{
    Reader reader(data);
    if (!reader.run(error))
        return false;
    doc.clear();
    QFont font = doc.defaultFont();
    font.setFamilies({reader.defaultFontName()});
    doc.setDefaultFont(font);
    Builder(doc).build(reader.body);
    setPageSetup(doc, reader.page);
    // Set even when the list is empty, so that groups kept from an earlier content do not stay
    // behind.
    setKeptGroups(doc, reader.kept);
    return true;
}

} // namespace Rtf
