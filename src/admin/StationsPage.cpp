/*
 * Lists the rows of the table Stationen in a grid, with the tanks of the current row's pumps below
 * it, and adds, edits or deletes stations through a panel laid over the list. The recordset's
 * current row is the shared state: moving in the grid moves it, and HiliteGrid reads it back into
 * the selection, the pump boxes and stationTanks_. Opening the panel copies the row into the input
 * fields and into editedTanks_; nothing reaches the database until StationsDatenSchreiben runs.
 * That stores the fields first, then renews the station's link, and stores changed pumps only once
 * StationsUpdate agrees. SetInUse has to come before Load, because a page not in use reads no
 * rows.
 */
#include "admin/StationsPage.h"

#include "admin/admin_state.h"
#include "admin/station_settings.h"
#include "admin/station_update.h"
#include "link/link_state.h"
#include "link/station_links.h"
#include "link/station_port.h"
#include "platform/Prompt.h"
#include "platform/Twips.h"
#include "shell/BusyCursor.h"
#include "shell/caches.h"
#include "shell/column_widths.h"
#include "shell/conversions.h"
#include "shell/EditDialog.h"
#include "shell/exchange_guard.h"
#include "shell/input_checks.h"
#include "shell/list_model.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"
#include "shell/label_progress.h"
#include "stock/stock_state.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Bounds every loop over the pump arrays. The field lists LagerA to LagerD and the four start
// values in btnNeu_Click are written out by hand, so they have to change together with it.
constexpr int kPumps = 4;
const QColor kSelectedRow(255, 255, 0);
const QColor kChosenTankText(0, 0, 255);
const QString kInvalidChoice = QStringLiteral("Ungültige Auswahl");
const QString kInactiveStation = QStringLiteral("Bei inaktiver Station kann das Lager nicht aktualisiert werden");
const QString kEditError = QStringLiteral("Fehler beim Bearbeiten der Daten, Code: ");

// Design widths of the grid's columns in twips; the load scales them to the tab.
constexpr std::array<int, 8> kColumnWidths{600, 2000, 1400, 1600, 1000, 1800, 1400, 700};

// The cast on a pointer gives null for other exceptions instead of throwing, so one handler for
// std::exception serves database errors and all others; their text is read as UTF-8.
QString errorText(const std::exception& e)
{
    if (const auto* jetError = dynamic_cast<const jet::Error*>(&e))
        return jetError->description();
    return QString::fromUtf8(e.what());
}

// A null field becomes an empty text, so boxes and the remembered values never have to tell null
// from empty.
QString fieldText(const jet::Recordset& rs, const char* field)
{
    const QVariant v = rs.value(QString::fromLatin1(field));
    return v.isNull() ? QString() : v.toString();
}

// For texts that only the code sets: read-only and left out of the tab order and of mouse focus.
// The temporary byte array from toLatin1 lives until the call has returned, so passing its pointer
// is enough.
QLineEdit* makeLockedBox(QWidget* parent, const QString& name)
{
    QLineEdit* box = MakeNamedBox(parent, name.toLatin1().constData(), 255);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

} // namespace

// ---- Building -------------------------------------------------------------------------

