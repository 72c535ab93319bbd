/*
 * Turns a QTextDocument into plain text that tests can compare. The dump starts with the page
 * set-up and the kept groups, then walks the root frame in document order and hands each table and
 * each block to its own function. Table cells go through the same block function as the body text,
 * so a paragraph reads alike in both places. Values that Qt has no field for are read from the Rtf
 * properties of the formats.
 */
#pragma once
#include "platform/Rtf.h"

#include <QCryptographicHash>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

// A text picture of a document's structure: blocks, runs and their formats, tab stops,
// tables with widths, shading and borders, pictures, lists and the page set-up. Two
// documents that give the same dump show the same thing.
namespace DocumentDump {

// A missing brush gives "-", so that an unset colour differs from one set to black, which gives
// #000000.
inline QString color(const QBrush& b)
{
    return b.style() == Qt::NoBrush ? QStringLiteral("-") : b.color().name();
}

// Lengths are multiplied by 15 and rounded to whole numbers: a margin of 48 shows as 720. Tiny
// floating-point differences therefore do not change the dump.
inline QString block(const QTextBlock& b)
{
    const QTextBlockFormat f = b.blockFormat();
    // The mask drops the vertical flags, which share the same value with the horizontal ones.
    QString out = QStringLiteral("P align=%1 li=%2 ri=%3 fi=%4 sb=%5 sa=%6")
                      .arg(int(f.alignment() & Qt::AlignHorizontal_Mask))
                      .arg(qRound(f.leftMargin() * 15)).arg(qRound(f.rightMargin() * 15))
                      .arg(qRound(f.textIndent() * 15)).arg(qRound(f.topMargin() * 15))
                      .arg(qRound(f.bottomMargin() * 15));
    // Asked for first, because intProperty returns 0 for a missing property and an unset spacing
    // would look like one set to 0.
    if (f.hasProperty(Rtf::LineSpacingProperty))
        out += QStringLiteral(" sl=%1/%2").arg(f.intProperty(Rtf::LineSpacingProperty)).arg(f.intProperty(Rtf::LineMultipleProperty));
    for (const auto& tab : f.tabPositions())
        out += QStringLiteral(" tab=%1:%2").arg(qRound(tab.position * 15)).arg(int(tab.type));
    if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        out += QStringLiteral(" pagebreak");
    // itemNumber counts from 0, the dump from 1.
    if (QTextList* list = b.textList())
        out += QStringLiteral(" list=%1#%2").arg(int(list->format().style())).arg(list->itemNumber(b) + 1);
    out += QLatin1Char('\n');
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment fr = it.fragment();
        const QTextCharFormat cf = fr.charFormat();
        // A picture sits in the text as a placeholder character. Its length is printed because
        // equal pictures side by side can share one fragment. The bytes go in as a hash, which
        // keeps the line short and still shows changed data.
        if (cf.isImageFormat()) {
            const QTextImageFormat im = cf.toImageFormat();
            out += QStringLiteral("  I %1 %2x%3 kind=%4 w=%5 h=%6 gw=%7 gh=%8 sx=%9 sy=%10 data=%11\n")
                       .arg(fr.length()).arg(im.width()).arg(im.height())
                       .arg(im.stringProperty(Rtf::PictureKindProperty))
                       .arg(im.intProperty(Rtf::PictureWidthProperty)).arg(im.intProperty(Rtf::PictureHeightProperty))
                       .arg(im.intProperty(Rtf::PictureGoalWidthProperty)).arg(im.intProperty(Rtf::PictureGoalHeightProperty))
                       .arg(im.intProperty(Rtf::PictureScaleXProperty)).arg(im.intProperty(Rtf::PictureScaleYProperty))
                       .arg(QString::fromLatin1(QCryptographicHash::hash(im.property(Rtf::PictureDataProperty).toByteArray(),
                                                                         QCryptographicHash::Md5).toHex()));
            // Keeps the placeholder from being listed as a text run as well.
            continue;
        }
        // Only the first font family is shown, empty if none is set. Bold is a yes or no, so
        // DemiBold and Bold both give b=1.
        out += QStringLiteral("  R \"%1\" %2 %3 b=%4 i=%5 u=%6 s=%7 fg=%8 bg=%9 hl=%10\n")
                   .arg(fr.text(), cf.fontFamilies().toStringList().value(0))
                   .arg(cf.fontPointSize()).arg(cf.fontWeight() >= QFont::DemiBold).arg(cf.fontItalic())
                   .arg(cf.fontUnderline()).arg(cf.fontStrikeOut()).arg(color(cf.foreground()), color(cf.background()))
                   .arg(cf.boolProperty(Rtf::HighlightProperty));
    }
    return out;
}

