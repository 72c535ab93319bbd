/*
 * Runs the invoice window: a grid of addresses above, the fuellings of the current address below,
 * both queried for one period and narrowed by the user's sorting and selection. The constructor
 * builds and wires the widgets; CreateWindowContent must follow, as it reads the stored settings
 * and does the first load. Loading the addresses makes the first row current, and the row-change
 * handler then loads that row's fuellings. LoadedPRow remembers the row they belong to, so code
 * that wants them read again sets it to -1 first. Printing walks through the addresses in the same
 * way, writes their numbers to a data file and opens the document window; closing stores the
 * settings again.
 */
#include "invoices/frmRechnung.h"

#include "invoices/document_data.h"
#include "invoices/frmRDruck.h"
#include "invoices/frmRSelect.h"
#include "invoices/invoice_fields.h"
#include "invoices/invoice_grid.h"
#include "invoices/invoice_query.h"
#include "invoices/invoices_state.h"
#include "platform/Prompt.h"
#include "platform/Twips.h"
#include "reports/keyed_columns.h"
#include "reports/report_layout.h"
#include "reports/report_query.h"
#include "shell/AppInfo.h"
#include "shell/BusyCursor.h"
#include "shell/column_widths.h"
#include "shell/conversions.h"
#include "shell/frmStart.h"
#include "shell/help_topics.h"
#include "shell/ini_access.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <optional>

using namespace Invoices;
using Reports::KeyedColumns;

namespace {

const QString kQuorvel = QStringLiteral("Quorvel");
const QString kFormParameters = QStringLiteral("FormParameters");
constexpr int kSplitterBand = 30;   // twips between the two panes

// The stored order of a grid: its keys, then the elements that match no column.
std::vector<int> StoredSequence(const QString& key, size_t atLeast)
{
    // The result is at least one zero longer than the stored keys and is never cut. Keys 3, 1, 2
    // with atLeast 0 give 3, 1, 2, 0; with atLeast 6 they give 3, 1, 2, 0, 0, 0.
    std::vector<int> sequence = Reports::KeySequenceFromText(ReadIniValue(kFormParameters, key, QString()));
    sequence.resize(std::max(sequence.size() + 1, atLeast), 0);
    return sequence;
}

QString StoredWidthList(const QString& prefix)
{
    // The prefix includes "ColWidths" here, while StoreLayout adds that part itself: "RPColWidths"
    // reads the two entries that StoreLayout writes for "RP". Both places must agree on the names.
    return Reports::JoinWidthList(ReadIniValue(kFormParameters, prefix + QStringLiteral("_1"), QString()),
                                  ReadIniValue(kFormParameters, prefix + QStringLiteral("_2"), QString()));
}

void StoreLayout(IniWrites& ini, const QString& prefix, const KeyedColumns& columns)
{
    const Reports::SplitWidths widths = Reports::SplitWidthList(columns.WidthListNow());
    ini.write(kFormParameters, prefix + QStringLiteral("ColWidths_1"), widths.first);
    ini.write(kFormParameters, prefix + QStringLiteral("ColWidths_2"), widths.second);
    ini.write(kFormParameters, prefix + QStringLiteral("ColSequence"), columns.KeyListNow());
}

void LoadValues(QStringList& values, const QString& keyPrefix)
{
    QStringList pieces;
    for (int k = 1; k <= Reports::kSelectionPieces; ++k)
        pieces << ReadIniValue(kQuorvel, keyPrefix + QString::number(k), QString());
    const QStringList read = Reports::SelectionValuesFromPieces(pieces);
    // Resizing keeps the entries already there, so a slot above the stored range holds its old
    // value when the file has nothing for it. The list read must have at least
    // kSelectionValueSlots entries, since at(i) relies on the index being valid.
    values.resize(Reports::kSelectionValueSlots);
    // entries 0..50 are the stored ones; a value that held the separator may push tokens on
    for (int i = 0; i < Reports::kSelectionValueSlots; ++i)
        if (i < Reports::kStoredSelectionValues || !read.at(i).isEmpty())
            values[i] = read.at(i);
}

void SaveValues(IniWrites& ini, const QStringList& values, const QString& keyPrefix)
{
    // The pieces are numbered from 1 in the file and from 0 in the list. The full set is written
    // on each save, so a shorter selection also replaces what a longer one left in the later
    // pieces.
    const QStringList pieces = Reports::SelectionStorePieces(values);
    for (int k = 1; k <= Reports::kSelectionPieces; ++k)
        ini.write(kQuorvel, keyPrefix + QString::number(k), pieces.at(k - 1));
}

} // namespace