StationsPage::StationsPage(QWidget* window, const StatusControls& status)
    : QWidget(window), status_(status)
{
    setObjectName(QStringLiteral("pnlB"));
    // One progress object on the message label serves the opening of links as well as the sending
    // of the pump assignment.
    stationProgress_ = std::make_unique<LabelLinkProgress>(status_.message);
    // the list (buttons, grid, pumps) in the first column; the station panel lies over it
    auto* page = new QGridLayout(this);
    auto* tab = new QVBoxLayout;
    page->addLayout(tab, 0, 0);

    auto* buttons = new QHBoxLayout;
    btnNeu = MakeDialogButton(this, "btnNeu", QStringLiteral("&Neu"), QStringLiteral("Neuen Eintrag erstellen"));
    btnEdit = MakeDialogButton(this, "btnEdit", QStringLiteral("&Ändern"), QStringLiteral("Eintrag bearbeiten"));
    btnDelete = MakeDialogButton(this, "btnDelete", QStringLiteral("&Löschen"), QStringLiteral("Eintrag entfernen"));
    buttons->addWidget(btnNeu);
    buttons->addWidget(btnEdit);
    buttons->addWidget(btnDelete);
    buttons->addStretch(1);
    tab->addLayout(buttons);

    // the station panel
    pnlStation = new QGroupBox(this);
    pnlStation->setObjectName(QStringLiteral("pnlStation"));
    // the station's fields; the tank chooser, while it is open, lies over those right of the
    // pumps' buttons
    auto* panel = new QGridLayout(pnlStation);
    lblStationHeader = MakeNamedLabel(pnlStation, "lblStationHeader");
    panel->addWidget(lblStationHeader, 0, 0, 1, 6);
    txtBezeichnung = MakeNamedBox(pnlStation, "txtBezeichnung", 25);
    txtKurzbezeichnung = MakeNamedBox(pnlStation, "txtKurzbezeichnung", 8);
    txtOrt = MakeNamedBox(pnlStation, "txtOrt", 25);
    txtSystemID = MakeNamedBox(pnlStation, "txtSystemID", 8);
    txtModem = MakeNamedBox(pnlStation, "txtModem", 50);
    const std::pair<const char*, QLineEdit*> boxes[] = {{"Bezeichnung", txtBezeichnung},
                                                        {"Kurzbezeichnung", txtKurzbezeichnung},
                                                        {"Ort", txtOrt},
                                                        {"SystemID", txtSystemID},
                                                        {"Modem Init", txtModem}};
    // The five boxes take rows 1 to 5, beside HalfDuplex in row 1 and the lists that follow it.
    int row = 1;
    for (const auto& [caption, box] : boxes) {
        panel->addWidget(new QLabel(QString::fromUtf8(caption), pnlStation), row, 0);
        panel->addWidget(box, row, 1);
        // eventFilter colours these boxes while they have the focus and trims them when they lose
        // it; a box without the filter gets neither.
        box->installEventFilter(this);
        ++row;
    }
    chkHDuplex = new QCheckBox(QStringLiteral("HalfDuplex"), pnlStation);
    chkHDuplex->setObjectName(QStringLiteral("chkHDuplex"));
    // The lists cannot be typed into, so their text is one of the entries or, at index -1, empty.
    // The check before storing relies on this and asks only for the index.
    const auto makeList = [this](const char* name) {
        auto* list = new QComboBox(pnlStation);
        list->setObjectName(QString::fromLatin1(name));
        list->setEditable(false);
        return list;
    };
    lstComport = makeList("lstComport");
    lstBaudrate = makeList("lstBaudrate");
    lstBaudrate->addItems(BaudrateEntries());
    lstParity = makeList("lstParity");
    lstParity->addItems(ParityEntries());
    // nothing chosen until a station is opened
    lstBaudrate->setCurrentIndex(-1);
    lstParity->setCurrentIndex(-1);
    chkAktiv = new QCheckBox(QStringLiteral("Aktiv"), pnlStation);
    chkAktiv->setObjectName(QStringLiteral("chkAktiv"));
    panel->addWidget(chkHDuplex, 1, 2, 1, 2);
    const std::pair<const char*, QComboBox*> lists[] = {
        {"ComPort", lstComport}, {"Baudrate", lstBaudrate}, {"Parität", lstParity}};
    // The three lists take rows 2 to 4, which leaves row at 5 for the box Aktiv after the loop.
    row = 2;
    for (const auto& [caption, list] : lists) {
        panel->addWidget(new QLabel(QString::fromUtf8(caption), pnlStation), row, 2);
        panel->addWidget(list, row, 3);
        ++row;
    }
    panel->addWidget(chkAktiv, row, 2, 1, 2);

    // the pump rows
    for (int i = 0; i < kPumps; ++i) {
        btnELager[size_t(i)] = MakeDialogButton(pnlStation, QStringLiteral("btnELager%1").arg(i).toLatin1().constData(),
                                                QStringLiteral("Zapfpunkt"), QStringLiteral("Lager auswählen"));
        btnELagerX[size_t(i)] = MakeDialogButton(pnlStation,
                                                 QStringLiteral("btnELagerX%1").arg(i).toLatin1().constData(),
                                                 QStringLiteral("X"), QStringLiteral("Lager rücksetzen"));
        txtElager[size_t(i)] = makeLockedBox(pnlStation, QStringLiteral("txtElager%1").arg(i));
        txtESorte[size_t(i)] = makeLockedBox(pnlStation, QStringLiteral("txtESorte%1").arg(i));
        SetTextColour(txtElager[size_t(i)], kChosenTankText);
        SetTextColour(txtESorte[size_t(i)], kChosenTankText);
        // The pumps take rows 7 to 10, just above the panel's buttons in row 11; more pumps would
        // need those buttons, and the stretched row 12, moved down.
        const int at = 7 + i;
        panel->addWidget(btnELager[size_t(i)], at, 0);
        panel->addWidget(btnELagerX[size_t(i)], at, 1);
        panel->addWidget(txtElager[size_t(i)], at, 2);
        panel->addWidget(new QLabel(QStringLiteral("Sorte"), pnlStation), at, 3);
        panel->addWidget(txtESorte[size_t(i)], at, 4);
        // The pump's index is captured by value, so each button keeps its own number after the
        // loop has ended.
        connect(btnELager[size_t(i)], &QPushButton::clicked, this, [this, i] { btnELager_Click(i); });
        connect(btnELagerX[size_t(i)], &QPushButton::clicked, this, [this, i] { btnELagerX_Click(i); });
    }
    btnSWeiter = MakeDialogButton(pnlStation, "btnSWeiter", QStringLiteral("&Weiter"),
                                  QStringLiteral("Änderungen sichern, Fenster schließen"));
    btnSAbbrechen = MakeDialogButton(pnlStation, "btnSAbbrechen", QStringLiteral("&Abbrechen"),
                                     QStringLiteral("Änderungen verwerfen, Fenster schließen"));
    panel->addWidget(btnSWeiter, 11, 0);
    // the panel covers the whole page; its fields keep their sizes at its top left
    panel->setRowStretch(12, 1);
    panel->setColumnStretch(5, 1);
    panel->addWidget(btnSAbbrechen, 11, 1);

    // the tank chooser; its first row is the header row, as the chooser counts its rows
    pnlLager = new QGroupBox(QStringLiteral("Lagerauswahl"), pnlStation);
    pnlLager->setObjectName(QStringLiteral("pnlLager"));
    auto* chooser = new QGridLayout(pnlLager);
    grdLager = new QTableWidget(pnlLager);
    grdLager->setObjectName(QStringLiteral("grdLager"));
    grdLager->setColumnCount(3);
    grdLager->horizontalHeader()->hide();
    grdLager->verticalHeader()->hide();
    grdLager->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdLager->setSelectionMode(QAbstractItemView::SingleSelection);
    grdLager->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // as high as the station's fields beside it; a long list scrolls
    grdLager->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    btnLWeiter = MakeDialogButton(pnlLager, "btnLWeiter", QStringLiteral("&Weiter"),
                                  QStringLiteral("Änderungen sichern, Fenster schließen"));
    btnLAbbrechen = MakeDialogButton(pnlLager, "btnLAbbrechen", QStringLiteral("&Abbrechen"),
                                     QStringLiteral("Änderungen verwerfen, Fenster schließen"));
    chooser->addWidget(grdLager, 0, 0, 1, 2);
    chooser->addWidget(btnLWeiter, 1, 0);
    chooser->addWidget(btnLAbbrechen, 1, 1);
    pnlLager->hide();
    pnlLager->setAutoFillBackground(true);
    // Covers rows 1 to 10 from column 2 on, so the pump buttons in columns 0 and 1 and the panel's
    // buttons in row 11 stay in sight. That is why LadeLagerGrid disables the latter while a tank
    // is being chosen.
    panel->addWidget(pnlLager, 1, 2, 10, 4, Qt::AlignRight);
    pnlStation->hide();
    // A child widget is see-through unless it fills its background; without this the list would
    // show between the fields.
    pnlStation->setAutoFillBackground(true);
    // The same cell as the list's layout: the two overlap, and the panel hides the list instead of
    // pushing it aside.
    page->addWidget(pnlStation, 0, 0);

    // the grid
    datStationen = new ListModel(this);
    datStationen->setObjectName(QStringLiteral("datStationen"));
    // Ignores row and column, so it fits a yes-or-no field only. Null and 0 read as "Nein", any
    // other number as "Ja".
    datStationen->setCellText([](int, int, const QVariant& v) {
        // the active flag as yes or no
        return !v.isNull() && v.toInt() != 0 ? QStringLiteral("Ja") : QStringLiteral("Nein");
    });
    datStationen->setDataError([](const jet::Error& e) {
        Warn(kEditError + QString::number(e.number()));
        QApplication::restoreOverrideCursor();
    });
    grdStationen = new QTableView(this);
    grdStationen->setObjectName(QStringLiteral("grdStationen"));
    grdStationen->setModel(datStationen);
    grdStationen->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdStationen->setSelectionMode(QAbstractItemView::SingleSelection);
    grdStationen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdStationen->verticalHeader()->hide();
    QPalette selected = grdStationen->palette();
    selected.setColor(QPalette::Highlight, kSelectedRow);
    selected.setColor(QPalette::HighlightedText, Qt::black);
    grdStationen->setPalette(selected);
    grdStationen->hide();
    // Both filters are needed: key presses arrive at the view itself, mouse releases at its
    // viewport.
    grdStationen->installEventFilter(this);
    grdStationen->viewport()->installEventFilter(this);
    tab->addWidget(grdStationen, 1);
    // the recordset follows the grid's current row
    connect(grdStationen->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // The current index is also invalid at times, for instance after the model was
                // reset; there is no row to move to then.
                if (!current.isValid() || !datStationen->hasRecordset())
                    return;
                try {
                    jet::Recordset& rs = datStationen->recordset();
                    // The move is skipped when the recordset already stands on the row, as it does
                    // when HiliteGrid sets the grid's current index from the recordset. The row is
                    // also held against the record count before it is used.
                    if (rs.AbsolutePosition() != current.row() && current.row() < rs.RecordCount())
                        rs.setAbsolutePosition(current.row());
                } catch (const jet::Error&) {
                }
            });
    connect(grdStationen, &QAbstractItemView::doubleClicked, this, [this] { btnEdit_Click(); });

    // the pumps of the current row
    auto* pumps = new QGridLayout;
    // Each pump has one column: tank caption, tank, grade caption and grade from top to bottom.
    for (int i = 0; i < kPumps; ++i) {
        lblLager[size_t(i)] = MakeNamedLabel(this, QStringLiteral("lblLager%1").arg(i).toLatin1().constData(),
                                             QStringLiteral("Zapfpunkt ") + PumpName(i));
        txtLager[size_t(i)] = makeLockedBox(this, QStringLiteral("txtLager%1").arg(i));
        lblSorte[size_t(i)] = MakeNamedLabel(this, QStringLiteral("lblSorte%1").arg(i).toLatin1().constData(),
                                             QStringLiteral("Sorte"));
        txtSorte[size_t(i)] = makeLockedBox(this, QStringLiteral("txtSorte%1").arg(i));
        pumps->addWidget(lblLager[size_t(i)], 0, i);
        pumps->addWidget(txtLager[size_t(i)], 1, i);
        pumps->addWidget(lblSorte[size_t(i)], 2, i);
        pumps->addWidget(txtSorte[size_t(i)], 3, i);
    }
    tab->addLayout(pumps);
    showPumpBoxes(false);
    // The page asks from the start for the room of all it may show: the station panel with
    // the tank chooser open beside its fields, and the pumps of a row, which are hidden while
    // no row is chosen. So nothing grows the window when it is shown, nothing of the panel
    // moves when the chooser opens, and the grid does not jump.
    std::vector<QWidget*> keepRoom{pnlStation, pnlLager};
    for (int i = 0; i < kPumps; ++i)
        keepRoom.insert(keepRoom.end(), {lblLager[size_t(i)], txtLager[size_t(i)], lblSorte[size_t(i)], txtSorte[size_t(i)]});
    // sizePolicy returns a copy, so the changed policy has to be set back on the widget to have an
    // effect.
    for (QWidget* w : keepRoom) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    // The grid and the pump boxes were created after the panel and would lie above it in the
    // stacking order.
    pnlStation->raise();

    connect(btnNeu, &QPushButton::clicked, this, &StationsPage::btnNeu_Click);
    connect(btnEdit, &QPushButton::clicked, this, &StationsPage::btnEdit_Click);
    connect(btnDelete, &QPushButton::clicked, this, &StationsPage::btnDelete_Click);
    connect(btnSWeiter, &QPushButton::clicked, this, &StationsPage::btnSWeiter_Click);
    connect(btnSAbbrechen, &QPushButton::clicked, this, &StationsPage::btnSAbbrechen_Click);
    // This signal also comes when the code changes the index, so filling or presetting the list
    // runs lstComport_Click too. LadeComports and btnEdit_Click have to respect that in their
    // order of steps.
    connect(lstComport, &QComboBox::currentIndexChanged, this, [this] { lstComport_Click(); });
    connect(btnLWeiter, &QPushButton::clicked, this, &StationsPage::btnLWeiter_Click);
    connect(btnLAbbrechen, &QPushButton::clicked, this, &StationsPage::btnLAbbrechen_Click);
    connect(status_.abort, &QPushButton::clicked, this, &StationsPage::btnAbbrechen_Click);
    // The sending of the pumps runs while btnSWeiter_Click holds an ExchangeGuard on the window;
    // the abort button is registered here so that it can still be pressed during that time.
    ExchangeGuard::KeepUsable(status_.abort);
    // A double click on the header row counts as no choice: btnLWeiter_Click warns and closes the
    // chooser.
    connect(grdLager, &QTableWidget::cellDoubleClicked, this, [this] { btnLWeiter_Click(); });
}

