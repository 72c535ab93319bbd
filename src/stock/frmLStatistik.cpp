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
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QColor kTotalBackground(224, 224, 224);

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
    grdData->setFixedSize(Twips::toPixels(4849), Twips::toPixels(2600));
    outer->addWidget(grdData);

    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    connect(btnAblage, &QPushButton::clicked, this, &frmLStatistik::btnAblage_Click);
    ApplyGlobalFont(this);
    ProcessData();
}

void frmLStatistik::ProcessData()
{
    BusyCursor busy;
    grdData->setEnabled(false);
    grdData->setRowCount(2);
    const QString header[] = {QStringLiteral("Sorte"), QStringLiteral("Menge"), QStringLiteral("Preis")};
    for (int c = 0; c < 3; ++c)
        setCell(grdData, 0, c, header[c]);
    grdData->setColumnWidth(1, Twips::toPixels(1800));
    grdData->setColumnWidth(2, Twips::toPixels(1500));
    grdData->setColumnWidth(0, Twips::toPixels(4849 - 3320));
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
        for (int c = 1; c < 3; ++c)
            grdData->item(n + 1, c)->setBackground(kTotalBackground);
        grdData->setCurrentCell(n + 1, 2);
        grdData->setEnabled(true);
    } catch (const std::exception& e) {
        busy.done();
        Prompt::message(QStringLiteral("Fehler beim Berechnen, Code: ") + ErrorDescription(e), Prompt::Icon::Warning);
    }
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
