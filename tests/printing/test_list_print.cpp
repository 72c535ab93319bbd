/*
 * Checks the list printing in two stages: first the helpers that turn names, widths, margins and
 * placeholder texts into strings and numbers, then BuildListDocument, which draws database rows
 * into a PrintDocument. The builder tests read the finished pages back as text items with a box
 * and a clip, in twips. Field names, column widths and PrintSettings are globals shared with the
 * code under test, so a test changes them before it calls the builder. Field slot i and width slot
 * i belong together, and an empty name or a zero width means that the slot is not printed.
 */
#include "print_fixture.h"
#include "printing/list_print.h"
#include "printing/print_handover.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>

using Printing::PrintSettings;

// The expected format holds one width per printed column, with "~" in front when wrapping is off,
// then a column of width 1 headed "ZZ" and the filler. The filler is the usable width less the
// printed columns, without the 1: 10000 - 3000 - 3000 = 4000. Whether it is added depends on the
// columns before the last: 5000 of 10000 leaves room, so 5000 + 6000 still gets one of -1000,
// while 6000 + 5000 gets none.
TEST(ListPrintTable, WidthsWrapAndFiller)
{
    struct Case {
        QStringList names;
        std::vector<qint32> widths;
        bool wrap;
        int usable;
        const char* format;
        const char* header;
    };
    const Case cases[] = {
        {{"Name", "Ort", ""}, {3000, 3000, 0}, false, 10000, "~3000|~3000|~1|4000;", "Name|Ort|ZZ;"},
        {{"Name", "Ort", ""}, {3000, 3000, 0}, true, 10000, "3000|3000|~1|4000;", "Name|Ort|ZZ;"},
        // exactly full: the last column's width keeps the filler, of width 0
        {{"Name", "Ort"}, {5000, 5000}, false, 10000, "~5000|~5000|~1|0;", "Name|Ort|ZZ;"},
        // the last column crosses the margin: a filler of negative width
        {{"Name", "Ort"}, {5000, 6000}, false, 10000, "~5000|~6000|~1|-1000;", "Name|Ort|ZZ;"},
        // the columns before the last already overflow: no filler
        {{"Name", "Ort", "PLZ"}, {6000, 5000, 1000}, false, 10000, "~6000|~5000|~1000;", "Name|Ort|PLZ;"},
        // empty slots are skipped: a name without width, a width without name
        {{"Name", "Ort", "", "PLZ"}, {3000, 0, 2000, 1000}, false, 10000, "~3000|~1000|~1|6000;", "Name|PLZ|ZZ;"},
    };
    for (const Case& c : cases) {
        const ListTableLayout t = LayoutListTable("P", c.names, c.widths, c.wrap, c.usable);
        EXPECT_EQ(t.format, c.format);
        EXPECT_EQ(t.header, c.header);
    }
    // The printed list holds slot numbers of the input, not positions among the printed columns:
    // slot 1 has no name, so the second printed column is slot 2. Callers index names and widths
    // with it.
    EXPECT_EQ(LayoutListTable("P", {"Name", "", "PLZ"}, {3000, 2000, 1000}, false, 10000).printed,
              (std::vector<int>{0, 2}));
}

TEST(ListPrintTexts, PlaceholdersReplaceTheirFirstOccurrence)
{
    // Seeding stands for the first page, so "%s" becomes 1 without a page number being passed.
    EXPECT_EQ(SeedText("Seite %s", "01.03.2024"), "Seite 1");
    EXPECT_EQ(SeedText("Liste %d / %d", "01.03.2024"), "Liste 01.03.2024 / %d");
    EXPECT_EQ(PageText("Seite %s vom %d", 7, "01.03.2024"), "Seite 7 vom 01.03.2024");
    EXPECT_EQ(PageText("Seite %s, %s", 7, "01.03.2024"), "Seite 7, %s");
    // the page number goes in first: a "%d" it brings along is not there
    EXPECT_EQ(PageText("%d%s", 3, "x"), "x3");
}

TEST(HandOverNumbers, MarginsAndFontSizes)
{
    // The pairs fit 56.7 twips to the millimetre with halves rounded to the even number: 5 mm is
    // 283.5 and gives 284, 15 mm is 850.5 and gives 850, 75 mm is 4252.5 and gives 4252. The exact
    // 1440 / 25.4 would give 283 for 5 mm.
    const std::pair<int, int> margins[] = {{1, 57}, {5, 284}, {15, 850}, {20, 1134}, {75, 4252}, {10, 567}};
    for (const auto& [mm, twips] : margins)
        EXPECT_EQ(MarginTwips(mm), twips) << mm << " mm";
    // Font sizes become whole points, a half going to the even neighbour: 10.5 gives 10, but 11.5
    // gives 12.
    EXPECT_EQ(HandOverFontSize(11.25), 11);
    EXPECT_EQ(HandOverFontSize(10.5), 10);
    EXPECT_EQ(HandOverFontSize(11.5), 12);
    EXPECT_EQ(HandOverFontSize(8.75), 9);
}

