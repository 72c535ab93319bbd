#pragma once
#include <QString>
#include <QVariant>

// Stored values as the lists show them.

// A stored field without a value: NULL, or nothing read at all.
inline bool IsNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// The groups of a person or vehicle (field Gruppe, one bit a group): eight places, the digit k
// where bit k - 1 is set, "-" where it is not (Null: eight "-").
QString GroupDigits(const QVariant& value);
