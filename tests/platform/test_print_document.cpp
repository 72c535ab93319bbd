#include "platform/PrintDocument.h"
#include "platform/PrinterRegistry.h"
#include "support/FakePrinters.h"
#include "support/PdfPages.h"
#include "support/TempDir.h"

#include <QPrinter>
#include <gtest/gtest.h>

using print::PageItem;
using print::PrintDocument;

namespace {

// An A4 document with 1134-twip (2 cm) margins.
class PrintDocumentTest : public ::testing::Test {
protected:
    PrintDocumentTest()
    {
        doc.setPaperSize(QSize(11906, 16838));
        doc.MarginLeft = doc.MarginRight = doc.MarginTop = doc.MarginBottom = 1134;
        doc.Font = print::PrintFont{"Arial", 10};
    }

    std::vector<const PageItem*> texts(int page, const QString& text = {}) const
    {
        std::vector<const PageItem*> out;
        for (const PageItem& i : doc.page(page).items)
            if (i.kind == PageItem::Kind::Text && (text.isNull() || i.text == text))
                out.push_back(&i);
        return out;
    }
    const PageItem& onlyText(int page, const QString& text) const
    {
        const auto found = texts(page, text);
        if (found.size() != 1)
            throw std::runtime_error(QStringLiteral("\"%1\" found %2 times on page %3:\n%4")
                                         .arg(text)
                                         .arg(found.size())
                                         .arg(page)
                                         .arg(doc.dumpPage(page))
                                         .toStdString());
        return *found.front();
    }
    std::vector<const PageItem*> items(int page, PageItem::Kind kind) const
    {
        std::vector<const PageItem*> out;
        for (const PageItem& i : doc.page(page).items)
            if (i.kind == kind)
                out.push_back(&i);
        return out;
    }

    PrintDocument doc;
};

} // namespace

TEST(PrintColours, ValuesAndSystemColours)
{
    EXPECT_EQ(print::ColorFromValue(255), QColor(255, 0, 0));
    EXPECT_EQ(print::ColorFromValue(0x00ff00), QColor(0, 255, 0));
    EXPECT_EQ(print::ColorFromValue(0xff0000), QColor(0, 0, 255));
    EXPECT_EQ(print::ColorFromValue(65793), QColor(1, 1, 1));
    EXPECT_EQ(print::ColorFromValue(qint32(0x80000008)), QColor(Qt::black));   // window text
    EXPECT_EQ(print::ColorFromValue(qint32(0x80000005)), QColor(Qt::white));   // window
    EXPECT_EQ(print::ColorFromValue(qint32(0x8000000F)), QColor(0xf0, 0xf0, 0xf0));
    EXPECT_FALSE(print::ColorFromValue(-1).isValid());
    EXPECT_EQ(print::FontTwin("Arial"), "Liberation Sans");
    EXPECT_EQ(print::FontTwin("Times New Roman"), "Liberation Serif");
    EXPECT_EQ(print::FontTwin("DejaVu Sans"), "DejaVu Sans");
}

TEST_F(PrintDocumentTest, PageEventsRunInOrderAtEveryPageStart)
{
    QStringList calls;
    auto record = [&](const char* name) {
        return [&calls, name, this] { calls << QStringLiteral("%1@%2").arg(QLatin1String(name)).arg(doc.CurrentPage()); };
    };
    doc.setEvents({record("beforeHeader"), record("afterHeader"), record("beforeFooter"), record("afterFooter"),
                   record("newPage"), {}});
    doc.StartDoc();
    doc.NewPage();
    doc.EndDoc();
    EXPECT_EQ(calls, (QStringList{"beforeHeader@1", "afterHeader@1", "beforeFooter@1", "afterFooter@1", "newPage@1",
                                  "beforeHeader@2", "afterHeader@2", "beforeFooter@2", "afterFooter@2", "newPage@2"}));
    EXPECT_EQ(doc.PageCount(), 2);
}

