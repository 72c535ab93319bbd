/*
 * Table-driven checks of the conversions between dates, times, numbers and text that the shell
 * uses. Dates and times travel as a double of days since 30.12.1899, the fraction being the time
 * of day, so most date tests go through a serial and back. Several parsers trim the caller's
 * string in place, which is why the loops hand them copies and then check the copies too. The
 * number tests run the quick formatter against the general one under German number settings. Two
 * globals are computed before main to test the serial functions at that early moment.
 */
#include "platform/JetTypes.h"
#include "shell/conversions.h"
#include "shell_test_support.h"
#include "support/GermanDesktopNumbers.h"

#include <QComboBox>
#include <cmath>
#include <limits>
#include <random>
#include <vector>
#include <gtest/gtest.h>

TEST(DaySerial, KnownDaysAndRollOver)
{
    struct Case { int y, m, d; QDate expected; };
    const Case cases[] = {
        {1899, 12, 30, {1899, 12, 30}},
        {2024, 2, 29, {2024, 2, 29}},
        {2024, 4, 31, {2024, 5, 1}},
        {2023, 2, 29, {2023, 3, 1}},
        {2024, 13, 1, {2025, 1, 1}},
        {2024, 3, 0, {2024, 2, 29}},
        {2024, 0, 15, {2023, 12, 15}},
        {24, 1, 1, {2024, 1, 1}},
        {45, 1, 1, {1945, 1, 1}},
    };
    // The result goes back through DateFromDaySerial, so an error that cancels out in both
    // directions would pass here; the fixed serials below pin the absolute values.
    for (const Case& c : cases)
        EXPECT_EQ(DateFromDaySerial(DateSerial(c.y, c.m, c.d)), c.expected) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(DateSerial(1899, 12, 30), 0.0);
    EXPECT_EQ(DateSerial(2024, 3, 1), 45352.0); // what stored SQL conditions compare with
    // A full 24 hours is one whole day and does not wrap to 0.
    EXPECT_EQ(TimeSerial(24, 0, 0), 1.0);
    EXPECT_EQ(TimeSerial(12, 0, 0), 0.5);
}

// Computed while the globals of the program are set up, before main.
const double kFirstOf2015 = DateSerial(2015, 1, 1);
// C++ fixes no order for setting up globals of different source files, so both conversions must
// work without relying on another file's global that may not be constructed yet.
const double kFirstOf2015Stored = jet::toSerial(QDate(2015, 1, 1));

TEST(DaySerial, RightAlsoForGlobalsSetUpBeforeTheProgramStarts)
{
    // 1 January 2015 is 42005 days after 30.12.1899.
    EXPECT_EQ(kFirstOf2015, 42005.0);
    EXPECT_EQ(kFirstOf2015Stored, 42005.0);
}

TEST(DaySerial, DateTimeRoundTrip)
{
    const QDateTime t(QDate(2024, 3, 1), QTime(7, 5, 9));
    const double serial = DaySerialFromDateTime(t);
    // 07:05:09 is 25509 seconds, about 0.29524 of a day.
    EXPECT_NEAR(serial, 45352 + (7 * 3600 + 5 * 60 + 9) / 86400.0, 1e-9);
    // The fraction has no exact binary form, so the way back must round to the second; cutting off
    // could give 07:05:08.
    EXPECT_EQ(DateTimeFromDaySerial(serial), t);
    // a time a hair below midnight is the next day's 00:00:00
    EXPECT_EQ(DateTimeFromDaySerial(45352.9999999), QDateTime(QDate(2024, 3, 2), QTime(0, 0)));
}

TEST(DateFromText, ReadsTheFixedForm)
{
    EXPECT_EQ(DateFromDaySerial(DateFromText("29.02.2024")), QDate(2024, 2, 29));
    // April has 30 days, so day 31 rolls over to 1 May just as in DateSerial; the text is not
    // refused.
    EXPECT_EQ(DateFromDaySerial(DateFromText("31.04.2024")), QDate(2024, 5, 1));
    EXPECT_EQ(DateFromDaySerial(DateFromText("01.01.2000")), QDate(2000, 1, 1));
}

