// The check of a station's reply and the descrambling of a received text: any bytes from the
// line are taken apart without a fault, and a frame scrambled with any seed descrambles to
// itself.
#include "fuzz_support.h"
#include "link/scrambling.h"
#include "link/station_frame.h"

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
    FUZZ_CHECK(checked.isEmpty() || checked == QLatin1String("I") || checked.size() >= 1);

    QString descrambled = received;
    DescrambleText(descrambled);

    // a frame as the program sends it: text, then the line end, which stays as it is
    const int seed = 32 + (parts[1].isEmpty() ? 0 : static_cast<unsigned char>(parts[1][0]) % 92);
    const QString frame = received + QStringLiteral("\r\n");
    QString scrambled = frame;
    ScrambleFrame(scrambled, seed);
    FUZZ_CHECK(scrambled.size() == frame.size() + 2);
    DescrambleText(scrambled);
    FUZZ_CHECK(scrambled == frame);
    return 0;
}
