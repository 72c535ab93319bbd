/*
 * Writes the report window's grid to a text file. RunExport passes the name and separator to
 * CreateExportFile, which gathers the column keys in shown order and lets WriteReportGrid hand the
 * cells to the export writer one by one. The grid is read from the report's model at that moment;
 * no copy is made.
 */
#include "reports/frmBDatei.h"

#include "platform/Prompt.h"
#include "printing/export_file.h"
#include "reports/frmBericht.h"
#include "reports/report_model.h"
#include "shell/BusyCursor.h"
#include "shell/ini_access.h"

#include <QComboBox>

namespace {
constexpr int kHelpContext = 11100;
}

frmBDatei::frmBDatei(frmBericht& report, QWidget* parent)
    : ExportDialog({QStringLiteral("frmBDatei"), QStringLiteral("B"), kHelpContext}, parent), report_(report)
{
    RestoreSeparator(ReadIniValue(QStringLiteral("Quorvel"), FileContentKey(), QString()));
}

void frmBDatei::RunExport(const QString& fileName, const QString& separator)
{
    CreateExportFile(fileName, separator);
}

void frmBDatei::CreateExportFile(const QString& fileName, const QString& separator)
{
    const Reports::ReportGridModel& grid = *report_.model();
    // the header row alone: a load that found no fuelling
    if (grid.rowCount() == 0) {
        // Returns before WriteExportFile is reached, so an empty grid leaves the target file
        // untouched.
        Prompt::message(kNoExportRows, Prompt::Icon::Warning);
        return;
    }
    // Maps shown place to model key, so a column the user has moved is exported where it stands on
    // the screen.
    std::vector<int> keys;
    for (int position = 0; position < grid.columnCount(); ++position)
        keys.push_back(report_.ColumnKeyAt(position));
    BusyCursor busy;
    const ExportResult result = WriteExportFile(fileName, separator, [&](ExportLines& lines) {
        WriteReportGrid(grid, keys, lines);
    });
    // Ends the busy cursor before the outcome is reported, not at the end of the scope.
    busy.done();
    ReportExportResult(result);
}

void WriteReportGrid(const Reports::ReportGridModel& grid, const std::vector<int>& keysByPosition, ExportLines& lines)
{
    // The marker text depends on the place, not on the key: whatever column is shown first gets
    // "%ZT" instead of its caption.
    for (size_t position = 0; position < keysByPosition.size(); ++position)
        lines.field(position == 0 ? QStringLiteral("%ZT") : grid.headerText(keysByPosition[position]));
    lines.endLine();
    for (int row = 0; row < grid.rowCount(); ++row) {
        for (int key : keysByPosition)
            lines.field(grid.cellText(row, key));
        lines.endLine();
    }
}