TEST(HandOverFieldList, TickedColumnsFromSlotZero)
{
    std::vector<PrintColumnChoice> columns;
    // Columns 1, 7, 13 and 19 are ticked, so the expected names show that ticked fields are packed
    // to the front in order, leaving no gaps for the unticked ones.
    for (int i = 0; i < 24; ++i)
        columns.push_back({QStringLiteral("F%1").arg(i), 1000 + i, i % 6 == 1});
    columns[7].width = 0;   // ticked, but without width on the screen
    ASSERT_TRUE(FillPrintFieldList(columns));
    // One slot more than the 24 columns, so an empty slot ends the list even when every column is
    // ticked.
    ASSERT_EQ(Printing::RowFieldNames.size(), 25);
    EXPECT_EQ(Printing::RowFieldNames.mid(0, 5), (QStringList{"F1", "F7", "F13", "F19", ""}));
    EXPECT_EQ(Printing::PrintColumnWidths[0], 1001);
    // A ticked column of zero width keeps its slot, so names and widths stay aligned; the table
    // layout is what leaves it out later.
    EXPECT_EQ(Printing::PrintColumnWidths[1], 0);
    EXPECT_EQ(Printing::PrintColumnWidths[24], 0);

    ScriptedPrompt prompt;
    prompt.ok("Keine Felder zum Audruck gewählt");
    for (auto& c : columns)
        c.ticked = false;
    EXPECT_FALSE(FillPrintFieldList(columns));
    EXPECT_EQ(Printing::RowFieldNames.size(), 25) << "nothing changed";
    EXPECT_EQ(prompt.shown().at(0).icon, Prompt::Icon::Warning);

    // Clearing leaves one empty slot in both lists rather than none, so reading slot 0 stays
    // valid.
    ClearPrintFieldList();
    EXPECT_EQ(Printing::RowFieldNames, QStringList{QString()});
    EXPECT_EQ(Printing::PrintColumnWidths, std::vector<qint32>{0});
}

class ListBuilder : public PrintFixture {};

TEST_F(ListBuilder, RowsNullCellsAndSeededTexts)
{
    addFuellings(3);
    print::PrintDocument doc;
    // Two "%d" in the header show that the builder seeds texts as SeedText does: the first takes
    // the date, the second stays.
    PrintSettings.KopfL.Text = "Liste %d / %d";
    int yields = 0;
    const int pages = BuildListDocument(doc, "T", openRows(), PrintSettings, Printing::RowFieldNames,
                                        Printing::PrintColumnWidths, "05.03.2024", [&] { ++yields; });
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(yields, 4) << "once at the start and after every row";
    EXPECT_EQ(doc.HeaderText, "Liste 05.03.2024 / %d");
    EXPECT_EQ(doc.FooterText, "Seite 1 von Quorvel");
    EXPECT_EQ(doc.LineStyle, 5);
    EXPECT_EQ(textsOn(doc, 1, "Diesel").size(), 2u) << "the third fuelling has no Sorte";
    EXPECT_EQ(textsOn(doc, 1, "N.A.").size(), 1u);
    EXPECT_EQ(textsOn(doc, 1, "40,01").size(), 1u);
    EXPECT_EQ(textsOn(doc, 1, "01.03.2024 06:00:00").size(), 1u);
    EXPECT_EQ(rows.AbsolutePosition(), 0) << "the list's current row stays";
}

TEST_F(ListBuilder, EmptyListAndUnknownFieldAreErrors)
{
    print::PrintDocument doc;
    EXPECT_THROW(BuildListDocument(doc, "T", openRows(), PrintSettings, Printing::RowFieldNames,
                                   Printing::PrintColumnWidths, "05.03.2024", {}),
                 jet::Error);
    // A row has to exist now, otherwise the empty list would raise the error and the unknown field
    // would go untested.
    addFuellings(1);
    // Only the name changes; the slot keeps its width and therefore still counts as a printed
    // column that has to be looked up.
    Printing::RowFieldNames[1] = "Gibtsnicht";
    EXPECT_THROW(BuildListDocument(doc, "T", openRows(), PrintSettings, Printing::RowFieldNames,
                                   Printing::PrintColumnWidths, "05.03.2024", {}),
                 jet::Error);
    // A build that throws leaves the document open, so a caller can tell it from a finished one.
    EXPECT_FALSE(doc.ended());
}

