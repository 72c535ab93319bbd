/*
 * Runs the fuel report window: it turns the period, the grouping and the selection into one query,
 * loads the result into a model and shows it through a row filter in a grid. Each part of the
 * query has its own string member; a control's handler changes its part and then calls
 * LadeTabelle, which builds the SQL and refills the grid. Column order and widths are kept apart
 * from the data by KeyedColumns and must be put back after a load. Two fields steer re-entry:
 * loading_ counts running loads and restores, while LayoutLoading tells the list handlers to take
 * over values without loading. Choices and closes that arrive in the middle of a load wait for
 * LoadFinished. Settings are read in CreateWindowContent and written back in closeEvent.
 */
#include "reports/frmBericht.h"

#include "platform/Prompt.h"
#include "platform/Twips.h"
#include "reports/frmBDatei.h"
#include "reports/frmBSetup.h"
#include "reports/frmBVorgaben.h"
#include "reports/keyed_columns.h"
#include "shell/column_widths.h"
#include "reports/report_fields.h"
#include "reports/report_layout.h"
#include "reports/report_model.h"
#include "reports/report_query.h"
#include "reports/report_selection.h"
#include "reports/reports_state.h"
#include "reports/frmBDruck.h"
#include "shell/BusyCursor.h"
#include "shell/conversions.h"
#include "shell/frmStart.h"
#include "shell/help_topics.h"
#include "shell/ini_access.h"
#include "shell/input_checks.h"
#include "shell/mouse_wheel.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <utility>

using namespace Reports;

namespace {

const QString kQuorvel = QStringLiteral("Quorvel");
const QString kFormParameters = QStringLiteral("FormParameters");
// The sort order a failed load falls back to, when the grouping that shaped the former one has
// been dropped.
const QString kByDate = QStringLiteral(" ORDER BY Tankdaten.[Datum]");

// Counts a running load or layout restore for as long as it lives.
class LoadScope {
public:
    // Counting up instead of setting a flag lets scopes nest: RecreateColLayout inside LadeTabelle
    // takes the count from 1 to 2 and back to 1, so the outer load still counts as running.
    explicit LoadScope(int& depth) : depth_(depth) { ++depth_; }
    ~LoadScope() { --depth_; }
    LoadScope(const LoadScope&) = delete;
    LoadScope& operator=(const LoadScope&) = delete;

private:
    // Refers to the window's own counter, so a scope must end before the window does.
    int& depth_;
};

} // namespace

