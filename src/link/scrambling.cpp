/*
 * Scrambles frames for the station link and descrambles what comes back. Both directions advance a
 * running value by 7 per printable character and use its bits 1 to 3 as a mask, so they stay in
 * step only from the same seed.
 */
#include "link/scrambling.h"

#include "link/station_frame.h"
#include "shell/conversions.h"

#include <QRandomGenerator>
#include <cmath>

namespace {
std::function<double()>& randomSource()
{
    static std::function<double()> source;
    return source;
}

// Needs a code from 32 to 255; the result lies in the same range.
int substitute(int code)
{
    return 32 + EncryptionTable[static_cast<size_t>(code - 32)];
}

}

int ScrambleSeed()
{
    const auto& source = randomSource();
    const double r = source ? source() : QRandomGenerator::global()->generateDouble();
    // r = 0.5 gives 45.5, rounded to the even 46, so the seed is 78.
    return 32 + static_cast<int>(std::nearbyint(91.0 * r));
}

std::function<double()> SetScrambleRandomSource(std::function<double()> source)
{
    std::swap(randomSource(), source);
    return source;
}

void ScrambleFrame(QString& frame, int seed)
{
    int running = seed;
    for (qsizetype i = 0; i + 2 < frame.size(); ++i) {
        const int c = AnsiCode(frame.at(i));
        if (c < 32)
            continue;
        // With seed 32 the first masks are 39 & 14 = 6 and 46 & 14 = 14. A mask below 16 cannot
        // push a code under 32.
        running += 7;
        frame[i] = AnsiChar(substitute(c) ^ (running & 14));
    }
    frame.prepend(QStringLiteral("%1").arg(seed, 2, 16, QLatin1Char('0')).toUpper());
}

void DescrambleText(QString& text)
{
    // the seed digits are read like any hex field of a station text
    QString seedDigits = text.left(2);
    int running = HexToLong(seedDigits);
    text.remove(0, 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int c = AnsiCode(text.at(i));
        if (c < 32)
            continue;
        running += 7;
        // The mask comes off before the substitution, the reverse of the order in ScrambleFrame.
        text[i] = AnsiChar(substitute((running & 14) ^ c));
    }
}