TEST_F(PrintDocumentTest, HeaderAndFooterTextsSitOutsideTheTextArea)
{
    doc.HeaderFont = print::PrintFont{"Arial", 12, true};
    doc.HeaderText = "Fahrzeugliste";
    doc.FooterText = "Seite 1";
    doc.StartDoc();
    const PageItem& head = onlyText(1, "Fahrzeugliste");
    EXPECT_EQ(head.box.left(), 1134);
    EXPECT_EQ(head.box.top() + head.box.height(), 1134 - 200);   // foot 200 above the top margin
    EXPECT_TRUE(doc.fontAt(head.font).bold);
    const PageItem& foot = onlyText(1, "Seite 1");
    EXPECT_EQ(foot.box.top(), 16838 - 1134 + 200);
}

TEST_F(PrintDocumentTest, TableCellsWidthsAndFiller)
{
    doc.LineStyle = 5;
    doc.StartDoc();
    // the list builder's filler: a 1-twip column headed "ZZ" and the rest of the width
    doc.AddTable("~3000|~>3000|~1|3638;", "Name|Menge|ZZ;", "Müller|45,50||;", QColor(0xc0, 0xc0, 0xc0), {}, false);
    doc.EndDoc();

    const PageItem& name = onlyText(1, "Name");
    EXPECT_EQ(name.box.left(), 1134 + 60);
    EXPECT_EQ(name.box.top(), 1134 + 20);
    EXPECT_EQ(name.align, PageItem::Align::Left);
    const PageItem& menge = onlyText(1, "45,50");
    EXPECT_EQ(menge.align, PageItem::Align::Right);
    EXPECT_EQ(menge.box.left() + menge.box.width(), 1134 + 6000 - 60);   // flush right in its cell
    EXPECT_GT(menge.box.top(), name.box.top());                          // the row under the header
    EXPECT_TRUE(texts(1, "ZZ").empty()) << "the 1-twip column shows nothing";
    for (const PageItem* t : texts(1))
        EXPECT_TRUE(t->clip.contains(t->box.topLeft())) << doc.dumpPage(1).toStdString();

    const auto shades = items(1, PageItem::Kind::Rect);
    ASSERT_EQ(shades.size(), 1u) << "only the header row is shaded";
    EXPECT_EQ(shades[0]->box, QRect(1134, 1134, 9639, shades[0]->box.height()));
    EXPECT_EQ(QColor(shades[0]->colour), QColor(0xc0, 0xc0, 0xc0));
    // style 5: rules above and below the header row and below the row
    const auto rules = items(1, PageItem::Kind::Line);
    ASSERT_EQ(rules.size(), 3u) << doc.dumpPage(1).toStdString();
    EXPECT_EQ(rules[0]->line, QLine(1134, 1134, 1134 + 9639, 1134));
}

TEST_F(PrintDocumentTest, LineStyleZeroDrawsNoRules)
{
    doc.StartDoc();
    doc.AddTable("~3000;", "Name;", "Müller;", {}, {}, false);
    EXPECT_TRUE(items(1, PageItem::Kind::Line).empty());
    EXPECT_TRUE(items(1, PageItem::Kind::Rect).empty());
}

TEST_F(PrintDocumentTest, FormatWidths)
{
    struct Case { const char* format; std::vector<int> lefts; };   // left edge of "a", "b", "c"
    const Case cases[] = {
        {"1000|2000|3000;", {1134, 2134, 4134}},
        {"1000,6|2000|3000;", {1134, 2135, 4135}},     // a decimal comma, rounded
        {"1000|0|3000;", {1134, -1, 2134}},            // width 0: no room, nothing shown
        {"1000|-500|3000;", {1134, -1, 2134}},         // negative: the same
        {">1000|~2000|~>3000|;", {1134, 2134, 4134}},  // a final "|" before ";" adds no column
    };
    for (const Case& c : cases) {
        doc.StartDoc();
        doc.AddTable(c.format, "a|b|c;", "x|y|z;", {}, {}, false);
        const char* names[] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i) {
            const auto found = texts(1, names[i]);
            if (c.lefts[size_t(i)] < 0) {
                EXPECT_TRUE(found.empty()) << c.format << " " << names[i];
            } else {
                ASSERT_EQ(found.size(), 1u) << c.format << " " << names[i];
                EXPECT_EQ(found[0]->clip.left() - 30, c.lefts[size_t(i)]) << c.format << " " << names[i];
            }
        }
    }
}

