// Code page 1252 both ways: every byte decodes to a character that encodes back to it, and a
// text encodes to as many bytes as it has characters.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzSetUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    const QString text = Cp1252::decode(bytes);
    FUZZ_CHECK(text.size() == bytes.size());
    FUZZ_CHECK(Cp1252::encode(text) == bytes);

    // the same bytes read as UTF-16 code units: what the code page lacks becomes "?"
    const QString wide(reinterpret_cast<const QChar*>(data), qsizetype(size / 2));
    const QByteArray encoded = Cp1252::encode(wide);
    FUZZ_CHECK(encoded.size() == wide.size());
    const QString back = Cp1252::decode(encoded);
    for (qsizetype i = 0; i < wide.size(); ++i)
        FUZZ_CHECK(back[i] == wide[i] || back[i] == QLatin1Char('?'));
    return 0;
}
