#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

class QTableView;

// The column layout of a grid whose columns carry keys, as the fuel report and the invoice
// run keep them: a column's logical index is its key (0 the marker, 1..n the fields in their
// order, n + 1 the hidden Nr column); the order the user sees is the header view's, and a
// moved column keeps its key. Widths are kept in twips per key, exactly, so that a width read
// from the INI file comes back unchanged however the pixels round. The marker stays first and
// the Nr column last, whatever the user drags or a stored order says.
namespace Reports {

class KeyedColumns : public QObject {
    Q_OBJECT
public:
    // markerWidth: the width in twips column 0 gets after every load.
    KeyedColumns(QTableView* grid, int markerWidth);

    int columnCount() const;
    int nrColumn() const { return columnCount() - 1; }

    // The column key standing at a display position, and its width in twips.
    int ColumnKeyAt(int position) const;
    int ColumnWidthAt(int position) const;
    void SetColumnWidthAt(int position, int twips);

    // The width in twips a column new to the grid starts at; without one, the header's default.
    void SetDefaultWidthOf(std::function<int(int key)> widthOfKey) { defaultOf_ = std::move(widthOfKey); }
    // After the grid's columns were rebuilt: every key gets a width (its default width for a
    // new one), the Nr column is hidden and the marker gets its width.
    void ApplyColumnLook();
    // The widths of the positions now, and the same widths given back to the positions after
    // a rebuild (the columns then stand in key order: position i keeps its width).
    std::vector<int> WidthsByPosition() const;
    void RestoreWidthsByPosition(const std::vector<int>& widths);

    // The keys and widths of positions 1 .. last into arrays of columnCount() + 1 elements;
    // elements 0 and the last stay 0.
    void GetColLayout(std::vector<int>& sequence, std::vector<int>& widths) const;
    // Moves the columns into a stored order (element i names the key for position i; keys
    // that no column has, the marker's and the Nr column's are skipped) and, with
    // setColWidths, gives positions the widths above 0 of `widths`.
    void RecreateColLayout(const std::vector<int>& sequence, const std::vector<int>& widths, bool setColWidths);
    // The marker's width and, for every other key, its default width.
    void SetDefaultWidths();
    // The marker's width, then the stored widths of a width list (held to 5..20000) for
    // positions 1, 2, ...; a token that is no number leaves its position alone.
    void ApplyStoredWidths(const QString& widthList);

    // The width list (positions 1..last) and the key list (positions 0..last) of the grid now.
    QString WidthListNow() const;
    QString KeyListNow() const;

    // The marker back to the first position and the Nr column to the last.
    void PinFixedColumns();
    // Every column back to the position of its key (a rebuilt grid; the header view keeps
    // its order over a reset of the model).
    void ResetOrder();

private:
    void ColumnMoved();
    void ColumnResized(int logical, int newSize);

    QTableView* grid_;
    int markerWidth_;
    bool pinning_ = false;
    bool sizing_ = false;
    std::function<int(int key)> defaultOf_;
    std::vector<int> widthTwips_;  // per column key: the width in twips, kept exactly
};

} // namespace Reports
