/*
 * Exercises the journal viewer in two layers. The JournalFields and JournalHeader tests feed hex
 * text and header lines straight to the parsing functions, and JournalFile sends a written file
 * through ReadJournal. The JournalViewerTest cases go through frmJournal itself: the INI names the
 * folder, a replaced ChooseFile hands back a path, and the tests read back labels, cells,
 * clipboard text or messages. The same two sample entries, one standard and one card, serve both
 * layers, so a changed digit in them shifts the expected texts in several tests.
 */
#include "link/link_state.h"
#include "platform/Paths.h"
#include "service/frmJournal.h"
#include "service/journal_view.h"
#include "shell/ini_access.h"
#include "support/ScratchIni.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <gtest/gtest.h>

using namespace JournalView;

namespace {

// 2024-03-15 09:45:30 packed (year field 44, so bit 31 is set), little-endian
const QString kDate = QStringLiteral("5E9BDEB0");
// staff 10 at installation 123; vehicle identity beyond the signed range
const QString kStaff = QStringLiteral("7BA00000");
const QString kVehicle = QStringLiteral("FFFFFFFF");
// 64 hex digits in fixed order: date, staff and vehicle with eight each, status and pump with two
// each, three whole numbers, quantity and price. Numbers have their low byte first, so 39300000 is
// 0x3039 or 12345, and D704 is 0x04D7 or 1239. The pieces must stay defined above this line, since
// globals of one file are initialised in the order they stand.
const QString kStandardEntry = kDate + kStaff + kVehicle + QStringLiteral("30") + QStringLiteral("02")
                               + QStringLiteral("39300000") + QStringLiteral("01000000") + QStringLiteral("A0860100")
                               + QStringLiteral("E8030000") + QStringLiteral("D704");
// 40 digits: the card layout has one identity instead of two and two whole numbers fewer, so its
// status byte already starts at digit 16. The sample reuses the digits of kStaff, although the
// card grid shows this field under the caption Fahrzeug.
const QString kCardEntry = kDate + kStaff + QStringLiteral("86") + QStringLiteral("01") + QStringLiteral("39300000")
                           + QStringLiteral("E8030000") + QStringLiteral("D704");

// Positions stand for pump numbers counted from 1, so pump 2 is Diesel. An empty name leaves the
// bare number.
const PumpNames kNames{QStringLiteral("Super"), QStringLiteral("Diesel"), QString(), QString()};

// ASSERT_TRUE returns from the function it stands in, so this one must return void, and a calling
// test goes on after a failed open.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The bytes are flushed when f is destroyed on return, before a caller opens the file for
    // reading.
    f.write(bytes);
}

} // namespace

