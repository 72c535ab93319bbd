/*
 * Runs the delivery list window and its tie to the tank list. OpenDeliveryList creates it for the
 * current tank, loads it and hides the tank list; closeEvent brings the tank list back. The query
 * and its order live in Stock::DeliveryListSql and Stock::DeliveryListSortOrder, which the
 * constructor and btnX_Click reset and BuildSQL joins. New, edit and selection share one dialog
 * through RunDeliveryDialog. RefreshTankList reloads the hidden tank list without changing which
 * tanks it shows.
 */
#include "stock/frmLieferungen.h"

#include "platform/Prompt.h"
#include "printing/frmIDatei.h"
#include "shell/conversions.h"
#include "shell/ini_access.h"
#include "shell/list_model.h"
#include "shell/list_rows.h"
#include "shell/row_handover.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"
#include "stock/delivery_store.h"
#include "stock/frmIEdit.h"
#include "stock/frmLStatistik.h"
#include "stock/frmLager.h"
#include "stock/stock_state.h"
#include "printing/frmIDruck.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QFrame>
#include <QPushButton>
#include <QTableView>
#include <iterator>

namespace {
// Ordered by the column's position in the list, not by field name. A field inserted in the middle
// of the table shifts the widths of those after it.
constexpr int kDefaultWidths[] = {650, 1100, 2000, 1500, 900, 1500, 1500, 1200, 1200, 2000, 1000, 900, 900, 2000};
} // namespace

int DeliveryDefaultWidth(int column)
{
    // Column 4 gets 900. Column 14, the first beyond the table, and the -1 DefaultColumnWidth
    // passes for an unknown caption both get 1200.
    if (column >= 0 && column < int(std::size(kDefaultWidths)))
        return kDefaultWidths[column];
    return 1200;
}

QString DeliveryCellText(const QString& field, const QVariant& value)
{
    if (field == QLatin1String("Preis") && !value.isNull() && value.isValid())
        return FormatNumber(value.toDouble(), QStringLiteral("0.000"));
    return StandardText(value);
}

frmLieferungen::frmLieferungen(QWidget* parent)
    : ListWindow({QStringLiteral("frmLieferungen"), QStringLiteral("-Lieferungen"), QStringLiteral("Supply"),
                  QStringLiteral("Lieferungen"), 5000},
                 Shell::MainDatabase, parent)
{
    // beside "&Druck"; it is never disabled, also while the list loads
    btnStatistik = MakeDialogButton(pnlButtons, "btnStatistik", QStringLiteral("&Statistik"),
                                    QStringLiteral("Einträge drucken"));
    // The first item of the panel's layout is expected to be the button row. If it is not a box
    // layout the cast gives null and the button is not inserted there.
    if (auto* row = qobject_cast<QBoxLayout*>(pnlButtons->layout()->itemAt(0)->layout()))
        row->insertWidget(row->indexOf(btnDruck) + 1, btnStatistik);

    connect(btnNeu, &QPushButton::clicked, this, &frmLieferungen::btnNeu_Click);
    connect(btnEdit, &QPushButton::clicked, this, &frmLieferungen::btnEdit_Click);
    connect(btnDelete, &QPushButton::clicked, this, &frmLieferungen::btnDelete_Click);
    connect(btnSelekt, &QPushButton::clicked, this, &frmLieferungen::btnSelekt_Click);
    connect(btnX, &QPushButton::clicked, this, &frmLieferungen::btnX_Click);
    connect(btnStatistik, &QPushButton::clicked, this, &frmLieferungen::btnStatistik_Click);

    // the window's creation: every opening starts from all deliveries by date
    ApplyGlobalFont(this);
    // Both texts outlive the window, so without this reset a selection or sorting from the last
    // opening would come back.
    Stock::DeliveryListSql = kDeliveryListSql;
    Stock::DeliveryListSortOrder = kDeliveryListOrder;
}

QString frmLieferungen::BuildSQL() { return Stock::DeliveryListSql + Stock::DeliveryListSortOrder; }

