// The RTF reader on any bytes (an invoice template is the customer's own file): it reads the
// file or refuses it with a reason, and whatever it reads it writes so that it reads again.
// Then the template load of the invoice window: the text control loads the file, holds its
// page to sane sizes and lays it out on pages, in bounded time (the fuzzer's timeout).
#include "fuzz_support.h"
#include "platform/Rtf.h"
#include "platform/TextControl.h"

#include <QFile>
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

    // one control per input: a widget kept past the end of main would outlive the application
    TextControl control;
    const QString path = fuzzDir().filePath(QStringLiteral("vorlage.rtf"));
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(fuzzBytes(data, size)) == qint64(size));
    file.close();
    try {
        control.LoadDocument(path);
    } catch (const TextControlError& e) {
        FUZZ_CHECK(!e.text().isEmpty());
        return 0;
    }
    FUZZ_CHECK(control.PageWidth() >= Rtf::kMinPageTwips && control.PageWidth() <= Rtf::kMaxPageTwips);
    FUZZ_CHECK(control.PageHeight() >= Rtf::kMinPageTwips && control.PageHeight() <= Rtf::kMaxPageTwips);
    FUZZ_CHECK(control.MarginLeft() >= 0 && control.MarginRight() >= 0 && control.MarginTop() >= 0
               && control.MarginBottom() >= 0);
    FUZZ_CHECK(control.PageWidth() - control.MarginLeft() - control.MarginRight() >= Rtf::kMinTextTwips);
    FUZZ_CHECK(control.PageHeight() - control.MarginTop() - control.MarginBottom() >= Rtf::kMinTextTwips);
    FUZZ_CHECK(control.PageCount() >= 1);
    return 0;
}
