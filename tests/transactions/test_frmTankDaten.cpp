/*
 * Tests the fuelling list window from opening to closing, using a real database, an ini file and
 * scripted messages. The date range, the selection and the sort order live in global SQL fragments
 * that a load joins into one query, so tests can read them or set them directly. Closing a window
 * writes its layout to the ini file and the next window reads it back, which is why several tests
 * open the list twice. Highlights, long counts and focus changes finish in the event loop, so
 * checks on them come after it has run.
 */
#include "fuel_fixture.h"
#include "platform/Calendar.h"
#include "support/DefaultWidths.h"
#include "platform/IniFile.h"
#include "printing/frmTDatei.h"
#include "shell/conversions.h"
#include "shell/frmStart.h"
#include "shell/ini_access.h"
#include "shell/list_layout.h"
#include "support/ModalCloser.h"
#include "transactions/frmTankDaten.h"
#include "printing/frmTDruck.h"
#include "shell/BusyCursor.h"
#include "transactions/transactions_state.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>

namespace {

// The ini section of the stored list layout and window placement. The default period is read from
// another section, "Quorvel".
const QString kSection = QStringLiteral("FormParameters");

// Supplies an open list window and a fixed day to count from. Tests add their fuellings before
// open(), as the list is read there.
class FuellingList : public FuelFixture {
protected:
    void SetUp() override
    {
        FuelFixture::SetUp();
        // The selection is a global and would otherwise carry over from a test that set it,
        // narrowing the next list.
        Transactions::TankListSqlSelect.clear();
        // Dates are day numbers whose fraction is the time of day. Cut to a whole number, today -
        // 1 + 0.5 is noon yesterday and today + 0.99 is still today.
        today = std::floor(DaySerialFromDate(Calendar::Today()));
    }

    std::unique_ptr<frmTankDaten> open()
    {
        // The window is shown first and filled afterwards. CreateWindowContent restores the layout
        // and loads the rows, so a test that expects an error there must have scripted its message
        // before calling open().
        auto w = std::make_unique<frmTankDaten>();
        w->show();
        w->CreateWindowContent();
        return w;
    }

    QString ini(const QString& key) { return ReadIniValue(kSection, key, QString()); }

