/*
 * Resets a modem with ATZ and then dials the station, each phase with up to Link::CommAttempts
 * tries. Every try drains the output, writes its command and waits: for an answer containing OK in
 * the first phase, for the carrier signal in the second. Link::AbortRequested ties the retry
 * question, the waits and the final message together. The port must already be open; it is not
 * closed here on failure, which is left to the caller.
 */
#include "link/modem.h"

#include "link/link_messages.h"
#include "link/link_state.h"
#include "link/station_links.h"
#include "link/station_port.h"
#include "platform/Cp1252.h"
#include "platform/Prompt.h"
#include "shell/BusyCursor.h"
#include "shell/ini_access.h"

#include <cmath>

namespace {
// None means that no wait has failed yet, which is different from success: a try can also end
// earlier, at the drain or the write.
enum class Outcome { None, NoAnswer, WrongAnswer, NoCarrier };

// From the second try on the user decides whether to go on; false = stop (abort set).
bool askRetry(LinkProgress* progress, int attempt)
{
    if (attempt == 1)
        return true;
    if (!Prompt::askYesNo(QStringLiteral("Weiter versuchen? "))) {
        // Set so that endWithoutSuccess reports the stop as "Abgebrochen".
        Link::AbortRequested = true;
        return false;
    }
    // The second try is the first repetition, so attempt 2 shows "Wiederversuch 1".
    SetLinkCaption(progress, QStringLiteral("Wiederversuch %1").arg(attempt - 1));
    return true;
}

void reportOutcome(Outcome outcome)
{
    switch (outcome) {
    case Outcome::NoAnswer: LinkWarning(QStringLiteral("Keine Antwort vom Ziel")); break;
    case Outcome::WrongAnswer: LinkWarning(QStringLiteral("Falsche Antwort vom Ziel")); break;
    case Outcome::NoCarrier:
        LinkWarning(QStringLiteral("Verbindung kann nicht hergestellt werden (Kein Trägersignal)"));
        break;
    case Outcome::None: break;
    }
}

// "ModemInitTime" in seconds (fractions allowed) as milliseconds on the reply timer.
qint32 carrierWait()
{
    // "1.5" gives 1500 ms and the default 60000 ms. The clamp holds the result within 1 to 65535,
    // so "70" waits 65535 ms; text that is not a number reads as 0 and waits 1 ms.
    const double seconds =
        ReadIniValue(QStringLiteral("Quorvel"), QStringLiteral("ModemInitTime"), QStringLiteral("60"))
            .trimmed()
            .toDouble();
    return std::clamp(static_cast<qint32>(std::lround(seconds * 1000.0)), 1, 65535);
}

// Waits for the output buffer to drain before a modem command; false after
// "Senden nicht möglich".
enum class Drain { Done, Failed, Aborted };
// Aborted and Failed are kept apart because the callers end the dialling on the first but use up
// one try on the second.
Drain drainOutput(StationPort& port, LinkProgress* progress)
{
    port.clearInput();
    const WaitEnd end = TimedWait(Link::ModemCommandWait, [&port] { return port.bytesToWrite() == 0; }, true);
    if (end == WaitEnd::Aborted)
        return Drain::Aborted;
    if (end == WaitEnd::TimedOut) {
        LinkWarning(QStringLiteral("Senden nicht möglich"));
        SetLinkCaption(progress, QString());
        return Drain::Failed;
    }
    return Drain::Done;
}

// Common way out for failures once CommBusy is set. The abort flag is cleared after its message,
// so that it does not cancel the next exchange.
bool endWithoutSuccess(LinkProgress* progress, BusyCursor& busy)
{
    busy.done();
    if (Link::AbortRequested) {
        LinkWarning(QStringLiteral("Abgebrochen"));
        Link::AbortRequested = false;
    }
    Link::CommBusy = false;
    Link::StopReplyTimer();
    ShowLinkCaption(progress, false);
    return false;
}
} // namespace

