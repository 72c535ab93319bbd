#pragma once
#include "link/link_monitor.h"

#include <QWidget>

class QPlainTextEdit;

// The transfer monitor window: shows the frames as they go to the stations. It has no close
// button; the operations that want it visible show and hide it through LinkMonitor. Its
// parent is the main window, below which it opens.
class frmSend : public QWidget, public LinkMonitor {
    Q_OBJECT
public:
    explicit frmSend(QWidget* parent = nullptr);

    void Append(const QString& text) override;
    void Clear() override;
    void ShowBelowMainWindow() override;
    void ShowAt(const QPoint& topLeft) override;
    void Hide() override;

    QPlainTextEdit* Text1;
};

// Appends text at the end of a monitor box as AppendMonitorText does; the caller's text holds
// the normalised form afterwards.
void AppendToMonitor(QPlainTextEdit* box, QString& text);

// The box's content with its line ends as CR LF.
QString MonitorText(const QPlainTextEdit* box);
