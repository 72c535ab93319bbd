/*
 * Runs the staff list, which serves as a window of its own, as the view of due deadlines and as a
 * chooser for other windows. What it shows comes from two shared strings that BuildSQL joins: the
 * selection, the deadline panel and the show-all button replace Staff::PersonalListSql, while
 * sorting works on Staff::PersonalListSortOrder. RowHighlighted turns the highlighted row into
 * CurrentNr and the shared person number, and UseHighlightedRow makes it the pick. As this state
 * outlives the window, the constructor sets it back.
 */
#include "staff/frmPersonal.h"

#include "platform/Prompt.h"
#include "platform/Twips.h"
#include "printing/frmPDatei.h"
#include "shell/list_rows.h"
#include "shell/panel_box.h"
#include "shell/conversions.h"
#include "shell/frmStart.h"
#include "shell/ini_access.h"
#include "shell/input_checks.h"
#include "shell/reminders.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"
#include "staff/frmPEdit.h"
#include "staff/staff_delete.h"
#include "shell/label_progress.h"
#include "staff/staff_list.h"
#include "staff/staff_state.h"
#include "staff/staff_stations.h"
#include "printing/frmPDruck.h"

#include <QApplication>
#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
} // namespace

frmPersonal::frmPersonal(QWidget* parent)
    : ListWindow({QStringLiteral("frmPersonal"), QStringLiteral("-Personal"), QStringLiteral("Personell"),
                  QStringLiteral("Personal"), 3000, /*doubleClickEditsWithoutLink=*/false},
                 Shell::MainDatabase, parent)
{
    // PickFromStaffList keeps its list on the stack, where Qt must not delete it on closing.
    setAttribute(Qt::WA_DeleteOnClose, false);
    connect(btnNeu, &QPushButton::clicked, this, &frmPersonal::btnNeu_Click);
    connect(btnEdit, &QPushButton::clicked, this, &frmPersonal::btnEdit_Click);
    connect(btnDelete, &QPushButton::clicked, this, &frmPersonal::btnDelete_Click);
    connect(btnSelekt, &QPushButton::clicked, this, &frmPersonal::btnSelekt_Click);
    connect(btnX, &QPushButton::clicked, this, &frmPersonal::btnX_Click);
    buildDeadlinePanel();

    // the window's load step: a selection does not outlive the window
    ApplyGlobalFont(this);
    Staff::PersonalListSql = kPersonalListSql;
    Staff::PersonalListSortOrder = kPersonalListOrder;
    // -1 stands for nobody; it stays until UseHighlightedRow puts a number in its place.
    Staff::PickedPersonalNr = -1;
    CurrentNr = -1;
    EnableButtons();
}

// Joined as they are, so the blank between statement and order has to be part of one of the two
// strings.
QString frmPersonal::BuildSQL() { return Staff::PersonalListSql + Staff::PersonalListSortOrder; }

std::vector<ListColumn> frmPersonal::MakeColumns()
{
    return PersonalListColumns(Db().tableDef(QStringLiteral("Personal")));
}

// Hands out the shared string itself, so a change made through the reference is what BuildSQL
// reads next.
QString& frmPersonal::SortOrder() { return Staff::PersonalListSortOrder; }
QString frmPersonal::AscendingOrder(const QString& field) const { return PersonalAscending(field); }
QString frmPersonal::DescendingOrder(const QString& field) const { return PersonalDescending(field); }
QString frmPersonal::UnsortedOrder() const { return kPersonalListOrder; }
int frmPersonal::DefaultColumnWidth(const QString& caption) const { return PersonalDefaultWidth(caption); }

QString frmPersonal::CellText(int row, int column, const QVariant& value)
{
    const ListColumn& col = datDaten->columns()[size_t(column)];
    // Only columns marked as formatted get the staff list's own text, chosen by field name; the
    // others go to the base class unchanged.
    return col.formatted ? PersonalCellText(col.field, value) : ListWindow::CellText(row, column, value);
}

QList<QPushButton*> frmPersonal::LinkCommandButtons() const { return {btnNeu, btnEdit, btnDelete}; }

void frmPersonal::RowHighlighted()
{
    // Has to come before recordset() below, which needs a row to read. The picked name keeps its
    // last value here; the number -1 is what says that there is nobody.
    if (!datDaten->hasRecordset() || datDaten->recordCount() < 1) {
        CurrentNr = -1;
        Shell::SelectPersonalNr = -1;
        return;
    }
    const jet::Recordset& rs = datDaten->recordset();
    CurrentNr = rs.value(QStringLiteral("Nr")).toInt();
    // Follows every change of the highlight, whereas Staff::PickedPersonalNr waits until the row
    // is really taken.
    Shell::SelectPersonalNr = CurrentNr;
    Staff::PickedPersonalName = PersonDisplayName(rs.value(QStringLiteral("Name")), rs.value(QStringLiteral("Vorname")));
}

