#pragma once
#include "shell/RunWindow.h"

#include <QString>
#include <functional>
#include <vector>

class IniWrites;
class QCheckBox;
class QComboBox;
class QPushButton;
class QTableView;
class frmStart;

namespace Reports {
class KeyedColumns;
}
namespace Invoices {
class InvoiceGridModel;
}

// The invoice run: the addresses (rows of Personal) that have fuellings in a period through
// the vehicles assigned to them, in the upper grid, and the fuellings of the current address
// with group and total rows in the lower one. "&Druck" hands every listed address with its
// listed fuellings to the invoice document window through the hand-over file. Opened
// modeless from the main window's "&Rechnungen".
class frmRechnung : public RunWindow {
    Q_OBJECT
public:
    explicit frmRechnung(QWidget* parent = nullptr);
    ~frmRechnung() override;

    // Reads the window's settings and makes the first load.
    void CreateWindowContent();

    // The queries' parts.
    QString SqlMain;
    QString SqlSelect;
    QString SqlSortOrder;
    QString SqlDateRange;
    QString SqlTankMain;
    QString SqlTankSelect;
    QString SqlTankSortOrder;

    void EnableButtons();
    void DisableButtons();
    void CreateSQLFromDate();
    QString BuildSQL();
    QString BuildTankSQL(qint64 Ptr);

    // Grids and their layout.
    void SetPGridHeader();
    void SetTGridHeader();
    void SetGridDefaultWidths();
    void GetPColLayout();
    void GetTColLayout();
    void RecreatePColLayout(bool SetColWidths);
    void RecreateTColLayout(bool SetColWidths);
    // Loads the addresses; MaintainCols keeps the user's column order and widths. False
    // after a failure (reported), which drops the address sort and condition.
    bool LadePTabelle(bool MaintainCols);
    // Loads the fuellings of one address. False after a failure (reported), which drops the
    // fuelling sort and condition.
    bool LadeTTabelle(qint64 Ptr, bool MaintainCols);
    void PFelderLaden();
    void TFelderLaden();
    void FillPSortList();
    void FillTSortList();
    void LoadSelectionValues();
    void SaveSelectionValues(IniWrites& ini);
    // Writes the hand-over file; false after its message.
    bool WriteDocumentData();

    // Handlers.
    void grdPersonal_RowColChange();
    void lstPSortierung_Click();
    void lstTSortierung_Click();
    void chkGliederung_Click();
    void chkSummen_Click();
    void btnSelekt_Click();
    void btnX_Click();
    void btnDruck_Click();
    void btnSpaltenbreiten_Click();
    void btnHelp_Click();

    // Opens the invoice document window after the hand-over file was written.
    std::function<void(QWidget* parent)> OpenDocumentWindow;

    // The window's state.
    QString PSortField;
    QString TSortField;
    short DateInterval = 30;
    std::vector<int> PColSequence, PColWidths;
    std::vector<int> TColSequence, TColWidths;
    int SelectTab = 0;
    int LoadedPRow = -1;     // model row of the address whose fuellings are shown
    double SplitRatio = 0.5;
    bool FirstTLoad = true;
    bool PGridLoading = false;
    bool SetupRunning = false;
    bool HandOverRunning() const { return handOver_; }

    // Controls (the period's and the shared buttons are RunWindow's).
    QWidget* pnlBack = nullptr;
    QWidget* pnlTop = nullptr;
    QWidget* pnlBottom = nullptr;
    QTableView* grdPersonal = nullptr;
    QTableView* grdTankdaten = nullptr;
    QPushButton* btnDruck = nullptr;
    QComboBox* lstPSortierung = nullptr;
    QComboBox* lstTSortierung = nullptr;
    QCheckBox* chkGliederung = nullptr;
    QCheckBox* chkSummen = nullptr;

    Invoices::InvoiceGridModel* addresses() const { return addresses_; }
    Invoices::InvoiceGridModel* fuellings() const { return fuellings_; }
    Reports::KeyedColumns* addressColumns() const { return pColumns_; }
    Reports::KeyedColumns* fuellingColumns() const { return tColumns_; }

    // The panes as the splitter lays them out (twips), for a given ratio.
    void LayoutPanes();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void Reload() override;
    int PeriodDays() const override { return DateInterval; }

private:
    void SetToolsEnabled(bool enabled);
    void FocusGrid();
    void SplitterMove(int y);
    void ApplyStoredAddressLayout();
    void ReadStoredFuellingLayout();
    QStringList TableFields(const QString& table) const;

    Invoices::InvoiceGridModel* addresses_ = nullptr;
    Invoices::InvoiceGridModel* fuellings_ = nullptr;
    Reports::KeyedColumns* pColumns_ = nullptr;
    Reports::KeyedColumns* tColumns_ = nullptr;
    bool splitterDown_ = false;
    bool splitterBusy_ = false;
    bool handOver_ = false;
    bool fuellingsLoaded_ = true;   // the last fuelling load ended without a failure
    bool closePending_ = false;
};

// Plugs the invoice run into the main window's "&Rechnungen".
void RegisterInvoiceRun(frmStart& start);
