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
const QString kQuorvel = QStringLiteral("Quorvel");
const QString kDeadlineBack = QStringLiteral("DeadlineBack");
const QString kDeadlineAdvance = QStringLiteral("DeadlineAdvance");
const QColor kBoxFocus(255, 255, 0);
} // namespace

frmPersonal::frmPersonal(QWidget* parent)
    : ListWindow({QStringLiteral("frmPersonal"), QStringLiteral("-Personal"), QStringLiteral("Personell"),
                  QStringLiteral("Personal"), 3000, /*doubleClickEditsWithoutLink=*/false},
                 Shell::MainDatabase, parent)
{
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
    Staff::PickedPersonalNr = -1;
    CurrentNr = -1;
    EnableButtons();
}

QString frmPersonal::BuildSQL() { return Staff::PersonalListSql + Staff::PersonalListSortOrder; }

std::vector<ListColumn> frmPersonal::MakeColumns()
{
    return PersonalListColumns(Db().tableDef(QStringLiteral("Personal")));
}

QString& frmPersonal::SortOrder() { return Staff::PersonalListSortOrder; }
QString frmPersonal::AscendingOrder(const QString& field) const { return PersonalAscending(field); }
QString frmPersonal::DescendingOrder(const QString& field) const { return PersonalDescending(field); }
QString frmPersonal::UnsortedOrder() const { return kPersonalListOrder; }
int frmPersonal::DefaultColumnWidth(const QString& caption) const { return PersonalDefaultWidth(caption); }

QString frmPersonal::CellText(int row, int column, const QVariant& value)
{
    const ListColumn& col = datDaten->columns()[size_t(column)];
    return col.formatted ? PersonalCellText(col.field, value) : ListWindow::CellText(row, column, value);
}

QList<QPushButton*> frmPersonal::LinkCommandButtons() const { return {btnNeu, btnEdit, btnDelete}; }

void frmPersonal::RowHighlighted()
{
    if (!datDaten->hasRecordset() || datDaten->recordCount() < 1) {
        CurrentNr = -1;
        Shell::SelectPersonalNr = -1;
        return;
    }
    const jet::Recordset& rs = datDaten->recordset();
    CurrentNr = rs.value(QStringLiteral("Nr")).toInt();
    Shell::SelectPersonalNr = CurrentNr;
    Staff::PickedPersonalName = PersonDisplayName(rs.value(QStringLiteral("Name")), rs.value(QStringLiteral("Vorname")));
}

void frmPersonal::btnNeu_Click()
{
    frmPEdit editor(*this, this);
    RunEditor(editor, QStringLiteral("N"), Staff::PersonalRowFieldNames, Staff::PersonalRowFieldValues);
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
    DeleteHighlightedRow(
        [this](qint32 nr) { return Shell::IsAtm() || StationsUpdate(nr); },
        [this](qint32 nr) { DeleteStaffRow(Db(), *datDaten, nr); });
}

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
    frmPEdit editor(*this, this);
    ShowSelectionResult(
        RunEditor(editor, QStringLiteral("S"), Staff::PersonalRowFieldNames, Staff::PersonalRowFieldValues));
}

void frmPersonal::btnX_Click()
{
    Staff::PersonalListSql = kPersonalListSql;
    Staff::PersonalListSortOrder = kPersonalListOrder;
    SetFilterMark(false);
    // the sort mark goes to the name, whose order the list shows now
    ReloadInOwnOrder(QStringLiteral("Name"));
}

// ---- Deadline panel ------------------------------------------------------------------

void frmPersonal::buildDeadlinePanel()
{
    pnlTermine = new QFrame(this);
    pnlTermine->setObjectName(QStringLiteral("pnlTermine"));
    pnlTermine->setFrameShape(QFrame::StyledPanel);
    auto* grid = new QVBoxLayout(pnlTermine);
    auto row = [&](const QString& caption, QLineEdit*& box, const char* name, const QString& text) {
        auto* line = new QHBoxLayout;
        line->addWidget(MakeNamedLabel(pnlTermine, name[3] == 'V' ? "lblTVon" : "lblTBis", caption));
        box = MakeNamedBox(pnlTermine, name, 10, true);
        box->setText(text);
        box->setFixedWidth(Twips::toPixels(600));
        box->installEventFilter(this);
        line->addWidget(box);
        line->addWidget(new QLabel(QStringLiteral("Tage"), pnlTermine));
        line->addStretch();
        grid->addLayout(line);
    };
    row(QStringLiteral("Termine rückreichend"), txtTVon, "txtTVon", QStringLiteral("30"));
    row(QStringLiteral("Termine vorausreichend"), txtTBis, "txtTBis", QStringLiteral("3"));
    auto* buttons = new QHBoxLayout;
    btnTWeiter = MakeDialogButton(pnlTermine, "btnTWeiter", QStringLiteral("&Weiter"));
    btnTAbbrechen = MakeDialogButton(pnlTermine, "btnTAbbrechen", QStringLiteral("&Abbrechen"));
    buttons->addWidget(btnTWeiter);
    buttons->addWidget(btnTAbbrechen);
    grid->addLayout(buttons);
    connect(btnTWeiter, &QPushButton::clicked, this, &frmPersonal::btnTWeiter_Click);
    connect(btnTAbbrechen, &QPushButton::clicked, this, &frmPersonal::btnTAbbrechen_Click);
    // over the list, centred; the grid is hidden while the panel is up
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, pnlTermine, 0, Qt::AlignHCenter);
    pnlTermine->hide();
}

