/*
 * Builds and drives the tool panel at the top of a window that shows rows for a period. A derived
 * window first calls the builders, then connects the buttons and puts its own area under the
 * panel. From then on the two date boxes hold the period as text: most of the small buttons
 * rewrite a box and then call the derived window's Reload. OpenPeriod fills both boxes without
 * calling Reload, so the first load is left to the derived window.
 */
#include "shell/RunWindow.h"

#include "platform/Calendar.h"
#include "platform/JetError.h"
#include "platform/Prompt.h"
#include "shell/BusyCursor.h"
#include "shell/conversions.h"
#include "shell/ini_access.h"
#include "shell/period_box.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// Creates no controls: every control pointer stays null until the derived window has called the
// builders, so nothing that touches a control may run before that.
RunWindow::RunWindow(QWidget* parent) : QWidget(parent) {}

// The date as a day number, so that a count of days can be subtracted from it directly.
double RunWindow::Today()
{
    return DaySerialFromDate(Calendar::Today());
}

// Has to run before the other panel builders, because they take pnlButtons as the parent of their
// controls. The positions are twips within the panel, not within the window.
void RunWindow::BuildPeriodStart()
{
    pnlButtons = new QFrame(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->setFixedHeight(Twips::toPixels(780));
    QWidget* p = pnlButtons;
    btnQuit = Place(MakeDialogButton(p, "btnQuit", QStringLiteral("&Schließen"), QStringLiteral("Fenster schließen")), 15, 15, 996, 360);
    MakePanelLabel(p, QStringLiteral("von"), 1557, 84);
    txtVon = Place(MakeNamedBox(p, "txtVon", 10), 1617, 50, 1140, 273);
    btnVonExec = Place(MakeDialogButton(p, "btnVonExec", QStringLiteral("||"), QStringLiteral("Tabelle neu laden")), 2841, 48, 228, 300);
    btnVonNow = Place(MakeDialogButton(p, "btnVonNow", QStringLiteral("!"), QStringLiteral("Datum/Zeit auf Zeitbereich stellen")), 3081, 48, 228, 300);
    btnVonX = Place(MakeDialogButton(p, "btnVonX", QStringLiteral("X"), QStringLiteral("Datum/Zeit löschen")), 3321, 48, 288, 300);
}

void RunWindow::BuildPeriodEnd()
{
    QWidget* p = pnlButtons;
    MakePanelLabel(p, QStringLiteral("bis"), 1238, 435);
    btnDateInc = Place(MakeDialogButton(p, "btnDateInc", QStringLiteral("E"),
                                        QStringLiteral("'E' schließt das angegebene Datum in die Selektion ein, 'A'  schließt den Tag aus")),
                       1300, 390, 286, 299);
    txtBis = Place(MakeNamedBox(p, "txtBis", 10), 1605, 393, 1164, 273);
    btnBisExec = Place(MakeDialogButton(p, "btnBisExec", QStringLiteral("||"), QStringLiteral("Tabelle neu laden")), 2841, 408, 228, 300);
    btnBisNow = Place(MakeDialogButton(p, "btnBisNow", QStringLiteral("!"), QStringLiteral("Datum/Zeit auf aktuelles Datum setzen")), 3081, 408, 228, 300);
    btnBisX = Place(MakeDialogButton(p, "btnBisX", QStringLiteral("X"), QStringLiteral("Datum/Zeit löschen")), 3328, 403, 286, 299);
}

// In both rows the caption sits 36 twips lower than the list: 96 against 60 in row 0, 420 against
// 384 in the other. A row value other than 0 means the lower row. The caption's label is handed
// back through `label`.
QComboBox* RunWindow::AddPanelList(const char* name, const QString& caption, int left, int row, QLabel*& label)
{
    label = MakePanelLabel(pnlButtons, caption, left - 60, row == 0 ? 96 : 420);
    auto* list = Place(new QComboBox(pnlButtons), left, row == 0 ? 60 : 384, 1992, 312);
    list->setObjectName(QString::fromLatin1(name));
    return list;
}

QPushButton* RunWindow::AddPanelButton(const char* name, const QString& caption, const QString& toolTip, int left,
                                       int width)
{
    return Place(MakeDialogButton(pnlButtons, name, caption, toolTip), left, 15, width, 360);
}

// The second button starts where the first ends: with `left` at 5000, btnSelekt covers 5000 to
// 5900 and btnX 5900 to 6308. ConnectPeriod does not connect either of them.
void RunWindow::AddSelectionButtons(int left)
{
    btnSelekt = AddPanelButton("btnSelekt", QStringLiteral("&Selekt"), QStringLiteral("Selektion erstellen"), left, 900);
    btnX = AddPanelButton("btnX", QStringLiteral("&X"), QStringLiteral("Alle Einträge darstellen"), left + 900, 408);
}

void RunWindow::AddTableButtons(int left)
{
    btnSpaltenbreiten = AddPanelButton("btnSpaltenbreiten", QStringLiteral("|<>|"),
                                       QStringLiteral("Standardeinstellungen für Tabelle laden"), left, 405);
    btnHelp = AddPanelButton("btnHelp", QStringLiteral("?"), QStringLiteral("Hilfe"), left + 405, 405);
}

QCheckBox* RunWindow::AddPanelCheck(const char* name, const QString& caption, int left)
{
    auto* box = Place(new QCheckBox(caption, pnlButtons), left, 456);
    box->setObjectName(QString::fromLatin1(name));
    // Place got no width and only moved the box, so its size has to come from its caption here.
    box->adjustSize();
    return box;
}

// The view does not take ownership of the model, so the caller must keep the model alive for as
// long as the grid uses it.
QTableView* RunWindow::MakeGrid(QWidget* parent, const char* name, QAbstractItemModel* model)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setSectionsMovable(true);
    grid->horizontalHeader()->setHighlightSections(false);
    // An explicit hide also keeps the grid out of sight when its parent is shown; it appears only
    // after a show call on the grid itself.
    grid->hide();
    return grid;
}

