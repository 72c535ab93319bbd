#pragma once
#include <QWidget>

class QPlainTextEdit;

// The transfer monitor: shows the frames as they go to the stations. It has no close
// button; the operations that want it visible show and hide it.
class frmSend : public QWidget {
    Q_OBJECT
public:
    explicit frmSend(QWidget* parent = nullptr);

    QPlainTextEdit* Text1;
};

namespace Link {
// The program's one transfer monitor (made on first use).
frmSend& Monitor();
}

// Appends text at the end of a monitor box the way a terminal would: a backspace takes the
// character before it (at the very start of the text, the last character of the box), LFs
// are dropped and every CR gets an LF. A box of 16384 characters or more first loses its
// first 4096. The caller's text holds the normalised form afterwards.
void AppendToMonitor(QPlainTextEdit* box, QString& text);

// The box's content with its line ends as CR LF.
QString MonitorText(const QPlainTextEdit* box);
