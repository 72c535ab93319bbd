// The C library's numbers as a German desktop hands them to the program, for a test.
#pragma once

#include <QByteArray>
#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>

// While it lives, the C library reads and writes numbers with a decimal comma (LC_NUMERIC
// de_DE.UTF-8), as Qt's application object sets it from a German desktop's environment:
// whatever the program reads, writes or stores must come out as under the C locale. The
// tests' main sets the C library's numbers to "C" as the program's main does, so a test of a
// conversion holds it to this. Without the German locale (scripts/test.sh makes it) the test
// fails rather than passing without having tried anything.
class GermanDesktopNumbers {
public:
    GermanDesktopNumbers() : saved_(std::setlocale(LC_NUMERIC, nullptr))
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
            if (std::setlocale(LC_NUMERIC, name))
                break;
        char text[8];
        std::snprintf(text, sizeof text, "%.1f", 1.5);
        EXPECT_STREQ(text, "1,5") << "no German number format in the C library: the locale de_DE.UTF-8 is missing";
    }
    ~GermanDesktopNumbers() { std::setlocale(LC_NUMERIC, saved_.constData()); }
    GermanDesktopNumbers(const GermanDesktopNumbers&) = delete;
    GermanDesktopNumbers& operator=(const GermanDesktopNumbers&) = delete;

private:
    QByteArray saved_;   // copied: the C library's text changes with the next call
};
