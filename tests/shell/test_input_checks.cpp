/*
 * Runs the checks for typed dates, times and numbers over tables of entries and expects either a
 * normalised text or one warning. The date and time tables go through runTextCases, while the
 * number tests loop themselves because their checks take bounds and, for decimals, an output text.
 * Both ways end in expectWarning, which reads what the row's own ScriptedPrompt has recorded. The
 * answer to an expected warning is scripted before the check is called, since the warning comes up
 * inside that call. The last test covers putting the focus back into a refused field.
 */
#include "shell/input_checks.h"
#include "shell_test_support.h"
#include "support/GermanDesktopNumbers.h"
#include "support/ScriptedPrompt.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The one warning a refused entry must show (none for an accepted one).
void expectWarning(const ScriptedPrompt& prompt, const QString& message, const QString& entry)
{
    if (message.isEmpty()) {
        EXPECT_TRUE(prompt.shown().empty()) << entry.toStdString();
        return;
    }
    // ASSERT_EQ leaves only this helper, so shown()[0] is not read from an empty list and the
    // caller still goes on to its next row.
    ASSERT_EQ(prompt.shown().size(), 1u) << entry.toStdString();
    EXPECT_EQ(prompt.shown()[0].text, message) << entry.toStdString();
    EXPECT_EQ(prompt.shown()[0].icon, Prompt::Icon::Warning);
    EXPECT_EQ(prompt.shown()[0].title, "Quorvel 3");
    EXPECT_EQ(prompt.shown()[0].buttons, Prompt::Buttons::Ok);
}

// One row fills either result or message: message decides whether an answer is scripted, result
// whether the rewritten text is compared.
struct TextCase {
    QString entry;
    QString result;  // "" when refused
    QString message; // "" when accepted
};

// Runs a date or time check over a table: the result, the one warning, the normalised text.
void runTextCases(const std::vector<TextCase>& cases, QString (*check)(QString&))
{
    for (const TextCase& c : cases) {
        ScriptedPrompt prompt;
        if (!c.message.isEmpty())
            prompt.ok();
        // The check rewrites its argument, so it gets a copy and c.entry stays as typed for the
        // failure texts.
        QString text = c.entry;
        EXPECT_EQ(check(text), c.result) << c.entry.toStdString();
        expectWarning(prompt, c.message, c.entry);
        // After a refusal the text may already differ from the entry, so it is compared here only
        // for accepted rows; the SeparatorsAreReplacedEvenWhenRefused tests cover the others.
        if (!c.result.isEmpty()) {
            EXPECT_EQ(text, c.result);
        }
    }
}

} // namespace

// Where the text becomes a day, a day the month does not have is refused naming the date;
// the check of form's own refusals come first and alone.
TEST(CheckCalendarDateInput, RefusesADayBeyondTheMonthsLast)
{
    // The warning names the date after normalising: "31.2.26" is reported as 31.02.2026. 1900 has
    // 28 days in February because a century is a leap year only when 400 divides it, as it does
    // 2000. Day 32 fails the 1 to 31 rule first and so gives that warning alone.
    const std::vector<TextCase> cases = {
        {"31.2.26", "", "Das Datum 31.02.2026 gibt es nicht: der Monat hat nur 28 Tage"},
        {"29.02.2026", "", "Das Datum 29.02.2026 gibt es nicht: der Monat hat nur 28 Tage"},
        {"29-2-2024", "29.02.2024", ""},
        {"31.04.2024", "", "Das Datum 31.04.2024 gibt es nicht: der Monat hat nur 30 Tage"},
        {"30.4.2024", "30.04.2024", ""},
        {"31.12.1999", "31.12.1999", ""},
        {"29.02.1900", "", "Das Datum 29.02.1900 gibt es nicht: der Monat hat nur 28 Tage"},
        {"29.02.2000", "29.02.2000", ""},
        {"32.01.2024", "", "Gültige Werte für Tage sind 1 bis 31"},
    };
    runTextCases(cases, CheckCalendarDateInput);
    // a text not of the form dd.mm.yyyy is left to the check of form
    ScriptedPrompt prompt;
    // The month has one digit, so even this impossible day returns true without a warning. True
    // therefore proves the day exists only for text already brought to dd.mm.yyyy.
    EXPECT_TRUE(CheckDayOfMonth("31.2.2026"));
    EXPECT_TRUE(CheckDayOfMonth(""));
    EXPECT_TRUE(prompt.shown().empty());
}

