/*
 * Checks how a print layout is turned into five "#"-separated strings and back, and how the column
 * boxes of a print dialog become the list of fields to print. ListLayoutValues writes the strings
 * and ApplyListLayoutValues reads them, so most layout tests pass data through both and compare
 * the ends. One test also goes through the INI file, where long values come back cut. The column
 * tests follow PrintChoices into FillPrintFieldList, which leaves its result in the global lists
 * of the Printing namespace.
 */
#include "printing/print_layout.h"
#include "printing/PrintLayoutDialog.h"
#include "printing/printing_state.h"
#include "shell/ini_access.h"
#include "support/QtPrinters.h"
#include "support/ScratchIni.h"

#include <gtest/gtest.h>

namespace {

// Starts from a default PrintLayout, so a token that is missing or unusable shows up in a test as
// the default value.
PrintLayout loaded(const std::array<QString, 5>& values)
{
    PrintLayout layout;
    ApplyListLayoutValues(values, layout);
    return layout;
}

} // namespace

TEST(PrintLayoutValues, NothingStoredGivesTheFirstOpening)
{
    PrintLayout design;
    // Texts and orientation get values other than the defaults first, so the checks below prove
    // that empty input overwrites them instead of leaving them alone.
    design.texts = {"Quorvel", "Personal", "%d", "Seite %s"};
    design.orientation = 1;
    ApplyListLayoutValues({}, design);
    EXPECT_EQ(design.margins, (std::array<QString, 4>{"20", "20", "20", "20"}));
    EXPECT_FALSE(design.rulesShown);
    // Hidden rules still carry a width: the box shows "0" while the layout keeps 1.
    EXPECT_EQ(design.ruleWidth, 1);
    EXPECT_EQ(design.widthText, "0");
    EXPECT_FALSE(design.wrap);
    EXPECT_EQ(design.body, BoxFont{});
    EXPECT_EQ(design.body.name, "Times New Roman");
    EXPECT_EQ(design.body.size, 11.25);
    EXPECT_EQ(design.shading, kWhiteColour);
    EXPECT_EQ(design.orientation, 0);
    EXPECT_EQ(design.texts, (std::array<QString, 4>{"", "", "", ""})) << "the texts take their empty tokens";
}

// All margins 20 mm, black rules of width 1, wrap on, body font Arial 10 bold in black, red
// shading, landscape.
TEST(PrintLayoutValues, TheDocumentedExampleRoundTrips)
{
    // Token by token: four margins of 20, rule colour 0, rule width 1, wrap 1, then the body font
    // as size 10, colour 0, style B-- and name Arial, then shading 255 and orientation 1.
    const QString example = "20#20#20#20#0#1#1#10#0#B--#Arial#255#1#";
    const PrintLayout l = loaded({example, "", "", "", ""});
    EXPECT_EQ(l.margins[0], "20");
    EXPECT_EQ(l.ruleColour, 0);
    EXPECT_TRUE(l.rulesShown);
    EXPECT_EQ(l.ruleWidth, 1);
    EXPECT_TRUE(l.wrap);
    EXPECT_EQ(l.body, (BoxFont{"Arial", 10, true, false, false, 0}));
    EXPECT_EQ(l.shading, 255);
    EXPECT_EQ(l.orientation, 1);
    EXPECT_EQ(ListLayoutValues(l)[0], example);
}

