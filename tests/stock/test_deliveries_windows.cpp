// The delivery list with its dialog and statistics, opened from the tank list.
#include "platform/Calendar.h"
#include "platform/Twips.h"
#include "support/DefaultWidths.h"
#include "shell/ini_access.h"
#include "shell/mouse_wheel.h"
#include "shell/row_handover.h"
#include "stock/delivery_store.h"
#include "stock/frmIEdit.h"
#include "stock/frmLStatistik.h"
#include "stock/frmLager.h"
#include "stock/frmLieferungen.h"
#include "stock/stock_state.h"
#include "support/ModalCloser.h"
#include "support/Screenshot.h"
#include "support/ScriptedPrompt.h"
#include "support/Screenshot.h"
#include "support/TestDatabase.h"
#include "support/VisibleText.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>

namespace {
// The ini section in which the windows keep their layout; the tests read and write the keys of the
// delivery list there.
const QString kSection = QStringLiteral("FormParameters");
}

// Fixture for the delivery windows. open() builds the tank list, puts it on a tank and opens the
// delivery list from it; openDialog() then repeats the steps by which that list opens its dialog,
// but without blocking, so a test can fill the boxes and call Weiter(). The windows pass the
// query, the sort order and the handed-over row through static variables, and a save is expected
// to show in both lists and in the database.
class DeliveryWindows : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // The logged-in user is a global shared with other tests, so it is put back in TearDown().
        savedUser_ = Shell::LoggedInUser;
        Shell::LoggedInUser = QStringLiteral("Kovra");
        addGrade(1, QStringLiteral("Diesel"));
        addGrade(2, QStringLiteral("Super"));
        addGrade(3, QStringLiteral("Heizöl"));   // no tank stores it
        addTank(1, QStringLiteral("Ost"), 1, 10000, {{"Wert", 120}, {"EK-Preis", 1.2}});
        addTank(2, QStringLiteral("West"), 1, 0);
        addTank(3, QStringLiteral("Süd"), 2, 500);
        // The dates are consecutive day numbers, 46023 being 01.01.2026, so the default order by
        // date is first, middle, last. The tests rely on that and on the third row having no
        // price.
        first = insert(QStringLiteral("Lieferungen"), {{"Firma", "Brenn & Co"}, {"Ort", "L'Aquila"}, {"Sorte", "Diesel"},
                                                       {"Menge", 5000}, {"Preis", 1.5}, {"Datum", 46023}});
        middle = insert(QStringLiteral("Lieferungen"),
                        {{"Firma", "Anker"}, {"Sorte", "Super"}, {"Menge", 100}, {"Preis", 2}, {"Datum", 46024}});
        last = insert(QStringLiteral("Lieferungen"), {{"Firma", "Brennwerk"}, {"Sorte", "Diesel"}, {"Menge", 20}, {"Datum", 46025}});
    }
    void TearDown() override
    {
        // The windows go in the reverse order of their creation: the dialog refers to the delivery
        // list, and closing that list brings back the tank list, which therefore has to exist
        // still.
        dialog.reset();
        // A test may have closed the list itself. The QPointer is null once the window is
        // destroyed, so a list that is gone is not closed again.
        if (deliveries)
            deliveries->close();
        if (tanks)
            UnhookMouseWheel(tanks.get());
        tanks.reset();
        Shell::MouseWheelEnabled = false;
        Shell::WheelHookActive = false;
        Shell::LoggedInUser = savedUser_;
        DatabaseTest::TearDown();
    }

    // The tank list on tank `tank` and the delivery list opened from it.
    frmLieferungen& open(qint64 tank = 1)
    {
        tanks = std::make_unique<frmLager>();
        tanks->show();
        // The argument false asks for the full tank list; the reorder list is built with true.
        tanks->CreateWindowContent(false);
        jet::Recordset& rs = tanks->datDaten->recordset();
        // EXPECT and not ASSERT, since ASSERT returns without a value and this function has to
        // return a reference.
        EXPECT_TRUE(rs.FindFirst([tank](const jet::Recordset& r) { return r.value(QStringLiteral("Lager.Nr")).toLongLong() == tank; }));
        // Brings the grid to the row the recordset was just moved to. OpenDeliveryList() then
        // takes the tank and its grade from that row.
        tanks->HiliteGrid();
        deliveries = OpenDeliveryList(*tanks);
        return *deliveries;
    }
    // The dialog as the list opens it, shown without blocking.
    frmIEdit& openDialog(const QString& mode)
    {
        // Replaces the dialog of an earlier call, so a reference to the old one is no longer valid
        // afterwards.
        dialog = std::make_unique<frmIEdit>(*deliveries, deliveries.data());
        // A selection is not tied to a tank, so tank and grade are passed on only for a new or an
        // edited delivery.
        if (mode != QLatin1String("S")) {
            dialog->LagerPtr = deliveries->LagerPtr;
            dialog->SortPtr = deliveries->SortPtr;
        }
        dialog->Mode = mode;
        dialog->SetModeCaption();
        dialog->ApplyModeVisibility();
        // The row goes through the static lists, so it has to be handed over before
        // SetTextFields() fills the boxes.
        deliveries->HandOverRow(mode, Shell::RowFieldNames, Shell::RowFieldValues);
        dialog->SetTextFields();
        dialog->BeforeShow();
        dialog->show();
        return *dialog;
    }
    void selectDelivery(qint64 nr)
    {
        jet::Recordset& rs = deliveries->datDaten->recordset();
        // Possible with ASSERT because the function returns void. It leaves just this helper,
        // though; the calling test goes on.
        ASSERT_TRUE(rs.FindFirst([nr](const jet::Recordset& r) { return r.value(QStringLiteral("Nr")).toLongLong() == nr; }));
        deliveries->HiliteGrid();
    }
    qint64 currentNr() const { return deliveries->datDaten->recordset().value(QStringLiteral("Nr")).toLongLong(); }
    QStringList shownFirms() const
    {
        QStringList out;
        // Reads the Firma column, index 1, from the model the grid shows, so the result reflects
        // the order on the screen.
        for (int r = 0; r < deliveries->datDaten->rowCount(); ++r)
            out << deliveries->datDaten->index(r, 1).data().toString();
        return out;
    }
    static qint64 stock(int tank)
    {
        return scalar(QStringLiteral("SELECT Menge FROM Lager WHERE Nr = ?"), {tank}).toLongLong();
    }
    // findText() returns -1 for a text that is not in the list, which clears the choice. A
    // misspelt grade therefore acts like no grade.
    static void choose(QComboBox* combo, const QString& text) { combo->setCurrentIndex(combo->findText(text)); }

    std::unique_ptr<frmLager> tanks;
    // A QPointer because the window is not owned here; it turns null by itself when the window is
    // destroyed.
    QPointer<frmLieferungen> deliveries;
    std::unique_ptr<frmIEdit> dialog;
    qint64 first = 0, middle = 0, last = 0;