TEST(CheckDateInput, AcceptsAndRefuses)
{
    const QString chars = "Die Eingabe darf nur Zahlen und Trennzeichen enthalten";
    const QString dayLen = "Die Angabe des Tages muß ein- oder zweistellig sein";
    const QString monthLen = "Die Angabe des Monats muß ein- oder zweistellig sein";
    const QString year = "Die Angabe des Jahres muß zweistellig sein";
    // Two-digit years turn at 30: "30" becomes 2030 and "31" becomes 1931. A missing part is
    // refused under its own name, so "1.1" fails on the month, having no separator after it, and
    // "1.1." on the year. Blanks are not trimmed: one in front counts as a bad character.
    const std::vector<TextCase> cases = {
        {"5-3-07", "05.03.2007", ""},
        {"1/12/1999", "01.12.1999", ""},
        {"31.2.2024", "31.02.2024", ""}, // the day is not compared with the month
        {"01.01.30", "01.01.2030", ""},
        {"01.01.31", "01.01.1931", ""},
        {"1.1.00", "01.01.2000", ""},
        {"31.12.2024", "31.12.2024", ""},
        {"0.1.2000", "", "Gültige Werte für Tage sind 1 bis 31"},
        {"32.1.2000", "", "Gültige Werte für Tage sind 1 bis 31"},
        {"1.13.2000", "", "Gültige Werte für Monate sind 1 bis 12"},
        {"1.0.2000", "", "Gültige Werte für Monate sind 1 bis 12"},
        {"123.1.2000", "", dayLen},
        {"", "", dayLen},
        {"1.123.2000", "", monthLen},
        {"1.1", "", monthLen},
        {"1.1.200", "", year},
        {"1.1.1.11", "", year},
        {"1.1.", "", year},
        {"1.1.2024x", "", chars},
        {" 1.1.2024", "", chars},
    };
    runTextCases(cases, &CheckDateInput);
}

TEST(CheckDateInput, SeparatorsAreReplacedEvenWhenRefused)
{
    ScriptedPrompt prompt;
    prompt.ok("Monate");
    QString text = "1-13/2000";
    EXPECT_EQ(CheckDateInput(text), "");
    // Both kinds of separator have become dots although month 13 was refused, so a caller's text
    // changes even when the result is empty.
    EXPECT_EQ(text, "1.13.2000");
}

TEST(CheckTimeInput, SeparatorsAreReplacedEvenWhenRefused)
{
    // The rows are refused for different reasons: the hour, the seconds and a letter. Only the
    // separators change; no zeros are filled in, so "1-2x" becomes "1:2x" and not "01:2x".
    struct Case { QString entry; QString afterwards; };
    const Case cases[] = {
        {"25-00", "25:00"},
        {"12.30.61", "12:30:61"},
        {"1-2x", "1:2x"}, // a bad character does not stop the replacing
    };
    for (const Case& c : cases) {
        ScriptedPrompt prompt;
        prompt.ok();
        QString text = c.entry;
        EXPECT_EQ(CheckTimeInput(text), "") << c.entry.toStdString();
        EXPECT_EQ(text, c.afterwards);
    }
}

