/*
 * Cuts the received bytes into lines at each CR, puts the time stamp in front of a line for the
 * file, and keeps a text of the newest records for display.
 */
#include "service/protocol_log.h"

namespace ProtocolLog {

QString Stamp(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("yyyy.MM.dd HH:mm:ss"));
}

QList<QByteArray> LineCutter::take(const QByteArray& received)
{
    buffer += received;
    QList<QByteArray> lines;
    for (;;) {
        const qsizetype cr = buffer.indexOf('\r');
        if (cr < 0)
            break;
        const qsizetype end = std::min(cr + 2, buffer.size());
        lines << buffer.left(end);
        buffer.remove(0, end);
    }
    return lines;
}

QByteArray Record(const QString& stamp, const QByteArray& line)
{
    return stamp.toLatin1() + ' ' + line;
}

void LogBox::append(const QString& record)
{
    text += record;
    // Once 101 records are held the count stays there, because each further append also removes
    // one line.
    if (lineCount < kMaxLines) {
        ++lineCount;
        return;
    }
    // the oldest line goes: up to its CR and the character after it
    const qsizetype cr = text.indexOf(QLatin1Char('\r'));
    text.remove(0, cr < 0 ? text.size() : std::min(cr + 2, text.size()));
}

} // namespace ProtocolLog