private:
    QString savedUser_;
};

TEST_F(DeliveryWindows, OpensFromTheTankListInPlaceOfItAndBringsItBack)
{
    // Set before open(), so that the tank list takes the wheel when it is built; the check after
    // it shows that the delivery list does not take it over.
    Shell::MouseWheelEnabled = true;
    Shell::WheelHookActive = false;
    frmLieferungen& w = open(1);
    EXPECT_EQ(MouseWheelWindow(), tanks.get());   // the tank list keeps the wheel
    EXPECT_EQ(w.windowTitle(), "Quorvel 3-Lieferungen");
    EXPECT_EQ(w.LagerPtr, 1);
    EXPECT_EQ(w.SortPtr, 1);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(tanks->isVisible());
    // The button is locked while the delivery list is open, so a second list cannot be opened from
    // it.
    EXPECT_FALSE(tanks->btnLieferungen->isEnabled());
    EXPECT_EQ(w.lblRecords->text(), "3");
    EXPECT_EQ(w.datDaten->columnCount(), 14);
    // by date; the price with three decimals, an empty price stays empty, quantities as stored
    EXPECT_EQ(shownFirms(), (QStringList{"Brenn & Co", "Anker", "Brennwerk"}));
    // Column 10 is the price and column 13 the quantity. The third row has no price and must show
    // an empty cell, not "0,000".
    EXPECT_EQ(w.datDaten->index(0, 10).data().toString(), "1,500");
    EXPECT_EQ(w.datDaten->index(2, 10).data().toString(), "");
    EXPECT_EQ(w.datDaten->index(0, 13).data().toString(), "5000");
    EXPECT_TRUE(w.datDaten->index(0, 13).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    EXPECT_EQ(w.btnStatistik->toolTip(), "Einträge drucken");
    w.DisableButtons();
    // The statistics button is left out when the buttons are locked, unlike the print button.
    EXPECT_TRUE(w.btnStatistik->isEnabled());
    EXPECT_FALSE(w.btnDruck->isEnabled());
    w.EnableButtons();

    w.close();
    EXPECT_TRUE(tanks->isVisible());
    EXPECT_TRUE(tanks->btnLieferungen->isEnabled());
    EXPECT_EQ(MouseWheelWindow(), tanks.get());
    // Closing the list writes its position, sort column and column order. The order is one number
    // for each of the 14 columns, here still unmoved.
    EXPECT_FALSE(ReadIniValue(kSection, QStringLiteral("Lieferungen"), QString()).isEmpty());
    EXPECT_EQ(ReadIniValue(kSection, QStringLiteral("SupplySortCol"), QString()), "0");
    EXPECT_EQ(ReadIniValue(kSection, QStringLiteral("SupplyColSequence"), QString()), "0 1 2 3 4 5 6 7 8 9 10 11 12 13");
}

TEST_F(DeliveryWindows, AnEmptyTankListOpensTheListForNoTank)
{
    // Without a row there is no tank to pass on, so both numbers become -1 instead of values from
    // a row that does not exist.
    exec(QStringLiteral("DELETE FROM Lager"));
    tanks = std::make_unique<frmLager>();
    tanks->CreateWindowContent(false);
    deliveries = OpenDeliveryList(*tanks);
    EXPECT_EQ(deliveries->LagerPtr, -1);
    EXPECT_EQ(deliveries->SortPtr, -1);
    EXPECT_EQ(deliveries->lblRecords->text(), "3");   // every delivery, whatever the tank
}

// Choosing the same column again turns the direction round, and the date as second key turns with
// it. Another column starts ascending.
TEST_F(DeliveryWindows, SortsByAColumnThenTheDateAndToggles)
{
    frmLieferungen& w = open();
    w.SortGrid(1);
    EXPECT_EQ(Stock::DeliveryListSortOrder, " ORDER BY Firma, Datum ");
    EXPECT_EQ(shownFirms(), (QStringList{"Anker", "Brenn & Co", "Brennwerk"}));
    w.SortGrid(1);
    EXPECT_EQ(Stock::DeliveryListSortOrder, " ORDER BY Firma DESC, Datum DESC ");
    EXPECT_EQ(shownFirms(), (QStringList{"Brennwerk", "Brenn & Co", "Anker"}));
    w.SortGrid(1);
    EXPECT_EQ(Stock::DeliveryListSortOrder, " ORDER BY Firma, Datum ");
    w.SortGrid(12);
    // Column 12 is the date itself. The second key is added regardless, which names Datum twice
    // and does not change the order.
    EXPECT_EQ(Stock::DeliveryListSortOrder, " ORDER BY Datum, Datum ");
    EXPECT_EQ(w.SortColumn, 12);
    // "&X" drops the sort and the selection
    Stock::DeliveryListSql = QStringLiteral(" SELECT * FROM Lieferungen WHERE  Firma LIKE 'Anker'");
    // Goes back to the default order, by date and then company, and not to the column last sorted
    // by.
    w.btnX_Click();
    EXPECT_EQ(Stock::DeliveryListSql, "SELECT * FROM Lieferungen ");
    EXPECT_EQ(Stock::DeliveryListSortOrder, " ORDER BY Datum, Firma ");
    EXPECT_EQ(w.lblRecords->text(), "3");
}

TEST_F(DeliveryWindows, DeleteMovesToTheRowBeforeAndLeavesTheStock)
{
    frmLieferungen& w = open();
    struct Case {
        qint64 deleted;
        qint64 currentAfter;
    };
    // A fourth row with the latest date. It was inserted past the window, so the list has to be
    // loaded again to know it.
    const qint64 more = insert(QStringLiteral("Lieferungen"), {{"Firma", "Zuletzt"}, {"Datum", 46026}, {"Menge", 9}});
    w.LadeTabelle(0);
    // order by date: first, middle, last, more
    const Case cases[] = {{first, middle}, {last, middle}, {more, middle}};
    // Deleting the first row leaves nothing before it, so the row after it becomes current.
    // Deleting the second and then the last of the remaining rows leads back to middle both times.
    for (const Case& c : cases) {
        selectDelivery(c.deleted);
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Yes, QStringLiteral("Wirklich löschen?"));
        w.btnDelete_Click();
        EXPECT_EQ(currentNr(), c.currentAfter) << c.deleted;
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Lieferungen WHERE Nr = ?"), {c.deleted}).toInt(), 0);
    }
    EXPECT_EQ(w.lblRecords->text(), "1");
    // The deleted Diesel deliveries are not taken out of the tank again.
    EXPECT_EQ(stock(1), 10000);

    // the last one: only "&X" and "&Neu" stay usable, and the grid goes
    {
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Yes, QStringLiteral("Wirklich löschen?"));
        w.btnDelete_Click();
    }
    // After the last row is deleted the counter reads "0". A list opened on an empty table shows
    // "00000" instead, as the next test expects.
    EXPECT_EQ(w.lblRecords->text(), "0");
    EXPECT_TRUE(w.grdDaten->isHidden());
    EXPECT_TRUE(w.btnX->isEnabled());
    EXPECT_TRUE(w.btnNeu->isEnabled());
    EXPECT_FALSE(w.btnEdit->isEnabled());
    EXPECT_TRUE(w.btnStatistik->isEnabled());
    // The button is locked, but the handler can still be called, and then it answers with a
    // message instead of opening a dialog without a row.
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Ungültige Auswahl"));
    w.btnEdit_Click();
}

