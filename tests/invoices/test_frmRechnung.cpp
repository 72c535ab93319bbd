/*
 * Exercises the invoice run window against a small database of three addresses and four fuellings
 * set up before each test. The tests mostly drive it as a user would: change the period, the sort
 * field or the current address, then read the grid models, the SQL fragments and the buttons.
 * Printing is followed into Docdata.dat, and layouts, sort fields and selection values are
 * followed into the ini entries that closing writes and the next opening reads. Some state
 * outlives a window, namely the ini entries, the selection value lists and the replaceable file
 * writer, so tests that change the writer put it back.
 */
#include "invoice_fixture.h"
#include "platform/Calendar.h"
#include "shell/column_widths.h"
#include "invoices/document_data.h"
#include "invoices/frmRDruck.h"
#include "invoices/frmRechnung.h"
#include "invoices/invoice_fields.h"
#include "invoices/invoice_grid.h"
#include "invoices/invoices_state.h"
#include "reports/keyed_columns.h"
#include "shell/ini_access.h"
#include "support/ModalCloser.h"
#include "support/PanelCaptions.h"
#include "support/ScriptedPrompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <memory>

using namespace Invoices;

namespace {

const QString FP = QStringLiteral("FormParameters");

// The address numbers run against the alphabet (1 is Zander, 2 is Abel), so a list sorted by name
// cannot be mistaken for one sorted by number. Zander's two fuellings differ in Sorte, which gives
// two groups when the grid is grouped; Abel's single one gives one group.
class InvoiceRunTest : public InvoiceTest {
protected:
    void SetUp() override
    {
        InvoiceTest::SetUp();
        // Docdata.dat is looked for directly under this directory by docdata(), so the entry has
        // to point at the test's own folder before a window prints.
        WriteIniValue(Q, "RootDirectory", dir.path() + "/");
        // A day serial counts whole days, so today - 30 is the date thirty days back and can go
        // straight into FormatDateText.
        today = DaySerialFromDate(Calendar::Today());
        address(1, "Zander");
        address(2, "Abel");
        address(3, "Ohne");   // no fuelling in the period
        z1 = fuelling(1, today - 2, {{"Sorte", "Diesel"}, {"Menge", 1000}, {"Preis", 15.0}});
        z2 = fuelling(1, today - 1, {{"Sorte", "Super"}, {"Menge", 500}, {"Preis", 8.0}});
        a1 = fuelling(2, today - 1, {{"Sorte", "Diesel"}, {"Menge", 2000}, {"Preis", 30.0}});
        // Ninety days back lies outside the default period of thirty days, so address 3 appears
        // only once the date limits are cleared.
        fuelling(3, today - 90);
    }

