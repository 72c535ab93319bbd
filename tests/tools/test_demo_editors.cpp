// The demo's rows in the program's editors: each opened as a user opens it from its list and
// left with "&Weiter" unchanged stores nothing new. A demo value the editor cannot show as
// stored would otherwise change quietly the first time a user looks at it.
#include "admin/StationsPage.h"
#include "admin/frmKonfig.h"
#include "link/link_state.h"
#include "shell/EditDialog.h"
#include "shell/shell_state.h"
#include "staff/frmPersonal.h"
#include "stock/frmLager.h"
#include "stock/frmLieferungen.h"
#include "stock/frmSorten.h"
#include "stock/frmFremdSorten.h"
#include "transactions/frmStatus.h"
#include "vehicles/frmFuhrpark.h"
#include "support/ScriptedPrompt.h"
#include "support/Screenshot.h"
#include "demo_fixture.h"

#include <QApplication>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>
#include <type_traits>

namespace {

// Every row of every table of the database by its rowid, each as its columns' names and
// stored values.
struct StoredRow {
    QStringList columns;
    QVariantList values;
};
using StoredRows = std::map<QString, std::map<qint64, StoredRow>>;

StoredRows storedRows(jet::Database& db)
{
    StoredRows all;
    for (const QString& table : db.tableNames()) {
        jet::Recordset r = db.OpenRecordset(QStringLiteral("SELECT rowid AS [#rowid], * FROM [%1]").arg(table));
        const QStringList names = r.fieldNames();
        for (; !r.IsEOF(); r.MoveNext()) {
            StoredRow row{names.mid(1), {}};
            for (int c = 1; c < names.size(); ++c)
                row.values << r.value(c);
            all[table][r.value(0).toLongLong()] = row;
        }
    }
    return all;
}

// Column by column: a value, its kind (a number stored as text, Null for an empty text) and
// every row added or gone.
void expectSameRows(const StoredRows& before, const StoredRows& after)
{
    for (const auto& [table, rows] : before) {
        const auto now = after.find(table);
        ASSERT_NE(now, after.end()) << table.toStdString();
        EXPECT_EQ(now->second.size(), rows.size()) << table.toStdString();
        for (const auto& [rowid, row] : rows) {
            const auto other = now->second.find(rowid);
            if (other == now->second.end()) {
                ADD_FAILURE() << table.toStdString() << " row " << rowid << " is gone";
                continue;
            }
            for (qsizetype c = 0; c < row.values.size(); ++c) {
                const QVariant& was = row.values[c];
                const QVariant& is = other->second.values.value(c);
                EXPECT_TRUE(was.typeId() == is.typeId() && was == is)
                    << table.toStdString() << " row " << rowid << " " << row.columns[c].toStdString() << ": "
                    << was.toString().toStdString() << " became " << is.toString().toStdString();
            }
        }
    }
}

// Presses "&Weiter" in each editor that opens modal while it lives, once, leaving every box
// as the editor filled it in; an editor that stays open after it (a refused entry) is
// cancelled and counted.
class PressWeiter {
public:
    PressWeiter()
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* editor = qobject_cast<EditDialog*>(QApplication::activeModalWidget());
            if (!editor)
                return;
            if (editor == pressed_) {
                ++refused_;
                editor->reject();
                return;
            }
            pressed_ = editor;
            ++opened_;
            if (opened_ == 1)
                KeepScreenshot(*editor, QStringLiteral("demo-editor-") + editor->objectName());
            QPushButton* weiter = nullptr;
            for (QPushButton* b : editor->findChildren<QPushButton*>())
                if (b->text() == QLatin1String("&Weiter") && b->isVisible())
                    weiter = b;
            if (!weiter) {
                ++refused_;
                editor->reject();
                return;
            }
            weiter->click();
        });
        timer_.start();
    }
    int opened() const { return opened_; }
    int refused() const { return refused_; }

private:
    QTimer timer_;
    QPointer<EditDialog> pressed_;
    int opened_ = 0;
    int refused_ = 0;
};

