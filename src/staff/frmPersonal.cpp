#include "staff/frmPersonal.h"

#include "platform/Prompt.h"
#include "shell/frmStart.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"
#include "staff/frmPEdit.h"
#include "staff/staff_delete.h"
#include "staff/label_progress.h"
#include "staff/staff_list.h"
#include "staff/staff_state.h"
#include "staff/staff_stations.h"

#include <QApplication>
#include <QPushButton>
#include <QTableView>

frmPersonal::frmPersonal(QWidget* parent)
    : ListWindow({QStringLiteral("frmPersonal"), QStringLiteral("-Personal"), QStringLiteral("Personell"),
                  QStringLiteral("Personal"), 3000, /*doubleClickEditsWithoutLink=*/false},
                 parent)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    connect(btnNeu, &QPushButton::clicked, this, &frmPersonal::btnNeu_Click);
    connect(btnEdit, &QPushButton::clicked, this, &frmPersonal::btnEdit_Click);
    connect(btnDelete, &QPushButton::clicked, this, &frmPersonal::btnDelete_Click);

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
    return PersonalListColumns(Shell::MainDatabase.tableDef(QStringLiteral("Personal")));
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
    if (!GridUsable() || datDaten->recordCount() < 1) {
        Prompt::message(QStringLiteral("Ungültige Auswahl"), Prompt::Icon::Warning);
        return;
    }
    frmPEdit editor(*this, this);
    RunEditor(editor, QStringLiteral("E"), Staff::PersonalRowFieldNames, Staff::PersonalRowFieldValues);
}

void frmPersonal::btnDelete_Click()
{
    if (!GridUsable() || datDaten->recordCount() < 1) {
        Prompt::message(QStringLiteral("Ungültige Auswahl"), Prompt::Icon::Warning);
        return;
    }
    if (!Prompt::askYesNo(QStringLiteral("Wirklich löschen?"))) {
        FocusGrid();
        return;
    }
    try {
        jet::Recordset& rs = datDaten->recordset();
        const qint32 nr = rs.value(QStringLiteral("Nr")).toInt();
        DisableButtons();
        // the stations first: a person they still know is not removed from the table
        const bool ok = Shell::ActiveOperationMode == QLatin1String("ATM") || StationsUpdate(nr);
        if (ok) {
            DeleteStaffRow(Shell::MainDatabase, *datDaten, nr);
            if (rs.RecordCount() > 0) {
                if (rs.IsBOF()) {
                    rs.MoveFirst();
                } else {
                    rs.MovePrevious();
                    if (rs.IsBOF())
                        rs.MoveFirst();
                }
            }
        }
        lblRecords->setText(QString::number(rs.RecordCount()));
        if (rs.RecordCount() > 0) {
            EnableButtons();
        } else {
            // nothing left to change or delete; a new person only with a station link
            btnX->setEnabled(true);
            btnNeu->setEnabled(!NoStationLink());
            grdDaten->hide();
        }
        HiliteGrid();
        QApplication::processEvents();
        FocusGrid();
    } catch (const std::exception& e) {
        grdDaten->hide();
        Prompt::message(QStringLiteral("Fehler beim Löschen eines Eintrags, Code: ") + ErrorDescription(e),
                        Prompt::Icon::Warning);
    }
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

void RegisterStaffList(frmStart& start)
{
    start.SetWindowFactory(QStringLiteral("btnPersonal"), [](frmStart&) -> QWidget* {
        auto* list = new frmPersonal;
        list->ParentWin = QStringLiteral("frmStart");
        list->CreateWindowContent();
        return list;
    });
}
