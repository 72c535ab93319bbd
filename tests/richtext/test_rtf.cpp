/*
 * Checks the RTF reader and writer against each other and against exact expectations. The fixtures
 * are read into a QTextDocument, which is then inspected through Qt's own classes and through
 * DocumentDump, a text form in which paragraphs, runs and pictures can be found by substring.
 * Round trips, truncated files, random damage and extreme numbers follow, so both what is accepted
 * and what is refused is pinned down. No control or window takes part.
 */
#include "DocumentDump.h"
#include "RtfFixtures.h"
#include "platform/Rtf.h"
#include "support/QtPrinters.h"

#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextCursor>
#include <QTextTable>
#include <gtest/gtest.h>
#include <limits>

namespace {

// A failed read is recorded but does not stop the test, so the caller still gets a document,
// whatever the reader left in it. The document is handed over by unique_ptr because a
// QTextDocument cannot be copied.
std::unique_ptr<QTextDocument> load(const QByteArray& data)
{
    auto doc = std::make_unique<QTextDocument>();
    QString error;
    EXPECT_TRUE(Rtf::read(data, *doc, &error)) << error.toStdString();
    return doc;
}

// Looks only at the direct children of the root frame, so a table nested in a cell is not found.
// The table belongs to the document, and the pointer is good only as long as the document lives.
QTextTable* firstTable(const QTextDocument& doc)
{
    for (QTextFrame* f : doc.rootFrame()->childFrames())
        if (auto* t = qobject_cast<QTextTable*>(f))
            return t;
    return nullptr;
}

// Row and column count from 0, as in Qt. Paragraphs inside the cell come back separated by U+2029
// and not by a newline, because that is how selectedText reports them.
QString cellText(QTextTable* t, int r, int c)
{
    const QTextTableCell cell = t->cellAt(r, c);
    QTextCursor cur(cell.firstCursorPosition());
    // KeepAnchor leaves the anchor at the start of the cell, which turns the move into a selection
    // of the whole cell.
    cur.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cur.selectedText();
}

// read -> write -> read gives the same document, and writing again the same bytes
void expectRoundTrip(const QByteArray& fixture)
{
    // The written bytes are not compared with the fixture, since the writer may spell the same
    // document differently. The dumps show that nothing the dump covers was lost, and the second
    // write shows that the writer's output is stable once it has been read back.
    auto first = load(fixture);
    const QByteArray written = Rtf::write(*first);
    auto second = load(written);
    EXPECT_EQ(DocumentDump::dump(*first), DocumentDump::dump(*second));
    EXPECT_EQ(written, Rtf::write(*second));
}

} // namespace

TEST(Rtf, OwnTemplateRoundTripsWithEveryElement)
{
    expectRoundTrip(RtfFixtures::fullTemplate());
}

TEST(Rtf, ForeignTemplatesRoundTrip)
{
    expectRoundTrip(RtfFixtures::foreignTemplate());
    expectRoundTrip(RtfFixtures::plainEditorFile());
}