    // The document window is replaced by a counter before the content is created, so a print in
    // these tests does not stop in a modal window. The callback holds this, so the returned window
    // must not outlive the test.
    std::unique_ptr<frmRechnung> open()
    {
        auto w = std::make_unique<frmRechnung>();
        w->OpenDocumentWindow = [this](QWidget*) { ++documentWindows; };
        w->CreateWindowContent();
        return w;
    }
    // Walks the column positions from left to right and translates each position to its key and
    // the key to its caption. The result therefore follows moved columns, and it includes the
    // hidden Nr column.
    static QStringList captionsInOrder(const frmRechnung& w, bool fuellings)
    {
        const InvoiceGridModel* m = fuellings ? w.fuellings() : w.addresses();
        const Reports::KeyedColumns* c = fuellings ? w.fuellingColumns() : w.addressColumns();
        QStringList h;
        for (int i = 0; i < m->columnCount(); ++i)
            h << m->headerText(c->ColumnKeyAt(i));
        return h;
    }
    // One entry per grid row: empty for a fuelling, "S" for a group sum and "G" for the grand
    // total. Zander's grouped fuellings read "", "S", "", "S", "G".
    static QStringList markers(const InvoiceGridModel& m)
    {
        QStringList t;
        for (int r = 0; r < m.rowCount(); ++r)
            t << m.marker(r);
        return t;
    }
    // Gives an empty array both for a file that cannot be opened and for an empty one, so a test
    // that needs to know a file was written checks for content.
    QByteArray docdata() const
    {
        QFile f(dir.path() + "/Docdata.dat");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    double today = 0;
    qint64 z1 = 0, z2 = 0, a1 = 0;
    int documentWindows = 0;
};

TEST_F(InvoiceRunTest, OpeningListsTheAddressesAndTheFirstOnesFuellings)
{
    auto w = open();
    EXPECT_EQ(w->windowTitle(), "Quorvel 3-Rechnungen");
    EXPECT_EQ(w->txtBis->text(), FormatDateText(today));
    EXPECT_EQ(w->txtVon->text(), FormatDateText(today - 30));
    EXPECT_EQ(w->btnDateInc->text(), "E");
    EXPECT_EQ(w->PSortField, "Name");
    EXPECT_EQ(w->TSortField, "Sorte");
    EXPECT_EQ(w->lstPSortierung->currentText(), "Name");
    // Nr and FPtr are not offered as sort fields; findText returns -1 for a missing entry.
    EXPECT_EQ(w->lstPSortierung->findText("Nr"), -1);
    EXPECT_EQ(w->lstTSortierung->findText("FPtr"), -1);
    EXPECT_EQ(w->SqlSortOrder, " ORDER BY Personal.Name");
    EXPECT_EQ(w->SqlTankSortOrder, " ORDER BY Tankdaten.Sorte");
    EXPECT_FALSE(w->chkGliederung->isChecked());
    EXPECT_FALSE(w->SetupRunning);

    // Abel before Zander; "Ohne" has no fuelling in the period
    ASSERT_EQ(w->addresses()->rowCount(), 2);
    EXPECT_EQ(w->addresses()->nrText(0), "2");
    EXPECT_EQ(w->addresses()->nrText(1), "1");
    EXPECT_EQ(w->LoadedPRow, 0);
    // Abel has one fuelling, so the grid shows that row and the total. Without grouping there is
    // no "S" row.
    EXPECT_EQ(markers(*w->fuellings()), QStringList({"", "G"}));
    EXPECT_EQ(w->fuellings()->nrText(0), QString::number(a1));
    EXPECT_FALSE(w->grdPersonal->isHidden());
    EXPECT_FALSE(w->grdTankdaten->isHidden());
    EXPECT_TRUE(w->btnDruck->isEnabled());
    EXPECT_TRUE(w->grdPersonal->isEnabled());
    // the Nr column is the last and hidden in both grids
    EXPECT_EQ(captionsInOrder(*w, false).last(), "Nr");
    EXPECT_TRUE(w->grdPersonal->horizontalHeader()->isSectionHidden(w->addresses()->nrColumn()));
    EXPECT_TRUE(w->grdTankdaten->horizontalHeader()->isSectionHidden(w->fuellings()->nrColumn()));
    EXPECT_EQ(PersonalRowFieldNames.first(), "Anrede");
    EXPECT_FALSE(InvoiceTankFieldNames.contains("FPtr"));
}

// "&Druck" opens the document window as this run's print: named so while it is shown, modal
// over the run window.
TEST_F(InvoiceRunTest, TheDocumentWindowOpensAsTheRunsPrint)
{
    // Built without open(), because the counter installed there would keep the real document
    // window from appearing.
    auto w = std::make_unique<frmRechnung>();
    w->CreateWindowContent();
    // The closer must exist before the click, since the modal window comes and goes while click()
    // is still running.
    ModalCloser closer([](QWidget& modal) {
        EXPECT_NE(qobject_cast<frmRDruck*>(&modal), nullptr);
        EXPECT_TRUE(modal.isVisible());
    });
    w->btnDruck->click();
    EXPECT_EQ(closer.titles(), QStringList{"Quorvel 3-Druck"});
}

// The fuellings are read again only when the current address row really changes. The extra
// fuelling booked for Abel is the probe: it stays unseen while row 0 remains current and appears
// after going to row 1 and back.
TEST_F(InvoiceRunTest, TheRowChangeLoadsAnotherAddressOnly)
{
    auto w = open();
    // a fuelling booked meanwhile shows only when the fuellings are read again
    fuelling(2, today, {{"Sorte", "Diesel"}});
    w->grdPersonal_RowColChange();
    // recordCount leaves out the total row: it is 1 here although the grid has two rows.
    EXPECT_EQ(w->fuellings()->recordCount(), 1);

    w->grdPersonal->setCurrentIndex(w->addresses()->index(1, 1));
    EXPECT_EQ(w->LoadedPRow, 1);
    EXPECT_EQ(w->fuellings()->nrText(0), QString::number(z1));
    EXPECT_EQ(w->fuellings()->recordCount(), 2);
    w->grdPersonal->setCurrentIndex(w->addresses()->index(0, 1));
    EXPECT_EQ(w->fuellings()->recordCount(), 2);
}

// Grouping adds a sum row after each run of equal values in the sort field, and "Nur Summen" then
// hides the fuelling rows without removing them from the model. Hence the checks on isRowHidden
// rather than on the markers.
TEST_F(InvoiceRunTest, GliederungAndNurSummen)
{
    auto w = open();
    w->grdPersonal->setCurrentIndex(w->addresses()->index(1, 1));
    EXPECT_EQ(markers(*w->fuellings()), QStringList({"", "", "G"}));

    w->chkGliederung->setChecked(true);
    // setChecked does not emit clicked, so the handler is called by hand after the tick is set.
    // The same holds for the other boxes and for setCurrentIndex on the list.
    w->chkGliederung_Click();
    EXPECT_EQ(markers(*w->fuellings()), QStringList({"", "S", "", "S", "G"}));

    w->chkSummen->setChecked(true);
    w->chkSummen_Click();
    // With rows "", "S", "", "S", "G" the fuellings are rows 0 and 2; the group sum in row 1 and
    // the total in row 4 stay visible.
    EXPECT_TRUE(w->grdTankdaten->isRowHidden(0));
    EXPECT_FALSE(w->grdTankdaten->isRowHidden(1));
    EXPECT_TRUE(w->grdTankdaten->isRowHidden(2));
    EXPECT_FALSE(w->grdTankdaten->isRowHidden(4));

    // another address: all rows again, the box unticked
    w->grdPersonal->setCurrentIndex(w->addresses()->index(0, 1));
    EXPECT_FALSE(w->chkSummen->isChecked());
    EXPECT_FALSE(w->grdTankdaten->isRowHidden(0));

    // the grouping field chosen in the list
    w->lstTSortierung->setCurrentIndex(w->lstTSortierung->findText("KM-Stand"));
    w->lstTSortierung_Click();
    // The hyphen in KM-Stand makes the brackets necessary, as SQL would otherwise read it as a
    // subtraction.
    EXPECT_EQ(w->SqlTankSortOrder, " ORDER BY Tankdaten.[KM-Stand]");
    EXPECT_EQ(w->TSortField, "KM-Stand");
    EXPECT_EQ(markers(*w->fuellings()), QStringList({"", "S", "G"}));

    w->close();
    // RSums keeps the tick of chkGliederung, not of chkSummen: the latter was already cleared by
    // the address change, yet "1" is stored.
    EXPECT_EQ(ReadIniValue(Q, "RSums", ""), "1");
    EXPECT_EQ(ReadIniValue(Q, "RTSortOrder", ""), "KM-Stand");
}

// The caption of btnDateInc tells whether the end day counts: "E" includes it, "A" leaves it out.
// With "A" and an end of today - 1, only the fuelling of today - 2 is left, which is Zander's.
TEST_F(InvoiceRunTest, PeriodButtons)
{
    auto w = open();
    w->btnDateInc_Click();
    EXPECT_EQ(w->btnDateInc->text(), "A");
    w->txtBis->setText(FormatDateText(today - 1));
    w->btnVonExec_Click();
    // the end day left out: only Zander's fuelling of the day before
    ASSERT_EQ(w->addresses()->rowCount(), 1);
    EXPECT_EQ(w->addresses()->nrText(0), "1");

    w->btnVonX_Click();
    w->btnBisX_Click();
    // With both limits cleared there is no date condition at all, so address 3 with its old
    // fuelling joins the list.
    EXPECT_EQ(w->SqlDateRange, "");
    EXPECT_EQ(w->addresses()->rowCount(), 3);

    w->btnVonNow_Click();
    EXPECT_EQ(w->txtBis->text(), FormatDateText(today));
    EXPECT_EQ(w->txtVon->text(), FormatDateText(today - 30));
    EXPECT_EQ(w->addresses()->rowCount(), 2);

    // no address at all: both grids hidden, the buttons back
    w->txtVon->setText(FormatDateText(today + 5));
    w->btnVonExec_Click();
    EXPECT_EQ(w->addresses()->rowCount(), 0);
    EXPECT_TRUE(w->grdPersonal->isHidden());
    EXPECT_TRUE(w->grdTankdaten->isHidden());
    EXPECT_TRUE(w->btnDruck->isEnabled());
    w->btnDruck_Click();
    EXPECT_EQ(docdata(), "00000000Sorte\r\n" + FormatDateText(today + 5).toLatin1() + "\r\n"
                             + FormatDateText(today).toLatin1() + "\r\n");
    EXPECT_EQ(documentWindows, 1);
}

// The print goes through the address rows in grid order and loads the fuellings of each. The file
// has a line of flags and sort field, the two dates, then an "A" line per address followed by "F"
// lines with its fuelling numbers. Abel comes first, so A2 precedes A1.
TEST_F(InvoiceRunTest, DruckWritesEveryAddressWithItsFuellings)
{
    auto w = open();
    w->chkGliederung->setChecked(true);
    w->chkGliederung_Click();
    w->chkSummen->setChecked(true);
    w->chkSummen_Click();
    w->btnDruck_Click();
    const QByteArray period = FormatDateText(today - 30).toLatin1() + "\r\n" + FormatDateText(today).toLatin1() + "\r\n";
    // sum rows left out, rows hidden by "Nur Summen" written
    EXPECT_EQ(docdata(), "11000000Sorte\r\n" + period + "A2\r\nF" + QByteArray::number(a1) + "\r\nA1\r\nF"
                             + QByteArray::number(z1) + "\r\nF" + QByteArray::number(z2) + "\r\n");
    EXPECT_EQ(documentWindows, 1);
    // the last address stays current, "Nur Summen" unticked by its load
    EXPECT_EQ(w->LoadedPRow, 1);
    EXPECT_FALSE(w->chkSummen->isChecked());
    EXPECT_TRUE(w->btnDruck->isEnabled());
    EXPECT_FALSE(w->HandOverRunning());
}

// A failed write must leave an earlier Docdata.dat as it was, so the existing file may not be
// emptied before the new data has been written successfully. The user gets a message, no document
// window opens and the buttons come back.
TEST_F(InvoiceRunTest, AFileThatCannotBeWrittenOpensNoDocumentWindow)
{
    QFile old(dir.path() + "/Docdata.dat");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("alt");
    old.close();
    auto w = open();
    // The writer is replaced for the whole process, not for this window, so the previous one is
    // kept and put back after the print.
    const DocumentFileWriter previous = SetDocumentFileWriter([](QIODevice&, const QByteArray&) { return false; });
    {
        ScriptedPrompt prompt;
        prompt.ok("Fehler beim Erzeugen der Dokumentdaten. Code: ");
        w->btnDruck_Click();
    }
    SetDocumentFileWriter(previous);
    EXPECT_EQ(documentWindows, 0);
    EXPECT_EQ(docdata(), "alt");
    EXPECT_TRUE(w->btnDruck->isEnabled());
}

// The replaced writer runs in the middle of the hand-over, which makes it the place to simulate
// user actions that arrive meanwhile. The close is refused but remembered, and takes effect after
// the file is complete.
TEST_F(InvoiceRunTest, ACloseDuringTheHandOverWaitsForItsEnd)
{
    auto w = open();
    w->show();
    bool closedMeanwhile = false;
    int refused = 0;
    // The lambda refers to local variables of this test, so it must be taken out again before they
    // go out of scope.
    const DocumentFileWriter previous = SetDocumentFileWriter([&](QIODevice& file, const QByteArray& data) {
        // the user closes the window and clicks "Druck" again while the file is written
        refused += w->close() ? 0 : 1;
        // A second print must not start inside the first. If it did, this writer would be entered
        // again and refused would go beyond 1.
        w->btnDruck_Click();
        closedMeanwhile = !w->isVisible();
        return file.write(data) == data.size();
    });
    w->btnDruck_Click();
    SetDocumentFileWriter(previous);
    EXPECT_EQ(refused, 1);
    EXPECT_FALSE(closedMeanwhile);
    // the document window does not open for a window that is closing
    EXPECT_EQ(documentWindows, 0);
    EXPECT_FALSE(docdata().isEmpty());
    // The postponed close may arrive through the event loop, so pending events are handled before
    // visibility and the stored sort field are checked.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(ReadIniValue(Q, "RPSortOrder", ""), "Name");
}

// Stored column orders are lists of keys and stored widths are lists closed by "#". The test
// follows them from the ini entries through the first load, a column moved by the user, an address
// change and the reset, to what closing writes back.
TEST_F(InvoiceRunTest, StoredLayoutsAndTheirDecisions)
{
    // address grid: Name first; the Nr column's key first in the stored order stays last
    const int fields = int(OfferedAddressFields(db.tableDef("Personal").fieldNames()).size());
    // Key 0 is the narrow marker column, 3 is Name and fields + 1 is Nr. Columns not named in the
    // list follow after those named, so Anrede comes next, while Nr goes to the end wherever it is
    // listed.
    WriteIniValue(FP, "RPColSequence", QString("0 3 %1 ").arg(fields + 1));
    WriteIniValue(FP, "RPColWidths_1", "30000 2 #");
    // fuelling grid: Sorte (key 4) first, read at the first load only
    WriteIniValue(FP, "RTColSequence", "0 4 1 ");
    WriteIniValue(FP, "RTColWidths_1", "1111 #");
    auto w = open();
    QStringList p = captionsInOrder(*w, false);
    EXPECT_EQ(p.mid(0, 3), QStringList({"", "Name", "Anrede"}));
    EXPECT_EQ(p.last(), "Nr");
    // Widths are held between 5 and 20000: the stored 30000 comes down to 20000 and the stored 2
    // goes up to 5. The list starts at position 1; position 0 keeps its 200.
    EXPECT_EQ(w->addressColumns()->ColumnWidthAt(1), 20000);
    EXPECT_EQ(w->addressColumns()->ColumnWidthAt(2), 5);
    EXPECT_EQ(w->addressColumns()->ColumnWidthAt(0), 200);
    EXPECT_EQ(captionsInOrder(*w, true).mid(0, 3), QStringList({"", "Sorte", "Datum"}));
    EXPECT_EQ(w->fuellingColumns()->ColumnWidthAt(1), 1111);
    EXPECT_FALSE(w->FirstTLoad);

    // the user's order lasts over address changes; the stored one is not read again
    WriteIniValue(FP, "RTColSequence", "0 2 ");
    QHeaderView* h = w->grdTankdaten->horizontalHeader();
    h->moveSection(3, 1);
    const QStringList userOrder = captionsInOrder(*w, true);
    w->grdPersonal->setCurrentIndex(w->addresses()->index(1, 1));
    EXPECT_EQ(w->fuellings()->recordCount(), 2);
    EXPECT_EQ(captionsInOrder(*w, true), userOrder);
    EXPECT_EQ(captionsInOrder(*w, true).last(), "Nr");

    // the layout reset asks first
    {
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Yes, "Tabelleneinstellungen rücksetzen?");
        w->btnSpaltenbreiten_Click();
    }
    EXPECT_EQ(captionsInOrder(*w, false).mid(0, 3), QStringList({"", "Anrede", "Vorname"}));
    // the design widths, grown with the grid's font
    const auto scaled = [](int twips, const QWidget& grid) { return ColumnWidths::ScaledDefault(twips, grid.font()); };
    EXPECT_EQ(w->addressColumns()->ColumnWidthAt(1), scaled(710, *w->grdPersonal));
    EXPECT_EQ(w->fuellingColumns()->ColumnWidthAt(1), scaled(1800, *w->grdTankdaten));
    // The widths are written from position 1 on, each followed by a space, so the expected text
    // starts with the widths of Anrede, Vorname and Name.
    const QString firstWidths = QStringLiteral("%1 %2 %3 ").arg(scaled(710, *w->grdPersonal))
                                    .arg(scaled(820, *w->grdPersonal)).arg(scaled(1000, *w->grdPersonal));

