#include "transactions/frmTankDaten.h"
#include "transactions/frmTBEdit.h"
#include "transactions/frmTEdit.h"
#include "transactions/frmTSelect.h"

#include "platform/Calendar.h"
#include "platform/JetError.h"
#include "platform/Prompt.h"
#include "shell/conversions.h"
#include "shell/frmStart.h"
#include "shell/ini_access.h"
#include "shell/input_checks.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"
#include "transactions/fuel_delete.h"
#include "transactions/fuel_list_query.h"
#include "transactions/transactions_state.h"

#include <QApplication>
#include <QDate>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace Transactions {
ListPrintDialogOpener OpenPrintDialog;
}

namespace {

QString Today() { return FormatDateText(DaySerialFromDate(Calendar::Today())); }

// Keeps the flag set while a delete runs, however it ends.
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
    ~FlagGuard() { flag_ = false; }

private:
    bool& flag_;
};

} // namespace

namespace {
ListWindowSetup tankListSetup()
{
    ListWindowSetup setup{QStringLiteral("frmTankDaten"), QStringLiteral("-Tankdaten"), QStringLiteral("Fueldata"),
                          QStringLiteral("Tankdaten"), 6000};
    // a depot's years of fuellings: the first screen comes before the last row is keyed
    setup.keysInSteps = true;
    return setup;
}
} // namespace

frmTankDaten::frmTankDaten(QWidget* parent)
    : ListWindow(tankListSetup(), Shell::MainDatabase, parent)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    Label1 = new QLabel(QStringLiteral("von"), pnlButtons);
    Label1->setObjectName(QStringLiteral("Label1"));
    txtVon = new QLineEdit(pnlButtons);
    txtVon->setObjectName(QStringLiteral("txtVon"));
    btnVonExec = MakeDateButton("btnVonExec", QStringLiteral("||"), QStringLiteral("Tabelle neu laden"));
    btnVonNow = MakeDateButton("btnVonNow", QStringLiteral("!"), QStringLiteral("Datum/Zeit auf Zeitbereich stellen"));
    btnVonX = MakeDateButton("btnVonX", QStringLiteral("X"), QStringLiteral("Datum/Zeit löschen"));
    Label2 = new QLabel(QStringLiteral("bis"), pnlButtons);
    Label2->setObjectName(QStringLiteral("Label2"));
    txtBis = new QLineEdit(pnlButtons);
    txtBis->setObjectName(QStringLiteral("txtBis"));
    btnBisExec = MakeDateButton("btnBisExec", QStringLiteral("||"), QStringLiteral("Tabelle neu laden"));
    btnDateInc = MakeDateButton("btnDateInc", QStringLiteral("E"),
                                QStringLiteral("'E' schließt das angegebene Datum in die Selektion ein, 'A'  schließt den Tag aus"));
    btnBisNow = MakeDateButton("btnBisNow", QStringLiteral("!"), QStringLiteral("Datum/Zeit auf aktuelles Datum setzen"));
    btnBisX = MakeDateButton("btnBisX", QStringLiteral("X"), QStringLiteral("Datum/Zeit löschen"));
    for (QLineEdit* box : {txtVon, txtBis}) {
        box->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 12);
        box->installEventFilter(this);
    }
    QHBoxLayout* row = ExtraRow();
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, txtVon, btnVonExec, btnVonNow, btnVonX, Label2, txtBis,
                                                      btnBisExec, btnDateInc, btnBisNow, btnBisX})
        row->addWidget(w);

    connect(btnNeu, &QPushButton::clicked, this, &frmTankDaten::btnNeu_Click);
    connect(btnEdit, &QPushButton::clicked, this, &frmTankDaten::btnEdit_Click);
    connect(btnDelete, &QPushButton::clicked, this, &frmTankDaten::btnDelete_Click);
    connect(btnSelekt, &QPushButton::clicked, this, &frmTankDaten::btnSelekt_Click);
    connect(btnX, &QPushButton::clicked, this, &frmTankDaten::btnX_Click);
    connect(btnDateInc, &QPushButton::clicked, this, &frmTankDaten::btnDateInc_Click);
    for (QPushButton* b : {btnVonExec, btnBisExec, btnVonNow, btnBisNow, btnVonX, btnBisX})
        connect(b, &QPushButton::clicked, this, [this, b] { DateButton_Click(b); });

    // the window's load step
    ApplyGlobalFont(this);
    QString interval = ReadIniValue(QStringLiteral("Quorvel"), QStringLiteral("FueldataInterval"), QStringLiteral("30"));
    IntervalDays = ParseInt16OrDefault(interval, 30);
    Transactions::TankListSqlMain = kTankListSqlMain;
    Transactions::TankListSqlSortOrder = kTankListDefaultOrder;
    Transactions::TankListSqlJoin.clear();
    Shell::SelectFuhrparkNr = -1;
    Shell::SelectPersonalNr = -1;
    txtBis->setText(Today());
    txtVon->setText(FormatDateText(DateFromText(txtBis->text()) - IntervalDays));
    CreateSQLFromDate();
}