// Defaulted here, where LabelLinkProgress is a complete type, as deleting the object behind
// stationProgress_ requires.
StationsPage::~StationsPage() = default;

// Only keeps the flag. Load, Reload and Activated ask for it and do nothing to the grid while it
// is false.
void StationsPage::SetInUse(bool inUse)
{
    inUse_ = inUse;
}

// The query is set even when the page is not in use, since it lives in the shared admin state and
// LadeStationen reads it from there, also on a later Reload.
void StationsPage::Load()
{
    Admin::StationListSql = QStringLiteral("SELECT * FROM Stationen ORDER BY Nr;");
    if (!inUse_)
        return;
    // Only the result 1 means that rows are shown. An empty table (2) and a failed load (0) both
    // leave just "Neu" enabled.
    setStationButtons(LadeStationen(true) == 1);
}

// The archive closes and reopens the database: the tab's rows were read over the old
// connection and could no longer be stored. They are read again, the current station kept.
void StationsPage::Reload()
{
    if (!inUse_ || !datStationen->hasRecordset())
        return;
    // The row number serves only to read the station's Nr. After the reload the same station may
    // stand in another row, so it is looked for by Nr.
    const int row = grdStationen->currentIndex().row();
    QVariant nr;
    try {
        if (row >= 0)
            nr = datStationen->fieldValue(row, QStringLiteral("Nr"));
    } catch (const std::exception&) {
        // a row the old connection cannot give any more: the first row becomes current
    }
    // The columns are left alone here, so widths the user has dragged survive the reload.
    setStationButtons(LadeStationen(false) == 1);
    // nr stays an invalid variant when no row was current or its field could not be read; the
    // first row, which LadeStationen made current, then remains.
    if (!nr.isValid() || !datStationen->hasRecordset())
        return;
    // Nr is compared row by row. If the station no longer exists the loop ends without a hit, and
    // the first row stays current.
    for (int r = 0; r < datStationen->recordCount(); ++r) {
        if (datStationen->fieldValue(r, QStringLiteral("Nr")) == nr) {
            // The recordset is moved first and the grid follows through HiliteGrid, which also
            // refills the pump boxes.
            datStationen->recordset().setAbsolutePosition(r);
            HiliteGrid();
            break;
        }
    }
}

void StationsPage::Activated()
{
    if (!inUse_)
        return;
    QPalette selected = grdStationen->palette();
    selected.setColor(QPalette::Highlight, kSelectedRow);
    grdStationen->setPalette(selected);
    // Besides the selection this renews the pump boxes and gives the grid the focus, if it is
    // enabled and visible.
    HiliteGrid();
}

// ---- Grid -----------------------------------------------------------------------------

bool StationsPage::stationGridUsable() const
{
    // isVisibleTo asks only about the widgets below the window. A grid that LadeStationen has
    // hidden counts as unusable, while a window that has not been shown yet does not matter.
    return grdStationen->isEnabled() && grdStationen->isVisibleTo(window()) && datStationen->hasRecordset()
        && datStationen->recordCount() > 0;
}

// Does nothing while the grid is disabled, as it is while the panel is open. Callers may therefore
// run this at any time without taking the focus out of the panel.
void StationsPage::focusStationGrid()
{
    if (grdStationen->isEnabled() && grdStationen->isVisible())
        grdStationen->setFocus();
}