    w->close();
    EXPECT_TRUE(ReadIniValue(FP, "RPColSequence", "").startsWith("0 1 2 3 "));
    EXPECT_TRUE(ReadIniValue(FP, "RPColWidths_1", "").startsWith(firstWidths)) << ReadIniValue(FP, "RPColWidths_1", "").toStdString();
    EXPECT_TRUE(ReadIniValue(FP, "RPColWidths_1", "").endsWith("#"));
    EXPECT_FALSE(ReadIniValue(FP, "RTColSequence", "").isEmpty());
    EXPECT_FALSE(ReadIniValue(FP, "Rechnung", "").isEmpty());
}

// Closing and reopening must keep the selection values but not apply them. An unknown sort field
// is tolerated: the list shows no entry, the query has no order, and the stored name is written
// back unchanged. An unusable RSums counts as unticked and is stored as "0".
TEST_F(InvoiceRunTest, ClosingWritesSortFieldsAndSelectionValues)
{
    WriteIniValue(Q, "RPSortOrder", "Gibtsnicht");
    WriteIniValue(Q, "RSums", "x");
    {
        auto w = open();
        // a stored sort field that is not offered: no entry, no order
        EXPECT_EQ(w->lstPSortierung->currentIndex(), -1);
        EXPECT_EQ(w->SqlSortOrder, "");
        EXPECT_EQ(w->addresses()->rowCount(), 2);
        EXPECT_FALSE(w->chkGliederung->isChecked());
        PFieldValues[3] = "  M*  ";
        FFieldValues[50] = "Diesel";
        w->close();
    }
    EXPECT_EQ(ReadIniValue(Q, "RPSortOrder", ""), "Gibtsnicht");
    EXPECT_EQ(ReadIniValue(Q, "RSums", ""), "0");
    EXPECT_TRUE(ReadIniValue(Q, "PFieldSettings_1", "").startsWith("-"));
    // The value lists live outside the window and would still hold the old entries, so they are
    // emptied to prove that the second opening reads them from the ini file.
    PFieldValues = QStringList(101);
    FFieldValues = QStringList(101);
    PFieldValues[70] = "bleibt";
    auto w = open();
    EXPECT_EQ(PFieldValues[3], "M*");
    EXPECT_EQ(FFieldValues[50], "Diesel");
    // Entry 70 was set after the values were stored, and opening leaves it alone: loading fills in
    // stored values without clearing the rest of the list.
    EXPECT_EQ(PFieldValues[70], "bleibt");
    // the window opens without a selection in force
    EXPECT_EQ(w->SqlSelect, "");
    EXPECT_EQ(w->SqlTankSelect, "");
}

// A condition that makes a query fail is dropped after the message, otherwise every later load
// would fail in the same way. The address load keeps its order by name, whereas the fuelling load
// falls back to Datum.
TEST_F(InvoiceRunTest, FailedLoadsDropTheirConditions)
{
    auto w = open();
    w->SqlSelect = " Personal.[Gibtsnicht] = 1";
    {
        ScriptedPrompt prompt;
        prompt.ok("Fehler beim Laden der Tabelle, Code: ");
        w->btnVonExec_Click();
    }
    EXPECT_EQ(w->SqlSelect, "");
    EXPECT_EQ(w->SqlSortOrder, " ORDER BY Personal.Name");
    EXPECT_EQ(w->PSortField, "Name");

    w->btnVonExec_Click();
    ASSERT_EQ(w->addresses()->rowCount(), 2);
    // Set only after the successful reload, so that the address list is intact and the error comes
    // from the fuelling query alone.
    w->SqlTankSelect = "Tankdaten.[Gibtsnicht] = 1";
    {
        ScriptedPrompt prompt;
        prompt.ok("Fehler beim Laden der Tankdatentabelle, Code: ");
        w->grdPersonal->setCurrentIndex(w->addresses()->index(1, 1));
    }
    EXPECT_EQ(w->SqlTankSelect, "");
    EXPECT_EQ(w->SqlTankSortOrder, " ORDER BY Tankdaten.Datum");
    EXPECT_TRUE(w->grdTankdaten->isHidden());
    // The failure must not leave the window locked: the address grid and the print button are
    // usable again, and only the fuelling grid stays hidden.
    EXPECT_TRUE(w->grdPersonal->isEnabled());
    EXPECT_TRUE(w->btnDruck->isEnabled());
}

TEST_F(InvoiceRunTest, TheSplitterStaysBetweenATenthAndNineTenths)
{
    auto w = open();
    w->resize(800, 600);
    w->show();
    EXPECT_EQ(w->SplitRatio, 0.5);
    const int h = w->pnlBack->height();
    // At a ratio of 0.5 the gap between the panels lies at half the height, so the press takes
    // hold of the splitter.
    QTest::mousePress(w->pnlBack, Qt::LeftButton, {}, QPoint(10, h / 2));
    // Built by hand so that the move carries the held left button and a position above the panel;
    // the ratio stops at 0.1 instead of going below zero.
    QMouseEvent up(QEvent::MouseMove, QPointF(10, -50), QPointF(10, -50), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(w->pnlBack, &up);
    EXPECT_DOUBLE_EQ(w->SplitRatio, 0.1);
    QMouseEvent down(QEvent::MouseMove, QPointF(10, h + 50), QPointF(10, h + 50), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(w->pnlBack, &down);
    EXPECT_DOUBLE_EQ(w->SplitRatio, 0.9);
    EXPECT_GT(w->pnlTop->height(), w->pnlBottom->height());
    QTest::mouseRelease(w->pnlBack, Qt::LeftButton, {}, QPoint(10, h));
    // After the release, a move to the middle without a button must not drag: the ratio stays 0.9
    // instead of returning to about 0.5.
    QMouseEvent free(QEvent::MouseMove, QPointF(10, h / 2), QPointF(10, h / 2), Qt::NoButton, Qt::NoButton, {});
    QCoreApplication::sendEvent(w->pnlBack, &free);
    EXPECT_DOUBLE_EQ(w->SplitRatio, 0.9);
    w->close();
}

} // namespace

// The tool panel: the sort labels stand clear of the date rows' "X" and right before their
// lists, whatever the font makes of their width.
TEST_F(InvoiceRunTest, SortLabelsKeepClearOfTheDateButtons)
{
    auto w = open();
    w->show();
    ExpectCaptionClear(w->pnlButtons, "Sortierung Adressen", w->btnVonX, w->lstPSortierung, w->btnSelekt);
    ExpectCaptionClear(w->pnlButtons, "Gliederung Tankdaten", w->btnBisX, w->lstTSortierung, w->btnSelekt);
}

// The red "X" of an active selection is red only while it can be clicked: disabled during a
// load or a dialog it takes the grey of every disabled button.
TEST_F(InvoiceRunTest, TheSelectionsRedXIsGreyWhileDisabled)
{
    auto w = open();
    w->SqlSelect = " Personal.Name LIKE 'Z*' ";
    // The click clears the start date and loads again; that load is what turns btnX red for the
    // selection set above.
    w->btnVonX->click();   // a load with the selection
    w->DisableButtons();
    EXPECT_FALSE(w->btnX->isEnabled());
    const QPalette p = w->btnX->palette();
    // The red belongs to the active and inactive colour groups, so it also holds while the window
    // lacks the focus. A colour set for all groups would show on the disabled button too.
    EXPECT_EQ(p.color(QPalette::Active, QPalette::ButtonText), QColor(255, 0, 0));
    EXPECT_EQ(p.color(QPalette::Inactive, QPalette::ButtonText), QColor(255, 0, 0));
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::ButtonText), w->btnQuit->palette().color(QPalette::Disabled, QPalette::ButtonText));
    EXPECT_NE(p.color(QPalette::Disabled, QPalette::ButtonText), QColor(255, 0, 0));
}
