// The RTF reader on any bytes (an invoice template is the customer's own file): it reads the
// file or refuses it with a reason, and whatever it reads it writes so that it reads again.
#include "fuzz_support.h"
#include "platform/Rtf.h"

#include <QTextDocument>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzSetUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    QTextDocument doc;
    QString error;
    if (!Rtf::read(fuzzBytes(data, size), doc, &error)) {
        FUZZ_CHECK(!error.isEmpty());
        return 0;
    }
    const QByteArray written = Rtf::write(doc);
    QTextDocument again;
    QString againError;
    if (!Rtf::read(written, again, &againError)) {
        std::fprintf(stderr, "%s\n%s\n", written.constData(), qPrintable(againError));
        FUZZ_CHECK(false);
    }
    return 0;
}
