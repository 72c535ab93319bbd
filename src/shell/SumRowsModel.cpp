/*
 * Answers a Qt view's requests by asking the derived model for text, alignment or sum level, cell
 * by cell. Nothing is stored here, so every request sees the subclass's current answers.
 */
#include "shell/SumRowsModel.h"

const QColor SumRowsModel::kOuterSumBack(64, 64, 255);
const QColor SumRowsModel::kOuterSumText(255, 255, 255);
const QColor SumRowsModel::kInnerSumBack(168, 220, 255);
const QColor SumRowsModel::kInnerSumText(32, 32, 255);

int SumRowsModel::columnCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent gives 0. Columns count from 0: an
    // nrColumn() of 8 means 9 columns.
    return parent.isValid() ? 0 : nrColumn() + 1;
}

QVariant SumRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return cellText(row, column);
    case Qt::TextAlignmentRole: {
        const int align = columnAlignment(column);
        // A 0 must become an empty variant, as only that leaves the view its own alignment.
        return align ? QVariant(align | int(Qt::AlignVCenter)) : QVariant();
    }
    case Qt::BackgroundRole:
    case Qt::ForegroundRole: {
        if (column == 0)
            return {};
        const SumLevel level = sumLevel(row);
        if (level == SumLevel::None)
            return {};
        const bool outer = level == SumLevel::Outer;
        if (role == Qt::BackgroundRole)
            return outer ? kOuterSumBack : kInnerSumBack;
        return outer ? kOuterSumText : kInnerSumText;
    }
    default:
        return {};
    }
}
