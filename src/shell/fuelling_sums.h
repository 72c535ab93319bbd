#pragma once
#include <QString>
#include <QtGlobal>
#include <optional>

// The sums the sum rows of the fuelling grids show (the report's groups and sub-groups, the
// invoice run's groups and total): kilometres as whole numbers, quantities in hundredths of
// a litre and amounts in ten-thousandths of the currency, all added as integers and held at
// their limits (jet::heldSum), so that a stored extreme shows as the limit and a sum never
// wraps round to the other sign.
struct FuellingSums {
    qint64 km = 0;
    qint64 menge = 0;   // hundredths of a litre
    qint64 preis = 0;   // ten-thousandths

    void addKm(qint64 km);
    void addMenge(qint64 hundredths);
    void addPreis(qint64 units);
};

// A sum row's text in the column of a summed field: "KM" as a whole number, "Menge" and
// "Preis" with two decimals; nothing for any other column.
std::optional<QString> SumCellText(const QString& field, const FuellingSums& sums);

// A card payment's grouping value as a sum row names it: "Ja" for -1, else "Nein".
QString CardPaymentText(const QString& value);