TEST(TimeFromText, TrimsAndReads)
{
    struct Case { QString text; double expected; QString trimmed; };
    const Case cases[] = {
        {"", 0, ""},
        {"   ", 0, ""},
        {" 07:30 ", TimeSerial(7, 30, 0), "07:30"},
        {"07:30:15", TimeSerial(7, 30, 15), "07:30:15"},
        {"24:00", 1.0, "24:00"},
        {"12:75", TimeSerial(13, 15, 0), "12:75"},
    };
    for (const Case& c : cases) {
        // TimeFromText trims its argument in place, so it gets a copy and the table row stays as
        // it was for the failure message.
        QString text = c.text;
        EXPECT_NEAR(TimeFromText(text), c.expected, 1e-12) << c.text.toStdString();
        EXPECT_EQ(text, c.trimmed);
    }
}

TEST(FormatDateTimeText, FixedForms)
{
    EXPECT_EQ(FormatDateText(DateSerial(2000, 1, 1)), "01.01.2000");
    // The 0.75 is 18:00 and must be dropped, not rounded up to 6 March.
    EXPECT_EQ(FormatDateText(DateSerial(2007, 3, 5) + 0.75), "05.03.2007");
    EXPECT_EQ(FormatTimeText(0, false), "00:00");
    EXPECT_EQ(FormatTimeText(0, true), "00:00:00");
    const double t = TimeSerial(7, 5, 9);
    EXPECT_EQ(FormatTimeText(t, false), "07:05");
    EXPECT_EQ(FormatTimeText(45352 + t, true), "07:05:09");
    QString text = "23:59:59";
    EXPECT_EQ(FormatTimeText(TimeFromText(text), true), "23:59:59");
    // A year below 1000 is not padded to four digits.
    EXPECT_EQ(FormatDateText(DateSerial(100, 1, 1)), "01.01.100");
    EXPECT_EQ(FormatDateText(DateSerial(9999, 12, 31)), "31.12.9999");
    // The serial is -1.25: the whole part -1 gives the day before day 0. The fraction counts
    // forward from midnight even when negative, so the same value reads 06:00:00 as a time further
    // down.
    EXPECT_EQ(FormatDateText(DateSerial(1899, 12, 30) - 1.25), "29.12.1899");
    QByteArray bytes("x");   // the same texts appended to a file's bytes
    AppendDateText(DateSerial(2007, 3, 5) + 0.75, bytes);
    AppendTimeText(45352 + t, true, bytes);
    AppendTimeText(45352 + t, false, bytes);
    // The three texts follow the "x" with no separator: date, time with seconds, time without.
    EXPECT_EQ(bytes, "x05.03.200707:05:0907:05");
    EXPECT_EQ(FormatTimeText(TimeSerial(12, 0, 0), true), "12:00:00");
    EXPECT_EQ(FormatTimeText(-1.25, true), "06:00:00");
}

TEST(ReplaceChar, ReplacesOrRemoves)
{
    EXPECT_EQ(ReplaceChar("1,5", ',', "."), "1.5");
    EXPECT_EQ(ReplaceChar("1,2,3", ',', ""), "123");
    // Only the first character of the replacement is used, so ":x" puts in ":".
    EXPECT_EQ(ReplaceChar("12-30", '-', ":x"), "12:30");
    EXPECT_EQ(ReplaceChar("abc", ',', "."), "abc");
}

TEST(ParseIntOrDefault, SixteenAndThirtyTwoBits)
{
    struct Case { QString text; qint32 expected16; qint32 expected32; };
    // The default is a value no row parses to, so a refused text cannot be mistaken for a parsed
    // 0.
    const qint32 d = -7;
    const Case cases[] = {
        {"32767", 32767, 32767},
        {"32768", d, 32768},
        {"-32768", -32768, -32768},
        {"-32769", d, -32769},
        {"2147483647", d, 2147483647},
        {"2147483648", d, d},
        {"-2147483648", d, -2147483648},
        {"1-2", d, d},
        {"", d, d},
        {"-", d, d},
        {"+5", d, d},
        {"  900  ", 900, 900},
        {"9 00", d, d},
        {"007", 7, 7},
        {"-00000000000000000000042", -42, -42},
        {"0000000000000000000000", 0, 0},
        {"99999999999999999999", d, d},
    };
    for (const Case& c : cases) {
        QString a = c.text, b = c.text;
        EXPECT_EQ(ParseInt16OrDefault(a, qint16(d)), c.expected16) << c.text.toStdString();
        EXPECT_EQ(ParseInt32OrDefault(b, d), c.expected32) << c.text.toStdString();
        // The trimming happens even when the text is refused and the default comes back.
        EXPECT_EQ(a, TrimBlanks(c.text));
    }
}