TEST(CheckTimeInput, AcceptsAndRefuses)
{
    const QString hoursLen = "Die Angabe der Stunden muß ein- oder zweistellig sein";
    const QString minutesLen = "Die Angabe der Minuten muß ein- oder zweistellig sein";
    const QString secondsLen = "Die Angabe der Sekunden muß ein- oder zweistellig sein";
    // Missing minutes become 00, but missing seconds are not added: "8" gives "08:00". Empty
    // minutes pass only at the end of the text, so "7:" is accepted and "12::" refused. "1230" has
    // no separator and counts as four digits of hours.
    const std::vector<TextCase> cases = {
        {"8", "08:00", ""},
        {"8.5", "08:05", ""},
        {"12-30-5", "12:30:05", ""},
        {"7:", "07:00", ""},
        {"24", "24:00", ""},
        {"0:0", "00:00", ""},
        {"12:75", "12:75", ""}, // minutes are bounded by their length only
        {"12:30:60", "12:30:60", ""},
        {"25:00", "", "Gültige Werte für Stunden sind 0 bis 24"},
        {"12:30:61", "", "Gültige Werte für Sekunden sind 0 bis 60"},
        {"1230", "", hoursLen},
        {"", "", hoursLen},
        {"123:00", "", hoursLen},
        {"12::", "", minutesLen},
        {"12:123", "", minutesLen},
        {"12:30:5:", "", secondsLen},
        {"12:30:123", "", secondsLen},
        {"12h", "", "Die Eingabe darf nur Zahlen und Trennzeichen enthalten"},
    };
    runTextCases(cases, &CheckTimeInput);
}

TEST(CheckIntegerRange, BoundsAndFormat)
{
    const QString format = "Falsches Zahlenformat";
    const QString range = "Eingabe außerhalb des erlaubten Bereichs";
    struct Case { QString entry; double min; double max; QString message; };
    // The bounds of 3e9 are wider than 32 bits, so those rows can fail only on the format.
    // "2000000000" still fits 32 bits, gets as far as the range and is refused there.
    const Case cases[] = {
        {"-0", 0, 1999999999, ""},
        {"+17", 0, 1999999999, ""},
        {"0", 0, 1999999999, ""},
        {"1999999999", 0, 1999999999, ""},
        {"-5", -5, 5, ""},
        {"000000000000042", 0, 100, ""}, // leading zeros are no overflow
        {"-2147483648", -3e9, 0, format}, // the digits alone must fit 32 bits
        {"+", 0, 1999999999, format},
        {"", 0, 1999999999, format},
        {"99999999999", 0, 1999999999, format},
        {"2147483648", 0, 3e9, format},
        {"12a", 0, 1999999999, "Nur Zahlen und Vorzeichen erlaubt"},
        {"--1", -10, 10, "Nur Zahlen und Vorzeichen erlaubt"},
        {"2000000000", 0, 1999999999, range},
        {"-1", 0, 10, range},
    };
    for (const Case& c : cases) {
        ScriptedPrompt prompt;
        if (!c.message.isEmpty())
            prompt.ok();
        EXPECT_EQ(CheckIntegerRange(c.entry, c.min, c.max), c.message.isEmpty()) << c.entry.toStdString();
        expectWarning(prompt, c.message, c.entry);
    }
}

