/*
 * Shows the vehicle rows in a list window and connects its buttons to the editor, the deletion at
 * the stations and in the table, the removal of fuellings, export and print. What the list shows
 * is kept outside the window, in the Vehicles state: one string for the statement and one for the
 * order, joined by BuildSQL. Moving the highlight publishes the current row's number and plate
 * there and in the Shell state, and a caller that opened the list as a chooser reads them after it
 * has closed. The constructor resets the statement, the order and the pick, so a new window starts
 * unfiltered.
 */
#include "vehicles/frmFuhrpark.h"

#include "platform/Prompt.h"
#include "printing/frmFDatei.h"
#include "shell/list_rows.h"
#include "shell/BusyCursor.h"
#include "shell/frmStart.h"
#include "shell/row_handover.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"
#include "shell/label_progress.h"
#include "vehicles/frmFEdit.h"
#include "vehicles/vehicle_list.h"
#include "vehicles/vehicle_stations.h"
#include "vehicles/vehicles_state.h"
#include "printing/frmFDruck.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>

frmFuhrpark::frmFuhrpark(QWidget* parent)
    : ListWindow({QStringLiteral("frmFuhrpark"), QStringLiteral("-Fuhrpark"), QStringLiteral("Fleet"),
                  QStringLiteral("Fuhrpark"), 2000, /*doubleClickEditsWithoutLink=*/false},
                 Shell::MainDatabase, parent)
{
    // PickFromVehicleList keeps the list on the stack, and Qt must not delete such an object when
    // it closes.
    setAttribute(Qt::WA_DeleteOnClose, false);
    btnPersonal = MakeDialogButton(pnlButtons, "btnPersonal", QStringLiteral("&Adresse"),
                                   QStringLiteral("Adresszuordnung einsehen"));
    btnRemove = MakeDialogButton(pnlButtons, "btnRemove", QStringLiteral("&Tankungen Löschen"),
                                 QStringLiteral("Tankungen zu diesem Fahrzeug löschen"));
    ExtraRow()->addWidget(btnPersonal);
    ExtraRow()->addWidget(btnRemove);
    SetTextColour(btnPersonal, NoAddressColour());

    connect(btnNeu, &QPushButton::clicked, this, &frmFuhrpark::btnNeu_Click);
    connect(btnEdit, &QPushButton::clicked, this, &frmFuhrpark::btnEdit_Click);
    connect(btnDelete, &QPushButton::clicked, this, &frmFuhrpark::btnDelete_Click);
    connect(btnRemove, &QPushButton::clicked, this, &frmFuhrpark::btnRemove_Click);
    connect(btnSelekt, &QPushButton::clicked, this, &frmFuhrpark::btnSelekt_Click);
    connect(btnX, &QPushButton::clicked, this, &frmFuhrpark::btnX_Click);
    connect(btnPersonal, &QPushButton::clicked, this, &frmFuhrpark::btnPersonal_Click);
    buildPanels();

    // the window's load step: a selection does not outlive the window
    ApplyGlobalFont(this);
    Vehicles::FuhrparkListSql = kFuhrparkListSql;
    Vehicles::FuhrparkListSortOrder = kFuhrparkListOrder;
    // The pick starts at -1, which is what a chooser's caller gets as long as UseHighlightedRow
    // has not run.
    Vehicles::PickedFahrzeugNr = -1;
    HighlightNr = -1;
}

// Keeping the order apart from the statement lets either one change without the other: sorting
// keeps the filter, and a new selection keeps the order.
QString frmFuhrpark::BuildSQL() { return Vehicles::FuhrparkListSql + Vehicles::FuhrparkListSortOrder; }

std::vector<ListColumn> frmFuhrpark::MakeColumns()
{
    return FuhrparkListColumns(Db().tableDef(QStringLiteral("Fuhrpark")), Shell::IsAtm());
}

// Returns a reference to the shared string, so an order written through it is the one the next
// BuildSQL uses.
QString& frmFuhrpark::SortOrder() { return Vehicles::FuhrparkListSortOrder; }
QString frmFuhrpark::AscendingOrder(const QString& field) const { return FuhrparkAscending(field); }
QString frmFuhrpark::DescendingOrder(const QString& field) const { return FuhrparkDescending(field); }
QString frmFuhrpark::UnsortedOrder() const { return kFuhrparkListOrder; }
int frmFuhrpark::DefaultColumnWidth(const QString& caption) const { return FuhrparkDefaultWidth(caption); }

QString frmFuhrpark::CellText(int row, int column, const QVariant& value)
{
    const ListColumn& col = datDaten->columns()[size_t(column)];
    // Only columns marked as formatted take the vehicle list's own text; the rest fall back to the
    // base class.
    return col.formatted ? FuhrparkCellText(col.field, value) : ListWindow::CellText(row, column, value);
}

QList<QPushButton*> frmFuhrpark::CommandButtons() const
{
    return ListWindow::CommandButtons() << btnPersonal << btnRemove;
}

QList<QPushButton*> frmFuhrpark::LinkCommandButtons() const { return {btnNeu, btnEdit, btnDelete}; }

