#pragma once
#include "platform/JetRecordset.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <functional>
#include <vector>

class QTimer;

// One column of a list window's grid.
struct ListColumn {
    QString field;             // bound data field; empty for a computed column
    QString caption;
    bool rightAligned = false;
    bool formatted = false;    // the window supplies the shown text of its cells
    bool computed = false;     // no data field: the window supplies the value
};

// A value as the program shows it under its German regional setting: a date as dd.mm.yyyy,
// followed by a blank and hh:mm:ss unless the time is 00:00:00; numbers with a decimal comma
// and without thousands separators; Null as "".
QString StandardText(const QVariant& value);

// The table model of a list window's grid over the window's recordset. Rows are read as the
// view asks for them (the recordset reads them page by page), so a long list opens as quickly
// as a short one. The recordset's current record is the grid's current row.
class ListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The shown text of a formatted or computed cell.
    using CellTextFn = std::function<QString(int row, int column, const QVariant& value)>;
    // The text colour of a cell; an invalid colour keeps the grid's.
    using CellColourFn = std::function<QColor(int row, int column, const QVariant& value)>;
    // A row the grid asked for could not be read.
    using DataErrorFn = std::function<void(const jet::Error& error)>;

    explicit ListModel(QObject* parent = nullptr);

    void setColumns(std::vector<ListColumn> columns);
    const std::vector<ListColumn>& columns() const { return columns_; }
    // Takes over a freshly opened recordset; the view shows its rows from the first. A
    // recordset opened in steps shows the rows keyed so far; the others follow in slices
    // between the window's events, and keysComplete() comes after the last.
    void setRecordset(jet::Recordset recordset);
    // Tells the view of the rows keyed since it last heard (a move to the last row or a
    // bookmark may have keyed them all at once).
    void ShowKeyedRows();
    // A window that paints its first screen before the rest is keyed: setRecordset() leaves
    // the keying to StartKeying(), which the window calls once the first screen is shown.
    void setKeyingDeferred(bool deferred) { keyingDeferred_ = deferred; }
    void StartKeying();
    void clearRecordset();
    bool hasRecordset() const { return recordset_.isOpen(); }
    jet::Recordset& recordset() { return recordset_; }
    const jet::Recordset& recordset() const { return recordset_; }
    int recordCount() const;

    void setCellText(CellTextFn fn) { cellText_ = std::move(fn); }
    void setCellColour(CellColourFn fn) { cellColour_ = std::move(fn); }
    void setDataError(DataErrorFn fn) { dataError_ = std::move(fn); }
    // Header text colours: all black, one column blue.
    void setHeaderHighlight(int column);

    // The stored value of a cell; Null for a computed column.
    QVariant rawValue(int row, int column) const;
    // The stored value of a field of a row by field name (hidden fields too); Null when the
    // recordset has no such field.
    QVariant fieldValue(int row, const QString& field) const;

    // Writes that went through the recordset, told to the view.
    void DeleteCurrent();          // deletes the recordset's current record; throws on failure
    void RowAppended();            // after AddNew + Update
    void RowChanged(int row);      // after Edit + Update

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // A recordset opened in steps has all its rows keyed and shown.
    void keysComplete();

private:
    void keySlice();
    void mapFields();
    QVariant cellData(const QModelIndex& index, int role) const;

    std::vector<ListColumn> columns_;
    std::vector<int> fieldOf_;   // recordset field index of each column, -1 none
    jet::Recordset recordset_;
    int highlighted_ = -1;
    CellTextFn cellText_;
    CellColourFn cellColour_;
    DataErrorFn dataError_;
    // While a recordset opened in steps is still keyed: the rows the view knows of.
    bool stepping_ = false;
    bool keyingDeferred_ = false;
    int shownRows_ = 0;
    QTimer* keying_ = nullptr;
};
