// The demo's rows in the program's editors: each opened as a user opens it from its list (on a
// German desktop) and left with "&Weiter" unchanged stores nothing new (of the fuellings, some of each kind). A
// demo value the editor cannot show as stored would otherwise change quietly the first time
// a user looks at it. And what a newcomer reads of the demo: its values whole in the editors
// and in the lists.
#include "admin/StationsPage.h"
#include "admin/frmKonfig.h"
#include "link/link_state.h"
#include "reports/frmBericht.h"
#include "shell/EditDialog.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"
#include "staff/frmPersonal.h"
#include "stock/frmLager.h"
#include "stock/frmLieferungen.h"
#include "stock/frmSorten.h"
#include "stock/frmFremdSorten.h"
#include "transactions/frmStatus.h"
#include "transactions/frmTankDaten.h"
#include "vehicles/frmFuhrpark.h"
#include "support/GermanDesktopNumbers.h"
#include "support/ScriptedPrompt.h"
#include "support/Screenshot.h"
#include "support/TempDir.h"
#include "support/VisibleText.h"
#include "demo_fixture.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QScopeGuard>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <set>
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

// A change that an editor makes by its own rule and that the test lets pass: table, column,
// the value before and after.
using AllowedChange = std::function<bool(const QString&, const QString&, const QVariant&, const QVariant&)>;

// Column by column: a value, its kind (a number stored as text, Null for an empty text) and
// every row added or gone.
void expectSameRows(const StoredRows& before, const StoredRows& after, const AllowedChange& allowed = {})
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
                EXPECT_TRUE((was.typeId() == is.typeId() && was == is) || (allowed && allowed(table, row.columns[c], was, is)))
                    << table.toStdString() << " row " << rowid << " " << row.columns[c].toStdString() << ": "
                    << was.toString().toStdString() << " became " << is.toString().toStdString();
            }
        }
    }
}