TEST(JournalFields, ConversionsOfTheStationsData)
{
    // Dates use 6, 4, 5, 5, 6 and 6 bits from year down to second, with years counted from 1980;
    // zero gives month and day 00 instead of an error. An identity keeps the installation in its
    // low 12 bits: 0x0000A07B is 10 * 4096 + 123, hence 00000010.123. FFFFFFFF gives Overflow,
    // whereas 2147483647, which is 524287 * 4096 + 4095, still has a text.
    struct Case { QString what; QString got; QString expected; };
    const std::vector<Case> cases = {
        {"date with bit 31", PackedDateTimeText(*LittleEndianValue(kDate)), "2024.03.15 09:45:30"},
        {"year field 0", PackedDateTimeText((0u << 26) | (12u << 22) | (31u << 17) | (23u << 12) | (59u << 6) | 58u),
         "1980.12.31 23:59:58"},
        {"all zero", PackedDateTimeText(*LittleEndianValue("00000000")), "1980.00.00 00:00:00"},
        {"identity", IdentityText(*LittleEndianValue(kStaff)), "00000010.123"},
        {"identity overflow", IdentityText(*LittleEndianValue(kVehicle)), "Overflow"},
        {"largest identity", IdentityText(2147483647u), "00524287.4095"},
        {"quantity", PatternText(*LittleEndianValue("E8030000") / 100.0, 8, 2), "00000010,00"},
        {"ten digits", PatternText(*LittleEndianValue("39300000"), 10, 0), "0000012345"},
        {"card status Z,K", CardStatusText(*HexPairValue("86")), "Z,K"},
        {"card status none", CardStatusText(*HexPairValue("80")), "+"},
        {"card status plain", CardStatusText(*HexPairValue("41")), "A"},
        {"pump with name", PumpText("2", kNames), "2 (Diesel)"},
        {"pump without name", PumpText("3", kNames), "3"},
        {"no pump", PumpText("0", kNames), "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what.toStdString();
}

TEST(JournalFields, PriceFollowsTheStationsDecimals)
{
    const quint32 value = *LittleEndianValue("D704");
    EXPECT_EQ(value, 1239u);
    struct Case { int decimals; QString expected; };
    // The price keeps five digits and the comma moves: 1239 with three decimals is 1.239, padded
    // to 01,239, and with two it is 12.39, padded to 012,39. With none the comma goes, with five
    // no digit is left in front of it.
    for (const Case& c : std::vector<Case>{{3, "01,239"}, {2, "012,39"}, {0, "01239"}, {5, ",01239"}}) {
        const PriceFormat f = PriceFormatFor(c.decimals);
        EXPECT_EQ(PatternText(value / f.divisor, f.digits, f.decimals), c.expected) << c.decimals;
    }
}

TEST(JournalFields, AFieldCutAfterAnOddDigitCannotBeRead)
{
    // An empty field counts as zero, unlike one that breaks off in the middle of a byte.
    EXPECT_EQ(LittleEndianValue(""), 0u);
    EXPECT_FALSE(LittleEndianValue("E80").has_value());
    EXPECT_FALSE(HexPairValue("8").has_value());
    const PriceFormat price = PriceFormatFor(3);
    // 55 digits end three digits into the quantity, which starts at digit 52; 17 digits of the
    // card entry leave half of its status byte. One unreadable field voids the whole row.
    EXPECT_FALSE(EntryCells(Kind::Standard, kStandardEntry.left(55), kNames, price).has_value());
    EXPECT_FALSE(EntryCells(Kind::Card, kCardEntry.left(17), kNames, price).has_value());
}

TEST(JournalFields, EntryRowsOfBothKinds)
{
    const PriceFormat price = PriceFormatFor(3);
    // Ten cells, without the line number. The status byte 30 appears as the character 0, and the
    // quantity 1000 counts hundredths, hence 10,00.
    EXPECT_EQ(EntryCells(Kind::Standard, kStandardEntry, kNames, price)->join('|'),
              "2024.03.15 09:45:30|00000010.123|Overflow|0|2 (Diesel)|0000012345|0000000001|0000100000|"
              "00000010,00|01,239");
    EXPECT_EQ(EntryCells(Kind::Card, kCardEntry, kNames, price)->join('|'),
              "2024.03.15 09:45:30|00000010.123|Z,K|1 (Super)|0000012345|00000010,00|01,239");
    // a line of nothing but its number
    EXPECT_EQ(EntryCells(Kind::Standard, "", kNames, price)->join('|'),
              "1980.00.00 00:00:00|00000000.000|00000000.000|||0000000000|0000000000|0000000000|00000000,00|00,000");
}

TEST(JournalHeader, FieldsAreTakenFromTheEnd)
{
    // The path may contain blanks, so the fields after it are counted back from the end. A
    // standard header ends in staff and vehicle, a card header in vehicle alone. An empty filter
    // keeps its separating blank, which is why trailing blanks matter. Time digits missing from
    // the date become zero: 202403150945 gives 09:45:00.
    struct Case { QString line; Kind kind; QString file, date, range, staff, vehicle; };
    const std::vector<Case> cases = {
        {"Header STD C:\\J\\TDJNL_Nord_2403150945.jnl 20240315094512 10-Tage 17 4711", Kind::Standard,
         "C:\\J\\TDJNL_Nord_2403150945.jnl", "2024.03.15 09:45:12", "10-Tage", "17", "4711"},
        {"Header BK C:\\J\\a.jnl 20240315094512 Gesamt 4711", Kind::Card, "C:\\J\\a.jnl", "2024.03.15 09:45:12",
         "Gesamt", "", "4711"},
        // the staff filter left empty: two blanks in a row
        {"Header STD C:\\J\\a.jnl 20240315094512 Gesamt  4711", Kind::Standard, "C:\\J\\a.jnl",
         "2024.03.15 09:45:12", "Gesamt", "", "4711"},
        // both filters empty: trailing blanks
        {"Header STD C:\\J\\a.jnl 20240315094512 Gesamt  ", Kind::Standard, "C:\\J\\a.jnl", "2024.03.15 09:45:12",
         "Gesamt", "", ""},
        {"Header std /home/depot/Eigene Dateien/a.jnl 202403150945 30-Tage 1 2", Kind::Standard,
         "/home/depot/Eigene Dateien/a.jnl", "2024.03.15 09:45:00", "30-Tage", "1", "2"},
        {"Header bk /x/a b.jnl 20240315094512 90-Tage ", Kind::Card, "/x/a b.jnl", "2024.03.15 09:45:12", "90-Tage",
         "", ""},
        // a header that lacks its filter fields altogether
        {"Header STD /x/a.jnl 20240315094512", Kind::Standard, "/x/a.jnl", "2024.03.15 09:45:12", "", "", ""},
    };
    for (const Case& c : cases) {
        const auto h = ParseHeader(c.line);
        // Stops the test before an empty result is dereferenced below.
        ASSERT_TRUE(h.has_value()) << c.line.toStdString();
        EXPECT_EQ(h->kind, c.kind) << c.line.toStdString();
        EXPECT_EQ(QStringList({h->file, h->date, h->range, h->staff, h->vehicle}),
                  QStringList({c.file, c.date, c.range, c.staff, c.vehicle}))
            << c.line.toStdString();
    }
    // The kind is accepted in upper or lower case, as the std and bk lines show, but this line
    // with a lower-case first word yields no header.
    EXPECT_FALSE(ParseHeader("header STD x 1 Gesamt  ").has_value());
    EXPECT_FALSE(ParseHeader("").has_value());
}

TEST(JournalFile, ReadsUpToALineItCannotRead)
{
    TempDir dir;
    const QString path = dir.file("TDJNL_Nord_2403150945.jnl");
    writeFile(path, ("Header STD " + path + " 20240315094512 Gesamt  \r\n1 " + kStandardEntry + "\r\n2 "
                     + kStandardEntry.left(53) + "\r\n3 " + kStandardEntry + "\r\nStatus: OK\r\n")
                        .toUtf8());
    const Journal j = ReadJournal(path, kNames, 3);
    EXPECT_TRUE(j.headerOk);
    // Reading stops at the cut line: entry 1 stays, and the complete entry 3 behind the cut is not
    // taken up.
    ASSERT_EQ(j.rows.size(), 1u);
    EXPECT_EQ(j.rows[0].value(0), "1");
    EXPECT_EQ(j.error, "Zeile 3 endet mitten in einem Feld");

    EXPECT_EQ(ReadJournal(dir.file("fehlt.jnl"), kNames, 3).error, "Datei nicht gefunden");
}

namespace {

// Stores the system file and the journal folder in the INI before a test builds its frmJournal,
// because the form already has its JournalDirectory once constructed.
class JournalViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeFile(dir.file("Quorvel.sys"), "V 1 2 3 4 5 6 7 8 9 10 3\r\n");
        WriteIniValue("Quorvel", "SystemFile", dir.file("Quorvel.sys"));
        WriteIniValue("Quorvel", "JrnlDirectory", dir.path());
    }
    // Link::PriceDecimals is a global that outlives the fixture, so it is put back to 3 for the
    // tests that follow.
    void TearDown() override { Link::PriceDecimals = 3; }

    QString journal(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.file(name);
        writeFile(path, bytes);
        return path;
    }
    static QStringList labels(const frmJournal& w)
    {
        return {w.lblDatei->text(), w.lblDatum->text(), w.lblBereich->text(),
                w.lblPNr->text(),   w.lblFNr->text(),   w.lblStatus->text()};
    }

    ScratchIni ini;
    TempDir dir;
};

} // namespace

