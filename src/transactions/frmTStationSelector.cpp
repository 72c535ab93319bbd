/*
 * Offers the pump slots read from the database in a grid and returns station, grade and price of
 * the chosen row in CStation, CSorte and CPreis. The constructor loads the grid through
 * CreateWindowContent, so the dialog is ready once constructed. Weiter copies the current row into
 * the three results, while Abbrechen empties them. A grid still hidden means that loading failed,
 * and Weiter checks for that.
 */
#include "transactions/frmTStationSelector.h"

#include "link/fuel_figures.h"
#include "platform/Prompt.h"
#include "platform/Twips.h"
#include "shell/column_widths.h"
#include "shell/conversions.h"
#include "shell/help_topics.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"
#include "transactions/fuel_pickers.h"
#include "transactions/fuel_save.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <vector>

namespace {

constexpr int kHelpContext = 6700;
// Widths in the order of the header labels. They add up to 6200, the figure CreateWindowContent
// uses for the window width, so the two must change together.
constexpr int kColumnTwips[] = {1600, 2200, 1800, 600};

} // namespace

frmTStationSelector::frmTStationSelector(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTStationSelector"));
    setModal(true);
    btnQuit = MakeDialogButton(this, "btnQuit", QStringLiteral("&Weiter"), QStringLiteral("Änderungen sichern, Fenster schließen"));
    btnAbbrechen = MakeDialogButton(this, "btnAbbrechen", QStringLiteral("&Abbrechen"),
                              QStringLiteral("Änderungen verwerfen, Fenster schließen"));
    btnHelp = MakeDialogButton(this, "btnHelp", QStringLiteral("?"), QStringLiteral("Hilfe"));
    grdStation = new QTableWidget(this);
    grdStation->setObjectName(QStringLiteral("grdStation"));
    grdStation->setColumnCount(4);
    grdStation->setHorizontalHeaderLabels(
        {QStringLiteral("Station"), QStringLiteral("Lager"), QStringLiteral("Sorte"), QStringLiteral("Preis")});
    grdStation->verticalHeader()->hide();
    grdStation->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdStation->setSelectionMode(QAbstractItemView::SingleSelection);
    grdStation->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnQuit);
    buttons->addWidget(btnAbbrechen);
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    auto* main = new QVBoxLayout(this);
    main->addLayout(buttons);
    main->addWidget(grdStation, 1);

    connect(btnQuit, &QPushButton::clicked, this, &frmTStationSelector::Weiter);
    connect(btnAbbrechen, &QPushButton::clicked, this, &frmTStationSelector::Abbrechen);
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelpTopic(this, kHelpContext); });

    ApplyGlobalFont(this);
    CreateWindowContent();
}

void frmTStationSelector::CreateWindowContent()
{
    setWindowTitle(QStringLiteral("Quorvel 3-Stationen"));
    // Hidden until the rows are complete; the early return after a read error relies on this.
    grdStation->hide();
    grdStation->setRowCount(0);
    // a table that cannot be read leaves the grid hidden; Weiter then refuses
    std::vector<PumpSlotChoice> choices;
    try {
        choices = LoadPumpSlotChoices(Shell::MainDatabase);
    } catch (const jet::Error& e) {
        Prompt::message(QStringLiteral("Fehler beim Laden des Fensters, Code: ") + e.description(), Prompt::Icon::Warning);
        return;
    }
    for (int i = 0; i < 4; ++i)
        grdStation->setColumnWidth(i, Twips::toPixels(ColumnWidths::ScaledDefault(kColumnTwips[i], grdStation->font())));
    for (const PumpSlotChoice& c : choices) {
        const int row = grdStation->rowCount();
        grdStation->insertRow(row);
        grdStation->setItem(row, 0, new QTableWidgetItem(c.station));
        grdStation->setItem(row, 1, new QTableWidgetItem(c.tank));
        grdStation->setItem(row, 2, new QTableWidgetItem(c.grade));
        // Weiter reads the price back from this text, so the caller gets it with the three
        // decimals shown here, not as it was loaded.
        grdStation->setItem(row, 3, new QTableWidgetItem(FormatNumber(c.price, QStringLiteral("0.000"))));
    }
    // The first row is preselected so that Weiter works at once. With no rows the current row
    // stays -1 and Weiter refuses.
    if (grdStation->rowCount() > 0)
        grdStation->setCurrentCell(0, 0);
    grdStation->show();
    // The sum of the unscaled column widths, plus the left margin counted for both sides and 4
    // pixels; the height is kept.
    resize(Twips::toPixels(6200) + 2 * layout()->contentsMargins().left() + 4, height());
}

void frmTStationSelector::Weiter()
{
    const int row = grdStation->currentRow();
    if (grdStation->isHidden() || row < 0 || row >= grdStation->rowCount()) {
        Prompt::message(QStringLiteral("Ungültige Auswahl"), Prompt::Icon::Warning);
        return;
    }
    // Column 1, the tank, is shown for orientation and not handed back.
    CStation = grdStation->item(row, 0)->text();
    CSorte = grdStation->item(row, 2)->text();
    CPreis = NumberFromText(grdStation->item(row, 3)->text());
    done(QDialog::Accepted);
}

void frmTStationSelector::Abbrechen()
{
    // Emptied so that a caller reading the results after a cancel does not find an earlier choice.
    CStation.clear();
    CSorte.clear();
    CPreis = 0;
    done(QDialog::Rejected);
}

// Escape and the close box end in reject(), so they clear the results as the button does.
// Abbrechen must finish with done(); calling reject() there would recurse without end.
void frmTStationSelector::reject()
{
    Abbrechen();
}