// The event filter sees a key or click before the grid does. The queued call runs once the event
// loop turns again, when the grid has moved its current row and the recordset has followed. With
// the page as context the call is dropped if the page is destroyed first.
void StationsPage::deferHiliteGrid()
{
    QMetaObject::invokeMethod(this, [this] { HiliteGrid(); }, Qt::QueuedConnection);
}

// The boxes keep their place in the layout while hidden, as the constructor set their size
// policies so.
void StationsPage::showPumpBoxes(bool visible)
{
    for (int i = 0; i < kPumps; ++i)
        for (QWidget* w : std::initializer_list<QWidget*>{lblLager[size_t(i)], txtLager[size_t(i)],
                                                          lblSorte[size_t(i)], txtSorte[size_t(i)]})
            w->setVisible(visible);
}

void StationsPage::setStationButtons(bool editAndDelete)
{
    btnNeu->setEnabled(true);
    btnEdit->setEnabled(editAndDelete);
    btnDelete->setEnabled(editAndDelete);
}

// Returns 1 with rows shown, 2 for an empty table and 0 after a failure that was reported. Grid
// and pump boxes are hidden first and shown only at the end, so the early returns need no clearing
// up. The busy cursor lasts until the function is left, on whichever path.
int StationsPage::LadeStationen(bool setColumns)
{
    BusyCursor busy;
    grdStationen->hide();
    showPumpBoxes(false);
    try {
        if (setColumns) {
            // The order has to match kColumnWidths, as column c takes the width at index c. A new
            // field needs a new width at the same place.
            const QString fields[] = {QStringLiteral("Nr"),       QStringLiteral("Bezeichnung"),
                                      QStringLiteral("KurzBezeichnung"), QStringLiteral("Ort"),
                                      QStringLiteral("SystemID"), QStringLiteral("Schnittstelle"),
                                      QStringLiteral("Modem"),    QStringLiteral("Aktiv")};
            std::vector<ListColumn> columns;
            for (const QString& field : fields)
                columns.push_back({field, field, false, field == QLatin1String("Aktiv"), false});
            datStationen->setColumns(std::move(columns));
        }
        datStationen->setRecordset(Shell::MainDatabase.OpenRecordset(Admin::StationListSql));
        if (setColumns) {
            // the design widths grown with the font, each at least as wide as its caption, and
            // widened to fill the tab; never narrowed below that
            const int onePixel = Twips::fromPixels(1);
            QHeaderView* header = grdStationen->horizontalHeader();
            std::array<int, kColumnWidths.size()> widths{};
            int sum = 0;
            for (size_t c = 0; c < kColumnWidths.size(); ++c) {
                widths[c] = ColumnWidths::DefaultFor(kColumnWidths[c], *header, int(c));
                sum += widths[c] + onePixel;
            }
            // With 15 twips to the pixel and unchanged design widths the sum is 10500 + 8 * 15 =
            // 10620. A window 1062 pixels wide gives 15930 twips and the factor 1.5, so the 2000
            // column becomes 3000 twips or 200 pixels. At 500 pixels the quotient is below 1; the
            // factor stays 1 and the grid scrolls sideways.
            const double factor = std::max(1.0, double(Twips::fromPixels(window()->width())) / sum);
            for (size_t c = 0; c < widths.size(); ++c)
                grdStationen->setColumnWidth(int(c), Twips::toPixels(int(widths[c] * factor)));
        }
        jet::Recordset& rs = datStationen->recordset();
        // The grid stays hidden for an empty table, which makes stationGridUsable refuse editing
        // and deleting.
        if (rs.RecordCount() == 0)
            return 2;
        rs.MoveLast();
        // Ending on the first row matters: HiliteGrid selects whatever row the recordset stands
        // on.
        rs.MoveFirst();
        // The grid has to be visible and enabled before HiliteGrid, or focusStationGrid at its end
        // would pass it over.
        grdStationen->show();
        grdStationen->setEnabled(true);
        HiliteGrid();
        showPumpBoxes(true);
        return 1;
    } catch (const std::exception& e) {
        Warn(QStringLiteral("Fehler beim Laden der Tabelle, Code: ") + errorText(e));
        grdStationen->hide();
        return 0;
    }
}

// Takes the recordset's position as the truth and brings the grid, the pump boxes and
// stationTanks_ into line with it. Whoever moves the recordset calls this afterwards. Errors are
// reported here and do not reach the caller.
void StationsPage::HiliteGrid()
{
    try {
        if (datStationen->hasRecordset() && datStationen->recordCount() > 0) {
            jet::Recordset& rs = datStationen->recordset();
            auto* selection = grdStationen->selectionModel();
            selection->clearSelection();
            const int row = rs.AbsolutePosition();
            if (row >= 0) {
                // The current column is kept, so the grid does not jump sideways. Without a
                // current cell column() is -1, which max turns into column 0.
                const QModelIndex at = datStationen->index(row, std::max(grdStationen->currentIndex().column(), 0));
                // Sets the current cell without selecting it, then selects the whole row. The
                // signal this raises finds the recordset already on that row and leaves it there.
                selection->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
                selection->select(at, QItemSelectionModel::Select | QItemSelectionModel::Rows);
                grdStationen->scrollTo(at);
            }
            // Emptied before anything is looked up, so a pump without a tank does not keep the
            // text of the row shown before.
            for (int i = 0; i < kPumps; ++i) {
                txtLager[size_t(i)]->clear();
                txtSorte[size_t(i)]->clear();
            }
            if (row >= 0) {
                const char* fields[] = {"LagerA", "LagerB", "LagerC", "LagerD"};
                for (int i = 0; i < kPumps; ++i) {
                    const QVariant tank = rs.value(QString::fromLatin1(fields[i]));
                    // -1 stands for a pump without a tank, whether the field is null or holds -1.
                    // Numbers from 0 on are looked up.
                    stationTanks_[size_t(i)] = tank.isNull() ? -1 : tank.toInt();
                    if (stationTanks_[size_t(i)] >= 0) {
                        QString tankName, gradeName;
                        RetrieveLagerAndSorte(stationTanks_[size_t(i)], tankName, gradeName);
                        txtLager[size_t(i)]->setText(tankName);
                        txtSorte[size_t(i)]->setText(gradeName);
                    }
                }
            }
        }
        // Lets the grid repaint at once. Other waiting events are handled here too, so callers
        // cannot assume that nothing else ran during this call.
        QApplication::processEvents();
    } catch (const std::exception& e) {
        Warn(QStringLiteral("Fehler beim Darstellen von Daten, Code: ") + errorText(e));
    }
    focusStationGrid();
}

void StationsPage::RetrieveLagerAndSorte(int tankNr, QString& tankName, QString& gradeName)
{
    tankName.clear();
    gradeName.clear();
    // Reads the tank table held in memory, not the database. A number that is not in it leaves
    // both texts empty, without a message.
    if (const TankTableEntry* tank = FindTank(tankNr, Shell::TankTable)) {
        tankName = tank->Bezeichnung;
        gradeName = tank->SortenBezeichnung;
    }
}