inline QString table(QTextTable* t)
{
    const QTextTableFormat f = t->format();
    QStringList cellx;
    // A table without this property gives an empty list and so nothing after cellx=.
    for (int x : f.property(Rtf::TableCellXProperty).value<QList<int>>())
        cellx << QString::number(x);
    QString out = QStringLiteral("T %1x%2 gap=%3 left=%4 cellx=%5\n").arg(t->rows()).arg(t->columns())
                      .arg(f.intProperty(Rtf::TableGapProperty)).arg(f.intProperty(Rtf::TableLeftProperty))
                      .arg(cellx.join(','));
    // Goes by grid position. For a merged cell cellAt returns the same cell at each position it
    // covers, so its content appears once for each.
    for (int r = 0; r < t->rows(); ++r)
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            const QTextTableCellFormat cf = cell.format().toTableCellFormat();
            out += QStringLiteral(" C %1,%2 bg=%3 borders=").arg(r + 1).arg(c + 1).arg(color(cf.background()));
            // The order is top, left, bottom, right. "-" marks a border that was never set, as
            // opposed to one set to 0.
            for (int p : {Rtf::CellBorderTopProperty, Rtf::CellBorderLeftProperty, Rtf::CellBorderBottomProperty,
                          Rtf::CellBorderRightProperty})
                out += cf.hasProperty(p) ? QString::number(cf.intProperty(p)) + QLatin1Char(' ') : QStringLiteral("- ");
            out += color(cf.topBorderBrush()) + QLatin1Char('\n');
            // The indent goes before the first line of the block only; the run lines have their
            // own.
            for (auto it = cell.begin(); !it.atEnd(); ++it)
                out += QStringLiteral("  ") + block(it.currentBlock());
        }
    return out;
}

// The entry point for tests: equal documents must give equal texts, so nothing that varies between
// runs, such as a pointer, may be printed.
inline QString dump(const QTextDocument& doc)
{
    const Rtf::PageSetup p = Rtf::pageSetup(doc);
    QString out = QStringLiteral("page %1x%2 margins %3 %4 %5 %6 font=%7\n").arg(p.width).arg(p.height)
                      .arg(p.marginLeft).arg(p.marginRight).arg(p.marginTop).arg(p.marginBottom)
                      .arg(doc.defaultFont().families().value(0));
    // Latin-1 maps each byte to one character, so bytes above 127 stay distinct in the dump.
    for (const QByteArray& g : Rtf::keptGroups(doc))
        out += QStringLiteral("kept %1\n").arg(QString::fromLatin1(g));
    QTextFrame* root = doc.rootFrame();
    // The iterator stays at the top level and does not enter tables, which is why table prints the
    // cell contents itself. For a block currentFrame is null, and the cast then gives null too, so
    // the second test can pick out the blocks.
    for (auto it = root->begin(); !it.atEnd(); ++it) {
        if (auto* t = qobject_cast<QTextTable*>(it.currentFrame()))
            out += table(t);
        else if (!it.currentFrame())
            out += block(it.currentBlock());
    }
    return out;
}

} // namespace DocumentDump
