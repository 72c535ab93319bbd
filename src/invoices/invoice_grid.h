#pragma once
#include "platform/JetDatabase.h"
#include "reports/report_model.h"
#include "shell/SumRowsModel.h"
#include "shell/fuelling_sums.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

// The two grids of the invoice run: the addresses (rows of Personal) and the fuellings of
// one address with group and total rows.
//
// Columns: 0 the marker ("" on a record row, "S" on a group row, "G" on the total row),
// 1..n the shown fields in their order, n + 1 the record's Nr (hidden by the window). A
// column's logical index is its key; the order the user sees is the header view's.
//
// Every cell's text is made once, while the grid loads, and kept as an index into one list
// of the different texts, so that a long list costs a few bytes per cell.
namespace Invoices {

enum class GridKind { Address, Fuelling };

struct GridLoadResult {
    bool ok = false;
    int records = 0;   // record rows read
    QString error;     // the database's text of a failure
};

// How the fuellings of one load are grouped.
struct FuellingGrouping {
    QString field;           // the grouping field; a break happens only when it is shown
    bool groupRows = false;  // "Gliederung": a group row after each group
};

// Group rows are the inner sums, the total row the outer one.
class InvoiceGridModel : public SumRowsModel {
    Q_OBJECT
public:
    explicit InvoiceGridModel(GridKind kind, QObject* parent = nullptr);

    // Lays out the columns for the shown fields and drops every row.
    void SetGridHeader(const QStringList& fields);
    // Reads the address query into rows. On a failure the rows written so far stay.
    GridLoadResult LoadAddresses(const jet::Database& db, const QString& sql);
    // Reads the fuelling query into rows, with a group row at each change of the grouping
    // field's text while "Gliederung" is on, and the total row at the end when a fuelling came.
    GridLoadResult LoadFuellings(const jet::Database& db, const QString& sql, const FuellingGrouping& grouping);

    GridKind kind() const { return kind_; }
    const QStringList& fields() const { return fields_; }
    int nrColumn() const override { return int(fields_.size()) + 1; }
    QString headerText(int column) const;
    bool rightAligned(int column) const;
    int columnAlignment(int column) const override;
    SumLevel sumLevel(int row) const override;

    QString marker(int row) const;
    QString cellText(int row, int column) const override;
    // The text of the hidden Nr column: the record's number, empty for a sum row or a Null Nr.
    QString nrText(int row) const { return cellText(row, nrColumn()); }
    int recordCount() const { return records_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    GridLoadResult Load(const jet::Database& db, const QString& sql, const FuellingGrouping& grouping);
    void clearRows();
    quint32 intern(const QString& text);
    void appendRow(quint8 marker, const std::vector<QString>& cells);
    void appendSumRow(quint8 marker, const FuellingGrouping& grouping, const QString& groupValue, const FuellingSums& sums);

    GridKind kind_;
    QStringList fields_;
    std::vector<Reports::BlockArray<quint32>> cells_;   // per column 1..n + 1 (index 0 unused)
    Reports::BlockArray<quint8> markers_;
    int records_ = 0;
    std::vector<QString> texts_;
    QHash<QString, quint32> textIndex_;
};

} // namespace Invoices