TEST_F(DeliveryWindows, AnEmptyTableShowsNoRows)
{
    exec(QStringLiteral("DELETE FROM Lieferungen"));
    frmLieferungen& w = open();
    EXPECT_EQ(w.lblRecords->text(), "00000");
    EXPECT_TRUE(w.btnNeu->isEnabled());
    ScriptedPrompt prompt;
    // One answer for each of the two calls: editing and deleting both refuse when no row is there.
    prompt.ok(QStringLiteral("Ungültige Auswahl")).ok(QStringLiteral("Ungültige Auswahl"));
    w.btnEdit_Click();
    w.btnDelete_Click();
}

TEST_F(DeliveryWindows, TheKeysOfTheGrid)
{
    frmLieferungen& w = open();
    selectDelivery(middle);
    w.grdDaten->setFocus();
    {
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::No, QStringLiteral("Wirklich löschen?"));
        // The event is sent straight to the grid, so the test does not depend on the window being
        // active. Answering No must leave the three rows.
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(w.grdDaten, &del);
    }
    EXPECT_EQ(rowCount(QStringLiteral("Lieferungen")), 3);
    // Enter opens the dialog modally, which would hold up the test. The closer shuts it and keeps
    // its title, which shows that the edit mode was opened.
    ModalCloser closer;
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w.grdDaten, &enter);
    EXPECT_EQ(closer.titles(), (QStringList{"Quorvel 3-Bearbeiten"}));
    // Shift+Right sorts by the next column
    w.SortColumn = 0;
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::ShiftModifier);
    // From column 0 the key moves to column 1, Firma, and sorts by it at once.
    QApplication::sendEvent(w.grdDaten, &right);
    EXPECT_EQ(Stock::DeliveryListSortOrder, " ORDER BY Firma, Datum ");
}

TEST_F(DeliveryWindows, WidthListsOfSeventyAndSeventyOneCharactersComeBack)
{
    // The widths are saved as numbers followed by a blank. Fourteen times "1005 " makes 70
    // characters; with 10005 in one place it is 71, one more than the first ini entry takes.
    for (const int wide : {1005, 10005}) {
        SCOPED_TRACE(wide);
        frmLieferungen& w = open();
        for (int i = 0; i < 14; ++i)
            w.SetColumnWidth(i, 1005);
        w.SetColumnWidth(3, wide);
        w.close();
        const QString one = ReadIniValue(kSection, QStringLiteral("SupplyColWidths_1"), QString());
        const QString two = ReadIniValue(kSection, QStringLiteral("SupplyColWidths_2"), QString());
        // 70 characters of the list plus the closing "#". The mark protects a trailing blank,
        // which reading the ini value would otherwise cut off.
        EXPECT_EQ(one.size(), 71);
        EXPECT_TRUE(one.endsWith(QLatin1Char('#')));
        // the 71st character is the list's closing blank, which the read trims
        EXPECT_EQ(two, wide == 1005 ? "" : "#");
        // The next open() has to build both windows anew, so that the widths come from the ini
        // file and not from a window still alive.
        tanks.reset();
        frmLieferungen& again = open();
        EXPECT_EQ(again.ColumnWidths()[3], wide);
        // The last column shows that the list was put together without loss across the two
        // entries.
        EXPECT_EQ(again.ColumnWidths()[13], 1005);
        EXPECT_TRUE(again.btnNeu->isEnabled());
        again.close();
        tanks.reset();
    }
}

