/*
 * Runs the tank list window on top of ListWindow. CreateWindowContent chooses the query and the
 * starting order and keeps them in Stock::LagerListSql and Stock::LagerListSortOrder, from which
 * BuildSQL joins the statement. Both texts are shared state: the delivery list swaps the query for
 * a moment when it refreshes this window. Handlers that need a row check for a usable one first,
 * then ask the database or hand over to a dialog or another list. The name of the logged-in user
 * decides whether tanks may be added or deleted and grades managed.
 */
#include "stock/frmLager.h"

#include "platform/Prompt.h"
#include "printing/frmLDatei.h"
#include "shell/BusyCursor.h"
#include "shell/frmStart.h"
#include "shell/ini_access.h"
#include "shell/list_rows.h"
#include "shell/row_handover.h"
#include "shell/shell_state.h"
#include "shell/startup.h"
#include "shell/window_utils.h"
#include "stock/frmInhaltsmessung.h"
#include "stock/frmLEdit.h"
#include "stock/frmLieferungen.h"
#include "stock/frmSorten.h"
#include "stock/stock_list.h"
#include "stock/stock_state.h"
#include "printing/frmLDruck.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

frmLager::frmLager(QWidget* parent)
    : ListWindow({QStringLiteral("frmLager"), QStringLiteral("-Lager"), QStringLiteral("Store"),
                  QStringLiteral("Lager"), 4000, /*doubleClickEditsWithoutLink=*/false, /*showsCounter=*/false,
                  /*movableColumns=*/false},
                 Shell::MainDatabase, parent)
{
    btnEdit->setText(QStringLiteral("&Ändern/Zuweisen"));
    // This list offers no selection, so the two inherited buttons for it are hidden, left
    // unconnected and missing from CommandButtons.
    btnSelekt->hide();
    btnX->hide();
    btnSorten = MakeDialogButton(pnlButtons, "btnSorten", QStringLiteral("&Sorten"), QStringLiteral("Sorten verwalten"));
    btnLieferungen = MakeDialogButton(pnlButtons, "btnLieferungen", QStringLiteral("&Lieferungen"),
                                      QStringLiteral("Lieferdatenbank bearbeiten"));
    btnZuordnung = MakeDialogButton(pnlButtons, "btnZuordnung", QStringLiteral("&Zuordnung"),
                                    QStringLiteral("Stationszuordnung anzeigen"));
    btnLevels = MakeDialogButton(pnlButtons, "btnLevels", QStringLiteral("&Tankinhalt"), QStringLiteral("Tankinhalt messen"));
    for (QPushButton* b : {btnSorten, btnLieferungen, btnZuordnung, btnLevels})
        ExtraRow()->addWidget(b);

    connect(btnNeu, &QPushButton::clicked, this, &frmLager::btnNeu_Click);
    connect(btnEdit, &QPushButton::clicked, this, &frmLager::btnEdit_Click);
    connect(btnDelete, &QPushButton::clicked, this, &frmLager::btnDelete_Click);
    connect(btnZuordnung, &QPushButton::clicked, this, &frmLager::btnZuordnung_Click);
    connect(btnSorten, &QPushButton::clicked, this, &frmLager::btnSorten_Click);
    connect(btnLieferungen, &QPushButton::clicked, this, &frmLager::btnLieferungen_Click);
    connect(btnLevels, &QPushButton::clicked, this, &frmLager::btnLevels_Click);

    // the load step: the buttons stay as they are until the content is created
    ApplyGlobalFont(this);
    // The member hides the function of the same name, hence the leading colons. The sensor setting
    // is read once here and reused by EnableButtons, while the station link is asked for again
    // each time.
    LevelSensorsConfigured = ::LevelSensorsConfigured();
    btnLevels->setEnabled(LevelSensorsConfigured && !NoStationLink());
}

void frmLager::CreateWindowContent(bool OnlyBelowMeldestand)
{
    // BuildSQL reads both texts, so they are set before the base class creates the content.
    // Setting the order as well drops a sorting left over from an earlier opening.
    Stock::LagerListSql = OnlyBelowMeldestand ? kLagerReorderSql : kLagerListSql;
    Stock::LagerListSortOrder = kLagerListOrder;
    ListWindow::CreateWindowContent();
}

