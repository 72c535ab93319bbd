/*
 * Builds the letters and fields for setting and reading pump prices and labels, and turns a price
 * reply into display text. Setters take a field already made by PumpPriceField or PumpLabelField
 * and do not check it again.
 */
#include "link/pump_records.h"

#include <QLocale>
#include <cmath>

std::optional<QString> PumpPriceField(double pricePerLitre)
{
    // Must come before the range test, which refuses negative prices.
    if (pricePerLitre == -1)
        return QStringLiteral("0000");
    // through ten-thousandths, the currency's own unit, so that 1.2395 is not 1239.4999...
    const double tenThousandths = std::round(pricePerLitre * 10000.0);
    // Written as a negation so that NaN is refused too.
    if (!(tenThousandths >= 0) || tenThousandths > kHighestPumpPrice * 10000.0)
        return std::nullopt;
    // halves to the even thousandth, as the hexadecimal conversion always did
    const qint64 thousandths = static_cast<qint64>(std::nearbyint(tenThousandths / 10.0));
    if (thousandths > 0xFFFF)
        return std::nullopt;
    return QStringLiteral("%1").arg(thousandths, 4, 16, QLatin1Char('0')).toUpper();
}

QString PumpLabelField(const QString& label)
{
    return (label + QString(20, QLatin1Char(' '))).left(16);
}

QString SetPumpPriceLetters(int slot, const QString& priceField)
{
    return QLatin1Char('Q') + QString::number(slot) + priceField;
}

QString SetPumpLabelLetters(int slot, const QString& labelField)
{
    return QLatin1Char('T') + QString::number(slot) + labelField;
}

QString ReadPumpPriceLetters(int slot)
{
    return QLatin1Char('Q') + QString::number(4 + slot);
}

QString ReadPumpLabelLetters(int slot)
{
    return QLatin1Char('T') + QString::number(4 + slot);
}

QString PumpPriceText(const QString& reply, int decimals)
{
    if (!reply.startsWith(QLatin1Char('0')))
        return {};
    QString digits = reply.mid(1).trimmed();
    if (digits.isEmpty())
        return {};
    // isDigit also accepts digits of other scripts, which the comparison with '9' shuts out.
    for (const QChar c : digits)
        if (!c.isDigit() || c.unicode() > '9')
            return {};
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (decimals <= 0)
        return digits + QString(-decimals, QLatin1Char('0'));
    // Pads until one digit stands before the decimal point: "5" with 3 decimals becomes "0005",
    // shown as "0,005" with a decimal comma.
    if (digits.size() <= decimals)
        digits = QString(decimals + 1 - digits.size(), QLatin1Char('0')) + digits;
    return digits.left(digits.size() - decimals) + QLocale().decimalPoint() + digits.right(decimals);
}
