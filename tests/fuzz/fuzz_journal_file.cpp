// The journal viewer's reader on any file: it reads as far as the file can be read, with a
// reason where it stops, and each row it gives has the cells of its kind.
#include "fuzz_support.h"
#include "service/journal_view.h"

#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzSetUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    // the first byte: the stations' price decimals (any number the system file may name)
    const int priceDecimals = int(data[0]) - 64;
    const QString path = QDir(fuzzDir().path()).filePath(QStringLiteral("TDJNL_Fuzz.jnl"));
    {
        QFile f(path);
        FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    const JournalView::PumpNames names{QStringLiteral("Diesel"), QString(), QStringLiteral("Super"), QString()};
    const JournalView::Journal j = JournalView::ReadJournal(path, names, priceDecimals);
    FUZZ_CHECK(j.empty == (size == 1));
    if (!j.headerOk) {
        FUZZ_CHECK(j.rows.empty());
        return 0;
    }
    const qsizetype cells = qsizetype(JournalView::Columns(j.header.kind).size());
    std::vector<QStringList> rows{QStringList(cells, QStringLiteral("x"))};
    for (const QStringList& row : j.rows) {
        FUZZ_CHECK(row.size() >= cells);
        rows.push_back(row.mid(0, cells));
    }
    const QString clip = JournalView::ClipboardText(j.header.kind, {j.header.file, j.header.date, j.header.range,
                                                                    j.header.staff, j.header.vehicle, j.status},
                                                    rows);
    FUZZ_CHECK(!clip.isEmpty());
    return 0;
}
