/*
 * Shows a query's rows in a grid and keeps the grid's highlighted row and the recordset's position
 * in step. Opening, reloading and sorting all run through OpenRecordset() and then HiliteGrid(),
 * which takes the row from the recordset; moves made in the grid go the other way, through the
 * currentRowChanged handler. Columns must be built before a sort order can be worked out or a
 * stored layout applied. Commands run with the buttons disabled and switch them on again when
 * usable rows or a finished load allow it. Column widths, order and sort column are read from the
 * ini settings on opening and written once on closing.
 */
#include "shell/ListWindow.h"
#include "shell/column_widths.h"

#include "shell/sql_text.h"
#include "shell/window_utils.h"
#include "shell/BusyCursor.h"
#include "shell/EditDialog.h"
#include "shell/row_handover.h"
#include "platform/JetError.h"
#include "platform/Prompt.h"
#include "platform/Twips.h"
#include "shell/help_topics.h"
#include "shell/ini_access.h"
#include "shell/list_layout.h"
#include "shell/list_rows.h"
#include "shell/mouse_wheel.h"
#include "shell/shell_state.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

namespace {
const QString kSection = QStringLiteral("FormParameters");
const QColor kSelectedRow(255, 255, 0);
} // namespace

QString ErrorDescription(const std::exception& error)
{
    // A database error brings its own description; for other exceptions the what() text is decoded
    // with the local 8-bit encoding.
    if (const auto* jetError = dynamic_cast<const jet::Error*>(&error))
        return jetError->description();
    return QString::fromLocal8Bit(error.what());
}