QPushButton* frmTankDaten::MakeDateButton(const char* name, const QString& caption, const QString& tip)
{
    auto* b = new QPushButton(caption, pnlButtons);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    b->setAutoDefault(false);
    b->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("MM")) + 12);
    return b;
}

QList<QPushButton*> frmTankDaten::CommandButtons() const
{
    return {btnNeu,  btnEdit, btnDelete, btnSelekt, btnX,     btnDruck,   btnDatei,  btnSpaltenbreiten,
            btnVonX, btnBisX, btnVonNow, btnBisNow, btnVonExec, btnBisExec};
}

void frmTankDaten::EnableButtons() { ListWindow::EnableButtons(); }
void frmTankDaten::DisableButtons() { ListWindow::DisableButtons(); }

// ---- Query ---------------------------------------------------------------------------

void frmTankDaten::CreateSQLFromDate()
{
    Transactions::TankListSqlDateRange =
        DateRangeSql(txtVon->text(), txtBis->text(), btnDateInc->text() == QLatin1String("E"));
}

QString frmTankDaten::BuildSQL()
{
    Transactions::TankListSqlMain = kTankListSqlMain;
    const QString sql = BuildTankListSql(Transactions::TankListSqlDateRange, Transactions::TankListSqlSelect,
                                         Transactions::TankListSqlJoin, Transactions::TankListSqlSortOrder);
    const bool narrowed = TankListNarrowed(Transactions::TankListSqlSelect, Transactions::TankListSqlJoin);
    SetTextColour(btnX, narrowed ? QColor(255, 0, 0) : btnQuit->palette().color(QPalette::ButtonText));
    return sql;
}

std::vector<ListColumn> frmTankDaten::MakeColumns()
{
    return TankListColumns(Db().tableDef(QStringLiteral("Tankdaten")), Shell::IsAtm());
}

QString& frmTankDaten::SortOrder() { return Transactions::TankListSqlSortOrder; }

QString frmTankDaten::SortField(int column) const
{
    const auto& columns = datDaten->columns();
    if (column < 0 || column >= int(columns.size()))
        throw jet::Error::fromNumber(jet::kItemNotFound, QString::number(column));
    return TankListSortField(columns[column]);
}

QString frmTankDaten::AscendingOrder(const QString& field) const { return TankListAscending(field); }
QString frmTankDaten::DescendingOrder(const QString& field) const { return TankListDescending(field); }
QString frmTankDaten::UnsortedOrder() const { return kTankListDefaultOrder; }
int frmTankDaten::DefaultColumnWidth(const QString& caption) const { return TankListDefaultWidth(caption); }
QString frmTankDaten::TypicalCellText(const ListColumn& column) const { return TankListTypicalText(column.field); }

QStringList frmTankDaten::StoredLayoutCaptions(int storedCount) const
{
    // Both operation modes keep their layout under the same keys, with other columns: a
    // layout of as many columns as the other mode shows was stored there.
    if (storedCount == datDaten->columnCount())
        return {};
    const auto other = TankListColumns(Db().tableDef(QStringLiteral("Tankdaten")), !Shell::IsAtm());
    if (int(other.size()) != storedCount)
        return {};
    QStringList captions;
    for (const ListColumn& c : other)
        captions << c.caption;
    return captions;
}

void frmTankDaten::LoadFinished(short result)
{
    unboundErrorShown_ = false;
    if (result == 1 || result == 2)
        DateReloadBusy = false;
}

