#pragma once
#include <QString>
#include <QtGlobal>
#include <functional>
#include <vector>

class LinkMonitor;
class StationPort;
namespace jet {
class Database;
}

// One station's link, taken from its interface settings.
struct StationLink {
    qint32 Nr = 0;          // Stationen.Nr
    bool HalfDuplex = false; // interface text begins with "H"
    qint16 ComPort = 0;     // serial port number; 0 = "Aus" (no link)
    QString Settings;       // rate, parity, data and stop bits, e.g. "9600,n,8,2"
    QString Modem;          // empty: direct line; a dial string; or "TCP,host,port"
    QString SystemID;       // the station's address in every frame
    bool IsOpen = false;    // the link counts as open
    bool IsTcp = false;     // last opened as a TCP endpoint
    bool Aktiv = false;     // Stationen.Aktiv
};

// The fields of a row of table Stationen that the links are built from.
struct StationRow {
    qint32 Nr = 0;
    QString SystemID;
    QString Schnittstelle; // "F,1,9600,n,8,2": H/F, port number, rate, parity and framing
    QString Modem;
    bool Aktiv = false;
};

// The odometers the import raised during a fetch, to be sent to every station so that
// their vehicle records know them too.
struct FleetSyncEntry {
    qint32 Nr = 0;      // Fuhrpark.Nr
    qint32 KMStand = 0; // the odometer to send
};

// Program-wide state of the station link. The settings are read once by the start-up; the
// values here are the INI defaults. The flags belong to the exchange running right now.
namespace Link {

// Settings ("Quorvel" section of the INI file).
extern bool Encryption;                    // "Encryption" = "1": scramble frames and replies
extern qint32 WaitForResponse;             // ms, "WaitForResponse" (1000)
extern qint32 WaitForLongResponse;         // ms, "WaitForLongResponse" (20000)
extern qint16 CommAttempts;                // tries of a command and of the modem dialling (5)
// The connection mode is the shell's setting itself (Shell::LinkSetup.ConnectionMode).
extern qint16 MaintenanceOnlineTimeout;    // s, "MaintenanceOnlineTimeout" (900)
extern qint16 AutoFuelOnlineTimeout;       // s, "AutoFuelOnlineTimeout" (900)

// Flags of a station exchange.
extern bool AwaitingReply;   // a timed wait is running; the reply timer clears it
extern bool AbortRequested;  // the user asked to stop the running operation
extern bool CommBusy;        // a station operation holds the link

// The transfer monitor the link writes into (link_monitor.h); set by the window that owns
// it, nullptr while there is none.
extern LinkMonitor* TransferMonitor;

// The stations' links (station_links.h).
// One entry per station, in the order of the station cache (entry i is station i there).
// Entry i is served by the link items with index i + 1 (the "link index" of the transport).
extern std::vector<StationLink> InterfaceTable;

// Reloads the station cache and hands back its rows; set by the database layer.
extern std::function<std::vector<StationRow>()> LoadStationRows;

// The odometers to send to the stations after a fetch (fleet_sync.h).
// The vehicles to send, at most one entry per vehicle, with one spare entry at the end:
// the used entries are 0 .. size() - 2. An empty list holds the spare entry alone.
extern std::vector<FleetSyncEntry> FleetSyncList;
// INI "FleetSyncronisation" is 1; read by the fetch at its start.
extern bool FleetSyncEnabled;

// Decimals of the prices the stations send and keep (price per litre times 10^PriceDecimals);
// 3 unless the system file says otherwise. Set by ReadPriceDecimals (station_records.h).
extern short PriceDecimals;

// The fetch (fuel_fetch.h).
// The import of one station's fuel-data file (the booking routine of the import): the
// fetch's database, path, station status text ("System" + KurzBezeichnung), append flag 1,
// station number and a sink for the log lines. True when every line was booked.
// ImportTankungen unless a test puts another in.
using ImportFuelDataFn =
    std::function<bool(jet::Database& db, const QString& path, const QString& stationStatus, qint16 appendFlag,
                       qint32 stationNr, const std::function<void(const QString&)>& log)>;
extern ImportFuelDataFn ImportFuelData;

// Stationen.KurzBezeichnung of the station of an InterfaceTable entry; set by the wiring.
// Left empty, the fetch reads it from its database.
extern std::function<QString(int entryIndex)> StationShortName;

// The pause before a station is unlocked (500 ms), a constant of the protocol that tests
// shorten.
extern qint32 UnlockPause;

// How long the import books fuellings into one batch before it commits it, lets a waiting
// write of another copy in and turns the event loop (20 ms). Tests set 0: every fuelling then
// ends its batch, however fast the build books.
extern qint32 ImportTurnMs;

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
    // Runs interval() milliseconds from now. Every start begins a new run (run()), so that a
    // wait can tell when another wait has taken the timer over.
    void start();
    quint64 run() const { return run_; }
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
    quint64 run_ = 0;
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
// There is one reply timer: when something the loop ran has stopped it or started it anew
// (another wait inside this one), the wait's own time is gone and it ends as TimedOut, a
// failed read, rather than waiting on a deadline that nothing will report.
// The user's input is held back meanwhile (ExchangeGuard).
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
