/*
 * Feeds the report's printout straight from the grid model, copying no rows. Either constructor
 * fills the column list once, and each entry's key is what the row calls later hand back to the
 * grid to fetch a cell. Because rows are read live, a model reset during printing would change
 * them underneath, so the view remembers that one has begun.
 */
#include "reports/report_print_view.h"

#include "reports/frmBericht.h"
#include "reports/report_model.h"

ReportGridPrintView::ReportGridPrintView(const frmBericht& report) : grid_(*report.model())
{
    watchReloads();
    const int count = grid_.columnCount();
    for (int position = 0; position < count; ++position) {
        const int key = report.ColumnKeyAt(position);
        // Positions follow the screen, keys the model: with nrColumn() at 12, keys 1 to 11 pass in
        // whatever order they stand.
        if (key <= 0 || key >= grid_.nrColumn())
            continue;
        columns.push_back({grid_.headerText(key), report.ColumnWidthAt(position),
                           (grid_.columnAlignment(key) & Qt::AlignRight) != 0, key});
    }
}

ReportGridPrintView::ReportGridPrintView(const Reports::ReportGridModel& grid, qint32 width) : grid_(grid)
{
    watchReloads();
    for (int key = 1; key < grid_.nrColumn(); ++key)
        columns.push_back({grid_.headerText(key), width, (grid_.columnAlignment(key) & Qt::AlignRight) != 0, key});
}

int ReportGridPrintView::rowCount() const { return grid_.rowCount(); }
QString ReportGridPrintView::marker(int row) const { return grid_.marker(row); }
qint64 ReportGridPrintView::nr(int row) const { return grid_.rowNr(row); }
QString ReportGridPrintView::cellText(int row, int key) const { return grid_.cellText(row, key); }

bool ReportGridPrintView::holdsAmounts() const { return grid_.holdsFigures(); }
jet::ChangeStamp ReportGridPrintView::readStamp() const { return grid_.readStamp(); }

std::optional<FuellingAmounts> ReportGridPrintView::amountsRead(int row) const
{
    const std::optional<Reports::ReportGridModel::FuellingFigures> f = grid_.figuresOf(row);
    if (!f)
        return std::nullopt;
    return FuellingAmounts{f->grade, f->hundredths, Currency::fromRaw(f->units)};
}

// The lambda captures this and was connected without a context object, so Qt would keep calling it
// after the view is gone, as long as the grid lives.
ReportGridPrintView::~ReportGridPrintView() { QObject::disconnect(watch_); }

void ReportGridPrintView::watchReloads()
{
    watch_ = QObject::connect(&grid_, &QAbstractItemModel::modelAboutToBeReset, [this] { reloaded_ = true; });
}
