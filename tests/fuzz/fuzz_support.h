#pragma once
// What every fuzz target shares: a widget application on the offscreen platform (the import
// shows a busy pointer), message boxes that answer without a window, and the end of the
// program as an exception. Each target calls fuzzSetUp() from LLVMFuzzerInitialize.
#include "platform/Cp1252.h"
#include "platform/Prompt.h"
#include "platform/RegionalSettings.h"
#include "platform/Terminate.h"

#include <QApplication>
#include <QByteArray>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

// A finding: the property that failed, then an abort that the fuzzer and the replay see.
#define FUZZ_CHECK(condition)                                                                  \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)

inline void fuzzSetUp(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Lives until the process ends: destroyed among the exit handlers, it would run Qt's post
    // routines after statics they use are gone (the text control's themed icons crash there).
    static QApplication* app = new QApplication(*argc, *argv);
    (void)app;
    UseProgramRegionalSettings();
    Terminate::setHandler(&Terminate::throwingHandler);
    // Yes/OK to every box; No to the clash question, so that clashing fuellings are stored
    Prompt::setHandler([](const Prompt::Request& r) {
        return r.buttons == Prompt::Buttons::YesNoCancel ? Prompt::Answer::No : Prompt::Answer::Ok;
    });
}

// A folder that lives as long as the fuzzer.
inline const QTemporaryDir& fuzzDir()
{
    static QTemporaryDir dir;
    return dir;
}

inline QByteArray fuzzBytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The input cut at its first NUL bytes into up to n parts (the last takes the rest).
inline QList<QByteArray> fuzzParts(const QByteArray& bytes, int n)
{
    QList<QByteArray> parts;
    qsizetype start = 0;
    for (int i = 0; i < n - 1; ++i) {
        const qsizetype at = bytes.indexOf('\0', start);
        if (at < 0)
            break;
        parts << bytes.mid(start, at - start);
        start = at + 1;
    }
    parts << bytes.mid(start);
    while (parts.size() < n)
        parts << QByteArray();
    return parts;
}
