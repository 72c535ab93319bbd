#include "link/transport.h"

#include "link/link_monitor.h"
#include "link/link_messages.h"
#include "link/link_state.h"
#include "link/scrambling.h"
#include "link/station_frame.h"
#include "link/station_links.h"
#include "link/station_port.h"
#include "platform/Cp1252.h"
#include "platform/Prompt.h"
#include "shell/exchange_guard.h"

#include <QCoreApplication>
#include <set>

namespace {
enum class Outcome { None, NoReply, WrongReply, WrongAddress };

QString progressPrefix(const QString& stationText)
{
    return stationText.isEmpty() ? QString() : stationText + QStringLiteral(", ");
}

QString attemptCaption(const QString& prefix, int attempt, const QString& first)
{
    return attempt == 1 ? prefix + first : prefix + QStringLiteral("Wiederversuch %1").arg(attempt - 1);
}

void discardInput(StationPort& port)
{
    port.clearInput();
    port.readAll();
}

// Waits for the output buffer to empty before a frame goes out.
WaitEnd waitForDrain(StationPort& port, qint32 ms)
{
    return TimedWait(ms, [&port] { return port.bytesToWrite() == 0; }, true);
}

QString cutBeforeReply(QString text)
{
    const qsizetype amp = text.indexOf(QLatin1Char('&'));
    if (amp > 0)
        text.remove(0, amp);
    return text;
}

StationPort* openPort(int linkIndex)
{
    StationPort* port = Link::LinkPort(linkIndex);
    return port && port->isOpen() ? port : nullptr;
}

// Holds a link for one exchange. A second exchange on a link that is held (started by
// something the first one's wait let run) is refused rather than interleaved with it: it
// would take the first one's reply and stop its timer.
class LinkHold {
public:
    explicit LinkHold(int linkIndex) : linkIndex_(linkIndex), held_(links().insert(linkIndex).second) {}
    ~LinkHold()
    {
        if (held_)
            links().erase(linkIndex_);
    }
    LinkHold(const LinkHold&) = delete;
    LinkHold& operator=(const LinkHold&) = delete;
    // False when another exchange holds the link.
    bool held() const { return held_; }

private:
    static std::set<int>& links()
    {
        static std::set<int> held;
        return held;
    }
    int linkIndex_;
    bool held_;
};

enum class TryStart { Sent, SendFailed, Stop };

// The start of every try: the input is emptied, the output buffer must drain within
// drainMs ("Senden nicht möglich" ends the routine; so does an abort), then the frame goes.
// A link that is not open cannot drain.
TryStart startTry(int linkIndex, StationPort*& port, const QString& frame, bool halfDuplex, qint32 drainMs,
                  LinkProgress* progress)
{
    port = openPort(linkIndex);
    if (port) {
        discardInput(*port);
        QCoreApplication::processEvents();
    }
    const WaitEnd drained = port ? waitForDrain(*port, drainMs) : WaitEnd::TimedOut;
    if (drained == WaitEnd::TimedOut) {
        LinkWarning(QStringLiteral("Senden nicht möglich"));
        SetLinkCaption(progress, QString());
        Link::StopReplyTimer();
    }
    if (drained != WaitEnd::Met)
        return TryStart::Stop;
    return SendFrame(*port, frame, halfDuplex) ? TryStart::Sent : TryStart::SendFailed;
}
} // namespace