frmBericht::frmBericht(QWidget* parent) : RunWindow(parent)
{
    setObjectName(QStringLiteral("frmBericht"));
    resize(Twips::toPixels(12090), Twips::toPixels(6150));

    BuildPeriodStart();
    QLabel* lblGliederung = nullptr;
    lstGliederung = AddPanelList("lstGliederung", QStringLiteral("Gliederung"), 4917, 0, lblGliederung);
    AddSelectionButtons(7005);
    btnDatei = AddPanelButton("btnDatei", QStringLiteral("&Datei"), QStringLiteral("Exportdatei erstellen"), 8313, 888);
    btnDruck = AddPanelButton("btnDruck", QStringLiteral("&Druck"), QStringLiteral("Einträge drucken"), 9201, 888);
    btnPresetL = AddPanelButton("btnPresetL", QStringLiteral("L"), QStringLiteral("Vorgaben laden"), 10089, 405);
    btnPresetS = AddPanelButton("btnPresetS", QStringLiteral("S"), QStringLiteral("Vorgaben speichern"), 10494, 405);
    AddTableButtons(10899);
    BuildPeriodEnd();
    QLabel* lblSubGliederung = nullptr;
    lstSubGliederung = AddPanelList("lstSubGliederung", QStringLiteral("Subgliederung"), 4917, 1, lblSubGliederung);
    KeepCaptionsClear({{lblGliederung, btnVonX, lstGliederung}, {lblSubGliederung, btnBisX, lstSubGliederung}});
    chkSummen = AddPanelCheck("chkSummen", QStringLiteral("Nur Summen"), 7005);
    QWidget* p = pnlButtons;
    lblRecords = Place(MakeNamedLabel(p, "lblRecords", QStringLiteral("00000")), 9297, 444, 672, 192);
    lblRecords->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetTextColour(lblRecords, QColor(0, 0, 255));
    Place(new QLabel(QStringLiteral("Datensätze"), p), 10077, 444)->adjustSize();

    // The grid shows the filter, not the model, so the sums-only view can hide rows without a new
    // query. Row numbers taken from the grid are therefore the filter's, not the model's.
    model_ = new ReportGridModel(this);
    rows_ = new ReportRowsFilter(this);
    rows_->setSourceModel(model_);
    grdDaten = MakeGrid(this, "grdDaten", rows_);
    columns_ = new KeyedColumns(grdDaten, kMarkerWidth);
    // Called back during later loads, when KeyedColumns meets a column without a width; model_
    // must exist by then, as the width is worked out from its header text.
    columns_->SetDefaultWidthOf([this](int key) { return DefaultWidthOf(key); });

    StackUnderPanel(grdDaten);

    ConnectPeriod();
    // activated comes only from a choice by the user, not from setCurrentIndex. Code that selects
    // an entry itself has to call the handler as well, as FillLayoutLists and ApplyReportPreset
    // do.
    connect(lstGliederung, &QComboBox::activated, this, &frmBericht::lstGliederung_Click);
    connect(lstSubGliederung, &QComboBox::activated, this, &frmBericht::lstSubGliederung_Click);
    // the box's state drives the grid, however it was changed (mouse, space bar, accessibility)
    connect(chkSummen, &QCheckBox::toggled, this, &frmBericht::chkSummen_Click);
    connect(btnSelekt, &QPushButton::clicked, this, &frmBericht::btnSelekt_Click);
    connect(btnX, &QPushButton::clicked, this, &frmBericht::btnX_Click);
    connect(btnSpaltenbreiten, &QPushButton::clicked, this, &frmBericht::btnSpaltenbreiten_Click);
    connect(btnDruck, &QPushButton::clicked, this, &frmBericht::btnDruck_Click);
    connect(btnDatei, &QPushButton::clicked, this, &frmBericht::btnDatei_Click);
    connect(btnPresetS, &QPushButton::clicked, this, &frmBericht::btnPresetS_Click);
    connect(btnPresetL, &QPushButton::clicked, this, &frmBericht::btnPresetL_Click);
    connect(btnHelp, &QPushButton::clicked, this, &frmBericht::btnHelp_Click);
    InstallHelpContext(this, 11000);
    ApplyGlobalFont(this);

    // the load step: in the card-terminal mode no fuelling may carry Null as its card payment
    ZeroMissingCardPayments();
}

frmBericht::~frmBericht() = default;

// ---- Set-up ----------------------------------------------------------------------------

QStringList frmBericht::TableFields() const
{
    // Read from the table definition at each call, so the field lists follow the columns the
    // database really has.
    return Shell::MainDatabase.tableDef(QStringLiteral("Tankdaten")).fieldNames();
}

void frmBericht::CreateWindowContent()
{
    setWindowTitle(QStringLiteral("Quorvel 3-Berichte"));
    DisableButtons();
    // closeEvent undoes this under the same switch.
    if (Shell::MouseWheelEnabled)
        HookMouseWheel(this);
    {
        // Holds back a close until the first load and the layout restore are through.
        LoadScope scope(loading_);
        // The list handlers called by FillLayoutLists then set the grouping and the sort order but
        // start no load; there is no date condition or field list yet.
        LayoutLoading = true;
        LoadSelectionValues();
        LayoutOrder = ReadIniValue(kQuorvel, QStringLiteral("BLayoutOrder"), QStringLiteral("Fahrzeug"));
        SubLayoutOrder = ReadIniValue(kQuorvel, QStringLiteral("BSubLayoutOrder"), QString());
        // Has to come before the load: the handlers it calls set SqlSortOrder, which BuildSQL puts
        // into the query.
        FillLayoutLists();
        IntervalDays = OpenPeriod();
        CreateSQLFromDate();
        // LadeTabelle copies ShownFields and GroupMarker into its request, so they must be filled
        // first.
        FelderLaden();
        // Nothing to maintain yet: no column layout has been read from the grid. After a failure
        // the buttons stay disabled.
        if (LadeTabelle(false))
            EnableButtons();

        ColSequence = KeySequenceFromText(ReadIniValue(kFormParameters, QStringLiteral("ReportColSequence"), QString()));
        // The stored list has one key for each position; the extra 0 brings it to the length
        // GetColLayout produces, column count plus one. A key of 0 is skipped when the order is
        // rebuilt.
        ColSequence.push_back(0);
        RecreateColLayout(false);

        // Stored widths belong to positions, not to keys, so the order must stand first. With the
        // order 0, 3, 1, 2 the first stored width goes to key 3; applied before the reordering it
        // would land on key 1.
        columns_->ApplyStoredWidths(JoinWidthList(ReadIniValue(kFormParameters, QStringLiteral("ReportColWidths_1"), QString()),
                                                  ReadIniValue(kFormParameters, QStringLiteral("ReportColWidths_2"), QString())));
        LayoutLoading = false;
    }
    // Called outside the block because it does nothing while the scope still counts.
    LoadFinished();
}

