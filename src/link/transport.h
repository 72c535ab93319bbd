#pragma once
#include <QString>

class LinkProgress;
class StationPort;

// Sends a command that the station answers with a reply letter alone, over the link of
// linkIndex (InterfaceTable entry + 1). frame holds the complete frame with checksum and
// line end, and the scrambled frame afterwards when scrambling is on. Tries CommAttempts
// times; returns the code of the reply letter (48 for "0"), or 0 after a failure, which
// has been reported ("Senden nicht möglich", "Keine Antwort vom Ziel", "Falsche Antwort vom
// Ziel", "Abgebrochen"). A reply from another address counts as a wrong reply.
// An exchange asked for while another one runs on the same link (from inside its wait) is
// refused at once with 0 and without a message: nothing is sent, and the running exchange
// keeps its reply. While an exchange runs, the user's input is held back (ExchangeGuard).
// The progress shows in progress after stationText + ", " (when stationText is given).
qint16 SendCommand(int linkIndex, const QString& systemId, QString& frame, const QString& acceptedLetters,
                   qint32 timeoutMs, LinkProgress* progress, bool halfDuplex, const QString& stationText);

// Requests data: the reply is read once more than minLength characters have arrived.
// Returns what CheckReply made of the reply (letter and data, "*", or "I" for another
// station), "0" for a bare acknowledgement that came instead of data, the letter alone for
// a bare reply with another accepted letter (a refusal such as "1"), "" after a failure,
// and "True" (nothing sent) for a station that is not active. With echo, the frame goes
// into the transfer monitor before each try and the caller's frame takes the monitor's
// line ends (CR LF). An exchange on a link that another one holds is refused with "", as
// in SendCommand.
QString RequestData(int linkIndex, const QString& systemId, QString& frame, const QString& acceptedLetters,
                    qint16 minLength, LinkProgress* progress, bool halfDuplex, bool echo, qint16 tries,
                    qint32 timeoutMs, const QString& stationText);

// Writes a frame as the station's line wants it. Half duplex: DTR on while the frame goes
// out one character at a time, each drained before the next, then DTR off. Full duplex:
// DTR on, the whole frame at once. False when the port refused the text.
bool SendFrame(StationPort& port, const QString& frame, bool halfDuplex);