TEST_F(ListBuilder, HeadingPlaceholders)
{
    PrintSettings.Gliederung = "Fahrzeug";
    PrintSettings.SubGliederung = "<Keine>";
    PrintSettings.DatumVon = "01.03.2024";
    PrintSettings.DatumBis = "31.03.2024";
    const QStringList fields{"Nr", "Datum", "Menge", "Fahrzeug", "Sorte", ""};
    const QString src = "%Fahrzeug% %Menge% %Sorte%|%d|%d|%Gliederung%/%SubGliederung% %DatumVon%-%DatumBis%";

    int lookups = 0;
    // No value at all (nullopt) leaves the placeholder standing in the text, unlike a Null value,
    // which replaces it with nothing.
    const HeadingLookup none = [&](const QString&) -> std::optional<QVariant> {
        ++lookups;
        return std::nullopt;
    };
    EXPECT_EQ(ExpandHeading(src, fields, none, PrintSettings, "05.03.2024"),
              "%Fahrzeug% %Menge% %Sorte%|05.03.2024|%d|Fahrzeug/<Keine> 01.03.2024-31.03.2024");
    EXPECT_EQ(lookups, 3) << "a lookup for each placeholder found";

    const HeadingLookup found = [](const QString& field) -> std::optional<QVariant> {
        if (field == "Menge")
            return QVariant(4550);
        if (field == "Fahrzeug")
            return QVariant("HH-%d 1");   // a "%d" a value brings in is expanded as the date
        return QVariant();                // Null
    };
    // Field values go in before the date. The "%d" inside the vehicle's value is then the first
    // one in the text and takes the date, so both "%d" of the source stay. Menge appears as the
    // raw 4550, without the decimals a table cell shows.
    EXPECT_EQ(ExpandHeading(src, fields, found, PrintSettings, "05.03.2024"),
              "HH-05.03.2024 1 4550 |%d|%d|Fahrzeug/<Keine> 01.03.2024-31.03.2024");
}

// The fixture's eight columns take 10500 twips: wider than the 9638 between the margins of A4
// upright, they are reduced to that room and the status line says by how much; on A4 across
// they fit and print at their own widths in the body font.
TEST_F(ListBuilder, ColumnsWiderThanThePageAreReducedToIt)
{
    addFuellings(2);
    for (bool landscape : {false, true}) {
        SCOPED_TRACE(landscape ? "Querformat" : "Hochformat");
        print::PrintDocument doc;
        doc.setOrientation(landscape ? print::PrintDocument::Orientation::Landscape
                                     : print::PrintDocument::Orientation::Portrait);
        BuildListDocument(doc, "T", openRows(), PrintSettings, Printing::RowFieldNames, Printing::PrintColumnWidths,
                          "05.03.2024", {});
        // 1134 twips are the 20 mm margin, as MarginTwips gives it.
        const int right = doc.PageWidth() - 1134;
        for (const char* caption : {"Datum", "Station", "Sorte", "Menge", "KM-Stand", "Fahrzeug", "Preis", "Schnitt"}) {
            const auto head = textsOn(doc, 1, caption);
            ASSERT_EQ(head.size(), 1u) << caption;
            EXPECT_GE(head[0]->box.left(), 1134) << caption;
            EXPECT_LE(head[0]->clip.right(), right) << caption;
        }
        const auto price = textsOn(doc, 1, "61,00");   // the last but one column's value
        ASSERT_EQ(price.size(), 1u);
        EXPECT_LE(price[0]->box.right(), right);
        const auto station = textsOn(doc, 1, "Station");
        if (landscape) {
            EXPECT_EQ(doc.SmallestTableScale(), 1.0);
            EXPECT_EQ(TableReductionText(doc.SmallestTableScale()), QString());
            // Station is the second column: left margin 1134, first column 2000, then 60 twips of
            // padding inside the cell.
            EXPECT_EQ(station[0]->box.left(), 1134 + 2000 + 60) << "the handed widths";
            EXPECT_EQ(doc.fontAt(station[0]->font), (print::PrintFont{"Arial", 10}));
        } else {
            // The table is 10501 wide, the eight columns plus the separator column of 1; the
            // negative filler does not count. 9638 / 10501 is about 0.918, and the percentage is
            // cut, not rounded, to 91.
            EXPECT_EQ(doc.SmallestTableScale(), 9638.0 / 10501.0);
            EXPECT_EQ(TableReductionText(doc.SmallestTableScale()), "Tabelle auf 91 % verkleinert");
            EXPECT_LT(doc.fontAt(station[0]->font).size, 10);
        }
    }
    EXPECT_EQ(TableReductionText(0.999), "Tabelle auf 99 % verkleinert") << "reduced at all never reads 100 %";
}