frmRechnung::frmRechnung(QWidget* parent) : RunWindow(parent)
{
    setObjectName(QStringLiteral("frmRechnung"));
    resize(Twips::toPixels(12090), Twips::toPixels(7500));

    BuildPeriodStart();
    QLabel* lblPSortierung = nullptr;
    lstPSortierung = AddPanelList("lstPSortierung", QStringLiteral("Sortierung Adressen"), 5517, 0, lblPSortierung);
    AddSelectionButtons(7605);
    btnDruck = AddPanelButton("btnDruck", QStringLiteral("&Druck"), QStringLiteral("Einträge drucken"), 8913, 888);
    AddTableButtons(9801);
    BuildPeriodEnd();
    QLabel* lblTSortierung = nullptr;
    lstTSortierung = AddPanelList("lstTSortierung", QStringLiteral("Gliederung Tankdaten"), 5517, 1, lblTSortierung);
    KeepCaptionsClear({{lblPSortierung, btnVonX, lstPSortierung}, {lblTSortierung, btnBisX, lstTSortierung}});
    chkGliederung = AddPanelCheck("chkGliederung", QStringLiteral("Gliederung"), 7605);
    chkSummen = AddPanelCheck("chkSummen", QStringLiteral("Nur Summen"), 8913);
    pnlButtons->setAutoFillBackground(true);

    // the grid area: the address pane above, the fuelling pane below, the splitter band between
    pnlBack = new QWidget(this);
    pnlBack->setObjectName(QStringLiteral("pnlBack"));
    pnlBack->setCursor(Qt::SizeVerCursor);
    pnlBack->setMouseTracking(true);
    pnlTop = new QWidget(pnlBack);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    // A child widget takes over its parent's cursor unless it sets its own. Without the arrow on
    // both panes, the resize cursor of pnlBack would show over the grids and not just over the
    // splitter band.
    pnlTop->setCursor(Qt::ArrowCursor);
    pnlBottom = new QWidget(pnlBack);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setCursor(Qt::ArrowCursor);
    addresses_ = new InvoiceGridModel(GridKind::Address, this);
    fuellings_ = new InvoiceGridModel(GridKind::Fuelling, this);
    grdPersonal = MakeGrid(pnlTop, "grdPersonal", addresses_);
    grdTankdaten = MakeGrid(pnlBottom, "grdTankdaten", fuellings_);
    // both grids of the run select one row at a time
    grdPersonal->setSelectionMode(QAbstractItemView::SingleSelection);
    grdTankdaten->setSelectionMode(QAbstractItemView::SingleSelection);
    pColumns_ = new KeyedColumns(grdPersonal, kMarkerWidth);
    tColumns_ = new KeyedColumns(grdTankdaten, kMarkerWidth);
    // a default width grows with the grid's font and never cuts the column's caption
    pColumns_->SetDefaultWidthOf([this](int key) {
        return ColumnWidths::DefaultFor(AddressDefaultWidth(addresses_->headerText(key)), *grdPersonal->horizontalHeader(), key);
    });
    tColumns_->SetDefaultWidthOf([this](int key) {
        return ColumnWidths::DefaultFor(FuellingDefaultWidth(fuellings_->headerText(key)), *grdTankdaten->horizontalHeader(), key);
    });
    pnlBack->installEventFilter(this);

    StackUnderPanel(pnlBack);

    ConnectPeriod();
    // activated and clicked fire on the user's action, not when code sets the index or the check
    // mark. The lists can therefore be filled, and the boxes reset during a load, without starting
    // another load.
    connect(lstPSortierung, &QComboBox::activated, this, &frmRechnung::lstPSortierung_Click);
    connect(lstTSortierung, &QComboBox::activated, this, &frmRechnung::lstTSortierung_Click);
    connect(chkGliederung, &QCheckBox::clicked, this, &frmRechnung::chkGliederung_Click);
    connect(chkSummen, &QCheckBox::clicked, this, &frmRechnung::chkSummen_Click);
    connect(btnSelekt, &QPushButton::clicked, this, &frmRechnung::btnSelekt_Click);
    connect(btnX, &QPushButton::clicked, this, &frmRechnung::btnX_Click);
    connect(btnDruck, &QPushButton::clicked, this, &frmRechnung::btnDruck_Click);
    connect(btnSpaltenbreiten, &QPushButton::clicked, this, &frmRechnung::btnSpaltenbreiten_Click);
    connect(btnHelp, &QPushButton::clicked, this, &frmRechnung::btnHelp_Click);
    // The selection model belongs to the model set on the grid, so this connection has to come
    // after MakeGrid; giving the grid another model later would leave it attached to the old
    // selection model.
    connect(grdPersonal->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { grdPersonal_RowColChange(); });
    InstallHelpContext(this, 12000);
    ApplyGlobalFont(this);

    OpenDocumentWindow = [](QWidget* parent) {
        // The window has a parent, so it needs the Window flag to stand on its own instead of
        // being drawn inside the run. It lives on the stack and is gone when this function
        // returns.
        frmRDruck window(parent);
        window.setWindowFlag(Qt::Window);
        // opened from the run it is the run's print: its own load step named it "-Rechnung"
        window.setWindowTitle(AppInfo::kMainCaption + QStringLiteral("-Druck"));
        ShowFormAtSavedPosition(&window, QStringLiteral("RDruck"), true);
    };

    // the load step: in the card-terminal mode no fuelling may carry Null as its card payment
    SqlTankSortOrder = FuellingsByDate();
    ZeroMissingCardPayments();
}