// Builds the button panel, the model and the grid, but loads nothing: the grid stays hidden until
// LadeTabelle() finds rows. Only quit, print, export, column reset and help get a click handler in
// this constructor.
ListWindow::ListWindow(ListWindowSetup setup, jet::Database& db, QWidget* parent)
    : QWidget(parent), setup_(std::move(setup)), db_(db)
{
    setObjectName(setup_.windowName);
    setWindowTitle(Prompt::kTitle + setup_.captionSuffix);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    pnlButtons = new QFrame(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    auto* panel = new QVBoxLayout(pnlButtons);
    panel->setContentsMargins(4, 4, 4, 4);
    auto* buttons = new QHBoxLayout;
    btnQuit = MakeButton("btnQuit", QStringLiteral("&Schließen"), QStringLiteral("Fenster schließen"));
    btnNeu = MakeButton("btnNeu", QStringLiteral("&Neu"), QStringLiteral("Neuen Eintrag erstellen"));
    btnEdit = MakeButton("btnEdit", QStringLiteral("&Ändern"), QStringLiteral("Eintrag bearbeiten"));
    btnDelete = MakeButton("btnDelete", QStringLiteral("&Löschen"), QStringLiteral("Eintrag entfernen"));
    btnSelekt = MakeButton("btnSelekt", QStringLiteral("&Selekt"), QStringLiteral("Selektion erstellen"));
    btnX = MakeButton("btnX", QStringLiteral("&X"), QStringLiteral("Alle Einträge darstellen"));
    btnDatei = MakeButton("btnDatei", QStringLiteral("&Datei"), QStringLiteral("Exportdatei erstellen"));
    btnDruck = MakeButton("btnDruck", QStringLiteral("&Druck"), QStringLiteral("Einträge drucken"));
    btnSpaltenbreiten = MakeButton("btnSpaltenbreiten", QString(), QStringLiteral("Standardeinstellungen für Tabelle laden"));
    btnSpaltenbreiten->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    btnHelp = MakeButton("btnHelp", QString(), QStringLiteral("Hilfe"));
    btnHelp->setIcon(style()->standardIcon(QStyle::SP_DialogHelpButton));
    for (QPushButton* b : {btnQuit, btnNeu, btnEdit, btnDelete, btnSelekt, btnX, btnDatei, btnDruck,
                           btnSpaltenbreiten, btnHelp})
        buttons->addWidget(b);
    buttons->addStretch(1);
    panel->addLayout(buttons);

    auto* second = new QHBoxLayout;
    lblRecords = new QLabel(QStringLiteral("00000"), pnlButtons);
    lblRecords->setObjectName(QStringLiteral("lblRecords"));
    lblRecords->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblRecords->setMinimumWidth(50);
    QPalette blue = lblRecords->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    lblRecords->setPalette(blue);
    Label5 = new QLabel(QStringLiteral("Datensätze"), pnlButtons);
    Label5->setObjectName(QStringLiteral("Label5"));
    second->addWidget(lblRecords);
    second->addWidget(Label5);
    lblRecords->setVisible(setup_.showsCounter);
    Label5->setVisible(setup_.showsCounter);
    second->addSpacing(12);
    // The label exists only for lists that ask for it, and it starts hidden.
    if (setup_.hasMessageLabel) {
        lblMessage = new QLabel(pnlButtons);
        lblMessage->setObjectName(QStringLiteral("lblMessage"));
        lblMessage->setFrameShape(QFrame::Box);
        lblMessage->setMinimumWidth(Twips::toPixels(3000));
        lblMessage->hide();
        second->addWidget(lblMessage);
    }
    extraRow_ = new QHBoxLayout;
    second->addLayout(extraRow_);
    second->addStretch(1);
    panel->addLayout(second);
    outer->addWidget(pnlButtons);

    datDaten = new ListModel(this);
    datDaten->setObjectName(QStringLiteral("datDaten"));
    // The model asks the window for the text and colour of a cell and passes read errors to it, so
    // these callbacks run while the grid is being drawn and must stay quick.
    datDaten->setCellText([this](int row, int column, const QVariant& v) { return CellText(row, column, v); });
    datDaten->setCellColour([this](int row, int column, const QVariant& v) { return CellColour(row, column, v); });
    datDaten->setDataError([this](const jet::Error& e) { ReportDataError(e); });
    // the count of a list keyed in steps comes after its first screen, and the keying only
    // starts once that screen is painted
    connect(datDaten, &ListModel::keysComplete, this,
            [this] { lblRecords->setText(QString::number(datDaten->recordCount())); });
    datDaten->setKeyingDeferred(setup_.keysInSteps);

    grdDaten = new QTableView(this);
    grdDaten->setObjectName(QStringLiteral("grdDaten"));
    grdDaten->setModel(datDaten);
    grdDaten->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdDaten->setSelectionMode(QAbstractItemView::SingleSelection);
    grdDaten->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // ScrollToColumn() sets the scroll bar to a pixel offset, which is only right in this scroll
    // mode.
    grdDaten->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    grdDaten->setSortingEnabled(false);
    grdDaten->setWordWrap(false);
    grdDaten->verticalHeader()->hide();
    grdDaten->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdDaten->verticalHeader()->setDefaultSectionSize(grdDaten->fontMetrics().height() + 4);
    grdDaten->horizontalHeader()->setHighlightSections(false);
    // stored widths go down to 5 twips; the header would otherwise widen them to its minimum
    grdDaten->horizontalHeader()->setMinimumSectionSize(1);
    QPalette selected = grdDaten->palette();
    selected.setColor(QPalette::Highlight, kSelectedRow);
    // Black text keeps the highlighted row readable on the yellow background.
    selected.setColor(QPalette::HighlightedText, Qt::black);
    grdDaten->setPalette(selected);
    // A load without rows hides the grid; its place stays, so that the button panel keeps its
    // height and the grid comes back where it was.
    QSizePolicy keepPlace = grdDaten->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    grdDaten->setSizePolicy(keepPlace);
    grdDaten->hide();
    outer->addWidget(grdDaten, 1);

    // Three filters are needed: keys arrive at the table itself, while mouse events arrive at the
    // viewport of the cells or at that of the header.
    grdDaten->installEventFilter(this);
    grdDaten->viewport()->installEventFilter(this);
    grdDaten->horizontalHeader()->viewport()->installEventFilter(this);

    // the data control follows the grid's current row
    connect(grdDaten->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!current.isValid() || !datDaten->hasRecordset())
                    return;
                try {
                    auto& rs = datDaten->recordset();
                    // Grid rows and AbsolutePosition() count alike from 0. The comparison also
                    // stops an echo: when HiliteGrid() sets the current index from the recordset,
                    // the position already matches and the recordset is not moved again.
                    if (rs.AbsolutePosition() != current.row() && current.row() < datDaten->rowCount())
                        rs.setAbsolutePosition(current.row());
                } catch (const jet::Error&) {
                }
            });
    grdDaten->horizontalHeader()->setSectionsClickable(setup_.sortsByHeader);
    connect(grdDaten->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // Header clicks do nothing while the grid is hidden or disabled, for example during a
        // load.
        if (setup_.sortsByHeader && GridUsable())
            SortGrid(column);
    });
    connect(grdDaten, &QAbstractItemView::doubleClicked, this, [this] {
        // Without a station link a double click opens the editor only in lists that allow it; with
        // a link it does so in each list.
        if (setup_.doubleClickEditsWithoutLink || !NoStationLink())
            EditCommand();
    });
    connect(btnDruck, &QPushButton::clicked, this, [this] { PrintCommand(); });
    connect(btnDatei, &QPushButton::clicked, this, [this] { ExportCommand(); });
    connect(btnQuit, &QPushButton::clicked, this, &ListWindow::btnQuit_Click);
    connect(btnSpaltenbreiten, &QPushButton::clicked, this, &ListWindow::btnSpaltenbreiten_Click);
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        ShowHelpTopic(this, setup_.helpContext);
        FocusGrid();
    });
    resize(Twips::toPixels(11400), Twips::toPixels(6300));
}

ListWindow::~ListWindow() = default;

QPushButton* ListWindow::MakeButton(const char* name, const QString& caption, const QString& tip)
{
    return MakeDialogButton(pnlButtons, name, caption, tip);
}

QList<QPushButton*> ListWindow::CommandButtons() const
{
    // btnQuit and btnHelp are left out, so DisableButtons() never takes away the way to close the
    // window or to open the help.
    return {btnNeu, btnEdit, btnDelete, btnSelekt, btnX, btnDatei, btnDruck, btnSpaltenbreiten};
}

bool ListWindow::NoStationLink() { return Shell::LinkSetup.ConnectionMode == 2; }

void ListWindow::EnableButtons()
{
    // Without a station link the buttons named by LinkCommandButtons() stay disabled, whatever
    // command has just finished.
    const QList<QPushButton*> needLink = NoStationLink() ? LinkCommandButtons() : QList<QPushButton*>{};
    for (QPushButton* b : CommandButtons())
        b->setEnabled(!needLink.contains(b));
}

void ListWindow::DisableButtons()
{
    for (QPushButton* b : CommandButtons())
        b->setEnabled(false);
}

