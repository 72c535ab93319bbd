#pragma once
#include <QAbstractTableModel>
#include <QColor>

// What the grids of fuellings with sum rows share (the report's, the invoice run's): column 0
// is the marker column, the last one the record's Nr; every cell shows its text (cellText),
// aligned as its column says, and a sum row is drawn in the colours of its level, but for its
// marker: the outer sums (the report's groups, the invoice run's total) dark blue with white
// text, the inner ones (the report's sub-groups, the invoice run's groups) light blue with
// blue text.
class SumRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class SumLevel { None, Inner, Outer };
    static const QColor kOuterSumBack;
    static const QColor kOuterSumText;
    static const QColor kInnerSumBack;
    static const QColor kInnerSumText;

    virtual int nrColumn() const = 0;
    virtual QString cellText(int row, int column) const = 0;
    // The horizontal alignment of a column's cells; 0 leaves the grid's default.
    virtual int columnAlignment(int column) const = 0;
    virtual SumLevel sumLevel(int row) const = 0;

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

protected:
    explicit SumRowsModel(QObject* parent) : QAbstractTableModel(parent) {}
};
