#pragma once
#include <QString>

// The one-line messages exchanged with a station.
//
// CommandFrame (program to station): "%" + SystemID + command letters + data + two checksum
// digits + line end (CR LF or LF CR, fixed per message; the station takes both).
// ReplyFrame (station to program): "&" + six-character address + reply letter + data +
// two checksum digits + CR LF. The reply letter is "0" for done as a rule, "I" when the
// station did not accept the address of the command.
//
// Characters are single bytes of code page 1252; the checksum sums their codes as sent.

// Code of a character in code page 1252 ('?' for a character outside it).
int AnsiCode(QChar c);
// The character of a code page 1252 code (0 to 255).
QChar AnsiChar(int code);

// The text followed by its two checksum digits: 255 minus the sum of the codes modulo 256,
// as two upper-case hexadecimal digits. An empty text gives just "FF".
QString AppendChecksum(const QString& text);

// Tests a received reply (which must start at its "&").
// Returns "" when the reply is rejected (too short, letter not in acceptedLetters, wrong
// checksum), "I" when it passed but carries another address than systemId, otherwise the
// reply letter with the data ("*" when nothing follows the address).
// The caller's reply is cut at its first CR and loses its checksum digits.
QString CheckReply(QString& reply, const QString& acceptedLetters, const QString& systemId);