std::vector<ListColumn> frmLieferungen::MakeColumns()
{
    std::vector<ListColumn> columns;
    // The columns come from the table definition at run time, so a field added to the table shows
    // up without a change here. Names starting with # are left out and do not count towards the
    // positions used for the default widths.
    for (const jet::FieldDef& f : Db().tableDef(QStringLiteral("Lieferungen")).fields) {
        if (f.name.startsWith(QLatin1Char('#')))
            continue;
        ListColumn c{f.name, f.name};
        // The formatted mark sends the cell through DeliveryCellText. Only the price gets a number
        // format there; the quantity gains the right alignment and its standard text.
        if (f.name == QLatin1String("Menge") || f.name == QLatin1String("Preis")) {
            c.rightAligned = true;
            c.formatted = true;
        }
        columns.push_back(c);
    }
    return columns;
}

QString& frmLieferungen::SortOrder() { return Stock::DeliveryListSortOrder; }

// the date always breaks ties, also after itself
QString frmLieferungen::AscendingOrder(const QString& field) const
{
    // The blanks at both ends matter because BuildSQL appends this text directly to the query.
    // Sorting by Sorte gives " ORDER BY Sorte, Datum ".
    return QStringLiteral(" ORDER BY ") + field + QStringLiteral(", Datum ");
}

QString frmLieferungen::DescendingOrder(const QString& field) const
{
    // The date turns round together with the field, so within equal values the latest delivery
    // comes first.
    return QStringLiteral(" ORDER BY ") + field + QStringLiteral(" DESC, Datum DESC ");
}

QString frmLieferungen::UnsortedOrder() const { return kDeliveryListOrder; }

QString frmLieferungen::CellText(int row, int column, const QVariant& value)
{
    const ListColumn& col = datDaten->columns()[size_t(column)];
    return col.formatted ? DeliveryCellText(col.field, value) : ListWindow::CellText(row, column, value);
}

// no column of a delivery is shown in colour
QColor frmLieferungen::CellColour(int, int, const QVariant&) { return {}; }

int frmLieferungen::DefaultColumnWidth(const QString& caption) const
{
    const auto& columns = datDaten->columns();
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].caption == caption)
            return DeliveryDefaultWidth(int(i));
    return DeliveryDefaultWidth(-1);
}

void frmLieferungen::EditCommand() { btnEdit_Click(); }
void frmLieferungen::DeleteCommand() { btnDelete_Click(); }

int frmLieferungen::RunDeliveryDialog(const QString& mode)
{
    frmIEdit dialog(*this, this);
    // Only a new or edited delivery gets the tank and grade this list was opened for. A selection
    // (S) starts without them, as it is not tied to one tank.
    if (mode != QLatin1String("S")) {
        dialog.LagerPtr = LagerPtr;
        dialog.SortPtr = SortPtr;
    }
    return RunEditor(dialog, mode, Shell::RowFieldNames, Shell::RowFieldValues);
}

void frmLieferungen::btnNeu_Click()
{
    RunDeliveryDialog(QStringLiteral("N"));
    // The dialog's result is not looked at: the count is read from the recordset, so it is right
    // after a cancel as well.
    if (datDaten->hasRecordset())
        lblRecords->setText(QString::number(datDaten->recordset().RecordCount()));
}

void frmLieferungen::btnEdit_Click()
{
    if (UsableRowOrWarn(*this))
        RunDeliveryDialog(QStringLiteral("E"));
}

void frmLieferungen::btnSelekt_Click() { RunDeliveryDialog(QStringLiteral("S")); }

void frmLieferungen::btnX_Click()
{
    // Query and order are put back before the reload, since BuildSQL takes its statement from
    // them.
    Stock::DeliveryListSql = kDeliveryListSql;
    Stock::DeliveryListSortOrder = kDeliveryListOrder;
    ReloadInOwnOrder(QStringLiteral("Datum"));
}

void frmLieferungen::btnDelete_Click()
{
    if (!ConfirmDelete())
        return;
    try {
        DisableButtons();
        // the row alone: the tank keeps the stock, value and price the delivery gave it
        datDaten->DeleteCurrent();
        ShowRowsAfterDelete(true);
    } catch (const std::exception& e) {
        grdDaten->hide();
        ReportError(QStringLiteral("Löschen eines Eintrags"), e);
    }
}

void frmLieferungen::btnStatistik_Click()
{
    // The inner block destroys the statistics window before the buttons return and the grid takes
    // the focus.
    DisableButtons();
    {
        frmLStatistik window(this);
        CenterAndShowForm(&window, true);
    }
    EnableButtons();
    FocusGrid();
}

