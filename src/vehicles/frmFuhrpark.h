#pragma once
#include "shell/ListWindow.h"
#include "shell/panel_box.h"
#include "transactions/fuel_pickers.h"

#include <optional>

class QLineEdit;
class frmStart;

// The vehicle list: the rows of table Fuhrpark, from which vehicles (in the operation mode
// "ATM": accounts) are created, changed and removed, also at the stations. It is also the
// vehicle chooser of the fuelling editors and of the fuelling selection.
class frmFuhrpark : public ListWindow {
    Q_OBJECT
public:
    explicit frmFuhrpark(QWidget* parent = nullptr);

    QString BuildSQL() override;

    void btnNeu_Click();
    void btnEdit_Click();
    // Removes the highlighted vehicle: at the stations first, then its row.
    void btnDelete_Click();
    // Removes every fuelling of the highlighted vehicle (no station involved).
    void btnRemove_Click();
    // The selection (the editor in mode "S"); the list's filter mark follows its result.
    void btnSelekt_Click();
    // Every vehicle again, in Kennzeichen order.
    void btnX_Click();
    // The person assigned to the highlighted vehicle, read-only.
    void btnPersonal_Click();

    // The deadline panel (deadlines true) or the interval panel: the list opened for the
    // vehicles that are due. The boxes come from the settings; the list stays empty until
    // the panel is left.
    void OpenPanel(bool deadlines);
    // "&Weiter" of the panels: both boxes checked, stored and the due vehicles listed.
    void btnTWeiter_Click() { pnlTermine->Weiter(); }
    void btnIWeiter_Click() { pnlIntervalle->Weiter(); }
    // Today's day number for the deadline query; empty: the current date.
    std::optional<int> Today;

    DuePanel* pnlTermine = nullptr;
    DuePanel* pnlIntervalle = nullptr;

    // Removes the vehicle (account) at every active station (F2 or A2, then X7) with the
    // list's status line; true when every active station removed it, or the user went on
    // past one that did not know it.
    bool StationsUpdate(qint32 nr);

    // Nr of the highlighted row; -1 none.
    qint32 HighlightNr = -1;

    QPushButton* btnPersonal = nullptr;   // "&Adresse"
    QPushButton* btnRemove = nullptr;     // "&Tankungen Löschen"

    // The colours of "&Adresse": without an assigned address, and with one.
    static QColor NoAddressColour() { return {64, 64, 128}; }
    static QColor AddressColour() { return {128, 0, 0}; }

protected:
    std::vector<ListColumn> MakeColumns() override;
    void PrintCommand() override;
    QString& SortOrder() override;
    QString AscendingOrder(const QString& field) const override;
    QString DescendingOrder(const QString& field) const override;
    QString UnsortedOrder() const override;
    QString CellText(int row, int column, const QVariant& value) override;
    int DefaultColumnWidth(const QString& caption) const override;
    QList<QPushButton*> CommandButtons() const override;
    QList<QPushButton*> LinkCommandButtons() const override;
    void RowHighlighted() override;
    void EditCommand() override { btnEdit_Click(); }
    void DeleteCommand() override { btnDelete_Click(); }
    void ExportCommand() override;
    void PrepareForPick() override;
    void UseHighlightedRow() override;

private:
    void buildPanels();
};

// Plugs the vehicle list into the main window's buttons "btnFuhrpark", "btnFTermine" and
// "btnFIntervalle".
void RegisterFleetList(frmStart& start);

// The vehicle list as the chooser of a vehicle for the window named opener ("frmTEdit",
// "frmTBEdit", "frmTSelect"): opened modal in pick mode, it hands back what the opener reads.
VehicleListPick PickFromVehicleList(QWidget* parent, const QString& opener);