void frmBericht::FelderLaden()
{
    // Changes no column by itself: the new field set shows with the next LadeTabelle.
    const QStringList offered = OfferedFields(TableFields(), Shell::ActiveOperationMode == QLatin1String("ATM"));
    ShownFields = ShownFieldsFrom(offered, ReadIniValue(kQuorvel, QStringLiteral("BFieldSettings"), QString()), GroupMarker);
}

void frmBericht::FillLayoutLists()
{
    const QStringList fields = GroupingFields(TableFields(), Shell::ActiveOperationMode == QLatin1String("ATM"));
    // The entry for no grouping is added first, so index 0 means "no grouping" wherever these
    // lists are set by index.
    for (QComboBox* list : {lstGliederung, lstSubGliederung}) {
        list->clear();
        list->addItem(kNoGrouping);
        list->addItems(fields);
    }
    if (SelectComboItem(lstGliederung, LayoutOrder))
        lstGliederung_Click();
    else
        lstGliederung->setCurrentIndex(-1);
    // A stored sub-grouping that the list does not offer falls back to no sub-grouping. The
    // handler below runs in either case, so SqlSortOrder is set even when the first list found no
    // entry.
    if (!SelectComboItem(lstSubGliederung, SubLayoutOrder))
        lstSubGliederung->setCurrentIndex(0);
    lstSubGliederung_Click();
}

void frmBericht::LoadSelectionValues()
{
    // The selection values are spread over numbered keys starting at 1; they are put together
    // again in that order.
    QStringList pieces;
    for (int k = 1; k <= kSelectionPieces; ++k)
        pieces << ReadIniValue(kQuorvel, QStringLiteral("BFieldSettings_%1").arg(k), QString());
    ReportSelectionValues = SelectionValuesFromPieces(pieces);
}

bool frmBericht::SaveSelectionValues()
{
    const QStringList pieces = SelectionStorePieces(ReportSelectionValues);
    bool written = true;
    // The write stands before the && so that one failed piece does not keep the later ones from
    // being written. SelectionStorePieces must deliver at least kSelectionPieces entries.
    for (int k = 1; k <= kSelectionPieces; ++k)
        written = WriteIniValue(kQuorvel, QStringLiteral("BFieldSettings_%1").arg(k), pieces.at(k - 1)) && written;
    return written;
}

// ---- Query and load --------------------------------------------------------------------

void frmBericht::CreateSQLFromDate()
{
    // The condition is kept as text. Loads started by a grouping or selection change reuse it, so
    // dates typed since then take effect only through Reload.
    SqlDateRange = DateRangeCondition(txtVon->text(), txtBis->text(), btnDateInc->text());
}

QString frmBericht::BuildSQL()
{
    SqlMain = kSqlMain;
    // Building the text also updates the selection mark, which thus follows SqlSelect as it stood
    // when the load began.
    MarkSelection(!SqlSelect.isEmpty());
    return BuildReportSql(SqlDateRange, SqlSelect, SqlSortOrder);
}