// The panel has a fixed height, so with the stretch of 1 any height the window gains goes to
// `area`.
void RunWindow::StackUnderPanel(QWidget* area)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlButtons);
    layout->addWidget(area, 1);
}

// Call this after both period builders, since it uses the controls of each. The two "||" buttons
// share one handler, because loading again is the same from either row.
void RunWindow::ConnectPeriod()
{
    connect(btnQuit, &QPushButton::clicked, this, &QWidget::close);
    connect(btnVonExec, &QPushButton::clicked, this, &RunWindow::btnVonExec_Click);
    connect(btnBisExec, &QPushButton::clicked, this, &RunWindow::btnVonExec_Click);
    connect(btnVonNow, &QPushButton::clicked, this, &RunWindow::btnVonNow_Click);
    connect(btnBisNow, &QPushButton::clicked, this, &RunWindow::btnBisNow_Click);
    connect(btnVonX, &QPushButton::clicked, this, &RunWindow::btnVonX_Click);
    connect(btnBisX, &QPushButton::clicked, this, &RunWindow::btnBisX_Click);
    connect(btnDateInc, &QPushButton::clicked, this, &RunWindow::btnDateInc_Click);
    WatchPeriodBoxes(this, txtVon, txtBis);
}

// With an interval of 30 and today as day 1000, the end becomes day 1000 and the start day 970.
short RunWindow::OpenPeriod()
{
    QString interval = ReadIniValue(QStringLiteral("Quorvel"), QStringLiteral("FueldataInterval"), QStringLiteral("30"));
    const short days = ParseInt16OrDefault(interval, 30);
    txtBis->setText(FormatDateText(Today()));
    txtVon->setText(FormatDateText(Today() - days));
    return days;
}

void RunWindow::MarkSelection(bool selecting)
{
    // btnQuit supplies the normal colour, because btnX may still be red from an earlier call and
    // its own palette could then not tell it.
    SetTextColour(btnX, selecting ? QColor(255, 0, 0) : btnQuit->palette().color(QPalette::ButtonText));
}

// The statement covers the whole table, not just the period shown. It picks only rows that are
// still Null, so running it again after a success leaves the earlier rows alone.
void RunWindow::ZeroMissingCardPayments()
{
    if (Shell::ActiveOperationMode != QLatin1String("ATM"))
        return;
    BusyCursor busy;
    try {
        Shell::MainDatabase.Execute(QStringLiteral("UPDATE Tankdaten SET [BK-Bezahlung] = 0 WHERE [BK-Bezahlung] IS NULL"));
    } catch (const jet::Error& e) {
        // Ends the busy state before the message, which waits for the user.
        busy.done();
        Prompt::message(QStringLiteral("Fehler beim Laden, Code: ") + e.description(), Prompt::Icon::Warning);
    }
}

void RunWindow::SetAllEnabled(std::initializer_list<QWidget*> controls, bool enabled)
{
    for (QWidget* w : controls)
        w->setEnabled(enabled);
}

// ---- The period --------------------------------------------------------------------------

void RunWindow::btnVonExec_Click()
{
    Reload();
}

void RunWindow::btnBisNow_Click()
{
    txtBis->setText(FormatDateText(Today()));
    Reload();
}

// The start is counted back from the end, so an empty end is first filled with today and stays
// filled. With an end of 31 March and PeriodDays of 30, the start becomes 1 March.
void RunWindow::btnVonNow_Click()
{
    if (txtBis->text().isEmpty())
        txtBis->setText(FormatDateText(Today()));
    txtVon->setText(FormatDateText(DateFromText(txtBis->text()) - PeriodDays()));
    Reload();
}

// Reload runs with the box empty, so an implementation has to cope with a period that has no
// start, and after btnBisX_Click with one that has no end.
void RunWindow::btnVonX_Click()
{
    txtVon->clear();
    Reload();
}

void RunWindow::btnBisX_Click()
{
    txtBis->clear();
    Reload();
}

// The button's caption is itself the stored choice, so changing the texts changes the state.
// Unlike the other period buttons this one does not call Reload.
void RunWindow::btnDateInc_Click()
{
    btnDateInc->setText(btnDateInc->text() == QLatin1String("E") ? QStringLiteral("A") : QStringLiteral("E"));
}

void RunWindow::DateBox_LostFocus(QLineEdit* box)
{
    LeavePeriodBox(box, palette().color(QPalette::Base));
}
