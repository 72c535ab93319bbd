#pragma once
#include "link/link_monitor.h"
#include "link/link_progress.h"

#include <QStringList>

// A status line for tests: keeps the caption the link last reported, every caption in
// order, and whether it is shown. As the window of a fetch it keeps what the fetch did to
// its panels and timers.
class RecordingProgress : public FetchProgress {
public:
    void SetStatus(const QString& text) override
    {
        text_ = text;
        captions.append(text);
    }
    void ShowStatus(bool visible) override { visible_ = visible; }
    void ShowFetchPanel(bool fetching) override { fetchPanel = fetching; }
    void StartAutoFetchTimer() override { autoFetchTimer = true; }
    void StopAutoFetchTimer() override { autoFetchTimer = false; }
    void StartOnlineWatchdog(qint16 timeoutSeconds) override
    {
        watchdog = true;
        watchdogTimeouts.append(timeoutSeconds);
    }
    void StopOnlineWatchdog() override { watchdog = false; }

    QString text() const { return text_; }
    bool isVisible() const { return visible_; }

    QStringList captions;
    bool fetchPanel = false;
    bool autoFetchTimer = false;
    bool watchdog = false;
    QList<qint16> watchdogTimeouts; // of every start of the watchdog

private:
    QString text_;
    bool visible_ = false;
};

// A transfer monitor for tests: keeps what the link shows in it, as the window would, and
// whether it is shown.
class RecordingMonitor : public LinkMonitor {
public:
    void Append(const QString& text) override
    {
        QString copy = text;
        AppendMonitorText(content_, copy);
    }
    void Clear() override { content_.clear(); }
    void ShowBelowMainWindow() override { visible_ = true; }
    void Hide() override { visible_ = false; }

    QString text() const { return content_; }
    bool isVisible() const { return visible_; }

private:
    QString content_;
    bool visible_ = false;
};
