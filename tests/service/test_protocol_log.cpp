/*
 * Checks the steps that turn received bytes into a protocol: LineCutter joins bursts and cuts them
 * into lines, Stamp and Record put the time in front, and LogBox holds the latest lines as text.
 * Each is tested by itself, without a window or a link.
 */
#include "service/protocol_log.h"

#include <gtest/gtest.h>

using namespace ProtocolLog;

TEST(ProtocolLog, LinesAreCutAtTheirCrAndTheCharacterAfterIt)
{
    // The last member is what stays buffered for the next burst. A CR at the end of the buffer
    // completes its line at once, so an LF arriving later opens the next line.
    struct Case { const char* what; std::vector<QByteArray> bursts; QList<QByteArray> lines; QByteArray left; };
    const std::vector<Case> cases = {
        {"two lines in one burst", {"eins\r\nzwei\r\ndr"}, {"eins\r\n", "zwei\r\n"}, "dr"},
        {"a line over three bursts", {"ei", "ns", "\r\n"}, {"eins\r\n"}, ""},
        {"a CR as the last character", {"eins\r", "\nzwei\r\n"}, {"eins\r", "\nzwei\r\n"}, ""},
        {"lines ended by CR alone", {"eins\rzwei\rdrei\r"}, {"eins\rz", "wei\rd", "rei\r"}, ""},
        {"nothing complete", {"kein Ende"}, {}, "kein Ende"},
        {"bytes as received", {QByteArray("\xe4\x00x\r\n", 5)}, {QByteArray("\xe4\x00x\r\n", 5)}, ""},
    };
    for (const Case& c : cases) {
        // A fresh cutter per case, because its buffer carries over between calls.
        LineCutter cutter;
        QList<QByteArray> lines;
        for (const QByteArray& burst : c.bursts)
            lines += cutter.take(burst);
        EXPECT_EQ(lines, c.lines) << c.what;
        EXPECT_EQ(cutter.buffer, c.left) << c.what;
    }
}

TEST(ProtocolLog, StampAndRecord)
{
    const QDateTime moment(QDate(2024, 3, 5), QTime(7, 8, 9));
    EXPECT_EQ(Stamp(moment), "2024.03.05 07:08:09");
    EXPECT_EQ(Record(Stamp(moment), "Pumpe A frei\r\n"), "2024.03.05 07:08:09 Pumpe A frei\r\n");
}

TEST(ProtocolLog, TheBoxKeepsTheNewest101Lines)
{
    LogBox box;
    for (int i = 1; i <= 101; ++i)
        box.append(QStringLiteral("Zeile %1\r\n").arg(i));
    EXPECT_EQ(box.lineCount, 101);
    EXPECT_TRUE(box.text.startsWith("Zeile 1\r\n"));
    box.append(QStringLiteral("Zeile 102\r\n"));
    // Each line holds one CR, so this counts lines.
    EXPECT_EQ(box.text.count('\r'), 101);
    EXPECT_TRUE(box.text.startsWith("Zeile 2\r\n"));
    EXPECT_TRUE(box.text.endsWith("Zeile 102\r\n"));
    box.clear();
    EXPECT_EQ(box.lineCount, 0);
    box.append("neu\r\n");
    EXPECT_EQ(box.text, "neu\r\n");
}