TEST(Rtf, ReadsTextAndCharacterFormats)
{
    auto doc = load(RtfFixtures::fullTemplate());
    // The raw text is needed here: toPlainText would turn the no-break space into a plain one and
    // the line separator into a newline, and both are checked below.
    const QString text = doc->toRawText();
    EXPECT_TRUE(text.contains(QStringLiteral("Rechnung Nr. %RechnungsNr%")));
    // CP1252 escapes, \u with its fallback skipped under \uc1 and \uc2
    EXPECT_TRUE(text.contains(QStringLiteral("Grüße: € € ")));
    EXPECT_TRUE(text.contains(QString::fromUtf16(u"d \u4E2D!")));
    EXPECT_TRUE(text.contains(QString::fromUtf16(u"{ } \\ a\u00A0b\tc\u2028d")));
    const QString dump = DocumentDump::dump(*doc);
    // Sizes in RTF are half-points: \fs20 is dumped as 10 and \fs24 as 12.
    EXPECT_TRUE(dump.contains(QStringLiteral("R \"Nr\" Arial 10 b=1 i=0")));
    EXPECT_TRUE(dump.contains(QStringLiteral("R \"kursiv\" Times New Roman 12 b=0 i=1 u=0")));
    EXPECT_TRUE(dump.contains(QStringLiteral("R \"unter\" Times New Roman 12 b=0 i=0 u=1")));
    EXPECT_TRUE(dump.contains(QStringLiteral("R \" normal \" Times New Roman 12 b=0 i=0 u=0")));
    EXPECT_TRUE(dump.contains(QStringLiteral("R \"durch\" Times New Roman 12 b=0 i=0 u=0 s=1")));
    // The first entry of the colour table is the empty automatic one, so \cf3 picks the third
    // colour written out, which is red.
    EXPECT_TRUE(dump.contains(QStringLiteral("R \"rot\" Times New Roman 12 b=0 i=0 u=0 s=0 fg=#ff0000 bg=- hl=0")));
    // \cb4 and \highlight4 give the same yellow background. The hl flag in the next expectation is
    // what tells them apart, so that each can be written back as it was read.
    EXPECT_TRUE(dump.contains(QStringLiteral("R \"gelb\" Times New Roman 12 b=0 i=0 u=0 s=0 fg=- bg=#ffff00 hl=0")));
    EXPECT_TRUE(dump.contains(QStringLiteral("R \"mark\" Times New Roman 12 b=0 i=0 u=0 s=0 fg=- bg=#ffff00 hl=1")));
}

TEST(Rtf, ReadsParagraphsTabsListsAndPageSetup)
{
    auto doc = load(RtfFixtures::fullTemplate());
    // The values stand in the order paper width, paper height, the two side margins, top margin,
    // bottom margin, in twips.
    EXPECT_EQ(Rtf::pageSetup(*doc), (Rtf::PageSetup{11900, 16800, 850, 850, 992, 992}));
    const QString dump = DocumentDump::dump(*doc);
    EXPECT_TRUE(dump.contains(QStringLiteral("P align=1 li=567 ri=283 fi=-283 sb=120 sa=60 sl=360/1\n")));
    // \tqr, \tqc and \tqdec each apply to the next \tx only, so the kinds run 0 for left, 1 for
    // right, 2 for centred and 3 for decimal. The zeros for the indents show that \pard cleared
    // those of the paragraph before.
    EXPECT_TRUE(dump.contains(QStringLiteral("P align=1 li=0 ri=0 fi=0 sb=0 sa=0 tab=1000:0 tab=5000:1 tab=7000:2 tab=9000:3\n")));
    // The number before the # is the Qt list style, -1 for a disc and -4 for decimal. The number
    // behind it goes from 1 to 2 between the two bullets, so they share one list although only the
    // first paragraph carries \pn.
    EXPECT_TRUE(dump.contains(QStringLiteral("list=-1#1\n  R \"Punkt eins\"")));
    EXPECT_TRUE(dump.contains(QStringLiteral("list=-1#2\n  R \"Punkt zwei\"")));
    EXPECT_TRUE(dump.contains(QStringLiteral("list=-4#2\n  R \"Nummer zwei\"")));
    EXPECT_TRUE(dump.contains(QStringLiteral("pagebreak\n  R \"Neue Seite\"")));
    const QByteArrayList kept = Rtf::keptGroups(*doc);
    ASSERT_EQ(kept.size(), 3);
    // Kept groups come back byte for byte, in file order: info, header, footer.
    EXPECT_EQ(kept[0], "{\\info{\\title Rechnung}{\\author Depot}}");
    EXPECT_EQ(kept[2], "{\\footerl \\pard\\qc\\plain\\f0\\fs16 Seite {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par}");
    // kept groups are not shown
    EXPECT_FALSE(doc->toPlainText().contains(QStringLiteral("Kopfzeile")));
}