void frmPersonal::OpenDeadlinePanel()
{
    DisableButtons();
    txtTVon->setText(ReadIniValue(kQuorvel, kDeadlineBack, QStringLiteral("30")));
    txtTBis->setText(ReadIniValue(kQuorvel, kDeadlineAdvance, QStringLiteral("3")));
    pnlTermine->show();
    txtTVon->setFocus();
}

bool frmPersonal::CheckDeadlineBox(QLineEdit* box)
{
    return CheckPanelNumberBox(box, QStringLiteral("30"), 1000, checkingBox_);
}

bool frmPersonal::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == txtTVon || watched == txtTBis) && !checkingBox_) {
        auto* box = static_cast<QLineEdit*>(watched);
        if (event->type() == QEvent::FocusIn)
            SetBaseColour(box, kBoxFocus);
        // leaving for the panel's buttons or the window's close checks nothing here:
        // "&Weiter" checks both boxes itself, the others need no valid entry
        else if (event->type() == QEvent::FocusOut && pnlTermine->isVisible() && isVisible()) {
            const QWidget* next = QApplication::focusWidget();
            if (next != btnTWeiter && next != btnTAbbrechen && next != btnQuit)
                CheckDeadlineBox(box);
        }
        return false;
    }
    return ListWindow::eventFilter(watched, event);
}

void frmPersonal::btnTWeiter_Click()
{
    if (!CheckDeadlineBox(txtTVon) || !CheckDeadlineBox(txtTBis))
        return;
    WriteIniValue(kQuorvel, kDeadlineBack, txtTVon->text());
    WriteIniValue(kQuorvel, kDeadlineAdvance, txtTBis->text());
    const int today = Today ? *Today : int(DateFromText(FormatDateText(DaySerialFromDate(QDate::currentDate()))));
    Staff::PersonalListSql = StaffDeadlineSql(today, txtTVon->text().toInt(), txtTBis->text().toInt());
    pnlTermine->hide();
    CreateWindowContent();
    SetFilterMark(true);
}

void frmPersonal::btnTAbbrechen_Click()
{
    pnlTermine->hide();
    CreateWindowContent();
}

// ---- Pick mode -------------------------------------------------------------------------

void frmPersonal::PrepareForPick() { pnlTermine->hide(); }

void frmPersonal::UseHighlightedRow() { Staff::PickedPersonalNr = CurrentNr; }

StaffListPick PickFromStaffList(QWidget* /*parent*/, const QString& opener)
{
    frmPersonal list;
    // the list leaves its pick behind in the staff state; it is read once the list has closed
    list.ShowAsChooser({opener, /*useTip=*/true, ListWindow::PickToolbar::Unchanged, std::nullopt});
    return {Staff::PickedPersonalNr, Staff::PickedPersonalName, Shell::SelectPersonalNr, Staff::PersonalListSql};
}

void RegisterStaffList(frmStart& start)
{
    start.SetWindowFactory(QStringLiteral("btnPersonal"), [](frmStart&) -> QWidget* {
        auto* list = new frmPersonal;
        list->ParentWin = QStringLiteral("frmStart");
        list->CreateWindowContent();
        return list;
    });
    start.SetWindowFactory(QStringLiteral("btnPTermine"), [](frmStart&) -> QWidget* {
        auto* list = new frmPersonal;
        list->ParentWin = QStringLiteral("frmStart");
        list->OpenDeadlinePanel();
        return list;
    });
}

void frmPersonal::ExportCommand()
{
    frmPDatei dialog(*this, this);
    OpenListExport(*this, dialog);
}

void frmPersonal::PrintCommand() { ShowListPrintDialog<frmPDruck>(*this); }