bool frmBericht::LadeTabelle(bool MaintainCols)
{
    LoadScope scope(loading_);
    // Must read the order and widths before the model is refilled, as they are taken from the live
    // grid.
    if (MaintainCols)
        GetColLayout();
    // the grid keeps the widths of its positions over a load, as the columns stand in key order
    const std::vector<int> widthsByPosition = columns_->WidthsByPosition();

    grdDaten->hide();
    BusyCursor busy;
    // A load starts with all rows on show. The signal is blocked because chkSummen_Click would
    // enable the buttons in the middle of the load; the filter is therefore reset by hand.
    if (chkSummen->isChecked()) {
        const QSignalBlocker quiet(chkSummen);
        chkSummen->setChecked(false);
        rows_->setSumsOnly(false);
    }
    lblRecords->setText(QStringLiteral("0"));

    ReportLoadRequest request;
    request.sql = BuildSQL();
    request.layoutOrder = LayoutOrder;
    request.subLayoutOrder = SubLayoutOrder;
    request.shownFields = ShownFields;
    request.groupMarker = GroupMarker;
    const ReportLoadResult result = model_->Load(Shell::MainDatabase, request);

    // Gives the width store its new column count first; widths for keys beyond it would be
    // ignored. If the grid had 5 columns before, positions 1 to 3 get their old widths back
    // (position 4 was the hidden last column), and in a grid of 7 the columns from position 4 on
    // keep their defaults.
    columns_->ApplyColumnLook();
    columns_->RestoreWidthsByPosition(widthsByPosition);

    if (!result.ok) {
        // Ends the busy cursor before the message box waits for the user.
        busy.done();
        Prompt::message(QStringLiteral("Fehler beim Laden der Tabelle, Code: ") + result.error, Prompt::Icon::Warning);
        // Grouping and selection are dropped so that the next load runs a plain query by date
        // instead of repeating the one that failed. The grid stays hidden.
        SqlSortOrder = kByDate;
        SqlSelect.clear();
        SubLayoutOrder.clear();
        LayoutOrder.clear();
        return false;
    }
    // A load without fuellings is a success too: the grid stays hidden, the count shows 0 and the
    // result is true.
    if (result.fuellings > 0) {
        if (MaintainCols)
            RecreateColLayout(true);
        grdDaten->show();
        // Works only after show(), because FocusGrid passes over a hidden grid.
        FocusGrid();
    }
    lblRecords->setText(QString::number(result.fuellings));
    return true;
}

void frmBericht::EnableButtons()
{
    SetToolsEnabled(true);
}

void frmBericht::DisableButtons()
{
    SetToolsEnabled(false);
}

void frmBericht::SetToolsEnabled(bool enabled)
{
    // The two grouping lists are not among these controls and can still be used during a load,
    // which is why their handlers check loading_ themselves.
    SetAllEnabled({btnSelekt, btnX, btnDruck, btnDatei, btnSpaltenbreiten, btnVonX, btnBisX, btnVonNow, btnBisNow,
                   btnVonExec, btnBisExec, btnPresetL, btnPresetS, chkSummen},
                  enabled);
}

// ---- Column layout ---------------------------------------------------------------------

int frmBericht::ColumnKeyAt(int position) const
{
    return columns_->ColumnKeyAt(position);
}

int frmBericht::ColumnWidthAt(int position) const
{
    return columns_->ColumnWidthAt(position);
}

void frmBericht::SetColumnWidthAt(int position, int twips)
{
    columns_->SetColumnWidthAt(position, twips);
}

void frmBericht::GetColLayout()
{
    // Both vectors are indexed by display position and are one longer than the column count. With
    // 5 columns they have 6 entries, of which 1 to 4 are filled and 0 and 5 stay 0.
    columns_->GetColLayout(ColSequence, ColWidths);
}

void frmBericht::RecreateColLayout(bool SetColWidths)
{
    LoadScope scope(loading_);
    // Works through the positions from left to right. For 5 columns in key order and the sequence
    // 0, 3, 1, 2, 4, 0, key 3 moves from position 3 to 1, which pushes 1 and 2 to their places;
    // the later steps find nothing to move.
    columns_->RecreateColLayout(ColSequence, ColWidths, SetColWidths);
}

void frmBericht::SetGridDefaultWidths()
{
    columns_->SetDefaultWidths();
}

int frmBericht::DefaultWidthOf(int key) const
{
    return ColumnWidths::DefaultFor(DefaultColumnWidth(model_->headerText(key)), *grdDaten->horizontalHeader(), key);
}

QString frmBericht::WidthListNow() const
{
    return columns_->WidthListNow();
}

QString frmBericht::KeyListNow() const
{
    return columns_->KeyListNow();
}

// ---- Handlers --------------------------------------------------------------------------

void frmBericht::RunWhenIdle(void (frmBericht::*handler)())
{
    // There is one slot: a later choice replaces an earlier one. The handler reads its list when
    // it runs, so it takes the entry selected then.
    pending_ = handler;
}