TEST(Rtf, ReadsTablesWithWidthsShadingAndBorders)
{
    auto doc = load(RtfFixtures::fullTemplate());
    QTextTable* t = firstTable(*doc);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rows(), 2);
    EXPECT_EQ(t->columns(), 3);
    EXPECT_EQ(cellText(t, 0, 1), QStringLiteral("%Menge%"));
    EXPECT_EQ(cellText(t, 1, 2), QString(QStringLiteral("x") + QChar::ParagraphSeparator + QStringLiteral("zweite")));
    EXPECT_EQ(t->format().property(Rtf::TableCellXProperty).value<QList<int>>(), (QList<int>{2000, 5000, 9000}));
    const auto widths = t->format().columnWidthConstraints();
    ASSERT_EQ(widths.size(), 3);
    // The second column runs from 2000 to 5000, which is 3000 twips, or 200 pixels at 15 twips per
    // pixel.
    EXPECT_DOUBLE_EQ(widths[1].rawValue(), 3000 / 15.0);
    const QTextTableCellFormat c11 = t->cellAt(0, 0).format().toTableCellFormat();
    EXPECT_EQ(c11.intProperty(Rtf::CellBorderTopProperty), 10);
    EXPECT_EQ(c11.topBorderBrush().color(), QColor(Qt::black));
    EXPECT_EQ(t->cellAt(0, 1).format().background().color(), QColor(240, 240, 240));
    // The third cell of the first row has no \clcbpat of its own. The shading set for the second
    // cell must not carry over to it.
    EXPECT_EQ(t->cellAt(0, 2).format().background().style(), Qt::NoBrush);
    EXPECT_EQ(t->cellAt(1, 2).format().background().color(), QColor(240, 240, 240));
}

TEST(Rtf, ReadsPicturesAndKeepsUnknownOnes)
{
    auto doc = load(RtfFixtures::fullTemplate());
    const QString dump = DocumentDump::dump(*doc);
    // the PNG at half its goal size, the WMF beside it skipped
    EXPECT_TRUE(dump.contains(QStringLiteral("I 1 20x10 kind=png w=0 h=0 gw=600 gh=300 sx=50 sy=50")));
    EXPECT_TRUE(dump.contains(QStringLiteral("I 1 4x4 kind=jpeg w=4 h=4")));
    // The goal size decides the size shown: 1500 by 750 twips at 15 per pixel is 100 by 50. The
    // metafile is not decoded, but its data is kept for writing.
    EXPECT_TRUE(dump.contains(QStringLiteral("I 1 100x50 kind=raw w=100 h=50 gw=1500 gh=750")));
    // The fixture has four \pict groups, and the one inside \nonshppict must not be counted.
    EXPECT_EQ(dump.count(QStringLiteral("  I ")), 3);
    const QByteArray written = Rtf::write(*doc);
    EXPECT_TRUE(written.contains("{\\pict\\wmetafile8\\picw100\\pich50\\picwgoal1500\\pichgoal750 0a0b0c}"));
}

TEST(Rtf, ForeignTemplateLoadsTextFontsTablesTabsAndPictures)
{
    auto doc = load(RtfFixtures::foreignTemplate());
    const QString text = doc->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("%Vorname% %Name%")));
    EXPECT_TRUE(text.contains(QStringLiteral("Datum:\t%Heute%")));
    EXPECT_TRUE(text.contains(QStringLiteral("Mit freundlichen Grüßen")));
    // These words come from the style sheet, the info group, the header, the generator and the
    // namespace table. Each would show up in the text if its group were read as content.
    for (const char* hidden : {"Normal", "Default Paragraph", "Rechnungsvorlage", "Tankdienst", "Microsoft", "http"})
        EXPECT_FALSE(text.contains(QLatin1String(hidden))) << hidden;
    const QString dump = DocumentDump::dump(*doc);
    EXPECT_TRUE(dump.contains(QStringLiteral("R \"name\" Arial 11 b=1")));
    EXPECT_TRUE(dump.contains(QStringLiteral("tab=8505:1\n  R \"Datum:\t%Heute%\"")));
    EXPECT_TRUE(dump.contains(QStringLiteral("list=-1#1\n  R \"Zahlbar sofort\"")));
    EXPECT_TRUE(dump.contains(QStringLiteral("kind=png w=212 h=106 gw=120 gh=60 sx=100 sy=100")));
    EXPECT_EQ(dump.count(QStringLiteral("  I ")), 1);
    QTextTable* t = firstTable(*doc);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(cellText(t, 0, 0), QStringLiteral("%Datum%"));
    EXPECT_EQ(cellText(t, 0, 2), QStringLiteral("Liter"));
    // The row definition stands behind the cell texts in this fixture, so these edges show that a
    // late \trowd still reaches its row.
    EXPECT_EQ(t->format().property(Rtf::TableCellXProperty).value<QList<int>>(), (QList<int>{2912, 5933, 8954}));
    EXPECT_EQ(t->cellAt(0, 1).format().background().color(), QColor(217, 217, 217));
    EXPECT_EQ(Rtf::keptGroups(*doc).size(), 3); // info, header, footer
    EXPECT_EQ(Rtf::pageSetup(*doc), (Rtf::PageSetup{11906, 16838, 1134, 1134, 1417, 1134}));
}