// A cell's text stays in its column: a "|" or ";" in a value is text, not a column break, and a
// text wider than its column is cut at the column's edge, or wrapped within it with
// "Zeilenumbruch".
TEST_F(ListBuilder, CellTextsStayInTheirColumns)
{
    addFuellings(1);
    exec("UPDATE Tankdaten SET Station = 'Nord | Hafen;', Fahrzeug = 'Betriebshof Nord'");
    Printing::RowFieldNames = {"Station", "Fahrzeug", "Sorte", ""};
    Printing::PrintColumnWidths = {2000, 900, 1200, 0};
    // The wrap setting is a number used as a flag: 0 is off, -1 is on.
    for (qint16 wrap : {qint16(0), qint16(-1)}) {
        SCOPED_TRACE(wrap);
        PrintSettings.Umbruch = wrap;
        print::PrintDocument doc;
        BuildListDocument(doc, "T", openRows(), PrintSettings, Printing::RowFieldNames, Printing::PrintColumnWidths,
                          "05.03.2024", {});
        // a column by its heading's first line (with "Zeilenumbruch" a heading wraps too)
        const auto column = [&](const QString& caption) {
            for (const print::PageItem* t : textsOn(doc, 1))
                if (caption.startsWith(t->text))
                    return t->clip;
            // Reports the missing heading with a dump of the page and goes on with an empty
            // rectangle, since a lambda that returns a value cannot use a fatal assertion.
            ADD_FAILURE() << caption.toStdString() << "\n" << doc.dumpPage(1).toStdString();
            return QRect();
        };
        // the texts drawn in a column below its heading, top to bottom
        const auto under = [&](const QRect& head) {
            QStringList out;
            for (const print::PageItem* t : textsOn(doc, 1))
                if (t->clip.left() == head.left() && t->clip.right() == head.right() && t->clip.top() > head.top())
                    out << t->text;
            return out;
        };
        EXPECT_EQ(under(column("Station")), QStringList{"Nord | Hafen;"}) << doc.dumpPage(1).toStdString();
        EXPECT_EQ(under(column("Sorte")), QStringList{"Diesel"}) << "not shifted one column to the right";
        const QRect vehicle = column("Fahrzeug");
        EXPECT_LT(vehicle.right(), column("Sorte").left()) << "the clip ends before the next column";
        // Without wrapping the item keeps its full text and only the clip cuts what is drawn. With
        // wrapping each line is an item of its own, and a word wider than the column is broken
        // inside: "Betriebs", "hof Nord".
        if (wrap == 0)
            EXPECT_EQ(under(vehicle), QStringList{"Betriebshof Nord"});
        else
            EXPECT_EQ(under(vehicle), (QStringList{"Betriebs", "hof Nord"}));
    }
}

// Margins of a millimetre keep the header and footer on the paper, and a printer's
// unprintable edges hold every margin at least that far in.
TEST_F(ListBuilder, NarrowMarginsKeepHeaderAndFooterOnThePaper)
{
    addFuellings(1);
    // 57 twips are the 1 mm margin, the smallest the dialogs accept.
    PrintSettings.MarginLeft = PrintSettings.MarginRight = PrintSettings.MarginTop = PrintSettings.MarginBottom = 57;
    // QMargins takes left, top, right, bottom. The first case has no unprintable edges; in the
    // second all four exceed the 57 twips asked for.
    for (const QMargins& edges : {QMargins(), QMargins(300, 250, 280, 400)}) {
        SCOPED_TRACE(edges.top());
        print::PrintDocument doc;
        BuildListDocument(doc, "T", openRows(), PrintSettings, Printing::RowFieldNames, Printing::PrintColumnWidths,
                          "05.03.2024", {}, edges);
        const QRect printable = QRect(0, 0, doc.PageWidth(), doc.PageHeight()).marginsRemoved(edges);
        for (const char* text : {"Tankdaten vom 05.03.2024", "Seite 1 von Quorvel"})
            ASSERT_EQ(textsOn(doc, 1, text).size(), 1u) << text;
        for (const print::PageItem* t : textsOn(doc, 1))
            EXPECT_TRUE(printable.contains(t->box)) << t->text.toStdString();
        const print::PageItem* header = textsOn(doc, 1, "Tankdaten vom 05.03.2024")[0];
        EXPECT_LT(header->box.bottom(), textsOn(doc, 1, "Datum")[0]->box.top()) << "the table below the header";
        // The larger of the two wins: 57 without edges, 300 with them. The document's own margin
        // is changed, so code that measures from it sees the widened value.
        EXPECT_EQ(doc.MarginLeft, std::max(57, edges.left()));
    }
}
