// The rules of the station journals and of the repair fields, by table: the journal filter
// and its range date, the card journal's geometry and its bytes, the status texts, the
// paragraph dump, the character conversion, the "Adr" calculators, the field checks, the
// command fields, the entry count and the diagnostics texts.
#include "maintenance/station_journals.h"
#include "maintenance/storage_diagnostics.h"
#include "shell/shell_state.h"

#include <gtest/gtest.h>

namespace {
// Seconds stay zero, so "12:00" in the tables is exactly noon and falls on the rounding tie.
QDateTime At(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// Sets the global installation id for one scope. The destructor restores the old id even when a
// failed ASSERT leaves the test early, so later tests don't see the changed one.
class InstallationScope {
public:
    explicit InstallationScope(const QString& id) : saved_(Shell::InstallationId) { Shell::InstallationId = id; }
    ~InstallationScope() { Shell::InstallationId = saved_; }

private:
    QString saved_;
};
} // namespace

// The start date is the current day serial with its time fraction, less the number of days,
// rounded to a whole day. On 20.01.2025 at 15:00 that is 45677.625 - 10 = 45667.625, which rounds
// to 45668 or 11.01.; at 11:59 the same sum rounds down to 10.01. "Gesamt" has no start date and
// gives eight F.
TEST(JournalRules, RangeDates)
{
    struct Case {
        const char* range;
        QDateTime now;
        const char* expected;
    };
    const Case cases[] = {
        {"Gesamt", At(2025, 1, 20, 15, 0), "FFFFFFFF"},
        {"10-Tage", At(2025, 1, 20, 11, 59), "20250110"},
        {"10-Tage", At(2025, 1, 20, 15, 0), "20250111"},
        {"30-Tage", At(2025, 1, 20, 0, 0), "20241221"},
        {"60-Tage", At(2025, 3, 1, 8, 0), "20241231"},
        {"90-Tage", At(2025, 3, 1, 23, 59), "20241202"},
        // exactly noon: the half day goes to the even day serial (10.01.2025 is 45667, odd)
        {"10-Tage", At(2025, 1, 20, 12, 0), "20250111"},
        // 11.01.2025 is 45668, even: noon stays on it
        {"10-Tage", At(2025, 1, 21, 12, 0), "20250111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.range) + " " + c.now.toString().toStdString());
        EXPECT_EQ(JournalRangeDate(QString::fromLatin1(c.range), c.now), QString::fromLatin1(c.expected));
    }
}

// A filter is a row of eight-digit fields and a closing "0000": staff, vehicle and start date, or
// without the staff field in mode "ATM". An empty field is filled with F. A number is written as
// five hex digits followed by the installation id, so vehicle 99999 becomes 1869F and then 00A,
// and vehicle 42 becomes 0002A and then 00A.
TEST(JournalRules, Filters)
{
    InstallationScope id(QStringLiteral("00A"));
    struct Case {
        bool atm;
        const char* staff;
        const char* vehicle;
        const char* range;
        const char* expected;
        const char* staffAfter;
    };
    const Case cases[] = {
        {false, "", "", "Gesamt", "FFFFFFFFFFFFFFFFFFFFFFFF0000", ""},
        {true, "", "", "Gesamt", "FFFFFFFFFFFFFFFF0000", ""},
        {false, " 1 ", "", "Gesamt", "0000100AFFFFFFFFFFFFFFFF0000", "1"},
        {false, "", "99999", "10-Tage", "FFFFFFFF1869F00A202501110000", ""},
        // in mode "ATM" the staff box is not part of the filter
        {true, "7", "42", "10-Tage", "0002A00A202501110000", "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        QString staff = QString::fromLatin1(c.staff);
        QString vehicle = QString::fromLatin1(c.vehicle);
        // The staff text is passed as a variable because the call writes the trimmed text back: "
        // 1 " comes out as "1".
        EXPECT_EQ(JournalFilter(c.atm, staff, vehicle, QString::fromLatin1(c.range), At(2025, 1, 20, 15, 0)),
                  QString::fromLatin1(c.expected));
        if (!c.atm) {
            EXPECT_EQ(staff, QString::fromLatin1(c.staffAfter));
        }
    }
}

// The file name joins folder, prefix, trimmed station name and a time of the form yyMMddHHmm, so
// 20.01.2025 15:07 gives 2501201507. A backslash is added to the folder unless it ends in one. The
// header's stamp has a four-digit year and seconds as well.
TEST(JournalRules, FileNamesAndHeaders)
{
    const QDateTime when = At(2025, 1, 20, 15, 7);
    EXPECT_EQ(JournalFileName("C:\\Jrnl", "TDJNL_", " Hof Nord ", when), "C:\\Jrnl\\TDJNL_Hof Nord_2501201507.jnl");
    EXPECT_EQ(JournalFileName("C:\\Jrnl\\", "BKJNL_", "Hof", when), "C:\\Jrnl\\BKJNL_Hof_2501201507.jnl");
    const QDateTime stamp(QDate(2025, 1, 20), QTime(15, 7, 9));
    // The standard header ends with two fields, each after a blank, so an empty first one leaves
    // two blanks before "12". The BK header drops the first of the two: the "5" below does not
    // appear, and the line ends with the blank before the empty last field.
    EXPECT_EQ(TdsJournalHeader(false, "/j/a.jnl", stamp, "Gesamt", "", "12"),
              "Header STD /j/a.jnl 20250120150709 Gesamt  12");
    EXPECT_EQ(TdsJournalHeader(true, "/j/a.jnl", stamp, "10-Tage", "5", ""),
              "Header BK /j/a.jnl 20250120150709 10-Tage ");
}

// Only "2" means success, and a missing part overrides even that. Unknown or empty replies fall
// back to the "no answer" text, so a broken transfer can't be reported as OK.
TEST(JournalRules, StatusTexts)
{
    const QString noAnswer = QStringLiteral("ERROR: Fehler beim Holen der Daten, Keine Antwort");
    struct Case {
        const char* letter;
        bool partMissing;
        QString standard;
    };
    const Case standard[] = {
        {"2", false, "OK"},
        {"1", false, "ERROR: Station in Verwendung"},
        {"4", false, "ERROR: Station in Verwendung"},
        {"3", false, "ERROR: Einrichtung fehlt"},
        {"5", false, "ERROR: Journalzeiger fehlerhaft"},
        {"6", false, "ERROR: Lesefehler von Einrichtung"},
        // no valid reply, or an entry that was not read whole, is never a success
        {"", false, noAnswer},
        {"0", false, noAnswer},
        {"2", true, noAnswer},
    };
    for (const Case& c : standard)
        EXPECT_EQ(TdsStandardResult(QString::fromLatin1(c.letter), c.partMissing), c.standard) << c.letter;

    // The same digits as in the standard table, but 1 and 4 also name the station not being locked
    // as a cause.
    const std::pair<const char*, QString> atm[] = {
        {"", noAnswer},
        {"1", "ERROR: Station in Verwendung oder nicht gesperrt"},
        {"4", "ERROR: Station in Verwendung oder nicht gesperrt"},
        {"2", "OK"},
        {"3", "ERROR: Einrichtung fehlt"},
        {"5", "ERROR: Journalzeiger fehlerhaft"},
        {"6", "ERROR: Lesefehler von Einrichtung"},
    };
    for (const auto& [reply, text] : atm)
        EXPECT_EQ(TdsAtmResult(QString::fromLatin1(reply)), text) << reply;
    EXPECT_EQ(JournalStatusLine(true, "OK"), "Status: Abgebrochen OK");
    EXPECT_EQ(JournalStatusLine(false, "OK"), "Status: OK");
}

// Positions are counted in sectors of 32 paragraphs of 16 bytes, and the journal begins at
// paragraph 8 of its first sector. N is the pointer plus these 128 bytes, L the index of the last
// sector and E the number of paragraphs in use there. Pointer 1024 gives N = 1152, so L = 1152 /
// 512 = 2 and E = 128 / 16 = 8: sector 0 is read from 8 to 31, sector 1 whole and sector 2 from 0
// to 7.
TEST(JournalRules, CardGeometry)
{
    struct Case {
        qint64 pointer;
        qint64 L;
        qint64 E;
        std::vector<std::pair<int, int>> ranges; // per sector 4009 + k
    };
    const Case cases[] = {
        {0, 0, 8, {{8, 7}}},
        {256, 0, 24, {{8, 23}}},
        {384, 1, 0, {{8, 31}, {0, -1}}},
        {1024, 2, 8, {{8, 31}, {0, 31}, {0, 7}}},
        // half a paragraph: 8 bytes round to the even 0, 24 to the even 2
        {8, 0, 8, {{8, 7}}},
        {24, 0, 10, {{8, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer);
        const CardGeometry g = CardJournalGeometry(c.pointer);
        EXPECT_EQ(g.N, c.pointer + 128);
        EXPECT_EQ(g.L, c.L);
        EXPECT_EQ(g.E, c.E);
        // Stops here when the sector count is wrong, because the loop below indexes the expected
        // ranges by k. When N ends exactly on a sector border, as with pointer 384, the last range
        // is 0 to -1, which is empty.
        ASSERT_EQ(size_t(g.L + 1), c.ranges.size());
        for (qint64 k = 0; k <= g.L; ++k) {
            const ParagraphRange r = CardParagraphs(g, k);
            EXPECT_EQ(r.first, c.ranges[size_t(k)].first);
            EXPECT_EQ(r.last, c.ranges[size_t(k)].second);
        }
    }
}

// Hex pairs become bytes and the pair 00 is dropped wherever it stands, inside the text as well as
// at its end. A paragraph of nothing but zeros therefore adds no bytes to the file.
TEST(JournalRules, JournalBytesLeaveZerosOut)
{
    EXPECT_EQ(JournalBytes("41000D0A00FF"), QByteArray("A\r\n\xFF"));
    EXPECT_EQ(JournalBytes(QString(32, QLatin1Char('0'))), QByteArray());
    EXPECT_EQ(JournalBytes(""), QByteArray());
    // a short reply: the missing pairs add nothing
    EXPECT_EQ(JournalBytes("4142"), QByteArray("AB"));
}

// An entry takes 128 bytes: 0x180 is 384, which gives 3, and 0x40 is 64, which gives a half,
// written with a decimal comma.
TEST(JournalRules, CountTexts)
{
    EXPECT_EQ(CardJournalCountText(0x180), "Im Journal befinden sich 3 Einträge");
    EXPECT_EQ(CardJournalCountText(0x40), "Im Journal befinden sich 0,5 Einträge");
    EXPECT_EQ(CardJournalCountText(0), "Im Journal befinden sich 0 Einträge");
}

// Each byte gives a hex pair with a blank after it and one character, where codes outside 32 to
// 254 show as a dot. The dump covers 16 positions even for a short reply: a missing pair adds one
// blank to the hex text and a dot to the characters.
TEST(StorageRules, ParagraphDump)
{
    const ParagraphView view = ParagraphDump("41422030C4FF7E1F0000000000000000");
    EXPECT_EQ(view.hex, "41 42 20 30 C4 FF 7E 1F 00 00 00 00 00 00 00 00 ");
    EXPECT_EQ(view.characters, QStringLiteral("AB 0Ä.~.") + QString(8, QLatin1Char('.')));

    const ParagraphView empty = ParagraphDump("");
    EXPECT_EQ(empty.hex, QString(16, QLatin1Char(' ')));
    EXPECT_EQ(empty.characters, QString(16, QLatin1Char('.')));

    // 32 is the first character shown, 254 the last
    const ParagraphView edges = ParagraphDump("1F20FEFF");
    EXPECT_EQ(edges.characters.left(4), QStringLiteral(". þ."));
    EXPECT_EQ(edges.hex, QStringLiteral("1F 20 FE FF ") + QString(12, QLatin1Char(' ')));
}

// The result covers 16 bytes: shorter text is filled up with 00 and longer text is cut after the
// sixteenth character, here P. Each pair has a blank after it, except that empty input gives a row
// without the final one. "Ä" must become the single byte C4, not the two bytes of UTF-8.
TEST(StorageRules, ConvertToHexPairs)
{
    EXPECT_EQ(ConvertToHexPairs("AB"), "41 42 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ");
    EXPECT_EQ(ConvertToHexPairs(""), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(ConvertToHexPairs("ABCDEFGHIJKLMNOPQRST"), "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 ");
    EXPECT_EQ(ConvertToHexPairs(QStringLiteral("Ä")).left(3), "C4 ");
}

// Card and TdsAtm pointers are byte offsets: the sector is a base plus pointer / 512, the
// paragraph the remainder / 16. For TdsAtm, 0x12345 is 145 sectors and 325 bytes, so the base 7A9
// plus 0x91 gives 83A and 325 / 16 gives 20, or 14 in hex. TdsStandard divides by 8 and rounds
// ties to the even number: 4 / 8 = 0.5 gives 0, C / 8 = 1.5 gives 2, and 0x14 / 8 = 2.5 gives 2
// too.
TEST(StorageRules, PointerToCardAddress)
{
    struct Case {
        JournalPointerKind kind;
        const char* pointer;
        const char* sector;
        const char* paragraph; // nullptr: the paragraph is not touched
    };
    using K = JournalPointerKind;
    const Case cases[] = {
        {K::Card, "0", "FA9", "0"},
        {K::Card, "80", "FA9", "8"},
        {K::Card, "1FF", "FA9", "1F"},
        {K::Card, "200", "FAA", "0"},
        {K::Card, "1FFFFF", "1FA8", "1F"},
        // a pointer the station reports beyond 32 bits' sign still has a place
        {K::Card, "FFFFFFFF", "800FA8", "1F"},
        {K::TdsAtm, "12345", "83A", "14"},
        {K::TdsStandard, "4", "0", nullptr},
        {K::TdsStandard, "5", "1", nullptr},
        {K::TdsStandard, "14", "2", nullptr},
        {K::TdsStandard, "C", "2", nullptr},
        {K::TdsStandard, "FFFFFFFF", "20000000", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer);
        const CardAddress a = PointerToCardAddress(c.kind, QString::fromLatin1(c.pointer));
        EXPECT_EQ(a.sector, QString::fromLatin1(c.sector));
        // Tested before the value is read, since a TdsStandard pointer yields a sector alone and
        // the optional is then empty.
        EXPECT_EQ(a.paragraph.has_value(), c.paragraph != nullptr);
        if (c.paragraph) {
            EXPECT_EQ(*a.paragraph, QString::fromLatin1(c.paragraph));
        }
    }
}

// A number above the field's limit is replaced by the limit and still counts as valid, so "2a"
// (42) becomes "1F" (31). Text that isn't hex is refused but shown in capitals for the user to
// correct. Leading zeros are kept and don't count as digits, which is why "00fedcba98" fits a
// sector of eight digits. An empty field turns into "0", except in txtPara, where it stays empty.
TEST(StorageRules, FieldChecks)
{
    struct Case {
        const char* field;
        const char* typed;
        bool valid;
        const char* shown;
    };
    const Case cases[] = {
        {"txtCFPara", "", true, "0"},
        {"txtCFPara", "2a", true, "1F"},
        {"txtCFPara", "1G", false, "1G"},
        {"txtCFPara", " 0000001f ", true, "0000001F"},
        {"txtCFPara", "20", true, "1F"},
        {"txtZeigerTDS", "200000", true, "1FFFFF"},
        {"txtZeigerTDS", "FFFFFFFFFF", true, "1FFFFF"},
        {"txtZeigerTDS", "1FFFFF", true, "1FFFFF"},
        {"txtZeigerBK", "", true, "0"},
        {"txtZeigerBK", "00000000000000000000001", true, "00000000000000000000001"},
        // the command carries eight digits: a ninth significant one is refused, not cut
        {"txtSektor", "12345ABCDE", false, "12345ABCDE"},
        {"txtSektor", "123456789", false, "123456789"},
        {"txtSektor", "00fedcba98", true, "00FEDCBA98"},
        {"txtSektor", "", true, "0"},
        {"txtSektor", "x", false, "X"},
        {"txtPara", "", true, ""},
        {"txtPara", "ff", true, "FF"},
        {"txtPara", "g", false, "G"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " '" + c.typed + "'");
        const QString field = QString::fromLatin1(c.field);
        // The branches give each field its own arguments: a limit of 31 for the paragraph in a
        // sector, 0x1FFFFF for the pointers, a digit count instead of a limit for the sector, and
        // no limit for txtPara.
        HexFieldCheck check;
        if (field == QLatin1String("txtCFPara"))
            check = CheckHexField(QString::fromLatin1(c.typed), true, 31, "1F");
        else if (field.startsWith(QLatin1String("txtZeiger")))
            check = CheckHexField(QString::fromLatin1(c.typed), true, 0x1FFFFF, "1FFFFF");
        else if (field == QLatin1String("txtSektor"))
            check = CheckSectorField(QString::fromLatin1(c.typed));
        else
            check = CheckHexField(QString::fromLatin1(c.typed), false);
        EXPECT_EQ(check.valid, c.valid);
        EXPECT_EQ(check.text, QString::fromLatin1(c.shown));
    }
}

// Numbers are filled with zeros on the left to the command's fixed width, and of longer ones the
// last digits are kept: "12345" becomes "2345". Data goes the other way: characters that aren't
// hex digits are dropped, the rest is filled with zeros on the right to 32 digits and cut there.
// So "hello" leaves just its E.
TEST(StorageRules, CommandFields)
{
    EXPECT_EQ(SectorField(" FA9 "), "00000FA9");
    EXPECT_EQ(SectorField("12345ABCDE"), "345ABCDE");
    EXPECT_EQ(BufferParagraphField(""), "00");
    EXPECT_EQ(BufferParagraphField("1F"), "1F");
    EXPECT_EQ(BufferParagraphField("A"), "0A");
    EXPECT_EQ(EepromParagraphField("0"), "0000");
    EXPECT_EQ(EepromParagraphField("12345"), "2345");
    EXPECT_EQ(ParagraphDataField("00 11 22"), "001122" + QString(26, QLatin1Char('0')));
    EXPECT_EQ(ParagraphDataField("aa bb"), "AABB" + QString(28, QLatin1Char('0')));
    EXPECT_EQ(ParagraphDataField("hello"), "E" + QString(31, QLatin1Char('0')));
    EXPECT_EQ(ParagraphDataField(QString(40, QLatin1Char('1'))), QString(32, QLatin1Char('1')));
    EXPECT_EQ(PointerField("1A2B"), "00001A2B");
    EXPECT_EQ(PointerField(""), "00000000");
    EXPECT_EQ(PointerField("123456789"), "23456789");
}

// Both count in hex and take an empty field as 0. The EEPROM paragraph wraps from FFFF to 0, while
// the buffer paragraph stops at 1F, the last of the 32 in a sector.
TEST(StorageRules, NextParagraphs)
{
    EXPECT_EQ(NextEepromParagraph(""), "1");
    EXPECT_EQ(NextEepromParagraph(" 9 "), "A");
    EXPECT_EQ(NextEepromParagraph("7FFF"), "8000");
    EXPECT_EQ(NextEepromParagraph("FFFF"), "0");
    EXPECT_EQ(NextBufferParagraph(""), "1");
    EXPECT_EQ(NextBufferParagraph("1E"), "1F");
    EXPECT_EQ(NextBufferParagraph("1F"), "1F");
}

// The first character of a reply is a result code and the text or data follows it only after "0".
// An empty reply is reported as a communication error, except by CardRefusalText, which has no
// text for it or for "0".
TEST(StorageRules, DiagnosticsTexts)
{
    const QString notLocked =
        QStringLiteral("Die Station ist nicht gesperrt oder derzeit in Verwendung, Funktion nicht möglich");
    const QString noResult = QStringLiteral("Kommunikationsfehler, Funktion nicht ausgeführt");
    EXPECT_EQ(CardDiagnosticsText(""), noResult);
    EXPECT_EQ(CardDiagnosticsText("1"), notLocked);
    EXPECT_EQ(CardDiagnosticsText("0Card OK"), "Diagnostic Result: Card OK");
    EXPECT_EQ(CardDiagnosticsText("0"), "Diagnostic Result: ");
    EXPECT_EQ(CardTaskfileText(""), noResult);
    EXPECT_EQ(CardTaskfileText("1"), notLocked);
    EXPECT_EQ(CardTaskfileText("2"), "Fehler beim Zugriff auf die Karte");
    // After the code come eight pairs, of which the first seven are shown. For a reply without
    // data each missing pair still adds its blank, so the next text ends in seven extra blanks.
    EXPECT_EQ(CardTaskfileText("00102030405060708"), "Taskfile: 01 02 03 04 05 06 07 ");
    EXPECT_EQ(CardTaskfileText("0"), "Taskfile:        ");
    EXPECT_EQ(CardRefusalText("1"), notLocked);
    EXPECT_EQ(CardRefusalText("2"), "Fehler beim Zugriff auf die Karte");
    EXPECT_EQ(CardRefusalText("3"), "CFKartenfehler");
    EXPECT_EQ(CardRefusalText("0"), "");
    EXPECT_EQ(CardRefusalText(""), "");
}
