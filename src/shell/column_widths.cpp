/*
 * Finds a column's starting width by measuring the grid's font over a fixed alphabet and scaling
 * the design width by the result.
 */
#include "shell/column_widths.h"

#include "platform/Twips.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHeaderView>
#include <algorithm>
#include <cmath>

namespace ColumnWidths {

namespace {
// The letters the old average width was measured over.
const QString kAlphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
} // namespace

double FontRatio(const QFont& font)
{
    const double average = QFontMetricsF(font).horizontalAdvance(kAlphabet) / kAlphabet.size();
    // An average of 7.5 pixels gives 1.25, so 1000 twips become 1250; 4.5 pixels gives 1.0.
    return std::max(1.0, average / kOldAverageCharPixels);
}

int ScaledDefault(int twips, const QFont& font)
{
    return int(std::lround(twips * FontRatio(font)));
}

int DefaultFor(int designTwips, const QHeaderView& header, int section)
{
    // The header's hint is in pixels and must become twips before the two are compared.
    return std::max(ScaledDefault(designTwips, header.font()), Twips::fromPixels(header.sectionSizeHint(section)));
}

} // namespace ColumnWidths