// Fills two parallel lists, one element per column in model order plus an empty one at the end:
// three columns give four names and four values. A column without a field gets an empty value, so
// the indexes still match.
void ListWindow::CurrentRowFields(QStringList& names, QStringList& values) const
{
    const jet::Recordset& rs = datDaten->recordset();
    // Collected in local lists first, so that names and values keep their old content if reading a
    // field throws.
    QStringList n, v;
    for (const ListColumn& c : datDaten->columns()) {
        n << c.field;
        v << (c.field.isEmpty() ? QString() : HandOverText(rs.value(c.field)));
    }
    names = n << QString();
    values = v << QString();
}

void ListWindow::HandOverRow(const QString& mode, QStringList& names, QStringList& values) const
{
    // Mode "E" hands over the current row. Any other mode hands over the same names with blank
    // values, including the empty last element, so an editor meets the same list lengths in both
    // cases.
    if (mode == QLatin1String("E")) {
        CurrentRowFields(names, values);
        return;
    }
    QStringList n;
    for (const ListColumn& c : datDaten->columns())
        n << c.field;
    names = n << QString();
    values = QStringList(names.size(), QString());
}

// Runs one edit from start to end and returns the editor's Continue, or 0 when the row could not
// be read and the editor was not shown. The mode is set before the caption and visibility calls,
// and the row is handed over before SetTextFields().
int ListWindow::RunEditor(EditDialog& editor, const QString& mode, QStringList& names, QStringList& values)
{
    DisableButtons();
    editor.Mode = mode;
    editor.SetModeCaption();
    editor.ApplyModeVisibility();
    try {
        HandOverRow(mode, names, values);
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("Darstellen von Daten"), e);
        // The buttons were disabled at the start, so this early way out has to restore them and
        // the focus itself.
        EnableButtons();
        FocusGrid();
        return 0;
    }
    editor.SetTextFields();
    editor.BeforeShow();
    CenterAndShowForm(&editor, true);
    EnableButtons();
    FocusGrid();
    return editor.Continue;
}

// A list without a print or export dialog hides the buttons that would open them.
void ListWindow::PrintCommand() {}
void ListWindow::ExportCommand() {}

namespace {
const QColor kFilterRed(255, 0, 0);
} // namespace

void ListWindow::SetFilterMark(bool filtered)
{
    // The colour is the only record of the filter state, and FilterMarked() reads it back. The
    // normal colour is borrowed from btnQuit, which this method never recolours.
    SetTextColour(btnX, filtered ? kFilterRed : btnQuit->palette().color(QPalette::ButtonText));
}

bool ListWindow::FilterMarked() const { return btnX->palette().color(QPalette::ButtonText) == kFilterRed; }

void ListWindow::ShowSelectionResult(int result)
{
    // Result 3 clears the mark and 2 sets it; with any other value the mark stays as it was.
    if (result == 3)
        SetFilterMark(false);
    else if (result == 2)
        SetFilterMark(true);
}

void ListWindow::ReloadInOwnOrder(const QString& sortedField)
{
    DisableButtons();
    const auto& columns = datDaten->columns();
    // Stays -1 when no column shows sortedField, and no column index is then passed as
    // highlighted. If several columns share the field, the last one wins.
    int sorted = -1;
    for (int i = 0; i < int(columns.size()); ++i)
        if (columns[size_t(i)].field == sortedField)
            sorted = i;
    datDaten->setHeaderHighlight(sorted);
    // Both 1 (rows) and 2 (no rows) count as loaded. After a failure, 0, the command buttons stay
    // disabled.
    if (LadeTabelle(0) != 0)
        EnableButtons();
    FocusGrid();
}

bool ListWindow::ConfirmDelete()
{
    // The row is checked before the question is asked, so nobody confirms a deletion that has no
    // row to act on.
    if (!UsableRowOrWarn(*this))
        return false;
    if (!Prompt::askYesNo(QStringLiteral("Wirklich löschen?"))) {
        FocusGrid();
        return false;
    }
    return true;
}

// Deletes the highlighted row by its "Nr" in two steps supplied by the caller. If stationsAgree
// returns false, deleteRow is not called, and ShowRowsAfterDelete(false) only brings the buttons,
// count and highlight back.
void ListWindow::DeleteHighlightedRow(const std::function<bool(qint32 nr)>& stationsAgree,
                                      const std::function<void(qint32 nr)>& deleteRow)
{
    if (!ConfirmDelete())
        return;
    try {
        // Read before anything is deleted, because afterwards the recordset no longer stands on a
        // readable row.
        const qint32 nr = datDaten->recordset().value(QStringLiteral("Nr")).toInt();
        DisableButtons();
        // the stations first: a number they still know is not removed from the table
        const bool ok = stationsAgree(nr);
        if (ok)
            deleteRow(nr);
        ShowRowsAfterDelete(ok);
    } catch (const std::exception& e) {
        grdDaten->hide();
        Prompt::message(QStringLiteral("Fehler beim Löschen eines Eintrags, Code: ") + ErrorDescription(e),
                        Prompt::Icon::Warning);
    }
}

void ListWindow::ShowRowsAfterDelete(bool deleted)
{
    jet::Recordset& rs = datDaten->recordset();
    // The position moves on only after a real deletion; a refused one leaves the highlight on the
    // same row.
    if (deleted)
        MoveAfterDelete(rs);
    lblRecords->setText(QString::number(rs.RecordCount()));
    if (rs.RecordCount() > 0) {
        EnableButtons();
    } else {
        // nothing left to change or delete
        DisableButtons();
        // Switched on again after DisableButtons(), so that an empty list can still be widened to
        // all entries, and a new one entered where the list permits it.
        btnX->setEnabled(true);
        btnNeu->setEnabled(NewUsableWhenEmpty());
        grdDaten->hide();
    }
    HiliteGrid();
    QApplication::processEvents();
    FocusGrid();
}

