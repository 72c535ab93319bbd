#pragma once
#include <QPoint>
#include <QString>

// The transfer monitor: the window that shows the frames as they go to the stations and the
// records as they come back. The link writes into it through this interface; the window
// that implements it is made and owned by the main window (see the wiring), so the link
// knows no widget. The program has at most one (Link::TransferMonitor); without one the link
// shows nothing.
class LinkMonitor {
public:
    virtual ~LinkMonitor() = default;
    // Appends what went to or came from a station, as AppendMonitorText does.
    virtual void Append(const QString& text) = 0;
    virtual void Clear() = 0;
    // Shows the monitor right below the main window, at its left edge.
    virtual void ShowBelowMainWindow() = 0;
    // Shows the monitor with its top left corner at the given screen position (a window that
    // opens it over itself); a monitor without a place of its own shows as it always does.
    virtual void ShowAt(const QPoint& topLeft) { ShowBelowMainWindow(); }
    virtual void Hide() = 0;
};

// Appends text at the end of a monitor's content the way a terminal would: a backspace takes
// the character before it (at the very start of the text, the last character of the
// content), LFs are dropped and every CR gets an LF. A content of 16384 characters or more
// first loses its first 4096. The caller's text holds the normalised form afterwards.
void AppendMonitorText(QString& content, QString& text);

namespace Link {
// Hands text to the transfer monitor, if there is one; text holds the normalised form
// afterwards either way (an echoed frame goes out in that form).
void MonitorAppend(QString& text);
void MonitorClear();
void MonitorShowBelowMainWindow();
void MonitorShowAt(const QPoint& topLeft);
void MonitorHide();
} // namespace Link
