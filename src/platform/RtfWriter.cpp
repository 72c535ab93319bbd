// Writes a QTextDocument as rich text that other word processors read.
//
// The output depends only on the document: fonts and colours are numbered in the order of
// their first use, every run carries its full formatting, so that writing the same document
// twice gives the same bytes.
#include "platform/Cp1252.h"
#include "platform/Rtf.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <algorithm>

namespace Rtf {

namespace {

QByteArray number(qint64 n) { return QByteArray::number(n); }
int twips(double units) { return qRound(units * kTwipsPerUnit); }

// The document's text in the file's escapes: CP1252 where the code page has the character,
// \u with a "?" for the others.
QByteArray escaped(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        switch (u) {
        case '\\': out += "\\\\"; continue;
        case '{': out += "\\{"; continue;
        case '}': out += "\\}"; continue;
        // The space after a word such as \tab ends it and is swallowed by the reader; symbols such
        // as \~ need none.
        case '\t': out += "\\tab "; continue;
        case 0x2028: out += "\\line "; continue;
        case 0x00A0: out += "\\~"; continue;
        case 0x00AD: out += "\\-"; continue;
        case 0x2011: out += "\\_"; continue;
        // The placeholder Qt keeps in the text for an embedded object. block() writes pictures
        // from the fragment's format, so the character itself is dropped.
        case 0xFFFC: continue;
        default: break;
        }
        if (u >= 0x20 && u < 0x7F) {
            out += static_cast<char>(u);
            continue;
        }
        if (u < 0x20)
            continue;
        const QByteArray b = Cp1252::encode(QString(ch));
        // A "?" of the text has already gone out as plain ASCII, so here it can only be a
        // substitute for a character that did not encode. Decoding back also rejects a byte that
        // stands for a merely similar character. U+00E9 passes as byte E9 and gives \'e9.
        if (b.size() == 1 && b[0] != '?' && Cp1252::decode(b) == QString(ch)) {
            out += "\\'" + b.toHex();
            continue;
        }
        out += "\\u" + number(static_cast<qint16>(u)) + '?';
    }
    return out;
}

// Holds the state of one pass over the document: body_ grows while fonts_ and colors_ collect what
// it refers to, and write() puts the tables in front at the end. An instance serves for one
// write(), since nothing is cleared between calls.
class Writer {
public:
    explicit Writer(const QTextDocument& doc) : doc_(doc)
    {
        // Registering the default font first gives it number 0, which \deff0 in the header names
        // and which fontIndex() falls back to for a run without a family.
        const QStringList families = doc.defaultFont().families();
        fontIndex(families.isEmpty() ? doc.defaultFont().family() : families.first());
    }

    QByteArray write();

private:
    int fontIndex(const QString& family)
    {
        const QString name = family.isEmpty() ? fonts_.value(0) : family;
        qsizetype i = fonts_.indexOf(name);
        if (i < 0) {
            fonts_.append(name);
            i = fonts_.size() - 1;
        }
        return int(i);
    }
    int colorIndex(const QColor& color)
    {
        // rgb() leaves out the alpha value, so colours that differ only in transparency share one
        // entry.
        const QRgb rgb = color.rgb();
        qsizetype i = colors_.indexOf(rgb);
        if (i < 0) {
            colors_.append(rgb);
            i = colors_.size() - 1;
        }
        return int(i) + 1; // entry 0 is the automatic colour
    }

    void frame(QTextFrame* frame);
    void block(const QTextBlock& block, bool inTable, const QByteArray& end);
    void table(QTextTable* table);
    QByteArray runFormat(const QTextCharFormat& f);
    QByteArray picture(const QTextImageFormat& f);