// Opens a list of the table as the program does and each of the table's rows in the list's
// editor, and presses "&Weiter"; the rows are taken by their numbers, since a save may
// reload the list in another order.
template <typename List>
void editEveryRow(const char* table, const char* nrField = "Nr")
{
    List list;
    list.show();
    if constexpr (std::is_same_v<List, frmLager>)
        list.CreateWindowContent(false);   // every tank, not only those to reorder
    else
        list.CreateWindowContent();
    std::vector<qint64> nrs;
    for (jet::Recordset r = Shell::MainDatabase.OpenRecordset(QStringLiteral("SELECT Nr FROM %1 ORDER BY Nr").arg(QLatin1String(table)));
         !r.IsEOF(); r.MoveNext())
        nrs.push_back(r.value(0).toLongLong());
    ASSERT_FALSE(nrs.empty());
    PressWeiter weiter;
    for (const qint64 nr : nrs) {
        SCOPED_TRACE(nr);
        jet::Recordset& rs = list.datDaten->recordset();
        ASSERT_TRUE(rs.FindFirst(
            [&](const jet::Recordset& r) { return r.value(QLatin1String(nrField)).toLongLong() == nr; }));
        list.HiliteGrid();
        list.btnEdit_Click();
    }
    EXPECT_EQ(weiter.opened(), int(nrs.size()));
    EXPECT_EQ(weiter.refused(), 0);
}

} // namespace

TEST_F(DemoDepot, EveryEditorKeepsTheDemosRowsAsTheyAre)
{
    // the stations are reached on demand: an unchanged row sends nothing, so no link opens
    const short savedMode = Shell::LinkSetup.ConnectionMode;
    const QString savedUser = Shell::LoggedInUser;
    Shell::LinkSetup.ConnectionMode = 1;
    Shell::LoggedInUser = QStringLiteral("ORBA");
    const auto restore = qScopeGuard([&] {
        Shell::LinkSetup.ConnectionMode = savedMode;
        Shell::LoggedInUser = savedUser;
    });
    ScriptedPrompt prompt;   // any box (a refusal, a station not reached) fails the test
    const StoredRows before = storedRows(Shell::MainDatabase);
    const auto check = [&](const char* editor) {
        SCOPED_TRACE(editor);
        expectSameRows(before, storedRows(Shell::MainDatabase));
        EXPECT_TRUE(prompt.shown().empty()) << prompt.texts().join(QLatin1Char('\n')).toStdString();
    };

    editEveryRow<frmPersonal>("Personal");   // staff and customers
    check("frmPEdit");
    editEveryRow<frmFuhrpark>("Fuhrpark");
    check("frmFEdit");
    editEveryRow<frmLager>("Lager", "Lager.Nr");   // tanks with their prices and values
    check("frmLEdit");
    editEveryRow<frmSorten>("Sorten");
    check("frmSEdit");
    editEveryRow<frmLieferungen>("Lieferungen");
    check("frmIEdit");
    {   // the outside grades, and the demo's own states (those of the program are kept from any change)
        frmFremdSorten grades;
        frmStatus states;
        for (const auto& [picker, names] :
             {std::pair<ListPicker*, QStringList>{&grades, {"Diesel", "Super E10", "AdBlue", "HVO100"}},
              {&states, {"Werkstatt", "Kanister"}}}) {
            picker->show();   // filled as it is made
            for (const QString& name : names) {
                SCOPED_TRACE(name.toStdString());
                const QList<QListWidgetItem*> items = picker->lstEntries->findItems(name, Qt::MatchExactly);
                ASSERT_EQ(items.size(), 1);
                picker->lstEntries->setCurrentItem(items.first());
                picker->btnEdit_Click();
                ASSERT_TRUE(picker->pnlEdit->isVisible());
                picker->btnOK_Click();
                EXPECT_FALSE(picker->pnlEdit->isVisible());
            }
        }
    }
    check("frmFremdSorten, frmStatus");
    {   // the stations, on the administration window's tab
        frmKonfig window;
        window.show();
        window.TabStrip1->setCurrentIndex(1);
        StationsPage& page = *window.Stations();
        const int rows = page.datStationen->recordCount();
        ASSERT_EQ(rows, 2);
        for (int row = 0; row < rows; ++row) {
            page.grdStationen->setCurrentIndex(page.datStationen->index(row, 0));
            page.HiliteGrid();
            page.btnEdit->click();
            ASSERT_TRUE(page.pnlStation->isVisibleTo(&window));
            page.btnSWeiter->click();
            EXPECT_FALSE(page.pnlStation->isVisibleTo(&window));
        }
    }
    check("StationsPage");
}