void frmLieferungen::RefreshTankList()
{
    // TankList is a QPointer and turns null when the tank list is destroyed. Without a recordset
    // there are no rows to refresh.
    if (!TankList || !TankList->datDaten->hasRecordset())
        return;
    // the tank list's rows are a snapshot: reloaded, on the tank it stood on
    QVariant nr;
    // Stays invalid for an empty list, and the search after the reload is then skipped.
    if (TankList->datDaten->recordCount() >= 1)
        nr = TankList->datDaten->recordset().value(QStringLiteral("Lager.Nr"));
    // The list keeps its rows for as long as it is open, even a tank the delivery lifted
    // above its reorder level: the rows shown are read again, not the list's condition.
    jet::Recordset& shown = TankList->datDaten->recordset();
    // A missing field gives a negative index, and the loop then collects nothing.
    const int column = shown.fieldIndex(QStringLiteral("Lager.Nr"));
    QStringList nrs;
    for (int row = 0, rows = shown.RecordCount(); column >= 0 && row < rows; ++row)
        nrs << QString::number(shown.valueAt(row, column).toLongLong());
    const QString listSql = Stock::LagerListSql;
    // BuildSQL of the tank list reads this shared text, so it is replaced for the one load and put
    // back right after. With tanks 3 and 7 shown the condition becomes WHERE Lager.Nr IN (3,7);
    // with none it is IN (NULL), which matches no row. The unrestricted list is loaded as it is.
    if (listSql != kLagerListSql)
        Stock::LagerListSql = kLagerListSql + QStringLiteral("WHERE Lager.Nr IN (%1)")
                                                  .arg(nrs.isEmpty() ? QStringLiteral("NULL") : nrs.join(QLatin1Char(',')));
    const short loaded = TankList->LadeTabelle(0);
    Stock::LagerListSql = listSql;
    if (loaded == 1 && nr.isValid()) {
        // Fetched again after the load instead of using the reference from before it. If the tank
        // is gone, FindFirst fails and no row is highlighted.
        jet::Recordset& rs = TankList->datDaten->recordset();
        const qint64 want = nr.toLongLong();
        if (rs.FindFirst([want](const jet::Recordset& r) { return r.value(QStringLiteral("Lager.Nr")).toLongLong() == want; }))
            TankList->HiliteGrid();
    }
    // the tank list stays as the delivery list left it: hidden, its buttons disabled
    TankList->DisableButtons();
}

void frmLieferungen::closeEvent(QCloseEvent* event)
{
    ListWindow::closeEvent(event);
    // Undoes what OpenDeliveryList did to the tank list. The pending events are handled between
    // show and FocusGrid so that the window is up before its grid is given the focus.
    if (TankList) {
        TankList->EnableButtons();
        TankList->show();
        QApplication::processEvents();
        TankList->FocusGrid();
    }
}

frmLieferungen* OpenDeliveryList(frmLager& tankList)
{
    tankList.DisableButtons();
    auto* list = new frmLieferungen(&tankList);
    // The list has the tank list as its parent but must be a window of its own: drawn inside the
    // tank list it would vanish when that is hidden. As it deletes itself on closing, the returned
    // pointer is valid only until then.
    list->setWindowFlag(Qt::Window);
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->TankList = &tankList;
    if (tankList.datDaten->hasRecordset() && tankList.datDaten->recordCount() >= 1) {
        const jet::Recordset& rs = tankList.datDaten->recordset();
        // A null field, like an empty tank list, leaves the target at -1, which stands for none.
        for (const auto& [field, target] : {std::pair{QStringLiteral("Lager.Nr"), &list->LagerPtr},
                                            std::pair{QStringLiteral("Sorte"), &list->SortPtr}})
            if (!rs.isNull(field))
                *target = rs.value(field).toInt();
    }
    list->CreateWindowContent();
    tankList.hide();
    ShowFormAtSavedPosition(list, QStringLiteral("Lieferungen"), false);
    return list;
}

void frmLieferungen::ExportCommand()
{
    frmIDatei dialog(*this, this);
    OpenListExport(*this, dialog);
}

void frmLieferungen::PrintCommand() { ShowListPrintDialog<frmIDruck>(*this); }