// isHidden() reports only an explicit hide(), not a parent that is not on screen yet. A loaded
// grid therefore counts as usable even before the window is first shown.
bool ListWindow::GridUsable() const { return grdDaten->isEnabled() && !grdDaten->isHidden(); }

void ListWindow::FocusGrid()
{
    if (GridUsable())
        grdDaten->setFocus();
}

namespace {

// A message of the list: an arrow for as long as it is shown, even while the list loads
// under the hourglass; the hourglass comes back with the job when the box is closed.
void warnWithArrow(const QString& text)
{
    BusyCursor arrow(Qt::ArrowCursor);
    Prompt::message(text, Prompt::Icon::Warning);
}

} // namespace

void ListWindow::ReportError(const QString& action, const std::exception& error) const
{
    warnWithArrow(QStringLiteral("Fehler beim %1, Code: %2").arg(action, ErrorDescription(error)));
}

// ---- Pick mode -----------------------------------------------------------------------

namespace {
const QString kUse = QStringLiteral("&Verwenden");
constexpr int kCompactWidening = 120;   // twips
} // namespace

// The caption of btnQuit is the mode itself; no separate flag exists. Changing that text elsewhere
// would turn pick mode off, and btnQuit_Click() would then close without handing over a row.
bool ListWindow::PickMode() const { return btnQuit->text() == kUse; }

void ListWindow::EnterPickMode(const PickModeSetup& setup)
{
    ParentWin = setup.parentWin;
    // Runs before the caption changes, so PickMode() still answers with the old state inside it.
    PrepareForPick();
    btnQuit->setText(kUse);
    if (setup.useTip)
        btnQuit->setToolTip(QStringLiteral("Gewählten Eintrag verwenden"));
    if (setup.toolbar == PickToolbar::Compact) {
        // The extra 120 twips are 8 pixels at 96 dpi, added to the width the new caption needs.
        btnQuit->setMinimumWidth(btnQuit->sizeHint().width() + Twips::toPixels(kCompactWidening));
        btnDruck->hide();
        btnDatei->hide();
    }
}

void ListWindow::ShowAsChooser(const PickModeSetup& setup)
{
    // Pick mode is entered before the content is loaded, so code that runs during the load already
    // sees PickMode() as true.
    EnterPickMode(setup);
    CreateWindowContent();
    if (setup.preselectNr && datDaten->hasRecordset()) {
        try {
            const qint32 nr = *setup.preselectNr;
            jet::Recordset& rs = datDaten->recordset();
            if (rs.FindFirst([nr](const jet::Recordset& r) {
                    const QVariant v = r.value(QStringLiteral("Nr"));
                    // A null number never matches, and the comparison is made in 64 bits so that a
                    // large value is not cut down to a false hit. The search moves only the
                    // recordset, hence the HiliteGrid() call after a hit.
                    return !v.isNull() && v.toLongLong() == nr;
                }))
                HiliteGrid();
        } catch (const std::exception& e) {
            ReportError(QStringLiteral("Positionieren"), e);
        }
    }
    ShowFormAtSavedPosition(this, setup_.placementKey, true);
}

void ListWindow::btnQuit_Click()
{
    // The row is used before close(), while the recordset and its position are still there.
    if (PickMode())
        UseHighlightedRow();
    close();
}

// ---- Opening -----------------------------------------------------------------------

void ListWindow::CreateWindowContent()
{
    // Opens the list in one of two ways. Without a stored layout LadeTabelle(-1) builds the
    // columns and loads. With one, the columns are built first, then the stored order is set, the
    // rows are loaded, and widths and positions are applied last. Buttons stay disabled if the
    // load fails.
    setWindowTitle(Prompt::kTitle + setup_.captionSuffix);
    DisableButtons();
    if (setup_.hooksMouseWheel && Shell::MouseWheelEnabled)
        HookMouseWheel(this);
    if (!setup_.storesLayout) {
        // nothing stored to apply: the columns as built, the rows in the list's own order
        try {
            if (LadeTabelle(-1) != 0)
                EnableButtons();
        } catch (const std::exception& e) {
            ReportError(QStringLiteral("Laden des Fensters"), e);
        }
        return;
    }
    try {
        SortColumn = StoredSortColumn(ReadIniValue(kSection, setup_.iniPrefix + QStringLiteral("SortCol"), QStringLiteral("0")));
        // Has to come before NextSortOrder(), which checks the column against the model's column
        // count and reads its field name.
        BuildColumns();
        // Loading in the stored sort order straight away gives the same list as loading and
        // then sorting, with one query instead of two.
        QString order;
        // Works like a header click on the stored column: ascending, or descending if the list's
        // preset order is already the ascending one for that field.
        const bool sortable = NextSortOrder(SortColumn, order);
        if (sortable)
            SortOrder() = order;
        // Called with 0 because the columns exist already; -1 would build them a second time.
        const short r = LadeTabelle(0);
        if (r != 0) {
            // FinishSort() does what remains of a sort once the rows are loaded. For a column
            // number that does not exist SortGrid() is called instead, and it reports the error.
            if (sortable)
                FinishSort(SortColumn);
            else
                SortGrid(SortColumn);
        }
        // Applied after FinishSort(), so the stored left column decides the final horizontal
        // scroll position.
        ApplyStoredLayout();
        if (r != 0)
            EnableButtons();
    } catch (const BadStoredLayout&) {
        warnWithArrow(QStringLiteral("Fehler beim Laden des Fensters, Code: Typen unverträglich"));
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("Laden des Fensters"), e);
    }
}