bool SendFrame(StationPort& port, const QString& frame, bool halfDuplex)
{
    const QByteArray bytes = Cp1252::encode(frame);
    port.setDataTerminalReady(true);
    discardInput(port);
    if (!halfDuplex)
        return port.write(bytes);
    bool ok = true;
    for (char c : bytes) {
        if (!port.write(QByteArray(1, c))) {
            ok = false;
            break;
        }
        // the station may only answer once the line is free again; a port that has gone
        // away or a user who gave up ends the wait as well
        while (port.bytesToWrite() > 0 && port.isOpen() && !Link::AbortRequested)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    port.setDataTerminalReady(false);
    return ok;
}

qint16 SendCommand(int linkIndex, const QString& systemId, QString& frame, const QString& acceptedLetters,
                   qint32 timeoutMs, LinkProgress* progress, bool halfDuplex, const QString& stationText)
{
    const ExchangeGuard guard;
    const LinkHold hold(linkIndex);
    if (!hold.held())
        return 0;
    const QString prefix = progressPrefix(stationText);
    if (Link::Encryption)
        ScrambleFrame(frame, ScrambleSeed());
    SetLinkCaption(progress, QString());

    Outcome outcome = Outcome::None;
    bool stopped = false; // the routine ends without the message of the last try
    for (int attempt = 1; attempt <= Link::CommAttempts; ++attempt) {
        SetLinkCaption(progress, attemptCaption(prefix, attempt, QStringLiteral("Senden der Daten")));
        QString copy = frame;
        Link::MonitorAppend(copy);

        StationPort* port = nullptr;
        const TryStart start = startTry(linkIndex, port, frame, halfDuplex, Link::WaitForResponse, progress);
        if (start == TryStart::Stop) {
            stopped = true;
            break;
        }
        if (start == TryStart::SendFailed)
            continue;

        const int needed = Link::Encryption ? 13 : 11;
        const WaitEnd end = TimedWait(timeoutMs, [port, needed] { return port->bytesAvailable() > needed; },
                                      true);
        if (end == WaitEnd::Aborted) {
            stopped = true;
            break;
        }
        Link::ReplyTimer().setInterval(0);
        QString text = Cp1252::decode(port->readAll());
        outcome = Outcome::None;
        if (end == WaitEnd::TimedOut) {
            outcome = Outcome::NoReply;
            continue;
        }
        if (Link::Encryption)
            DescrambleText(text);
        text = cutBeforeReply(text);
        if (text.size() <= 3)
            continue;
        const QChar letter = text.size() >= 8 ? text.at(7) : QChar();
        // A reply of another address is no answer to this command either, however well
        // formed it is: treated as a wrong reply.
        const bool otherStation = text.mid(1, 6) != systemId;
        // a blank is a reply letter only where the command takes it (a system-data record
        // or a reset without faults); anything else below "0" is line noise
        const bool acceptedBlank = letter == QLatin1Char(' ') && acceptedLetters.contains(letter);
        if ((letter < QLatin1Char('0') && !acceptedBlank) || letter > QLatin1Char('_')) {
            outcome = Outcome::WrongReply;
        } else if (!CheckReply(text, acceptedLetters, systemId).isEmpty()) {
            if (!otherStation) {
                Link::StopReplyTimer();
                return static_cast<qint16>(AnsiCode(letter));
            }
            outcome = Outcome::WrongReply;
        } else {
            continue;
        }
        Pause(Link::WaitForResponse);
        discardInput(*port);
    }
    if (!stopped) {
        if (outcome == Outcome::NoReply)
            LinkWarning(QStringLiteral("Keine Antwort vom Ziel"));
        else if (outcome == Outcome::WrongReply)
            LinkWarning(QStringLiteral("Falsche Antwort vom Ziel"));
    }
    if (Link::AbortRequested)
        LinkWarning(QStringLiteral("Abgebrochen"));
    SetLinkCaption(progress, QString());
    Link::StopReplyTimer();
    return 0;
}

QString RequestData(int linkIndex, const QString& systemId, QString& frame, const QString& acceptedLetters,
                    qint16 minLength, LinkProgress* progress, bool halfDuplex, bool echo, qint16 tries,
                    qint32 timeoutMs, const QString& stationText)
{
    const int entry = linkIndex - 1;
    if (entry < 0 || entry >= static_cast<int>(Link::InterfaceTable.size()))
        return {};
    if (!Link::InterfaceTable[entry].Aktiv)
        return QStringLiteral("True");
    const ExchangeGuard guard;
    const LinkHold hold(linkIndex);
    if (!hold.held())
        return {};

    const QString prefix = progressPrefix(stationText);
    if (Link::Encryption)
        ScrambleFrame(frame, ScrambleSeed());
    SetLinkCaption(progress, QString());
    if (StationPort* port = openPort(linkIndex))
        port->readAll();

    Outcome outcome = Outcome::None;
    bool stopped = false; // the routine ends without the message of the last try
    for (int attempt = 1; attempt <= tries; ++attempt) {
        SetLinkCaption(progress, attemptCaption(prefix, attempt, QStringLiteral("Anfordern der Daten")));
        if (echo)
            Link::MonitorAppend(frame);

        StationPort* port = nullptr;
        const TryStart start = startTry(linkIndex, port, frame, halfDuplex, timeoutMs, progress);
        if (start == TryStart::Stop) {
            stopped = true;
            break;
        }
        if (start == TryStart::SendFailed)
            continue;

        outcome = Outcome::None;
        const int needed = minLength + (Link::Encryption ? 2 : 0);
        const WaitEnd end = TimedWait(timeoutMs, [port, needed] { return port->bytesAvailable() > needed; },
                                      false);
        Link::ReplyTimer().setInterval(0);
        QString text = Cp1252::decode(port->readAll());
        if (Link::Encryption)
            DescrambleText(text);

        if (end != WaitEnd::TimedOut) {
            text = cutBeforeReply(text);
            if (text.size() > minLength) {
                const QString result = CheckReply(text, acceptedLetters, systemId);
                if (!result.isEmpty()) {
                    Link::StopReplyTimer();
                    SetLinkCaption(progress, QString());
                    return result;
                }
            }
            Pause(timeoutMs);
            discardInput(*port);
            continue;
        }
        outcome = Outcome::NoReply;
        // A station may answer a request it has no data for with a bare acknowledgement.
        if (text.size() == 12 && text.startsWith(QLatin1Char('&') + systemId + QLatin1Char('0'))) {
            SetLinkCaption(progress, QString());
            Link::StopReplyTimer();
            return QStringLiteral("0");
        }
        // ... and refuse it with an accepted letter alone ("1": not locked or in use): that
        // is its answer, not a silence to be tried again.
        if (text.size() == 12 && text.startsWith(QLatin1Char('&') + systemId)) {
            QString bare = cutBeforeReply(text);
            const QString letter = CheckReply(bare, acceptedLetters, systemId);
            if (letter.size() == 1 && letter != QLatin1String("I")) {
                SetLinkCaption(progress, QString());
                Link::StopReplyTimer();
                return letter;
            }
        }
        if (text.size() == 12 && text.at(0) == QLatin1Char('&') && text.at(7) == QLatin1Char('I')
            && text.mid(1, 6) != systemId)
            outcome = Outcome::WrongAddress;
    }
    if (!stopped) {
        if (outcome == Outcome::NoReply)
            LinkWarning(QStringLiteral("Keine Antwort vom Ziel"));
        else if (outcome == Outcome::WrongAddress)
            LinkWarning(QStringLiteral("Falsche SystemID vom Ziel"));
    }
    if (Link::AbortRequested)
        LinkWarning(QStringLiteral("Abgebrochen"));
    SetLinkCaption(progress, QString());
    Link::StopReplyTimer();
    return {};
}