TEST_F(PrintDocumentTest, BadFormatRaisesTheErrorEventAndThrows)
{
    QStringList errors;
    doc.setEvents({{}, {}, {}, {}, {}, [&](const QString& m) { errors << m; }});
    doc.StartDoc();
    EXPECT_THROW(doc.AddTable("~abc|;", "a;", "b;", {}, {}, false), print::PrintError);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("Tabellenformat"));
}

TEST_F(PrintDocumentTest, WrappedCellsMakeTheRowTaller)
{
    const QString longText = "Kraftstoff für die Fahrzeuge der Niederlassung Nord";
    doc.StartDoc();
    doc.AddTable("1500|1500;", "A|B;", longText + "|kurz;", {}, {}, false);
    doc.AddTable("1500|1500;", "A|B;", "eins|zwei;", {}, {}, true);
    const auto lines = texts(1);
    int wrappedLines = 0;
    for (const PageItem* t : lines)
        if (longText.contains(t->text) && t->text != "A")
            ++wrappedLines;
    EXPECT_GE(wrappedLines, 3) << doc.dumpPage(1).toStdString();
    const PageItem& kurz = onlyText(1, "kurz");
    const PageItem& eins = onlyText(1, "eins");
    EXPECT_GE(eins.box.top() - kurz.box.top(), wrappedLines * kurz.box.height()) << "the next row starts below all lines";
    for (const PageItem* t : lines)
        EXPECT_LE(doc.fontAt(t->font).size, 10);

    // without wrap the same text stays on one line, clipped to its cell
    doc.StartDoc();
    doc.AddTable("~1500|~1500;", "A|B;", longText + "|kurz;", {}, {}, false);
    const PageItem& one = onlyText(1, longText);
    EXPECT_EQ(one.clip.right(), 1134 + 1500 - 30 - 1);
}

TEST_F(PrintDocumentTest, TableBreaksToANewPageWithItsHeaderRowAgain)
{
    int newPages = 0;
    doc.setEvents({{}, {}, {}, {}, [&] { ++newPages; }, {}});
    doc.StartDoc();
    for (int i = 1; i <= 80; ++i)
        doc.AddTable("~2000|~>2000;", "Nr|Menge;", QStringLiteral("Zeile %1|%2;").arg(i).arg(i * 10), QColor(Qt::gray),
                     {}, i > 1);
    doc.EndDoc();
    ASSERT_EQ(doc.PageCount(), 2);
    EXPECT_EQ(newPages, 2);
    for (int page : {1, 2}) {
        const PageItem& head = onlyText(page, "Nr");
        EXPECT_EQ(head.box.top(), 1134 + 20) << "header row at the top of page " << page;
        EXPECT_EQ(items(page, PageItem::Kind::Rect).size(), 1u);
    }
    // every row once, in order, none below the bottom margin
    int expected = 1;
    for (int page : {1, 2})
        for (const PageItem* t : texts(page))
            if (t->text.startsWith("Zeile ")) {
                EXPECT_EQ(t->text, QStringLiteral("Zeile %1").arg(expected++));
                EXPECT_LE(t->clip.bottom(), 16838 - 1134);
            }
    EXPECT_EQ(expected, 81);
}