TEST(Hex, LongWrapsCurrencyStaysPositive)
{
    // Both functions read the same digits: FFFFFFFF is -1 as a signed 32-bit value but 4294967295
    // as Currency. In "1a" the small letter counts 97 - 65 + 10 = 42, which gives 16 + 42 = 58.
    struct Case { QString text; qint32 asLong; qint64 asCurrency; };
    const Case cases[] = {
        {"7FFFFFFF", 2147483647, 2147483647},
        {"80000000", -2147483647 - 1, 2147483648LL},
        {"FFFFFFFF", -1, 4294967295LL},
        {"0000001A", 26, 26},
        {"123456789", 0x12345678, 0x12345678}, // only the first eight count
        {" 10 ", 16, 16},
        // not refused: a character above "9" counts from "A" = 10, whatever it is
        {"1a", 16 + 42, 16 + 42},
        {"G", 16, 16},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        QString a = c.text, b = c.text;
        EXPECT_EQ(HexToLong(a), c.asLong) << c.text.toStdString();
        EXPECT_EQ(HexToCurrency(b), Currency::fromWhole(c.asCurrency)) << c.text.toStdString();
        EXPECT_EQ(a, TrimBlanks(c.text));
    }
}

TEST(SelectComboItem, ExactMatchOnly)
{
    QComboBox combo;
    combo.addItems({"Diesel", "Super", "Super "});
    combo.setCurrentIndex(0);
    EXPECT_FALSE(SelectComboItem(&combo, "super"));
    // A failed search leaves the earlier selection alone.
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_TRUE(SelectComboItem(&combo, "Super "));
    EXPECT_EQ(combo.currentIndex(), 2);
    // "Super" and "Super " differ only in the trailing blank; picking the later entry first shows
    // that the index really moves back.
    EXPECT_TRUE(SelectComboItem(&combo, "Super"));
    EXPECT_EQ(combo.currentIndex(), 1);
}