// A folder stored as on Windows: the dialog starts where the journal fetch writes, beside
// the INI file, not at the Windows path as written.
TEST_F(JournalViewerTest, AStoredWindowsFolderIsTheFolderBesideTheIniFile)
{
    // Replaces the folder stored by SetUp, and has to come before the form is constructed.
    WriteIniValue("Quorvel", "JrnlDirectory", "C:\\Journale");
    frmJournal w;
    QStringList asked;
    w.ChooseFile = [&](const QString&, const QString& folder) {
        // The empty name returned below counts as a cancelled choice, so the offered folder can be
        // checked without loading a file.
        asked << folder;
        return QString();
    };
    w.btnDatei->click();
    EXPECT_EQ(asked, QStringList({Paths::folderOf(ini.path()) + "Journale"}));
}

TEST_F(JournalViewerTest, AStandardJournalThenACardJournalWithoutFilters)
{
    frmJournal w;
    // Set before the click that loads the file; with it the pump byte 02 appears as 2 (Diesel).
    w.SortNameB = "Diesel";
    EXPECT_EQ(w.JournalDirectory, dir.path());
    const QString first = journal("a.jnl", ("Header STD /j/a.jnl 20240315094512 10-Tage 17 4711\r\n1 " + kStandardEntry
                                            + "\r\n2 " + kStandardEntry + "\r\nStatus: OK\r\n")
                                               .toUtf8());
    QStringList asked;
    w.ChooseFile = [&](const QString& preset, const QString& folder) {
        asked << preset + "|" + folder;
        return first;
    };
    w.btnDatei->click();
    EXPECT_EQ(w.JournalKind, "Std");
    EXPECT_EQ(w.JournalFileName, first);
    // The status label keeps the blank that follows the colon in the file.
    EXPECT_EQ(labels(w), QStringList({"/j/a.jnl", "2024.03.15 09:45:12", "10-Tage", "17", "4711", " OK"}));
    ASSERT_EQ(w.RowCount(), 2);
    // The line number plus the ten cells of EntryCells, so column 5 is the pump.
    EXPECT_EQ(w.ColumnCount(), 11);
    EXPECT_EQ(w.Cell(1, 0), "2");
    EXPECT_EQ(w.Cell(1, 5), "2 (Diesel)");
    EXPECT_EQ(w.Caption(10), "Preis/L");

    // the second file has neither filters nor a status line: nothing of the first stays
    const QString second = journal("b.jnl", ("Header BK /j/b.jnl 20240316 Gesamt \r\n1 " + kCardEntry + "\r\n").toUtf8());
    w.ChooseFile = [&](const QString& preset, const QString& folder) {
        asked << preset + "|" + folder;
        return second;
    };
    w.btnDatei->click();
    // The first dialog had no earlier file to preset; the second is offered the one loaded before.
    EXPECT_EQ(asked, QStringList({"|" + dir.path(), first + "|" + dir.path()}));
    EXPECT_EQ(w.JournalKind, "BK");
    // A date of eight digits is shown as midnight.
    EXPECT_EQ(labels(w), QStringList({"/j/b.jnl", "2024.03.16 00:00:00", "Gesamt", "", "", ""}));
    ASSERT_EQ(w.RowCount(), 1);
    EXPECT_EQ(w.Caption(2), "Fahrzeug");
    // A card grid has eight columns, 0 to 7, so a caption here would be a leftover of the standard
    // grid.
    EXPECT_EQ(w.Caption(8), "");
    EXPECT_EQ(w.Cell(0, 3), "Z,K");
    EXPECT_EQ(w.Cell(0, 7), "01,239");

    // a cancelled dialog changes nothing
    w.ChooseFile = [](const QString&, const QString&) { return QString(); };
    w.btnDatei->click();
    EXPECT_EQ(w.JournalFileName, second);
    EXPECT_EQ(w.RowCount(), 1);
}

