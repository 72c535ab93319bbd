#pragma once
#include "shell/ListWindow.h"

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
};

// Plugs the staff list into the main window's button "btnPersonal".
void RegisterStaffList(frmStart& start);