QString frmTankDaten::CellText(int row, int column, const QVariant& value)
{
    const ListColumn& col = datDaten->columns()[column];
    if (!col.computed)
        return TankCellText(col.field, value);
    if (DeleteInProgress)
        return {};
    try {
        return SchnittCellText(datDaten->fieldValue(row, QStringLiteral("Schnitt")),
                               datDaten->fieldValue(row, QStringLiteral("#Overflow")));
    } catch (const jet::Error& e) {
        // a list whose recordset has just been closed has nothing to show; say anything
        // else once, not for every cell the grid paints
        if (e.number() != jet::kObjectClosed && !unboundErrorShown_) {
            unboundErrorShown_ = true;
            QMetaObject::invokeMethod(
                this, [text = e.description()] {
                    Prompt::message(QStringLiteral("Fehler beim 'Unbound column fetch', Code: ") + text, Prompt::Icon::Warning);
                },
                Qt::QueuedConnection);
        }
        return {};
    }
}

// ---- Buttons ---------------------------------------------------------------------------

void frmTankDaten::HandOverCurrentRow()
{
    CurrentRowFields(Shell::RowFieldNames, Shell::RowFieldValues);
}

void frmTankDaten::OpenFuelEditor(const QString& mode)
{
    DisableButtons();
    const auto showSaved = [this](qint32 nr) { ShowSavedFuelling(nr); };
    if (Shell::IsAtm())
        ShowAtmFuelEditor(this, mode, showSaved);
    else
        ShowFuelEditor(this, mode, showSaved);
    EnableButtons();
    FocusGrid();
}

void frmTankDaten::ShowSavedFuelling(qint32 nr)
{
    // the editor saves in a transaction of its own: the list reads its rows again and puts
    // the highlight on the saved one
    if (LadeTabelle(0) != 1)
        return;
    jet::Recordset& rs = datDaten->recordset();
    try {
        // found by its key: a search row by row would read every page of a long list
        const bool found = rs.updatable()
                               ? rs.Seek(QStringLiteral("PrimaryKey"), {nr})
                               : rs.FindFirst([nr](const jet::Recordset& r) { return r.value(QStringLiteral("Nr")).toInt() == nr; });
        if (found)
            HiliteGrid();
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("Darstellen von Daten"), e);
    }
}

void frmTankDaten::btnNeu_Click()
{
    ClearRowHandOver();
    OpenFuelEditor(QStringLiteral("N"));
}

void frmTankDaten::btnEdit_Click()
{
    if (!GridUsable() || datDaten->recordCount() < 1) {
        Prompt::message(QStringLiteral("Ungültige Auswahl"), Prompt::Icon::Warning);
        return;
    }
    DisableButtons();
    if (!Shell::IsAtm())
        FocusGrid();
    try {
        HandOverCurrentRow();
    } catch (const jet::Error& e) {
        ReportError(QStringLiteral("Darstellen von Daten"), e);
        EnableButtons();
        return;
    }
    OpenFuelEditor(QStringLiteral("E"));
}

void frmTankDaten::btnDelete_Click()
{
    if (!GridUsable() || datDaten->recordCount() < 1) {
        Prompt::message(QStringLiteral("Ungültige Auswahl"), Prompt::Icon::Warning);
        return;
    }
    if (!Prompt::askYesNo(QStringLiteral("Wirklich löschen?"))) {
        FocusGrid();
        return;
    }
    DisableButtons();
    try {
        bool deleted = false;
        {
            FlagGuard busy(DeleteInProgress);
            deleted = DeleteTankEntry(Db(), *datDaten);
        }
        jet::Recordset& rs = datDaten->recordset();
        if (deleted) {
            if (rs.RecordCount() > 0) {
                if (rs.IsBOF()) {
                    rs.MoveFirst();
                } else {
                    rs.MovePrevious();
                    if (rs.IsBOF())
                        rs.MoveFirst();
                }
            }
            lblRecords->setText(QString::number(rs.RecordCount()));
        }
        if (rs.RecordCount() > 0) {
            EnableButtons();
        } else {
            btnX->setEnabled(true);
            btnNeu->setEnabled(true);
            grdDaten->hide();
        }
        HiliteGrid();
        QApplication::processEvents();
        FocusGrid();
    } catch (const std::exception& e) {
        // everything has been rolled back; the buttons stay disabled until the list is
        // opened again
        const auto* jetError = dynamic_cast<const jet::Error*>(&e);
        grdDaten->hide();
        Prompt::message(QStringLiteral("Fehler beim Löschen eines Eintrags, Code: ")
                            + (jetError ? QString::number(jetError->number()) : ErrorDescription(e)),
                        Prompt::Icon::Warning);
        FocusGrid();
    }
}