TEST_F(DeliveryWindows, AShortWidthListLeavesTheOtherColumnsAsTheyAre)
{
    // a list written before a field was added to the table
    WriteIniValue(kSection, QStringLiteral("SupplyColWidths_1"), QStringLiteral("705 810 #"));
    ScriptedPrompt prompt;   // no message
    frmLieferungen& w = open();
    // The two stored widths are used, and columns the list does not reach are left alone.
    EXPECT_EQ(w.ColumnWidths()[0], 705);
    EXPECT_EQ(w.ColumnWidths()[1], 810);
    // The default of 2000 twips goes to whole pixels and back, so the comparison uses the value
    // after that conversion.
    EXPECT_GE(w.ColumnWidths()[2], Twips::fromPixels(Twips::toPixels(2000)));
    EXPECT_TRUE(w.btnNeu->isEnabled());
}

// The first round drops Menge, which leaves 13 columns. The second adds two fields to the same
// table, still without Menge, so it has 15 and not 16.
TEST_F(DeliveryWindows, TheDefaultLayoutGoesByIndexAlsoWithFewerOrMoreColumns)
{
    for (const bool fewer : {true, false}) {
        SCOPED_TRACE(fewer);
        if (fewer) {
            db.DeleteField(QStringLiteral("Lieferungen"), QStringLiteral("Menge"));
        } else {
            for (const char* name : {"Zusatz", "Extra"})
                db.AppendField(QStringLiteral("Lieferungen"), {QString::fromLatin1(name), jet::FieldType::Text, 20});
        }
        frmLieferungen& w = open();
        const int n = w.datDaten->columnCount();
        EXPECT_EQ(n, fewer ? 13 : 15);
        // Moves a column and sets odd widths first, so that the reset has something to undo in
        // both.
        w.MoveColumn(0, 5);
        for (int i = 0; i < n; ++i)
            w.SetColumnWidth(i, 3000);
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Yes, QStringLiteral("Tabelleneinstellungen rücksetzen?"));
        w.btnSpaltenbreiten_Click();
        EXPECT_EQ(w.ColumnWidths()[0], ShownDefaultWidth(650, *w.grdDaten));
        EXPECT_EQ(w.ColumnWidths()[1], ShownDefaultWidth(1100, *w.grdDaten));
        // The default width belongs to the position in the list and not to the field: index 12
        // gets 900 and index 14 gets 1200, whatever column stands there.
        EXPECT_EQ(w.ColumnWidths()[size_t(n - 1)], ShownDefaultWidth(fewer ? 900 : 1200, *w.grdDaten));
        EXPECT_EQ(w.ColumnPositions()[0], 0);
        w.close();
        tanks.reset();
    }
}

