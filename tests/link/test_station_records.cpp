// The master-data commands and the price decimals of the system file.
#include "link_fixture.h"
#include "link/station_records.h"
#include "support/PlantedNames.h"
#include "support/ScriptedPrompt.h"

#include <QFile>

namespace {
const QString kStationId = QStringLiteral("ST0001");

// The data between the command letters and the checksum.
QString dataOf(const QString& frame, int headLength, const QString& lineEnd = QStringLiteral("\r\n"))
{
    EXPECT_TRUE(frame.endsWith(lineEnd));
    // Four characters go off the end: two checksum digits and the two of the line end. headLength
    // is 9 where a digit follows the command letter (%ST0001F0) and 8 where the letter stands
    // alone.
    return frame.mid(headLength).chopped(4);
}
} // namespace

TEST(StationRecords, VehicleRecord)
{
    const QString line = QStringLiteral("F 000111F3 4D2 3E8 1E240 0 EA60 5 a 1 1");
    // Each hex field is filled with zeros on the left to its own width, in upper case: 4D2 becomes
    // 000004D2, 3E8 becomes 03E8 and a becomes 0A.
    const QString built = BuildStationRecordF(line, kStationId, QStringLiteral("0"));
    EXPECT_TRUE(built.startsWith(QStringLiteral("%ST0001F0")));
    EXPECT_EQ(dataOf(built, 9), QStringLiteral("000111F3000004D203E80001E2400000EA60050A0101"));
    EXPECT_EQ(built, AppendChecksum(built.chopped(4)) + QStringLiteral("\r\n"));
    EXPECT_EQ(line, QStringLiteral("F 000111F3 4D2 3E8 1E240 0 EA60 5 a 1 1"));
    EXPECT_EQ(BuildStationRecordF(QStringLiteral("P0 1 2"), kStationId, QStringLiteral("0")), QString());
}

TEST(StationRecords, AccountForSeveralStations)
{
    const QString line = QStringLiteral("A0 0000A1F3 8000ABCDEF 77");
    // The digit after the letter comes from the argument, so the "A0" line is sent as "A1". Of the
    // second number only the last eight digits go out (8000ABCDEF gives 00ABCDEF), and 77 is left
    // out.
    const QString a = BuildStationRecordA(line, QStringLiteral("AAA001"), QStringLiteral("1"));
    const QString b = BuildStationRecordA(line, QStringLiteral("BBB002"), QStringLiteral("1"));
    EXPECT_EQ(dataOf(a, 9), QStringLiteral("0000A1F300ABCDEF"));
    EXPECT_EQ(a.mid(9, 16), b.mid(9, 16));
    EXPECT_EQ(b.left(9), QStringLiteral("%BBB002A1"));
}

TEST(StationRecords, StaffNameIsCutOrPadded)
{
    EXPECT_EQ(dataOf(BuildStationRecordP(QStringLiteral("P0 0002A1F3 1234 1 10 Schichtleiter"), kStationId,
                                         QStringLiteral("0")), 9),
              QStringLiteral("0002A1F3000012340110Schich"));
    // The name field is six characters wide and takes one word: "Li Wang" is sent as "Li" and four
    // blanks, not as "Li Wan".
    EXPECT_EQ(dataOf(BuildStationRecordP(QStringLiteral("P 2A1F3 1234 1 0 Li Wang"), kStationId, QStringLiteral("1")), 9),
              QStringLiteral("0002A1F3000012340100Li    "));
}

TEST(StationRecords, SystemStringInBothModes)
{
    const QString text = QStringLiteral("Tankdeckel schliessen");
    const QString padded = text + QString(31 - text.size(), QLatin1Char(' '));
    // Numbers that count from 1 in the line are sent counting from 0: 12 becomes 11 and 2 becomes
    // 1. The first has room for two digits, so 101 gives 100 and is sent as 00. The text is filled
    // to 31 characters.
    const QString built = BuildStationRecordS(QStringLiteral("S 12 2 Tankdeckel schliessen  "), kStationId);
    EXPECT_TRUE(built.endsWith(QStringLiteral("\n\r")));
    EXPECT_EQ(dataOf(built, 8, QStringLiteral("\n\r")), QStringLiteral("111") + padded);
    EXPECT_EQ(dataOf(BuildStationRecordS(QStringLiteral("S 101 1 x"), kStationId), 8, QStringLiteral("\n\r")).left(3),
              QStringLiteral("000"));

    // In this mode the line has no second number: the text starts right after the first. The mode
    // is global, so it is cleared again below.
    Shell::ActiveOperationMode = QStringLiteral("ATM");
    EXPECT_EQ(dataOf(BuildStationRecordS(QStringLiteral("S 12 Tankdeckel schliessen"), kStationId), 8,
                     QStringLiteral("\n\r")),
              QStringLiteral("11") + padded);
    Shell::ActiveOperationMode.clear();
    EXPECT_EQ(BuildStationRecordS(QStringLiteral("SX 1 1 a"), kStationId), QString());
}

