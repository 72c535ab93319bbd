#pragma once
#include "shell/ListWindow.h"

#include <QPointer>

class frmLager;

// The delivery list: every delivery of table Lieferungen, or those of the current selection,
// opened from the tank list for one of its tanks. While it is open the tank list is hidden
// with its buttons disabled; closing it brings the tank list back.
class frmLieferungen : public ListWindow {
    Q_OBJECT
public:
    explicit frmLieferungen(QWidget* parent = nullptr);

    // The tank the list was opened for and its grade, -1 for none; handed to the delivery
    // dialog for a new or an edited delivery to preselect the tank.
    qint32 LagerPtr = -1;
    qint32 SortPtr = -1;
    // The tank list that opened this list and comes back when it closes.
    QPointer<frmLager> TankList;

    QString BuildSQL() override;

    void btnNeu_Click();
    void btnEdit_Click();
    void btnDelete_Click();
    void btnSelekt_Click();
    void btnX_Click();
    void btnStatistik_Click();
    // After a save that booked a tank: the tank list shows the tank's new stock and prices.
    void RefreshTankList();

    QPushButton* btnStatistik = nullptr;

protected:
    std::vector<ListColumn> MakeColumns() override;
    void PrintCommand() override;
    QString& SortOrder() override;
    QString AscendingOrder(const QString& field) const override;
    QString DescendingOrder(const QString& field) const override;
    QString UnsortedOrder() const override;
    QString CellText(int row, int column, const QVariant& value) override;
    QColor CellColour(int row, int column, const QVariant& value) override;
    int DefaultColumnWidth(const QString& caption) const override;
    void EditCommand() override;
    void DeleteCommand() override;
    // deliveries are no station's business
    bool NewUsableWhenEmpty() const override { return true; }
    void ExportCommand() override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Opens the delivery dialog in a mode; returns its Continue.
    int RunDeliveryDialog(const QString& mode);
};

// The default width (twips) of the delivery list's column by its index; 1200 for a column
// added to the table beyond the standard fourteen.
int DeliveryDefaultWidth(int column);
// The shown text of a delivery cell: a price with three decimals, everything else as stored.
QString DeliveryCellText(const QString& field, const QVariant& value);

// The tank list's "&Lieferungen": the delivery list for the tank list's current tank, shown
// modeless at its saved place while the tank list hides. Returns the list (it deletes itself
// when it closes).
frmLieferungen* OpenDeliveryList(frmLager& tankList);