void ListWindow::ApplyStoredLayout()
{
    const int n = datDaten->columnCount();
    // The widths are kept under two keys and joined to one list before they are read.
    const QString widths = JoinedWidthList(
        ReadIniValue(kSection, setup_.iniPrefix + QStringLiteral("ColWidths_1"), QString()),
        ReadIniValue(kSection, setup_.iniPrefix + QStringLiteral("ColWidths_2"), QString()));
    const QString sequenceText = setup_.movableColumns
                                     ? ReadIniValue(kSection, setup_.iniPrefix + QStringLiteral("ColSequence"), QString())
                                     : QString();
    const QStringList storedCaptions =
        StoredLayoutCaptions(std::max(StoredValueCount(widths), StoredValueCount(sequenceText)));
    // Captions that belong to the stored values mean that they were saved for a different set of
    // columns, so they are matched by caption instead of by index.
    if (!storedCaptions.isEmpty()) {
        ApplyCarriedLayout(widths, sequenceText, storedCaptions);
        return;
    }
    const auto storedWidths = StoredWidths(widths, n);
    for (int i = 0; i < n; ++i)
        if (storedWidths[i])
            SetColumnWidth(i, *storedWidths[i]);

    const StoredSequence sequence = StoredPositions(sequenceText, n);
    // placed in the order of their positions, so that the stored order comes back whole
    std::vector<int> byPosition(n);
    std::iota(byPosition.begin(), byPosition.end(), 0);
    std::stable_sort(byPosition.begin(), byPosition.end(), [&](int a, int b) {
        // A column without a stored position sorts as n, behind the placed ones, and is then
        // skipped. With stored positions 2, 0, 1 for columns 0, 1, 2 the columns are placed in the
        // order 1, 2, 0, each behind the one before, so no later move disturbs an earlier one.
        return sequence.positions[a].value_or(n) < sequence.positions[b].value_or(n);
    });
    for (int column : byPosition)
        if (sequence.positions[column])
            SetColumnPosition(column, *sequence.positions[column]);
    // A missing left column, given as a negative number, becomes column 0.
    LeftColumn = std::max(sequence.leftColumn, 0);
    ScrollToColumn(LeftColumn);
}

// Applies a layout saved for other columns, after LayoutByCaption() has turned it into widths and
// positions for the present ones. Each column gets a position here, while a width may be missing,
// and the fitted one then stays.
void ListWindow::ApplyCarriedLayout(const QString& widths, const QString& sequence, const QStringList& storedCaptions)
{
    QStringList captions;
    for (const ListColumn& c : datDaten->columns())
        captions << c.caption;
    const CarriedLayout carried = LayoutByCaption(widths, sequence, storedCaptions, captions);
    const int n = int(captions.size());
    for (int i = 0; i < n; ++i)
        if (carried.widths[i])
            SetColumnWidth(i, *carried.widths[i]);
    std::vector<int> byPosition(n);
    std::iota(byPosition.begin(), byPosition.end(), 0);
    std::sort(byPosition.begin(), byPosition.end(),
              [&](int a, int b) { return carried.positions[a] < carried.positions[b]; });
    for (int column : byPosition)
        SetColumnPosition(column, carried.positions[column]);
    LeftColumn = std::max(carried.leftColumn, 0);
    ScrollToColumn(LeftColumn);
}

void ListWindow::SaveLayout(IniWrites& ini)
{
    // a list closed before its columns were built (its deadline panel still open) has no
    // layout of its own: the stored one stays
    if (datDaten->columnCount() == 0)
        return;
    // All values are taken from the grid as it stands, so moves and width changes made by hand are
    // included. They are put into the caller's batch, which closeEvent() finishes.
    const StoredListLayout layout = LayoutToStore(SortColumn, ColumnWidths(), HiddenColumns(), ColumnPositions());
    ini.write(kSection, setup_.iniPrefix + QStringLiteral("SortCol"), layout.sortColumn);
    ini.write(kSection, setup_.iniPrefix + QStringLiteral("ColWidths_1"), layout.widths1);
    ini.write(kSection, setup_.iniPrefix + QStringLiteral("ColWidths_2"), layout.widths2);
    if (setup_.movableColumns)
        ini.write(kSection, setup_.iniPrefix + QStringLiteral("ColSequence"), layout.sequence);
}

// ---- Loading, sorting, highlight ------------------------------------------------------

void ListWindow::BuildColumns()
{
    // The old rows are dropped first, so that the grid never shows them under the new columns.
    datDaten->clearRecordset();
    datDaten->setColumns(MakeColumns());
    for (int i = 0; i < datDaten->columnCount(); ++i) {
        // Undoes an earlier hiding, so each rebuild starts from fully visible columns.
        // ColumnsBuilt() comes after the loop, so that its changes are not overwritten.
        grdDaten->horizontalHeader()->showSection(i);
        SetColumnWidth(i, FittedColumnWidth(i));
    }
    ColumnsBuilt();
}

int ListWindow::FittedColumnWidth(int column) const
{
    // Returns twips, the largest of three needs: header caption, typical cell text and default
    // width. At 96 dpi a pixel is 15 twips: a header of 50 pixels and a typical text of 60 with
    // margins of 14 give 74 pixels, or 1110 twips, unless the scaled default is larger.
    const ListColumn& c = datDaten->columns()[size_t(column)];
    // what the header needs for the caption, and the cell for a typical value with the
    // margins the grid draws around it
    int pixels = grdDaten->horizontalHeader()->sectionSizeHint(column);
    const QString typical = TypicalCellText(c);
    if (!typical.isEmpty()) {
        // With a focus frame margin of 2 pixels this is 2 * (2 + 1) + 8 = 14.
        const int cellMargins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grdDaten) + 1) + 8;
        pixels = std::max(pixels, grdDaten->fontMetrics().horizontalAdvance(typical) + cellMargins);
    }
    // never narrower than the list's own default for the caption, grown with the font
    return std::max(ColumnWidths::ScaledDefault(DefaultColumnWidth(c.caption), grdDaten->font()),
                    Twips::fromPixels(pixels));
}

