#pragma once
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The rules of the station service windows as plain functions on the texts that go to and come
// from a station: how a stored entry's fields are shown, how the operating time, the receipt
// logos and the relay outputs are written and read. The windows only read their boxes, call
// these and show the result.

// ---- Stored staff, vehicle and account entries ----

// How a field of a reply is shown. In hexadecimal notation exactly as received. In decimal the
// field is read as a hexadecimal number: an eight-digit field with its highest bit set is a
// signed 32-bit number (FFFFFFFF is -1); a shorter field is never negative (8001 is 32769);
// a field that is no hexadecimal number (an empty one, too) shows "0".
QString ShowValue(const QString& field, bool hexNotation);

// A storage slot as the station takes it: four upper-case hexadecimal digits.
QString SlotDigits(qint64 slot);
// The slot box's text for the slot field of a reply: its decimal value, "" for a blank field.
QString SlotBoxText(const QString& slotField);

// The largest numbers a station can tell apart: a database number goes as five hexadecimal
// digits of the identity, a slot as four.
inline constexpr qint64 kHighestEntryNumber = 0xFFFFF;
inline constexpr qint64 kHighestSlot = 0xFFFF;

// The six queries of the stored entries.
enum class EntryQuery { StaffById, VehicleById, AccountById, StaffBySlot, VehicleBySlot, AccountBySlot };

// Command letters of a query ("P3", "F3", "A3", "P4", "F4", "A4") and its minimum reply length.
QString EntryQueryLetters(EntryQuery query);
qint16 EntryQueryMinLength(EntryQuery query);
bool IsSlotQuery(EntryQuery query);
// The query of a button: staff or vehicle (an account in mode "ATM"), by identity or by slot.
EntryQuery EntryQueryFor(bool staff, bool bySlot, bool atm);

// The text of the result box for a reply "0" (the reply letter first): one line per field,
// label, Tab, value, CR LF; a slot query begins with its "System" line, which ends with LF
// alone, and its "ID" line; an account adds its card-payment line.
QString EntryQueryResultText(EntryQuery query, const QString& reply, bool hexNotation);
// The reply "0" carries all the fields of its query (a bare acknowledgement carries none).
bool EntryQueryReplyComplete(EntryQuery query, const QString& reply);
// The slot field of a reply to a query by identity.
QString ReplySlotField(const QString& reply);

// ---- Operating time ----

struct OperatingTimeBoxes {
    QString von;
    QString bis;
};
// The two boxes from the reply to the read (the reply letter first), digits as received;
// none when the reply carries no times (a bare acknowledgement is no read).
std::optional<OperatingTimeBoxes> OperatingTimeFromReply(const QString& reply);
// The eight digits of the write: hours and minutes of the start, then of the end.
QString OperatingTimeData(const QString& von, const QString& bis);

// ---- Receipt logos and receipt numbers ----

inline constexpr int kLogoLines = 5;
// A logo line as it is sent: blank-padded and cut to 32 characters.
QString LogoLineData(const QString& text);
// The fixed part of the receipt number as it is sent: blank-padded and cut to 6 characters.
QString ReceiptFixData(const QString& text);
// The start number as it is sent: the last four upper-case hexadecimal digits.
QString ReceiptStartData(qint64 number);
// What a read puts into its box: the data after the reply letter without the blanks around it.
QString ReceiptBoxText(const QString& reply);

// ---- Relay outputs ----

inline constexpr int kRelays = 8;
// The names of relays 0 to 7 from the ";"-separated list of the station (missing ones empty).
std::array<QString, kRelays> RelayNames(const QString& schalterString);
// The number on a relay's label (index 0 is "Relais 1", index 4 "Relais 2").
int RelayNumber(int index);
QString RelayLabel(int index);
// The designed text of a relay's name label ("Kanal A  Ausgang 0").
QString RelayChannelText(int index);
// The relay indices in the order of their numbers, the order the rows are stacked in.
inline constexpr std::array<int, kRelays> kRelayRowOrder{0, 4, 1, 5, 2, 6, 3, 7};
// The captions of the eight relay buttons for a relay byte ("EIN" for a set bit).
std::array<QString, kRelays> RelayCaptions(int relayByte);
// The switching data for the relay showing caption: "1" (on) unless it shows "EIN".
QString SwitchRelayLetters(int index, const QString& caption);
// The caption after a switch the station has done.
QString SwitchedCaption(const QString& caption);
