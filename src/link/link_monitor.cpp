/*
 * Normalises the link's text as a terminal would and passes it to the transfer monitor; without a
 * monitor the calls show nothing.
 */
#include "link/link_monitor.h"

#include "link/link_state.h"

void AppendMonitorText(QString& content, QString& text)
{
    if (content.size() >= 16384)
        content.remove(0, 4096);

    bool replaceLast = false;
    for (qsizetype i = 0; i < text.size();) {
        if (text.at(i) != QChar(8)) {
            ++i;
            continue;
        }
        if (i == 0) {
            replaceLast = true;
            text.remove(0, 1);
        } else {
            // Drops the backspace and the character before it, then steps back: "ab", backspace,
            // "c" becomes "ac".
            text.remove(i - 1, 2);
            --i;
        }
    }
    // LFs go first; the other way round, those just added after each CR would be lost.
    text.remove(QLatin1Char('\n'));
    text.replace(QLatin1Char('\r'), QLatin1String("\r\n"));

    // A line end counts as one character here, and several leading backspaces still take only one.
    if (replaceLast && !content.isEmpty())
        content.chop(content.endsWith(QLatin1String("\r\n")) ? 2 : 1);
    content += text;
}

namespace Link {

void MonitorAppend(QString& text)
{
    // the monitor gets the text as it came: a leading backspace reaches into what it shows
    const QString raw = text;
    // Normalising against empty content changes only the caller's text.
    QString none;
    AppendMonitorText(none, text);
    if (TransferMonitor)
        TransferMonitor->Append(raw);
}

void MonitorClear()
{
    if (TransferMonitor)
        TransferMonitor->Clear();
}

void MonitorShowBelowMainWindow()
{
    if (TransferMonitor)
        TransferMonitor->ShowBelowMainWindow();
}

void MonitorShowAt(const QPoint& topLeft)
{
    if (TransferMonitor)
        TransferMonitor->ShowAt(topLeft);
}

void MonitorHide()
{
    if (TransferMonitor)
        TransferMonitor->Hide();
}

} // namespace Link