void frmTankDaten::btnSelekt_Click()
{
    DisableButtons();
    if (ShowFuelSelection(this, Transactions::TankListSqlJoin, Transactions::TankListSqlSelect))
        LadeTabelle(0);
    EnableButtons();
    FocusGrid();
}

void frmTankDaten::btnX_Click()
{
    DisableButtons();
    Transactions::TankListSqlMain = kTankListSqlMain;
    Transactions::TankListSqlSelect.clear();
    Transactions::TankListSqlSortOrder = kTankListDefaultOrder;
    Transactions::TankListSqlJoin.clear();
    SetTextColour(btnX, btnQuit->palette().color(QPalette::ButtonText));
    const auto& columns = datDaten->columns();
    int dateColumn = -1;
    for (int i = 0; i < int(columns.size()); ++i)
        if (columns[i].field == QLatin1String("Datum"))
            dateColumn = i;
    datDaten->setHeaderHighlight(dateColumn);
    if (LadeTabelle(0) != 0)
        EnableButtons();
    FocusGrid();
}

void frmTankDaten::btnDruck_Click() { PrintCommand(); }

void frmTankDaten::PrintCommand()
{
    if (Transactions::OpenPrintDialog)
        Transactions::OpenPrintDialog(*this);
}

void frmTankDaten::btnDatei_Click() { ExportCommand(); }

std::function<void(frmTankDaten& list)> Transactions::OpenFuellingExport;

void frmTankDaten::ExportCommand()
{
    if (Transactions::OpenFuellingExport)
        Transactions::OpenFuellingExport(*this);
}

void frmTankDaten::btnDateInc_Click()
{
    btnDateInc->setText(btnDateInc->text() == QLatin1String("E") ? QStringLiteral("A") : QStringLiteral("E"));
}

void frmTankDaten::DateButton_Click(QPushButton* button)
{
    if (button == btnVonNow) {
        if (txtBis->text().isEmpty())
            txtBis->setText(Today());
        txtVon->setText(FormatDateText(DateFromText(txtBis->text()) - IntervalDays));
    } else if (button == btnBisNow) {
        txtBis->setText(Today());
    } else if (button == btnVonX) {
        DisableButtons();
        txtVon->clear();
    } else if (button == btnBisX) {
        txtBis->clear();
    }
    CreateSQLFromDate();
    const short r = LadeTabelle(0);
    if (button == btnVonX)
        EnableButtons();
    (void)r;
}

void frmTankDaten::DateBox_LostFocus(QLineEdit* box)
{
    QString text = TrimBlanks(box->text());
    box->setText(text);
    box->setPalette(palette());
    if (!text.isEmpty()) {
        const QString checked = CheckCalendarDateInput(text);
        if (checked.isEmpty()) {
            ReturnFocusToField(box, true);
            return;
        }
        box->setText(checked);
    }
    if (DateReloadBusy)
        return;
    DateReloadBusy = true;
    CreateSQLFromDate();
    LadeTabelle(0);
}

bool frmTankDaten::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtVon || watched == txtBis) {
        auto* box = static_cast<QLineEdit*>(watched);
        if (event->type() == QEvent::FocusIn) {
            QPalette yellow = box->palette();
            yellow.setColor(QPalette::Base, QColor(255, 255, 0));
            box->setPalette(yellow);
        } else if (event->type() == QEvent::FocusOut) {
            // Only a move to another control of this window leaves the box: a message box,
            // a dialog or another program taking over must not check the date or reload the
            // list under it; the box is left for real when the user comes back.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                DateBox_LostFocus(box);
        }
        return false;
    }
    return ListWindow::eventFilter(watched, event);
}

void RegisterFuellingList(frmStart& start)
{
    start.SetWindowFactory(QStringLiteral("btnTankdaten"), [](frmStart&) -> QWidget* {
        auto* list = new frmTankDaten;
        list->CreateWindowContent();
        return list;
    });
}