TEST_F(DeliveryWindows, TheDialogOffersTheTanksOfTheChosenGrade)
{
    open(1);
    frmIEdit& d = openDialog(QStringLiteral("N"));
    EXPECT_EQ(d.windowTitle(), "Quorvel 3-Neu");
    EXPECT_EQ(d.txtDatum->text(), Calendar::Today().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_TRUE(d.lblNr->isHidden());
    EXPECT_TRUE(d.chkAlsNeu->isHidden());
    // Every grade is offered, also "Heizöl", which no tank stores; such a delivery can be entered
    // but not booked.
    EXPECT_EQ(d.lstSorten->count(), 3);
    EXPECT_EQ(d.lstSorten->currentIndex(), -1);
    EXPECT_FALSE(d.lstLager->isEnabled());
    EXPECT_FALSE(d.chkLager->isEnabled());

    // Choosing a grade refills the tank box with the tanks of that grade and puts it on the tank
    // the list was opened from, if that one stores the grade.
    choose(d.lstSorten, QStringLiteral("Diesel"));
    EXPECT_EQ(d.TankNames, (QStringList{"Ost", "West"}));
    EXPECT_EQ(d.lstLager->currentText(), "Ost");   // the list's tank
    EXPECT_TRUE(d.chkLager->isEnabled());
    // Ticked here to see below that changing to a grade without a tank locks the box but does not
    // untick it.
    d.chkLager->setChecked(true);

    choose(d.lstSorten, QStringLiteral("Heizöl"));
    EXPECT_FALSE(d.lstLager->isEnabled());
    EXPECT_FALSE(d.chkMischpreis->isEnabled());
    EXPECT_TRUE(d.chkLager->isChecked());   // stays ticked

    choose(d.lstSorten, QStringLiteral("Super"));
    EXPECT_EQ(d.TankNames, (QStringList{"Süd"}));
    EXPECT_EQ(d.lstLager->currentIndex(), -1);   // the list's tank does not store it

    // the boxes as they are left
    const std::tuple<QLineEdit*, QString, QString> boxes[] = {
        {d.txtPreis, "1.5", "1,500"}, {d.txtMenge, "007", "7"}, {d.txtFirma, "  Brenn  ", "Brenn"}};
    // Leaving a box brings its text into the standard form: a price gets a comma and three
    // decimals, a quantity loses leading zeros, and a text loses its outer blanks.
    for (const auto& [box, typed, shown] : boxes) {
        box->setText(typed);
        EXPECT_TRUE(d.LeaveField(box));
        EXPECT_EQ(box->text(), shown);
    }
    ScriptedPrompt prompt;
    prompt.ok();
    d.txtMenge->setText(QStringLiteral("-1"));
    // A refused value gives a message, and the result false tells the caller that the box should
    // keep the focus.
    EXPECT_FALSE(d.LeaveField(d.txtMenge));
}

// A supplier typed into a new delivery reads whole, from its first character, once the box
// is left; so does each caption.
TEST_F(DeliveryWindows, WhatIsTypedReadsWholeOnceTheBoxIsLeft)
{
    open(1);
    frmIEdit& d = openDialog(QStringLiteral("N"));
    const std::pair<QLineEdit*, QString> typed[] = {{d.txtFirma, "Mineralöl Beispiel GmbH"},
                                                    {d.txtFirma, "Tankdienst Ahornstedt KG"},
                                                    {d.txtKontakt, "Frau Rehbein-Overbeck"},
                                                    {d.txtStrasse, "Kiefernstraße 128"},
                                                    {d.txtOrt, "Ahornstedt an der Quor"},
                                                    {d.txtEmail, "dispo@lieferant.example"}};
    for (const auto& [box, text] : typed) {
        SCOPED_TRACE(text.toStdString());
        box->setText(text);   // the cursor at the end, as after typing
        EXPECT_TRUE(d.LeaveField(box));
        // With the cursor left at the end, a line edit shows the end of a text that is too long
        // for it. Moving it to the start brings the first character into view.
        EXPECT_EQ(box->cursorPosition(), 0);
        EXPECT_EQ(HiddenTextWidth(*box), 0);
    }
    // Captions hidden in this mode are skipped, since they have no part in what the user reads.
    for (QLabel* label : d.findChildren<QLabel*>())
        if (label->isVisible()) {
            EXPECT_TRUE(ShowsWhole(*label)) << label->text().toStdString();
        }
    KeepScreenshot(d, QStringLiteral("delivery-editor-new-typed"));
}

TEST_F(DeliveryWindows, TheWorkedExampleThroughTheDialog)
{
    frmLieferungen& w = open(1);
    frmIEdit& d = openDialog(QStringLiteral("N"));
    d.txtFirma->setText(QStringLiteral("Neu GmbH"));
    d.txtMenge->setText(QStringLiteral("50"));
    // Weiter() is called without leaving the box first, so the price is still "1,3" and has to be
    // understood as it was typed.
    d.txtPreis->setText(QStringLiteral("1,3"));
    choose(d.lstSorten, QStringLiteral("Diesel"));
    d.chkLager->setChecked(true);
    d.chkMischpreis->setChecked(true);
    d.Weiter();
    // -1 reports a saved new delivery, 1 a saved edit and 2 an applied selection; 0 means the
    // dialog is not finished.
    EXPECT_EQ(d.Continue, -1);
    EXPECT_FALSE(d.isVisible());
    // The same figures as in the test of SaveDelivery(): 100 + 50 l, 120 + 65 in value, and 185 /
    // 150 = 1.2333 as price.
    EXPECT_EQ(stock(1), 15000);
    EXPECT_EQ(jet::currencyUnits(scalar(QStringLiteral("SELECT Wert FROM Lager WHERE Nr = 1"))), 1850000);
    EXPECT_EQ(jet::currencyUnits(scalar(QStringLiteral("SELECT [EK-Preis] FROM Lager WHERE Nr = 1"))), 12333);
    // the new row is the list's current one; the tank list shows the new stock on the same tank
    EXPECT_EQ(w.datDaten->recordset().value(QStringLiteral("Firma")).toString(), "Neu GmbH");
    EXPECT_EQ(tanks->datDaten->recordset().value(QStringLiteral("Lager.Nr")).toInt(), 1);
    // The hidden tank list was brought up to date by the save and stands on the same row. It would
    // otherwise come back with the old stock.
    EXPECT_EQ(tanks->datDaten->recordset().value(QStringLiteral("Menge")).toInt(), 15000);
    EXPECT_FALSE(tanks->isVisible());
    EXPECT_FALSE(tanks->btnLieferungen->isEnabled());
}

// The reorder list keeps its rows while it is open: a delivery that lifts a tank above its
// reorder level shows the tank's new stock, and the tank stays listed until the next query.
TEST_F(DeliveryWindows, TheReorderListKeepsATankTheDeliveryLiftedAboveItsLevel)
{
    exec(QStringLiteral("UPDATE Lager SET Meldestand = 20000"));   // 200 l: tanks 1, 2 and 3 are below
    // Tank 2 is empty but now has a reorder level of 0, so it is not below it. Tanks 1 and 3
    // remain.
    exec(QStringLiteral("UPDATE Lager SET Meldestand = 0 WHERE Nr = 2"));
    tanks = std::make_unique<frmLager>();
    tanks->show();
    tanks->CreateWindowContent(true);
    ASSERT_EQ(tanks->datDaten->recordset().RecordCount(), 2);
    deliveries = OpenDeliveryList(*tanks);
    frmIEdit& d = openDialog(QStringLiteral("N"));
    d.txtFirma->setText(QStringLiteral("Neu GmbH"));
    // 100 l + 150 l = 250 l, above the level of 200 l, so a new query would no longer return tank
    // 1.
    d.txtMenge->setText(QStringLiteral("150"));
    choose(d.lstSorten, QStringLiteral("Diesel"));
    d.chkLager->setChecked(true);
    d.Weiter();
    ASSERT_EQ(d.Continue, -1);
    EXPECT_EQ(stock(1), 25000);
    jet::Recordset& rs = tanks->datDaten->recordset();
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.value(QStringLiteral("Lager.Nr")).toInt(), 1);
    EXPECT_EQ(rs.value(QStringLiteral("Menge")).toInt(), 25000);
    // Reads the second row without moving the recordset, whose current row was just checked to be
    // tank 1.
    EXPECT_EQ(tanks->datDaten->recordset().valueAt(1, rs.fieldIndex(QStringLiteral("Lager.Nr"))).toInt(), 3);
    // the list's own condition is the reorder one still: a new query drops the tank
    EXPECT_EQ(Stock::LagerListSql, kLagerReorderSql);
    // The reload runs the reorder query again, and now tank 3 is the one row left.
    tanks->LadeTabelle(0);
    EXPECT_EQ(tanks->datDaten->recordset().RecordCount(), 1);
}

