/*
 * Lets the user choose a journal file, has JournalView parse it and shows the entries in a table
 * with the header data in labels above. Ladedaten first empties everything, then reads, and
 * switches to the card layout when the header asks for it. JournalKind decides the columns, the
 * cut of the rows and the clipboard text, so it must be set before SetupGrid. The table's content
 * lives in JournalGridModel and is replaced as a whole. The four pump names have to be set before
 * a file is read.
 */
#include "service/frmJournal.h"

#include "link/link_state.h"
#include "link/station_records.h"
#include "platform/Prompt.h"
#include "platform/Twips.h"
#include "shell/BusyCursor.h"
#include "shell/column_widths.h"
#include "shell/help_topics.h"
#include "shell/ini_access.h"
#include "shell/mouse_wheel.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QAbstractTableModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int kHelpContext = 7200;

// The text can be selected with the mouse, so that a single value can be copied without the whole
// journal.
QLabel* valueLabel(QWidget* parent, const char* name)
{
    QLabel* label = MakeNamedLabel(parent, name);
    SetTextColour(label, QColor(0, 0, 0xC0));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QString chooseWithDialog(QWidget* owner, const QString& preset, const QString& folder)
{
    // The last file wins over the folder: given a file path, the dialog opens in its folder with
    // the file preselected. Cancelling returns an empty string.
    return QFileDialog::getOpenFileName(owner, QString(), preset.isEmpty() ? folder : preset,
                                        QStringLiteral("Journaldateien (*.jnl *.JNL)"));
}

} // namespace

// The grid's rows as the read made them; a journal of a hundred thousand entries is shown
// without a widget item per cell.
class JournalGridModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    QStringList captions;
    // The initial -1 matches no column, so nothing is right-aligned before the first layout.
    int rightAligned = -1; // the price column of the layout
    std::vector<QStringList> rows;

    // Captions, price column and rows change between begin and end of one reset, so the view never
    // sees rows of one layout under the captions of another. The rows are taken by value and
    // moved, which spares a copy of a large journal when the caller moves them in.
    void reset(const QStringList& newCaptions, int priceColumn, std::vector<QStringList> newRows)
    {
        beginResetModel();
        captions = newCaptions;
        rightAligned = priceColumn;
        rows = std::move(newRows);
        endResetModel();
    }
    // A valid parent means a cell, and cells of a table have no children; hence the 0 here and in
    // columnCount.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(captions.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        // value() gives an empty string for a column past the row's end, so a row shorter than the
        // captions shows blank cells.
        if (role == Qt::DisplayRole)
            return rows[size_t(index.row())].value(index.column());
        if (role == Qt::TextAlignmentRole && index.column() == rightAligned)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only the horizontal header has texts; a section outside the captions gets nothing.
        if (orientation != Qt::Horizontal || section < 0 || section >= captions.size())
            return {};
        if (role == Qt::DisplayRole)
            return captions.at(section);
        if (role == Qt::TextAlignmentRole && section == rightAligned)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
};