// After a load or a layout restore: a grouping choice or a close that came meanwhile (a
// message box lets the window see clicks) runs now.
void frmBericht::LoadFinished()
{
    // An outer load is still running; its own call comes later.
    if (loading_ > 0)
        return;
    if (pending_) {
        // The zero timer runs the handler from the event loop, after the current handler has
        // returned. With this as its context, it is dropped if the window is destroyed first.
        QTimer::singleShot(0, this, [this] {
            // Emptied before the call, so the handler can postpone itself again and a second
            // queued timer finds nothing to run.
            auto handler = std::exchange(pending_, nullptr);
            if (handler)
                (this->*handler)();
        });
    }
    if (closePending_) {
        // Cleared first, because closeEvent sets it again if another load is running by then.
        closePending_ = false;
        QTimer::singleShot(0, this, &QWidget::close);
    }
}

void frmBericht::Reload()
{
    CreateSQLFromDate();
    LoadKeepingLayout();
}

void frmBericht::LoadKeepingLayout()
{
    DisableButtons();
    LadeTabelle(true);
    // The buttons come back even after a failed load, so the user can change the period or the
    // selection and try again.
    EnableButtons();
    LoadFinished();
}

void frmBericht::lstGliederung_Click()
{
    if (lstGliederung->currentIndex() < 0)
        return;
    // Tells two callers apart. During a load with LayoutLoading off, the user has chosen through a
    // message box, and the choice waits. With LayoutLoading on, the window's own code is restoring
    // settings, and the values are taken at once without a load.
    if (loading_ > 0 && !LayoutLoading) {
        RunWhenIdle(&frmBericht::lstGliederung_Click);
        return;
    }
    LayoutOrder = lstGliederung->currentText();
    // Without a grouping there is no sub-grouping either, so the second list is set back too. That
    // fires no handler, hence the explicit clear.
    if (LayoutOrder == kNoGrouping) {
        LayoutOrder.clear();
        lstSubGliederung->setCurrentIndex(0);
        SubLayoutOrder.clear();
    }
    // Settings or a preset may have left the list's entry text here; the query parts use an empty
    // string for no grouping.
    if (SubLayoutOrder == kNoGrouping)
        SubLayoutOrder.clear();
    SqlSortOrder = SortOrderFor(LayoutOrder, SubLayoutOrder);
    if (!LayoutLoading)
        LoadKeepingLayout();
}

void frmBericht::lstSubGliederung_Click()
{
    if (lstSubGliederung->currentIndex() < 0)
        return;
    if (loading_ > 0 && !LayoutLoading) {
        RunWhenIdle(&frmBericht::lstSubGliederung_Click);
        return;
    }
    // Unlike the first list's handler, this one leaves the other list alone; the sort order is
    // always worked out from both.
    SubLayoutOrder = lstSubGliederung->currentText();
    if (SubLayoutOrder == kNoGrouping)
        SubLayoutOrder.clear();
    SqlSortOrder = SortOrderFor(LayoutOrder, SubLayoutOrder);
    if (!LayoutLoading)
        LoadKeepingLayout();
}

void frmBericht::chkSummen_Click()
{
    DisableButtons();
    {
        BusyCursor busy;
        // Only filters the rows already loaded; no query runs and the record count stays.
        rows_->setSumsOnly(chkSummen->isChecked());
    }
    if (chkSummen->isChecked())
        ShowGroupingColumns();
    EnableButtons();
}

// A sum row names its group only in the grouping field's column; with the sums alone on
// show, that column may lie far to the right of the part of the grid in view. Bring the
// sub-grouping's column and then the grouping's into view.
void frmBericht::ShowGroupingColumns()
{
    // With no rows there is no cell to scroll to.
    if (rows_->rowCount() == 0)
        return;
    const QStringList& shown = model_->shownFields();
    for (const QString& field : {SubLayoutOrder, LayoutOrder}) {
        if (field.isEmpty())
            continue;
        for (int k = 0; k < shown.size(); ++k) {
            if (shown.at(k).compare(field, Qt::CaseInsensitive) == 0) {
                // Column 0 is the marker, so the field at index 0 stands in column 1. The grouping
                // comes last in the loop and so has the final say over the view.
                grdDaten->scrollTo(rows_->index(0, k + 1), QAbstractItemView::EnsureVisible);
                break;
            }
        }
    }
}