// Keeps the numbers of the current row in step with the highlight. With no recordset or no rows
// both become -1. The colour of the address button shows whether "#PPtr" holds a person, so it can
// be seen without opening the address.
void frmFuhrpark::RowHighlighted()
{
    if (!datDaten->hasRecordset() || datDaten->recordCount() < 1) {
        HighlightNr = -1;
        Shell::SelectFuhrparkNr = -1;
        return;
    }
    const jet::Recordset& rs = datDaten->recordset();
    HighlightNr = rs.value(QStringLiteral("Nr")).toInt();
    Shell::SelectFuhrparkNr = HighlightNr;
    const QVariant plate = rs.value(QStringLiteral("Kennzeichen"));
    Vehicles::PickedFahrzeugName = plate.isNull() ? QString() : plate.toString();
    const QVariant person = rs.value(QStringLiteral("#PPtr"));
    SetTextColour(btnPersonal, person.isNull() ? NoAddressColour() : AddressColour());
}

void frmFuhrpark::PrepareForPick()
{
    pnlTermine->hide();
    pnlIntervalle->hide();
}

// Shell::SelectFuhrparkNr follows every highlighted row, whereas PickedFahrzeugNr is set only
// here, when the row is really taken.
void frmFuhrpark::UseHighlightedRow() { Vehicles::PickedFahrzeugNr = HighlightNr; }

void frmFuhrpark::btnNeu_Click()
{
    frmFEdit editor(*this, this);
    RunEditor(editor, QStringLiteral("N"), Shell::RowFieldNames, Shell::RowFieldValues);
    lblRecords->setText(QString::number(datDaten->recordCount()));
}

void frmFuhrpark::btnEdit_Click()
{
    if (!UsableRowOrWarn(*this))
        return;
    frmFEdit editor(*this, this);
    RunEditor(editor, QStringLiteral("E"), Shell::RowFieldNames, Shell::RowFieldValues);
}

// Passes the two halves of the deletion as callbacks, the stations' part and the row's part. The
// second ignores the number because DeleteCurrent works on the row the list stands on.
void frmFuhrpark::btnDelete_Click()
{
    DeleteHighlightedRow([this](qint32 nr) { return StationsUpdate(nr); },
                         [this](qint32) { datDaten->DeleteCurrent(); });
}

bool frmFuhrpark::StationsUpdate(qint32 nr)
{
    // a vehicle the stations cannot know under an ID8 of its own is not sent for: its ID8
    // would name another vehicle there; its row may go
    if (!VehicleNrSendable(nr))
        return true;
    // The progress object writes to the list's message label and must live until the call below
    // returns.
    LabelLinkProgress status(lblMessage);
    return DeleteVehicleAtStations(nr, Shell::IsAtm(), &status);
}

void frmFuhrpark::btnRemove_Click()
{
    if (!UsableRowOrWarn(*this))
        return;
    try {
        if (Prompt::askYesNo(QStringLiteral("Tankungen zu diesem Fahrzeug löschen?"))) {
            // The number is read after the question has been answered with yes, from the row that
            // is current then.
            const qint32 nr = datDaten->recordset().value(QStringLiteral("Nr")).toInt();
            DisableButtons();
            // Bound to the inner block, so it is gone before the handler below shows its message.
            BusyCursor busy;
            DeleteVehicleFuellings(Db(), nr);
        }
    } catch (const std::exception& e) {
        Prompt::message(QStringLiteral("Fehler beim Löschen der Tankdaten, Code: ") + ErrorDescription(e),
                        Prompt::Icon::Warning);
    }
    // Reached after a yes, a no and a failure alike, so the buttons cannot stay disabled.
    EnableButtons();
    FocusGrid();
}

VehicleListPick PickFromVehicleList(QWidget* /*parent*/, const QString& opener)
{
    frmFuhrpark list;
    // the list leaves its pick behind in the vehicle state; it is read once the list has closed
    list.ShowAsChooser({opener, /*useTip=*/true, ListWindow::PickToolbar::Unchanged, std::nullopt});
    // Two numbers are handed back: first the vehicle taken, or -1, then the one last highlighted,
    // which can be set even when nothing was taken. The statement goes along, so the opener also
    // gets the filter in force.
    return {Vehicles::PickedFahrzeugNr, Vehicles::PickedFahrzeugName, Shell::SelectFuhrparkNr,
            Vehicles::FuhrparkListSql};
}

void RegisterFleetList(frmStart& start)
{
    start.SetWindowFactory(QStringLiteral("btnFuhrpark"), [](frmStart&) -> QWidget* {
        auto* list = new frmFuhrpark;
        list->ParentWin = QStringLiteral("frmStart");
        list->CreateWindowContent();
        return list;
    });
    // One pass per panel: true registers the deadline button, false the interval button. The flag
    // is captured by value because the factory runs long after the loop variable is gone. These
    // windows start through OpenPanel instead of CreateWindowContent.
    for (const bool deadlines : {true, false})
        start.SetWindowFactory(deadlines ? QStringLiteral("btnFTermine") : QStringLiteral("btnFIntervalle"),
                               [deadlines](frmStart&) -> QWidget* {
                                   auto* list = new frmFuhrpark;
                                   list->ParentWin = QStringLiteral("frmStart");
                                   list->OpenPanel(deadlines);
                                   return list;
                               });
}

void frmFuhrpark::ExportCommand()
{
    frmFDatei dialog(*this, this);
    OpenListExport(*this, dialog);
}

void frmFuhrpark::PrintCommand() { ShowListPrintDialog<frmFDruck>(*this); }