void ListWindow::OpenRecordset()
{
    // the first screen and a little more; the rest is keyed after it
    constexpr int kFirstKeyedRows = 2000;
    datDaten->setRecordset(setup_.keysInSteps ? db_.OpenRecordsetInSteps(BuildSQL(), kFirstKeyedRows)
                                              : db_.OpenRecordset(BuildSQL()));
    // Each new recordset may report one data error again.
    dataErrorShown_ = false;
}

void ListWindow::ReportDataError(const jet::Error& error)
{
    // a recordset closed under the grid has nothing to show and nothing to report
    if (error.number() == jet::kObjectClosed || dataErrorShown_)
        return;
    // Set before the message is queued, so that the other cells failing in the same paint add no
    // further boxes.
    dataErrorShown_ = true;
    // the grid asks while it paints: the message waits until the paint is over
    QMetaObject::invokeMethod(
        this,
        [number = error.number()] {
            // Only the number is copied into the queued call, because the error object may be gone
            // by the time it runs.
            warnWithArrow(QStringLiteral("Fehler beim Bearbeiten der Daten, Code: ") + QString::number(number));
        },
        Qt::QueuedConnection);
}

// Loads the rows and returns 1 with rows, 2 without any and 0 after a failure, which has then been
// reported. With t = -1 the columns are built first. The grid is hidden at the start and shown
// again only for result 1.
short ListWindow::LadeTabelle(short t)
{
    BusyCursor busy;
    grdDaten->hide();
    short result = 0;
    try {
        if (t == -1)
            BuildColumns();
        lblRecords->setText(QStringLiteral("00000"));
        QApplication::processEvents();
        OpenRecordset();
        QApplication::processEvents();
        auto& rs = datDaten->recordset();
        if (datDaten->rowCount() < 1) {
            result = 2;
        } else {
            // a list still being keyed shows its count when the last row is keyed
            if (rs.KeysComplete()) {
                // RecordCount() is read after a move to the last row, since a recordset of this
                // kind may know its full count only then.
                rs.MoveLast();
                lblRecords->setText(QString::number(rs.RecordCount()));
            }
            // Puts the position back to the top, which is where HiliteGrid() then sets the
            // highlight.
            rs.MoveFirst();
            grdDaten->show();
            HiliteGrid();
            result = 1;
        }
        // Started after the highlight, whose event processing has given the first screen its
        // chance to paint.
        datDaten->StartKeying();
        LoadFinished(result);
    } catch (const std::exception& e) {
        grdDaten->hide();
        // Ends the hourglass before the message box opens.
        busy.done();
        ReportError(QStringLiteral("Laden der Tabelle"), e);
        return 0;
    }
    return result;
}

QString ListWindow::SortField(int column) const
{
    const auto& columns = datDaten->columns();
    // An index outside the columns throws, while a column without a field returns an empty string,
    // which NextSortOrder() takes as a return to the unsorted order.
    if (column < 0 || column >= int(columns.size()))
        throw jet::Error::fromNumber(jet::kItemNotFound, QString::number(column));
    // a name that is not a plain word ("KM-Stand", a user column with a blank) quoted
    const QString& field = columns[column].field;
    return field.isEmpty() ? field : SqlName(field);
}

bool ListWindow::NextSortOrder(int column, QString& order) const
{
    // Returns false for a column that does not exist and leaves order alone; SortGrid() turns that
    // into an error, while CreateWindowContent() uses it to choose its path.
    if (column < 0 || column >= datDaten->columnCount())
        return false;
    const QString field = SortField(column);
    if (field.isEmpty())
        order = UnsortedOrder();
    else if (const_cast<ListWindow*>(this)->SortOrder() == AscendingOrder(field))
        order = DescendingOrder(field);
    else
        order = AscendingOrder(field);
    return true;
}

void ListWindow::SortGrid(int column)
{
    // While a column is being dragged with the right button, sorting is ignored.
    if (ColumnDragActive)
        return;
    datDaten->setHeaderHighlight(column);
    try {
        QString order;
        if (!NextSortOrder(column, order))
            throw jet::Error::fromNumber(jet::kItemNotFound, QString::number(column));
        // Happens for a column without a field when the list is already unsorted: the query would
        // be the same, so it is not run again.
        if (order == SortOrder())
            return;
        // Must be set before OpenRecordset(), so that the query is built with the new order.
        SortOrder() = order;
        grdDaten->hide();
        QApplication::processEvents();
        OpenRecordset();
        QApplication::processEvents();
        FinishSort(column);
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("Sortieren"), e);
    }
}

// Shared end of a sort, used after SortGrid() has reopened the recordset and after a load that
// already used the stored order. SortColumn changes only here on that path, so a query that fails
// leaves the former column remembered.
void ListWindow::FinishSort(int column)
{
    datDaten->setHeaderHighlight(column);
    HiliteGrid();
    // Highlighting may scroll sideways to the current cell, so the left column is restored after
    // it.
    ScrollToColumn(LeftColumn);
    SortColumn = column;
    grdDaten->show();
    QApplication::processEvents();
    // Keying the remaining rows waits until the grid is visible and its events have been
    // processed.
    datDaten->StartKeying();
    FocusGrid();
}

