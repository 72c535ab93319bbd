#pragma once
#include <QString>
#include <array>

// The table from which vehicle PINs are derived: ten positive eight-digit numbers, indexed 0 to 9.
// These are the values of a new installation. An installation whose drivers already use PINs
// derived with other values replaces them here with that installation's values.
inline constexpr std::array<qint32, 10> kPincodeTable = {
    48152379, 71930486, 26584013, 93417265, 15069842,
    60723918, 37291504, 84650127, 52918736, 19386450,
};

// The PIN of a vehicle code, as the vehicle editor shows it: Shell::PincodeSize characters,
// never beginning with "0"; "---" for an empty code. Only displayed, never stored or sent.
QString DerivePincode(const QString& code);
