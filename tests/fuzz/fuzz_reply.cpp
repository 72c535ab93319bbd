// The check of a station's reply and the descrambling of a received text: any bytes from the
// line are taken apart without a fault, the descrambling keeps every character in its place,
// and a scrambled frame keeps its line end.
#include "fuzz_support.h"
#include "link/scrambling.h"
#include "link/station_frame.h"

#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzSetUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const QList<QByteArray> parts = fuzzParts(fuzzBytes(data, size), 3);
    const QString received = Cp1252::decode(parts[0]);

    QString reply = received;
    const QString checked = CheckReply(reply, Cp1252::decode(parts[1]), Cp1252::decode(parts[2]));
    FUZZ_CHECK(reply.size() <= received.size());
    FUZZ_CHECK(checked.size() <= received.size());

    // the seed goes, every other character stays in its place, the line end untouched
    QString descrambled = received;
    DescrambleText(descrambled);
    FUZZ_CHECK(descrambled.size() == std::max<qsizetype>(0, received.size() - 2));
    for (qsizetype i = 0; i < descrambled.size(); ++i)
        if (received[i + 2].unicode() < 32)
            FUZZ_CHECK(descrambled[i] == received[i + 2]);

    // a frame as the program sends it: the seed in front, the line end as it was
    const int seed = 32 + (parts[1].isEmpty() ? 0 : static_cast<unsigned char>(parts[1][0]) % 92);
    const QString frame = received + QStringLiteral("\r\n");
    QString scrambled = frame;
    ScrambleFrame(scrambled, seed);
    FUZZ_CHECK(scrambled.size() == frame.size() + 2);
    FUZZ_CHECK(scrambled.endsWith(QStringLiteral("\r\n")));
    return 0;
}