bool StationsPage::eventFilter(QObject* watched, QEvent* event)
{
    // The grid is asked first; true from it means that the key is used up and must not reach the
    // grid.
    if (GridKeyOrClick(watched, event))
        return true;
    // the boxes of the station panel: yellow while they have the focus, trimmed when left
    auto* box = qobject_cast<QLineEdit*>(watched);
    // The cast gives null for the grid and its viewport, so the branches below act on the panel's
    // boxes alone.
    if (box && event->type() == QEvent::FocusIn) {
        SetBaseColour(box, EditDialog::FocusColour());
    } else if (box && event->type() == QEvent::FocusOut
               && FieldLeftWithinWindow(static_cast<QFocusEvent*>(event), window())) {
        box->setText(box->text().trimmed());
        // read from the first character again: the trimmed text written back shows its end
        box->setCursorPosition(0);
        SetBaseColour(box, QApplication::palette().color(QPalette::Base));
    }
    return QWidget::eventFilter(watched, event);
}

// Returns true to swallow the event and false to let the grid handle it as well. Keys are a
// positive list: what is not named here does not reach the grid.
bool StationsPage::GridKeyOrClick(QObject* watched, QEvent* event)
{
    if (watched == grdStationen->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // the grid has moved by then; the pumps follow it
        if (grdStationen->isEnabled() && grdStationen->isVisible())
            deferHiliteGrid();
        return false;
    }
    if (watched != grdStationen || event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Other modifier bits are masked out. The keypad bit, for example, would otherwise make the
    // arrow keys of the number pad count as modified.
    const Qt::KeyboardModifiers modifiers =
        key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (modifiers != Qt::NoModifier) {
        // Qt usually reports Shift+Tab as a key of its own, Backtab; the second half catches Tab
        // arriving with Shift or Alt. Only these pass; every other combination with Shift, Ctrl or
        // Alt is swallowed, such as Shift+Down or Ctrl+End.
        const bool backTab = key->key() == Qt::Key_Backtab
            || (key->key() == Qt::Key_Tab && (modifiers == Qt::ShiftModifier || modifiers == Qt::AltModifier));
        return !backTab;
    }
    const bool hasRows = datStationen->hasRecordset() && datStationen->recordCount() > 0;
    switch (key->key()) {
    case Qt::Key_Tab:
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        btnEdit_Click();
        return false;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // The grid still has to move, so the event goes on to it and the pump boxes are renewed
        // afterwards.
        deferHiliteGrid();
        return false;
    case Qt::Key_PageUp:
        grdStationen->setFocus();
        deferHiliteGrid();
        return false;
    case Qt::Key_PageDown:
        grdStationen->setFocus();
        // Without rows there is nothing to page through, and the key ends here.
        if (!hasRows)
            return true;
        deferHiliteGrid();
        return false;
    case Qt::Key_Home:
    case Qt::Key_End:
        grdStationen->setFocus();
        // On its own a table view moves to the first or last column of the row on these keys. Here
        // they go to the first or last station, so the recordset is moved directly and the event
        // is swallowed.
        try {
            if (key->key() == Qt::Key_Home)
                datStationen->recordset().MoveFirst();
            else
                datStationen->recordset().MoveLast();
        } catch (const std::exception& e) {
            Warn(QStringLiteral("Fehler beim Positionieren, Code: ") + errorText(e));
            return true;
        }
        deferHiliteGrid();
        return true;
    case Qt::Key_Delete:
        btnDelete_Click();
        return false;
    default:
        // This also stops the left and right arrows, and letters, which would otherwise start the
        // view's search by typing.
        return true;
    }
}

// ---- Panel ----------------------------------------------------------------------------

void StationsPage::LadeComports()
{
    // When the emptied list is filled again Qt selects its first entry by itself, and
    // lstComport_Click then unticks Aktiv. Callers therefore choose the port, and after it Aktiv,
    // only once this has run.
    lstComport->clear();
    lstComport->addItems(ComportEntries());
}

// The first entry unticks Aktiv and locks it. Any other entry unlocks the box but does not tick
// it, and index -1, seen while the list is being filled, changes nothing.
void StationsPage::lstComport_Click()
{
    const int index = lstComport->currentIndex();
    if (index < 0)
        return;
    if (index == 0)
        chkAktiv->setChecked(false);
    chkAktiv->setEnabled(index != 0);
}

void StationsPage::setPumpRowsEnabled(bool enabled)
{
    for (int i = 0; i < kPumps; ++i)
        for (QWidget* w : std::initializer_list<QWidget*>{btnELager[size_t(i)], btnELagerX[size_t(i)],
                                                          txtElager[size_t(i)], txtESorte[size_t(i)]})
            w->setEnabled(enabled);
}

void StationsPage::btnNeu_Click()
{
    BusyCursor busy;
    lblStationHeader->setText(QStringLiteral("Station Neu"));
    btnNeu->setEnabled(false);
    btnEdit->setEnabled(false);
    btnDelete->setEnabled(false);
    // With the grid disabled the current row cannot be changed by hand while the panel is open.
    grdStationen->setEnabled(false);
    for (QLineEdit* box : {txtBezeichnung, txtKurzbezeichnung, txtOrt, txtSystemID})
        box->clear();
    // A new station gets its pumps only by a later edit: StationsDatenSchreiben skips the pump
    // part when it adds a row.
    setPumpRowsEnabled(false);
    for (int i = 0; i < kPumps; ++i) {
        txtElager[size_t(i)]->clear();
        txtESorte[size_t(i)]->clear();
    }
    editedTanks_ = {-1, -1, -1, -1};
    lstBaudrate->setCurrentIndex(4);
    lstParity->setCurrentIndex(0);
    LadeComports();
    lstComport->setCurrentIndex(0);
    // StationsDatenSchreiben compares with "N" alone; any other mode is handled as an edit of the
    // current row.
    stationEditMode_ = QStringLiteral("N");
    showStationPanel();
    txtBezeichnung->setFocus();
}

void StationsPage::btnEdit_Click()
{
    if (!stationGridUsable()) {
        Warn(kInvalidChoice);
        return;
    }
    BusyCursor busy;
    lblStationHeader->setText(QStringLiteral("Station Bearbeiten"));
    btnNeu->setEnabled(false);
    btnEdit->setEnabled(false);
    btnDelete->setEnabled(false);
    grdStationen->setEnabled(false);
    LadeComports();
    stationEditMode_ = QStringLiteral("E");
    // Undoes the lock that btnNeu_Click puts on the same pump rows.
    setPumpRowsEnabled(true);
    for (int i = 0; i < kPumps; ++i) {
        txtElager[size_t(i)]->setText(txtLager[size_t(i)]->text());
        txtESorte[size_t(i)]->setText(txtSorte[size_t(i)]->text());
    }
    // The chooser and the X buttons change only this copy. stationTanks_ keeps the stored tanks,
    // and the difference between the two decides later whether the station has to be updated.
    editedTanks_ = stationTanks_;
    try {
        const jet::Recordset& rs = datStationen->recordset();
        // GetCommportToUse finds the station's link by this number, so it has to be set before
        // anything is stored.
        editedStationNr_ = rs.value(QStringLiteral("Nr")).toInt();
        txtBezeichnung->setText(fieldText(rs, "Bezeichnung"));
        txtKurzbezeichnung->setText(fieldText(rs, "KurzBezeichnung"));
        txtOrt->setText(fieldText(rs, "Ort"));
        txtSystemID->setText(fieldText(rs, "SystemID"));
        txtModem->setText(fieldText(rs, "Modem"));
        // each box shows its value from the first character, not the end setText scrolls to
        for (QLineEdit* box : {txtBezeichnung, txtKurzbezeichnung, txtOrt, txtSystemID, txtModem})
            box->setCursorPosition(0);
        // This value and the ones remembered below are what LinkChanged compares with when the
        // panel is stored. They decide whether the link has to be closed and opened again.
        storedSystemID_ = txtSystemID->text();
        storedModem_ = txtModem->text();
        // Without stored interface data the three lists show no choice. Each of these indexes is
        // -1 then, which StationsDatenSchreiben passes on to the input check as not chosen.
        if (rs.isNull(QStringLiteral("Schnittstelle"))) {
            lstComport->setCurrentIndex(-1);
            lstBaudrate->setCurrentIndex(-1);
            lstParity->setCurrentIndex(-1);
            storedSchnittstelle_.clear();
        } else {
            storedSchnittstelle_ = fieldText(rs, "Schnittstelle");
            const InterfaceChoice choice = ParseSchnittstelle(storedSchnittstelle_);
            chkHDuplex->setChecked(choice.halfDuplex);
            SelectComboItem(lstComport, choice.port);
            SelectComboItem(lstBaudrate, choice.baudRate);
            SelectComboItem(lstParity, choice.parity);
        }
        const QVariant aktiv = rs.value(QStringLiteral("Aktiv"));
        const bool active = !aktiv.isNull() && aktiv.toInt() != 0;
        // Set after the port on purpose: choosing the port runs lstComport_Click, which can untick
        // this box.
        chkAktiv->setChecked(active);
        storedAktiv_ = active ? QStringLiteral("1") : QStringLiteral("0");
    } catch (const std::exception& e) {
        Warn(QStringLiteral("Fehler beim Darstellen von Daten, Code: ") + errorText(e));
    }
    showStationPanel();
    txtBezeichnung->setFocus();
}

void StationsPage::btnSWeiter_Click()
{
    // the store, the rebuilt links and the pump series: a second "&Weiter" or any other input
    // meanwhile would edit the same row again
    const ExchangeGuard guard(window());
    // The result is not needed here. On a refusal or failure the message has been shown and the
    // panel is still open; the grid is then still disabled, so the call below leaves the focus in
    // the panel.
    StationsDatenSchreiben(stationEditMode_);
    focusStationGrid();
}

void StationsPage::showStationPanel()
{
    pnlStation->show();
    // Lifted again each time, so that it lies above the grid and the pump boxes in the shared
    // cell.
    pnlStation->raise();
}

void StationsPage::hideStationPanel()
{
    pnlStation->hide();
}

void StationsPage::btnSAbbrechen_Click()
{
    // Nothing has been written to the recordset yet, so hiding the panel is enough to discard the
    // input. The next opening sets editedTanks_ anew.
    hideStationPanel();
    btnNeu->setEnabled(true);
    // With an empty table there is nothing to edit or delete, and only "Neu" comes back.
    if (datStationen->hasRecordset() && datStationen->recordCount() > 0) {
        btnEdit->setEnabled(true);
        btnDelete->setEnabled(true);
        grdStationen->setEnabled(true);
    }
    focusStationGrid();
}

void StationsPage::rebuildAllLinks()
{
    // the link layer reloads the station cache and builds the links from it
    CloseAllConnections();
    // The order counts: the connections are closed before their controls are unloaded, and the
    // list is built anew before anything is opened from it.
    UnloadLinkControls();
    BuildInterfaceList(true);
    // In the other connection modes nothing is opened ahead; CheckConnection opens the link when
    // the pumps are to be sent.
    if (Shell::LinkSetup.ConnectionMode == 0)
        OpenAllConnections(stationProgress_.get());
}

// Stores in two steps, the fields and then the pumps, each a record update of its own. True means
// that the panel was closed, not that all was stored: an edit without a link entry is discarded,
// and refused pumps are dropped, both with true. False leaves the panel open with its input for
// another try.
bool StationsPage::StationsDatenSchreiben(const QString& mode)
{
    // Trimmed here once more, because pressing "&Weiter" by its shortcut need not take the focus
    // out of a box.
    for (QLineEdit* box : {txtBezeichnung, txtOrt, txtKurzbezeichnung, txtSystemID, txtModem})
        box->setText(box->text().trimmed());
    StationInput input;
    input.bezeichnung = txtBezeichnung->text();
    input.kurzBezeichnung = txtKurzbezeichnung->text();
    input.ort = txtOrt->text();
    input.systemId = txtSystemID->text();
    input.modem = txtModem->text();
    input.portChosen = lstComport->currentIndex() >= 0;
    input.baudChosen = lstBaudrate->currentIndex() >= 0;
    input.parityChosen = lstParity->currentIndex() >= 0;
    const StationInputCheck check = CheckStationInput(input);
    if (check.field != StationField::None) {
        Warn(check.message);
        // Parity is the fallback of this chain, so a new field in the check needs a branch of its
        // own or the focus goes to the wrong list.
        QWidget* focus = check.field == StationField::Bezeichnung ? static_cast<QWidget*>(txtBezeichnung)
            : check.field == StationField::Comport                ? static_cast<QWidget*>(lstComport)
            : check.field == StationField::SystemID               ? static_cast<QWidget*>(txtSystemID)
            : check.field == StationField::Baudrate               ? static_cast<QWidget*>(lstBaudrate)
                                                                  : static_cast<QWidget*>(lstParity);
        focus->setFocus();
        return false;
    }
    // Joins the four settings into the one text of the field Schnittstelle, the counterpart to
    // ParseSchnittstelle in btnEdit_Click.
    const QString schnittstelle = BuildSchnittstelle(
        {chkHDuplex->isChecked(), lstComport->currentText(), lstBaudrate->currentText(), lstParity->currentText()});
    const bool aktiv = chkAktiv->isChecked();
    jet::Recordset& rs = datStationen->recordset();
    const bool adding = mode == QLatin1String("N");

    // the fields: one record update, so a failed store leaves the row as it was
    bool linkChange = false;
    bool stored = false;
    try {
        if (adding) {
            rs.AddNew();
        } else {
            // Compares the remembered values with the input. A changed name or place alone leaves
            // the connection untouched.
            linkChange = LinkChanged({storedModem_, storedSchnittstelle_, storedSystemID_, storedAktiv_ == QLatin1String("1")},
                                     input.modem, schnittstelle, input.systemId, aktiv);
            rs.Edit();
        }
        WriteStationFields(rs, input, schnittstelle, aktiv);
        // Asked before the row is stored, because the link can be renewed only if the station has
        // an entry in the table. The call also sets linkIndex_ for the steps below. Without an
        // entry the whole edit is withdrawn.
        if (linkChange && !GetCommportToUse()) {
            rs.CancelUpdate();
            finishStationSave(false);
            return true;
        }
        rs.Update();
        stored = true;
    } catch (const std::exception& e) {
        // The failure may have come before or after the edit began, so the update is withdrawn
        // only if one is still pending.
        if (rs.isOpen() && rs.editMode() != jet::Recordset::EditMode::None)
            rs.CancelUpdate();
        Warn(kEditError + errorText(e));
        return false;
    }
    if (adding)
        datStationen->RowAppended();
    else
        datStationen->RowChanged(rs.AbsolutePosition());
    // what is stored now is what a second try compares with
    storedModem_ = input.modem;
    storedSchnittstelle_ = schnittstelle;
    storedSystemID_ = input.systemId;
    storedAktiv_ = aktiv ? QStringLiteral("1") : QStringLiteral("0");

    try {
        if (adding) {
            // A new station has no entry in the interface table yet, so every link is built anew.
            // A changed one closes and opens only its own.
            rebuildAllLinks();
        } else if (linkChange) {
            // closed only once the row is stored: a refused store keeps the link as it was
            CloseConnection(linkIndex_);
            // linkIndex_ was found before the list is rebuilt and is used again after it, so it
            // counts on the station keeping its place in the table.
            BuildInterfaceList(false);
            if (Shell::LinkSetup.ConnectionMode == 0)
                OpenConnection(linkIndex_, stationProgress_.get());
        }
    } catch (const std::exception& e) {
        // the row is stored; only the links are behind
        Warn(kEditError + errorText(e));
    }

    // Reached only with the fields stored, so a failure from here on concerns the pumps alone.
    if (!adding && editedTanks_ != stationTanks_) {
        const std::array<int, 4> before = stationTanks_;
        // Has to be set before StationsUpdate, which builds the record for the station from
        // stationTanks_ and not from the edited copy.
        stationTanks_ = editedTanks_;
        try {
            rs.Edit();
            const char* fields[] = {"LagerA", "LagerB", "LagerC", "LagerD"};
            for (int i = 0; i < kPumps; ++i)
                rs.setValue(QString::fromLatin1(fields[i]), stationTanks_[size_t(i)]);
            // The row takes the new tanks only if StationsUpdate agrees. Otherwise the update is
            // withdrawn, and HiliteGrid in finishStationSave reads the old tanks back from the
            // row.
            if (StationsUpdate()) {
                rs.Update();
                datStationen->RowChanged(rs.AbsolutePosition());
            } else {
                rs.CancelUpdate();
            }
        } catch (const std::exception& e) {
            if (rs.editMode() != jet::Recordset::EditMode::None)
                rs.CancelUpdate();
            // the pumps are tried again by the next Weiter
            stationTanks_ = before;
            Warn(kEditError + errorText(e));
            return false;
        }
    }
    finishStationSave(stored);
    return true;
}

// Closes the panel after a save or a discarded edit and returns the page to the list, with the
// saved row current where its bookmark is known.
void StationsPage::finishStationSave(bool stored)
{
    QApplication::processEvents();
    jet::Recordset& rs = datStationen->recordset();
    try {
        // the row just stored is the current one; after a discarded edit the edited row stays
        if (stored && rs.LastModified() >= 0)
            rs.setBookmark(rs.LastModified());
    } catch (const std::exception&) {
    }
    const bool hasRows = datStationen->recordCount() > 0;
    if (hasRows)
        grdStationen->show();
    // The grid is still disabled at this point, so HiliteGrid does not move the focus.
    // btnSWeiter_Click does that once the grid is enabled again.
    HiliteGrid();
    hideStationPanel();
    setStationButtons(true);
    grdStationen->setEnabled(true);
    showPumpBoxes(hasRows);
}

// ---- Delete ---------------------------------------------------------------------------

void StationsPage::btnDelete_Click()
{
    if (!stationGridUsable()) {
        Warn(kInvalidChoice);
        return;
    }
    if (!Prompt::askYesNo(QStringLiteral("Löschen Weiter?"), Prompt::Icon::Question)) {
        focusStationGrid();
        return;
    }
    // Disabled while the links are rebuilt, since HiliteGrid and the link layer can let further
    // clicks through.
    btnNeu->setEnabled(false);
    btnEdit->setEnabled(false);
    btnDelete->setEnabled(false);
    try {
        jet::Recordset& rs = datStationen->recordset();
        // Taken before the deletion, as the row to go to afterwards is worked out from it.
        const int position = rs.AbsolutePosition();
        datStationen->DeleteCurrent();
        // Positions count from 0. Of five rows, deleting position 3 leaves four and makes position
        // 2 current; deleting position 0 gives -1, which is raised to 0. With no row left the
        // upper bound would lie below the lower one, which std::clamp does not allow, hence the
        // test for left > 0.
        const int left = datStationen->recordCount();
        // the row before the deleted one, or the first when the first was deleted
        if (left > 0)
            rs.setAbsolutePosition(std::clamp(position - 1, 0, left - 1));
        // Only after the row is gone, so that the links are built without the deleted station.
        rebuildAllLinks();
        if (left > 0) {
            setStationButtons(true);
        } else {
            btnNeu->setEnabled(true);
            grdStationen->hide();
            showPumpBoxes(false);
        }
        HiliteGrid();
    } catch (const std::exception& e) {
        Warn(QStringLiteral("Fehler beim Löschen eines Eintrags, Code: ") + errorText(e));
        // After a failure the grid is hidden and only "Neu" is offered, as the state of the
        // current row is unknown.
        btnNeu->setEnabled(true);
        grdStationen->hide();
    }
    focusStationGrid();
}

// ---- Links ----------------------------------------------------------------------------

bool StationsPage::GetCommportToUse()
{
    // Looks for the station being edited and leaves its place, counted from 0, in linkIndex_.
    // Without a hit the index becomes -1 and the user is warned here, so callers add no message.
    for (size_t i = 0; i < Link::InterfaceTable.size(); ++i) {
        if (Link::InterfaceTable[i].Nr == editedStationNr_) {
            linkIndex_ = int(i);
            return true;
        }
    }
    linkIndex_ = -1;
    Warn(QStringLiteral("Schnittstellenangaben ungültig"));
    return false;
}

// Needs linkIndex_ from GetCommportToUse. Ports are numbered from 1 and the table from 0, so entry
// 2 is asked for as port 3, while OpenConnection takes the table's index. An open port is used as
// it is.
bool StationsPage::CheckConnection()
{
    // the item an exchange goes over (the TCP item of a TCP station)
    if (StationPort* port = Link::LinkPort(linkIndex_ + 1); port && port->isOpen())
        return true;
    return OpenConnection(linkIndex_, stationProgress_.get());
}

// ---- Pump assignment ------------------------------------------------------------------

bool StationsPage::tankButtonsRefused()
{
    // Refuses only if the user could tick Aktiv and has not. Without a port the box is locked and
    // the tanks may still be assigned; StationsUpdate then agrees without sending anything.
    if (chkAktiv->isEnabled() && !chkAktiv->isChecked()) {
        Warn(kInactiveStation);
        return true;
    }
    return false;
}

void StationsPage::btnELager_Click(int index)
{
    if (tankButtonsRefused())
        return;
    // Remembers which pump the chooser was opened for; btnLWeiter_Click writes its choice there.
    tankChoiceSlot_ = index;
    LadeLagerGrid();
    // Row 0 holds the captions. A pump without a tank has -1, which matches no listed tank number,
    // so the header row stays current and counts as no choice.
    for (int row = 1; row < grdLager->rowCount(); ++row) {
        if (grdLager->item(row, 0)->text().toInt() == editedTanks_[size_t(tankChoiceSlot_)]) {
            grdLager->setCurrentCell(row, 0);
            break;
        }
    }
}

void StationsPage::btnELagerX_Click(int index)
{
    if (tankButtonsRefused())
        return;
    // Changes the panel's copy only; the stored assignment stays until "&Weiter".
    txtElager[size_t(index)]->clear();
    txtESorte[size_t(index)]->clear();
    editedTanks_[size_t(index)] = -1;
}

void StationsPage::FitTankChooser()
{
    int columns = 0;
    for (const auto& [column, twips] : {std::pair{0, 600}, {1, 2000}, {2, 2000}}) {
        grdLager->setColumnWidth(column, Twips::toPixels(ColumnWidths::ScaledDefault(twips, grdLager->font())));
        // Adds up the widths the grid reports, as the header may have limited the ones asked for.
        columns += grdLager->columnWidth(column);
    }
    // the three columns side by side, with room for the scroll bar of a long list
    grdLager->setMinimumWidth(columns + 2 * grdLager->frameWidth()
                              + grdLager->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grdLager));
}

