// The rules of the service windows on plain texts: how the fields of a stored entry are shown
// and put into the result box, and what the operating time, receipt and relay commands carry.
#include "service/service_texts.h"

#include <gtest/gtest.h>

// An eight-digit field is read as a signed 32-bit number, so FFFFFFFF shows as -1. Fewer digits
// stay unsigned, so FFFF shows as 65535. A field that is empty or not wholly hexadecimal shows as
// 0 in decimal.
TEST(ServiceTexts, ShowValueFollowsTheNotation)
{
    const struct {
        const char* field;
        const char* decimal;
    } cases[] = {
        {"000186A0", "100000"}, {"FFFFFFFF", "-1"},  {"80000000", "-2147483648"},
        {"0003", "3"},          {"8001", "32769"},   {"FFFF", "65535"}, // short fields are never negative
        {"1F", "31"},           {"", "0"},           {"ANNA  ", "0"},   {"12G4", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(ShowValue(QString::fromLatin1(c.field), false), QString::fromLatin1(c.decimal));
        // In hexadecimal notation the field comes back untouched, even "ANNA  " and "12G4", which
        // is why the table needs no third column.
        EXPECT_EQ(ShowValue(QString::fromLatin1(c.field), true), QString::fromLatin1(c.field));
    }
}

// Slots travel as four hexadecimal digits: 300 is 0x12C and goes as 012C. On the way back 8001 is
// 32769 although its top bit is set, and a blank field empties the box where ShowValue would give
// 0.
TEST(ServiceTexts, SlotsGoAsFourDigitsAndComeBackPositive)
{
    EXPECT_EQ(SlotDigits(300), "012C");
    EXPECT_EQ(SlotDigits(0), "0000");
    EXPECT_EQ(SlotDigits(65535), "FFFF");
    EXPECT_EQ(SlotBoxText("0003"), "3");
    EXPECT_EQ(SlotBoxText("8001"), "32769");
    EXPECT_EQ(SlotBoxText("    "), "");
}

TEST(ServiceTexts, ResultBoxesByIdentityHaveOneLinePerField)
{
    // The reply splits as 0, slot 0003, code 12345678, groups 01, status 0A; the leading character
    // is not shown.
    EXPECT_EQ(EntryQueryResultText(EntryQuery::StaffById, "0000312345678010A", false),
              "Speicherstelle: \t3\r\nPersonalcode:   \t305419896\r\nGruppen:        \t1\r\n"
              "Status:         \t10\r\n");
    EXPECT_EQ(EntryQueryResultText(EntryQuery::VehicleById, "0012C00000063FFFFFFFF02", false),
              "Speicherstelle: \t300\r\nFuhrparkcode:   \t99\r\nKM-Stand:       \t-1\r\n"
              "Status:          \t2\r\n");
    // The same reply in hexadecimal keeps each field's leading zeros, and the mileage loses its
    // sign.
    EXPECT_EQ(EntryQueryResultText(EntryQuery::VehicleById, "0012C00000063FFFFFFFF02", true),
              "Speicherstelle: \t012C\r\nFuhrparkcode:   \t00000063\r\nKM-Stand:       \tFFFFFFFF\r\n"
              "Status:          \t02\r\n");
}

// The top bit of the eight digits means card payment and a remaining value of 1 means locked.
// 8000012C is therefore 300 with card payment in decimal, while hexadecimal shows all eight
// digits, top bit included. A lock is shown as a word in both notations.
TEST(ServiceTexts, AccountValuesShowLocksAndCardPayment)
{
    const struct {
        const char* value;
        bool hex;
        const char* byId;   // the value line and the line after it
        // By slot the lock is in capitals, and a clear card bit gives no line at all.
        const char* bySlot;
    } cases[] = {
        {"80000001", false, "Sperre\r\nBK-Bezahlung\r\n", "SPERRE\r\nBK-Bezahlung\r\n"},
        {"00000001", true, "Sperre\r\nKeine BK-Bezahlung\r\n", "SPERRE\r\n"},
        {"8000012C", false, "300\r\nBK-Bezahlung\r\n", "300\r\nBK-Bezahlung\r\n"},
        {"8000012C", true, "8000012C\r\nBK-Bezahlung\r\n", "8000012C\r\nBK-Bezahlung\r\n"},
        {"0FFFFFFF", false, "268435455\r\nKeine BK-Bezahlung\r\n", "268435455\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const QString value = QString::fromLatin1(c.value);
        EXPECT_EQ(EntryQueryResultText(EntryQuery::AccountById, "00007" + value, c.hex),
                  QString(c.hex ? "Speicherstelle: \t0007\r\n" : "Speicherstelle: \t7\r\n")
                      + "Fuhrparkcode:   \t" + c.byId);
        // The ID comes first in the reply (186A0, then system 0A1) but second in the box. In
        // decimal it fills exactly five characters: 26 is padded, 100000 is cut to 10000.
        EXPECT_EQ(EntryQueryResultText(EntryQuery::AccountBySlot, "0186A00A1" + value, c.hex),
                  QString(c.hex ? "System:          \t0A1  \n" : "System:          \t161  \n")
                      + (c.hex ? "ID:             \t186A0\r\n" : "ID:             \t10000\r\n")
                      + "Fuhrparkcode:   \t" + c.bySlot);
    }
}

TEST(ServiceTexts, ResultBoxesBySlotStartWithSystemEndingInLineFeed)
{
    // staff 26 of installation 0A1: code, groups, lock, and the name as text in both notations
    const QString staff = "0" "0001A" "0A1" "0000162E" "03" "00" "ANNA  ";
    // Only the system line ends in a bare line feed. The name keeps its trailing blanks.
    EXPECT_EQ(EntryQueryResultText(EntryQuery::StaffBySlot, staff, false),
              "System:         \t161  \nID:             \t26   \r\nPersonalcode:   \t5678\r\n"
              "Gruppen:        \t3\r\nStatus:         \t0\r\nNamen:          \tANNA  \r\n");
    EXPECT_EQ(EntryQueryResultText(EntryQuery::StaffBySlot, staff, true),
              "System:         \t0A1  \nID:             \t0001A\r\nPersonalcode:   \t0000162E\r\n"
              "Gruppen:        \t03\r\nStatus:         \t00\r\nNamen:          \tANNA  \r\n");
    // The literals join into one reply and are split at the field borders: 0032 is the quantity
    // 50, 03E8 the upper limit 1000.
    const QString vehicle = "0" "0001A" "0A1" "00000063" "0032" "000186A0" "0064" "03E8" "0F" "01" "02" "00";
    EXPECT_EQ(EntryQueryResultText(EntryQuery::VehicleBySlot, vehicle, false),
              "System:          \t161  \nID:             \t26   \r\nFuhrparkcode:   \t99\r\n"
              "Menge:          \t50\r\nKM/Stunden:     \t100000\r\nUntergrenze:    \t100\r\n"
              "Obergrenze:     \t1000\r\nSorten:         \t15\r\nGruppen:        \t1\r\n"
              "Status:         \t2\r\nModus:         \t0\r\n");
}

TEST(ServiceTexts, OperatingTimeComesAndGoesAsEightDigits)
{
    const std::optional<OperatingTimeBoxes> boxes = OperatingTimeFromReply("006302145");
    // Must stop the test here, since the next lines dereference the optional.
    ASSERT_TRUE(boxes);
    EXPECT_EQ(boxes->von, "06:30");
    EXPECT_EQ(boxes->bis, "21:45");
    EXPECT_FALSE(OperatingTimeFromReply("0"));
    EXPECT_EQ(OperatingTimeData("06:30", "21:45"), "06302145");
    EXPECT_EQ(OperatingTimeData("24:00", "08:05:30"), "24000805"); // seconds are not sent
}

TEST(ServiceTexts, ReceiptLinesAndNumbersAsSent)
{
    const QString thirty(30, u'x');
    // Logo lines are padded or cut to exactly 32 characters, the fixed part of the receipt number
    // to 6.
    EXPECT_EQ(LogoLineData(thirty), thirty + "  ");
    EXPECT_EQ(LogoLineData(""), QString(32, u' '));
    EXPECT_EQ(LogoLineData(QString(40, u'y')), QString(32, u'y'));
    EXPECT_EQ(ReceiptFixData("AB"), "AB    ");
    EXPECT_EQ(ReceiptFixData("ABCDEFG"), "ABCDEF");
    EXPECT_EQ(ReceiptStartData(65535), "FFFF");
    EXPECT_EQ(ReceiptStartData(255), "00FF");
    EXPECT_EQ(ReceiptStartData(0), "0000");
    // The reply's first character is dropped and the outer blanks are trimmed; the inner blank
    // stays.
    EXPECT_EQ(ReceiptBoxText("0   Tankstelle Nord   "), "Tankstelle Nord");
}

TEST(ServiceTexts, RelaysByIndexNumberAndBit)
{
    // Odd relay numbers come first, so index 4 is relay 2.
    const int numbers[] = {1, 3, 5, 7, 2, 4, 6, 8};
    for (int i = 0; i < kRelays; ++i)
        EXPECT_EQ(RelayNumber(i), numbers[i]);
    EXPECT_EQ(RelayLabel(4), "Relais 2");
    EXPECT_EQ(RelayChannelText(0), "Kanal A  Ausgang 0");
    EXPECT_EQ(RelayChannelText(7), "Kanal D  Ausgang 1");

    // Empty names keep their place, a ninth is dropped, and missing ones are empty.
    const auto names = RelayNames(";;;;Pumpe;x;y;z;zu viel;");
    EXPECT_EQ(names[0], "");
    EXPECT_EQ(names[4], "Pumpe");
    EXPECT_EQ(names[7], "z");
    EXPECT_EQ(RelayNames("")[7], "");

    // Bit i belongs to index i, not to the relay number: 0x81 sets bits 0 and 7.
    const auto captions = RelayCaptions(0x81);
    for (int i = 0; i < kRelays; ++i)
        EXPECT_EQ(captions[size_t(i)], i == 0 || i == 7 ? "EIN" : "AUS");
    // The letters are B1, the index and the new state. Any caption but EIN here, the unknown "---"
    // included, switches on.
    EXPECT_EQ(SwitchRelayLetters(3, "---"), "B131");
    EXPECT_EQ(SwitchRelayLetters(3, "AUS"), "B131");
    EXPECT_EQ(SwitchRelayLetters(5, "EIN"), "B150");
    EXPECT_EQ(SwitchedCaption("---"), "EIN");
    EXPECT_EQ(SwitchedCaption("EIN"), "AUS");
}