TEST(Rtf, SmallEditorFileWithTableFirstAndBinaryPicture)
{
    auto doc = load(RtfFixtures::plainEditorFile());
    QTextTable* t = firstTable(*doc);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(cellText(t, 0, 1), QStringLiteral("B"));
    // The font entry has no group of its own and the file gives no size, so the name comes from
    // the bare entry and 12 is the default of 24 half-points.
    EXPECT_TRUE(DocumentDump::dump(*doc).contains(QStringLiteral("R \"text \" Courier New 12")));
    // The length 15 is made up of 6 bytes for the control word with its space, 8 for the data and
    // 1 for the closing brace.
    EXPECT_TRUE(Rtf::write(*doc).contains(QByteArray("\\bin8 \x89PNG\x0d\x0a\x1a\x0a}", 15)));
}

TEST(Rtf, WritesUnicodeOutsideTheCodePageAndEscapes)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText(QString::fromUtf16(u"€ ä {x} \\ \u0141 \U0001F600"));
    const QByteArray rtf = Rtf::write(doc);
    EXPECT_TRUE(rtf.contains("\\'80 \\'e4 \\{x\\} \\\\ \\u321?"));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0"));
    auto again = load(rtf);
    EXPECT_EQ(again->toPlainText(), doc.toPlainText());
}

namespace {
void expectEveryTruncationRefused(const QByteArray& fixture)
{
    // Everything up to and including the last brace is the complete file, so each shorter prefix,
    // the empty one included, lacks at least the final brace and must fail. A fresh document per
    // prefix keeps one attempt from influencing the next.
    const qsizetype end = fixture.lastIndexOf('}') + 1;
    for (qsizetype n = 0; n < end; ++n) {
        QTextDocument doc;
        QString error;
        ASSERT_FALSE(Rtf::read(fixture.left(n), doc, &error)) << n;
        ASSERT_FALSE(error.isEmpty());
    }
    QTextDocument doc;
    EXPECT_TRUE(Rtf::read(fixture.left(end), doc));
}
} // namespace

TEST(Rtf, EveryTruncationOfTheOwnTemplateIsAnError)
{
    expectEveryTruncationRefused(RtfFixtures::fullTemplate());
}

TEST(Rtf, EveryTruncationOfForeignTemplatesIsAnError)
{
    expectEveryTruncationRefused(RtfFixtures::foreignTemplate());
    expectEveryTruncationRefused(RtfFixtures::plainEditorFile());
}

TEST(Rtf, MangledFilesNeverCrashOrHang)
{
    // The fixed seed makes each run damage the same bytes, so the round number printed on failure
    // leads back to the same input.
    QRandomGenerator random(20240517);
    const QByteArray base = RtfFixtures::fullTemplate();
    // Characters that mean something to the parser are far likelier to reach its odd paths than
    // arbitrary bytes. The draw uses sizeof minus one to leave out the terminating zero.
    static const char kSpice[] = "{}\\'*0123456789abcdefuxbinpictcellrowtrowdintblpar;-";
    int accepted = 0;
    for (int round = 0; round < 400; ++round) {
        QByteArray data = base;
        const int edits = 1 + random.bounded(8);
        for (int e = 0; e < edits; ++e) {
            // Eight edits remove at most 48 bytes, far fewer than the template has, so the bound
            // stays above zero.
            const int at = random.bounded(int(data.size()));
            switch (random.bounded(3)) {
            case 0: data[at] = kSpice[random.bounded(int(sizeof kSpice - 1))]; break;
            case 1: data.insert(at, kSpice[random.bounded(int(sizeof kSpice - 1))]); break;
            default: data.remove(at, 1 + random.bounded(6)); break;
            }
        }
        QTextDocument doc;
        if (Rtf::read(data, doc)) {
            ++accepted;
            // whatever was accepted can be written and read back
            QTextDocument again;
            ASSERT_TRUE(Rtf::read(Rtf::write(doc), again)) << round;
        }
    }
    // Guards the loop itself: if the reader refused all the damaged files, the write and read back
    // above would never have run.
    EXPECT_GT(accepted, 0);
}

