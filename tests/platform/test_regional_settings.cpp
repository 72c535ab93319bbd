#include "platform/RegionalSettings.h"
#include "support/GermanDesktopNumbers.h"

#include <QDate>
#include <QLocale>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

// Whatever the desktop hands the program, it shows and reads German number and date texts,
// and the C library reads and writes its numbers with a decimal point.
TEST(RegionalSettings, GermanTextsAndCNumbersWhateverTheDesktop)
{
    const GermanDesktopNumbers desktop;
    QLocale::setDefault(QLocale::c());   // a desktop that says nothing of German
    UseProgramRegionalSettings();
    char text[8];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    EXPECT_STREQ(text, "1.5");
    EXPECT_EQ(std::strtod("6.6", nullptr), 6.6);
    EXPECT_EQ(QLocale().toString(6.6, 'f', 2), "6,60");
    EXPECT_EQ(QLocale().toDouble("3,5"), 3.5);
    EXPECT_EQ(QLocale().toString(QDate(2026, 12, 14), QStringLiteral("dddd, d. MMMM yyyy")), "Montag, 14. Dezember 2026");
}
