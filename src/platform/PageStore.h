#pragma once
#include "platform/PrintDocument.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class QTemporaryFile;

namespace print {

// The finished pages of a document. A page of a list holds a few hundred texts and rules; as
// drawing items that is some 40 kilobytes, packed it is a few: each item is kept as small
// numbers (its box as a step from the item before, its colour by its place in a short list)
// and its text in one byte a character where it can. Once the packed pages pass a budget,
// they go on into a temporary file, so that a document of any length takes the same memory;
// a page read is unpacked again into the very items it was stored from.
class PageStore {
public:
    // The bytes kept in memory before the pages go to a file.
    static constexpr qint64 kDefaultBudget = 16 * 1024 * 1024;

    explicit PageStore(qint64 memoryBudget = kDefaultBudget);
    ~PageStore();
    PageStore(const PageStore&) = delete;
    PageStore& operator=(const PageStore&) = delete;

    // Forgets every page and the file.
    void clear();
    // Keeps a page after the others. Throws PrintError when the file cannot take it (a full
    // disk); the pages kept before stay readable.
    void append(const Page& page);
    int size() const { return int(offsets_.size()) - 1; }
    // The page at index (0-based), as it was appended. Throws PrintError when the file cannot
    // be read.
    Page read(int index) const;

    // Whether pages went to the file (tests).
    bool spilled() const { return file_ != nullptr; }
    // The bytes of packed pages held in memory.
    qint64 bytesInMemory() const { return memory_.size(); }

private:
    void encode(const Page& page);
    Page decode(const char* data, qint64 size) const;
    int colourIndex(QRgb colour);
    void writeOut();

    qint64 budget_;
    std::vector<qint64> offsets_{0};   // where each page begins in the byte stream, and its end
    QByteArray memory_;                // the stream from fileBytes_ on
    qint64 fileBytes_ = 0;             // the stream's bytes in the file
    std::unique_ptr<QTemporaryFile> file_;
    std::vector<QRgb> colours_;
};

} // namespace print
