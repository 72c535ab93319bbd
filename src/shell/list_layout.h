#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The column layout of a list window as it is kept in section "FormParameters" under the
// list's key prefix: "<prefix>SortCol", "<prefix>ColWidths_1", "<prefix>ColWidths_2",
// "<prefix>ColSequence". Widths are in twips.
struct StoredListLayout {
    QString sortColumn;   // decimal text
    QString widths1;      // the first 70 characters of the width list, then "#"
    QString widths2;      // "#" then the rest; empty for a list of 70 characters or fewer
    QString sequence;     // the display position of each column, each followed by a blank
};

// Thrown for a stored value that cannot be read (the window reports it as a load error).
struct BadStoredLayout {
    QString value;
};

// What the closing window stores: the widths (a hidden column or one narrower than 5 as 5)
// and the display positions, one per column in index order.
StoredListLayout LayoutToStore(int sortColumn, const std::vector<int>& widthsTwips,
                               const std::vector<bool>& hidden, const std::vector<int>& positions);

// The width list of the two stored halves, the seam marks taken off again.
QString JoinedWidthList(const QString& widths1, const QString& widths2);

// The width of each column from a stored width list: above 20000 as 20000, below 5 as 5;
// values beyond the last column (or beyond the 101st) are ignored, missing ones are nullopt
// (the column keeps its width). Throws BadStoredLayout for a value that is not a number.
std::vector<std::optional<int>> StoredWidths(QString widthList, int columnCount);

// The display position of each column from a stored sequence: above 200 as 200, and from the
// second value on a value that is not a number as 200 (the first one throws BadStoredLayout).
// leftColumn: the last column given position 0, -1 when none.
struct StoredSequence {
    std::vector<std::optional<int>> positions;
    int leftColumn = -1;
};
StoredSequence StoredPositions(QString sequence, int columnCount);

// How many values a stored width or order list holds, as many as are read (at most 101).
int StoredValueCount(QString list);

// A layout stored for other columns (`storedCaptions`, in their index order) carried over to
// the columns `captions` by name: a column gets the stored width of the column of its name;
// the columns that both have keep their stored order among themselves and come first, the
// others follow in index order. Values as StoredWidths and StoredPositions read them (and
// BadStoredLayout as they throw it).
struct CarriedLayout {
    std::vector<std::optional<int>> widths;   // per column; none without a stored column of its name
    std::vector<int> positions;               // the display position of each column
    int leftColumn = -1;                      // the stored left column, -1 when it is not shown here
};
CarriedLayout LayoutByCaption(const QString& widthList, const QString& sequence, const QStringList& storedCaptions,
                              const QStringList& captions);

// The stored sort column; throws BadStoredLayout when it is not a whole number.
int StoredSortColumn(const QString& text);