    // Only a reference: the document must outlive the Writer.
    const QTextDocument& doc_;
    QStringList fonts_;
    QList<QRgb> colors_;
    QByteArray body_;
};

// \plain takes back the formatting of the run before, so a property that is off needs no word. The
// space at the end closes the last control word; without it a text starting with a digit would be
// read as part of its number.
QByteArray Writer::runFormat(const QTextCharFormat& f)
{
    QByteArray out = "\\plain";
    const QStringList families = f.fontFamilies().toStringList();
    out += "\\f" + number(fontIndex(families.value(0)));
    double size = f.fontPointSize();
    if (size <= 0)
        size = doc_.defaultFont().pointSizeF();
    // RTF counts font sizes in half points: 10.5 points become \fs21.
    out += "\\fs" + number(qRound(size * 2));
    if (f.fontWeight() >= QFont::DemiBold)
        out += "\\b";
    if (f.fontItalic())
        out += "\\i";
    if (f.fontUnderline())
        out += "\\ul";
    if (f.fontStrikeOut())
        out += "\\strike";
    // A brush that is not set writes no word, so the run keeps the automatic colour and adds
    // nothing to the colour table.
    if (f.foreground().style() != Qt::NoBrush)
        out += "\\cf" + number(colorIndex(f.foreground().color()));
    if (f.background().style() != Qt::NoBrush)
        out += (f.boolProperty(HighlightProperty) ? "\\highlight" : "\\cb") + number(colorIndex(f.background().color()));
    return out + ' ';
}

QByteArray Writer::picture(const QTextImageFormat& f)
{
    const QString kind = f.stringProperty(PictureKindProperty);
    QByteArray data = f.property(PictureDataProperty).toByteArray();
    // Raw data goes out unchanged, without the \pict group built below, so it must already be
    // complete RTF. With no data, this kind too falls through to the image resource.
    if (kind == QLatin1String("raw") && !data.isEmpty())
        return data;
    QByteArray blip = kind == QLatin1String("jpeg") ? "\\jpegblip" : "\\pngblip";
    QImage image;
    if (data.isEmpty()) {
        // a picture that came in some other way: written as PNG
        const QVariant resource = doc_.resource(QTextDocument::ImageResource, QUrl(f.name()));
        image = resource.canConvert<QImage>() ? resource.value<QImage>() : QImage::fromData(resource.toByteArray());
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // Replaces the word chosen from the kind, which may say "jpeg" although the bytes are now
        // PNG.
        blip = "\\pngblip";
    }
    QByteArray out = "{\\pict";
    auto prop = [&](int id, const char* word, int fallback) {
        // A stored value wins over the fallback, and a negative result writes no word.
        const int value = f.hasProperty(id) ? f.intProperty(id) : fallback;
        if (value >= 0)
            out += QByteArray("\\") + word + number(value);
    };
    // With stored data the image is not decoded and stays null, so it has no size to offer; the
    // fallback of -1 then leaves out the words without a stored value.
    const bool own = f.hasProperty(PictureDataProperty);
    prop(PictureWidthProperty, "picw", own ? -1 : image.width());
    prop(PictureHeightProperty, "pich", own ? -1 : image.height());
    prop(PictureGoalWidthProperty, "picwgoal", own ? -1 : twips(f.width()));
    prop(PictureGoalHeightProperty, "pichgoal", own ? -1 : twips(f.height()));
    prop(PictureScaleXProperty, "picscalex", own ? -1 : 100);
    prop(PictureScaleYProperty, "picscaley", own ? -1 : 100);
    out += blip + "\r\n";
    const QByteArray hex = data.toHex();
    // 128 digits are 64 bytes a line: 100 bytes give 200 digits, one line of 128 and one of 72.
    for (qsizetype i = 0; i < hex.size(); i += 128)
        out += hex.mid(i, 128) + "\r\n";
    return out + '}';
}

// The caller chooses the end, \par, \cell or nothing, because only it knows whether this is the
// last block of its cell or document.
void Writer::block(const QTextBlock& block, bool inTable, const QByteArray& end)
{
    const QTextBlockFormat f = block.blockFormat();
    QByteArray out = "\\pard";
    if (inTable)
        out += "\\intbl";
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    if (a & Qt::AlignRight)
        out += "\\qr";
    else if (a & Qt::AlignHCenter)
        out += "\\qc";
    else if (a & Qt::AlignJustify)
        out += "\\qj";
    auto twipsWord = [&](const char* word, double value) {
        // Tested after rounding, so a value that rounds to 0 twips is left out as well; 0 is what
        // \pard has just set. Negative values, such as a hanging first line, are written.
        if (const int t = twips(value))
            out += QByteArray("\\") + word + number(t);
    };
    twipsWord("li", f.leftMargin());
    twipsWord("ri", f.rightMargin());
    twipsWord("fi", f.textIndent());
    twipsWord("sb", f.topMargin());
    twipsWord("sa", f.bottomMargin());
    // The stored numbers go out unconverted. If only the spacing is stored, intProperty() gives 0
    // for the other and \slmult0 is written.
    if (f.hasProperty(LineSpacingProperty)) {
        out += "\\sl" + number(f.intProperty(LineSpacingProperty));
        out += "\\slmult" + number(f.intProperty(LineMultipleProperty));
    }
    for (const QTextOption::Tab& tab : f.tabPositions()) {
        // The kind of a tab stop applies to the next \tx, so its word must come first; a left tab
        // is the kind without a word.
        switch (tab.type) {
        case QTextOption::RightTab: out += "\\tqr"; break;
        case QTextOption::CenterTab: out += "\\tqc"; break;
        case QTextOption::DelimiterTab: out += "\\tqdec"; break;
        default: break;
        }
        out += "\\tx" + number(twips(tab.position));
    }
    if (!inTable && f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        out += "\\page";
    // \pntext holds the marker as plain text for readers that do not know the \pn group; the
    // others ignore it and make the marker themselves.
    if (QTextList* list = block.textList()) {
        const QTextListFormat::Style style = list->format().style();
        const bool bullet = style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle
            || style == QTextListFormat::ListSquare;
        if (bullet) {
            out += "{\\pntext\\'95\\tab}{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\'95}}";
        } else {
            // itemNumber() counts from 0, so the third item gives 2 and is written "3.".
            out += "{\\pntext " + number(list->itemNumber(block) + 1) + ".\\tab}"
                   "{\\*\\pn\\pnlvlbody\\pnindent0\\pnstart1\\pndec{\\pntxta.}}";
        }
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat cf = fragment.charFormat();
        if (cf.isImageFormat()) {
            const QTextImageFormat image = cf.toImageFormat();
            // Qt joins neighbouring characters of equal format, so the same picture three times in
            // a row is one fragment of length 3 and must be written three times.
            for (qsizetype i = 0; i < fragment.length(); ++i)
                out += picture(image);
            continue;
        }
        out += runFormat(cf) + escaped(fragment.text());
    }
    body_ += out + end + "\r\n";
}

void Writer::table(QTextTable* table)
{
    const QTextTableFormat tf = table->format();
    const int gap = tf.hasProperty(TableGapProperty) ? tf.intProperty(TableGapProperty) : twips(tf.cellPadding());
    // held as the reader holds them, whoever set them
    const int left = std::clamp(tf.intProperty(TableLeftProperty), -kMaxTableTwips, kMaxTableTwips);
    QList<int> cellX = tf.property(TableCellXProperty).value<QList<int>>();
    // Stored right edges count only if there is one for each column; otherwise they are worked out
    // again from the column widths.
    if (cellX.size() != table->columns()) {
        cellX.clear();
        const QList<QTextLength> widths = tf.columnWidthConstraints();
        int edge = left;
        for (int c = 0; c < table->columns(); ++c) {
            const QTextLength w = widths.value(c);
            // Clamped as a double before rounding, so that a huge width cannot overflow the int.
            // Columns without a fixed width take 1440 twips, one inch: from a left edge of -100,
            // two of them end at 1340 and 2780.
            const double width = w.type() == QTextLength::FixedLength
                                     ? std::clamp(w.rawValue() * kTwipsPerUnit, 1.0, double(kMaxTableTwips))
                                     : 1440.0;
            edge = std::min(edge + qRound(width), kMaxTableTwips);
            cellX.append(edge);
        }
    }
    for (int& x : cellX)
        x = std::clamp(x, -kMaxTableTwips, kMaxTableTwips);
    // The order top, left, bottom, right is shared with kWords and the cases of the switch below;
    // change all three together.
    static const int kBorders[4] = {CellBorderTopProperty, CellBorderLeftProperty, CellBorderBottomProperty,
                                    CellBorderRightProperty};
    static const char* const kWords[4] = {"\\clbrdrt", "\\clbrdrl", "\\clbrdrb", "\\clbrdrr"};
    for (int r = 0; r < table->rows(); ++r) {
        // The row's definition must come before its cells. Border and shading words belong to the
        // next \cellx, which closes the definition of that cell.
        QByteArray def = "\\trowd\\trgaph" + number(gap) + "\\trleft" + number(left);
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCellFormat cf = table->cellAt(r, c).format().toTableCellFormat();
            for (int side = 0; side < 4; ++side) {
                if (!cf.hasProperty(kBorders[side]))
                    continue;
                QBrush brush;
                switch (side) {
                case 0: brush = cf.topBorderBrush(); break;
                case 1: brush = cf.leftBorderBrush(); break;
                case 2: brush = cf.bottomBorderBrush(); break;
                default: brush = cf.rightBorderBrush(); break;
                }
                def += QByteArray(kWords[side]) + "\\brdrs\\brdrw" + number(cf.intProperty(kBorders[side]));
                if (brush.style() != Qt::NoBrush)
                    def += "\\brdrcf" + number(colorIndex(brush.color()));
            }
            if (cf.background().style() != Qt::NoBrush)
                def += "\\clcbpat" + number(colorIndex(cf.background().color()));
            def += "\\cellx" + number(cellX.value(c));
        }
        body_ += def + "\r\n";
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            QList<QTextBlock> blocks;
            for (auto it = cell.begin(); !it.atEnd(); ++it)
                if (it.currentBlock().isValid())
                    blocks.append(it.currentBlock());
            // The row needs a \cell for each \cellx, so a cell without blocks still gets an empty
            // paragraph.
            if (blocks.isEmpty()) {
                body_ += "\\pard\\intbl \\cell\r\n";
                continue;
            }
            // \cell ends the last paragraph in place of \par: three blocks end in \par, \par and
            // \cell.
            for (qsizetype i = 0; i < blocks.size(); ++i)
                block(blocks[i], true, i + 1 == blocks.size() ? "\\cell" : "\\par");
        }
        body_ += "\\row\r\n";
    }
}