TEST_F(JournalViewerTest, BrokenFilesAreReported)
{
    frmJournal w;
    {
        // Each expected message is queued before the load that brings it up.
        ScriptedPrompt prompt;
        prompt.ok("Dateiheader fehlerhaft");
        // The line is a complete entry, but it stands where the header belongs, so no row is
        // shown.
        w.Ladedaten(journal("x.jnl", "1 " + kStandardEntry.toUtf8() + "\r\n"));
        EXPECT_EQ(w.RowCount(), 0);
    }
    {
        ScriptedPrompt prompt;
        prompt.ok("Fehler beim Darstellen der Journaldaten, Code: Zeile 3");
        // 61 digits end one digit into the price, the last field. The row before the cut stays on
        // display.
        w.Ladedaten(journal("y.jnl", ("Header STD /j/y.jnl 20240315094512 Gesamt  \r\n1 " + kStandardEntry + "\r\n2 "
                                      + kStandardEntry.left(61) + "\r\n3 " + kStandardEntry + "\r\n")
                                         .toUtf8()));
        EXPECT_EQ(w.RowCount(), 1);
    }
    {
        ScriptedPrompt prompt;
        prompt.ok("Fehler beim Darstellen der Journaldaten, Code: Datei nicht gefunden");
        w.Ladedaten(dir.file("weg.jnl"));
    }
    // an empty file shows the standard captions and no message
    w.Ladedaten(journal("leer.jnl", ""));
    EXPECT_EQ(w.RowCount(), 0);
    EXPECT_EQ(w.JournalKind, "Std");
}