TEST(FormatNumber, GermanFormsAndRounding)
{
    // Patterns use the English signs, the result the German ones: "#,##0.00" groups with dots and
    // writes a decimal comma. A "#" place drops its zero, so 3 under "0.##" loses the comma as
    // well.
    struct Case { double value; const char* pattern; QString expected; };
    const Case cases[] = {
        {3, "0.00", "3,00"},
        {1.005, "0.00", "1,01"},   // meant decimal value, not its binary neighbour
        {2.675, "0.00", "2,68"},
        {-1.237, "0.00", "-1,24"},
        {-2.5, "0", "-3"},         // halves away from zero
        {0.5, "0", "1"},
        {1.5, "0", "2"},
        {1.23456, "0.000", "1,235"},
        {-0.001, "0.00", "0,00"},  // no sign on a zero
        {1234567.891, "#,##0.00", "1.234.567,89"},
        {999.999, "#,##0.00", "1.000,00"},
        {0.5, "#.00", ",50"},
        {3.1, "0.##", "3,1"},
        {3, "0.##", "3"},
        {123456789012.0, "0", "123456789012"},
        {0.000049, "0.0000", "0,0000"},
        {0.00005, "0.0000", "0,0001"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumber(c.value, c.pattern), c.expected) << c.value << " " << c.pattern;
    // An empty pattern or one with an unknown character gives an empty text.
    EXPECT_EQ(FormatNumber(1, ""), "");
    EXPECT_EQ(FormatNumber(1, "0.0x"), "");
}

// The quick path gives the text of the general one for every pattern form and value: seeded
// random values of every magnitude, halves at the rounding place, the range's edges; both
// with the C library's numbers as a German desktop sets them.
TEST(FormatNumber, QuickPathWritesWhatTheGeneralOneWrites)
{
    const GermanDesktopNumbers desktop;
    const char* const patterns[] = {"0.00", "0.000", "#,##0.00", "0.##", "0", "#", "#,##0", "#.00", "00.0#",
                                    "0.0000", "#,###.###", "000", "0.", ".00", "0.0x", "", "#,##0.0000000000"};
    // The fixed seed repeats the same values on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937_64 random(20261213);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-12, 22);
    std::uniform_int_distribution<int> cents(-1000000, 1000000);
    std::vector<double> values{0.0, -0.0, 0.5, -0.5, 1.005, 2.675, 999.995, 9.9999999, 1e15, 1e300, 4.9e-324,
                               100000000000000.5, 100000000000001.5, 123456789012345.5, -100000000000002.5, 0.1, 0.3,
                               std::numeric_limits<double>::max(), std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(),
                               // ties and carries at the fifteenth digit, the ends of the short way
                               10000000000000.5, 10000000000001.5, 12345678901234.5, 12345678901235.5,
                               99999999999999.5, 99999999999999.99, 9.999999999999995, 0.9999999999999995, 1e-8,
                               9.99999999e-9, 1e14, 99999999999999.0, 1e13, 0.001, 45.230000000000004};
    for (int i = 0; i < 5000; ++i) {
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
        // For example 12345 cents become 123.455, a tie for two decimals that binary cannot hold
        // exactly.
        values.push_back(cents(random) / 100.0 + 0.005);   // a half at the rounding place
        values.push_back(cents(random) * 0.001);
        values.push_back(double(cents(random)) * 0.01);   // hundredths of a litre as litres
        // The integer division leaves a whole number, and up to about 8e13 a double still holds .5
        // exactly, so these are true ties.
        values.push_back(double(cents(random) / 2) + 0.5 + 1e13 * double(i % 9));   // exact halves
    }
    int compared = 0;
    for (const char* pattern : patterns)
        for (double value : values) {
            const QString general = FormatNumberGeneral(value, pattern);
            // ASSERT stops at the first difference; EXPECT could report hundreds of thousands.
            ASSERT_EQ(FormatNumber(value, pattern), general) << value << " " << pattern;
            QByteArray bytes("x");   // appended after what is there
            AppendFormatNumber(value, pattern, bytes);
            ASSERT_EQ(bytes, "x" + general.toLatin1()) << value << " " << pattern;
            compared += general.isEmpty() ? 0 : 1;
        }
    // Guards against both paths agreeing only because they return nothing. Of the 17 patterns,
    // "0.0x" and "" give empty texts, and the bound leaves room for a few more empty results.
    EXPECT_GT(compared, 14 * 25000);
}

TEST(CurrencyValue, IntegerArithmetic)
{
    Currency sum;
    // Each 0.1 is held as exactly 1000 ten-thousandths, so ten of them make 1, whereas ten doubles
    // of 0.1 add up to slightly less.
    for (int i = 0; i < 10; ++i)
        sum += Currency::fromDouble(0.1);
    EXPECT_EQ(sum, Currency::fromWhole(1));
    // 12345.5 ten-thousandths go to the even 12346, and -0.5 in the next check goes to 0.
    // FormatNumber differs: it rounds halves away from zero.
    EXPECT_EQ(Currency::fromDouble(1.23455).raw(), 12346);
    EXPECT_EQ(Currency::fromDouble(-0.00005).raw(), 0); // halves to even
}

// A stored serial far beyond any date, or none at all, converts without overflowing: it is
// held at the first or last moment of the range, as the recordset holds it; NaN is day 0.
TEST(DaySerial, FarBeyondAnyDateIsHeldAtTheLimit)
{
    // 1e19 exceeds even a 64-bit integer, and converting such a double directly is undefined in
    // C++, so the limit has to be applied beforehand.
    EXPECT_EQ(DateFromDaySerial(1e19), QDate(9999, 12, 31));
    EXPECT_EQ(DateFromDaySerial(-1e19), QDate(100, 1, 1));
    EXPECT_EQ(FormatDateText(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("30.12.1899"));
    // Infinity is held at the last second of the last day, hence 23:59:59 and not 00:00:00.
    EXPECT_EQ(FormatTimeText(std::numeric_limits<double>::infinity(), true), QStringLiteral("23:59:59"));
}