// Carries the recordset's position into the grid: selects the whole row, scrolls to it and tells
// the list through RowHighlighted(). It processes pending events, so callers must expect other
// handlers to run in between.
void ListWindow::HiliteGrid()
{
    QApplication::processEvents();
    try {
        datDaten->ShowKeyedRows();
        if (datDaten->hasRecordset() && datDaten->rowCount() >= 1) {
            auto* selection = grdDaten->selectionModel();
            selection->clearSelection();
            const int row = datDaten->recordset().AbsolutePosition();
            // A negative position means that there is no current record; the selection then stays
            // cleared.
            if (row >= 0) {
                // The column of the current cell is kept; before there is one it is -1, and column
                // 0 is used.
                const QModelIndex at = datDaten->index(row, std::max(grdDaten->currentIndex().column(), 0));
                // NoUpdate moves only the current index; the next call selects the entire row.
                selection->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
                selection->select(at, QItemSelectionModel::Select | QItemSelectionModel::Rows);
                grdDaten->scrollTo(at);
            }
            QApplication::processEvents();
        }
        RowHighlighted();
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("Darstellen von Daten"), e);
    }
    // Also reached after an error. If it stayed true, a list with holdsKeysWhileHighlighting would
    // swallow each further key.
    NavigationPending = false;
    FocusGrid();
}

void ListWindow::PostHighlight()
{
    // Queued, so that the table first handles the key or click and moves its current row. The
    // recordset follows that move, and the highlight then reads the new position.
    QMetaObject::invokeMethod(this, [this] { HiliteGrid(); }, Qt::QueuedConnection);
}

// ---- Columns ------------------------------------------------------------------------

std::vector<int> ListWindow::ColumnPositions() const
{
    // Indexed by model column, holding the place on screen: with columns 0, 1, 2 shown as 2, 0, 1
    // the result is 1, 2, 0. SetColumnPosition() takes the same pair of values.
    std::vector<int> out;
    for (int i = 0; i < datDaten->columnCount(); ++i)
        out.push_back(grdDaten->horizontalHeader()->visualIndex(i));
    return out;
}

std::vector<bool> ListWindow::HiddenColumns() const
{
    std::vector<bool> out;
    for (int i = 0; i < datDaten->columnCount(); ++i)
        out.push_back(grdDaten->horizontalHeader()->isSectionHidden(i));
    return out;
}

std::vector<int> ListWindow::ColumnWidths() const
{
    std::vector<int> out;
    // A hidden section measures 0 here; HiddenColumns() tells it apart from one that is merely
    // narrow.
    for (int i = 0; i < datDaten->columnCount(); ++i)
        out.push_back(Twips::fromPixels(grdDaten->horizontalHeader()->sectionSize(i)));
    return out;
}

bool ListWindow::SetColumnPosition(int column, int position)
{
    QHeaderView* header = grdDaten->horizontalHeader();
    const int n = header->count();
    if (column < 0 || column >= n || position < 0 || position >= n)
        return false;
    // moveSection() expects screen places on both sides, so the model column is translated first.
    // The sections in between shift by one.
    header->moveSection(header->visualIndex(column), position);
    return true;
}

void ListWindow::SetColumnWidth(int column, int twips)
{
    // a width of 5 twips would be no pixel at all; the column stays findable
    grdDaten->horizontalHeader()->resizeSection(column, std::max(Twips::toPixels(twips), 1));
}

void ListWindow::ScrollToColumn(int column)
{
    QHeaderView* header = grdDaten->horizontalHeader();
    if (column < 0 || column >= header->count())
        return;
    // sectionPosition() counts from the start of all columns, whatever the present scrolling, so
    // it can serve directly as the scroll bar value.
    grdDaten->horizontalScrollBar()->setValue(header->sectionPosition(column));
}

// x is a position in the visible area, so 0 gives the leftmost visible column; beyond the last
// column the result is -1.
int ListWindow::ColumnAt(int x) const { return grdDaten->horizontalHeader()->logicalIndexAt(x); }

void ListWindow::MoveColumn(int dragged, int target)
{
    QHeaderView* header = grdDaten->horizontalHeader();
    if (dragged < 0 || target < 0 || dragged >= header->count() || target >= header->count())
        return;
    // The dragged column takes the target's place. Dragging A onto C in A, B, C gives B, C, A, and
    // dragging C onto A gives C, A, B.
    header->moveSection(header->visualIndex(dragged), header->visualIndex(target));
    // Remembers what is now at the left edge, because FinishSort() scrolls back to it.
    LeftColumn = std::max(ColumnAt(0), 0);
}

void ListWindow::btnSpaltenbreiten_Click()
{
    if (Prompt::askYesNo(QStringLiteral("Tabelleneinstellungen rücksetzen?"))) {
        QHeaderView* header = grdDaten->horizontalHeader();
        const auto& columns = datDaten->columns();
        for (int i = 0; i < int(columns.size()); ++i) {
            SetColumnWidth(i, FittedColumnWidth(i));
            header->showSection(i);
        }
        // Going upwards matters: once column i is at place i, the later moves only touch places to
        // its right, so the built order is complete at the end.
        for (int i = 0; i < int(columns.size()); ++i)
            SetColumnPosition(i, i);
        ScrollToColumn(0);
    }
    FocusGrid();
}

// ---- Cells ---------------------------------------------------------------------------

QString ListWindow::CellText(int row, int column, const QVariant& value) { return StandardText(value); }

