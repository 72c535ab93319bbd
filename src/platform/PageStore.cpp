#include "platform/PageStore.h"

#include "platform/FileWrites.h"

#include <QDir>
#include <QTemporaryFile>
#include <array>
#include <cerrno>
#include <cstring>

namespace print {

namespace {

// Once in the file, the pages are written in pieces of this size.
constexpr qint64 kPiece = 1024 * 1024;

// The first byte of an item: its kind, its alignment, whether a clip and whether its text is
// kept one byte a character.
constexpr quint8 kKindMask = 0x03;
constexpr quint8 kRight = 0x04;
constexpr quint8 kClipped = 0x08;
constexpr quint8 kLatin1 = 0x10;
// the clip lies around the box as around the box of the clipped text before (a table's cells)
constexpr quint8 kClipAsBefore = 0x20;

void putUnsigned(QByteArray& out, quint64 v)
{
    while (v >= 0x80) {
        out.append(char(quint8(v) | 0x80));
        v >>= 7;
    }
    out.append(char(v));
}

void putSigned(QByteArray& out, qint64 v)
{
    putUnsigned(out, (quint64(v) << 1) ^ quint64(v >> 63));
}

class Reader {
public:
    Reader(const char* data, qint64 size) : p_(reinterpret_cast<const quint8*>(data)), end_(p_ + size) {}
    quint8 byte()
    {
        need(1);
        return *p_++;
    }
    quint64 unsignedNumber()
    {
        quint64 v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const quint8 b = byte();
            v |= quint64(b & 0x7f) << shift;
            if (!(b & 0x80))
                return v;
        }
        throw PrintError("Eine Seite des Ausdrucks ist beschädigt");
    }
    qint64 signedNumber()
    {
        const quint64 v = unsignedNumber();
        return qint64(v >> 1) ^ -qint64(v & 1);
    }
    int number() { return int(signedNumber()); }
    const char* take(qint64 n)
    {
        need(n);
        const char* at = reinterpret_cast<const char*>(p_);
        p_ += n;
        return at;
    }

private:
    void need(qint64 n) const
    {
        if (n < 0 || end_ - p_ < n)
            throw PrintError("Eine Seite des Ausdrucks ist beschädigt");
    }
    const quint8* p_;
    const quint8* end_;
};

bool oneBytePerCharacter(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() > 0xff)
            return false;
    return true;
}

} // namespace

PageStore::PageStore(qint64 memoryBudget) : budget_(memoryBudget) {}

PageStore::~PageStore() = default;

void PageStore::clear()
{
    offsets_.assign(1, 0);
    memory_.clear();
    memory_.squeeze();
    fileBytes_ = 0;
    file_.reset();
    colours_.clear();
}

int PageStore::colourIndex(QRgb colour)
{
    for (size_t i = 0; i < colours_.size(); ++i)
        if (colours_[i] == colour)
            return int(i);
    colours_.push_back(colour);
    return int(colours_.size() - 1);
}

void PageStore::encode(const Page& page)
{
    QByteArray& out = memory_;
    putUnsigned(out, page.items.size());
    // each box is kept as its step from the one before: the cells of a row and the rows of a
    // table lie at a few steady distances
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    std::array<qint64, 4> clipAround{};   // of the clipped text before
    for (const PageItem& item : page.items) {
        const bool clipped = item.kind == PageItem::Kind::Text && item.clip != QRect();
        const bool latin1 = item.kind == PageItem::Kind::Text && oneBytePerCharacter(item.text);
        std::array<qint64, 4> around{};
        if (clipped)
            around = {qint64(item.clip.x()) - item.box.x(), qint64(item.clip.y()) - item.box.y(),
                      qint64(item.clip.width()) - item.box.width(), qint64(item.clip.height()) - item.box.height()};
        const bool asBefore = clipped && around == clipAround;
        out.append(char(quint8(item.kind) | (item.align == PageItem::Align::Right ? kRight : 0)
                        | (clipped ? kClipped : 0) | (latin1 ? kLatin1 : 0) | (asBefore ? kClipAsBefore : 0)));
        putUnsigned(out, quint64(colourIndex(item.colour)));
        if (item.kind == PageItem::Kind::Line) {
            putSigned(out, item.penWidth);
            putSigned(out, qint64(item.line.x1()) - x);
            putSigned(out, qint64(item.line.y1()) - y);
            putSigned(out, qint64(item.line.x2()) - item.line.x1());
            putSigned(out, qint64(item.line.y2()) - item.line.y1());
            x = item.line.x1();
            y = item.line.y1();
            continue;
        }
        const QRect& box = item.box;
        putSigned(out, qint64(box.x()) - x);
        putSigned(out, qint64(box.y()) - y);
        putSigned(out, qint64(box.width()) - w);
        putSigned(out, qint64(box.height()) - h);
        x = box.x();
        y = box.y();
        w = box.width();
        h = box.height();
        if (item.kind != PageItem::Kind::Text)
            continue;
        putSigned(out, item.font);
        if (clipped && !asBefore) {
            for (const qint64 v : around)
                putSigned(out, v);
            clipAround = around;
        }
        putUnsigned(out, quint64(item.text.size()));
        if (latin1)
            out.append(item.text.toLatin1());
        else
            out.append(reinterpret_cast<const char*>(item.text.utf16()), item.text.size() * 2);
    }
}