frmJournal::frmJournal(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmJournal"));
    setWindowTitle(QStringLiteral("Quorvel 3") + QStringLiteral("-Journal"));
    btnQuit = MakeDialogButton(this, "btnQuit", QStringLiteral("&Schließen"), QStringLiteral("Fenster schließen"));
    btnHelp = MakeDialogButton(this, "btnHelp", QStringLiteral("?"), QStringLiteral("Hilfe"));
    QFont bold = btnHelp->font();
    bold.setBold(true);
    btnHelp->setFont(bold);
    btnDatei = MakeDialogButton(this, "btnDatei", QStringLiteral("&Datei öffnen"),
                                QStringLiteral("Journaldatei lesen und anzeigen"));
    btnClip = MakeDialogButton(this, "btnClip", QStringLiteral("&Ablage"), QStringLiteral("Journaldaten in Ablage kopieren"));
    lblPersonalNr = MakeNamedLabel(this, "lblPersonalNr", QStringLiteral("Personal Nr:"));
    lblDatei = valueLabel(this, "lblDatei");
    lblDatum = valueLabel(this, "lblDatum");
    lblBereich = valueLabel(this, "lblBereich");
    lblPNr = valueLabel(this, "lblPNr");
    lblFNr = valueLabel(this, "lblFNr");
    lblStatus = valueLabel(this, "lblStatus");
    grdDaten = new QTableView(this);
    grdDaten->setObjectName(QStringLiteral("grdDaten"));
    grdDaten->verticalHeader()->hide();
    grdDaten->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The dialog is the model's parent and deletes it.
    grid_ = new JournalGridModel(this);
    grdDaten->setModel(grid_);

    auto* pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnQuit, btnHelp, btnDatei, btnClip})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* labels = new QGridLayout;
    // Each pair takes two grid columns: pair column 0 uses 0 and 1, pair column 1 uses 2 and 3.
    // The values thus stand in 1 and 3, the two columns that are given the stretch below.
    const auto pair = [&](int row, int column, QLabel* caption, QLabel* value) {
        labels->addWidget(caption, row, column * 2);
        labels->addWidget(value, row, column * 2 + 1);
    };
    pair(0, 0, MakeNamedLabel(this, "Label1", QStringLiteral("Datei:")), lblDatei);
    pair(1, 0, MakeNamedLabel(this, "Label2", QStringLiteral("Datum:")), lblDatum);
    pair(2, 0, MakeNamedLabel(this, "Label9", QStringLiteral("Bereich:")), lblBereich);
    pair(0, 1, lblPersonalNr, lblPNr);
    pair(1, 1, MakeNamedLabel(this, "Label10", QStringLiteral("Fuhrpark Nr:")), lblFNr);
    pair(2, 1, MakeNamedLabel(this, "Label4", QStringLiteral("Dateistatus:")), lblStatus);
    labels->setColumnStretch(1, 1);
    labels->setColumnStretch(3, 1);
    auto* panel = new QVBoxLayout(pnlButtons);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addLayout(buttons);
    panel->addLayout(labels);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(pnlButtons);
    main->addWidget(grdDaten, 1);

    // accept() ends in done(), so leaving by this button saves the window's position too.
    connect(btnQuit, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelpTopic(this, kHelpContext); });
    connect(btnDatei, &QPushButton::clicked, this, &frmJournal::btnDatei_Click);
    connect(btnClip, &QPushButton::clicked, this, &frmJournal::btnClip_Click);
    // Kept as a replaceable function; btnDatei_Click treats an empty one like a cancelled dialog.
    ChooseFile = [this](const QString& preset, const QString& folder) { return chooseWithDialog(this, preset, folder); };

    ApplyGlobalFont(this);
    // where the journal fetch writes its files
    JournalDirectory = LocalFilePath(ReadIniPath(QStringLiteral("Quorvel"), QStringLiteral("JrnlDirectory"), QString()));
    if (Shell::IsAtm())
        lblPersonalNr->hide();
    HookMouseWheel(this);
}

frmJournal::~frmJournal()
{
    // Repeats the call in done() for a window that is destroyed without having been closed.
    UnhookMouseWheel(this);
}

JournalView::Kind frmJournal::kind() const
{
    // Every value other than "BK" counts as standard, an empty one included.
    return JournalKind == QLatin1String("BK") ? JournalView::Kind::Card : JournalView::Kind::Standard;
}

void frmJournal::SetupGrid()
{
    const auto& columns = JournalView::Columns(kind());
    // columns beyond the layout keep their place but lose their caption
    QStringList captions;
    // The column count never shrinks. With 9 columns in the grid and a layout of 7, the captions
    // are the 7 of the layout plus 2 empty ones.
    for (int c = 0; c < std::max(grid_->columnCount(), int(columns.size())); ++c)
        captions << (c < int(columns.size()) ? columns[size_t(c)].caption : QString());
    // The price is the last column of the layout, not of the grid: index 6 in a layout of 7. The
    // empty row list drops the previous journal.
    grid_->reset(captions, int(columns.size()) - 1, {});
    for (int c = 0; c < int(columns.size()); ++c)
        grdDaten->setColumnWidth(c, Twips::toPixels(ColumnWidths::ScaledDefault(columns[size_t(c)].width, grdDaten->font())));
}