void frmBericht::btnSelekt_Click()
{
    // the field set without the group marker's flag, before and after the dialog
    const auto fieldSet = [] {
        // Read from the settings at each call, so a change made while the dialog was open shows up
        // in the comparison. A text of 12 characters is compared by its last 11.
        const QString settings = ReadIniValue(kQuorvel, QStringLiteral("BFieldSettings"), QString());
        return settings.size() > 1 ? settings.mid(1) : settings;
    };
    DisableButtons();
    // Taken here because the load below runs without maintaining columns; the order is needed
    // again if the field set turns out unchanged.
    GetColLayout();
    const QString fieldsBefore = fieldSet();
    bool chosen = false;
    QString select;
    {
        frmBSetup dialog(this);
        dialog.setWindowTitle(Prompt::kTitle + QStringLiteral("-Einstellungen"));
        dialog.FelderErzeugen();
        CenterAndShowForm(&dialog, true);
        // The results are copied out before the block destroys the dialog.
        chosen = dialog.Continue;
        select = dialog.sql;
    }
    // If the dialog was not confirmed, the selection and the rows stay as they are.
    if (chosen) {
        SqlSelect = select;
        FelderLaden();
        LadeTabelle(false);
        // other fields start at their default widths; the same fields keep their order
        if (fieldSet() != fieldsBefore)
            SetGridDefaultWidths();
        else
            RecreateColLayout(false);
    }
    EnableButtons();
    FocusGrid();
    LoadFinished();
}

void frmBericht::btnX_Click()
{
    DisableButtons();
    // Drops only the selection; period, grouping and sort order stay in force for the load below.
    SqlSelect.clear();
    BuildSQL();
    MarkSelection(false);
    FocusGrid();
    if (LadeTabelle(true))
        EnableButtons();
    FocusGrid();
    LoadFinished();
}

void frmBericht::btnSpaltenbreiten_Click()
{
    // Every answer other than No goes ahead.
    if (Prompt::ask(QStringLiteral("Tabelleneinstellungen rücksetzen?")) != Prompt::Answer::No) {
        // Loading without maintaining columns leaves them in key order; the widths kept by
        // position are then replaced by the defaults.
        LadeTabelle(false);
        SetGridDefaultWidths();
        LoadFinished();
    }
    FocusGrid();
}

void frmBericht::btnDruck_Click()
{
    DisableButtons();
    {
        // The dialog holds a reference to this report; the block ends it before the buttons work
        // again.
        frmBDruck dialog(*this, this);
        dialog.setWindowTitle(Prompt::kTitle + QStringLiteral("-Druck"));
        CenterAndShowForm(&dialog, true);
    }
    EnableButtons();
    FocusGrid();
}

void frmBericht::btnDatei_Click()
{
    DisableButtons();
    {
        frmBDatei dialog(*this, this);
        dialog.setWindowTitle(Prompt::kTitle + QStringLiteral("-Export"));
        CenterAndShowForm(&dialog, true);
    }
    EnableButtons();
    FocusGrid();
}

void frmBericht::btnHelp_Click()
{
    ShowHelpTopic(this, 11000);
    FocusGrid();
}

// ---- Presets ---------------------------------------------------------------------------

QString frmBericht::ReportPresetNow() const
{
    // The field settings come from the settings file, the rest from the window, with widths and
    // keys as the grid shows them at this moment.
    return ReportPresetText(LayoutOrder, SubLayoutOrder, WidthListNow(), KeyListNow(),
                            ReadIniValue(kQuorvel, QStringLiteral("BFieldSettings"), QString()), SqlSelect,
                            ReportSelectionValues);
}

void frmBericht::btnPresetS_Click()
{
    // what could not be loaded again is not stored
    if (const QString refusal = ReportPresetRefusal(LayoutOrder, SubLayoutOrder, SqlSelect, ReportSelectionValues);
        !refusal.isEmpty()) {
        Prompt::message(refusal, Prompt::Icon::Warning);
        return;
    }
    // The returned name is handed to the next save or load dialog.
    ActualPresetName = SavePresetInDialog(this, QStringLiteral("Bericht"), ActualPresetName, ReportPresetNow());
}

void frmBericht::btnPresetL_Click()
{
    const std::optional<LoadedPreset> preset = LoadPresetInDialog(this, QStringLiteral("Bericht"), ActualPresetName);
    if (!preset)
        return;
    ActualPresetName = preset->name;
    ApplyReportPreset(preset->value);
}