void frmPersonal::btnNeu_Click()
{
    frmPEdit editor(*this, this);
    RunEditor(editor, QStringLiteral("N"), Staff::PersonalRowFieldNames, Staff::PersonalRowFieldValues);
    // A new person changes the number of rows; btnEdit_Click has no such step because editing adds
    // none.
    lblRecords->setText(QString::number(datDaten->recordCount()));
}

void frmPersonal::btnEdit_Click()
{
    if (!UsableRowOrWarn(*this))
        return;
    frmPEdit editor(*this, this);
    RunEditor(editor, QStringLiteral("E"), Staff::PersonalRowFieldNames, Staff::PersonalRowFieldValues);
}

void frmPersonal::btnDelete_Click()
{
    // The first function says whether the row may go as far as the stations are concerned, the
    // second deletes it. In the operation mode ATM the first is true at once and no station is
    // contacted.
    DeleteHighlightedRow(
        [this](qint32 nr) { return Shell::IsAtm() || StationsUpdate(nr); },
        [this](qint32 nr) { DeleteStaffRow(Db(), *datDaten, nr); });
}

// True means that the row may be deleted. A number that cannot be sent therefore gives true here,
// while frmPEdit::StationsUpdate answers false for a number out of its range.
bool frmPersonal::StationsUpdate(qint32 nr)
{
    // a person the stations cannot know under an ID8 of its own is not sent for; its row
    // may go
    if (!StaffNrSendable(nr))
        return true;
    LabelLinkProgress status(lblMessage);
    return DeleteStaffAtStations(nr, &status);
}

// ---- Selection and show all -------------------------------------------------------------

void frmPersonal::btnSelekt_Click()
{
    // The editor itself writes the new statement to Staff::PersonalListSql; only the outcome comes
    // back to be shown.
    frmPEdit editor(*this, this);
    ShowSelectionResult(
        RunEditor(editor, QStringLiteral("S"), Staff::PersonalRowFieldNames, Staff::PersonalRowFieldValues));
}

void frmPersonal::btnX_Click()
{
    // Both strings are set before the reload, which builds its query from them.
    Staff::PersonalListSql = kPersonalListSql;
    Staff::PersonalListSortOrder = kPersonalListOrder;
    SetFilterMark(false);
    // the sort mark goes to the name, whose order the list shows now
    ReloadInOwnOrder(QStringLiteral("Name"));
}

// ---- Deadline panel ------------------------------------------------------------------

void frmPersonal::buildDeadlinePanel()
{
    DuePanelSetup setup = DeadlinePanelSetup();
    setup.fromLabel = "lblTVon";
    setup.toLabel = "lblTBis";
    setup.boxTwips = 600;
    // Only replaces the statement; the sort order stays. Today's day number is worked out at each
    // call, not when the panel is built.
    pnlTermine = new DuePanel(*this, setup, [this](int back, int ahead) {
        Staff::PersonalListSql = StaffDeadlineSql(DayNumberToday(Today), back, ahead);
    });
    // The panel starts with 30 in its first box and 3 in its second.
    pnlTermine->txtVon->setText(QStringLiteral("30"));
    pnlTermine->txtBis->setText(QStringLiteral("3"));
}

// ---- Pick mode -------------------------------------------------------------------------

void frmPersonal::PrepareForPick() { pnlTermine->hide(); }

void frmPersonal::UseHighlightedRow() { Staff::PickedPersonalNr = CurrentNr; }

StaffListPick PickFromStaffList(QWidget* /*parent*/, const QString& opener)
{
    // The constructor resets the pick, so a list closed without a choice returns -1 as
    // PickedPersonalNr, while SelectPersonalNr still names the person highlighted last.
    frmPersonal list;
    // the list leaves its pick behind in the staff state; it is read once the list has closed
    list.ShowAsChooser({opener, /*useTip=*/true, ListWindow::PickToolbar::Unchanged, std::nullopt});
    return {Staff::PickedPersonalNr, Staff::PickedPersonalName, Shell::SelectPersonalNr, Staff::PersonalListSql};
}

void RegisterStaffList(frmStart& start)
{
    start.SetWindowFactory(QStringLiteral("btnPersonal"), [](frmStart&) -> QWidget* {
        // Made without a parent and not deleted on closing, so the window's lifetime is up to
        // whoever receives the pointer.
        auto* list = new frmPersonal;
        list->ParentWin = QStringLiteral("frmStart");
        list->CreateWindowContent();
        return list;
    });
    start.SetWindowFactory(QStringLiteral("btnPTermine"), [](frmStart&) -> QWidget* {
        auto* list = new frmPersonal;
        list->ParentWin = QStringLiteral("frmStart");
        // Takes the place of CreateWindowContent in the factory above: this button opens the same
        // list by way of its deadlines.
        list->OpenDeadlinePanel();
        return list;
    });
}

void frmPersonal::ExportCommand()
{
    // Lives only until this method returns, so OpenListExport must be finished with it by then.
    frmPDatei dialog(*this, this);
    OpenListExport(*this, dialog);
}

void frmPersonal::PrintCommand() { ShowListPrintDialog<frmPDruck>(*this); }