void StationsPage::LadeLagerGrid()
{
    FitTankChooser();
    pnlLager->show();
    pnlLager->raise();
    // While the chooser is open the panel can be neither stored nor cancelled. btnLAbbrechen_Click
    // enables both buttons again, so every way out of the chooser has to end there.
    btnSWeiter->setEnabled(false);
    btnSAbbrechen->setEnabled(false);
    // Drops the tanks of an earlier opening and keeps one row for the captions. The table owns the
    // items and deletes those it drops or replaces.
    grdLager->setRowCount(1);
    const QString header[] = {QStringLiteral("Nr"), QStringLiteral("Lager"), QStringLiteral("Sorte")};
    for (int c = 0; c < 3; ++c)
        grdLager->setItem(0, c, new QTableWidgetItem(header[c]));
    // Starts without a choice; btnELager_Click moves on to the pump's present tank afterwards.
    grdLager->setCurrentCell(0, 0);
    for (const TankTableEntry& tank : Shell::TankTable) {
        const int row = grdLager->rowCount();
        grdLager->insertRow(row);
        grdLager->setItem(row, 0, new QTableWidgetItem(QString::number(tank.Nr)));
        grdLager->setItem(row, 1, new QTableWidgetItem(tank.Bezeichnung));
        grdLager->setItem(row, 2, new QTableWidgetItem(tank.SortenBezeichnung));
    }
    QApplication::processEvents();
    grdLager->viewport()->update();
    grdLager->setFocus();
}

