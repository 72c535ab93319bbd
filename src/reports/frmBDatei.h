#pragma once
#include "printing/ExportDialog.h"

#include <vector>

class ExportLines;
class frmBericht;
namespace Reports { class ReportGridModel; }

// The report's export dialog: writes the report grid as it stands, cell by cell: the header
// row (its first cell "%ZT"), every data and sum row (also those "Nur Summen" hides), every
// column in its shown place, the marker and the hidden Nr column included.
class frmBDatei : public ExportDialog {
    Q_OBJECT
public:
    explicit frmBDatei(frmBericht& report, QWidget* parent = nullptr);

    // Writes the file from the report's grid and reports how it went.
    void CreateExportFile(const QString& fileName, const QString& separator);

protected:
    void RunExport(const QString& fileName, const QString& separator) override;

private:
    frmBericht& report_;
};

// The lines of a report grid: the header row, then every row of the grid; per line the cells
// of the columns in the order `keysByPosition` gives (the column key at each shown place).
void WriteReportGrid(const Reports::ReportGridModel& grid, const std::vector<int>& keysByPosition, ExportLines& lines);
