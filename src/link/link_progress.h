#pragma once
#include "shell/progress_report.h"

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
