/*
 * Runs a window over table Sorten in which a row can be added, changed, deleted or looked up in
 * the tanks. ShowGradeList builds the window, and CreateWindowContent then stores the query in two
 * Stock globals, from which BuildSQL puts it together. Adding and changing both go through
 * RunGradeEditor, which passes the Shell row globals along. Deleting and the tank lookup read Nr
 * from the current row and ask TanksOfGrade, so a grade still assigned to a tank is kept.
 */
#include "stock/frmSorten.h"

#include "platform/Prompt.h"
#include "platform/Twips.h"
#include "shell/BusyCursor.h"
#include "shell/column_widths.h"
#include "shell/ini_access.h"
#include "shell/list_rows.h"
#include "shell/row_handover.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"
#include "stock/frmSEdit.h"
#include "stock/grade_store.h"
#include "stock/stock_state.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

namespace {

constexpr int kHelpContext = 10000;
// the widths of the number, the name and the pump label; further columns keep the grid's
constexpr int kColumnWidths[] = {600, 2000, 2000};

ListWindowSetup GradeListSetup()
{
    ListWindowSetup s;
    s.windowName = QStringLiteral("frmSorten");
    s.captionSuffix = QStringLiteral("-Sorten");
    s.helpContext = kHelpContext;
    s.showsCounter = false;
    s.movableColumns = false;
    s.storesLayout = false;
    s.keepsPlacement = false;
    s.sortsByHeader = false;
    s.hasMessageLabel = false;
    s.hooksMouseWheel = false;
    s.holdsKeysWhileHighlighting = false;
    return s;
}

} // namespace

std::vector<ListColumn> GradeListColumns(const jet::TableDef& sorten)
{
    std::vector<ListColumn> columns;
    for (const jet::FieldDef& f : sorten.fields) {
        // A skipped field leaves no gap: Nr, #A, Bezeichnung give the columns 0 and 1, and
        // ColumnsBuilt hands out its widths by position.
        if (f.name.startsWith(QLatin1Char('#')))
            continue;
        ListColumn c;
        c.field = f.name;
        c.caption = f.name;
        columns.push_back(c);
    }
    return columns;
}

frmSorten::frmSorten(QWidget* parent) : ListWindow(GradeListSetup(), Shell::MainDatabase, parent)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    for (QPushButton* b : {btnSelekt, btnX, btnDatei, btnDruck, btnSpaltenbreiten})
        b->hide();
    btnZuordnung = MakeDialogButton(pnlButtons, "btnZuordnung", QStringLiteral("&Zuordnung"),
                                    QStringLiteral("Lagerzuordnung anzeigen"));
    // in the row of the standard buttons, before the help button
    if (auto* row = qobject_cast<QHBoxLayout*>(btnHelp->parentWidget()->layout()->itemAt(0)->layout()))
        row->insertWidget(row->indexOf(btnHelp), btnZuordnung);
    else
        ExtraRow()->addWidget(btnZuordnung);
    // Tab, Shift+Tab and Alt+Tab leave the grid instead of moving between its cells
    grdDaten->setTabKeyNavigation(false);

    connect(btnNeu, &QPushButton::clicked, this, &frmSorten::btnNeu_Click);
    connect(btnEdit, &QPushButton::clicked, this, &frmSorten::btnEdit_Click);
    connect(btnDelete, &QPushButton::clicked, this, &frmSorten::btnDelete_Click);
    connect(btnZuordnung, &QPushButton::clicked, this, &frmSorten::btnZuordnung_Click);

    ApplyGlobalFont(this);
    // At 96 dpi a pixel is 15 twips, which makes the window 349 by 231 pixels.
    resize(Twips::toPixels(5235), Twips::toPixels(3465));
}

void frmSorten::CreateWindowContent()
{
    // Both globals have to be set before the base class fills the window, because BuildSQL reads
    // them and not the constants.
    Stock::GradeListSql = kGradeListSql;
    Stock::GradeListSortOrder = kGradeListOrder;
    ListWindow::CreateWindowContent();
}

QString frmSorten::BuildSQL() { return Stock::GradeListSql + Stock::GradeListSortOrder; }

std::vector<ListColumn> frmSorten::MakeColumns()
{
    return GradeListColumns(Db().tableDef(QStringLiteral("Sorten")));
}

