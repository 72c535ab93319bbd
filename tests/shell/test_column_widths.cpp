#include "shell/column_widths.h"

#include <QFont>
#include <QFontMetricsF>
#include <gtest/gtest.h>

namespace {
QFont SansOfPixels(int pixels)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(pixels);
    return f;
}
} // namespace

// A design width holds as many average characters in today's font as it held in the old one.
TEST(ColumnWidths, DefaultGrowsWithTheFontAndNeverShrinks)
{
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    for (const int pixels : {12, 15, 24}) {
        const QFont font = SansOfPixels(pixels);
        const double average = QFontMetricsF(font).horizontalAdvance(letters) / letters.size();
        ASSERT_GT(average, ColumnWidths::kOldAverageCharPixels) << pixels;
        // 1800 twips: 120 pixels, 20 characters of the old font
        const int twips = ColumnWidths::ScaledDefault(1800, font);
        EXPECT_NEAR(twips / 15.0 / average, 20.0, 0.05) << pixels;
    }
    // a font narrower than the old one keeps the design width
    EXPECT_EQ(ColumnWidths::ScaledDefault(1800, SansOfPixels(6)), 1800);
    EXPECT_EQ(ColumnWidths::ScaledDefault(0, SansOfPixels(24)), 0);
}
