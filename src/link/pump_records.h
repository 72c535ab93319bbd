#pragma once
#include <QString>
#include <optional>

// What a station is told and asked about its four pumps (slot 0 to 3 = pump A to D): the
// selling price per litre and the label shown at the pump.

// The highest price the four hexadecimal digits of SetPumpPrice can carry (per litre).
inline constexpr double kHighestPumpPrice = 65.535;

// The price field of SetPumpPrice: the price per litre in thousandths as four upper-case
// hexadecimal digits (1.239 -> "04D7"), whatever price decimals the station shows; -1 (no
// tank behind the pump) sends "0000". nullopt for a price the field cannot carry (negative or
// above 65.535): cut to four digits it would sell at another price.
std::optional<QString> PumpPriceField(double pricePerLitre);
// The label field of SetPumpLabel: the label blank-filled or cut to exactly 16 characters.
QString PumpLabelField(const QString& label);

// SetPumpPrice "Q" + slot + price field and SetPumpLabel "T" + slot + label field; both end
// with LF CR and are answered "0" (stored) or "1" (the station is in use).
QString SetPumpPriceLetters(int slot, const QString& priceField);
QString SetPumpLabelLetters(int slot, const QString& labelField);
// ReadPumpPrice "Q4".."Q7" (CR LF) and ReadPumpLabel "T4".."T7" (LF CR).
QString ReadPumpPriceLetters(int slot);
QString ReadPumpLabelLetters(int slot);

// The price of a ReadPumpPrice reply ("0" and decimal digits in units of 10^-decimals) with
// exactly `decimals` decimals in the user's format ("1,239"), a whole number for 0 or fewer;
// "" for any other reply.
QString PumpPriceText(const QString& reply, int decimals);