    double today = 0;
};

TEST_F(FuellingList, OpensOnTheLastThirtyDaysSortedByNumber)
{
    // Quantities are stored in hundredths, so 4523 is shown as 45,23. A negative odometer value is
    // shown as its amount behind an N, here N 15000.
    const int inRange = fuelling(today - 5 + 0.5, 1, "Diesel", 4523, -15000);
    fuelling(today - 40, 1, "Diesel", 1000, 10000);
    // Late today still counts: the range ends before today + 1, and 0.99 lies below that. The
    // fuelling of 40 days ago is outside the 30 days, which leaves two records.
    const int todayLate = fuelling(today + 0.99, 2, "Diesel", 1000, 0);
    ScriptedPrompt prompt;
    auto w = open();

    EXPECT_EQ(w->windowTitle(), "Quorvel 3-Tankdaten");
    EXPECT_EQ(w->txtBis->text(), FormatDateText(today));
    EXPECT_EQ(w->txtVon->text(), FormatDateText(today - 30));
    EXPECT_EQ(Transactions::TankListSqlSortOrder, " ORDER BY Tankdaten.Nr, Tankdaten.Datum ");
    EXPECT_EQ(w->lblRecords->text(), "2");
    EXPECT_FALSE(w->grdDaten->isHidden());
    EXPECT_TRUE(w->btnDelete->isEnabled());
    // The blue header marks the sorted column, the others stay black.
    EXPECT_EQ(w->datDaten->headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 224));
    EXPECT_EQ(w->datDaten->headerData(1, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    EXPECT_EQ(w->datDaten->data(w->datDaten->index(0, 0), Qt::DisplayRole).toInt(), inRange);
    EXPECT_EQ(w->datDaten->data(w->datDaten->index(0, 5), Qt::DisplayRole).toString(), "45,23");
    EXPECT_EQ(w->datDaten->data(w->datDaten->index(0, 6), Qt::DisplayRole).toString(), "N 15000");
    EXPECT_EQ(w->datDaten->data(w->datDaten->index(1, 0), Qt::DisplayRole).toInt(), todayLate);
    EXPECT_EQ(w->grdDaten->selectionModel()->selectedRows().size(), 1);

    // the same header three times: ascending, descending, ascending
    w->SortGrid(5);
    EXPECT_EQ(Transactions::TankListSqlSortOrder, " ORDER BY Tankdaten.Menge, Tankdaten.Datum ");
    w->SortGrid(5);
    EXPECT_EQ(Transactions::TankListSqlSortOrder, " ORDER BY Tankdaten.Menge DESC, Datum DESC ");
    // 45,23 in the first row shows that the rows were really read again, since ascending order
    // would put 10,00 there.
    EXPECT_EQ(w->datDaten->data(w->datDaten->index(0, 5), Qt::DisplayRole).toString(), "45,23");
    // While a column is being dragged, a click on a header must not sort. The order stays
    // descending here, and the next call without the flag turns it to ascending.
    w->ColumnDragActive = true;
    w->SortGrid(5);
    EXPECT_EQ(Transactions::TankListSqlSortOrder, " ORDER BY Tankdaten.Menge DESC, Datum DESC ");
    w->ColumnDragActive = false;
    w->SortGrid(5);
    EXPECT_EQ(Transactions::TankListSqlSortOrder, " ORDER BY Tankdaten.Menge, Tankdaten.Datum ");
    w->close();
}

TEST_F(FuellingList, ComputedDeviationAndTheRowHandedToTheEditor)
{
    const int nr = fuelling(today - 1 + 0.5, 3, "Diesel", 4000, 12500);
    // Schnitt and the overflow mark are two fields shown together in column 13. Verbrauch gets a
    // different value, 9, so that a mix-up of the two would show.
    db.Execute("UPDATE Tankdaten SET Schnitt = 12.5, [#Overflow] = '>', Verbrauch = 9 WHERE Nr = ?", {nr});
    ScriptedPrompt prompt;
    auto w = open();
    EXPECT_EQ(w->datDaten->data(w->datDaten->index(0, 13), Qt::DisplayRole).toString(), "12,50 >");
    // During a delete the computed column answers with an empty text instead of reading the row.
    w->DeleteInProgress = true;
    EXPECT_EQ(w->datDaten->data(w->datDaten->index(0, 13), Qt::DisplayRole).toString(), "");
    w->DeleteInProgress = false;

    QString editor;
    // The editor is modal, so btnEdit_Click returns only after it has been closed. Its class name
    // has to be taken while it is open.
    ModalCloser closer([&](QWidget& e) { editor = e.metaObject()->className(); });
    w->btnEdit_Click();
    EXPECT_EQ(closer.titles(), QStringList({"Quorvel 3-Bearbeiten"}));
    EXPECT_EQ(editor, "frmTEdit");
    ASSERT_EQ(Shell::RowFieldNames.size(), 18);
    EXPECT_EQ(Shell::RowFieldNames[1], "Datum");
    // The editor gets stored values, not the grid's texts: the date with its time of day, 0.5
    // being 12:00:00, and the quantity as 4000 instead of 40,00.
    EXPECT_EQ(Shell::RowFieldValues[1], FormatDateText(today - 1) + " 12:00:00");
    EXPECT_EQ(Shell::RowFieldValues[5], "4000");
    // Column 13 is put together from two fields, so it has no field name to hand over. The names
    // and values still keep the column's place, which lets both lists be read by column index.
    EXPECT_EQ(Shell::RowFieldNames[13], "");
    EXPECT_EQ(Shell::RowFieldValues[12], "9");
    EXPECT_EQ(Shell::RowFieldNames.last(), "");
    EXPECT_TRUE(w->btnEdit->isEnabled());
    w->close();
}

TEST_F(FuellingList, EmptyListRefusesEditingButOpensANewFuelling)
{
    ScriptedPrompt prompt;
    auto w = open();
    // "00000" is the label of a list that has found nothing or is not counted yet. A list emptied
    // by deleting shows "0" instead.
    EXPECT_EQ(w->lblRecords->text(), "00000");
    prompt.ok("Ungültige Auswahl");
    ModalCloser closer;
    w->btnEdit_Click();
    EXPECT_EQ(closer.count(), 0);
    // nor is there anything to delete: no question follows
    prompt.ok("Ungültige Auswahl");
    w->btnDelete_Click();
    EXPECT_EQ(prompt.pending(), 0u);
    // Two refusals and nothing else: with no current row, the delete stops before its confirmation
    // question.
    EXPECT_EQ(prompt.shown().size(), 2u);
    w->btnNeu_Click();
    EXPECT_EQ(closer.titles(), QStringList({"Quorvel 3-Neu"}));
    // A new fuelling hands over a single empty name, so nothing from an earlier edited row can
    // reach the editor.
    EXPECT_EQ(Shell::RowFieldNames, QStringList({""}));
    w->close();
}

TEST_F(FuellingList, AtmModeShowsCardPaymentAndNoOdometerColumns)
{
    // The framework has already run SetUp when the test body starts. The fixture is therefore
    // taken down and built again with the flag set, and the framework's own TearDown later ends
    // this second setup.
    atm = true;
    TearDown();
    SetUp();
    const int nr = fuelling(today - 1, 3, "Diesel", 4000, 0);
    // True is stored as -1 and shown as Ja.
    db.Execute("UPDATE Tankdaten SET [BK-Bezahlung] = -1 WHERE Nr = ?", {nr});
    ScriptedPrompt prompt;
    auto w = open();
    QStringList captions;
    for (int i = 0; i < w->datDaten->columnCount(); ++i)
        captions << w->datDaten->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(captions, QStringList({"Nr", "Datum", "Station", "Status", "Sorte", "Menge", "FPtr", "Fahrzeug", "Preis",
                                     "Rabatt", "Preis/L", "BK-Bezahlung"}));
    EXPECT_EQ(w->datDaten->data(w->datDaten->index(0, 11), Qt::DisplayRole).toString(), "Ja");

    // both editor buttons open the card-terminal editor
    QStringList editors;
    {
        // The window class is collected besides the title, because the titles are the same as
        // those of the ordinary editor.
        ModalCloser closer([&](QWidget& editor) { editors << editor.metaObject()->className(); });
        w->btnEdit_Click();
        w->btnNeu_Click();
        EXPECT_EQ(closer.titles(), QStringList({"Quorvel 3-Bearbeiten", "Quorvel 3-Neu"}));
    }
    EXPECT_EQ(editors, QStringList({"frmTBEdit", "frmTBEdit"}));
    w->close();
}

TEST_F(FuellingList, LayoutSurvivesClosingAndReopening)
{
    fuelling(today - 1, 3, "Diesel", 4000, 0);
    ScriptedPrompt prompt;
    std::vector<int> widths, positions;
    {
        auto w = open();
        w->SetColumnWidth(0, 1500);
        w->SetColumnWidth(16, 3000);
        // Column 2 goes to place 5, and columns 3, 4 and 5 each move one place to the left. Stored
        // by column, the places are 0 1 5 2 3 4, which is the start of the sequence checked below.
        w->MoveColumn(2, 5);
        w->grdDaten->horizontalHeader()->hideSection(9);
        w->SortGrid(6);
        // Taken before closing, as these are the values the second window has to reproduce. The
        // block then destroys the first window before the second one reads the ini file.
        widths = w->ColumnWidths();
        positions = w->ColumnPositions();
        w->close();
    }
    EXPECT_EQ(ini("FueldataSortCol"), "6");
    EXPECT_TRUE(ini("FueldataColWidths_1").startsWith("1500 "));
    // The # marks the seam where the width list is cut in two: at the end of the first part and at
    // the start of the second.
    EXPECT_TRUE(ini("FueldataColWidths_1").endsWith("#"));
    EXPECT_TRUE(ini("FueldataColWidths_2").startsWith("#"));
    EXPECT_TRUE(ini("FueldataColSequence").startsWith("0 1 5 2 3 4 "));
    // Widths are in twips and a pixel is 15 of them, so the stored 5 comes back as one whole
    // pixel. The hidden state itself is not kept, and the column is visible again.
    widths[9] = 15;   // stored hidden as 5 twips, shown again at the narrowest
    {
        auto w = open();
        EXPECT_EQ(w->ColumnWidths(), widths);
        EXPECT_EQ(w->ColumnPositions(), positions);
        EXPECT_FALSE(w->grdDaten->horizontalHeader()->isSectionHidden(9));
        EXPECT_EQ(w->SortColumn, 6);
        EXPECT_EQ(Transactions::TankListSqlSortOrder, " ORDER BY Tankdaten.[KM-Stand], Tankdaten.Datum ");

        // the default layout
        prompt.answer(Prompt::Answer::Yes, "Tabelleneinstellungen rücksetzen?");
        w->btnSpaltenbreiten_Click();
        // In the default layout each column stands at the place of its own index, so the expected
        // order is simply 0, 1, 2 and so on.
        std::vector<int> order(w->datDaten->columnCount());
        std::iota(order.begin(), order.end(), 0);
        EXPECT_EQ(w->ColumnPositions(), order);
        // The default is given in twips, and the helper turns it into the width this grid really
        // shows.
        EXPECT_EQ(w->ColumnWidths()[0], ShownDefaultWidth(650, *w->grdDaten));
        EXPECT_EQ(w->ColumnWidths()[1], ShownDefaultWidth(1800, *w->grdDaten));
        w->close();
    }
    // The reset is stored by closing the window, so the moved column does not come back at the
    // next opening.
    EXPECT_TRUE(ini("FueldataColSequence").startsWith("0 1 2 3 4 5 6 "));
}

TEST_F(FuellingList, DamagedSortColumnStopsTheOpeningWithItsMessage)
{
    // A value that is not a number ends the opening with the load message, and the commands stay
    // disabled. A number beyond the columns is treated more mildly, as the next test shows.
    WriteIniValue(kSection, "FueldataSortCol", "x1");
    ScriptedPrompt prompt;
    prompt.ok("Fehler beim Laden des Fensters, Code: ");
    auto w = open();
    EXPECT_FALSE(w->btnNeu->isEnabled());
    EXPECT_EQ(prompt.pending(), 0u);
    w->close();
}

TEST_F(FuellingList, StoredSortColumnBeyondTheColumnsIsReportedAndKept)
{
    // the table lost fields since the layout was stored
    fuelling(today - 2 + 0.5, 1, "Diesel", 2000, 0);
    fuelling(today - 1 + 0.5, 1, "Diesel", 1000, 0);
    // 40 can be read but names no column. The sort alone fails, with its own message, and the
    // window stays usable.
    WriteIniValue(kSection, "FueldataSortCol", "40");
    ScriptedPrompt prompt;
    prompt.ok("Fehler beim Sortieren, Code: ");
    auto w = open();
    EXPECT_EQ(prompt.pending(), 0u);
    // the list stays in the order it was loaded in, and can be used
    EXPECT_EQ(Transactions::TankListSqlSortOrder, " ORDER BY Tankdaten.Datum ");
    EXPECT_EQ(w->lblRecords->text(), "2");
    EXPECT_FALSE(w->grdDaten->isHidden());
    EXPECT_TRUE(w->btnNeu->isEnabled());
    w->close();
    // Closing writes the unusable number back unchanged instead of replacing it with a column the
    // user never chose.
    EXPECT_EQ(ini("FueldataSortCol"), "40");
}

// A row that cannot be read while someone holds the hourglass: the message shows an arrow,
// and afterwards that hourglass is still there for its owner to take away.
TEST_F(FuellingList, TheDataErrorShowsAnArrowAndLeavesOtherPointersAlone)
{
    // The 450 rows are more than come with the query, so row 449 has to be fetched later. The
    // times rise by a thousandth of a day up to 0.449, which keeps them all on one day.
    for (int i = 0; i < 450; ++i)
        fuelling(today - 1 + i / 1000.0, 1, "Diesel", 1000, 0);
    ScriptedPrompt prompt;
    auto w = open();
    std::vector<int> shapes;   // the pointer at each message, -1 none
    Prompt::Handler scripted;
    // setHandler returns the handler it replaces. The lambda holds that variable by reference, so
    // it sees the value assigned here and can pass each message on to the script after noting the
    // pointer.
    scripted = Prompt::setHandler([&](const Prompt::Request& r) {
        const QCursor* c = QApplication::overrideCursor();
        shapes.push_back(c ? int(c->shape()) : -1);
        return scripted(r);
    });
    // With the table renamed, rows already read stay available, but fetching a further row fails.
    db.Execute("ALTER TABLE Tankdaten RENAME TO TankdatenWeg");
    {
        BusyCursor owner;
        prompt.ok("Fehler beim Bearbeiten der Daten, Code: ");
        w->datDaten->data(w->datDaten->index(449, 3), Qt::DisplayRole);
        // The event loop gets a turn before the checks, so a message that was only posted while
        // the cell was read has been shown by now.
        QApplication::processEvents();
        EXPECT_EQ(shapes, std::vector<int>{int(Qt::ArrowCursor)});
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        // The arrow was laid over the hourglass just for the message. Afterwards the owner's wait
        // cursor is on top again, and leaving the block removes it.
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The replaced handler goes back in before the locals used by the lambda disappear.
    Prompt::setHandler(scripted);
    db.Execute("ALTER TABLE TankdatenWeg RENAME TO Tankdaten");
    w->close();
}

TEST_F(FuellingList, DeletingTheLastRowHidesTheGrid)
{
    fuelling(today - 1, 0, "Diesel", 4000, 0, "Fremdtankung");
    ScriptedPrompt prompt;
    auto w = open();
    prompt.answer(Prompt::Answer::Yes, "Wirklich löschen?");
    w->btnDelete_Click();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM Tankdaten").toInt(), 0);
    EXPECT_TRUE(w->grdDaten->isHidden());
    // The emptied list counts "0", and commands that need a row are off. New and X stay available,
    // since they are the ways to get rows back.
    EXPECT_EQ(w->lblRecords->text(), "0");
    EXPECT_TRUE(w->btnNeu->isEnabled());
    EXPECT_TRUE(w->btnX->isEnabled());
    EXPECT_FALSE(w->btnEdit->isEnabled());
    EXPECT_FALSE(w->btnVonExec->isEnabled());
    w->close();
}

TEST_F(FuellingList, ALongListIsCountedAfterItsFirstScreen)
{
    // more fuellings than the list keys before its first screen
    db.BeginTrans();
    for (int i = 0; i < 2600; ++i)
        fuelling(today - 1 + i / 10000.0, 1 + i % 3, "Diesel", 1000 + i, 0);
    db.CommitTrans();
    // Number and time rise together, so in the opening order by Nr the highest number has to be
    // the last row.
    const int lastNr = db.scalar("SELECT max(Nr) FROM Tankdaten").toInt();
    ScriptedPrompt prompt;
    auto w = open();
    // The count arrives in later turns of the event loop. The limit of 1000 turns makes a count
    // that never comes fail the next check instead of hanging the test.
    for (int turn = 0; turn < 1000 && w->lblRecords->text() == "00000"; ++turn)
        QApplication::processEvents();
    EXPECT_EQ(w->lblRecords->text(), "2600");
    EXPECT_EQ(w->datDaten->rowCount(), 2600);
    // End has to reach the real last row, index 2599, and take the recordset along, although that
    // row lies far behind the first screen.
    QTest::keyClick(w->grdDaten, Qt::Key_End);
    QApplication::processEvents();
    EXPECT_EQ(w->grdDaten->currentIndex().row(), 2599);
    EXPECT_EQ(w->datDaten->recordset().value("Nr").toInt(), lastNr);
    w->close();
}

TEST_F(FuellingList, ARowThatCannotBeReadIsReportedOnce)
{
    // more fuellings than the first page of rows that comes with the query
    for (int i = 0; i < 450; ++i)
        fuelling(today - 1 + i / 1000.0, 1, "Diesel", 1000, 0);
    ScriptedPrompt prompt;
    auto w = open();
    ASSERT_EQ(w->lblRecords->text(), "450");
    db.Execute("ALTER TABLE Tankdaten RENAME TO TankdatenWeg");
    prompt.ok("Fehler beim Bearbeiten der Daten, Code: ");
    // Three reads fail, and each cell comes back empty. Painting a grid asks for many cells, so a
    // message for each failure would bury the user; the check below allows one.
    for (int row : {449, 448, 300})
        EXPECT_EQ(w->datDaten->data(w->datDaten->index(row, 3), Qt::DisplayRole).toString(), "") << row;
    QApplication::processEvents();
    EXPECT_EQ(prompt.pending(), 0u);
    ASSERT_EQ(prompt.shown().size(), 1u);
    EXPECT_EQ(prompt.shown().at(0).icon, Prompt::Icon::Warning);
    EXPECT_FALSE(prompt.shown().at(0).text.endsWith("Code: "));   // the number follows
    db.Execute("ALTER TABLE TankdatenWeg RENAME TO Tankdaten");
    w->close();
}

TEST_F(FuellingList, ShiftRightStopsBeforeTheLastColumnAndToggles)
{
    fuelling(today - 1, 0, "Diesel", 4000, 0);
    ScriptedPrompt prompt;
    auto w = open();
    const int n = w->datDaten->columnCount();
    // Set directly to the third column from the right, so the first key press has exactly one step
    // left.
    w->SortColumn = n - 3;
    QTest::keyClick(w->grdDaten, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(w->SortColumn, n - 2);
    EXPECT_EQ(Transactions::TankListSqlSortOrder, " ORDER BY Tankdaten.Rabatt, Tankdaten.Datum ");
    // There is no further step to the right, so the second press sorts the same column again. As
    // with a second click on its header, that turns the order to descending.
    QTest::keyClick(w->grdDaten, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(w->SortColumn, n - 2);
    EXPECT_EQ(Transactions::TankListSqlSortOrder, " ORDER BY Tankdaten.Rabatt DESC, Datum DESC ");
    w->close();
}

// ---- Stored layout values ------------------------------------------------------------------

TEST(ListLayout, StoredWidthsAreClampedAndExtraValuesIgnored)
{
    // Widths are held between 5 and 20000: 30000 becomes 20000 and 2 becomes 5. The fourth value
    // has no column and is dropped.
    const auto widths = StoredWidths("30000 2 900 1200", 3);
    ASSERT_EQ(widths.size(), 3u);
    EXPECT_EQ(*widths[0], 20000);
    EXPECT_EQ(*widths[1], 5);
    EXPECT_EQ(*widths[2], 900);
    const auto few = StoredWidths("700", 3);
    EXPECT_EQ(*few[0], 700);
    // A column without a stored value stays unset instead of getting a number, so the caller can
    // tell the two apart. Text that is not a number is refused with an exception.
    EXPECT_FALSE(few[1].has_value());
    EXPECT_THROW(StoredWidths("700 abc", 3), BadStoredLayout);
}

TEST(ListLayout, WidthListIsSplitAtSeventyCharactersAndJoinedAgain)
{
    // Each 1234 takes five characters with its space, and the 3, raised to 5, takes two. After 67
    // characters column 14 begins, so the cut at 70 leaves "123" in the first part and "4 " in the
    // second. The # makes the first part 71 long.
    std::vector<int> widths(20, 1234);
    widths[2] = 3;
    const StoredListLayout stored = LayoutToStore(4, widths, std::vector<bool>(20, false), std::vector<int>(20, 0));
    EXPECT_EQ(stored.widths1.size(), 71);
    EXPECT_EQ(stored.widths1.mid(10, 2), "5 ");
    const QString joined = JoinedWidthList(stored.widths1, stored.widths2);
    const auto back = StoredWidths(joined, 20);
    EXPECT_EQ(*back[19], 1234);   // the seam fell inside a number
    EXPECT_EQ(*back[2], 5);
    // A hidden column is stored as 5 whatever its width, here 650. A list that fits into the first
    // part leaves the second one empty, without a #.
    EXPECT_EQ(LayoutToStore(0, {650}, {true}, {0}).widths2, "");
    EXPECT_EQ(LayoutToStore(0, {650}, {true}, {0}).widths1, "5 #");
}

TEST(ListLayout, StoredPositionsFromADamagedSequence)
{
    // 250 is cut to 200, and the unreadable second value repeats the one before it, so it is 200
    // as well. The fifth column has no value and stays unset.
    const StoredSequence s = StoredPositions("250 abc 0 3", 5);
    EXPECT_EQ(*s.positions[0], 200);
    EXPECT_EQ(*s.positions[1], 200);
    EXPECT_EQ(*s.positions[2], 0);
    EXPECT_EQ(*s.positions[3], 3);
    EXPECT_FALSE(s.positions[4].has_value());
    // The left column is the one stored with place 0, here the third value and so index 2.
    EXPECT_EQ(s.leftColumn, 2);
    // An unreadable first value has no predecessor to repeat, so the sequence is refused.
    EXPECT_THROW(StoredPositions("abc 1", 5), BadStoredLayout);
    EXPECT_THROW(StoredSortColumn("1.5x"), BadStoredLayout);
}

} // namespace

TEST_F(FuellingList, SavedFuellingIsShownHighlighted)
{
    fuelling(today - 3 + 0.5, 1, "Diesel", 1000, 0);
    fuelling(today - 2 + 0.5, 1, "Diesel", 2000, 0);
    ScriptedPrompt prompt;
    auto w = open();
    ASSERT_EQ(w->lblRecords->text(), "2");
    // a fuelling saved by the editor in its own transaction
    const int saved = fuelling(today - 1 + 0.5, 1, "Diesel", 3000, 0);
    // The open list does not know the new row until this call. It reads the rows again, and both
    // the recordset and the selection have to end up on the given number.
    w->ShowSavedFuelling(saved);
    EXPECT_EQ(w->lblRecords->text(), "3");
    EXPECT_EQ(w->datDaten->recordset().value("Nr").toInt(), saved);
    const auto selected = w->grdDaten->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(w->datDaten->data(w->datDaten->index(selected[0].row(), 0), Qt::DisplayRole).toInt(), saved);
    w->close();
}

TEST_F(FuellingList, DeletingShowsTheRemeasuredFollowingFuellingAtOnce)
{
    // The vehicle's normal consumption is 8 with a tolerance of 10 percent. These two figures
    // decide the deviation and its mark after the delete.
    db.Execute("INSERT INTO Fuhrpark (Kennzeichen, Verbrauch, Toleranz) VALUES ('M-AB 1', 8, 10)");
    const int vehicle = int(db.lastInsertRowid());
    const int first = fuelling(today - 3 + 0.5, vehicle, "Diesel", 4000, 10000, "Fremdtankung");
    const int middle = fuelling(today - 2 + 0.5, vehicle, "Diesel", 4500, 10500, "Fremdtankung");
    const int last = fuelling(today - 1 + 0.5, vehicle, "Diesel", 8100, 10900, "Fremdtankung");
    ScriptedPrompt prompt;
    auto w = open();
    // The delete works on the recordset's current row, so the middle fuelling is made current
    // first.
    ASSERT_TRUE(w->datDaten->recordset().FindFirst([middle](const jet::Recordset& r) { return r.value("Nr").toInt() == middle; }));
    prompt.answer(Prompt::Answer::Yes, "Wirklich löschen?");
    w->btnDelete_Click();

    ASSERT_EQ(w->datDaten->rowCount(), 2);
    EXPECT_EQ(w->lblRecords->text(), "2");
    EXPECT_EQ(w->datDaten->data(w->datDaten->index(0, 0), Qt::DisplayRole).toInt(), first);
    EXPECT_EQ(w->datDaten->data(w->datDaten->index(1, 0), Qt::DisplayRole).toInt(), last);
    // With the middle fuelling gone, the last one is measured from the first: 10900 - 10000 = 900.
    // Its 81.00 litres over 900 km are 9,00 per 100 km. That is 1 above the normal 8, or 12,50
    // percent, and the > marks it as beyond the tolerance of 10.
    EXPECT_EQ(w->datDaten->data(w->datDaten->index(1, 14), Qt::DisplayRole).toString(), "900");   // KM
    EXPECT_EQ(w->datDaten->data(w->datDaten->index(1, 12), Qt::DisplayRole).toString(), "9,00");  // Verbrauch
    EXPECT_EQ(w->datDaten->data(w->datDaten->index(1, 13), Qt::DisplayRole).toString(), "12,50 >");
    // the highlight went to the row before the deleted one
    EXPECT_EQ(w->datDaten->recordset().value("Nr").toInt(), first);
    EXPECT_TRUE(w->btnDelete->isEnabled());
    EXPECT_EQ(prompt.shown().size(), 1u);
    w->close();
}

TEST_F(FuellingList, AFailedDeleteChangesNothingAndLeavesTheButtonsDisabled)
{
    fuelling(today - 2 + 0.5, 0, "Diesel", 4000, 0, "Fremdtankung");
    fuelling(today - 1 + 0.5, 0, "Diesel", 5000, 0, "Fremdtankung");
    // The trigger aborts a DELETE on the table, so the failure comes after the user has confirmed
    // and while the delete is under way.
    db.Execute("CREATE TRIGGER TankdatenGesperrt BEFORE DELETE ON Tankdaten BEGIN SELECT RAISE(ABORT, 'gesperrt'); END");
    ScriptedPrompt prompt;
    auto w = open();
    prompt.answer(Prompt::Answer::Yes, "Wirklich löschen?");
    prompt.ok("Fehler beim Löschen eines Eintrags, Code: ");
    w->btnDelete_Click();
    EXPECT_EQ(prompt.pending(), 0u);
    // The error path has to end its transaction. One left open would keep later changes from being
    // committed.
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM Tankdaten").toInt(), 2);
    EXPECT_EQ(w->datDaten->rowCount(), 2);   // the grid still counts the row that stayed
    EXPECT_TRUE(w->grdDaten->isHidden());
    EXPECT_FALSE(w->btnNeu->isEnabled());
    EXPECT_FALSE(w->btnDelete->isEnabled());
    // After this failure the window can still be left, while New and Delete stay off.
    EXPECT_TRUE(w->btnQuit->isEnabled());
    w->close();
}

TEST_F(FuellingList, SelectionColoursXAndXShowsAllAgain)
{
    fuelling(today - 2 + 0.5, 4, "Diesel", 4000, 0);
    fuelling(today - 1 + 0.5, 5, "Super", 5000, 0);
    ScriptedPrompt prompt;
    auto w = open();
    const QColor normal = w->btnQuit->palette().color(QPalette::ButtonText);
    EXPECT_EQ(w->btnX->palette().color(QPalette::ButtonText), normal);

    // Set as a selection dialog would leave it: a bare condition with a leading space, which the
    // query appends behind the date range with AND.
    Transactions::TankListSqlSelect = " Tankdaten.Sorte = 'Super'";
    ASSERT_EQ(w->LadeTabelle(0), 1);
    EXPECT_EQ(w->lblRecords->text(), "1");
    EXPECT_EQ(w->btnX->palette().color(QPalette::ButtonText), QColor(255, 0, 0));
    // The query is joined in a fixed order: the date range, then the selection, then the sort
    // order. The double spaces come from the parts, which bring their own blanks.
    EXPECT_TRUE(w->BuildSQL().startsWith("SELECT Tankdaten.* FROM Tankdaten  WHERE  Datum >= "));
    EXPECT_TRUE(w->BuildSQL().endsWith(" AND  Tankdaten.Sorte = 'Super' ORDER BY Tankdaten.Nr, Tankdaten.Datum "));

    w->btnX_Click();
    EXPECT_EQ(Transactions::TankListSqlSelect, "");
    // X resets the sorting along with the selection. The order goes from the number to the date,
    // so the blue header moves from column 0 to column 1.
    EXPECT_EQ(Transactions::TankListSqlSortOrder, " ORDER BY Tankdaten.Datum ");
    EXPECT_EQ(w->lblRecords->text(), "2");
    EXPECT_EQ(w->btnX->palette().color(QPalette::ButtonText), normal);
    EXPECT_EQ(w->datDaten->headerData(1, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 224));
    EXPECT_EQ(w->datDaten->headerData(0, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::black));
    EXPECT_TRUE(w->btnSelekt->isEnabled());
    w->close();
}

TEST_F(FuellingList, StoredLayoutWithClampedAndDamagedValues)
{
    // One stored layout and what the window has to make of it. A width of -1 means that the widths
    // are not compared for this case.
    struct LayoutCase {
        const char* name;
        QString widths1, widths2, sequence;
        bool refused;              // "Fehler beim Laden des Fensters"
        // Widths are cut to whole pixels of 15 twips: the limit 20000 becomes 1333 pixels or
        // 19995, 700 becomes 46 or 690, and 800, joined from "8" and "00", becomes 53 or 795.
        int width0, width1;        // twips after opening (whole pixels)
        // The moves run in column order. For "2 250 0" column 0 goes to place 2, 250 moves
        // nothing, and column 2 goes to the front: 2, 1, 0. For "1 x 0" the x repeats the 1, so
        // column 1 is moved in front of it again, and the result is 1, 2, 0.
        std::vector<int> firstPositions;
    };
    const std::vector<LayoutCase> cases{
        {"clamped", "30000 2 #", "", "2 250 0 ", false, 19995, 15, {2, 1, 0}},
        {"seam inside a number", "700 8#", "#00 1500 ", "", false, 690, 795, {0, 1, 2}},
        {"later order value not a number", "", "", "1 x 0 ", false, -1, -1, {1, 2, 0}},
        {"width not a number", "700 abc #", "", "", true, -1, -1, {0, 1, 2}},
        {"first order value not a number", "", "", "x 1 ", true, -1, -1, {0, 1, 2}},
    };
    fuelling(today - 1 + 0.5, 3, "Diesel", 4000, 0);
    for (const auto& c : cases) {
        // All three values are written for each case, because closing the windows of the case
        // before has stored a layout of its own.
        WriteIniValue(kSection, "FueldataColWidths_1", c.widths1);
        WriteIniValue(kSection, "FueldataColWidths_2", c.widths2);
        WriteIniValue(kSection, "FueldataColSequence", c.sequence);
        ScriptedPrompt prompt;
        if (c.refused)
            prompt.ok("Fehler beim Laden des Fensters, Code: ");
        frmTankDaten w;
        w.show();
        w.CreateWindowContent();
        EXPECT_EQ(prompt.pending(), 0u) << c.name;
        EXPECT_EQ(w.btnNeu->isEnabled(), !c.refused) << c.name;
        const auto widths = w.ColumnWidths();
        if (c.width0 >= 0) {
            EXPECT_EQ(widths[0], c.width0) << c.name;
            EXPECT_EQ(widths[1], c.width1) << c.name;
        }
        const auto positions = w.ColumnPositions();
        EXPECT_EQ(std::vector<int>(positions.begin(), positions.begin() + 3), c.firstPositions) << c.name;
        // closing stores a layout that opens unchanged
        w.close();
        // No message is scripted for this second opening. In the refused cases too, closing has
        // replaced the unreadable values with ones that can be read.
        frmTankDaten again;
        again.show();
        again.CreateWindowContent();
        EXPECT_EQ(again.ColumnWidths(), w.ColumnWidths()) << c.name;
        EXPECT_EQ(again.ColumnPositions(), positions) << c.name;
        again.close();
    }
}

TEST_F(FuellingList, KeysAheadOfTheHighlightAreSwallowed)
{
    // Days 4 to 1 are inserted in that order, so number and date rise together and the rows 0 to 3
    // are known.
    for (int day = 4; day >= 1; --day)
        fuelling(today - day + 0.5, 1, "Diesel", 1000 * day, 0);
    ScriptedPrompt prompt;
    auto w = open();
    const auto current = [&] { return w->datDaten->recordset().AbsolutePosition(); };
    ASSERT_EQ(current(), 0);

    // three Downs before the posted highlight has run: one row
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(w->grdDaten, Qt::Key_Down);
    // The first Down moves the row and posts its highlight; until that has run, the flag swallows
    // further keys. Without it, the three presses would end at row 3 instead of row 1.
    EXPECT_TRUE(w->NavigationPending);
    QApplication::processEvents();
    EXPECT_FALSE(w->NavigationPending);
    EXPECT_EQ(current(), 1);
    ASSERT_EQ(w->grdDaten->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(w->grdDaten->selectionModel()->selectedRows()[0].row(), 1);

    // End goes to the last row; arrows without Shift and letters move nothing
    QTest::keyClick(w->grdDaten, Qt::Key_End);
    QApplication::processEvents();
    EXPECT_EQ(current(), 3);
    // Ctrl+Home is among the keys because the table view would normally jump to the first row with
    // it. From row 3 such a jump would be noticed.
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_A, Qt::Key_Home})
        QTest::keyClick(w->grdDaten, key, key == Qt::Key_Home ? Qt::ControlModifier : Qt::NoModifier);
    QApplication::processEvents();
    EXPECT_EQ(current(), 3);
    EXPECT_EQ(w->grdDaten->selectionModel()->selectedRows()[0].row(), 3);
    w->close();
}

namespace {

// Counts the loads of the list that found rows or none.
class CountingList : public frmTankDaten {
public:
    int loads = 0;

protected:
    // The base class still has to finish the load, so the call is passed on after counting. A load
    // that fails with an error does not arrive here, and the tests on failed loads rely on that.
    void LoadFinished(short result) override
    {
        ++loads;
        frmTankDaten::LoadFinished(result);
    }
};

class FuellingListDates : public FuellingList {
protected:
    // Focus events need an active window, so this waits for activation before filling the list.
    // Without it, setFocus would not lead to the handling of the date boxes.
    std::unique_ptr<CountingList> openActive()
    {
        auto w = std::make_unique<CountingList>();
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
        w->CreateWindowContent();
        return w;
    }

    // Gives a box the focus and moves it on to another control, as the Tab key would.
    void enterAndLeave(QLineEdit* box, const QString& text, QWidget* next)
    {
        // The event loop runs after each change of focus, so that work posted on entering or
        // leaving is done before the caller checks it.
        box->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        // A null text leaves the box as it is, which tests an exit without a change. An empty but
        // not null text would clear it.
        if (!text.isNull())
            box->setText(text);
        next->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(FuellingListDates, LeavingADateBoxChecksTheDateAndReloads)
{
    fuelling(today - 5 + 0.5, 1, "Diesel", 1000, 0);
    fuelling(today - 50 + 0.5, 1, "Diesel", 2000, 0);
    ScriptedPrompt prompt;
    auto w = openActive();
    ASSERT_EQ(w->lblRecords->text(), "1");
    // Opening has already loaded the list, so the tests compare with the count from here on.
    int loads = w->loads;

    // the end day switch waits for the next load
    const QString range = Transactions::TankListSqlDateRange;
    // The button switches between E and A without touching the query. The changed end day would
    // take effect with the next load, and the second click takes the switch back before that.
    w->btnDateInc->click();
    EXPECT_EQ(w->btnDateInc->text(), "A");
    EXPECT_EQ(w->loads, loads);
    EXPECT_EQ(Transactions::TankListSqlDateRange, range);
    w->btnDateInc->click();
    EXPECT_EQ(w->btnDateInc->text(), "E");

    // a date typed with dashes comes back normalised; every exit reloads, also unchanged
    w->txtVon->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(w->txtVon->palette().color(QPalette::Base), QColor(255, 255, 0));
    const QString sixtyDaysBack = FormatDateText(today - 60);
    enterAndLeave(w->txtVon, QString(sixtyDaysBack).replace('.', '-') + "  ", w->btnX);
    EXPECT_EQ(w->txtVon->text(), sixtyDaysBack);
    // The expected count is raised in the comparison itself, so this means exactly one more load
    // than before.
    EXPECT_EQ(w->loads, ++loads);
    EXPECT_EQ(w->lblRecords->text(), "2");
    EXPECT_NE(w->txtVon->palette().color(QPalette::Base), QColor(255, 255, 0));
    enterAndLeave(w->txtVon, QString(), w->btnX);
    EXPECT_EQ(w->loads, ++loads);

    // a click on a date button from inside a box loads twice: leaving the box, the button
    w->txtVon->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QTest::mouseClick(w->btnVonExec, Qt::LeftButton);
    QApplication::processEvents();
    // The focus leaves the box on the mouse press and loads once; the click loads a second time.
    EXPECT_EQ(w->loads, loads += 2);

    // a rejected date empties the box, keeps the focus there and loads nothing
    prompt.ok("Gültige Werte für Tage sind 1 bis 31");
    // The box is emptied before the focus returns to it. If the wrong date stayed there, each
    // further attempt to leave would be refused with the same message.
    enterAndLeave(w->txtBis, "32.01.2024", w->btnX);
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(w->txtBis->text(), "");
    EXPECT_EQ(QApplication::focusWidget(), w->txtBis);
    EXPECT_EQ(w->loads, loads);

    // a day the month does not have is refused alike: the list would end in the next month
    prompt.ok("Das Datum 31.02.2024 gibt es nicht: der Monat hat nur 29 Tage");
    // The message shows the date as read, with the month filled up to two digits. 2024 is a leap
    // year, hence the 29 days.
    enterAndLeave(w->txtBis, "31.2.2024", w->btnX);
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(w->txtBis->text(), "");
    EXPECT_EQ(QApplication::focusWidget(), w->txtBis);
    EXPECT_EQ(w->loads, loads);

    // a message box or another program taking the focus does not leave the box
    w->txtBis->setText("32.01.2024");
    // The box holds a date that would be refused, so a check on one of these exits would show a
    // third message. The reason carried by the event is what tells them from a real exit.
    for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(w->txtBis, &out);
    }
    EXPECT_EQ(w->loads, loads);
    EXPECT_EQ(prompt.shown().size(), 2u);
    // Emptied so that closing the window does not leave an invalid date to be checked.
    w->txtBis->clear();
    w->close();
}

TEST_F(FuellingListDates, AfterAFailedLoadFromADateBoxOnlyAnotherLoadFreesTheBoxes)
{
    fuelling(today - 5 + 0.5, 1, "Diesel", 1000, 0);
    ScriptedPrompt prompt;
    auto w = openActive();
    int loads = w->loads;

    Transactions::TankListSqlSelect = " Tankdaten.Unbekannt = 1";   // the database rejects it
    prompt.ok("Fehler beim Laden der Tabelle, Code: ");
    enterAndLeave(w->txtVon, QString(), w->btnX);
    EXPECT_EQ(prompt.pending(), 0u);
    // The flag is set for the reload and stays set when it fails. It stops the boxes from
    // repeating a query that would fail again at each change of focus.
    EXPECT_TRUE(w->DateReloadBusy);
    EXPECT_TRUE(w->grdDaten->isHidden());

    // leaving a box loads nothing now (an attempt would show the load error again)
    enterAndLeave(w->txtBis, QString(), w->btnX);
    EXPECT_EQ(prompt.shown().size(), 1u);
    EXPECT_EQ(w->loads, loads);

    // a load by a date button frees the boxes again
    Transactions::TankListSqlSelect.clear();
    // The wrong condition is gone before this click, so the load succeeds and clears the flag. The
    // date button is not held back by it.
    w->btnBisExec->click();
    EXPECT_EQ(w->loads, ++loads);
    EXPECT_FALSE(w->DateReloadBusy);
    enterAndLeave(w->txtBis, QString(), w->btnX);
    EXPECT_EQ(w->loads, ++loads);
    w->close();
}

TEST_F(FuellingList, RightButtonDragMovesAColumn)
{
    // One drag from column to column. Moved tells whether the order may change; the cursor and the
    // drag flag have to be cleared in either case.
    struct DragCase {
        const char* name;
        bool onHeader;      // pressed and released over the header, else over the rows
        int from, to;       // columns; -1 the empty area right of the last column
        bool moved;
    };
    const std::vector<DragCase> cases{
        {"over the header", true, 2, 5, true},
        {"over the rows, to the left", false, 6, 1, true},
        {"press outside every column", true, -1, 3, false},
        {"release outside every column", false, 4, -1, false},
    };
    fuelling(today - 1 + 0.5, 1, "Diesel", 1000, 0);
    ScriptedPrompt prompt;
    for (const auto& c : cases) {
        auto w = open();
        w->resize(1200, 400);
        QHeaderView* header = w->grdDaten->horizontalHeader();
        // Narrow columns keep each one in view and leave an empty area on the right, which the
        // cases with -1 need.
        for (int i = 0; i < header->count(); ++i)
            header->resizeSection(i, 30);
        QApplication::processEvents();
        QWidget* target = c.onHeader ? header->viewport() : w->grdDaten->viewport();
        // Gives the middle of a column at its present place, 15 of 30 pixels in. For -1 the point
        // lies 40 pixels behind the end of the last column.
        const auto xOf = [&](int column) {
            return column < 0 ? header->length() + 40 : header->sectionViewportPosition(column) + 15;
        };
        // Read anew for each case, because closing the last window stored its changed order and
        // this one opened with it.
        const auto before = w->ColumnPositions();
        QTest::mousePress(target, Qt::RightButton, Qt::NoModifier, QPoint(xOf(c.from), 5));
        EXPECT_TRUE(w->ColumnDragActive) << c.name;
        QTest::mouseRelease(target, Qt::RightButton, Qt::NoModifier, QPoint(xOf(c.to), 5));
        EXPECT_FALSE(w->ColumnDragActive) << c.name;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.name;
        auto expected = before;
        if (c.moved) {
            // the dragged column takes the target's place; those between shift by one
            const int a = before[c.from], b = before[c.to];
            for (int i = 0; i < int(expected.size()); ++i) {
                if (i == c.from)
                    expected[i] = b;
                else if (a < b && expected[i] > a && expected[i] <= b)
                    --expected[i];
                else if (a > b && expected[i] >= b && expected[i] < a)
                    ++expected[i];
            }
        }
        EXPECT_EQ(w->ColumnPositions(), expected) << c.name;
        EXPECT_EQ(w->LeftColumn, header->logicalIndexAt(0)) << c.name;
        w->close();
    }
}

// A second right press before the release (the release went to another window) must not
// leave the column cursor behind; neither may a window closed in the middle of a drag.
TEST_F(FuellingList, TheColumnCursorNeverOutlivesItsDrag)
{
    fuelling(today - 1 + 0.5, 1, "Diesel", 1000, 0);
    ScriptedPrompt prompt;
    auto w = open();
    QWidget* target = w->grdDaten->horizontalHeader()->viewport();
    QTest::mousePress(target, Qt::RightButton, Qt::NoModifier, QPoint(15, 5));
    // Override cursors are stacked. If the second press put on another one, the single release
    // below would take off one and leave the other for the whole program.
    QTest::mousePress(target, Qt::RightButton, Qt::NoModifier, QPoint(15, 5));
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::SizeHorCursor);
    QTest::mouseRelease(target, Qt::RightButton, Qt::NoModifier, QPoint(15, 5));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // No release follows this press, so closing alone has to end the drag and take the cursor
    // away.
    QTest::mousePress(target, Qt::RightButton, Qt::NoModifier, QPoint(15, 5));
    w->close();
    EXPECT_FALSE(w->ColumnDragActive);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(FuellingList, PrintAndExportOpenWithTheListsButtonsDisabled)
{
    fuelling(today - 1 + 0.5, 1, "Diesel", 1000, 0);
    ScriptedPrompt prompt;
    // the print dialog sits above the fuelling list; the program's wiring plugs it in
    Transactions::OpenPrintDialog = &ShowListPrintDialog<frmTDruck>;
    auto w = open();
    Transactions::OpenFuellingExport = &ExportFuellingList;   // as the program's wiring does
    for (QPushButton* button : {w->btnDruck, w->btnDatei}) {
        bool disabledMeanwhile = false;
        // The dialogs are modal, so the state of the list's buttons is looked at from inside the
        // callback. After the click it would already be restored.
        ModalCloser closer([&](QWidget&) { disabledMeanwhile = !w->btnNeu->isEnabled() && !w->btnVonExec->isEnabled(); });
        button->click();
        EXPECT_TRUE(disabledMeanwhile);
        EXPECT_EQ(closer.titles(), QStringList({button == w->btnDruck ? "Quorvel 3-Druck" : "Quorvel 3-Export"}));
        EXPECT_TRUE(w->btnNeu->isEnabled());
    }
    // Both hooks are globals and would stay set for the tests that follow.
    Transactions::OpenFuellingExport = nullptr;
    Transactions::OpenPrintDialog = {};
    w->close();
}

TEST_F(FuellingList, DefaultPeriodFromTheStoredInterval)
{
    struct IntervalCase {
        QString stored;
        int days;
    };
    // a value that is no 16-bit whole number keeps the default
    const std::vector<IntervalCase> cases{{"7", 7}, {"", 30}, {"abc", 30}, {"70000", 30}, {"2.5", 30}, {"-3", -3}};
    ScriptedPrompt prompt;
    for (const auto& c : cases) {
        WriteIniValue("Quorvel", "FueldataInterval", c.stored);
        // The constructor alone reads the interval and sets the boxes and the date range. No load
        // is needed, so the window is not even shown.
        frmTankDaten w;
        EXPECT_EQ(w.IntervalDays, c.days) << c.stored.toStdString();
        EXPECT_EQ(w.txtVon->text(), FormatDateText(today - c.days)) << c.stored.toStdString();
        // The end is the day after today and excluded, so that today counts in full. With an
        // interval of 7 the range runs from today - 7 to just before today + 1.
        EXPECT_EQ(Transactions::TankListSqlDateRange,
                  QStringLiteral(" Datum >= %1 AND  Datum < %2").arg(qint64(today) - c.days).arg(qint64(today) + 1));
    }
}

TEST_F(FuellingList, DateButtonsSetTheBoxesAndReload)
{
    WriteIniValue("Quorvel", "FueldataInterval", "7");
    // The three days are chosen so that the count tells the range: 3 days ago lies within the
    // interval of 7, 20 days ago before it, and 2 days ahead after today.
    fuelling(today - 3 + 0.5, 1, "Diesel", 1000, 0);
    fuelling(today - 20 + 0.5, 1, "Diesel", 2000, 0);
    fuelling(today + 2 + 0.5, 1, "Diesel", 3000, 0);
    ScriptedPrompt prompt;
    auto w = open();
    ASSERT_EQ(w->lblRecords->text(), "1");

    // Without an end date the range is open, and the future fuelling joins the one of 3 days ago.
    // With the start emptied too, the date condition disappears and all three are shown.
    w->btnBisX->click();
    EXPECT_EQ(w->txtBis->text(), "");
    EXPECT_EQ(w->lblRecords->text(), "2");
    w->btnVonX->click();
    EXPECT_EQ(w->txtVon->text(), "");
    EXPECT_EQ(Transactions::TankListSqlDateRange, "");
    EXPECT_EQ(w->lblRecords->text(), "3");
    EXPECT_TRUE(w->btnVonX->isEnabled());
    EXPECT_TRUE(w->btnDelete->isEnabled());

    // the start button fills an empty end date with today first
    w->btnVonNow->click();
    EXPECT_EQ(w->txtBis->text(), FormatDateText(today));
    EXPECT_EQ(w->txtVon->text(), FormatDateText(today - 7));
    EXPECT_EQ(w->lblRecords->text(), "1");
    // and counts back from an end date that is there
    w->txtBis->setText(FormatDateText(today - 15));
    w->btnVonNow->click();
    EXPECT_EQ(w->txtVon->text(), FormatDateText(today - 22));
    EXPECT_EQ(w->lblRecords->text(), "1");
    w->btnBisNow->click();
    EXPECT_EQ(w->txtBis->text(), FormatDateText(today));
    EXPECT_EQ(w->lblRecords->text(), "2");
    w->close();
}

TEST_F(FuellingList, EnterDoubleClickAndDelStartTheirCommands)
{
    fuelling(today - 2 + 0.5, 0, "Diesel", 1000, 0, "Fremdtankung");
    const int second = fuelling(today - 1 + 0.5, 0, "Diesel", 2000, 0, "Fremdtankung");
    ScriptedPrompt prompt;
    auto w = open();
    {
        ModalCloser closer;
        QTest::keyClick(w->grdDaten, Qt::Key_Return);
        const QRect cell = w->grdDaten->visualRect(w->datDaten->index(1, 2));
        // A plain click comes first, as it does with a real mouse, and makes row 1 current before
        // the double click opens the editor.
        QTest::mouseClick(w->grdDaten->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(w->grdDaten->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QApplication::processEvents();
        EXPECT_EQ(closer.titles(), QStringList({"Quorvel 3-Bearbeiten", "Quorvel 3-Bearbeiten"}));
    }
    // the double click moved the current row; Del asks first
    ASSERT_EQ(w->datDaten->recordset().value("Nr").toInt(), second);
    // The first answer is No, and the count of 2 shows that nothing is deleted before the question
    // is answered.
    prompt.answer(Prompt::Answer::No, "Wirklich löschen?");
    QTest::keyClick(w->grdDaten, Qt::Key_Delete);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM Tankdaten").toInt(), 2);
    prompt.answer(Prompt::Answer::Yes, "Wirklich löschen?");
    QTest::keyClick(w->grdDaten, Qt::Key_Delete);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM Tankdaten").toInt(), 1);
    // The count alone would not tell which row went. The null field shows that it was the one made
    // current by the double click.
    EXPECT_TRUE(field(second, "Nr").isNull());
    EXPECT_EQ(w->lblRecords->text(), "1");
    EXPECT_EQ(prompt.pending(), 0u);
    w->close();
}

TEST_F(FuellingList, DelDeletesTheClickedRowAndTheHighlightGoesToTheOneBefore)
{
    // The highlight goes to the row before the deleted one. Row 0 has none before it, so the new
    // first row takes it.
    struct RowCase {
        int clicked;       // row of the list
        int highlighted;   // row highlighted afterwards (in the shorter list)
    };
    for (const RowCase c : {RowCase{0, 0}, RowCase{1, 0}, RowCase{2, 1}}) {
        // Each case starts from three fresh rows, as the case before has deleted one of its own.
        db.Execute("DELETE FROM Tankdaten");
        std::vector<int> nrs;
        for (int day = 3; day >= 1; --day)
            nrs.push_back(fuelling(today - day + 0.5, 0, "Diesel", 1000 * day, 0, "Fremdtankung"));
        ScriptedPrompt prompt;
        auto w = open();
        // the grid's current row follows the click; the highlight follows it
        const QRect cell = w->grdDaten->visualRect(w->datDaten->index(c.clicked, 3));
        QTest::mouseClick(w->grdDaten->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        // The highlight is posted by the click, and the key right after it could be swallowed or
        // meet the old row. The recordset is checked before anything is deleted.
        QApplication::processEvents();
        ASSERT_EQ(w->datDaten->recordset().value("Nr").toInt(), nrs[c.clicked]);
        prompt.answer(Prompt::Answer::Yes, "Wirklich löschen?");
        QTest::keyClick(w->grdDaten, Qt::Key_Delete);
        QApplication::processEvents();

        EXPECT_TRUE(field(nrs[c.clicked], "Nr").isNull()) << "row " << c.clicked;
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM Tankdaten").toInt(), 2) << "row " << c.clicked;
        // The same row is taken out of the expected list, so the index now counts in the shorter
        // list. For a click on row 2, index 1 is the middle fuelling.
        nrs.erase(nrs.begin() + c.clicked);
        EXPECT_EQ(w->datDaten->recordset().value("Nr").toInt(), nrs[c.highlighted]) << "row " << c.clicked;
        const auto selected = w->grdDaten->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1) << "row " << c.clicked;
        EXPECT_EQ(selected[0].row(), c.highlighted) << "row " << c.clicked;
        w->close();
    }
}

TEST_F(FuellingList, OpensFromTheMainWindowAtItsPlacementAndShowsItAgainWhenClosed)
{
    fuelling(today - 1 + 0.5, 1, "Diesel", 1000, 0);
    // The placement is stored in twips: 15000 by 6000 at 15 to the pixel gives the 1000 by 400
    // checked below.
    WriteIniValue(kSection, "Tankdaten", "1500 1500 15000 6000 0");
    ScriptedPrompt prompt;
    frmStart start;
    // Connects the main window's button with the list; the click below depends on it.
    RegisterFuellingList(start);
    start.show();
    start.btnTankdaten->click();

    // The main window creates the list itself, so it has to be looked up among the top-level
    // windows. QPointer turns null when the window is destroyed, which the last check uses.
    QPointer<frmTankDaten> list;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* l = qobject_cast<frmTankDaten*>(top); l && l->isVisible())
            list = l;
    ASSERT_TRUE(list);
    EXPECT_EQ(list->windowTitle(), "Quorvel 3-Tankdaten");
    EXPECT_EQ(list->size(), QSize(1000, 400));
    EXPECT_EQ(list->lblRecords->text(), "1");
    EXPECT_FALSE(start.isVisible());

    // Closing stores the layout even though nothing was changed: sort column 0 and a sequence that
    // is not empty.
    list->close();
    // the window goes at the next turn of the event loop, and hands the main window back
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(start.isVisible());
    EXPECT_EQ(ini("FueldataSortCol"), "0");
    EXPECT_FALSE(ini("FueldataColSequence").isEmpty());
    // Deferred deletions are named explicitly, since they are otherwise left to the running event
    // loop. This second round also takes what was posted during the first one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(list);
}