void StationsPage::btnLWeiter_Click()
{
    const int row = grdLager->currentRow();
    if (row > 0) {
        // The tank's number is read back from the text of its cell, so the first column has to
        // hold the plain Nr.
        editedTanks_[size_t(tankChoiceSlot_)] = grdLager->item(row, 0)->text().toInt();
        QString tankName, gradeName;
        RetrieveLagerAndSorte(editedTanks_[size_t(tankChoiceSlot_)], tankName, gradeName);
        txtElager[size_t(tankChoiceSlot_)]->setText(tankName);
        txtESorte[size_t(tankChoiceSlot_)]->setText(gradeName);
    } else {
        Warn(kInvalidChoice);
    }
    // Closes the chooser after a choice and after the warning alike; the pump keeps its tank in
    // the latter case.
    btnLAbbrechen_Click();
}

void StationsPage::btnLAbbrechen_Click()
{
    pnlLager->hide();
    btnSWeiter->setEnabled(true);
    btnSAbbrechen->setEnabled(true);
}

void StationsPage::btnAbbrechen_Click()
{
    // Only leaves a request. The click gets through because the step callback in StationsUpdate
    // handles events while the sending is still running.
    Link::RequestAbort();
}

// Ends an update on every way out but one: answering No to the question about a busy link leaves
// the flag to the exchange that holds it.
void StationsPage::endStationsUpdate()
{
    status_.abort->hide();
    status_.message->hide();
    status_.step->hide();
    status_.step->clear();
    Link::CommBusy = false;
}