TEST(CheckDecimalInput, FormatsOrRefuses)
{
    const QString format = "Falsches Zahlenformat";
    struct Case { QString entry; QString pattern; QString output; QString message; };
    // Point and comma both count as the decimal sign, so "1.234,5" has two and is refused.
    // Characters are checked before commas are counted, as "1,a,2" shows. Near 1000 single
    // precision moves in steps of about 0.00006: 1000,00001 falls back to 1000, while 1000,01
    // stays outside. A negative value too small for a double loses its sign and gives "0,00".
    const Case cases[] = {
        {"3", "0.00", "3,00", ""},
        {"3.5", "0.00", "3,50", ""},
        {"-1,237", "0.00", "-1,24", ""},
        {"+7", "0.00", "7,00", ""},
        {"1,2345", "0.000", "1,235", ""}, // half away from zero
        {"0,0005", "0.000", "0,001", ""},
        {"-1000", "0.00", "-1000,00", ""},  // on the bound
        {"1000", "0.00", "1000,00", ""},
        // the bounds are compared in single precision: a hair above 1000 is 1000 there
        {"1000,00001", "0.00", "1000,00", ""},
        {"-1000,00001", "0.00", "-1000,00", ""},
        {"0005,5", "0.00", "5,50", ""},
        {"1.234,5", "0.00", "", "Die Zahl darf nur 1 Komma enthalten"},
        {"12a", "0.00", "", "Die Zahl darf nur Ziffern enthalten"},
        {"1,a,2", "0.00", "", "Die Zahl darf nur Ziffern enthalten"},
        {",5", "0.00", "", format},
        {"-", "0.00", "", format},
        {" 5", "0.00", "", format},
        {"1000,01", "0.00", "", "Eingabe ausserhalb des erlaubten Bereichs"},
        {"-1000,5", "0.00", "", "Eingabe ausserhalb des erlaubten Bereichs"},
        {QString(400, '9'), "0.00", "", "Falsche Eingabe"}, // beyond every double
        {"3,50", "0.00", "3,50", ""},
        {QString(400, '0') + "7,25", "0.00", "7,25", ""},
        {"0," + QString(400, '0') + "1", "0.00", "0,00", ""},  // below every double but 0
        {"-0," + QString(400, '0') + "1", "0.00", "0,00", ""},
    };
    // the same in the program's C numbers and with those of a German desktop
    for (const bool german : {false, true}) {
        SCOPED_TRACE(german ? "German desktop numbers" : "C numbers");
        // Declared outside the if, the object lasts for the whole table of the second pass and
        // ends with that pass.
        std::optional<GermanDesktopNumbers> desktop;
        if (german)
            desktop.emplace();
        for (const Case& c : cases) {
            ScriptedPrompt prompt;
            if (!c.message.isEmpty())
                prompt.ok();
            // No accepted row yields this text, so finding it afterwards shows that a refusal left
            // output alone.
            QString output = "unchanged";
            const qint16 result = CheckDecimalInputFormatted(c.entry, output, -1000, 1000, c.pattern);
            EXPECT_EQ(result, c.message.isEmpty() ? kDecimalValid : kDecimalInvalid) << c.entry.toStdString();
            EXPECT_EQ(output, c.message.isEmpty() ? c.output : QString("unchanged")) << c.entry.toStdString();
            expectWarning(prompt, c.message, c.entry);
        }
    }
}

TEST(CheckDecimalInput, EmptyTextIsNoEntry)
{
    ScriptedPrompt prompt;
    QString output = "12,00";
    // Empty text has a result of its own, neither valid nor invalid: no warning appears and output
    // keeps its earlier "12,00".
    EXPECT_EQ(CheckDecimalInput("", output, 0, 100), kDecimalEmpty);
    EXPECT_EQ(output, "12,00");
    // Called without a pattern, the check writes two decimals.
    EXPECT_EQ(CheckDecimalInput("4", output, 0, 100), kDecimalValid);
    EXPECT_EQ(output, "4,00");
    EXPECT_TRUE(prompt.shown().empty());
}

TEST(ReturnFocusToField, RefusedFieldGetsTheFocusBack)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* date = new QLineEdit("1.13.2000");
    auto* other = new QLineEdit;
    // Adding the fields to the window's layout makes them its children, so they are deleted with
    // it.
    layout->addWidget(date);
    layout->addWidget(other);
    window.show();
    // The focus starts in the other field, so finding it in date can only come from the call.
    other->setFocus();
    ReturnFocusToField(date);
    // Pending events run first, so the test also holds when the focus change is queued.
    QCoreApplication::processEvents();
    EXPECT_EQ(window.focusWidget(), date);
    // The whole entry is selected, so the next key typed replaces it.
    EXPECT_EQ(date->selectedText(), "1.13.2000");

    other->setFocus();
    // With true as second argument the field is emptied as well.
    ReturnFocusToField(date, true);
    QCoreApplication::processEvents();
    EXPECT_EQ(window.focusWidget(), date);
    EXPECT_TRUE(date->text().isEmpty());
}