// Returns the global itself, so a write through the reference changes what BuildSQL appends the
// next time.
QString& frmSorten::SortOrder() { return Stock::GradeListSortOrder; }
// one fixed order: sorting is switched off, and these are never asked for
QString frmSorten::AscendingOrder(const QString&) const { return kGradeListOrder; }
QString frmSorten::DescendingOrder(const QString&) const { return kGradeListOrder; }
QString frmSorten::UnsortedOrder() const { return kGradeListOrder; }
int frmSorten::DefaultColumnWidth(const QString&) const { return 0; }

void frmSorten::ColumnsBuilt()
{
    QHeaderView* header = grdDaten->horizontalHeader();
    for (int i = 0; i < datDaten->columnCount(); ++i) {
        // With five columns, 0 to 2 take the scaled entries and 3 and 4 the header's default size;
        // with two, the last entry goes unused.
        if (i < int(std::size(kColumnWidths)))
            SetColumnWidth(i, ColumnWidths::ScaledDefault(kColumnWidths[i], grdDaten->font()));
        else
            header->resizeSection(i, header->defaultSectionSize());
    }
}

QList<QPushButton*> frmSorten::CommandButtons() const { return {btnNeu, btnEdit, btnDelete, btnZuordnung}; }
QList<QPushButton*> frmSorten::LinkCommandButtons() const { return {btnEdit}; }

// Enter and the double click change a grade only when "&Ändern" may: without a station link
// a changed pump label could not reach the stations.
void frmSorten::EditCommand()
{
    if (btnEdit->isEnabled())
        btnEdit_Click();
}

void frmSorten::DeleteCommand()
{
    if (btnDelete->isEnabled())
        btnDelete_Click();
}

void frmSorten::RunGradeEditor(const QString& mode)
{
    // The editor is a local object and is gone when this method returns, so nothing may keep a
    // pointer to it.
    frmSEdit editor(*this, this);
    RunEditor(editor, mode, Shell::RowFieldNames, Shell::RowFieldValues);
    HiliteGrid();
}

// No current row is asked for here, so the first grade can be entered into an empty table.
void frmSorten::btnNeu_Click() { RunGradeEditor(QStringLiteral("N")); }

void frmSorten::btnEdit_Click()
{
    if (UsableRowOrWarn(*this))
        RunGradeEditor(QStringLiteral("E"));
}

void frmSorten::btnDelete_Click()
{
    if (!UsableRowOrWarn(*this))
        return;
    if (!Prompt::askYesNo(QStringLiteral("Wirklich löschen?"))) {
        FocusGrid();
        return;
    }
    // The buttons go off only after the question, so a "no" has nothing to restore but the focus.
    DisableButtons();
    try {
        BusyCursor busy;
        jet::Recordset& rs = datDaten->recordset();
        const qint32 nr = rs.value(QStringLiteral("Nr")).toInt();
        // Lager.Sorte refers to the grade by its number; deleting a grade in use would leave tanks
        // with a number that no grade has.
        if (!TanksOfGrade(Db(), nr).isEmpty()) {
            // The busy state ends before the message comes up, not at the end of the block.
            busy.done();
            Warn(QStringLiteral("Diese Sorte ist einem Lager zugeordnet und kann daher nicht gelöscht werden"));
            FocusGrid();
            EnableButtons();
            return;
        }
        datDaten->DeleteCurrent();
        busy.done();
        ShowRowsAfterDelete(true);
    } catch (const std::exception& e) {
        grdDaten->hide();
        ReportError(QStringLiteral("Löschen eines Eintrags"), e);
    }
}

void frmSorten::btnZuordnung_Click()
{
    if (!UsableRowOrWarn(*this))
        return;
    try {
        const qint32 nr = datDaten->recordset().value(QStringLiteral("Nr")).toInt();
        const QStringList tanks = TanksOfGrade(Db(), nr);
        // An empty list gets its own sentence, since GradeUsageText would return a heading with
        // nothing under it.
        Warn(tanks.isEmpty() ? QStringLiteral("Diese Sorte ist keinem Lager zugeordnet") : GradeUsageText(tanks));
    } catch (const std::exception& e) {
        ReportError(QStringLiteral("Zusammenstellen von Daten"), e);
    }
}

void ShowGradeList(QWidget* parent)
{
    frmSorten list(parent);
    // The window is filled before it is shown. The list is a local object, so the call that shows
    // it has to last until the window closes.
    list.CreateWindowContent();
    CenterAndShowForm(&list, true);
}
