#pragma once
#include <QtGlobal>
#include <functional>

class LinkMonitor;
class StationPort;

// Program-wide state of the station link. The settings are read once by the start-up; the
// values here are the INI defaults. The flags belong to the exchange running right now.
namespace Link {

// Settings ("Quorvel" section of the INI file).
extern bool Encryption;                    // "Encryption" = "1": scramble frames and replies
extern qint32 WaitForResponse;             // ms, "WaitForResponse" (1000)
extern qint32 WaitForLongResponse;         // ms, "WaitForLongResponse" (20000)
extern qint16 CommAttempts;                // tries of a command and of the modem dialling (5)
extern qint16 ConnectionMode;              // 0 links kept open, 1 a link per operation, 2 no link
extern qint16 MaintenanceOnlineTimeout;    // s, "MaintenanceOnlineTimeout" (900)
extern qint16 AutoFuelOnlineTimeout;       // s, "AutoFuelOnlineTimeout" (900)

// Flags of a station exchange.
extern bool AwaitingReply;   // a timed wait is running; the reply timer clears it
extern bool AbortRequested;  // the user asked to stop the running operation
extern bool CommBusy;        // a station operation holds the link

// The transfer monitor the link writes into (link_monitor.h); set by the window that owns
// it, nullptr while there is none.
extern LinkMonitor* TransferMonitor;

// Fixed waits of the modem reset (answer and output buffer) and of the readiness check.
// They are constants of the protocol; tests shorten them to keep their runs quick.
extern qint32 ModemCommandWait;   // 1000 ms
extern qint32 ReadyCheckTimeout;  // 500 ms

// The one reply timer of the program: single-shot, on the link's clock (link_clock.h). It
// ticks when a wait finds it run out; the tick clears AwaitingReply and stops it.
class LinkReplyTimer {
public:
    void setInterval(qint32 ms) { interval_ = ms; }
    qint32 interval() const { return interval_; }
    // Runs interval() milliseconds from now.
    void start();
    void stop() { active_ = false; }
    bool isActive() const { return active_; }
    // The clock time it runs out at.
    qint64 deadline() const { return deadline_; }
    // Ticks when it is running and its time has come; true when it ticked.
    bool TickIfDue();

private:
    qint32 interval_ = 0;
    qint64 deadline_ = 0;
    bool active_ = false;
};
LinkReplyTimer& ReplyTimer();
// Disables the reply timer and sets its interval to 0.
void StopReplyTimer();

// A click on the status line (or an "Abbrechen" button of a station window): sets
// AbortRequested; a running wait sees it as soon as the click has been handled.
void RequestAbort();

} // namespace Link

// How a timed wait ended.
enum class WaitEnd { Met, TimedOut, Aborted };

// A timed wait on the reply timer: runs the event loop until the condition holds, the timer
// has run out (AwaitingReply cleared) or, with watchAbort, AbortRequested is set. The
// condition is looked at after everything the loop handles (data, bytes written, a click)
// and every few milliseconds for what no signal reports (a real port's carrier). An empty
// condition waits for the timer alone. The program stays single-threaded.
WaitEnd TimedWait(qint32 ms, const std::function<bool()>& condition, bool watchAbort);

// A wait of the given milliseconds with no other condition; it does not look at
// AbortRequested. Afterwards the reply timer is disabled with interval 0.
void Pause(qint32 ms);

// Starts an operation that holds the link. When another one holds it, asks "Abbrechen?":
// Yes leaves everything as it is, No hides the transfer monitor and frees the link; either
// way nothing may be sent and the result is false. Otherwise sets CommBusy.
bool BeginCommOperation();
// Ends it: clears CommBusy.
void EndCommOperation();
