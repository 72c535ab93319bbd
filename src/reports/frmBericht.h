#pragma once
#include "shell/RunWindow.h"

#include <QString>
#include <QStringList>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class frmStart;

namespace Reports {
class KeyedColumns;
class ReportGridModel;
class ReportRowsFilter;
}

// The fuel report: the fuellings of a date range, grouped and sub-grouped with sum rows,
// narrowed by a selection, in a column layout that survives closing, with named presets.
// Opened modeless from the main window's "&Berichte".
class frmBericht : public RunWindow {
    Q_OBJECT
public:
    explicit frmBericht(QWidget* parent = nullptr);
    ~frmBericht() override;

    // Reads the window's settings and makes the first load.
    void CreateWindowContent();

    // The query's parts.
    QString LayoutOrder;
    QString SubLayoutOrder;
    QString SqlMain;
    QString SqlDateRange;
    QString SqlSelect;
    QString SqlSortOrder;

    // Query and load.
    void CreateSQLFromDate();
    QString BuildSQL();
    // Runs the query and rebuilds the grid; MaintainCols keeps the user's column order and
    // widths. False after a failure (reported), which drops grouping and selection.
    bool LadeTabelle(bool MaintainCols);
    void EnableButtons();
    void DisableButtons();

    // Fields and layout.
    void FelderLaden();
    void SetGridDefaultWidths();
    // The width in twips a column starts at: its default grown with the grid's font, at least
    // its caption's.
    int DefaultWidthOf(int key) const;
    void GetColLayout();
    void RecreateColLayout(bool SetColWidths);
    void FillLayoutLists();
    bool SaveSelectionValues();   // false when the settings file could not be written
    void LoadSelectionValues();
    // The width list (positions 1..last) and the key list (positions 0..last) of the grid now.
    QString WidthListNow() const;
    QString KeyListNow() const;
    // The width in twips at a display position, and the column key standing there.
    int ColumnWidthAt(int position) const;
    int ColumnKeyAt(int position) const;
    void SetColumnWidthAt(int position, int twips);

    // Presets.
    QString ReportPresetNow() const;
    // Applies a preset value; a value that cannot be read changes nothing and is reported.
    bool ApplyReportPreset(const QString& value);

    // Handlers.
    void lstGliederung_Click();
    void lstSubGliederung_Click();
    void chkSummen_Click();
    void ShowGroupingColumns();
    void btnSelekt_Click();
    void btnX_Click();
    void btnSpaltenbreiten_Click();
    void btnDruck_Click();
    void btnDatei_Click();
    void btnPresetS_Click();
    void btnPresetL_Click();
    void btnHelp_Click();

    // The window's state.
    QStringList ShownFields;
    bool GroupMarker = false;
    std::vector<int> ColSequence;
    std::vector<int> ColWidths;
    bool LayoutLoading = false;
    short IntervalDays = 30;
    QString ActualPresetName;
    bool Loading() const { return loading_ > 0; }

    // Controls (the period's and the shared buttons are RunWindow's).
    QTableView* grdDaten = nullptr;
    QComboBox* lstGliederung = nullptr;
    QComboBox* lstSubGliederung = nullptr;
    QPushButton* btnDatei = nullptr;
    QPushButton* btnDruck = nullptr;
    QPushButton* btnPresetL = nullptr;
    QPushButton* btnPresetS = nullptr;
    QCheckBox* chkSummen = nullptr;
    QLabel* lblRecords = nullptr;

    Reports::ReportGridModel* model() const { return model_; }
    Reports::ReportRowsFilter* rows() const { return rows_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void Reload() override;
    int PeriodDays() const override { return IntervalDays; }

private:
    void SetToolsEnabled(bool enabled);
    void LoadKeepingLayout();
    void FocusGrid();
    void RunWhenIdle(void (frmBericht::*handler)());
    void LoadFinished();
    QStringList TableFields() const;

    Reports::ReportGridModel* model_ = nullptr;
    Reports::ReportRowsFilter* rows_ = nullptr;
    int loading_ = 0;              // a load or a layout restore runs (nested count)
    Reports::KeyedColumns* columns_ = nullptr;   // keys, widths and the fixed ends of the grid
    bool closePending_ = false;
    void (frmBericht::*pending_)() = nullptr;
};

// Plugs the report into the main window's "&Berichte".
void RegisterFuelReport(frmStart& start);