Page PageStore::decode(const char* data, qint64 size) const
{
    Reader in(data, size);
    Page page;
    const quint64 count = in.unsignedNumber();
    if (count > quint64(size))
        throw PrintError("Eine Seite des Ausdrucks ist beschädigt");
    page.items.resize(size_t(count));
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    std::array<qint64, 4> clipAround{};
    for (PageItem& item : page.items) {
        const quint8 flags = in.byte();
        const quint8 kind = flags & kKindMask;
        if (kind > quint8(PageItem::Kind::Line))
            throw PrintError("Eine Seite des Ausdrucks ist beschädigt");
        item.kind = PageItem::Kind(kind);
        item.align = flags & kRight ? PageItem::Align::Right : PageItem::Align::Left;
        const quint64 colour = in.unsignedNumber();
        if (colour >= colours_.size())
            throw PrintError("Eine Seite des Ausdrucks ist beschädigt");
        item.colour = colours_[size_t(colour)];
        // worked in 64 bits: a step between two values of the type may exceed it
        const auto from = [&in](int base) { return int(qint64(base) + in.signedNumber()); };
        if (item.kind == PageItem::Kind::Line) {
            item.penWidth = in.number();
            const int x1 = from(x);
            const int y1 = from(y);
            const int x2 = from(x1);
            const int y2 = from(y1);
            item.line = QLine(x1, y1, x2, y2);
            x = x1;
            y = y1;
            continue;
        }
        x = from(x);
        y = from(y);
        w = from(w);
        h = from(h);
        item.box = QRect(x, y, w, h);
        if (item.kind != PageItem::Kind::Text)
            continue;
        item.font = in.number();
        if (flags & kClipped) {
            if (!(flags & kClipAsBefore))
                for (qint64& v : clipAround)
                    v = in.signedNumber();
            item.clip = QRect(int(x + clipAround[0]), int(y + clipAround[1]), int(w + clipAround[2]), int(h + clipAround[3]));
        }
        const quint64 length = in.unsignedNumber();
        if (length > quint64(size))
            throw PrintError("Eine Seite des Ausdrucks ist beschädigt");
        if (flags & kLatin1)
            item.text = QString::fromLatin1(in.take(qint64(length)), qsizetype(length));
        else {
            // copied byte by byte: the characters need not lie on a two-byte boundary here
            item.text = QString(qsizetype(length), Qt::Uninitialized);
            std::memcpy(item.text.data(), in.take(qint64(length) * 2), length * 2);
        }
    }
    return page;
}

void PageStore::append(const Page& page)
{
    encode(page);
    offsets_.push_back(fileBytes_ + memory_.size());
    if (file_ ? memory_.size() >= kPiece : memory_.size() > budget_)
        writeOut();
}

void PageStore::writeOut()
{
    // the writer's words for the system's reason ("Der Datenträger ist voll"): Qt has none for a
    // write that went through only in part
    const auto failed = [](const QString& reason) {
        return PrintError(
            QStringLiteral("Die Seiten des Ausdrucks können nicht zwischengespeichert werden: %1").arg(reason).toStdString());
    };
    if (!file_) {
        auto file = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("quorvel-seiten-XXXXXX")));
        // unbuffered, so that a piece the disk did not take is not left behind in Qt's buffer,
        // where every later read of the pages before it would try to write it again
        // (QTemporaryFile has that open only as QFile's)
        errno = 0;
        if (!static_cast<QFile&>(*file).open(QIODevice::ReadWrite | QIODevice::Unbuffered))
            throw failed(FileWrites::failureOf(errno).text);
        file_ = std::move(file);
    }
    // a piece that does not fit is cut off again: the pages before it stay readable
    const FileWrites::Result written =
        file_->seek(fileBytes_) ? FileWrites::append(*file_, memory_) : FileWrites::failureOf(EIO);
    if (!written.ok())
        throw failed(written.text);
    fileBytes_ += memory_.size();
    memory_.truncate(0);   // keeps its room for the next piece
}

Page PageStore::read(int index) const
{
    if (index < 0 || index >= size())
        throw PrintError(QStringLiteral("Seite %1 gibt es nicht").arg(index + 1).toStdString());
    const qint64 begin = offsets_[size_t(index)];
    const qint64 end = offsets_[size_t(index) + 1];
    if (begin >= fileBytes_)
        return decode(memory_.constData() + (begin - fileBytes_), end - begin);
    // a page is written out whole: it lies either in the file or in memory
    QByteArray bytes;
    if (file_->seek(begin))
        bytes = file_->read(end - begin);
    if (bytes.size() != end - begin)
        throw PrintError(QStringLiteral("Seite %1 des Ausdrucks kann nicht gelesen werden: %2")
                             .arg(index + 1)
                             .arg(file_->errorString())
                             .toStdString());
    return decode(bytes.constData(), bytes.size());
}

} // namespace print