QString frmLager::BuildSQL() { return Stock::LagerListSql + Stock::LagerListSortOrder; }
std::vector<ListColumn> frmLager::MakeColumns() { return LagerListColumns(); }
// Hands out the shared text itself, not a copy, so an order written through the reference is in
// the next statement BuildSQL returns.
QString& frmLager::SortOrder() { return Stock::LagerListSortOrder; }

QString frmLager::SortField(int column) const
{
    // Called for its check alone, the result is dropped. It has to come before the next line,
    // which indexes the columns without a check of its own.
    ListWindow::SortField(column);   // throws for a column that does not exist
    return LagerSortField(datDaten->columns()[size_t(column)].field);
}

QString frmLager::AscendingOrder(const QString& field) const { return LagerAscending(field); }
QString frmLager::DescendingOrder(const QString& field) const { return LagerDescending(field); }
QString frmLager::UnsortedOrder() const { return kLagerListOrder; }
int frmLager::DefaultColumnWidth(const QString& caption) const { return LagerDefaultWidth(caption); }

QString frmLager::CellText(int row, int column, const QVariant& value)
{
    const ListColumn& col = datDaten->columns()[size_t(column)];
    return col.formatted ? LagerCellText(col.field, value) : ListWindow::CellText(row, column, value);
}

// a locked tank is marked by the word alone
QColor frmLager::CellColour(int, int, const QVariant&) { return {}; }

QList<QPushButton*> frmLager::CommandButtons() const
{
    // DisableButtons walks this list, but EnableButtons names its buttons itself in three groups
    // (3 + 6 + 1, the same ten as here). A new button has to go into both, or it stays disabled
    // after the first DisableButtons.
    return {btnNeu, btnEdit, btnDelete, btnDatei, btnDruck, btnSpaltenbreiten, btnSorten, btnLieferungen, btnZuordnung, btnLevels};
}

bool frmLager::MayChangeTanks() const { return IsAdministratorName(Shell::LoggedInUser); }

void frmLager::EnableButtons()
{
    // Asked afresh on each call, so the buttons follow the user logged in at that moment. Changing
    // a tank stays open to everyone, which is why EditCommand has no check while DeleteCommand has
    // one.
    const bool admin = MayChangeTanks();
    for (QPushButton* b : {btnNeu, btnDelete, btnSorten})
        b->setEnabled(admin);
    for (QPushButton* b : {btnEdit, btnDruck, btnDatei, btnSpaltenbreiten, btnLieferungen, btnZuordnung})
        b->setEnabled(true);
    // a reading needs a sensor and a station link
    btnLevels->setEnabled(LevelSensorsConfigured && !NoStationLink());
}

void frmLager::DisableButtons()
{
    for (QPushButton* b : CommandButtons())
        b->setEnabled(false);
}

void frmLager::EditCommand() { btnEdit_Click(); }

void frmLager::DeleteCommand()
{
    // the key does not go round the rights the button is disabled for
    if (MayChangeTanks())
        btnDelete_Click();
}

void frmLager::btnNeu_Click()
{
    frmLEdit editor(*this, this);
    // Set before RunEditor starts the dialog. The mode letter tells the cases apart: N for a new
    // tank here, E in btnEdit_Click.
    editor.NrOrg = -1;
    RunEditor(editor, QStringLiteral("N"), Shell::RowFieldNames, Shell::RowFieldValues);
}

void frmLager::btnEdit_Click()
{
    if (!UsableRowOrWarn(*this))
        return;
    frmLEdit editor(*this, this);
    editor.NrOrg = -1;
    RunEditor(editor, QStringLiteral("E"), Shell::RowFieldNames, Shell::RowFieldValues);
}

