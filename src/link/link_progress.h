#pragma once
#include <QString>

// Where a station operation reports how far it has come: the progress caption of the
// window that started it ("3, Wiederversuch 1", "Tankung 4"). Windows implement it over
// their own controls (the wiring adapts the main window's status line); the link itself
// knows no widget. A procedure given none reports nothing.
class LinkProgress {
public:
    virtual ~LinkProgress() = default;
    // The caption; an empty text clears it.
    virtual void SetStatus(const QString& text) = 0;
    // Shows or hides the caption (the modem shows it while it dials).
    virtual void ShowStatus(bool visible) = 0;
};

// The window a fetch of the fuel data runs in (the main window), beyond its status caption:
// while the fetch runs it shows the status panel instead of the button panel, and it owns the
// timers of the automatic fetch and of the online watchdog. The main window implements it
// (see the wiring).
class FetchProgress : public LinkProgress {
public:
    // Shows the status panel and hides the button panel (true), or the other way round.
    virtual void ShowFetchPanel(bool fetching) = 0;
    // The minute tick of the automatic fetch.
    virtual void StartAutoFetchTimer() = 0;
    virtual void StopAutoFetchTimer() = 0;
    // The online watchdog of connection mode 1: the link closes once timeoutSeconds have
    // passed without the watchdog being stopped.
    virtual void StartOnlineWatchdog(qint16 timeoutSeconds) = 0;
    virtual void StopOnlineWatchdog() = 0;
};
