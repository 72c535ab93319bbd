#include "reports/keyed_columns.h"

#include "platform/Twips.h"
#include "reports/report_layout.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>

namespace Reports {

KeyedColumns::KeyedColumns(QTableView* grid, int markerWidth)
    : QObject(grid), grid_(grid), markerWidth_(markerWidth)
{
    connect(grid_->horizontalHeader(), &QHeaderView::sectionMoved, this, &KeyedColumns::ColumnMoved);
    connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int logical, int, int newSize) { ColumnResized(logical, newSize); });
}

int KeyedColumns::columnCount() const
{
    return grid_->model() ? grid_->model()->columnCount() : 0;
}

int KeyedColumns::ColumnKeyAt(int position) const
{
    return grid_->horizontalHeader()->logicalIndex(position);
}

int KeyedColumns::ColumnWidthAt(int position) const
{
    const int key = ColumnKeyAt(position);
    return key >= 0 && key < int(widthTwips_.size()) ? widthTwips_[size_t(key)] : 0;
}

void KeyedColumns::SetColumnWidthAt(int position, int twips)
{
    const int key = ColumnKeyAt(position);
    if (key < 0 || key >= int(widthTwips_.size()))
        return;
    widthTwips_[size_t(key)] = twips;
    if (key == nrColumn())
        return;   // hidden: the width is kept for the print and the saved layout
    sizing_ = true;
    grid_->horizontalHeader()->resizeSection(key, std::max(1, Twips::toPixels(twips)));
    sizing_ = false;
}

void KeyedColumns::ApplyColumnLook()
{
    QHeaderView* header = grid_->horizontalHeader();
    const int count = columnCount();
    const int known = int(widthTwips_.size());
    widthTwips_.resize(size_t(count), Twips::fromPixels(header->defaultSectionSize()));
    for (int c = 0; c < count; ++c)
        header->setSectionHidden(c, c == nrColumn());
    // a column new to the grid starts at its default width; a stored layout comes after. When
    // the grid grew, the key of its old Nr column now names a field: that one is new too.
    const int firstNew = count > known ? known - 1 : known;
    if (defaultOf_)
        for (int key = std::max(firstNew, 1); key < count; ++key)
            SetColumnWidthAt(header->visualIndex(key), defaultOf_(key));
    SetColumnWidthAt(0, markerWidth_);
}

std::vector<int> KeyedColumns::WidthsByPosition() const
{
    std::vector<int> widths;
    for (int i = 0; i < columnCount(); ++i)
        widths.push_back(ColumnWidthAt(i));
    return widths;
}

void KeyedColumns::RestoreWidthsByPosition(const std::vector<int>& widths)
{
    // a position that had no width yet (the grid before its first load) keeps its default;
    // the last width was the hidden Nr column's, whose position may now show a field
    for (int i = 1; i + 1 < int(widths.size()) && i < columnCount(); ++i)
        if (widths[size_t(i)] > 0)
            SetColumnWidthAt(i, widths[size_t(i)]);
}

void KeyedColumns::ColumnResized(int logical, int newSize)
{
    // only the user's sizing changes the width kept in twips
    if (sizing_ || logical < 0 || logical >= int(widthTwips_.size()) || logical == nrColumn())
        return;
    if (grid_->horizontalHeader()->isSectionHidden(logical))
        return;
    widthTwips_[size_t(logical)] = Twips::fromPixels(newSize);
}

void KeyedColumns::ColumnMoved()
{
    if (!pinning_)
        PinFixedColumns();
}

// The marker column stays first and the Nr column last, so that whatever is printed or
// exported from the columns between them is a field.
void KeyedColumns::PinFixedColumns()
{
    QHeaderView* header = grid_->horizontalHeader();
    const int count = columnCount();
    if (count < 2)
        return;
    pinning_ = true;
    if (header->visualIndex(0) != 0)
        header->moveSection(header->visualIndex(0), 0);
    const int nr = nrColumn();
    if (header->visualIndex(nr) != count - 1)
        header->moveSection(header->visualIndex(nr), count - 1);
    pinning_ = false;
}

void KeyedColumns::ResetOrder()
{
    QHeaderView* header = grid_->horizontalHeader();
    pinning_ = true;
    for (int key = 0; key < columnCount(); ++key)
        if (header->visualIndex(key) != key)
            header->moveSection(header->visualIndex(key), key);
    pinning_ = false;
}

void KeyedColumns::GetColLayout(std::vector<int>& sequence, std::vector<int>& widths) const
{
    const int count = columnCount();
    sequence.assign(size_t(count) + 1, 0);
    widths.assign(size_t(count) + 1, 0);
    for (int i = 1; i < count; ++i) {
        widths[size_t(i)] = ColumnWidthAt(i);
        sequence[size_t(i)] = ColumnKeyAt(i);
    }
}

void KeyedColumns::RecreateColLayout(const std::vector<int>& sequence, const std::vector<int>& widths,
                                     bool setColWidths)
{
    QHeaderView* header = grid_->horizontalHeader();
    const int count = columnCount();
    const int nr = nrColumn();
    pinning_ = true;
    // positions filled in rising order: a named column ends at its place, the others keep
    // their order behind; the marker and the Nr column are never moved from their ends
    for (int i = 1; i < int(sequence.size()) && i < count - 1; ++i) {
        const int key = sequence[size_t(i)];
        if (key <= 0 || key >= nr)
            continue;
        const int from = header->visualIndex(key);
        if (from >= 1 && from != i)
            header->moveSection(from, i);
    }
    pinning_ = false;
    PinFixedColumns();
    if (setColWidths)
        for (int i = 1; i < int(widths.size()) && i < count; ++i)
            if (widths[size_t(i)] > 0)
                SetColumnWidthAt(i, widths[size_t(i)]);
}

void KeyedColumns::SetDefaultWidths()
{
    SetColumnWidthAt(0, markerWidth_);
    const int fallback = Twips::fromPixels(grid_->horizontalHeader()->defaultSectionSize());
    for (int key = 1; key < columnCount(); ++key)
        SetColumnWidthAt(grid_->horizontalHeader()->visualIndex(key), defaultOf_ ? defaultOf_(key) : fallback);
}

void KeyedColumns::ApplyStoredWidths(const QString& widthList)
{
    SetColumnWidthAt(0, markerWidth_);
    const auto list = WidthsFromList(widthList, columnCount() - 1);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i])
            SetColumnWidthAt(int(i) + 1, *list[i]);
}

QString KeyedColumns::WidthListNow() const
{
    std::vector<int> widths;
    for (int i = 1; i < columnCount(); ++i)
        widths.push_back(ColumnWidthAt(i));
    return WidthListText(widths);
}

QString KeyedColumns::KeyListNow() const
{
    std::vector<int> keys;
    for (int i = 0; i < columnCount(); ++i)
        keys.push_back(ColumnKeyAt(i));
    return KeySequenceText(keys);
}

} // namespace Reports