TEST(StationRecords, SystemDataValues)
{
    EXPECT_EQ(dataOf(BuildStationRecordV(QStringLiteral("V 255 10 FF"), kStationId), 8),
              QStringLiteral("FF0AFF") + QStringLiteral("00").repeated(25));
    struct Case { QString value; QString field; };
    // Digits are read as decimal, so "10" gives 0A, while "A" is only filled to two digits and
    // "1.5" passes unchanged. -1 comes out as FFFF and 256 as three digits, so a field is not
    // always two wide.
    for (const auto& c : std::vector<Case>{{"255", "FF"}, {"10", "0A"}, {"FF", "FF"}, {"A", "0A"}, {"-1", "FFFF"},
                                           {"256", "100"}, {"1.5", "1.5"}})
        EXPECT_EQ(SystemDataField(c.value), c.field) << c.value.toStdString();
}

class PriceDecimalsTest : public LinkTest {
protected:
    // The file is closed when f goes out of scope, so its content is written out before
    // ReadPriceDecimals opens it.
    void writeSystemFile(const QByteArray& content)
    {
        const QString path = dir.file(QStringLiteral("Quorvel.sys"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        setIni(QStringLiteral("Quorvel"), QStringLiteral("SystemFile"), path);
    }
    void TearDown() override
    {
        Link::PriceDecimals = 3;
        LinkTest::TearDown();
    }
};

// The system file's name planted by another user of the installation: it is not read, and
// the price decimals stay at three.
TEST_F(PriceDecimalsTest, APlantedSystemFileIsNotRead)
{
    const QString path = dir.file(QStringLiteral("Quorvel.sys"));
    setIni(QStringLiteral("Quorvel"), QStringLiteral("SystemFile"), path);
    ExpectEveryPlantedRefused(
        path, dir.file(QStringLiteral("privat/schluessel")),
        [] {
            // Starting from 1 shows that the failed read itself sets three; a read that left the
            // value alone would end in "|1".
            Link::PriceDecimals = 1;
            return BoxAnd([] {
                ReadPriceDecimals();
                return QStringLiteral("|%1").arg(Link::PriceDecimals);
            });
        },
        [&](const QString& reason) {
            return QStringLiteral("Fehler beim Ermitteln der Preisdezimalen, Code: 75, '%1': %2|3").arg(path, reason);
        });
}

TEST_F(PriceDecimalsTest, TwelfthTokenOfTheFirstVLine)
{
    struct Case { QByteArray file; short decimals; QString message; };
    // V is the first token, so in the first file the twelfth is the 2 after 10; the second V line
    // plays no part. A 7 or a missing V line gives three without a message, a short line or a word
    // gives three with one.
    const std::vector<Case> cases = {
        {"; comment\r\nV 1 2 3 4 5 6 7 8 9 10 2 0\r\nV 1 2 3 4 5 6 7 8 9 10 5\r\n", 2, {}},
        {"V 1 2 3 4 5 6 7 8 9 10 7\r\n", 3, {}},
        {"S 1 1 x\r\n", 3, {}},
        {"V 1 2 3\r\n", 3, QStringLiteral("Ungültige Angabe der Preisdezimale in der .SYS Datei")},
        {"V 1 2 3 4 5 6 7 8 9 10 zwei\r\n", 3, QStringLiteral("Fehler beim Ermitteln der Preisdezimalen, Code: ")},
        {"", 3, QStringLiteral("Fehler beim Ermitteln der Preisdezimalen, Code: ")},
    };
    for (const auto& c : cases) {
        writeSystemFile(c.file);
        Link::PriceDecimals = 1;
        ScriptedPrompt prompt;
        if (!c.message.isEmpty())
            prompt.ok(c.message);
        ReadPriceDecimals();
        EXPECT_EQ(Link::PriceDecimals, c.decimals) << c.file.toStdString();
        EXPECT_EQ(prompt.pending(), 0u);
    }
}
