#include "service/frmJournal.h"

#include "link/link_state.h"
#include "link/station_records.h"
#include "platform/Prompt.h"
#include "platform/Twips.h"
#include "shell/BusyCursor.h"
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
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kHelpContext = 7200;

QLabel* valueLabel(QWidget* parent, const char* name)
{
    QLabel* label = MakeNamedLabel(parent, name);
    SetTextColour(label, QColor(0, 0, 0xC0));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QString chooseWithDialog(QWidget* owner, const QString& preset, const QString& folder)
{
    return QFileDialog::getOpenFileName(owner, QString(), preset.isEmpty() ? folder : preset,
                                        QStringLiteral("Journaldateien (*.jnl *.JNL)"));
}

} // namespace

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
    grdDaten = new QTableWidget(this);
    grdDaten->setObjectName(QStringLiteral("grdDaten"));
    grdDaten->verticalHeader()->hide();
    grdDaten->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdDaten->setColumnCount(int(JournalView::Columns(JournalView::Kind::Standard).size()));

    auto* pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnQuit, btnHelp, btnDatei, btnClip})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* labels = new QGridLayout;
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

    connect(btnQuit, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelpTopic(this, kHelpContext); });
    connect(btnDatei, &QPushButton::clicked, this, &frmJournal::btnDatei_Click);
    connect(btnClip, &QPushButton::clicked, this, &frmJournal::btnClip_Click);
    ChooseFile = [this](const QString& preset, const QString& folder) { return chooseWithDialog(this, preset, folder); };

    ApplyGlobalFont(this);
    JournalDirectory = ReadIniValue(QStringLiteral("Quorvel"), QStringLiteral("JrnlDirectory"), QString());
    if (Shell::ActiveOperationMode == QLatin1String("ATM"))
        lblPersonalNr->hide();
    HookMouseWheel(this);
}

frmJournal::~frmJournal()
{
    UnhookMouseWheel(this);
}

JournalView::Kind frmJournal::kind() const
{
    return JournalKind == QLatin1String("BK") ? JournalView::Kind::Card : JournalView::Kind::Standard;
}

void frmJournal::SetupGrid()
{
    const auto& columns = JournalView::Columns(kind());
    grdDaten->clearContents();
    grdDaten->setRowCount(0);
    grdDaten->setColumnCount(std::max(grdDaten->columnCount(), int(columns.size())));
    QStringList captions;
    for (int c = 0; c < grdDaten->columnCount(); ++c) {
        if (c < int(columns.size())) {
            captions << columns[size_t(c)].caption;
            grdDaten->setColumnWidth(c, Twips::toPixels(columns[size_t(c)].width));
        } else {
            captions << QString();
        }
    }
    grdDaten->setHorizontalHeaderLabels(captions);
    if (auto* item = grdDaten->horizontalHeaderItem(int(columns.size()) - 1))
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void frmJournal::Ladedaten(const QString& path)
{
    BusyCursor busy;
    // every read starts from empty labels, so that none shows the data of the file before
    for (QLabel* label : {lblDatei, lblDatum, lblBereich, lblPNr, lblFNr, lblStatus})
        label->clear();
    JournalKind = QStringLiteral("Std");
    SetupGrid();
    QApplication::processEvents();
    ReadPriceDecimals();
    const JournalView::PumpNames names{SortNameA, SortNameB, SortNameC, SortNameD};
    const JournalView::Journal journal = JournalView::ReadJournal(path, names, Link::PriceDecimals);
    busy.done();
    if (journal.empty)
        return;
    if (!journal.headerOk && journal.error.isEmpty()) {
        Prompt::message(QStringLiteral("Dateiheader fehlerhaft"), Prompt::Icon::Warning);
        return;
    }
    if (journal.headerOk) {
        if (journal.header.kind == JournalView::Kind::Card) {
            JournalKind = QStringLiteral("BK");
            SetupGrid();
        }
        lblDatei->setText(journal.header.file);
        lblDatum->setText(journal.header.date);
        lblBereich->setText(journal.header.range);
        if (journal.header.kind != JournalView::Kind::Card)
            lblPNr->setText(journal.header.staff);
        lblFNr->setText(journal.header.vehicle);
        lblStatus->setText(journal.status);
        const int last = int(JournalView::Columns(kind()).size()) - 1;
        grdDaten->setRowCount(int(journal.rows.size()));
        for (int r = 0; r < int(journal.rows.size()); ++r) {
            const QStringList& cells = journal.rows[size_t(r)];
            for (int c = 0; c < cells.size() && c <= last; ++c) {
                auto* item = new QTableWidgetItem(cells.at(c));
                if (c == last)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                grdDaten->setItem(r, c, item);
            }
        }
    }
    if (!journal.error.isEmpty())
        Prompt::message(QStringLiteral("Fehler beim Darstellen der Journaldaten, Code: ") + journal.error,
                        Prompt::Icon::Warning);
}

void frmJournal::btnDatei_Click()
{
    const QString chosen = ChooseFile ? ChooseFile(JournalFileName, JournalDirectory) : QString();
    if (chosen.isEmpty())
        return;
    JournalFileName = chosen;
    Ladedaten(chosen);
}

QString frmJournal::ClipboardText() const
{
    const auto k = kind();
    std::vector<QStringList> rows;
    QStringList captions;
    for (int c = 0; c < grdDaten->columnCount(); ++c) {
        const auto* item = grdDaten->horizontalHeaderItem(c);
        captions << (item ? item->text() : QString());
    }
    rows.push_back(captions);
    for (int r = 0; r < grdDaten->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grdDaten->columnCount(); ++c) {
            const auto* item = grdDaten->item(r, c);
            cells << (item ? item->text() : QString());
        }
        rows.push_back(cells);
    }
    const JournalView::Labels labels{lblDatei->text(), lblDatum->text(), lblBereich->text(),
                                     lblPNr->text(),   lblFNr->text(),   lblStatus->text()};
    return JournalView::ClipboardText(k, labels, rows);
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
    if (firstShowDone_)
        return;
    firstShowDone_ = true;
    if (grdDaten->isEnabled())
        grdDaten->setFocus();
}

void frmJournal::done(int result)
{
    UnhookMouseWheel(this);
    SaveFormParameters(this, QStringLiteral("Journal"), true);
    QDialog::done(result);
}

void ShowJournalViewer(QWidget* parent, const JournalView::PumpNames& gradeNames)
{
    frmJournal window(parent);
    window.SortNameA = gradeNames[0];
    window.SortNameB = gradeNames[1];
    window.SortNameC = gradeNames[2];
    window.SortNameD = gradeNames[3];
    ShowFormAtSavedPosition(&window, QStringLiteral("Journal"), true);
}