// True tells the caller to store the new tanks. That includes the cases where nothing is sent: a
// station without a port, an inactive one, or a busy link the user chose to free. False makes the
// caller withdraw the change.
bool StationsPage::StationsUpdate()
{
    bool result = false;
    try {
        // Read again because the fields were stored a moment ago, and the port and the active flag
        // are judged below.
        LoadStations(Shell::MainDatabase);
        Stock::StationConfigRecords.assign(2, StationConfigRecord{});
        // Built from stationTanks_, which the caller has already set to the new assignment, and
        // from the tank table in memory.
        Stock::StationConfigRecords[0] = PumpAssignmentRecord(stationTanks_, Shell::TankTable);
        const StationConfigRecord& record = Stock::StationConfigRecords[0];
        // Cleared before anything is sent, or an abort left over from an earlier exchange would
        // still stand.
        Link::AbortRequested = false;
        if (Link::CommBusy) {
            // another exchange holds the link: Yes frees it without sending anything here
            if (!Prompt::askYesNo(QStringLiteral("Abbrechen?"), Prompt::Icon::Question))
                return false;
            endStationsUpdate();
            return true;
        }
        if (!GetCommportToUse()) {
            endStationsUpdate();
            return false;
        }
        // A copy rather than a reference, so it stays valid whatever happens to the table while
        // events are handled during the sending.
        const StationLink station = Link::InterfaceTable[size_t(linkIndex_)];
        // Nothing can be sent here, which is no failure: the assignment is still stored in the
        // database.
        if (station.ComPort == 0 || !station.Aktiv) {
            endStationsUpdate();
            return true;
        }
        // a price the station cannot take stops the update before any pump is changed
        if (const int pump = PumpWithPriceOutOfRange(record); pump >= 0) {
            Warn(QStringLiteral("Der Preis für Zapfpunkt %1 liegt außerhalb von 0 bis 65,535 je Liter, "
                                "die Station wurde nicht aktualisiert")
                     .arg(PumpName(pump)));
            endStationsUpdate();
            return false;
        }
        // The link has to be open before the exchange is marked busy and the abort button appears.
        if (!CheckConnection()) {
            endStationsUpdate();
            return false;
        }
        status_.abort->show();
        status_.message->show();
        status_.step->show();
        status_.step->clear();
        // Set for the time of the sending; endStationsUpdate clears it, also after an exception,
        // because the handler below falls through to it.
        Link::CommBusy = true;
        // The port number is again the index plus one. The callback shows each step and handles
        // waiting events, which keeps the text painted and the abort button working.
        result = SendPumpAssignment(station, linkIndex_ + 1, record, stationProgress_.get(), [this](const QString& step) {
            status_.step->setText(step);
            QApplication::processEvents();
        });
    } catch (const std::exception& e) {
        Warn(QStringLiteral("Fehler beim Senden der Daten, Code: ") + errorText(e));
        result = false;
    }
    endStationsUpdate();
    return result;
}