TEST_F(JournalViewerTest, ClipboardTextOfBothKinds)
{
    frmJournal w;
    w.Ladedaten(journal("a.jnl", ("Header STD /j/a.jnl 20240315094512 Gesamt 17 4711\r\n1 " + kStandardEntry + "\r\n2 "
                                  + kStandardEntry + "\r\nStatus: OK\r\n")
                                     .toUtf8()));
    w.btnClip->click();
    const QString standard = QApplication::clipboard()->text();
    QStringList lines = standard.split("\r\n");
    ASSERT_EQ(lines.size(), 10); // six header lines, captions, two rows, and the last line end
    // Of the two blanks before OK, one is the separator and the other comes from the file's status
    // line.
    EXPECT_EQ(lines.mid(0, 6), QStringList({"Datei: /j/a.jnl", "Datum: 2024.03.15 09:45:12", "Bereich: Gesamt",
                                            "PersonalID: 17", "FahrzeugID: 4711", "Dateistatus:  OK"}));
    EXPECT_EQ(lines[6].split('\t').size(), 11);
    EXPECT_TRUE(lines[6].startsWith("Nr\tDatum\tPersonal"));
    EXPECT_EQ(lines[8].split('\t').size(), 11);
    EXPECT_EQ(lines[9], "");

    w.Ladedaten(journal("b.jnl", ("Header BK /j/b.jnl 20240315094512 Gesamt 4711\r\n1 " + kCardEntry + "\r\n").toUtf8()));
    lines = w.ClipboardText().split("\r\n");
    ASSERT_EQ(lines.size(), 8); // five header lines, captions, one row, the last line end
    // A card journal has no staff filter, so the PersonalID line is left out and the first row
    // moves from index 7 to 6.
    EXPECT_FALSE(lines.join("\n").contains("PersonalID"));
    EXPECT_EQ(lines[6].split('\t').size(), 8);
    EXPECT_EQ(lines[6].split('\t').value(7), "01,239");
}
