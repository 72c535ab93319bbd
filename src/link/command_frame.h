#pragma once
#include <QPoint>
#include <QString>
#include <functional>

class LinkProgress;

// One station command of the maintenance window and of the station service windows, as the
// command frame sends it: "%", the station's SystemID, the letters and data, the checksum and
// the command's own line end, through SendCommand or RequestData.

// What a command does when another exchange is running (CommBusy set): nothing is sent either
// way.
enum class BusyAnswer {
    YesLeaves,  // "Abbrechen?": Yes ends the click at once, No runs the clean-up
    NoLeaves,   // "Abbrechen?": No ends the click at once, Yes runs the clean-up
    NoQuestion, // ends at once without a word
    HideStatus, // no question: hides the abort button and the message line and ends
};

enum class ReplyRoutine {
    SendCommand, // a reply letter alone
    RequestData, // a reply letter followed by data
};

inline const QString kLfCr = QStringLiteral("\n\r");
inline const QString kCrLf = QStringLiteral("\r\n");

struct StationCommand {
    QString letters;              // the command letters and their data
    QString lineEnd = kLfCr;      // LF CR unless the command says CR LF
    ReplyRoutine routine = ReplyRoutine::SendCommand;
    QString accepted = QStringLiteral("0"); // accepted reply letters
    qint32 timeoutMs = 0;         // 0: WaitForResponse
    qint16 minLength = 0;         // RequestData: a reply must be longer than this
    bool monitor = false;         // the transfer monitor is emptied, shown and hidden again
    BusyAnswer busy = BusyAnswer::YesLeaves;
    bool clearAbort = true;       // step 1 clears AbortRequested
    bool showStatus = true;       // the abort button and the message line show while it runs
    bool hideMonitorAfter = false; // hides the monitor at the end though it did not show it
};

// How a command ended.
enum class FrameEnd {
    Left,      // the click ended at once (busy); nothing changed
    CleanedUp, // nothing was sent: busy, no station, no link, or the command's own check
    Exchanged, // the command went to the station; code or data hold the reply
};

struct CommandOutcome {
    FrameEnd end = FrameEnd::Left;
    qint16 code = 0; // SendCommand: code of the accepted reply letter, 0 after a failure
    QString data;    // RequestData: reply letter and data, "" after a failure

    bool exchanged() const { return end == FrameEnd::Exchanged; }
    // The reply letter as a character ("" when there was none).
    QString letter() const;
};

// The window a command runs from: it knows the station chosen in the maintenance window and
// shows the state of the exchange. The maintenance window is one; a station service window
// is another that resolves the station and checks its link through the maintenance window's
// site.
class CommandSite {
public:
    virtual ~CommandSite() = default;
    // Resolves the station chosen in the station list (the maintenance window's CommPtr);
    // false after its own warning.
    virtual bool GetCommportToUse() = 0;
    // Makes sure the link of that station is open (progress into messageLine) and restarts
    // the online watchdog; false after the link's own message.
    virtual bool CheckConnection(LinkProgress* messageLine) = 0;
    // The InterfaceTable entry resolved last (CommPtr).
    virtual int LinkEntry() const = 0;
    // Where the transport writes its progress texts.
    virtual LinkProgress* MessageLine() = 0;
    // Shows or hides the abort button and the message line.
    virtual void ShowStatusControls(bool visible) = 0;
    // The top left corner the transfer monitor opens at.
    virtual QPoint MonitorPosition() const = 0;
};

// The first steps of the frame for a command that sends more than one frame (a file transfer):
// clears AbortRequested when asked, answers a busy link as the command says, resolves the
// station and checks its link. Left: the click ends at once; CleanedUp: nothing is to be sent,
// CommBusy is cleared and the status controls (and, with monitor, the monitor) are hidden;
// Exchanged: go on.
FrameEnd BeginStationCommand(CommandSite& site, BusyAnswer busy, bool monitor = false, bool clearAbort = true);

// Runs the command: clears AbortRequested, answers a busy link as the command says, resolves
// the station and checks its link, shows the status controls (and the monitor), sets
// CommBusy, builds and sends the frame and waits for the reply, hands the outcome to onReply,
// and cleans up: monitor hidden, CommBusy cleared, status controls hidden.
// prepare runs once the link is open, before anything shows: it may set the command's data
// (letters) or refuse (false: the clean-up runs and nothing is sent).
CommandOutcome RunStationCommand(CommandSite& site, const StationCommand& command,
                                 const std::function<void(const CommandOutcome&)>& onReply = {},
                                 const std::function<bool(QString& letters)>& prepare = {});

// Sends one frame of a command on the link the site resolved last, with CommBusy and the
// status controls left to the caller: the later frames of a command that sends many (a
// journal fetch). With echo, RequestData puts the frame into the transfer monitor.
CommandOutcome SendStationFrame(CommandSite& site, const StationCommand& command, bool echo = false);

// The frame as it goes on the line before scrambling: "%", SystemID, letters, checksum, line end.
QString BuildCommandFrame(const QString& systemId, const QString& letters, const QString& lineEnd);