bool DialModem(int entryIndex, LinkProgress* progress)
{
    // entryIndex counts from 0 and the link items from 1, hence the + 1. The range is tested first
    // because the table is indexed with the same value below.
    StationPort* port = entryIndex >= 0 && entryIndex < static_cast<int>(Link::InterfaceTable.size())
                            ? Link::Comm(entryIndex + 1)
                            : nullptr;
    if (!port || !port->isOpen()) {
        ShowLinkCaption(progress, false);
        Link::CommBusy = false;
        LinkWarning(QStringLiteral("Fehler beim Erstellen der Modemverbindung, Code: Die Schnittstelle ist nicht geöffnet"));
        return false;
    }
    // Copied, so the prompts and waits below do not depend on the table entry staying in place.
    const QString dialString = Link::InterfaceTable[entryIndex].Modem;

    Link::CommBusy = true;
    port->setDataTerminalReady(true);
    BusyCursor busy;

    // Reset. The outcome of the last answer wait decides the message when all tries fail;
    // when no answer wait took place at all, dialling goes ahead regardless.
    Outcome outcome = Outcome::None;
    bool reset = false;
    for (int attempt = 1; attempt <= Link::CommAttempts && !reset; ++attempt) {
        ShowLinkCaption(progress, true);
        if (attempt == 1)
            SetLinkCaption(progress, QStringLiteral("Senden der Daten (ATZ)"));
        if (!askRetry(progress, attempt))
            return endWithoutSuccess(progress, busy);
        const Drain drain = drainOutput(*port, progress);
        if (drain == Drain::Aborted)
            return endWithoutSuccess(progress, busy);
        // A failed drain or write costs a try but leaves outcome as it was, so the message at the
        // end still describes the last real wait.
        if (drain == Drain::Failed)
            continue;
        port->setDataTerminalReady(true);
        if (!port->write(QByteArrayLiteral("ATZ\r\n")))
            continue;
        port->clearInput();
        // At least eight bytes must arrive. CR LF OK CR LF alone is six and does not end the wait;
        // with the command echoed in front of it the count is reached.
        const WaitEnd end = TimedWait(Link::ModemCommandWait, [port] { return port->bytesAvailable() > 7; }, true);
        Link::StopReplyTimer();
        if (end == WaitEnd::Aborted)
            return endWithoutSuccess(progress, busy);
        if (end == WaitEnd::TimedOut) {
            outcome = Outcome::NoAnswer;
            continue;
        }
        const QByteArray answer = port->readAll();
        if (answer.size() <= 7 || !answer.contains("OK")) {
            outcome = Outcome::WrongAnswer;
            continue;
        }
        reset = true;
    }
    if (!reset && outcome != Outcome::None) {
        reportOutcome(outcome);
        return endWithoutSuccess(progress, busy);
    }

    // Dialling.
    SetLinkCaption(progress, QString());
    // Starts afresh, or a reset that succeeded only on a later try would leave its earlier
    // NoAnswer to be reported as the result of the dialling.
    outcome = Outcome::None;
    for (int attempt = 1; attempt <= Link::CommAttempts; ++attempt) {
        if (attempt == 1)
            SetLinkCaption(progress, QStringLiteral("Senden der Daten (") + dialString + QStringLiteral(")"));
        if (!askRetry(progress, attempt))
            return endWithoutSuccess(progress, busy);
        // Read again for each try, so a changed setting counts from the next one.
        const qint32 carrierMs = carrierWait();
        const Drain drain = drainOutput(*port, progress);
        if (drain == Drain::Aborted)
            return endWithoutSuccess(progress, busy);
        if (drain == Drain::Failed)
            continue;
        port->setDataTerminalReady(true);
        if (!port->write(Cp1252::encode(dialString) + QByteArrayLiteral("\r\n")))
            continue;
        port->clearInput();
        // The carrier line alone decides; no text reply of the modem is read here.
        const WaitEnd end = TimedWait(carrierMs, [port] { return port->carrierDetect(); }, true);
        if (end == WaitEnd::Aborted)
            return endWithoutSuccess(progress, busy);
        if (end == WaitEnd::TimedOut) {
            outcome = Outcome::NoCarrier;
            continue;
        }
        // DTR stays raised and the port open, since dropping DTR would hang up the connection just
        // made.
        Link::StopReplyTimer();
        ShowLinkCaption(progress, false);
        Link::CommBusy = false;
        return true;
    }
    // Says nothing when outcome is still None, that is when no try got as far as the carrier wait.
    reportOutcome(outcome);
    return endWithoutSuccess(progress, busy);
}