// Each case starts from an entry that could be saved, breaks one thing and expects the matching
// message, with the dialog still open and nothing written.
TEST_F(DeliveryWindows, TheRefusalsOfTheDialog)
{
    open(1);
    struct Case {
        const char* message;
        std::function<void(frmIEdit&)> fill;
    };
    const Case cases[] = {
        {"Eintrag muss vorhanden sein", [](frmIEdit& d) { d.txtFirma->clear(); }},
        {"Keine Sorte gewählt", [](frmIEdit& d) { d.chkLager->setChecked(true); }},
        {"Kein Lager gewählt",
         [](frmIEdit& d) {
             choose(d.lstSorten, QStringLiteral("Heizöl"));
             d.chkLager->setChecked(true);
         }},
        {"Die gewählte Kombination aus Sorte und Lager steht nicht zur Verfügung",
         [](frmIEdit& d) {
             choose(d.lstSorten, QStringLiteral("Diesel"));
             d.chkLager->setChecked(true);
             // The dialog filled its tank box before this change, so tank 1 is still chosen for
             // Diesel. The save has to check the pair against the database and not against its own
             // list.
             exec(QStringLiteral("UPDATE Lager SET Sorte = 2 WHERE Nr = 1"));   // changed meanwhile
         }},
        {"Mischpreis kann nur bei Lagerzuordnung gewählt werden",
         [](frmIEdit& d) {
             choose(d.lstSorten, QStringLiteral("Diesel"));
             // The mixed price depends on the stock being booked, so ticking it alone is refused.
             d.chkMischpreis->setChecked(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Undoes the change the fourth case makes to tank 1, so that Diesel offers the tank again.
        exec(QStringLiteral("UPDATE Lager SET Sorte = 1 WHERE Nr = 1"));
        frmIEdit& d = openDialog(QStringLiteral("N"));
        d.txtFirma->setText(QStringLiteral("Neu"));
        d.txtMenge->setText(QStringLiteral("50"));
        // Runs after the valid values were entered, because a case may clear one of them.
        c.fill(d);
        ScriptedPrompt prompt;
        prompt.ok(QString::fromUtf8(c.message));
        d.Weiter();
        EXPECT_EQ(d.Continue, 0);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(rowCount(QStringLiteral("Lieferungen")), 3);
        EXPECT_EQ(stock(1), 10000);
    }
}

TEST_F(DeliveryWindows, AFailedStockAdditionStoresNothingAndTheRepeatStoresOnce)
{
    frmLieferungen& w = open(1);
    // the stock refused, and the row refused after the stock was added
    const char* triggers[] = {"BEFORE UPDATE OF Menge ON Lager", "BEFORE INSERT ON Lieferungen"};
    // Both counts grow with the rounds, as the repeat in each one stores a delivery: 3, 4, 5 rows
    // and 10000, 15000, 20000 in stock.
    int rows = 3;
    qint64 expected = 10000;
    for (const char* trigger : triggers) {
        SCOPED_TRACE(trigger);
        frmIEdit& d = openDialog(QStringLiteral("N"));
        d.txtFirma->setText(QStringLiteral("Neu"));
        d.txtMenge->setText(QStringLiteral("50"));
        choose(d.lstSorten, QStringLiteral("Diesel"));
        d.chkLager->setChecked(true);
        exec(QStringLiteral("CREATE TRIGGER refuse %1 BEGIN SELECT RAISE(ABORT, 'gesperrt'); END").arg(trigger));
        {
            ScriptedPrompt prompt;
            prompt.ok(QStringLiteral("Fehler beim Erzeugen eines Eintrags, Code: "));
            d.Weiter();
        }
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(rowCount(QStringLiteral("Lieferungen")), rows);
        // The list's own row count is compared as well: after a failure it must not keep a row
        // that the table has refused.
        EXPECT_EQ(w.datDaten->recordCount(), rows);
        EXPECT_EQ(stock(1), expected);

        exec(QStringLiteral("DROP TRIGGER refuse"));
        // The same dialog is used again with its boxes unchanged, as a user would after the cause
        // is gone.
        d.Weiter();
        EXPECT_EQ(d.Continue, -1);
        // GoogleTest evaluates an argument once, so the increment is applied a single time and the
        // next line compares with the new count.
        EXPECT_EQ(rowCount(QStringLiteral("Lieferungen")), ++rows);
        EXPECT_EQ(w.datDaten->recordCount(), rows);
        EXPECT_EQ(stock(1), expected += 5000);
    }
}

TEST_F(DeliveryWindows, AnEditSavedAsNewAppendsACopy)
{
    frmLieferungen& w = open(1);
    selectDelivery(first);
    frmIEdit& d = openDialog(QStringLiteral("E"));
    EXPECT_EQ(d.lblNr->text(), QString::number(first));
    EXPECT_EQ(d.txtPreis->text(), "1,500");
    EXPECT_EQ(d.txtMenge->text(), "5000");
    EXPECT_EQ(d.txtDatum->text(), "01.01.2026");
    EXPECT_EQ(d.lstSorten->currentText(), "Diesel");
    // A delivery does not store its tank. The box shows the tank the list was opened from, as it
    // stores the same grade.
    EXPECT_EQ(d.lstLager->currentText(), "Ost");
    d.txtMenge->setText(QStringLiteral("0"));
    d.chkLager->setChecked(true);
    d.chkAlsNeu->setChecked(true);
    d.Weiter();
    // A copy made from an edit reports 1 like an edit, not the -1 of a new delivery.
    EXPECT_EQ(d.Continue, 1);
    EXPECT_EQ(rowCount(QStringLiteral("Lieferungen")), 4);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Menge FROM Lieferungen WHERE Nr = ?"), {first}).toInt(), 5000);
    // The list moves to the appended copy, while the original keeps its 5000 litres.
    EXPECT_NE(currentNr(), first);
    EXPECT_EQ(w.datDaten->recordset().value(QStringLiteral("Menge")).toInt(), 0);
    EXPECT_EQ(stock(1), 10000);   // an edit with 0 litres books nothing
}

TEST_F(DeliveryWindows, AnEditOfAnUnknownGradeAndNoDate)
{
    // Changed before open(), so the list already loads the row with the unknown grade and the date
    // 0, which the dialog shows as an empty box.
    exec(QStringLiteral("UPDATE Lieferungen SET Sorte = 'Kerosin', Datum = 0 WHERE Nr = ?"), {middle});
    open(1);
    selectDelivery(middle);
    frmIEdit& d = openDialog(QStringLiteral("E"));
    EXPECT_EQ(d.lstSorten->currentIndex(), -1);
    EXPECT_EQ(d.txtDatum->text(), "");
    d.Weiter();
    EXPECT_EQ(d.Continue, 1);
    // An unknown grade cannot be chosen in the box, so saving without touching it replaces the
    // stored name by Null.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT Sorte FROM Lieferungen WHERE Nr = ?"), {middle}).isNull());
}

// A delivery dated with a time of day (a database written elsewhere) shows its day in the
// date box; saved with that day it keeps its stored date, time included, and a copy takes it
// over; a day typed anew is stored whole.
TEST_F(DeliveryWindows, ADateWithATimeShowsItsDayAndStaysWhenTheDayDoes)
{
    // Dates are stored as day numbers with the time as a fraction. 7 / 24 is seven in the morning,
    // and the box shows the day without it.
    const double seven = 46086 + 7.0 / 24;   // 05.03.2026 07:00
    struct Case {
        const char* day;   // typed into the date box, nullptr to leave it
        bool asNew;
        double stored;     // the saved row's Datum
    };
    // "5.3.26" is the stored day in another spelling, so the time survives. "06.03.2026" is a
    // different day and is stored as the whole number 46087.
    const Case cases[] = {{nullptr, false, seven}, {"5.3.26", false, seven}, {nullptr, true, seven},
                          {"06.03.2026", false, 46087}, {"06.03.2026", true, 46087}};
    open(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.day ? c.day : "-") << (c.asNew ? " als neu" : ""));
        // Puts the date with its time back, since an earlier case may have changed it, and the
        // reload lets the list see it.
        exec(QStringLiteral("UPDATE Lieferungen SET Datum = ? WHERE Nr = ?"), {seven, middle});
        deliveries->LadeTabelle(0);
        selectDelivery(middle);
        frmIEdit& d = openDialog(QStringLiteral("E"));
        EXPECT_EQ(d.txtDatum->text(), QStringLiteral("05.03.2026"));
        if (&c == cases)
            KeepScreenshot(d, QStringLiteral("frmIEdit_Bearbeiten"));
        if (c.day)
            d.txtDatum->setText(QString::fromLatin1(c.day));
        d.chkAlsNeu->setChecked(c.asNew);
        ScriptedPrompt prompt;   // no message
        d.Weiter();
        EXPECT_EQ(d.Continue, 1);
        EXPECT_FALSE(d.isVisible());
        // For a copy the list moves on to the new row, for an edit it stays. currentNr() then
        // names the saved row in the check that follows.
        EXPECT_EQ(currentNr() != middle, c.asNew);
        // Multiplying by 1.0 asks for the plain number, so the fraction of the day can be compared
        // exactly.
        EXPECT_EQ(scalar(QStringLiteral("SELECT Datum * 1.0 FROM Lieferungen WHERE Nr = ?"), {currentNr()}).toDouble(),
                  c.stored);
        // the edited row itself: changed only by an edit of its day
        EXPECT_EQ(scalar(QStringLiteral("SELECT Datum * 1.0 FROM Lieferungen WHERE Nr = ?"), {middle}).toDouble(),
                  c.asNew ? seven : c.stored);
    }
}

TEST_F(DeliveryWindows, TheSelection)
{
    frmLieferungen& w = open(1);
    // Sorted before the selection, to see further down that the order outlasts a change of the
    // criteria.
    w.SortGrid(1);
    frmIEdit& d = openDialog(QStringLiteral("S"));
    EXPECT_EQ(d.windowTitle(), "Quorvel 3-Selektion");
    EXPECT_TRUE(d.pnlLager->isHidden());
    EXPECT_TRUE(d.lblNrLabel->isHidden());
    EXPECT_EQ(d.txtDatum->text(), "");
    {
        // An empty selection is neither applied nor reported; the dialog stays open and the query
        // is left as it was.
        ScriptedPrompt prompt;   // nothing filled: no message, the dialog stays
        d.Weiter();
    }
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(Stock::DeliveryListSql, "SELECT * FROM Lieferungen ");

    d.txtFirma->setText(QStringLiteral("Brenn*"));
    d.Weiter();
    EXPECT_EQ(d.Continue, 2);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(shownFirms(), (QStringList{"Brenn & Co", "Brennwerk"}));
    EXPECT_EQ(Stock::DeliveryListSortOrder, " ORDER BY Firma, Datum ");

    // the next selection replaces it; an apostrophe selects
    frmIEdit& again = openDialog(QStringLiteral("S"));
    // The dialog starts with empty boxes, unlike the staff selection, which brings back the
    // criteria applied last.
    EXPECT_EQ(again.txtFirma->text(), "");
    again.txtOrt->setText(QStringLiteral("L'Aquila"));
    again.Weiter();
    // Brennwerk, found by the previous selection, is gone: the new criteria replace the old ones
    // and would show any matching row of the table.
    EXPECT_EQ(shownFirms(), (QStringList{"Brenn & Co"}));

    // a price, a grade and a date
    frmIEdit& third = openDialog(QStringLiteral("S"));
    third.txtPreis->setText(QStringLiteral("2"));
    choose(third.lstSorten, QStringLiteral("Super"));
    third.txtDatum->setText(QStringLiteral("02.01.2026"));
    third.Weiter();
    // All three conditions point to the second row: price 2, grade Super and 02.01.2026, which is
    // day 46024.
    EXPECT_EQ(shownFirms(), (QStringList{"Anker"}));
    EXPECT_EQ(w.lblRecords->text(), "1");
}

TEST_F(DeliveryWindows, TheStatisticsOfTheListedDeliveries)
{
    frmLieferungen& w = open(1);
    // The statistics take the query of the list, so the Super delivery must not show up in them.
    Stock::DeliveryListSql = QStringLiteral(" SELECT * FROM Lieferungen WHERE  Sorte LIKE 'Diesel'");
    w.LadeTabelle(0);
    {
        frmLStatistik s(&w);
        EXPECT_EQ(s.windowTitle(), "Quorvel 3-Lieferanten Statistik");
        const auto rows = s.GridTexts();
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[0], (std::vector<QString>{"Sorte", "Menge", "Preis"}));
        // 5000 + 20 = 5020 litres and 5000 x 1.50 = 7500. The second Diesel delivery has no price
        // and adds litres alone.
        EXPECT_EQ(rows[1], (std::vector<QString>{"Diesel", "5020,00", "7500,00"}));
        EXPECT_EQ(rows[2], (std::vector<QString>{"Gesamt", "5020,00", "7500,00"}));
        EXPECT_TRUE(s.grdData->isEnabled());
        EXPECT_TRUE(s.lblMessage->isHidden());
        // The total row, index 2 after the header and one grade, is set off by a grey background.
        EXPECT_EQ(s.grdData->item(2, 2)->background().color(), QColor(224, 224, 224));
        ASSERT_EQ(s.RowHeightsTwips.size(), 3u);
        EXPECT_EQ(s.grdData->rowHeight(0), Twips::toPixels(s.RowHeightsTwips[0]));
        EXPECT_GT(s.RowHeightsTwips[0], s.RowHeightsTwips[2]);
        // The order follows the factors of the row heights: header 1.2, total 1.1, grade 1.05.
        EXPECT_GT(s.RowHeightsTwips[2], s.RowHeightsTwips[1]);
        s.btnAblage_Click();
        EXPECT_EQ(QApplication::clipboard()->text(),
                  "Sorte Menge Preis \r\nDiesel 5020,00 7500,00 \r\nGesamt 5020,00 7500,00 \r\n");
    }
    exec(QStringLiteral("DELETE FROM Lieferungen"));
    frmLStatistik empty(&w);
    EXPECT_FALSE(empty.lblMessage->isHidden());
    EXPECT_FALSE(empty.grdData->isEnabled());
    empty.btnAblage_Click();
    // Without deliveries the grid has the header and one blank row but no total, and the copy
    // gives just that.
    EXPECT_EQ(QApplication::clipboard()->text(), "Sorte Menge Preis \r\n   \r\n");

    // a query the database refuses
    Stock::DeliveryListSql = QStringLiteral("SELECT * FROM Lieferungen WHERE Ort LIKE 'L'Aquila'");
    ScriptedPrompt prompt;
    // The statistics are computed in the constructor, so the message has to be scripted before the
    // window is built. The window still comes up, with its grid disabled.
    prompt.ok(QStringLiteral("Fehler beim Berechnen, Code: "));
    frmLStatistik broken(&w);
    EXPECT_FALSE(broken.grdData->isEnabled());
}