void frmJournal::Ladedaten(const QString& path)
{
    BusyCursor busy;
    // every read starts from empty labels, so that none shows the data of the file before
    for (QLabel* label : {lblDatei, lblDatum, lblBereich, lblPNr, lblFNr, lblStatus})
        label->clear();
    // Back to the standard layout before reading, so that a card journal shown earlier does not
    // leave its columns behind when this file turns out empty or faulty.
    JournalKind = QStringLiteral("Std");
    SetupGrid();
    // Lets the emptied window paint before the read, which keeps the event loop from running.
    QApplication::processEvents();
    ReadPriceDecimals();
    const JournalView::PumpNames names{SortNameA, SortNameB, SortNameC, SortNameD};
    const JournalView::Journal journal = JournalView::ReadJournal(path, names, Link::PriceDecimals);
    // The busy cursor ends before a message can appear.
    busy.done();
    // An empty journal gets no message; the cleared labels and grid are all the user sees.
    if (journal.empty)
        return;
    // A bad header without an error text stops here. With an error text it skips the display and
    // ends in the message at the bottom. A good header with an error shows the rows that were read
    // and then the message.
    if (!journal.headerOk && journal.error.isEmpty()) {
        Prompt::message(QStringLiteral("Dateiheader fehlerhaft"), Prompt::Icon::Warning);
        return;
    }
    if (journal.headerOk) {
        // Only the card layout needs a second set-up, as the standard one is already in place. It
        // must precede the count of the columns below, which depends on JournalKind.
        if (journal.header.kind == JournalView::Kind::Card) {
            JournalKind = QStringLiteral("BK");
            SetupGrid();
        }
        lblDatei->setText(journal.header.file);
        lblDatum->setText(journal.header.date);
        lblBereich->setText(journal.header.range);
        // A card journal leaves lblPNr empty.
        if (journal.header.kind != JournalView::Kind::Card)
            lblPNr->setText(journal.header.staff);
        lblFNr->setText(journal.header.vehicle);
        lblStatus->setText(journal.status);
        const int columns = int(JournalView::Columns(kind()).size());
        std::vector<QStringList> rows;
        rows.reserve(journal.rows.size());
        // Cells beyond the layout are cut off: with 7 columns, a row of 9 cells keeps its first 7.
        // A shorter row stays short, and the model shows its missing cells blank.
        for (const QStringList& cells : journal.rows)
            rows.push_back(cells.mid(0, columns));
        // The captions passed in are the model's own member, so reset assigns the list to itself,
        // which QStringList allows.
        grid_->reset(grid_->captions, columns - 1, std::move(rows));
    }
    if (!journal.error.isEmpty())
        Prompt::message(QStringLiteral("Fehler beim Darstellen der Journaldaten, Code: ") + journal.error,
                        Prompt::Icon::Warning);
}

void frmJournal::btnDatei_Click()
{
    // The file used last is offered again; before the first choice the dialog starts in
    // JournalDirectory.
    const QString chosen = ChooseFile ? ChooseFile(JournalFileName, JournalDirectory) : QString();
    if (chosen.isEmpty())
        return;
    // Remembered before the read, so a file that fails to load is still the next preset.
    JournalFileName = chosen;
    Ladedaten(chosen);
}

QString frmJournal::ClipboardText() const
{
    std::vector<QStringList> rows;
    rows.reserve(grid_->rows.size() + 1);
    // The captions go in as the first row, hence the one extra place reserved; the journal's
    // entries follow from the second row on.
    rows.push_back(grid_->captions);
    rows.insert(rows.end(), grid_->rows.begin(), grid_->rows.end());
    // The labels are passed by position, so their order has to match the fields of
    // JournalView::Labels.
    const JournalView::Labels labels{lblDatei->text(), lblDatum->text(), lblBereich->text(),
                                     lblPNr->text(),   lblFNr->text(),   lblStatus->text()};
    return JournalView::ClipboardText(kind(), labels, rows);
}

int frmJournal::RowCount() const
{
    return grid_->rowCount();
}

int frmJournal::ColumnCount() const
{
    return grid_->columnCount();
}

QString frmJournal::Cell(int row, int column) const
{
    // A row or column outside the grid gives an invalid index, for which data() returns nothing
    // and the result is an empty string.
    return grid_->data(grid_->index(row, column), Qt::DisplayRole).toString();
}

QString frmJournal::Caption(int column) const
{
    return grid_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

void frmJournal::btnClip_Click()
{
    BusyCursor busy;
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(ClipboardText());
}

void frmJournal::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first showing sets the focus; when the window is shown again, for instance after
    // being minimised, the focus stays where the user left it.
    if (firstShowDone_)
        return;
    firstShowDone_ = true;
    if (grdDaten->isEnabled())
        grdDaten->setFocus();
}

// Accepting, rejecting and the close box all arrive here, which makes it the one place to save the
// position.
void frmJournal::done(int result)
{
    UnhookMouseWheel(this);
    {
        // The inner block ends the life of ini before QDialog::done hides the window, and the
        // parameters are taken while it is still showing.
        IniWrites ini;
        ini.add(SaveFormParameters(this, QStringLiteral("Journal"), true));
    }
    QDialog::done(result);
}

void ShowJournalViewer(QWidget* parent, const JournalView::PumpNames& gradeNames)
{
    // The window is a local object and is destroyed on return, so nothing may keep a pointer to
    // it.
    frmJournal window(parent);
    window.SortNameA = gradeNames[0];
    window.SortNameB = gradeNames[1];
    window.SortNameC = gradeNames[2];
    window.SortNameD = gradeNames[3];
    // The name "Journal" must be the one done() saves under, or the saved position would not be
    // found again.
    ShowFormAtSavedPosition(&window, QStringLiteral("Journal"), true);
}