// A row that goes on to a new page keeps the text colour it was added in, though the page
// events set their own; the repeated heading row takes theirs. So do the lines of a row
// taller than a page on each page it runs over.
TEST_F(PrintDocumentTest, ARowKeepsItsColourOnANewPage)
{
    doc.setEvents({{}, [&] { doc.TextColor = Qt::blue; }, {}, {}, {}, {}});
    doc.StartDoc();
    QStringList words;
    for (int i = 1; i <= 400; ++i)
        words << QStringLiteral("Wort%1").arg(i);
    for (int i = 1; i <= 81; ++i) {
        doc.TextColor = i < 40 ? Qt::green : Qt::red;
        doc.AddTable("1500|2000;", "Nr|Text;", QStringLiteral("Zeile %1|%2;").arg(i).arg(i == 81 ? words.join(' ') : "kurz"),
                     QColor(Qt::gray), {}, i > 1);
    }
    doc.EndDoc();
    ASSERT_GE(doc.PageCount(), 4);
    for (int page = 1; page <= doc.PageCount(); ++page) {
        SCOPED_TRACE(page);
        for (const PageItem* t : texts(page)) {
            if (t->text == "kurz")
                continue;   // beside its "Zeile"
            const bool heading = t->text == "Nr" || t->text == "Text";
            const int row = t->text.startsWith("Zeile ") ? t->text.mid(6).toInt() : 0;
            // page 1's heading row is drawn with the first row, in its colour
            const QColor expected = heading    ? (page == 1 ? QColor(Qt::green) : QColor(Qt::blue))
                                    : row && row < 40 ? QColor(Qt::green)
                                                      : QColor(Qt::red);
            EXPECT_EQ(QColor(t->colour), expected) << t->text.toStdString();
        }
    }
}

// A cell of 400 words in a narrow wrapping column is taller than a page: it begins below the
// heading row where the table stands and goes on over the next pages, each page under the
// repeated heading row, no line below the bottom margin and no word lost.
TEST_F(PrintDocumentTest, ARowTallerThanAPageGoesOnOverTheNextPages)
{
    QStringList words;
    for (int i = 1; i <= 400; ++i)
        words << QStringLiteral("Wort%1").arg(i);
    doc.StartDoc();
    doc.AddTable("1500|~1500;", "Text|Nr;", "vorher|1;", QColor(Qt::gray), {}, false);
    doc.AddTable("1500|~1500;", "Text|Nr;", words.join(' ') + "|2;", QColor(Qt::gray), {}, true);
    doc.AddTable("1500|~1500;", "Text|Nr;", "danach|3;", QColor(Qt::gray), {}, true);
    doc.EndDoc();
    ASSERT_GE(doc.PageCount(), 3);
    const int bottom = 16838 - 1134;
    QStringList printed;
    for (int page = 1; page <= doc.PageCount(); ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(onlyText(page, "Text").box.top(), 1134 + 20) << "heading row on top of every page";
        bool wordsHere = false;
        for (const PageItem* t : texts(page)) {
            EXPECT_LE(t->box.bottom(), bottom) << t->text.toStdString();
            if (t->text.startsWith("Wort")) {
                printed << t->text.split(' ', Qt::SkipEmptyParts);
                wordsHere = true;
            }
        }
        if (page < doc.PageCount()) {
            EXPECT_TRUE(wordsHere) << "no page left with its heading row alone";
        }
        for (const PageItem* rule : items(page, PageItem::Kind::Line))
            EXPECT_LE(rule->line.y1(), bottom);
    }
    EXPECT_EQ(printed, words);
    // the long row starts on page 1 right below the row before it, beside its number
    const PageItem* firstLine = nullptr;
    for (const PageItem* t : texts(1))
        if (!firstLine && t->text.startsWith("Wort1 "))
            firstLine = t;
    ASSERT_NE(firstLine, nullptr);
    EXPECT_EQ(onlyText(1, "2").box.top(), firstLine->box.top());
    EXPECT_EQ(texts(doc.PageCount(), "danach").size(), 1u);
}

