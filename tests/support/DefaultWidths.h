#pragma once
#include "platform/Twips.h"
#include "shell/column_widths.h"

#include <QWidget>

// The width in twips a grid shows for a column whose design width is `designTwips`: grown
// with the grid's font as every default width is, and kept in whole pixels.
inline int ShownDefaultWidth(int designTwips, const QWidget& grid)
{
    return Twips::fromPixels(Twips::toPixels(ColumnWidths::ScaledDefault(designTwips, grid.font())));
}