frmRechnung::~frmRechnung() = default;

// ---- Set-up ----------------------------------------------------------------------------

QStringList frmRechnung::TableFields(const QString& table) const
{
    return Shell::MainDatabase.tableDef(table).fieldNames();
}

// The order matters: the sort fields are read before the lists are filled, and the period, its SQL
// condition and the field choice must be ready before the addresses load. While SetupRunning is
// set, the sort handlers note their choice without loading, so setup queries the addresses once.
void frmRechnung::CreateWindowContent()
{
    setWindowTitle(QStringLiteral("Quorvel 3-Rechnungen"));
    DisableButtons();
    SetupRunning = true;
    LoadedPRow = -1;
    LoadSelectionValues();
    PSortField = ReadIniValue(kQuorvel, QStringLiteral("RPSortOrder"), QStringLiteral("Name"));
    TSortField = ReadIniValue(kQuorvel, QStringLiteral("RTSortOrder"), QStringLiteral("Sorte"));
    // RSums holds the state of chkGliederung, written by closeEvent as 1 or 0. The state of
    // chkSummen is not stored.
    QString sums = ReadIniValue(kQuorvel, QStringLiteral("RSums"), QStringLiteral("0"));
    chkGliederung->setChecked(ParseInt32OrDefault(sums, 0) != 0);
    FillPSortList();
    FillTSortList();
    DateInterval = OpenPeriod();
    CreateSQLFromDate();
    PFelderLaden();
    TFelderLaden();
    // An empty address list counts as loaded too, so the buttons come on for a period without
    // addresses and the user can choose another one.
    if (LadePTabelle(false))
        EnableButtons();
    // Has to come after the load, because SetPGridHeader resets the column order and would undo a
    // layout applied earlier.
    ApplyStoredAddressLayout();
    SetupRunning = false;
}

void frmRechnung::ApplyStoredAddressLayout()
{
    const QString order = ReadIniValue(kFormParameters, QStringLiteral("RPColSequence"), QString());
    // The length of the stored text serves as a generous lower bound for the number of entries: a
    // text of 5 characters gives a sequence of at least 6, padded with zeros.
    PColSequence = StoredSequence(QStringLiteral("RPColSequence"), size_t(order.size()) + 1);
    RecreatePColLayout(false);
    pColumns_->ApplyStoredWidths(StoredWidthList(QStringLiteral("RPColWidths")));
}

// Fills the members that RecreateTColLayout(true) applies once the first fuellings are loaded. The
// widths start with the marker column and end with a zero, and a missing width becomes 0: stored
// widths of 100, none and 80 give kMarkerWidth, 100, 0, 80, 0.
void frmRechnung::ReadStoredFuellingLayout()
{
    TColSequence = StoredSequence(QStringLiteral("RTColSequence"), 0);
    TColWidths.assign(1, kMarkerWidth);
    for (const std::optional<int>& w : Reports::WidthsFromList(StoredWidthList(QStringLiteral("RTColWidths")),
                                                               Reports::kMaxStoredWidths))
        TColWidths.push_back(w.value_or(0));
    TColWidths.push_back(0);
}

