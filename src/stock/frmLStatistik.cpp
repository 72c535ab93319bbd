#include "stock/frmLStatistik.h"

#include "platform/Prompt.h"
#include "platform/StoredLimits.h"
#include "platform/Twips.h"
#include "shell/BusyCursor.h"
#include "shell/ListWindow.h"
#include "shell/conversions.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"
#include "stock/delivery_statistics.h"
#include "stock/delivery_store.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QColor kTotalBackground(224, 224, 224);
// The window's design size in twips, less the frame and title bar the old forms counted in.
constexpr int kDesignWidth = 5025 - 120;
constexpr int kDesignHeight = 3615 - 400;
constexpr int kGridWidth = 4849;
constexpr int kGridHeight = 2600;

void setCell(QTableWidget* grid, int row, int column, const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    grid->setItem(row, column, item);
}

QString amount(double value) { return FormatNumber(value, QStringLiteral("0.00")); }
} // namespace

frmLStatistik::frmLStatistik(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmLStatistik"));
    setWindowTitle(Prompt::kTitle + QStringLiteral("-Lieferanten Statistik"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Twips::toPixels(30), Twips::toPixels(30), Twips::toPixels(30), Twips::toPixels(30));
    outer->setSpacing(Twips::toPixels(60));
    auto* top = new QHBoxLayout;
    btnClose = MakeDialogButton(this, "btnClose", QStringLiteral("&Schließen"));
    btnClose->setFixedWidth(Twips::toPixels(1800));
    btnAblage = MakeDialogButton(this, "btnAblage", QStringLiteral("&Ablage"));
    lblMessage = MakeNamedLabel(this, "lblMessage", QStringLiteral("Keine Daten"));
    SetTextColour(lblMessage, QColor(255, 0, 0));
    QFont bold = lblMessage->font();
    bold.setBold(true);
    lblMessage->setFont(bold);
    lblMessage->hide();
    top->addWidget(btnClose);
    top->addWidget(btnAblage);
    top->addStretch();
    top->addWidget(lblMessage);
    outer->addLayout(top);

    grdData = new QTableWidget(this);
    grdData->setObjectName(QStringLiteral("grdData"));
    grdData->setColumnCount(3);
    // the header is the grid's row 0, as the clipboard copies it
    grdData->horizontalHeader()->hide();
    grdData->verticalHeader()->hide();
    grdData->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdData->setFixedSize(Twips::toPixels(kGridWidth), Twips::toPixels(kGridHeight));
    outer->addWidget(grdData);

    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(btnAblage, &QPushButton::clicked, this, &frmLStatistik::btnAblage_Click);
    ApplyGlobalFont(this);
    ProcessData();
    // the design size, or more where the program's font needs it
    setFixedSize(sizeHint().expandedTo(QSize(Twips::toPixels(kDesignWidth), Twips::toPixels(kDesignHeight))));
}

void frmLStatistik::ProcessData()
{
    BusyCursor busy;
    grdData->setEnabled(false);
    // a row as high as a line of the grid's font, as the grid's rows were before they are sized
    grdData->verticalHeader()->setDefaultSectionSize(grdData->fontMetrics().height() + 4);
    grdData->setRowCount(2);
    const QString header[] = {QStringLiteral("Sorte"), QStringLiteral("Menge"), QStringLiteral("Preis")};
    for (int c = 0; c < 3; ++c)
        setCell(grdData, 0, c, header[c]);
    grdData->setColumnWidth(1, Twips::toPixels(1800));
    grdData->setColumnWidth(2, Twips::toPixels(1500));
    fitNameColumn();
    try {
        // the list's query without its sort order: all deliveries or the selection
        const std::vector<GradeDeliveries> grades = DeliveriesPerGrade(Shell::MainDatabase, Stock::DeliveryListSql);
        if (grades.empty()) {
            lblMessage->show();
            return;
        }
        const int n = int(grades.size());
        grdData->setRowCount(n + 2);
        qint64 litres = 0;
        Currency value;
        for (int i = 0; i < n; ++i) {
            const GradeDeliveries& g = grades[size_t(i)];
            setCell(grdData, i + 1, 0, g.grade);
            setCell(grdData, i + 1, 1, amount(double(g.litres)));
            setCell(grdData, i + 1, 2, amount(g.value.toDouble()));
            litres = jet::heldSum(litres, g.litres);
            value = Currency::fromRaw(jet::heldSum(value.raw(), g.value.raw()));
        }
        setCell(grdData, n + 1, 0, QStringLiteral("Gesamt"));
        setCell(grdData, n + 1, 1, amount(double(litres)));
        setCell(grdData, n + 1, 2, amount(value.toDouble()));

        const int standard = Twips::fromPixels(grdData->rowHeight(1));
        RowHeightsTwips = StatisticsRowHeights(standard, n);
        for (int r = 0; r < int(RowHeightsTwips.size()); ++r)
            grdData->setRowHeight(r, Twips::toPixels(RowHeightsTwips[size_t(r)]));
        fitNameColumn();
        for (int c = 1; c < 3; ++c)
            grdData->item(n + 1, c)->setBackground(kTotalBackground);
        // the total is the current cell, but the window opens at the header row and the grade
        // names: the grid must not scroll to it when it is shown
        grdData->setAutoScroll(false);
        grdData->setCurrentCell(n + 1, 2);
        grdData->setAutoScroll(true);
        grdData->setEnabled(true);
    } catch (const std::exception& e) {
        busy.done();
        Prompt::message(QStringLiteral("Fehler beim Berechnen, Code: ") + ErrorDescription(e), Prompt::Icon::Warning);
    }
}

void frmLStatistik::fitNameColumn()
{
    // The grade names get what the grid leaves beside the two columns of figures (the old
    // grid's border is the frame here), less the vertical scroll bar when the rows need it;
    // a name that needs more widens the grid rather than being cut.
    const int frame = 2 * grdData->frameWidth();
    const int figures = grdData->columnWidth(1) + grdData->columnWidth(2);
    int rows = 0;
    for (int r = 0; r < grdData->rowCount(); ++r)
        rows += grdData->rowHeight(r);
    const int bar = rows > Twips::toPixels(kGridHeight) - frame
        ? grdData->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grdData)
        : 0;
    const int room = Twips::toPixels(kGridWidth) - frame - figures - bar;
    // (the table keeps the measure protected; every item view offers it)
    const int names = std::max(room, static_cast<const QAbstractItemView*>(grdData)->sizeHintForColumn(0));
    grdData->setColumnWidth(0, names);
    grdData->setFixedWidth(frame + names + figures + bar);
}

std::vector<std::vector<QString>> frmLStatistik::GridTexts() const
{
    std::vector<std::vector<QString>> rows;
    for (int r = 0; r < grdData->rowCount(); ++r) {
        std::vector<QString> row;
        for (int c = 0; c < 3; ++c) {
            const QTableWidgetItem* item = grdData->item(r, c);
            row.push_back(item ? item->text() : QString());
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void frmLStatistik::btnAblage_Click()
{
    QApplication::clipboard()->setText(StatisticsClipboardText(GridTexts()));
}

void frmLStatistik::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}