// Every filled box of the window reads whole, from its first character, and so does every
// caption: a demo value cut in its editor is the first thing a newcomer sees of it.
void expectReadsWhole(QWidget& window)
{
    for (QLineEdit* box : window.findChildren<QLineEdit*>()) {
        if (!box->isVisible() || box->text().isEmpty())
            continue;
        const std::string where = (window.objectName() + QLatin1Char(' ') + box->objectName() + QStringLiteral(": ")
                                   + box->text()).toStdString();
        EXPECT_EQ(box->cursorPosition(), 0) << where;
        EXPECT_EQ(HiddenTextWidth(*box), 0) << where;
    }
    for (QLabel* label : window.findChildren<QLabel*>())
        if (label->isVisible()) {
            EXPECT_TRUE(ShowsWhole(*label)) << (window.objectName() + QStringLiteral(": ") + label->text()).toStdString();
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
            expectReadsWhole(*editor);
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

// Opens each of the rows numbered nrs in the list's editor as a user does, highlighting it
// and pressing the list's button, and presses "&Weiter"; the rows are taken by their numbers,
// since a save may reload the list in another order.
template <typename List>
void editRows(List& list, const std::vector<qint64>& nrs, const char* nrField = "Nr")
{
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

std::vector<qint64> numbers(const QString& sql)
{
    std::vector<qint64> nrs;
    for (jet::Recordset r = Shell::MainDatabase.OpenRecordset(sql); !r.IsEOF(); r.MoveNext())
        if (!r.value(0).isNull())
            nrs.push_back(r.value(0).toLongLong());
    return nrs;
}

// Shows a list and loads it as the program opens it.
template <typename List>
void openList(List& list)
{
    list.show();
    if constexpr (std::is_same_v<List, frmLager>)
        list.CreateWindowContent(false);   // every tank, not only those to reorder
    else
        list.CreateWindowContent();
}

// Opens a list of the table as the program does and each of the table's rows in its editor.
template <typename List>
void editEveryRow(const char* table, const char* nrField = "Nr")
{
    List list;
    openList(list);
    editRows(list, numbers(QStringLiteral("SELECT Nr FROM %1 ORDER BY Nr").arg(QLatin1String(table))), nrField);
}

// Of each kind of the demo's fuellings the first, one from the middle and the last, and the
// fuellings of the vehicles around their odometer takeovers: thousands of rows would take the
// editor long, and the kinds are what the editor tells apart.
std::vector<qint64> demoFuellingSample()
{
    std::set<qint64> sample;
    for (const char* kind : {"Station = 'Betriebshof Nord' AND [KM-Stand] > 0",   // at the own stations
                             "Station = 'Außenlager Süd' AND [KM-Stand] > 0",
                             "[KM-Stand] < 0",                          // a takeover: a new odometer
                             "IFNULL([KM-Stand], 0) = 0",               // no reading (the AdBlue pump)
                             "Status = 'Fremdtankung'"}) {              // outside, with an outside grade
        const std::vector<qint64> nrs =
            numbers(QStringLiteral("SELECT Nr FROM Tankdaten WHERE %1 ORDER BY Nr").arg(QString::fromUtf8(kind)));
        EXPECT_FALSE(nrs.empty()) << kind;
        if (!nrs.empty())
            sample.insert({nrs.front(), nrs[nrs.size() / 2], nrs.back()});
    }
    for (const char* side : {"< t.Datum ORDER BY u.Datum DESC", "> t.Datum ORDER BY u.Datum"})
        for (const qint64 nr : numbers(QStringLiteral("SELECT (SELECT u.Nr FROM Tankdaten u WHERE u.FPtr = t.FPtr AND "
                                                      "u.Sorte = t.Sorte AND u.Datum %1 LIMIT 1) FROM Tankdaten t "
                                                      "WHERE t.[KM-Stand] < 0")
                                           .arg(QLatin1String(side))))
            sample.insert(nr);
    return {sample.begin(), sample.end()};
}

} // namespace

TEST_F(DemoDepot, EveryEditorKeepsTheDemosRowsAsTheyAre)
{
    // on a copy: the fuelling editor writes a few 0s of its own (below), which the suite's
    // other tests of the demo's figures are not to see
    TempDir scratch;
    Shell::MainDatabase.Close();
    ASSERT_TRUE(QFile::copy(file(QStringLiteral("Quorvel.MDB")), scratch.file(QStringLiteral("Quorvel.MDB"))));
    Shell::MainDatabase = jet::Workspace(QStringLiteral("ORBA")).OpenDatabase(scratch.file(QStringLiteral("Quorvel.MDB")));
    Shell::DatabasePath = scratch.file(QStringLiteral("Quorvel.MDB"));
    const auto closeCopy = qScopeGuard([] { Shell::MainDatabase.Close(); });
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
    const GermanDesktopNumbers desktop;   // as on a depot's PC
    const StoredRows before = storedRows(Shell::MainDatabase);
    const auto check = [&](const char* editor, const AllowedChange& allowed = {}) {
        SCOPED_TRACE(editor);
        expectSameRows(before, storedRows(Shell::MainDatabase), allowed);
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
            expectReadsWhole(*page.pnlStation);
            KeepScreenshot(window, QStringLiteral("demo-editor-station-%1").arg(row + 1));
            page.btnSWeiter->click();
            EXPECT_FALSE(page.pnlStation->isVisibleTo(&window));
        }
    }
    check("StationsPage");
    {   // fuellings of every kind, from the list of all the year's fuellings
        frmTankDaten list;
        list.show();
        list.CreateWindowContent();
        list.btnVonX->click();
        editRows(list, demoFuellingSample());
    }
    // A fuelling stored without kilometres, consumption or deviation (the fetch leaves them
    // Null where it measures none) comes back with 0 there: the editor writes an empty figure
    // as 0, as it has always stored a fuelling entered by hand, and others may count on that.
    // Any other change is a fault.
    check("frmTEdit", [](const QString& table, const QString& column, const QVariant& was, const QVariant& is) {
        return table == QLatin1String("Tankdaten") && was.isNull() && !is.isNull() && is.toDouble() == 0
               && (column == QLatin1String("KM") || column == QLatin1String("Verbrauch") || column == QLatin1String("Schnitt"));
    });
}

namespace {

// The cells of a list that do not read whole, as "column (its width): text (the width it asks
// for)": each cell asks its delegate for room, margins included, and that must fit the column.
QStringList cutCells(QTableView& grid)
{
    QStringList cut;
    QAbstractItemModel& model = *grid.model();
    for (int c = 0; c < model.columnCount(); ++c) {
        if (grid.isColumnHidden(c))
            continue;
        for (int r = 0; r < model.rowCount(); ++r) {
            const QModelIndex cell = model.index(r, c);
            QStyleOptionViewItem option;
            option.initFrom(&grid);
            option.font = grid.font();
            const int wanted = grid.itemDelegateForIndex(cell)->sizeHint(option, cell).width();
            if (wanted > grid.columnWidth(c))
                cut << QStringLiteral("%1 (%2 px): %3 (%4 px)")
                           .arg(model.headerData(c, Qt::Horizontal).toString())
                           .arg(grid.columnWidth(c))
                           .arg(cell.data().toString())
                           .arg(wanted);
        }
    }
    cut.removeDuplicates();
    return cut;
}

// A list as the program first opens it (its own column widths), with its picture kept: the
// values it cuts or wraps, one a line. `open` fills it; by default it is opened as the
// program opens it.
template <typename List>
std::string cutValuesOf(const std::function<void(List&)>& open = {})
{
    List list;
    if (open)
        open(list);
    else
        openList(list);
    list.resize(1500, 900);   // nearly the whole of a 1600 x 1000 screen, for the picture
    KeepScreenshot(list, QStringLiteral("demo-list-") + list.objectName());
    return cutCells(*list.grdDaten).join(QLatin1Char('\n')).toStdString();
}

} // namespace

// The demo's values in the lists whose column widths the program sets: staff, vehicles,
// tanks, deliveries, every fuelling of the year and a report of them. None is cut or wrapped.
TEST_F(DemoDepot, TheListsShowTheDemosValuesWhole)
{
    InstallFontSubstitutes();   // the program's face, as it starts
    EXPECT_EQ(cutValuesOf<frmPersonal>(), "");
    EXPECT_EQ(cutValuesOf<frmFuhrpark>(), "");
    EXPECT_EQ(cutValuesOf<frmLager>(), "");
    EXPECT_EQ(cutValuesOf<frmLieferungen>(), "");
    EXPECT_EQ(cutValuesOf<frmTankDaten>([](frmTankDaten& l) {
                  l.show();
                  l.CreateWindowContent();
                  l.btnVonX->click();   // the whole year
              }),
              "");
    EXPECT_EQ(cutValuesOf<frmBericht>([](frmBericht& l) {
                  l.CreateWindowContent();
                  l.btnVonX_Click();
                  l.show();
              }),
              "");
}