// Just updates the list of names; the grid shows the new columns when SetPGridHeader runs in the
// next load.
void frmRechnung::PFelderLaden()
{
    PersonalRowFieldNames = ShownFields(OfferedAddressFields(TableFields(QStringLiteral("Personal"))),
                                        ReadIniValue(kQuorvel, QStringLiteral("RPFieldSettings"), QString()));
}

void frmRechnung::TFelderLaden()
{
    const bool atm = Shell::ActiveOperationMode == QLatin1String("ATM");
    InvoiceTankFieldNames = ShownFields(OfferedFuellingFields(TableFields(QStringLiteral("Tankdaten")), atm),
                                        ReadIniValue(kQuorvel, QStringLiteral("RTFieldSettings"), QString()));
}

void frmRechnung::FillPSortList()
{
    lstPSortierung->clear();
    lstPSortierung->addItems(AddressSortFields(TableFields(QStringLiteral("Personal"))));
    // Selecting the item in code does not fire activated, so the handler is called by hand to
    // derive SqlSortOrder. If the stored field is not offered, the list shows no choice and
    // SqlSortOrder stays as it was.
    if (SelectComboItem(lstPSortierung, PSortField))
        lstPSortierung_Click();
    else
        lstPSortierung->setCurrentIndex(-1);
}

void frmRechnung::FillTSortList()
{
    lstTSortierung->clear();
    lstTSortierung->addItems(FuellingSortFields(TableFields(QStringLiteral("Tankdaten")),
                                                Shell::ActiveOperationMode == QLatin1String("ATM")));
    // Without a match SqlTankSortOrder keeps the order by date that the constructor set, while
    // TSortField still holds the stored name.
    if (SelectComboItem(lstTSortierung, TSortField))
        lstTSortierung_Click();
    else
        lstTSortierung->setCurrentIndex(-1);
}

void frmRechnung::LoadSelectionValues()
{
    LoadValues(PFieldValues, QStringLiteral("PFieldSettings_"));
    LoadValues(FFieldValues, QStringLiteral("FFieldSettings_"));
}

void frmRechnung::SaveSelectionValues(IniWrites& ini)
{
    SaveValues(ini, PFieldValues, QStringLiteral("PFieldSettings_"));
    SaveValues(ini, FFieldValues, QStringLiteral("FFieldSettings_"));
}

// ---- Queries ---------------------------------------------------------------------------

void frmRechnung::CreateSQLFromDate()
{
    // Both queries use this text, so new dates take effect only after this has run again; Reload
    // therefore calls it before loading.
    SqlDateRange = Reports::DateRangeCondition(txtVon->text(), txtBis->text(), btnDateInc->text());
}

QString frmRechnung::BuildSQL()
{
    SqlMain = AddressSqlMain();
    // Building the query also sets the selection mark, judged by the address selection alone.
    // btnSelekt_Click sets it again after its load so that a selection on the fuellings counts as
    // well.
    MarkSelection(!SqlSelect.isEmpty());
    return BuildAddressSql(SqlDateRange, SqlSelect, SqlSortOrder);
}

QString frmRechnung::BuildTankSQL(qint64 Ptr)
{
    SqlTankMain = FuellingSqlMain(Ptr);
    return BuildFuellingSql(Ptr, SqlDateRange, SqlTankSelect, SqlTankSortOrder);
}

// ---- Grids -----------------------------------------------------------------------------

void frmRechnung::SetPGridHeader()
{
    addresses_->SetGridHeader(PersonalRowFieldNames);
    pColumns_->ResetOrder();
    pColumns_->ApplyColumnLook();
}

void frmRechnung::SetTGridHeader()
{
    fuellings_->SetGridHeader(InvoiceTankFieldNames);
    tColumns_->ResetOrder();
    tColumns_->ApplyColumnLook();
}

void frmRechnung::SetGridDefaultWidths()
{
    pColumns_->SetDefaultWidths();
    tColumns_->SetDefaultWidths();
}

// Takes the user's column order and widths into PColSequence and PColWidths, from where
// RecreatePColLayout puts them back. It must run before SetPGridHeader, which resets the order.
void frmRechnung::GetPColLayout()
{
    pColumns_->GetColLayout(PColSequence, PColWidths);
}

void frmRechnung::GetTColLayout()
{
    tColumns_->GetColLayout(TColSequence, TColWidths);
}

void frmRechnung::RecreatePColLayout(bool SetColWidths)
{
    pColumns_->RecreateColLayout(PColSequence, PColWidths, SetColWidths);
}

void frmRechnung::RecreateTColLayout(bool SetColWidths)
{
    tColumns_->RecreateColLayout(TColSequence, TColWidths, SetColWidths);
}

