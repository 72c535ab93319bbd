#include "invoices/document_data.h"

#include "platform/Cp1252.h"
#include "platform/FileWrites.h"
#include "platform/Paths.h"
#include "platform/PlainFile.h"
#include "shell/ini_access.h"
#include "shell/shell_state.h"

#include <QFile>
#include <cerrno>
#include <limits>
#include <utility>

namespace Invoices {

namespace {

const QString kAccessDenied =
    QStringLiteral("Zugriff auf Dokumentdatei verweigert, möglicherweise von anderem Programm verwendet");

// The box of a hand-over file this clerk may not open; where it is another clerk's, it says whose.
QString deniedText(const QString& path)
{
    const std::optional<uid_t> owner = FileWrites::anotherUsersFile(path);
    if (!owner)
        return kAccessDenied;
    return kAccessDenied + QStringLiteral("\rDie Datei %1 gehört dem Benutzer %2.").arg(path, jet::userName(*owner));
}

DocumentFileWriter& FileWriter()
{
    static DocumentFileWriter writer;
    return writer;
}

} // namespace

QString DocumentDataPath()
{
    QString folder = ReadIniPath(QStringLiteral("Quorvel"), QStringLiteral("RootDirectory"), QStringLiteral("c:\\")).trimmed();
    if (!folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('\\');
    return Paths::resolveIn(folder + kDocumentDataName, Paths::folderOf(Shell::IniFilePath));
}

DocumentDataText::DocumentDataText(const DocumentHeader& header)
{
    line(QString(QLatin1Char(header.grouping ? '1' : '0')) + QLatin1Char(header.sumsOnly ? '1' : '0')
         + QStringLiteral("000000") + header.groupField);
    line(header.datumVon);
    line(header.datumBis);
}

void DocumentDataText::line(const QString& text)
{
    text_ += text + QStringLiteral("\r\n");
}

void DocumentDataText::AddAddress(const QString& nrText)
{
    line(QLatin1Char('A') + (nrText.isEmpty() ? QStringLiteral("-1") : nrText));
}

void DocumentDataText::AddFuelling(const QString& nrText)
{
    line(QLatin1Char('F') + (nrText.isEmpty() ? QStringLiteral("-1") : nrText));
}

QByteArray DocumentDataText::bytes() const
{
    return Cp1252::encode(text_);
}

QString WriteDocumentDataFile(const QString& path, const QByteArray& bytes)
{
    FileWrites::Options options;
    options.foreign = true;
    // the program's own name in a folder others may write: a link under it is replaced, not followed
    options.replaceName = true;
    // a folder where only the file itself may be written: the file is written in place
    options.inPlaceWhenNoRoomBeside = true;
    // the next invoice run may be another clerk's
    options.shared = true;
    const FileWrites::Result result = FileWrites::replaceFile(path, bytes, options, FileWriter());
    if (result.ok())
        return {};
    if (result.denied())
        return deniedText(path);
    return QStringLiteral("Fehler beim Erzeugen der Dokumentdaten. Code: ") + result.text;
}

DocumentFileWriter SetDocumentFileWriter(DocumentFileWriter writer)
{
    return std::exchange(FileWriter(), std::move(writer));
}

QString InvoiceNumberText(qint64 nr)
{
    if (nr < 0)
        return QStringLiteral("---");
    return QStringLiteral("%1").arg(nr, 8, 10, QLatin1Char('0'));
}

DocumentData ReadDocumentData(const QString& path, qint32 lastNr)
{
    DocumentData d;
    d.actualNr = lastNr;
    // read only as a plain file of its own: a link or a FIFO planted under the name is refused
    const PlainFile::Contents contents = PlainFile::readAll(path);
    if (!contents.ok()) {
        const PlainFile::Opened& why = contents.opened;
        d.error = why.refusal == PlainFile::Refusal::System && (why.error == EACCES || why.error == EPERM)
                      ? deniedText(path)
                      : QStringLiteral("Fehler beim Lesen der Dokumentdaten. Code: ")
                            + (why.notPlain() ? QStringLiteral("'%1': %2").arg(path, why.reason()) : why.reason());
        return d;
    }
    const QByteArray& all = contents.bytes;
    QStringList lines = Cp1252::decode(all).split(QLatin1Char('\n'));
    // the text after the last line end is a line only when it holds something
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);

    if (lines.size() > 0 && lines.at(0).size() > 8) {
        const QString& head = lines.at(0);
        d.groupingOn = head.at(0) == QLatin1Char('1');
        d.sumsOnly = head.at(1) == QLatin1Char('1');
        d.groupField = head.mid(8);
    }
    if (lines.size() > 1)
        d.datumVonText = lines.at(1);
    if (lines.size() > 2)
        d.datumBisText = lines.at(2);
    qint64 nr = lastNr;
    for (qsizetype i = 3; i < lines.size(); ++i) {
        const QString& l = lines.at(i);
        if (l.isEmpty())
            continue;
        if (l.startsWith(QLatin1Char('A'))) {
            ++d.recCount;
            if (nr >= 0 && nr < std::numeric_limits<qint32>::max()) {
                ++nr;
                d.invoiceNumbers << InvoiceNumberText(nr);
            } else {
                // no wrap into negative numbers: beyond the last number there is none
                d.invoiceNumbers << InvoiceNumberText(-1);
            }
        }
        d.documentLines << l;
    }
    d.actualNr = qint32(nr);
    d.read = true;
    return d;
}

} // namespace Invoices
