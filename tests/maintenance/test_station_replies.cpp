// The texts of the station list and what the maintenance commands send and read.
#include "maintenance/station_replies.h"

#include <gtest/gtest.h>

TEST(StationReplies, ListEntriesAndTheStationTheyName)
{
    EXPECT_EQ(StationListEntry(7, "ABC123", "Hof"), "007   ABC123   Hof   ");
    EXPECT_EQ(StationListEntry(1000, "ABC123", "Hof"), "1000   ABC123   Hof   ");

    // The number runs to the first blank and is not cut at three digits, so "12345   ABC123" gives
    // 12345. Both failure kinds expect nr 0, so only kind tells a failed entry from a number.
    const struct {
        const char* entry;
        EntryNumber kind;
        int nr;
    } cases[] = {
        {"007   ABC123   Hof   ", EntryNumber::Found, 7},
        {"1000   ABC123   Hof   ", EntryNumber::Found, 1000},
        {"12345   ABC123   Hof   ", EntryNumber::Found, 12345},
        {"12", EntryNumber::TooShort, 0},
        {"", EntryNumber::TooShort, 0},
        {"   ABC123", EntryNumber::NotANumber, 0},
        {"0x7   A", EntryNumber::NotANumber, 0},
    };
    for (const auto& c : cases) {
        const EntryStation s = StationNumberOfEntry(c.entry);
        EXPECT_EQ(s.kind, c.kind) << c.entry;
        EXPECT_EQ(s.nr, c.nr) << c.entry;
    }
}

TEST(StationReplies, UsageValues)
{
    // The value is the second character less '0', even past '9': '?' is 63, and 63 - 48 = 15.
    const std::pair<const char*, int> cases[] = {
        {"05", 5}, {"08", 8}, {"09", 9}, {"00", 0}, {"0?", 15},
        // another station, a bare acknowledgement and no reply tell nothing about the usage
        {"I", -1}, {"0", -1}, {"", -1},
    };
    for (const auto& [reply, value] : cases)
        EXPECT_EQ(UsageValueFromReply(reply), value) << reply;
}

TEST(StationReplies, PumpTotalTexts)
{
    // The first character is the reply letter, the rest hundredths: "00001234567" drops its "0"
    // and 0001234567 reads 12345,67. A blank, sign or letter among the digits gives the error
    // text.
    const std::pair<const char*, const char*> cases[] = {
        {"00001234567", "12345,67"}, {"0", "0,00"},           {"00000000005", "0,05"},
        {"000012 4567", "Zahlenfehler"}, {"0-000000000", "Zahlenfehler"}, {"0Zahlenfehl", "Zahlenfehler"},
    };
    for (const auto& [reply, text] : cases)
        EXPECT_EQ(PumpTotalText(reply), QString::fromUtf8(text)) << reply;
}

TEST(StationReplies, DayTotalsReadAsNumbers)
{
    EXPECT_EQ(ParseDayTotal("0000012345"), 12345);
    EXPECT_EQ(ParseDayTotal(""), 0);
    // A leading minus is accepted here, whereas PumpTotalText refuses one.
    EXPECT_EQ(ParseDayTotal("-000001234"), -1234);
    EXPECT_EQ(ParseDayTotal("00012X4567"), std::nullopt);
    EXPECT_EQ(HundredthsText(-1234), "-12,34");
    EXPECT_EQ(HundredthsText(0), "0,00");
}

TEST(StationReplies, ResetFaultsInTheOrderOfTheirBits)
{
    // '0' is 0x30 and so has bit 4 set, yet it must report nothing; masking the low five bits
    // alone would show a display fault.
    EXPECT_TRUE(ResetFaultMessages('0').isEmpty());
    EXPECT_TRUE(ResetFaultMessages('@').isEmpty());
    EXPECT_TRUE(ResetFaultMessages(0).isEmpty());
    // 'E' is 0x45: bits 0 and 2 give the first and third of the five texts, and '_' (0x5F) sets
    // all five bits.
    EXPECT_EQ(ResetFaultMessages('E'), (QStringList{"EPROMFEHLER!", "CF-KARTENFEHLER"}));
    EXPECT_EQ(ResetFaultMessages('_'),
              (QStringList{"EPROMFEHLER!", "EEPROMFEHLER!", "CF-KARTENFEHLER", "JOURNALFEHLER!", "DISPLAYFEHLER!"}));
}

TEST(StationReplies, ClockAndLogo)
{
    // Day, month and year are turned round to 20240201, then come 0730 and the seconds 00; the
    // time may be split by a colon or a dot.
    EXPECT_EQ(SetClockLetters("01.02.2024", "07:30"), "D1202402010730" "00");
    EXPECT_EQ(SetClockLetters("31.12.1999", "23.59"), "D1199912312359" "00");
    // After the reply letter come 20240315 and 0945; the remaining "005" appears in neither field.
    const ClockFields clock = ClockFieldsFromReply("0202403150945005");
    EXPECT_EQ(clock.date, "15.03.2024");
    EXPECT_EQ(clock.time, "09:45");
    EXPECT_EQ(LogoData("ABC"), "ABC" + QString(17, ' '));
    // The field is exactly 20 characters, padded or cut, and "%%" counts as two of them.
    EXPECT_EQ(LogoData("Tankstelle%%Nord am Hafen"), "Tankstelle%%Nord am ");
}

TEST(StationReplies, TotalsLetters)
{
    EXPECT_EQ(ReadTotalLetters(0), "J1");
    EXPECT_EQ(ReadTotalLetters(3), "J4");
    EXPECT_EQ(ReadTotalLetters(4), "JA");
    EXPECT_EQ(ReadTotalLetters(7), "JD");
    // A reset letter lies four after the read letter of the same index: J3 becomes J7, and JC
    // becomes JG. The second four indexes use letters instead of digits.
    EXPECT_EQ(ResetTotalLetters(2), "J7");
    EXPECT_EQ(ResetTotalLetters(6), "JG");
    EXPECT_EQ(ResetTotalLetters(0), "J5");
    EXPECT_EQ(ResetTotalLetters(7), "JH");
}
