#include "platform/StoredLimits.h"
#include "shell/conversions.h"
#include "shell/fuelling_sums.h"

#include <gtest/gtest.h>

// The sums both fuelling grids show: each held at its limits, so that a stored extreme can
// never turn a sum round to the other sign, and written as the sum rows show them.
TEST(FuellingSums, HeldAtTheLimitsEitherWay)
{
    const qint64 max = jet::kMaxCurrencyUnits;
    using Add = void (FuellingSums::*)(qint64);
    using Sum = qint64 FuellingSums::*;
    struct Case {
        const char* name;
        Add add;
        Sum sum;
    };
    const Case cases[] = {
        {"KM", &FuellingSums::addKm, &FuellingSums::km},
        {"Menge", &FuellingSums::addMenge, &FuellingSums::menge},
        {"Preis", &FuellingSums::addPreis, &FuellingSums::preis},
    };
    for (const Case& c : cases) {
        FuellingSums up, down;
        (up.*c.add)(max);
        (up.*c.add)(max);
        (down.*c.add)(-max);
        (down.*c.add)(-max);
        EXPECT_EQ(up.*c.sum, max) << c.name;
        EXPECT_EQ(down.*c.sum, -max) << c.name;
        // a held sum still moves back by what comes after
        (up.*c.add)(-1);
        EXPECT_EQ(up.*c.sum, max - 1) << c.name;
    }
}

TEST(FuellingSums, CellTextsOfTheSummedColumns)
{
    FuellingSums sums;
    sums.addKm(1234);
    sums.addMenge(12345);      // 123.45 litres
    sums.addPreis(1234567);    // 123.4567
    EXPECT_EQ(SumCellText(QStringLiteral("KM"), sums), QStringLiteral("1234"));
    EXPECT_EQ(SumCellText(QStringLiteral("Menge"), sums), FormatNumber(123.45, QStringLiteral("0.00")));
    EXPECT_EQ(SumCellText(QStringLiteral("Preis"), sums), FormatNumber(123.4567, QStringLiteral("0.00")));
    for (const char* other : {"Verbrauch", "km", "Datum", ""})
        EXPECT_FALSE(SumCellText(QString::fromLatin1(other), sums).has_value()) << other;
    EXPECT_EQ(CardPaymentText(QStringLiteral("-1")), QStringLiteral("Ja"));
    EXPECT_EQ(CardPaymentText(QStringLiteral("0")), QStringLiteral("Nein"));
}
