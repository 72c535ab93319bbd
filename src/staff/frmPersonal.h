#pragma once
#include "shell/ListWindow.h"
#include "shell/panel_box.h"
#include "transactions/fuel_pickers.h"

#include <optional>

class QLineEdit;
class frmStart;

// The staff list: the rows of table Personal, from which staff are created, changed and
// removed (also at the stations).
class frmPersonal : public ListWindow {
    Q_OBJECT
public:
    explicit frmPersonal(QWidget* parent = nullptr);

    QString BuildSQL() override;

    void btnNeu_Click();
    void btnEdit_Click();
    // The selection (the editor in mode "S"); the list's filter mark follows its result.
    void btnSelekt_Click();
    // Every person again, in name order.
    void btnX_Click();

    // The deadline panel: the list opened for the staff with due dates. The boxes come from
    // the settings; the list stays empty until the panel is left.
    void OpenDeadlinePanel() { pnlTermine->Open(); }
    // "&Weiter": both boxes checked, stored and the staff with a Termin1 or Termin2 from
    // "back" days before today up to "ahead" - 1 days after it listed.
    void btnTWeiter_Click() { pnlTermine->Weiter(); }
    // "&Abbrechen": every person, nothing stored.
    void btnTAbbrechen_Click() { pnlTermine->Abbrechen(); }
    // Today's day number for the deadline query; empty: the current date.
    std::optional<int> Today;

    DuePanel* pnlTermine = nullptr;

    // Removes the current person: at the stations first (not in ATM mode), then its
    // vehicles lose it and the row goes.
    void btnDelete_Click();

    // Removes the person at every active station (DeleteStaff, then X7) with the list's
    // status line; true when every active station removed it, or the user went on past one
    // that did not know it.
    bool StationsUpdate(qint32 nr);

    // Nr of the highlighted row; -1 none.
    qint32 CurrentNr = -1;

protected:
    std::vector<ListColumn> MakeColumns() override;
    void PrintCommand() override;
    QString& SortOrder() override;
    QString AscendingOrder(const QString& field) const override;
    QString DescendingOrder(const QString& field) const override;
    QString UnsortedOrder() const override;
    QString CellText(int row, int column, const QVariant& value) override;
    int DefaultColumnWidth(const QString& caption) const override;
    QList<QPushButton*> LinkCommandButtons() const override;
    void RowHighlighted() override;
    void EditCommand() override { btnEdit_Click(); }
    void DeleteCommand() override { btnDelete_Click(); }
    void ExportCommand() override;
    void PrepareForPick() override;
    void UseHighlightedRow() override;

private:
    void buildDeadlinePanel();
};

// Plugs the staff list into the main window's buttons "btnPersonal" and "btnPTermine".
void RegisterStaffList(frmStart& start);

// The staff list as the chooser of a person for the window named opener ("frmTEdit",
// "frmTSelect"): opened modal in pick mode, it hands back what the opener reads.
StaffListPick PickFromStaffList(QWidget* parent, const QString& opener);