void frmLager::btnDelete_Click()
{
    if (!UsableRowOrWarn(*this))
        return;
    if (!Prompt::askYesNo(QStringLiteral("Wirklich löschen?"))) {
        FocusGrid();
        return;
    }
    try {
        // A reference to the list's own recordset, so the number read next belongs to the current
        // row, the one DeleteCurrent removes further down.
        jet::Recordset& rs = datDaten->recordset();
        const qint32 nr = rs.value(QStringLiteral("Lager.Nr")).toInt();
        // every station counts, active or not: a slot must never point at a missing tank
        if (!StationsUsingTank(Db(), nr).isEmpty()) {
            Warn(QStringLiteral("Dieses Lager ist einer Station zugeordnet und kann daher nicht gelöscht werden"));
            FocusGrid();
            EnableButtons();
            return;
        }
        // Reached after the question was answered with yes and no station was found. The refusals
        // above return earlier, with the row untouched.
        DisableButtons();
        datDaten->DeleteCurrent();
        ShowRowsAfterDelete(true);
    } catch (const std::exception& e) {
        grdDaten->hide();
        Warn(QStringLiteral("Fehler beim Löschen eines Eintrags, Code: ") + ErrorDescription(e));
    }
}

void frmLager::btnZuordnung_Click()
{
    if (!UsableRowOrWarn(*this))
        return;
    try {
        const qint32 nr = datDaten->recordset().value(QStringLiteral("Lager.Nr")).toInt();
        // The same lookup that blocks a delete in btnDelete_Click, so the stations named here are
        // the ones that must let go of the tank before it can be deleted.
        const QStringList stations = StationsUsingTank(Db(), nr);
        if (stations.isEmpty())
            Warn(QStringLiteral("Dieses Lager ist keiner Station zugeordnet"));
        else
            Warn(TankUsageText(stations));
    } catch (const std::exception& e) {
        Warn(QStringLiteral("Fehler beim Zusammenstellen von Daten, Code: ") + ErrorDescription(e));
    }
}

void frmLager::btnSorten_Click()
{
    ShowGradeList(this);
    // Redraws the visible cells after the grade window returns; the query is not run again here.
    grdDaten->viewport()->update();
}

void frmLager::btnLieferungen_Click()
{
    OpenDeliveryList(*this);
}

void frmLager::BuildLevelWindow(frmInhaltsmessung& window)
{
    // Positions are in twips and count down from the template button. With its top at 600 and
    // three sensors the rows land at 1050, 1500 and 1950, and the window becomes 3450 high.
    // Without a sensor no row is loaded and the height is the template's top plus 1500.
    int y = frmInhaltsmessung::TopOf(window.btnReadLevel[0]);
    for (const LevelSensorRow& row : LevelSensorRows()) {
        y += 450;
        window.LoadRow(row.sensor, y, row.caption);
    }
    window.SetHeightTwips(y + 1500);
}

void frmLager::btnLevels_Click()
{
    DisableButtons();
    try {
        // The window lives on the stack, so the call that shows it must not return before it is
        // closed. The rows are built first, as they also set the height.
        frmInhaltsmessung window(this);
        BuildLevelWindow(window);
        CenterAndShowForm(&window, true);
    } catch (const std::exception& e) {
        Warn(QStringLiteral("Fehler beim Laden des Fensters, Code: ") + ErrorDescription(e));
    }
    // Stands behind the try block so that the buttons come back and the grid gets the focus after
    // a failure too.
    EnableButtons();
    FocusGrid();
}

void frmLager::closeEvent(QCloseEvent* event)
{
    ListWindow::closeEvent(event);
}

void RegisterTankList(frmStart& start)
{
    for (const auto& [button, reorder] : {std::pair{QStringLiteral("btnLager"), false},
                                          std::pair{QStringLiteral("btnMeldestand"), true}}) {
        // The factory outlives this loop, so it takes its own copy of the flag. Each call creates
        // a new list: btnLager gets all tanks, btnMeldestand those below their reorder level.
        start.SetWindowFactory(button, [reorder = reorder](frmStart&) -> QWidget* {
            auto* list = new frmLager;
            list->ParentWin = QStringLiteral("frmStart");
            list->CreateWindowContent(reorder);
            return list;
        });
    }
}

void frmLager::ExportCommand()
{
    // The list is passed twice, as the source of the rows and as the dialog's parent window.
    frmLDatei dialog(*this, this);
    OpenListExport(*this, dialog);
}

void frmLager::PrintCommand() { ShowListPrintDialog<frmLDruck>(*this); }
