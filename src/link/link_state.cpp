/*
 * Holds the shared settings and flags of the station link and the timed wait built on its single
 * reply timer. TimedWait starts the timer and turns the event loop until the condition, an abort
 * or the timer ends it. BeginCommOperation and EndCommOperation bracket an operation through
 * CommBusy.
 */
#include "link/link_state.h"

#include "link/link_monitor.h"
#include "link/fuel_import.h"
#include "link/link_clock.h"
#include "link/station_port.h"
#include "platform/Prompt.h"
#include "shell/exchange_guard.h"

#include <QCoreApplication>

namespace Link {

bool Encryption = false;
qint32 WaitForResponse = 1000;
qint32 WaitForLongResponse = 20000;
qint16 CommAttempts = 5;
qint16 MaintenanceOnlineTimeout = 900;
qint16 AutoFuelOnlineTimeout = 900;

bool AwaitingReply = false;
bool AbortRequested = false;
bool CommBusy = false;

LinkMonitor* TransferMonitor = nullptr;

std::vector<StationLink> InterfaceTable;
std::function<std::vector<StationRow>()> LoadStationRows;

// Starts with the spare entry, since the used ones end at size() - 2.
std::vector<FleetSyncEntry> FleetSyncList(1);
bool FleetSyncEnabled = false;

short PriceDecimals = 3;

ImportFuelDataFn ImportFuelData = [](jet::Database& db, const QString& path, const QString& stationStatus,
                                     qint16 appendFlag, qint32 stationNr,
                                     const std::function<void(const QString&)>& log) {
    return ImportTankungen(db, path, stationStatus, appendFlag, stationNr, log);
};
std::function<QString(int)> StationShortName;
qint32 UnlockPause = 500;
qint32 ImportTurnMs = 20;

qint32 ModemCommandWait = 1000;
qint32 ReadyCheckTimeout = 500;

void LinkReplyTimer::start()
{
    deadline_ = Clock().Now() + interval_;
    active_ = true;
    ++run_;
}

bool LinkReplyTimer::TickIfDue()
{
    if (!active_ || Clock().Now() < deadline_)
        return false;
    // TimedWait reads this flag right after the tick and ends as TimedOut.
    AwaitingReply = false;
    stop();
    return true;
}

LinkReplyTimer& ReplyTimer()
{
    static LinkReplyTimer timer;
    return timer;
}

void StopReplyTimer()
{
    ReplyTimer().stop();
    ReplyTimer().setInterval(0);
}

void RequestAbort()
{
    AbortRequested = true;
}

} // namespace Link

// The timer is left running when the wait ends as Met or Aborted; Pause, for one, stops it
// afterwards.
WaitEnd TimedWait(qint32 ms, const std::function<bool()>& condition, bool watchAbort)
{
    const ExchangeGuard guard;
    Link::LinkReplyTimer& timer = Link::ReplyTimer();
    timer.stop();
    timer.setInterval(ms);
    timer.start();
    // If this wait is run 7 and a handler starts another, the counter stands at 8 and stays there
    // after the inner wait ends, so the outer one notices.
    const quint64 run = timer.run();
    Link::AwaitingReply = true;

    // Handles what is already queued, so that a waiting click or reply counts at the first look.
    QCoreApplication::processEvents();
    for (;;) {
        if (watchAbort && Link::AbortRequested)
            return WaitEnd::Aborted;
        // Looked at before the timer, so a reply that arrives together with the deadline still
        // counts as Met.
        if (condition && condition())
            return WaitEnd::Met;
        // another wait ran inside this one and took the timer: its end is not ours to wait for
        if (timer.run() != run || !timer.isActive())
            return WaitEnd::TimedOut;
        timer.TickIfDue();
        // the main window's reply timer may have ended the wait as well
        if (!Link::AwaitingReply)
            return WaitEnd::TimedOut;
        Link::Clock().WaitForEvents(timer.deadline());
    }
}

void Pause(qint32 ms)
{
    // Works off the backlog before the timer starts, so that it does not use up the pause.
    QCoreApplication::processEvents();
    TimedWait(ms, {}, false);
    Link::StopReplyTimer();
}

bool BeginCommOperation()
{
    if (Link::CommBusy) {
        if (!Prompt::askYesNo(QStringLiteral("Abbrechen?"))) {
            Link::MonitorHide();
            // The link is free only for the next call; this one still returns false.
            Link::CommBusy = false;
        }
        return false;
    }
    Link::CommBusy = true;
    return true;
}

void EndCommOperation()
{
    Link::CommBusy = false;
}
