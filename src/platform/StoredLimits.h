#pragma once
#include <QString>
#include <QVariant>
#include <QtGlobal>

// Stored values beyond what their field can mean (a damaged row, a value another program
// wrote) follow one rule: where a value is read to be shown, printed or summed for display,
// it is held at its field's limits (held*, and jet::fromSerial and jet::currencyUnits hold
// theirs); where a booking would store it, or a value computed from it, the booking is
// refused with 3349 "Numerischer Feldüberlauf." naming the field (checked*). Nothing ever
// overflows on the way.
namespace jet {

// Dates: 01.01.100 to 31.12.9999 23:59:59, the old engine's range; NaN is day 0.
constexpr double kMinDateSerial = -657434.0;
constexpr double kMaxDateSerial = 2958465.0 + 86399.0 / 86400.0;
double clampedSerial(double serial);

// Amounts in ten-thousandths: the range is symmetric, 922337203685477.5807 either way, so
// that a negation never overflows.
constexpr qint64 kMaxCurrencyUnits = 9223372036854775807LL;

// The amount of a stored whole number or real in ten-thousandths, held at the limits.
qint64 currencyUnitsOfWhole(qint64 whole);
qint64 currencyUnitsOfReal(double value);

// The number of a Long (32-bit) field as shown: a stored whole number or real, rounded, held
// at -2147483648 and 2147483647; NaN is 0.
qint32 heldLong(const QVariant& value);

// Display arithmetic on 64-bit numbers and amounts in ten-thousandths, held at
// +-kMaxCurrencyUnits; NaN rounds to 0.
qint64 heldSum(qint64 a, qint64 b);
qint64 heldProduct(qint64 a, qint64 b);
qint64 heldRound(double value);

// A booking's values: the amount of a stored value, a new value of a Long (32-bit) field, an
// amount computed in wider numbers; each refused when it does not fit.
qint64 checkedCurrencyUnits(const QVariant& value, const QString& field);
qint32 checkedLong(qint64 value, const QString& field);
qint64 checkedCurrency(__int128 units, const QString& field);

} // namespace jet
