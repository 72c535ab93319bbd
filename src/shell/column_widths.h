#pragma once
#include <QString>

class QFont;
class QHeaderView;

// The default widths of the grids' columns are given in twips for the interface font of old,
// an 8-point font of 6 pixels a character on average at 96 dpi. Today's fonts are wider: a
// default width (one no user has stored) grows by the ratio of the grid's font to that one,
// so the column shows what it showed then. A width the user stored is kept as it is.
namespace ColumnWidths {

// The average character width of the old interface font, in pixels at 96 dpi.
inline constexpr double kOldAverageCharPixels = 6.0;

// How much wider the average character of `font` is than the old font's; never below 1, so
// that no default column becomes narrower than it was designed.
double FontRatio(const QFont& font);

// A default width in twips, designed for the old font, for a grid showing `font`.
int ScaledDefault(int twips, const QFont& font);

// The width in twips a grid's column starts at: its design width grown with the grid's font,
// and never narrower than the header needs for the column's caption.
int DefaultFor(int designTwips, const QHeaderView& header, int section);

} // namespace ColumnWidths