TEST(PrintLayoutValues, FontsTextsAndTokensByPosition)
{
    PrintLayout l;
    l.fonts[PrintLayout::KopfL] = {"Courier New", 11.25, false, true, true, 255};
    l.fonts[PrintLayout::FussR] = {"Arial", 8, true, false, false, kWindowTextColour};
    // The blanks around the left text are there to be trimmed: it is stored as "Quorvel", and the
    // empty right text still writes its "#", which gives "Quorvel##".
    l.texts = {"  Quorvel ", "", "%d", "Seite %s"};
    const auto values = ListLayoutValues(l);
    // Left and right header fonts share one value, left first. Each is written as size with a
    // decimal comma, colour, three style places with "-" for off, and name. The right font was not
    // set, so its default is written out in full.
    EXPECT_EQ(values[1], "11,25#255#-IU#Courier New#11,25#-2147483640#---#Times New Roman#");
    EXPECT_EQ(values[2], "11,25#-2147483640#---#Times New Roman#8#-2147483640#B--#Arial#");
    EXPECT_EQ(values[3], "Quorvel##");
    EXPECT_EQ(ListLayoutValues(l, true)[1], values[1] + " ") << "the vehicle dialog's blank";
    const PrintLayout back = loaded(values);
    EXPECT_EQ(back.fonts, l.fonts);
    EXPECT_EQ(back.texts, (std::array<QString, 4>{"Quorvel", "", "%d", "Seite %s"}));

    struct TextCase {
        const char* stored;
        const char* left;
        const char* right;
    };
    const TextCase texts[] = {
        {"#Personal#", "", "Personal"},       // an empty left text keeps its place
        {"A#B#Personal#", "A", "B"},          // a "#" typed into the left text splits it
        {"Quorvel", "Quorvel", ""},           // cut before its "#"
        {"", "", ""},
    };
    for (const TextCase& t : texts) {
        const PrintLayout h = loaded({"", "", "", t.stored, ""});
        EXPECT_EQ(h.texts[PrintLayout::KopfL], t.left) << t.stored;
        EXPECT_EQ(h.texts[PrintLayout::KopfR], t.right) << t.stored;
    }

    struct FontCase {
        const char* stored;
        BoxFont expected;
    };
    const BoxFont design;
    // Each token is judged alone: an unusable size, colour or name leaves the default, and the
    // tokens after it still apply. In "9#16711680#XIU#Arial#" the X stands in the bold place but
    // is no B, so bold is off while italic and underline are on.
    const FontCase fonts[] = {
        {"##B--##", {"Times New Roman", 11.25, true, false, false, kWindowTextColour}},   // empty tokens keep their place
        {"9#16711680#XIU#Arial#", {"Arial", 9, false, true, true, 16711680}},
        {"10,5#rot#B#", {"Times New Roman", 10.5, true, false, false, kWindowTextColour}},   // a bad colour is skipped
        {"abc#0#-#", {"Times New Roman", 11.25, false, false, false, 0}},
    };
    for (const FontCase& f : fonts) {
        TokenReader reader(f.stored);
        BoxFont font = design;
        LoadFontKonfig(reader, font);
        EXPECT_EQ(font, f.expected) << f.stored;
    }
}

TEST(PrintLayoutValues, ValuesComeBackCutAt79Characters)
{
    ScratchIni ini;
    PrintLayout l;
    // The two texts with their separators make 50 + 1 + 50 + 1 = 102 characters. Cut at 79, the
    // value keeps the 50 L, one "#" and 28 R.
    l.texts[PrintLayout::KopfL] = QString(50, 'L');
    l.texts[PrintLayout::KopfR] = QString(50, 'R');
    l.body.name = QString(60, 'F');
    WriteLayoutValues("P", ListLayoutValues(l));
    const auto values = ReadLayoutValues("P");
    EXPECT_EQ(values[3].size(), 79);
    const PrintLayout back = loaded(values);
    EXPECT_EQ(back.texts[PrintLayout::KopfL], QString(50, 'L'));
    EXPECT_EQ(back.texts[PrintLayout::KopfR], QString(28, 'R')) << "the right text loses its end";
    // a long body font name cuts the shading short and loses the orientation
    l.shading = 12345678;
    // Landscape differs from the default 0, so reading 0 back shows that the last token was lost.
    l.orientation = 1;
    WriteLayoutValues("P", ListLayoutValues(l));
    const PrintLayout cut = loaded(ReadLayoutValues("P"));
    EXPECT_EQ(cut.orientation, 0);
    EXPECT_NE(cut.shading, 12345678);
}

TEST(PrintLayoutValues, StoredTicksApplyByPosition)
{
    struct Case {
        const char* stored;
        size_t boxes;
        std::vector<bool> expected;
    };
    const Case cases[] = {
        {"101", 5, {true, false, true, true, true}},   // boxes beyond the value stay ticked
        {"101", 2, {true, false}},                     // characters beyond the boxes are ignored
        {"x1", 3, {false, true, true}},
        {"", 2, {true, true}},
    };
    for (const Case& c : cases) {
        // All boxes start ticked, so a box that the stored text does not reach can be told from
        // one it unticks. Only "1" ticks; the "x" in "x1" unticks its box.
        std::vector<bool> ticks(c.boxes, true);
        ApplyPrintContent(c.stored, ticks);
        EXPECT_EQ(ticks, c.expected) << c.stored;
    }
    EXPECT_EQ(PrintContentText({true, false, true}), "101");
}