// Loads the addresses and, through the row change, the fuellings of the first one. With
// MaintainCols the user's column layout is taken before the header is rebuilt and put back
// afterwards. An empty result returns true and leaves both grids hidden; false means the query
// failed and the user has been told.
bool frmRechnung::LadePTabelle(bool MaintainCols)
{
    // While the grid is hidden, grdPersonal_RowColChange returns at once, so row changes caused by
    // refilling the model start no fuelling query.
    grdPersonal->hide();
    grdTankdaten->hide();
    if (MaintainCols)
        GetPColLayout();
    const std::vector<int> widthsByPosition = pColumns_->WidthsByPosition();
    BusyCursor busy;
    SetPGridHeader();
    const GridLoadResult result = addresses_->LoadAddresses(Shell::MainDatabase, BuildSQL());
    pColumns_->ApplyColumnLook();
    pColumns_->RestoreWidthsByPosition(widthsByPosition);
    if (!result.ok) {
        // Ends the busy cursor before the message appears, as the user has to answer it.
        busy.done();
        PGridLoading = false;
        Prompt::message(QStringLiteral("Fehler beim Laden der Tabelle, Code: ") + result.error, Prompt::Icon::Warning);
        // Drops the sorting and selection the failed query used, so the next load starts from the
        // order by name without a selection. The period stays as it is.
        SqlSortOrder = AddressSortOrder(QStringLiteral("Name"));
        SqlSelect.clear();
        PSortField = QStringLiteral("Name");
        return false;
    }
    if (result.records > 0) {
        if (MaintainCols)
            RecreatePColLayout(true);
        grdPersonal->show();
        FocusGrid();
        // Both must be reset before the row is set: the handler ignores row changes while
        // PGridLoading is set, and it would skip row 0 if that was the row loaded before.
        LoadedPRow = -1;
        PGridLoading = false;
        // the first address's fuellings come through the row change
        grdPersonal->setCurrentIndex(addresses_->index(0, pColumns_->ColumnKeyAt(1)));
        // Covers the case where setting the index did not change the current row and so sent no
        // signal. If the signal did come, LoadedPRow is already 0 and this call returns without a
        // second query.
        grdPersonal_RowColChange();
    }
    PGridLoading = false;
    return true;
}

// Loads the fuellings of the address numbered Ptr. The address grid is disabled meanwhile, so the
// user cannot move to another row in the middle of a load. No records is a success with the grid
// left hidden; false means the query failed. Both ways out switch the tools and the address grid
// on again, except that EnableButtons holds the tools back during a hand-over.
bool frmRechnung::LadeTTabelle(qint64 Ptr, bool MaintainCols)
{
    grdPersonal->setEnabled(false);
    grdTankdaten->hide();
    DisableButtons();
    BusyCursor busy;
    if (MaintainCols && FirstTLoad) {
        // the layout the user gave the fuellings last time, once per opening
        FirstTLoad = false;
        ReadStoredFuellingLayout();
    } else if (MaintainCols) {
        GetTColLayout();
    }
    // Each load clears this box, which is why WriteDocumentData reads it before it starts going
    // through the addresses.
    chkSummen->setChecked(false);
    const std::vector<int> widthsByPosition = tColumns_->WidthsByPosition();
    SetTGridHeader();
    FuellingGrouping grouping;
    grouping.field = TSortField;
    grouping.groupRows = chkGliederung->isChecked();
    const GridLoadResult result = fuellings_->LoadFuellings(Shell::MainDatabase, BuildTankSQL(Ptr), grouping);
    tColumns_->ApplyColumnLook();
    tColumns_->RestoreWidthsByPosition(widthsByPosition);
    if (!result.ok) {
        busy.done();
        Prompt::message(QStringLiteral("Fehler beim Laden der Tankdatentabelle, Code: ") + result.error,
                        Prompt::Icon::Warning);
        // The next load runs by date and without the fuelling selection, so a condition that
        // failed is not sent again.
        SqlTankSortOrder = FuellingsByDate();
        SqlTankSelect.clear();
        EnableButtons();
        grdPersonal->setEnabled(true);
        return false;
    }
    if (result.records > 0) {
        if (MaintainCols)
            RecreateTColLayout(true);
        grdTankdaten->show();
        if (grdTankdaten->isEnabled() && grdTankdaten->isVisible())
            grdTankdaten->setFocus();
    }
    EnableButtons();
    grdPersonal->setEnabled(true);
    return true;
}

