// The live protocol window's line cutter on any stream of received bytes in any bursts: no
// byte is lost or doubled, every line ends at its CR (and the one byte after it), and the
// text box keeps no more than its lines.
#include "fuzz_support.h"
#include "service/protocol_log.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzSetUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 16384)
        return 0;
    // the first byte cuts the rest into bursts of 1 to 16 bytes
    const int burst = 1 + data[0] % 16;
    const QByteArray stream = fuzzBytes(data + 1, size - 1);
    ProtocolLog::LineCutter cutter;
    ProtocolLog::LogBox box;
    QByteArray cut;
    for (qsizetype at = 0; at < stream.size(); at += burst) {
        for (const QByteArray& line : cutter.take(stream.mid(at, burst))) {
            FUZZ_CHECK(!line.isEmpty());
            const qsizetype cr = line.indexOf('\r');
            FUZZ_CHECK(cr == line.size() - 1 || cr == line.size() - 2);
            cut += line;
            box.append(QStringLiteral("2024.03.15 09:45:07 ") + Cp1252::decode(line));
            FUZZ_CHECK(box.lineCount <= ProtocolLog::LogBox::kMaxLines);
        }
    }
    FUZZ_CHECK(cut + cutter.buffer == stream);
    FUZZ_CHECK(!cutter.buffer.contains('\r'));
    return 0;
}
