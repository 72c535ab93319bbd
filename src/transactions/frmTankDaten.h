#pragma once
#include "shell/ListWindow.h"

#include <functional>

class QLabel;
class QLineEdit;
class frmStart;

// The list of the fuellings: the rows of Tankdaten within a date range, narrowed by the
// selection or a link to the staff or vehicle list, with the editors, the delete, the print
// and the export of the list.
class frmTankDaten : public ListWindow {
    Q_OBJECT
public:
    explicit frmTankDaten(QWidget* parent = nullptr);

    void EnableButtons() override;
    void DisableButtons() override;
    // Rebuilds the date condition from the date boxes.
    void CreateSQLFromDate();
    // The complete query of the list.
    QString BuildSQL() override;

    // Button handlers.
    void btnNeu_Click();
    // Shows the fuelling saved by the editor: reloads the rows and highlights it.
    void ShowSavedFuelling(qint32 nr);
    void btnEdit_Click();
    void btnDelete_Click();
    void btnSelekt_Click();
    void btnX_Click();
    void btnDruck_Click();
    void btnDatei_Click();
    void btnDateInc_Click();
    // A date button: what it does to the date boxes, then the reload.
    void DateButton_Click(QPushButton* button);
    // A date box lost the focus.
    void DateBox_LostFocus(QLineEdit* box);

    // Fills RowFieldNames and RowFieldValues from the current row (for the editor).
    void HandOverCurrentRow();

    short IntervalDays = 30;
    bool DateReloadBusy = false;
    bool DeleteInProgress = false;

    QLabel* Label1 = nullptr;
    QLineEdit* txtVon = nullptr;
    QPushButton* btnVonExec = nullptr;
    QPushButton* btnVonNow = nullptr;
    QPushButton* btnVonX = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtBis = nullptr;
    QPushButton* btnBisExec = nullptr;
    QPushButton* btnBisNow = nullptr;
    QPushButton* btnBisX = nullptr;
    QPushButton* btnDateInc = nullptr;

protected:
    std::vector<ListColumn> MakeColumns() override;
    QString& SortOrder() override;
    QString SortField(int column) const override;
    QString AscendingOrder(const QString& field) const override;
    QString DescendingOrder(const QString& field) const override;
    QString UnsortedOrder() const override;
    QString CellText(int row, int column, const QVariant& value) override;
    int DefaultColumnWidth(const QString& caption) const override;
    QString TypicalCellText(const ListColumn& column) const override;
    QStringList StoredLayoutCaptions(int storedCount) const override;
    QList<QPushButton*> CommandButtons() const override;
    void EditCommand() override { btnEdit_Click(); }
    void DeleteCommand() override { btnDelete_Click(); }
    void ExportCommand() override;
    void LoadFinished(short result) override;
    void PrintCommand() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* MakeDateButton(const char* name, const QString& caption, const QString& tip);
    void OpenFuelEditor(const QString& mode);
    bool unboundErrorShown_ = false;
};

// The print dialog of the fuelling list, opened over the list in the lists' frame. It sits
// above this folder: the program's wiring plugs it in here; without it "&Druck" opens nothing.
using ListPrintDialogOpener = std::function<void(ListWindow& list)>;
namespace Transactions {
extern ListPrintDialogOpener OpenPrintDialog;
}

// Plugs the fuelling list into the main window's button "btnTankdaten".
void RegisterFuellingList(frmStart& start);

namespace Transactions {
// The list's "&Datei": its export dialog, which sits above this folder; the program's wiring
// plugs it in here. Without it the button opens nothing.
extern std::function<void(frmTankDaten& list)> OpenFuellingExport;
}