void frmRechnung::EnableButtons()
{
    // the hand-over keeps them off until its end, though it loads an address after another
    if (!handOver_)
        SetToolsEnabled(true);
}

void frmRechnung::DisableButtons()
{
    SetToolsEnabled(false);
}

void frmRechnung::SetToolsEnabled(bool enabled)
{
    // The two sort lists are not part of this set; btnDruck_Click switches them off and on itself.
    SetAllEnabled({btnSelekt, btnX, btnDruck, btnSpaltenbreiten, btnVonX, btnBisX, btnVonNow, btnBisNow, btnVonExec,
                   btnBisExec, chkSummen, chkGliederung},
                  enabled);
}

// ---- Handlers --------------------------------------------------------------------------

void frmRechnung::grdPersonal_RowColChange()
{
    // isHidden asks whether the grid itself was hidden, not whether it is on screen. After show()
    // it is false even if the window has not appeared yet, so the first fuellings can load during
    // setup.
    if (grdPersonal->isHidden() || PGridLoading)
        return;
    const int row = grdPersonal->currentIndex().row();
    if (row < 0 || row == LoadedPRow)
        return;
    bool ok = false;
    const qint64 nr = addresses_->nrText(row).toLongLong(&ok);
    // A number that cannot be read is queried as -1. The row is noted even when the load failed,
    // so the same failure is not repeated by the next call; fuellingsLoaded_ carries the outcome
    // for the hand-over.
    fuellingsLoaded_ = LadeTTabelle(ok ? nr : -1, true);
    LoadedPRow = row;
}

void frmRechnung::lstPSortierung_Click()
{
    if (lstPSortierung->currentIndex() < 0 || handOver_)
        return;
    PSortField = lstPSortierung->currentText();
    SqlSortOrder = AddressSortOrder(PSortField);
    if (SetupRunning)
        return;
    DisableButtons();
    LadePTabelle(true);
    EnableButtons();
}

void frmRechnung::lstTSortierung_Click()
{
    if (lstTSortierung->currentIndex() < 0 || handOver_)
        return;
    TSortField = lstTSortierung->currentText();
    SqlTankSortOrder = FuellingSortOrder(TSortField);
    if (SetupRunning)
        return;
    // The current row stays the same, so without this reset the handler would take its fuellings
    // as loaded and the new order would not show.
    LoadedPRow = -1;
    grdPersonal_RowColChange();
}

void frmRechnung::chkGliederung_Click()
{
    if (SetupRunning || handOver_)
        return;
    // The grouping rows are formed while the fuellings are loaded, so switching them needs a new
    // query, unlike chkSummen, which hides rows already there.
    LoadedPRow = -1;
    grdPersonal_RowColChange();
}

void frmRechnung::chkSummen_Click()
{
    DisableButtons();
    {
        BusyCursor busy;
        const bool sumsOnly = chkSummen->isChecked();
        // Rows with a marker are the ones that remain: markers "", "", "x" with the box checked
        // hide the first two rows. Unchecking shows them again without a query.
        for (int r = 0; r < fuellings_->rowCount(); ++r)
            grdTankdaten->setRowHidden(r, sumsOnly && fuellings_->marker(r).isEmpty());
    }
    EnableButtons();
}

void frmRechnung::Reload()
{
    DisableButtons();
    CreateSQLFromDate();
    LadePTabelle(true);
    EnableButtons();
}

void frmRechnung::btnSelekt_Click()
{
    DisableButtons();
    // LadePTabelle(false) does not take the address layout itself, so the order put back after the
    // dialog is the one saved here.
    GetPColLayout();
    GetTColLayout();
    const QString addressFields = ReadIniValue(kQuorvel, QStringLiteral("RPFieldSettings"), QString());
    const QString fuellingFields = ReadIniValue(kQuorvel, QStringLiteral("RTFieldSettings"), QString());
    frmRSelect dialog(this);
    dialog.setWindowTitle(QStringLiteral("Quorvel 3-Einstellungen"));
    if (SelectTab <= 0)
        SelectTab = 1;
    dialog.SelectTab(SelectTab);
    dialog.FelderErzeugen();
    dialog.LoadFieldValues();
    CenterAndShowForm(&dialog, true);
    if (dialog.Continue) {
        // Keeps the row-change handler quiet while events are processed below; otherwise the
        // window becoming active after the dialog could load fuellings for the old address list.
        // LadePTabelle clears the flag on each of its ways out.
        PGridLoading = true;
        SelectTab = dialog.ActiveTab;
        SqlSelect = dialog.psql;
        SqlTankSelect = dialog.tsql;
        PFelderLaden();
        TFelderLaden();
        QCoreApplication::processEvents();
        LadePTabelle(false);
        QCoreApplication::processEvents();
        // a changed field choice starts from the default widths, else the user's layout stays
        if (ReadIniValue(kQuorvel, QStringLiteral("RPFieldSettings"), QString()) != addressFields)
            SetGridDefaultWidths();
        else
            RecreatePColLayout(false);
        if (ReadIniValue(kQuorvel, QStringLiteral("RTFieldSettings"), QString()) != fuellingFields)
            SetGridDefaultWidths();
        else
            RecreateTColLayout(false);
        MarkSelection(!SqlSelect.isEmpty() || !SqlTankSelect.isEmpty());
    }
    EnableButtons();
    FocusGrid();
}

