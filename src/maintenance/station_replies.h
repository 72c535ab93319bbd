#pragma once
#include <QString>
#include <QStringList>
#include <optional>

// The texts of the maintenance window's station list and what its station commands send and
// read, as plain functions.

// A station list entry: the number with at least three digits, the SystemID and the name,
// each followed by three blanks ("007   ABC123   Hof   "). A number of four digits or more
// keeps all of them.
QString StationListEntry(int nr, const QString& systemId, const QString& bezeichnung);

// How a chosen entry names its station.
enum class EntryNumber { Found, TooShort, NotANumber };
struct EntryStation {
    EntryNumber kind = EntryNumber::TooShort;
    int nr = 0;
};
// The station number of an entry: the digits before its first blank. An entry shorter than
// three characters names none.
EntryStation StationNumberOfEntry(const QString& entry);

// The usage value of a reply to U: the code of the usage character minus 48; -1 for no
// reply, a reply of another station ("I") and a bare "0" without a usage character.
int UsageValueFromReply(const QString& reply);

// The text of a pump total (reply letter "0" and decimal digits of hundredths): the value
// with two decimals in the user's format, "Zahlenfehler" for anything but digits, "0,00"
// for no digits at all.
QString PumpTotalText(const QString& reply);

// A count of hundredths as "0.00" in the user's format.
QString HundredthsText(qint64 hundredths);

// A day total of the card terminal read as a number (blanks around it and a sign allowed);
// empty counts as 0; nullopt when it is no number.
std::optional<qint64> ParseDayTotal(const QString& field);

// The warnings of a reset reply whose letter carries the station's hardware faults in the low
// five bits of its code, in the order of the bits; none for "0".
QStringList ResetFaultMessages(qint16 code);

// The letters and data of D1 from the date field (dd.mm.yyyy) and the time field (hh:mm).
QString SetClockLetters(const QString& date, const QString& time);

// Date and time fields from a D0 reply ("0", yyyy, mm, dd, hh, nn, ...).
struct ClockFields {
    QString date; // dd.mm.yyyy
    QString time; // hh:mm
};
ClockFields ClockFieldsFromReply(const QString& reply);

// The data of X9: the logo text followed by blanks, cut to 20 characters.
QString LogoData(const QString& text);

// The letters of the totals: grand totals of slots A-D are J1-J4 (read) and J5-J8 (reset),
// day totals JA-JD (read) and JE-JH (reset). index 0-3 grand totals, 4-7 day totals.
QString ReadTotalLetters(int index);
QString ResetTotalLetters(int index);