// The statistics open at the top left: the header row in view and every grade name whole in
// the first column, with a few grades and with more than the grid shows at once.
TEST_F(DeliveryWindows, TheStatisticsOpenAtTheTopLeftWithTheGradesWhole)
{
    const QStringList demo{"Super E10", "AdBlue", "Heizöl EL", "Super Plus", "Diesel Winter", "Autogas",
                           "Kerosin", "Super E5", "Bio-Diesel", "Erdgas"};
    // Two grades fit into the grid, ten do not, so the second round is the one in which selecting
    // the last row could scroll the header away.
    for (const int grades : {2, int(demo.size())}) {
        SCOPED_TRACE(grades);
        exec(QStringLiteral("DELETE FROM Lieferungen"));
        insert(QStringLiteral("Lieferungen"), {{"Firma", "Anker"}, {"Sorte", "Diesel"}, {"Menge", 5000}, {"Preis", 1.5}});
        // Diesel was inserted above, so the loop adds one grade fewer than wanted: one for 2 and
        // nine for 10.
        for (int i = 0; i + 1 < grades; ++i)
            insert(QStringLiteral("Lieferungen"), {{"Firma", "Anker"}, {"Sorte", demo[i]}, {"Menge", 100 + i}, {"Preis", 2}});
        Stock::DeliveryListSql = QStringLiteral("SELECT * FROM Lieferungen ");
        frmLStatistik s;
        s.show();
        // Lets the pending layout and show events run; positions and scroll bars are not settled
        // before.
        QApplication::processEvents();
        QTableWidget* grid = s.grdData;
        // The header is a row of the grid itself, so there are two rows besides the grades: the
        // header at the top and the total at the bottom.
        ASSERT_EQ(grid->rowCount(), grades + 2);
        EXPECT_EQ(grid->currentRow(), grades + 1);   // the total is the current cell all the same
        EXPECT_EQ(grid->currentColumn(), 2);
        EXPECT_EQ(grid->verticalScrollBar()->value(), 0);
        EXPECT_EQ(grid->horizontalScrollBar()->value(), 0);
        // the three columns in the grid's width: no scrolling sideways
        EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
        EXPECT_EQ(grid->rowViewportPosition(0), 0);
        // a few grades fit the grid as the rows' heights give it, and the window has its design size
        if (grades == 2) {
            EXPECT_FALSE(grid->verticalScrollBar()->isVisible());
            EXPECT_GE(grid->rowHeight(1), grid->fontMetrics().height());
            EXPECT_EQ(s.size(), QSize(Twips::toPixels(5025 - 120), Twips::toPixels(3615 - 400)));
        }
        KeepScreenshot(s, QStringLiteral("delivery-statistics-%1").arg(grades));
        // the first column holds its widest text, the rows out of view too (a hidden grid
        // measures them all)
        s.hide();
        // The call goes through the base class because QTableView declares sizeHintForColumn()
        // protected, while it is public in QAbstractItemView.
        EXPECT_GE(grid->columnWidth(0), static_cast<const QAbstractItemView*>(grid)->sizeHintForColumn(0));
    }
}
