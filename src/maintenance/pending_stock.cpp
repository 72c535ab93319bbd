#include "maintenance/pending_stock.h"

#include "platform/FileWrites.h"
#include "platform/JetDatabase.h"
#include "platform/JetError.h"
#include "platform/PlainFile.h"

#include <QFile>
#include <utility>

namespace {
const QByteArray kEnd = QByteArrayLiteral("Ende");
const QByteArray kLineEnd = QByteArrayLiteral("\r\n");

// Empty: the file's own checked write.
PendingStockWriter& writer()
{
    static PendingStockWriter current;
    return current;
}
} // namespace

QString PendingStockPath(const QString& databasePath)
{
    return databasePath + QStringLiteral(".lagerabgleich");
}

QByteArray PendingStockText(const std::vector<TankBooking>& bookings)
{
    QByteArray text;
    for (const TankBooking& booking : bookings)
        text += QByteArray::number(booking.tank) + ';' + QByteArray::number(booking.hundredths) + kLineEnd;
    return text + kEnd + kLineEnd;
}

std::optional<std::vector<TankBooking>> ParsePendingStock(const QByteArray& text)
{
    if (!text.endsWith(kEnd + kLineEnd))
        return std::nullopt;
    QList<QByteArray> lines = text.chopped(kLineEnd.size()).split('\n');
    lines.removeLast(); // "Ende"
    std::vector<TankBooking> bookings;
    for (QByteArray line : lines) {
        if (!line.endsWith('\r'))
            return std::nullopt;
        line.chop(1);
        const QList<QByteArray> fields = line.split(';');
        bool tankRead = false;
        bool quantityRead = false;
        const int tank = fields.value(0).toInt(&tankRead);
        const qint32 hundredths = fields.value(1).toInt(&quantityRead);
        if (fields.size() != 2 || !tankRead || !quantityRead)
            return std::nullopt;
        bookings.push_back({tank, hundredths});
    }
    return bookings;
}

PendingStockWriter SetPendingStockWriter(PendingStockWriter replacement)
{
    return std::exchange(writer(), std::move(replacement));
}

QString WritePendingStock(const QString& path, const std::vector<TankBooking>& bookings)
{
    // beside the old name and renamed when whole: a half-written file is never found
    // a name of the program's own beside the database: a link under it is replaced, not followed
    FileWrites::Options options;
    options.replaceName = true;
    // booked by whichever clerk opens the maintenance window next
    options.shared = true;
    return FileWrites::replaceFile(path, PendingStockText(bookings), options, writer()).text;
}

PendingStockBooking BookPendingStock(jet::Database& db, const QString& path)
{
    PendingStockBooking result;
    QFile file(path);
    if (!file.exists())
        return result;
    result.found = true;
    std::optional<std::vector<TankBooking>> bookings;
    // read only as a plain file of its own: nothing planted under the name is booked
    const PlainFile::Contents contents = PlainFile::readAll(path);
    if (contents.ok())
        bookings = ParsePendingStock(contents.bytes);
    if (!bookings) {
        result.fileFault = true;
        result.error = QStringLiteral("Die Datei %1 kann nicht gelesen werden oder ist unvollständig, die Mengen darin "
                                      "sind nicht gebucht")
                           .arg(path);
        if (contents.opened.notPlain())
            result.error += QStringLiteral(": ") + contents.opened.reason();
        return result;
    }
    try {
        db.BeginTrans();
        BookStock(db, *bookings);
        db.CommitTrans();
        result.booked = true;
    } catch (const jet::Error& e) {
        if (db.inTransaction())
            db.Rollback();
        result.error = e.description();
        return result;
    }
    // the file goes once the bookings are on the disk; a checkpoint that cannot run now
    // (another copy reading) leaves them to the journal, committed all the same
    try {
        db.MakeDurable();
    } catch (const jet::Error&) {
    }
    if (!QFile::remove(path))
        result.error = QStringLiteral("Die Mengen sind gebucht, aber die Datei %1 kann nicht gelöscht werden; "
                                      "sie muss von Hand gelöscht werden")
                           .arg(path);
    return result;
}
