/*
 * Collects fuelling totals as scaled integers and converts them to floating point only when a
 * cell's text is made, so adding rows brings in no rounding error.
 */
#include "shell/fuelling_sums.h"

#include "platform/Currency.h"
#include "platform/StoredLimits.h"
#include "shell/conversions.h"

void FuellingSums::addKm(qint64 value)
{
    km = jet::heldSum(km, value);
}

void FuellingSums::addMenge(qint64 hundredths)
{
    menge = jet::heldSum(menge, hundredths);
}

void FuellingSums::addPreis(qint64 units)
{
    preis = jet::heldSum(preis, units);
}

std::optional<QString> SumCellText(const QString& field, const FuellingSums& sums)
{
    if (field == QLatin1String("KM"))
        return QString::number(sums.km);
    // A sum of 1250 hundredths is formatted from 12.5.
    if (field == QLatin1String("Menge"))
        return FormatNumber(double(sums.menge) * 0.01, QStringLiteral("0.00"));
    if (field == QLatin1String("Preis"))
        return FormatNumber(double(sums.preis) / double(Currency::kScale), QStringLiteral("0.00"));
    return std::nullopt;
}

QString CardPaymentText(const QString& value)
{
    // Compares the exact text, so an empty value or "1" also gives "Nein".
    return value == QLatin1String("-1") ? QStringLiteral("Ja") : QStringLiteral("Nein");
}