TEST(Rtf, HostileNumbersAndNestingAreRefusedOrBounded)
{
    QTextDocument doc;
    QString error;
    // The braces balance, so it is the depth of 5000 groups and not a missing brace that has to be
    // refused.
    EXPECT_FALSE(Rtf::read(QByteArray("{\\rtf1 ") + QByteArray(5000, '{') + QByteArray(5000, '}') + "}", doc, &error));
    // \bin announces far more bytes than are left in the data.
    EXPECT_FALSE(Rtf::read("{\\rtf1 {\\pict\\pngblip\\bin99999999 x}}", doc, &error));
    EXPECT_FALSE(Rtf::read("no rtf", doc, &error));
    // Extreme sizes, a number that does not fit an int, and \cellx and \row without a \trowd are
    // no reason to refuse a file.
    EXPECT_TRUE(Rtf::read("{\\rtf1 {\\pict\\wmetafile8\\picwgoal2147483647\\pichgoal-5 00}\\fs99999999999 x\\cellx-5\\row}", doc, &error))
        << error.toStdString();
}

// Table edges at the ends of an int: held to the table limit on reading and on writing,
// so that no width between two edges overflows (the sanitizers abort on that).
TEST(Rtf, TableEdgesAtTheLimitsOfAnIntAreHeld)
{
    QTextDocument doc;
    QString error;
    ASSERT_TRUE(Rtf::read("{\\rtf1 \\trowd\\trleft-2147483647\\cellx2147483647\\cellx-2147483648\\pard\\intbl a\\cell "
                          "b\\cell\\row\\pard}",
                          doc, &error))
        << error.toStdString();
    QTextTable* table = firstTable(doc);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->format().intProperty(Rtf::TableLeftProperty), -Rtf::kMaxTableTwips);
    // The second edge lies left of the first. Each edge is held to the limit on its own and the
    // order is left as it was in the file.
    EXPECT_EQ(table->format().property(Rtf::TableCellXProperty).value<QList<int>>(),
              (QList<int>{Rtf::kMaxTableTwips, -Rtf::kMaxTableTwips}));
    EXPECT_TRUE(Rtf::write(doc).contains("\\trleft-1000000\\cellx1000000\\cellx-1000000"));

    // a table made in the program with its left edge at the top of an int and no edges kept
    for (const int left : {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        SCOPED_TRACE(left);
        QTextDocument made;
        QTextCursor cursor(&made);
        QTextTableFormat format;
        format.setProperty(Rtf::TableLeftProperty, left);
        // A width of 1e12 pixels is beyond an int as soon as it is turned into twips, and 100
        // pixels are 1500 twips.
        format.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 1e12), QTextLength(QTextLength::FixedLength, 100)});
        cursor.insertTable(1, 2, format);
        const QByteArray written = Rtf::write(made);
        const QByteArray edge = left > 0 ? "\\trleft1000000" : "\\trleft-1000000";
        EXPECT_TRUE(written.contains(edge)) << written.toStdString();
        // With the left edge held at 1000000, both column edges stay at that limit. With it held
        // at -1000000, the first width is held to 1000000 and ends at 0, and the second adds 1500.
        EXPECT_TRUE(written.contains(left > 0 ? "\\cellx1000000\\cellx1000000" : "\\cellx0\\cellx1500"))
            << written.toStdString();
        QTextDocument again;
        EXPECT_TRUE(Rtf::read(written, again));
    }
}
