#include "print_fixture.h"
#include "printing/list_print.h"
#include "printing/print_handover.h"
#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>

using Printing::PrintSettings;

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
    EXPECT_EQ(LayoutListTable("P", {"Name", "", "PLZ"}, {3000, 2000, 1000}, false, 10000).printed,
              (std::vector<int>{0, 2}));
}

TEST(ListPrintTexts, PlaceholdersReplaceTheirFirstOccurrence)
{
    EXPECT_EQ(SeedText("Seite %s", "01.03.2024"), "Seite 1");
    EXPECT_EQ(SeedText("Liste %d / %d", "01.03.2024"), "Liste 01.03.2024 / %d");
    EXPECT_EQ(PageText("Seite %s vom %d", 7, "01.03.2024"), "Seite 7 vom 01.03.2024");
    EXPECT_EQ(PageText("Seite %s, %s", 7, "01.03.2024"), "Seite 7, %s");
    // the page number goes in first: a "%d" it brings along is not there
    EXPECT_EQ(PageText("%d%s", 3, "x"), "x3");
}

TEST(HandOverNumbers, MarginsAndFontSizes)
{
    const std::pair<int, int> margins[] = {{1, 57}, {5, 284}, {15, 850}, {20, 1134}, {75, 4252}, {10, 567}};
    for (const auto& [mm, twips] : margins)
        EXPECT_EQ(MarginTwips(mm), twips) << mm << " mm";
    EXPECT_EQ(HandOverFontSize(11.25), 11);
    EXPECT_EQ(HandOverFontSize(10.5), 10);
    EXPECT_EQ(HandOverFontSize(11.5), 12);
    EXPECT_EQ(HandOverFontSize(8.75), 9);
}

TEST(HandOverFieldList, TickedColumnsFromSlotZero)
{
    std::vector<PrintColumnChoice> columns;
    for (int i = 0; i < 24; ++i)
        columns.push_back({QStringLiteral("F%1").arg(i), 1000 + i, i % 6 == 1});
    columns[7].width = 0;   // ticked, but without width on the screen
    ASSERT_TRUE(FillPrintFieldList(columns));
    ASSERT_EQ(Printing::RowFieldNames.size(), 25);
    EXPECT_EQ(Printing::RowFieldNames.mid(0, 5), (QStringList{"F1", "F7", "F13", "F19", ""}));
    EXPECT_EQ(Printing::PrintColumnWidths[0], 1001);
    EXPECT_EQ(Printing::PrintColumnWidths[1], 0);
    EXPECT_EQ(Printing::PrintColumnWidths[24], 0);

    ScriptedPrompt prompt;
    prompt.ok("Keine Felder zum Audruck gewählt");
    for (auto& c : columns)
        c.ticked = false;
    EXPECT_FALSE(FillPrintFieldList(columns));
    EXPECT_EQ(Printing::RowFieldNames.size(), 25) << "nothing changed";
    EXPECT_EQ(prompt.shown().at(0).icon, Prompt::Icon::Warning);

    ClearPrintFieldList();
    EXPECT_EQ(Printing::RowFieldNames, QStringList{QString()});
    EXPECT_EQ(Printing::PrintColumnWidths, std::vector<qint32>{0});
}

class ListBuilder : public PrintFixture {};

TEST_F(ListBuilder, RowsNullCellsAndSeededTexts)
{
    addFuellings(3);
    print::PrintDocument doc;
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
    addFuellings(1);
    Printing::RowFieldNames[1] = "Gibtsnicht";
    EXPECT_THROW(BuildListDocument(doc, "T", openRows(), PrintSettings, Printing::RowFieldNames,
                                   Printing::PrintColumnWidths, "05.03.2024", {}),
                 jet::Error);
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
    EXPECT_EQ(ExpandHeading(src, fields, found, PrintSettings, "05.03.2024"),
              "HH-05.03.2024 1 4550 |%d|%d|Fahrzeug/<Keine> 01.03.2024-31.03.2024");
}