void Writer::frame(QTextFrame* root)
{
    QList<QTextBlock> blocks;
    // The last block gets no \par, which would show as an extra empty paragraph when the file is
    // read.
    QTextBlock last = root->lastCursorPosition().block();
    for (auto it = root->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* child = it.currentFrame()) {
            if (auto* t = qobject_cast<QTextTable*>(child))
                table(t);
            continue;
        }
        const QTextBlock b = it.currentBlock();
        block(b, false, b == last ? QByteArray() : QByteArray("\\par"));
    }
}

QByteArray Writer::write()
{
    // Must run before the header is put together: this walk fills the fonts_ and colors_ listed
    // there.
    frame(doc_.rootFrame());

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n{\\fonttbl";
    for (qsizetype i = 0; i < fonts_.size(); ++i)
        out += "{\\f" + number(i) + "\\fnil\\fcharset0 " + escaped(fonts_[i]) + ";}";
    // The semicolon right after \colortbl is the empty entry 0, which is why colorIndex() numbers
    // the first colour 1.
    out += "}\r\n{\\colortbl;";
    for (QRgb rgb : colors_)
        out += "\\red" + number(qRed(rgb)) + "\\green" + number(qGreen(rgb)) + "\\blue" + number(qBlue(rgb)) + ';';
    out += "}\r\n";
    // The kept groups are written in two passes, \info before the page measures and the rest after
    // them, each in the order of the list.
    const QByteArrayList kept = keptGroups(doc_);
    for (const QByteArray& group : kept)
        if (group.startsWith("{\\info"))
            out += group + "\r\n";
    const PageSetup page = pageSetup(doc_);
    out += "\\paperw" + number(page.width) + "\\paperh" + number(page.height) + "\\margl" + number(page.marginLeft)
           + "\\margr" + number(page.marginRight) + "\\margt" + number(page.marginTop) + "\\margb"
           + number(page.marginBottom) + "\r\n";
    for (const QByteArray& group : kept)
        if (!group.startsWith("{\\info"))
            out += group + "\r\n";
    return out + body_ + "}\r\n";
}

} // namespace

QByteArray write(const QTextDocument& doc)
{
    // A new Writer for each call, so the numbering of fonts and colours starts afresh.
    return Writer(doc).write();
}

} // namespace Rtf
