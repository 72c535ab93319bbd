/*
 * Turns the low eight bits of a stored number into fixed-width text: 5 gives "1-3-----".
 */
#include "shell/field_values.h"

QString GroupDigits(const QVariant& value)
{
    const qint64 bits = IsNull(value) ? 0 : value.toLongLong();
    QString text;
    for (int k = 1; k <= 8; ++k)
        text += (bits & (qint64(1) << (k - 1))) ? QChar(QLatin1Char('0' + k)) : QLatin1Char('-');
    return text;
}