bool frmBericht::ApplyReportPreset(const QString& value)
{
    // every field is read before anything is changed: a preset that cannot be read leaves
    // the report, its settings and BFieldSettings as they were
    QString error;
    const std::optional<ReportPresetValue> preset = ParseReportPreset(value, Shell::MainDatabase, &error);
    if (!preset) {
        Prompt::message(QStringLiteral("Fehler beim Laden von Vorgaben. Code: ") + error, Prompt::Icon::Warning);
        return false;
    }
    LayoutOrder = preset->layoutOrder;
    SubLayoutOrder = preset->subLayoutOrder;
    {
        // Must be written before FelderLaden runs below, which reads the fields from the settings
        // and not from the preset.
        IniWrites ini;
        ini.write(kQuorvel, QStringLiteral("BFieldSettings"), preset->fieldSettings);
    }
    SqlSelect = preset->select;
    ReportSelectionValues = preset->selectionValues;

    {
        // Lets the handlers take over both lists without a load each; one load follows after the
        // block.
        LoadScope scope(loading_);
        LayoutLoading = true;
        // the lists select the entries the preset names ("<Keine>" is one of them), not what
        // the first list's handler has left of the sub-grouping
        if (SelectComboItem(lstGliederung, preset->layoutOrder))
            lstGliederung_Click();
        if (SelectComboItem(lstSubGliederung, preset->subLayoutOrder))
            lstSubGliederung_Click();
        // No entry matched the preset's sub-grouping: fall back to the first entry, no grouping,
        // and let the handler update the sort order.
        if (lstSubGliederung->currentIndex() < 0 && lstSubGliederung->count() > 0) {
            lstSubGliederung->setCurrentIndex(0);
            lstSubGliederung_Click();
        }
        ColSequence = preset->keys;
        ColSequence.push_back(0);
        FelderLaden();
        // The order has to stand on the grid before the load below, because that load calls
        // GetColLayout first and overwrites ColSequence with what the grid shows.
        RecreateColLayout(false);
        LayoutLoading = false;
    }
    // With the scope closed and LayoutLoading off, this call runs the load for the whole preset.
    lstGliederung_Click();

    SetColumnWidthAt(0, kMarkerWidth);
    // Comes after the load, which puts the former widths back. Width 0 belongs to position 1, as
    // the marker has none in the list. For 5 columns the loop uses at most 4 widths and ignores
    // the rest.
    for (size_t i = 0; i < preset->widths.size() && int(i) + 1 < model_->columnCount(); ++i)
        SetColumnWidthAt(int(i) + 1, preset->widths[i]);
    return true;
}

// ---- Window ----------------------------------------------------------------------------

void frmBericht::FocusGrid()
{
    // After a load without fuellings the grid is hidden, and the focus stays where it is.
    if (grdDaten->isEnabled() && grdDaten->isVisible())
        grdDaten->setFocus();
}

void frmBericht::closeEvent(QCloseEvent* event)
{
    if (loading_ > 0) {
        // a close that comes while a load runs (through a message box) waits for its end
        closePending_ = true;
        event->ignore();
        return;
    }
    if (Shell::MouseWheelEnabled)
        UnhookMouseWheel(this);
    IniWrites ini;
    // The two add calls take in the results of helpers that write their settings themselves.
    ini.add(SaveFormParameters(this, QStringLiteral("Bericht"), true));
    // Stores the entry's text instead of an empty string, so that the next opening finds "no
    // grouping" in the list.
    ini.write(kQuorvel, QStringLiteral("BLayoutOrder"), LayoutOrder.isEmpty() ? kNoGrouping : LayoutOrder);
    ini.write(kQuorvel, QStringLiteral("BSubLayoutOrder"), SubLayoutOrder);
    // The width list is split over two keys; CreateWindowContent joins them in the same order.
    const SplitWidths widths = SplitWidthList(WidthListNow());
    ini.write(kFormParameters, QStringLiteral("ReportColWidths_1"), widths.first);
    ini.write(kFormParameters, QStringLiteral("ReportColWidths_2"), widths.second);
    ini.write(kFormParameters, QStringLiteral("ReportColSequence"), KeyListNow());
    ini.add(SaveSelectionValues());
    ini.finish();
    event->accept();
}

void RegisterFuelReport(frmStart& start)
{
    start.SetWindowFactory(QStringLiteral("btnBerichte"), [](frmStart&) -> QWidget* {
        auto* report = new frmBericht;
        // The settings and the first load are done before the main window receives the pointer.
        // The report is created without a parent.
        report->CreateWindowContent();
        return report;
    });
}