void frmRechnung::btnX_Click()
{
    DisableButtons();
    SqlSelect.clear();
    SqlTankSelect.clear();
    BuildSQL();
    MarkSelection(false);
    QCoreApplication::processEvents();
    if (LadePTabelle(true))
        EnableButtons();
    FocusGrid();
}

bool frmRechnung::WriteDocumentData()
{
    BusyCursor busy;
    DocumentHeader header;
    // Read before the loop, because loading an address's fuellings clears chkSummen; read later,
    // sumsOnly would be lost.
    header.grouping = chkGliederung->checkState() != Qt::Unchecked;
    header.sumsOnly = chkSummen->checkState() != Qt::Unchecked;
    header.groupField = lstTSortierung->currentIndex() >= 0 ? lstTSortierung->currentText() : QString();
    header.datumVon = txtVon->text();
    header.datumBis = txtBis->text();
    DocumentDataText text(header);
    for (int r = 0; r < addresses_->rowCount(); ++r) {
        // the row change shows the address's fuellings in the lower grid, as they go to the
        // file; each address is read afresh, and one that cannot be read (reported by the
        // load) stops the hand-over before anything is written
        LoadedPRow = -1;
        grdPersonal->setCurrentIndex(addresses_->index(r, pColumns_->ColumnKeyAt(1)));
        grdPersonal_RowColChange();
        if (LoadedPRow != r || !fuellingsLoaded_)
            return false;
        // Keeps the window responsive during a long run, but also lets clicks and a close request
        // in. That is why handlers check handOver_ and closeEvent postpones the close.
        QCoreApplication::processEvents();
        // The address goes in before its fuellings, and rows with a marker are left out: address
        // 17 with rows 301, 302 and a marked row yields 17, then 301 and 302. An address without
        // fuellings is still added.
        text.AddAddress(addresses_->nrText(r));
        for (int t = 0; t < fuellings_->rowCount(); ++t)
            if (fuellings_->marker(t).isEmpty())
                text.AddFuelling(fuellings_->nrText(t));
    }
    const QString failure = WriteDocumentDataFile(DocumentDataPath(), text.bytes());
    busy.done();
    if (!failure.isEmpty()) {
        Prompt::message(failure, Prompt::Icon::Warning);
        return false;
    }
    return true;
}