TEST(PrintLayoutValues, RuleWidthArrowsStepWithinZeroToSix)
{
    struct Case {
        const char* shown;
        bool up;
        const char* after;
        bool rulesShown;
        int width;   // of the rules afterwards
    };
    // The step starts from the shown text, with an empty box counting as 0. A shown 9 is above the
    // arrows' limit: up leaves it at 9, down gives 8.
    const Case cases[] = {
        {"0", false, "0", false, 3}, {"0", true, "1", true, 1}, {"6", true, "6", true, 6}, {"6", false, "5", true, 5},
        {"", true, "1", true, 1},    {"9", true, "9", true, 9}, {"9", false, "8", true, 8}, {"1", false, "0", false, 3},
    };
    for (const Case& c : cases) {
        PrintLayout l;
        // No step in the table ends at width 3, so finding 3 afterwards means that stepping to 0
        // left the width untouched.
        l.ruleWidth = 3;
        l.widthText = c.shown;
        StepRuleWidth(l, c.up);
        EXPECT_EQ(l.widthText, c.after) << c.shown << (c.up ? " up" : " down");
        EXPECT_EQ(l.rulesShown, c.rulesShown) << c.shown;
        EXPECT_EQ(l.ruleWidth, c.width) << c.shown << " hidden rules keep their width";
    }
    PrintLayout stored;
    // A stored width is taken as it is, without the arrows' limit of 6, and any rules it brings
    // are shown.
    ApplyRuleWidthToken("9", stored);
    EXPECT_EQ(stored.ruleWidth, 9);
    EXPECT_TRUE(stored.rulesShown);
    EXPECT_EQ(RuleWidthToken(stored), "9");
}

// The columns handed over: in the grid's display order, only those whose box is ticked, every
// grid column counted; a column without caption has no box and the boxes after it keep
// consecutive numbers.
TEST(PrintHandOverColumns, DisplayOrderTicksAndCaptionlessColumns)
{
    // The third entry is the width, the last the display position. Sorted by position the columns
    // run captionless, Datum, Nr, Menge, while the ticks follow the order written here.
    const std::vector<PrintDialogColumn> columns{
        {"Nr", "Nr", 600, 2}, {"", "", 900, 0}, {"Datum", "Datum", 1800, 1}, {"Menge", "Menge", 0, 3}};
    // boxes: 1 Nr, 2 Datum, 3 Menge
    const auto choices = PrintChoices(columns, {true, true, true});
    ASSERT_EQ(choices.size(), 4u);
    EXPECT_EQ(choices[0].field, "");
    EXPECT_FALSE(choices[0].ticked) << "no box, never handed over";
    EXPECT_EQ(choices[1].field, "Datum");
    EXPECT_EQ(choices[2].field, "Nr");
    EXPECT_EQ(choices[3].field, "Menge");
    EXPECT_EQ(choices[3].width, 0);
    EXPECT_TRUE(choices[3].ticked) << "a ticked column of width 0 is handed over";
    EXPECT_FALSE(PrintChoices(columns, {true, false, true})[1].ticked) << "box 2 is Datum's";

    // four of 24 columns, two of them moved
    std::vector<PrintDialogColumn> wide;
    for (int i = 0; i < 24; ++i)
        wide.push_back({QStringLiteral("F%1").arg(i), QStringLiteral("F%1").arg(i), 1000 + i, i});
    // F20 now stands at position 3 and F3 at position 20, so the ticked fields come out as F0,
    // F20, F7, F3, each with its own width.
    std::swap(wide[3].position, wide[20].position);
    std::vector<bool> ticks(24, false);
    for (int k : {0, 3, 7, 20})
        ticks[size_t(k)] = true;
    ASSERT_TRUE(FillPrintFieldList(PrintChoices(wide, ticks)));
    // The list has one entry more than the grid's 24 columns, however few are ticked. The entry
    // after the last ticked field is an empty name with width 0.
    ASSERT_EQ(Printing::RowFieldNames.size(), 25);
    EXPECT_EQ(Printing::RowFieldNames.mid(0, 5), QStringList({"F0", "F20", "F7", "F3", ""}));
    EXPECT_EQ(std::vector<qint32>(Printing::PrintColumnWidths.begin(), Printing::PrintColumnWidths.begin() + 5),
              (std::vector<qint32>{1000, 1020, 1007, 1003, 0}));
    // These lists are global, so they are emptied to keep this test's columns out of later ones.
    Printing::RowFieldNames.clear();
    Printing::PrintColumnWidths.clear();
}

// Six boxes a row, 1700 twips apart from 300; rows 360 apart from 3600; the inner height
// 900 below the last row: 13 columns give 3 rows and 5220.
TEST(PrintHandOverColumns, FieldBoxLayout)
{
    // Boxes are numbered from 1, so box 13 opens the third row: 3600 + 2 * 360 = 4320, and 900
    // more gives 5220. Box 6 still ends the first row, and box 7 starts the second at 3960.
    EXPECT_EQ(PrintDialogInnerHeight(13), 5220);
    EXPECT_EQ(FieldBoxTop(13), 4320);
    EXPECT_EQ(FieldBoxLeft(13), 300);
    EXPECT_EQ(FieldBoxLeft(6), 300 + 5 * 1700);
    EXPECT_EQ(FieldBoxTop(6), 3600);
    EXPECT_EQ(FieldBoxTop(7), 3960);
}
