#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// The station's free-text protocol stream as the protocol window records it: lines cut from
// the received bytes, each shown and written with the time stamp of its cutting.
namespace ProtocolLog {

// "yyyy.mm.dd hh:nn:ss", the stamp in front of every recorded line.
QString Stamp(const QDateTime& moment);

// A line runs up to and including its CR and the one character received after it (normally
// the LF); a CR that is the last character received ends its line without one.
struct LineCutter {
    QByteArray buffer; // received and not yet part of a line

    // Adds what was received and cuts every complete line out of the buffer.
    QList<QByteArray> take(const QByteArray& received);
    void clear() { buffer.clear(); }
};

// The record a line makes in the protocol file: stamp, blank, the line's bytes as received.
QByteArray Record(const QString& stamp, const QByteArray& line);

// The text box keeps the newest lines: up to 101, then each new line removes the oldest.
struct LogBox {
    static constexpr int kMaxLines = 101;
    QString text;
    int lineCount = 0;

    void append(const QString& record);
    void clear()
    {
        text.clear();
        lineCount = 0;
    }
};

} // namespace ProtocolLog
