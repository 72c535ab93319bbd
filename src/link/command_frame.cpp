/*
 * Carries one command from a window to a station and turns the reply into an outcome.
 * RunStationCommand does a whole exchange: it checks the link, claims it through the shared
 * CommBusy flag, lets SendStationFrame build and send the frame, and cleans up. A caller with
 * several frames uses BeginStationCommand once, then SendStationFrame for each, and holds CommBusy
 * itself. The site must have resolved its station before a frame is sent, because the link entry
 * is read from it then.
 */
#include "link/command_frame.h"

#include "link/link_monitor.h"
#include "link/link_state.h"
#include "link/station_frame.h"
#include "link/transport.h"
#include "platform/Prompt.h"
#include "shell/exchange_guard.h"

QString CommandOutcome::letter() const
{
    if (end != FrameEnd::Exchanged)
        return {};
    if (!data.isEmpty())
        return data.left(1);
    // A positive code is the reply character itself: 48 gives "0", while the 0 left by a failure
    // gives an empty string.
    return code > 0 ? QString(AnsiChar(code)) : QString();
}

QString BuildCommandFrame(const QString& systemId, const QString& letters, const QString& lineEnd)
{
    // The line end is added after the checksum, which therefore does not cover it.
    return AppendChecksum(QLatin1Char('%') + systemId + letters) + lineEnd;
}

namespace {
// Answers a click while another exchange runs: true when the click ends at once.
bool LeavesBusy(CommandSite& site, BusyAnswer busy)
{
    switch (busy) {
    case BusyAnswer::NoQuestion:
        return true;
    case BusyAnswer::HideStatus:
        site.ShowStatusControls(false);
        return true;
    case BusyAnswer::YesLeaves:
        return Prompt::askYesNo(QStringLiteral("Abbrechen?"));
    case BusyAnswer::NoLeaves:
        return !Prompt::askYesNo(QStringLiteral("Abbrechen?"));
    }
    return true;
}
} // namespace

CommandOutcome SendStationFrame(CommandSite& site, const StationCommand& command, bool echo)
{
    CommandOutcome outcome;
    const int entry = site.LinkEntry();
    // at() throws when the site's entry lies outside the table.
    const StationLink link = Link::InterfaceTable.at(static_cast<size_t>(entry));
    QString frame = BuildCommandFrame(link.SystemID, command.letters, command.lineEnd);
    const qint32 timeout = command.timeoutMs > 0 ? command.timeoutMs : Link::WaitForResponse;
    const QString stationText = QString::number(link.Nr);
    if (command.routine == ReplyRoutine::SendCommand) {
        // The transport counts links from 1, the table from 0: entry 0 is passed as 1.
        outcome.code = SendCommand(entry + 1, link.SystemID, frame, command.accepted, timeout, site.MessageLine(),
                                   link.HalfDuplex, stationText);
    } else {
        outcome.data = RequestData(entry + 1, link.SystemID, frame, command.accepted, command.minLength,
                                   site.MessageLine(), link.HalfDuplex, echo, Link::CommAttempts, timeout, stationText);
    }
    // Set even when no accepted reply came; a failure shows only in code or data.
    outcome.end = FrameEnd::Exchanged;
    return outcome;
}

FrameEnd BeginStationCommand(CommandSite& site, BusyAnswer busy, bool monitor, bool clearAbort)
{
    if (clearAbort)
        Link::AbortRequested = false;
    if (Link::CommBusy && LeavesBusy(site, busy))
        return FrameEnd::Left;
    // With the link still busy this fails at once and control drops to the clean-up. On success
    // CommBusy and the status controls stay untouched for the caller.
    if (!Link::CommBusy && site.GetCommportToUse() && site.CheckConnection(site.MessageLine()))
        return FrameEnd::Exchanged;
    if (monitor)
        Link::MonitorHide();
    Link::CommBusy = false;
    site.ShowStatusControls(false);
    return FrameEnd::CleanedUp;
}

CommandOutcome RunStationCommand(CommandSite& site, const StationCommand& command,
                                 const std::function<void(const CommandOutcome&)>& onReply,
                                 const std::function<bool(QString& letters)>& prepare)
{
    // from the link check (a modem dial) to the clean-up
    const ExchangeGuard guard;
    CommandOutcome outcome;
    if (command.clearAbort)
        Link::AbortRequested = false;

    bool sendNothing = false;
    if (Link::CommBusy) {
        // another exchange is waiting for its reply: this click sends nothing; the clean-up
        // frees the link for the next command while the running one waits on to its end
        if (LeavesBusy(site, command.busy))
            return outcome;
        sendNothing = true;
    }

    QString letters = command.letters;
    // The order matters: the station is resolved before its link is checked, and prepare runs
    // last, on an open link. The first refusal skips the rest.
    if (!sendNothing)
        sendNothing = !site.GetCommportToUse() || !site.CheckConnection(site.MessageLine())
                      || (prepare && !prepare(letters));

    if (!sendNothing) {
        if (command.showStatus)
            site.ShowStatusControls(true);
        if (command.monitor) {
            Link::MonitorClear();
            Link::MonitorShowAt(site.MonitorPosition());
        }
        Link::CommBusy = true;

        StationCommand prepared = command;
        prepared.letters = letters;
        outcome = SendStationFrame(site, prepared);
        // Runs after a failed reply too, and while CommBusy is still set, so a command started
        // from here would find the link busy.
        if (onReply)
            onReply(outcome);
    } else {
        outcome.end = FrameEnd::CleanedUp;
    }

    if (command.monitor || command.hideMonitorAfter)
        Link::MonitorHide();
    Link::CommBusy = false;
    site.ShowStatusControls(false);
    return outcome;
}