TEST_F(PrintDocumentTest, ParagraphsTextBoxesAndExtents)
{
    doc.StartDoc();
    doc.Paragraph("Erste Zeile");
    doc.Paragraph(" ");
    doc.Paragraph("Dritte");
    const PageItem& first = onlyText(1, "Erste Zeile");
    const PageItem& third = onlyText(1, "Dritte");
    EXPECT_EQ(first.box.top(), 1134);
    EXPECT_GT(third.box.top(), first.box.top() + first.box.height()) << "a blank paragraph takes a line";
    EXPECT_EQ(texts(1).size(), 2u);

    const double w = doc.TextWidth("Seite 1");
    EXPECT_GT(w, 500);
    EXPECT_LT(w, 1000);   // about 7 characters of 10 points
    EXPECT_NEAR(doc.TextHeight("Wg"), 230, 30);
    doc.Font.size = 20;
    EXPECT_NEAR(doc.TextWidth("Seite 1"), 2 * w, 20);

    doc.TextBox("rechts", 5000, 600, 1000, 0, PageItem::Align::Right);
    const PageItem& right = onlyText(1, "rechts");
    EXPECT_EQ(right.box, QRect(5000, 600, 1000, qRound(doc.TextHeight("Wg"))));
    EXPECT_TRUE(right.clip.isEmpty());
    doc.PenColor = QColor(255, 0, 0);
    doc.PenWidth = 20;
    doc.DrawLine(1134, 900, 10772, 900);
    const auto lines = items(1, PageItem::Kind::Line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->penWidth, 20);
    EXPECT_EQ(QColor(lines[0]->colour), QColor(255, 0, 0));
    EXPECT_TRUE(doc.dumpPage(1).contains("line 1134,900-10772,900 w20 #ff0000"));
}

TEST_F(PrintDocumentTest, LandscapePageSize)
{
    doc.setOrientation(PrintDocument::Orientation::Landscape);
    EXPECT_EQ(doc.PageWidth(), 16838);
    EXPECT_EQ(doc.PageHeight(), 11906);
    QPrinter printer;
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    doc.setPaperFrom(printer);
    EXPECT_EQ(doc.PageWidth(), 11906);
}

TEST_F(PrintDocumentTest, PrintsARangeToPdf)
{
    TempDir dir;
    doc.StartDoc();
    for (int p = 1; p <= 4; ++p) {
        doc.Paragraph(QStringLiteral("Seite %1").arg(p));
        if (p < 4)
            doc.NewPage();
    }
    doc.EndDoc();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.file("range.pdf"));
    doc.print(printer, 2, 3, "Quorvel Druckausgabe");
    EXPECT_EQ(PdfPageCount(dir.file("range.pdf")), 2);
    printer.setOutputFileName(dir.file("all.pdf"));
    doc.print(printer, 1, 99, "Quorvel Druckausgabe");
    EXPECT_EQ(PdfPageCount(dir.file("all.pdf")), 4);
}

TEST(PrinterRegistry, InstalledSetReplacesTheSystemsAndIsRestored)
{
    PrinterRegistry* system = &Printers();
    {
        TempDir dir;
        auto guard = FakePrinters::install({{"PDF", true, dir.file("out.pdf")}, {"Kaputt", false, {}}}, "PDF");
        EXPECT_EQ(Printers().names(), (QStringList{"PDF", "Kaputt"}));
        EXPECT_EQ(Printers().defaultName(), "PDF");
        EXPECT_TRUE(Printers().usable("PDF"));
        EXPECT_FALSE(Printers().usable("Kaputt"));
        EXPECT_FALSE(Printers().usable("Fehlt"));
        EXPECT_EQ(Printers().printer("PDF")->outputFormat(), QPrinter::PdfFormat);
    }
    EXPECT_FALSE(Printers().usable(QString()));
    (void)system;
}

