/*
 * Pins down the text forms in which a report's layout is stored: key sequences, a width list cut
 * into two pieces, selection entries cut into five, and the whole preset that joins them with "$".
 * The plain tests write a value, cut it, and read it back, so a writer and its reader must change
 * together. The preset tests add the database, which ParseReportPreset needs to judge the
 * condition.
 */
#include "reports/report_layout.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace Reports;

namespace {

// Stands before the first selection entry and after each one; here it builds selection parts by
// hand.
const QChar sep(0xFE);

TEST(ReportLayout, KeySequenceRoundTrip)
{
    EXPECT_EQ(KeySequenceText({0, 2, 1, 3}), "0 2 1 3 ");
    EXPECT_EQ(KeySequenceFromText("0 2 1 3 "), std::vector<int>({0, 2, 1, 3}));
    // a token that is no number names no column
    EXPECT_EQ(KeySequenceFromText(" 0  x 4"), std::vector<int>({0, -1, 4}));
}

TEST(ReportLayout, WidthListSplitAfterSeventyCharacters)
{
    // 14 widths of five characters each ("1234 ") make exactly 70
    const QString seventy = WidthListText(std::vector<int>(14, 1234));
    ASSERT_EQ(seventy.size(), 70);
    // The "#" marks the cut and JoinWidthList takes it out again. With exactly 70 characters
    // nothing is left over, so the second piece stays empty instead of holding a lone "#".
    SplitWidths parts = SplitWidthList(seventy);
    EXPECT_EQ(parts.first, seventy + "#");
    EXPECT_EQ(parts.second, "");
    EXPECT_EQ(JoinWidthList(parts.first, parts.second), seventy);

    // Ten more characters, the last two both blanks: the join must give back trailing blanks too.
    const QString eighty = seventy + "900 1800  ";
    parts = SplitWidthList(eighty);
    EXPECT_EQ(parts.first, seventy + "#");
    EXPECT_EQ(parts.second, "#900 1800  ");
    EXPECT_EQ(JoinWidthList(parts.first, parts.second), eighty);

    // a cut inside a number joins it again
    const QString list = QString("9 ").repeated(34) + "12345 ";
    // 34 times "9 " fills 68 characters, so the cut at 70 falls after the "12" of 12345.
    parts = SplitWidthList(list);
    EXPECT_TRUE(parts.first.endsWith("12#"));
    EXPECT_EQ(parts.second, "#345 ");
    EXPECT_EQ(JoinWidthList(parts.first, parts.second), list);

    EXPECT_EQ(SplitWidthList("").first, "#");
    EXPECT_EQ(JoinWidthList("#", ""), "");
}

TEST(ReportLayout, WidthsAreClampedAndBadTokensSkipped)
{
    // Widths are held between 5 and 20000. The unreadable "abc" keeps its position without a
    // value, so that 650 still belongs to the fifth column.
    const auto widths = WidthsFromList("30000 2 800 abc 650 ", 10);
    ASSERT_EQ(widths.size(), 5u);
    EXPECT_EQ(widths[0], 20000);
    EXPECT_EQ(widths[1], 5);
    EXPECT_EQ(widths[2], 800);
    EXPECT_FALSE(widths[3].has_value());
    EXPECT_EQ(widths[4], 650);
    // no more positions than the grid has
    EXPECT_EQ(WidthsFromList("1 2 3 4 ", 2).size(), 2u);
}

TEST(ReportLayout, FiftyOneEmptySelectionEntries)
{
    // 51 empty entries are written as one separator plus 51 times a blank and a separator: 1 + 51
    // * 2 = 103 characters. The first piece takes 76, the second the other 27, and the hyphens
    // around them make 29.
    const QStringList pieces = SelectionStorePieces({});
    ASSERT_EQ(pieces.size(), 5);
    const QString text = SelectionValuesText({});
    EXPECT_EQ(text.size(), 103);
    EXPECT_EQ(pieces[0], "-" + text.left(76) + "-");
    EXPECT_EQ(pieces[1].size(), 29);
    EXPECT_EQ(pieces[1], "-" + text.mid(76) + "-");
    EXPECT_EQ(pieces[2], "--");
    EXPECT_EQ(pieces[4], "--");
    const QStringList back = SelectionValuesFromPieces(pieces);
    // Reading fills up to 101 places, although 51 entries were written.
    ASSERT_EQ(back.size(), 101);
    for (const QString& v : back)
        EXPECT_EQ(v, "");
}

TEST(ReportLayout, SelectionEntriesKeepTheirPlacesWithoutOuterBlanks)
{
    QStringList values(51);
    values[0] = "  M-Q 1 ";
    values[3] = "Diesel";
    values[50] = "50";
    const QStringList back = SelectionValuesFromPieces(SelectionStorePieces(values));
    EXPECT_EQ(back[0], "M-Q 1");
    EXPECT_EQ(back[1], "");
    EXPECT_EQ(back[3], "Diesel");
    EXPECT_EQ(back[50], "50");
    EXPECT_EQ(back[51], "");
}

TEST(ReportLayout, SelectionBeyondThreeHundredEightyCharactersIsCut)
{
    // Five pieces of 76 characters hold 380. Three are used before entry 1, so 377 of its 400
    // characters remain and entry 2 is lost entirely.
    QStringList values(51);
    values[1] = QString(400, 'x');
    values[2] = "verloren";
    const QStringList back = SelectionValuesFromPieces(SelectionStorePieces(values));
    // the separator, entry 0 with its blank and separator: 3 characters before entry 1
    EXPECT_EQ(back[0], "");
    EXPECT_EQ(back[1], QString(377, 'x'));
    EXPECT_EQ(back[2], "");
}

// A preset's condition is read against the program's database.
class StoredReportPreset : public DatabaseTest {};

TEST_F(StoredReportPreset, PresetOfTheExample)
{
    // The flags "0111" are stored as "0 1 1 1 " and come back without blanks; an empty condition
    // is stored as a single blank and comes back empty.
    const QString text = ReportPresetText("Fahrzeug", "", "1800 900 800 650 ", "0 1 2 3 4 ", "0111", "", {});
    const QString selection = SelectionValuesText({});
    EXPECT_EQ(text, "Fahrzeug$<Keine>$1800 900 800 650 $0 1 2 3 4 $0 1 1 1 $ $" + selection + "$");

    QString error;
    const auto preset = ParseReportPreset(text, db, &error);
    ASSERT_TRUE(preset) << error.toStdString();
    EXPECT_EQ(preset->layoutOrder, "Fahrzeug");
    EXPECT_EQ(preset->subLayoutOrder, "<Keine>");
    EXPECT_EQ(preset->widths, std::vector<int>({1800, 900, 800, 650}));
    EXPECT_EQ(preset->keys, std::vector<int>({0, 1, 2, 3, 4}));
    EXPECT_EQ(preset->fieldSettings, "0111");
    EXPECT_EQ(preset->select, "");
    EXPECT_EQ(preset->selectionValues.size(), 101);
}

TEST_F(StoredReportPreset, PresetRoundTripWithSelectionAndEmptySettings)
{
    QStringList values(51);
    values[2] = "M-Q*";
    const QString text =
        ReportPresetText("", "Sorte", "30000 2 ", "0 2 1 3 ", "", "Tankdaten.[Fahrzeug] LIKE 'M-Q*'", values);
    const auto preset = ParseReportPreset(text, db);
    ASSERT_TRUE(preset);
    EXPECT_EQ(preset->layoutOrder, "<Keine>");
    EXPECT_EQ(preset->subLayoutOrder, "Sorte");
    // The text keeps 30000 and 2 as given; the limits are applied on reading.
    EXPECT_EQ(preset->widths, std::vector<int>({20000, 5}));
    EXPECT_EQ(preset->fieldSettings, "");
    EXPECT_EQ(preset->select, "Tankdaten.[Fahrzeug] LIKE 'M-Q*'");
    EXPECT_EQ(preset->selectionValues[2], "M-Q*");
    EXPECT_EQ(preset->selectionValues[1], "");
}

TEST_F(StoredReportPreset, BrokenPresetsAreRefusedWhole)
{
    // Shows first that a preset of this shape is accepted, so that the refusals below come from
    // the one broken part in each text. Here a bad width refuses the whole preset, whereas
    // WidthsFromList skips it.
    const QString good = ReportPresetText("Fahrzeug", "", "800 ", "0 1 2 ", "01", "", {});
    ASSERT_TRUE(ParseReportPreset(good, db));
    QString tooMany = sep;
    for (int i = 0; i < 102; ++i)
        tooMany += "v " + QString(sep);
    const QStringList broken{
        "Fahrzeug$<Keine>$800 $",                                              // fields missing
        "Fahrzeug$<Keine>$800 x $0 1 2 $0 1 $ $" + QString(sep) + "$",         // a width that is no number
        "Fahrzeug$<Keine>$800 $0 eins 2 $0 1 $ $" + QString(sep) + "$",        // a key that is no number
        "Fahrzeug$<Keine>$800 $0 1 2 $0 1 $ $" + tooMany + "$",                // a 102nd selection entry
        "Fahrzeug$<Keine>$800 $0 1 2 $0 1 $Sorte = 'D'; DROP TABLE x$" + QString(sep) + "$",   // ";" in the condition
        "Fahrzeug$<Keine>$800 $0 1 2 $0 1 $1=1) OR (1=1$" + QString(sep) + "$",                // it leaves its brackets
    };
    for (const QString& text : broken) {
        QString error;
        EXPECT_FALSE(ParseReportPreset(text, db, &error)) << text.left(40).toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