void frmRechnung::btnDruck_Click()
{
    if (handOver_)
        return;
    DisableButtons();
    lstPSortierung->setEnabled(false);
    lstTSortierung->setEnabled(false);
    handOver_ = true;
    QCoreApplication::processEvents();
    const bool written = WriteDocumentData();
    // Must be cleared before EnableButtons, which does nothing during a hand-over, and before the
    // postponed close, which closeEvent would otherwise put off again.
    handOver_ = false;
    lstPSortierung->setEnabled(true);
    lstTSortierung->setEnabled(true);
    if (written && !closePending_ && OpenDocumentWindow)
        OpenDocumentWindow(this);
    EnableButtons();
    FocusGrid();
    if (closePending_) {
        closePending_ = false;
        // The close runs from the event loop after this handler has returned, not in the middle of
        // it.
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void frmRechnung::btnSpaltenbreiten_Click()
{
    if (Prompt::ask(QStringLiteral("Tabelleneinstellungen rücksetzen?")) != Prompt::Answer::No) {
        // Resets the fuelling order first, because the reload below takes the layout it finds in
        // that grid and puts it back. The default widths come last, as the reload restores the
        // widths the columns had before.
        SetTGridHeader();
        LadePTabelle(false);
        SetGridDefaultWidths();
    }
    FocusGrid();
}

void frmRechnung::btnHelp_Click()
{
    ShowHelpTopic(this, 12000);
    FocusGrid();
}

// ---- Panes and splitter ----------------------------------------------------------------

void frmRechnung::LayoutPanes()
{
    const int width = pnlBack->width();
    const int inner = Twips::fromPixels(pnlBack->height());
    // Works in twips and centres the band on the ratio, with 15 being half of kSplitterBand. For a
    // height of 7000 and a ratio of 0.5 the top pane ends at 3485, the bottom one starts at 3515
    // and is 3485 high. Very small heights give 0 instead of a negative size.
    const int top = std::max(0, int(std::lround(inner * SplitRatio - 15)));
    const int bottomTop = top + kSplitterBand;
    const int bottom = std::max(0, inner - bottomTop);
    pnlTop->setGeometry(0, 0, width, Twips::toPixels(top));
    pnlBottom->setGeometry(0, Twips::toPixels(bottomTop), width, Twips::toPixels(bottom));
    grdPersonal->setGeometry(0, 0, pnlTop->width(), pnlTop->height());
    grdTankdaten->setGeometry(0, 0, pnlBottom->width(), pnlBottom->height());
}

void frmRechnung::SplitterMove(int y)
{
    const int inner = pnlBack->height();
    if (inner <= 0)
        return;
    // Leaves each pane at least about a tenth of the height: at a height of 400, y = 20 would be
    // 0.05 and becomes 0.1, and y = 380 becomes 0.9. The check above prevents a division by zero.
    const double ratio = std::clamp(double(y) / double(inner), 0.1, 0.9);
    if (ratio == SplitRatio)
        return;
    SplitRatio = ratio;
    splitterBusy_ = true;
    LayoutPanes();
    splitterBusy_ = false;
    grdPersonal->update();
    grdTankdaten->update();
}

void frmRechnung::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutPanes();
}

void frmRechnung::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // activation finds the current address's fuellings loaded, or loads them
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        grdPersonal_RowColChange();
}

// ---- Window ----------------------------------------------------------------------------

void frmRechnung::FocusGrid()
{
    if (grdPersonal->isEnabled() && grdPersonal->isVisible())
        grdPersonal->setFocus();
}

bool frmRechnung::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pnlBack) {
        switch (event->type()) {
        // pnlBack already has its new size when this event arrives, so the panes can be laid out
        // from it directly.
        case QEvent::Resize:
            LayoutPanes();
            break;
        case QEvent::MouseButtonPress:
            splitterDown_ = true;
            break;
        case QEvent::MouseButtonRelease:
            splitterDown_ = false;
            splitterBusy_ = false;
            break;
        case QEvent::MouseMove:
            // Mouse tracking delivers moves without a pressed button too, so splitterDown_ decides
            // whether this is a drag. The position is relative to pnlBack, as SplitterMove
            // expects.
            if (splitterDown_ && !splitterBusy_)
                SplitterMove(int(static_cast<QMouseEvent*>(event)->position().y()));
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Stores the sorting, grouping, column layouts and selection values under the keys that
// CreateWindowContent and the first fuelling load read; a key renamed here must be renamed there
// too.
void frmRechnung::closeEvent(QCloseEvent* event)
{
    if (handOver_) {
        // a close during the hand-over waits for its end
        closePending_ = true;
        event->ignore();
        return;
    }
    IniWrites ini;
    ini.add(SaveFormParameters(this, QStringLiteral("Rechnung"), true));
    ini.write(kQuorvel, QStringLiteral("RPSortOrder"), PSortField);
    ini.write(kQuorvel, QStringLiteral("RTSortOrder"), TSortField);
    ini.write(kQuorvel, QStringLiteral("RSums"), chkGliederung->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    StoreLayout(ini, QStringLiteral("RP"), *pColumns_);
    // a fuelling grid never loaded in this opening has nothing to say about its layout
    if (!FirstTLoad)
        StoreLayout(ini, QStringLiteral("RT"), *tColumns_);
    SaveSelectionValues(ini);
    ini.finish();
    event->accept();
}

void RegisterInvoiceRun(frmStart& start)
{
    start.SetWindowFactory(QStringLiteral("btnRechnungen"), [](frmStart&) -> QWidget* {
        // The window is created without a parent and handed over as a plain pointer, so whoever
        // calls the factory takes charge of it. Its content is loaded before it is returned.
        auto* run = new frmRechnung;
        run->CreateWindowContent();
        return run;
    });
}