// A job the queue did not take is told with its reason in German, whatever the print system
// said: its own words are English ("No such file or directory" for a queue deleted while the
// print dialog was open).
TEST(PrinterRegistry, AJobNotTakenIsToldInGerman)
{
    TempDir dir;
    const struct {
        int status;
        bool gone;
        const char* reason;
    } cases[] = {
        {0x0506, false, "die Warteschlange nimmt keine Aufträge an"},
        {0x0500, true, "die Druckerwarteschlange gibt es nicht mehr"},
        {0x0500, false, "interner Fehler des Drucksystems"},
        {0x0502, false, "das Drucksystem ist nicht erreichbar"},
        {0x0403, false, "der Benutzer darf auf diesem Drucker nicht drucken"},
        {0x0412, false, "Fehler 0x0412 des Drucksystems"},   // a status the program does not name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        FakePrinters::Entry queue{"Warteschlange", true, dir.file("out.pdf"), true, false, c.status, c.gone};
        auto guard = FakePrinters::install({queue}, "Warteschlange");
        EXPECT_EQ(JobNotTaken(*Printers().printer("Warteschlange")),
                  QString("Der Drucker hat den Druckauftrag nicht angenommen (%1)").arg(QString::fromUtf8(c.reason)));
    }
    auto guard = FakePrinters::install({{"PDF", true, dir.file("out.pdf")}}, "PDF");
    EXPECT_EQ(JobNotTaken(*Printers().printer("PDF")), "");
}

// A table wider than the room between the margins (9638 twips on A4 with 2 cm margins) is
// drawn reduced to it, columns, cell spacing and font together, also on the pages it goes on
// to; a table that fits (the 1-twip filler column, which shows nothing, not counted) keeps its
// widths and the body font exactly.
TEST_F(PrintDocumentTest, TableWiderThanTheMarginsIsReducedToThem)
{
    struct Case {
        const char* format;
        double scale;   // 1: drawn as handed
    };
    const Case cases[] = {
        {"~4819|~>4819|~1|0;", 1.0},                      // the room exactly, with the filler
        {"~4819|~>4819;", 1.0},
        {"~4819|~>4820|~1|0;", 9638.0 / 9640.0},          // one twip over
        {"~6000|~>6000|~1|-2362;", 9638.0 / 12001.0},     // the second column past the paper's edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        doc.LineStyle = 5;
        doc.StartDoc();
        for (int row = 0; row < 80; ++row)
            doc.AddTable(c.format, QStringList{"Station", "Menge", "ZZ"},
                         QStringList{"Betriebshof Nord", QString::number(row)}, {}, {}, row > 0);
        doc.EndDoc();
        ASSERT_GE(doc.PageCount(), 2);
        EXPECT_EQ(doc.SmallestTableScale(), c.scale);
        for (int page = 1; page <= doc.PageCount(); ++page) {
            const PageItem& menge = onlyText(page, "Menge");   // the heading row on every page
            EXPECT_EQ(doc.fontAt(menge.font), (print::PrintFont{"Arial", 10 * c.scale}));
            EXPECT_LE(menge.clip.right(), 11906 - 1134) << "inside the right margin";
            for (const PageItem* t : texts(page))
                EXPECT_LE(t->box.right(), 11906 - 1134) << t->text.toStdString();
            for (const PageItem* rule : items(page, PageItem::Kind::Line))
                EXPECT_LE(rule->line.x2(), 11906 - 1134 + 1) << "the filler's twip at most";
        }
        const PageItem& station = onlyText(1, "Station");
        if (c.scale == 1.0) {
            EXPECT_EQ(station.box, QRect(1134 + 60, 1134 + 20, 4819 - 120, station.box.height()));
        } else {
            // the first column, its width and its spacing reduced alike
            const int first = QString(c.format).mid(1, 4).toInt();
            const int pad = int(std::lround(60 * c.scale));
            EXPECT_EQ(station.box.left(), 1134 + pad);
            EXPECT_NEAR(station.box.width(), first * c.scale - 2 * pad, 1.0);
        }
    }
}