QColor ListWindow::CellColour(int row, int column, const QVariant& value)
{
    // a lock column shows its text in red in every list
    const auto& columns = datDaten->columns();
    if (column >= 0 && column < int(columns.size()) && columns[column].field == QLatin1String("Sperre"))
        return QColor(255, 0, 0);
    // An invalid colour stands for a cell with no colour of its own.
    return {};
}

// ---- Events --------------------------------------------------------------------------

bool ListWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The answer of HandleKey() and HandleMouse() decides what happens next: true swallows the
    // event, false lets the table handle it as well.
    if (watched == grdDaten && event->type() == QEvent::KeyPress)
        return HandleKey(static_cast<QKeyEvent*>(event));
    if ((watched == grdDaten->viewport() || watched == grdDaten->horizontalHeader()->viewport())
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease))
        return HandleMouse(watched, static_cast<QMouseEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

bool ListWindow::HandleKey(QKeyEvent* key)
{
    if (NavigationPending && setup_.holdsKeysWhileHighlighting)
        return true;
    // Other modifiers are masked out, above all the keypad one, so Enter and the arrows on the
    // number pad count as plain keys.
    const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const int k = key->key();
    if (mods == Qt::NoModifier) {
        switch (k) {
        case Qt::Key_Tab:
            return false;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            EditCommand();
            return false;
        case Qt::Key_PageDown:
            // On an empty list the key is swallowed; otherwise it is handled like the other moving
            // keys below.
            if (datDaten->rowCount() < 1)
                return true;
            [[fallthrough]];
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
            // Marks the time until the queued highlight has run; the table itself makes the move,
            // hence the false.
            NavigationPending = true;
            PostHighlight();
            return false;
        case Qt::Key_End:
        case Qt::Key_Home:
            NavigationPending = true;
            FocusGrid();
            try {
                // The table's own Home and End would move within the row. Here they move the
                // recordset to the first or last row, the queued highlight brings the grid along,
                // and true keeps the table from acting too.
                if (k == Qt::Key_End)
                    datDaten->recordset().MoveLast();
                else
                    datDaten->recordset().MoveFirst();
            } catch (const std::exception& e) {
                ReportError(QStringLiteral("Positionieren"), e);
            }
            PostHighlight();
            return true;
        case Qt::Key_Delete:
            DeleteCommand();
            return false;
        default:
            // Plain keys without a meaning here are swallowed, so the table's search by typed
            // letters never starts.
            return true;
        }
    }
    if (mods == Qt::ShiftModifier) {
        if (k == Qt::Key_Backtab || k == Qt::Key_Tab)
            return false;
        if (!setup_.sortsByHeader)
            return true;
        if (k == Qt::Key_Left) {
            // At column 0 the number stays, and the SortGrid() call reverses that column's order.
            if (SortColumn > 0)
                --SortColumn;
            SortGrid(SortColumn);
        } else if (k == Qt::Key_Right) {
            if (SortColumn < datDaten->columnCount() - 2)
                ++SortColumn;
            SortGrid(SortColumn);
        }
        return true;
    }
    if (mods == Qt::AltModifier && k == Qt::Key_Tab)
        return false;
    return true;
}

bool ListWindow::HandleMouse(QObject* watched, QMouseEvent* mouse)
{
    const int x = int(mouse->position().x());
    if (mouse->button() == Qt::RightButton) {
        // Without movable columns the right button is swallowed entirely.
        if (!setup_.movableColumns)
            return true;
        if (mouse->type() == QEvent::MouseButtonPress) {
            // a second press without a release replaces the first drag's cursor
            dragCursor_.reset();
            dragCursor_.emplace(Qt::SizeHorCursor);
            // The press only notes the column, and the move happens on release. Outside the
            // columns the number is -1, and the release then ends the drag without moving
            // anything.
            DragColumn = ColumnAt(x);
            ColumnDragActive = true;
        } else if (ColumnDragActive) {
            ColumnDragActive = false;
            dragCursor_.reset();
            const int target = ColumnAt(x);
            if (target >= 0 && DragColumn >= 0)
                MoveColumn(DragColumn, target);
        }
        return true;   // the right button never moves the current row
    }
    // Only a left press on the cells queues a highlight; presses on the header are left to its own
    // click handling.
    if (mouse->button() == Qt::LeftButton && mouse->type() == QEvent::MouseButtonPress
        && watched == grdDaten->viewport() && GridUsable())
        PostHighlight();
    return false;
}

void ListWindow::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    // The first paint with a visible grid sets the focus, once per window. The timer puts it off
    // until painting is over, as a focus change would ask for another paint.
    if (!FirstPaintDone && !grdDaten->isHidden()) {
        FirstPaintDone = true;
        QTimer::singleShot(0, this, [this] { FocusGrid(); });
    }
}

void ListWindow::closeEvent(QCloseEvent* event)
{
    // Closing in the middle of a drag gives back the normal cursor.
    dragCursor_.reset();
    ColumnDragActive = false;
    // A window can receive more than one close event; unhooking the wheel and saving happen only
    // for the first.
    if (!unloaded_) {
        unloaded_ = true;
        if (setup_.hooksMouseWheel && Shell::MouseWheelEnabled)
            UnhookMouseWheel(this);
        // Placement and layout are gathered in one batch, each only if the list keeps it, and
        // completed together by finish().
        IniWrites ini;
        if (setup_.keepsPlacement)
            ini.add(SaveFormParameters(this, setup_.placementKey, true));
        if (setup_.storesLayout)
            SaveLayout(ini);
        ini.finish();
    }
    event->accept();
}
