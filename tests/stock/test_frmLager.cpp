// The tank list and the tank editor over a fresh database and three simulated stations.
#include "stock_fixture.h"

#include "stock/frmInhaltsmessung.h"
#include "stock/frmLEdit.h"
#include "stock/frmLager.h"
#include "shell/ini_access.h"
#include "shell/row_handover.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QTableView>
#include <QApplication>

// Runs the tank list and its editor on seeded tanks and checks what the windows show, what the
// database then holds and which telegrams reached the stations. A row travels from the list's
// current record through HandOverRow into the shared lists Shell::RowFieldNames and
// Shell::RowFieldValues, from which SetTextFields loads the editor. Weiter checks and stores the
// boxes and leaves its outcome in Continue: -1 for a new tank, 1 for a changed one, 0 for a
// refusal that keeps the editor open. A test that changes a tank opens the list, selects the tank
// and then opens the editor.
class TankWindows : public StockFixture {
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        // The logged-in user is a global that outlives the fixture. TearDown puts it back,
        // otherwise a test that switches to a user with fewer rights would change the outcome of
        // later tests.
        savedUser_ = Shell::LoggedInUser;
        Shell::LoggedInUser = QStringLiteral("Kovra");
        addGrade(1, QStringLiteral("Diesel"));
        addGrade(2, QStringLiteral("Super"));
        exec(QStringLiteral("UPDATE Sorten SET ZapfstellenBezeichnung = 'DIESEL' WHERE Nr = 1"));
        // Quantities are whole hundredths of a litre, so 123456 is 1234,56 litres; prices and
        // value are plain amounts. The decimals exercise the rounding: 1.1234 must show as 1,123
        // and 10.005 as 10,01. Sperre is -1 for locked and 0 for open.
        addTank(1, QStringLiteral("Ost"), 1, 123456,
                {{"Meldestand", 200000}, {"Kapazität", 3000000}, {"VK-Preis", 1.359}, {"EK-Preis", 1.1234},
                 {"Wert", 10.005}, {"Sperre", -1}});
        addTank(2, QStringLiteral("West"), 2, 500, {{"Meldestand", 500}, {"VK-Preis", 1.2}, {"Sperre", 0}});
        // With 0 in stock against a Meldestand of 100 it would belong in the reorder list, so only
        // the missing grade 7 keeps it out. Tests that count rows in Lager still find it.
        addTank(3, QStringLiteral("Nord"), 7, 0, {{"Meldestand", 100}});   // its grade is gone
    }
    void TearDown() override
    {
        // The editor is built on a reference to the list, so it has to go first; the other order
        // would leave it referring to a destroyed window.
        editor.reset();
        list.reset();
        Shell::LoggedInUser = savedUser_;
        StockFixture::TearDown();
    }

    // Replaces the list with a fresh window, so references from an earlier openList or openEditor
    // are dead afterwards. The assignment destroys the old list only after the new one is
    // constructed; a test that needs the old window closed first calls close itself.
    frmLager& openList(bool reorder = false)
    {
        editor.reset();
        list = std::make_unique<frmLager>();
        list->show();
        list->CreateWindowContent(reorder);
        return *list;
    }
    // The editor as the list opens it, shown without blocking.
    frmLEdit& openEditor(const QString& mode)
    {
        editor = std::make_unique<frmLEdit>(*list, list.get());
        editor->NrOrg = -1;
        editor->Mode = mode;
        editor->SetModeCaption();
        editor->ApplyModeVisibility();
        // The hand-over has to come before SetTextFields, which gets no argument and reads the two
        // shared lists; swapped, the boxes would show the row of an earlier hand-over. For mode E
        // the current row counts, so selectTank belongs before openEditor.
        list->HandOverRow(mode, Shell::RowFieldNames, Shell::RowFieldValues);
        editor->SetTextFields();
        editor->show();
        return *editor;
    }
    // Moves the recordset to the tank, then lets HiliteGrid bring the grid in line. A failing
    // ASSERT_TRUE leaves only this helper: the calling test runs on with whatever row is current.
    void selectTank(qint64 nr)
    {
        jet::Recordset& rs = list->datDaten->recordset();
        ASSERT_TRUE(rs.FindFirst([nr](const jet::Recordset& r) { return r.value(QStringLiteral("Lager.Nr")).toLongLong() == nr; }));
        list->HiliteGrid();
    }
    QStringList shownNumbers() const
    {
        QStringList out;
        for (int r = 0; r < list->datDaten->rowCount(); ++r)
            out << list->datDaten->index(r, 0).data().toString();
        return out;
    }

    std::unique_ptr<frmLager> list;
    std::unique_ptr<frmLEdit> editor;

private:
    QString savedUser_;
};

TEST_F(TankWindows, ListsTanksWithTheirGradeInBothModes)
{
    frmLager& w = openList();
    EXPECT_EQ(w.windowTitle(), "Quorvel 3-Lager");
    EXPECT_EQ(shownNumbers(), (QStringList{"1", "2"}));   // Nord has no grade row
    EXPECT_TRUE(w.lblRecords->isHidden());
    auto* m = w.datDaten;
    EXPECT_EQ(m->index(0, 3).data().toString(), "Diesel");
    EXPECT_EQ(m->index(0, 6).data().toString(), "1234,56");
    EXPECT_EQ(m->index(0, 4).data().toString(), "30000,00");
    EXPECT_EQ(m->index(0, 7).data().toString(), "1,359");
    EXPECT_EQ(m->index(0, 8).data().toString(), "1,123");
    EXPECT_EQ(m->index(0, 9).data().toString(), "10,01");
    EXPECT_EQ(m->index(0, 10).data().toString(), "Sperre");
    EXPECT_EQ(m->index(1, 10).data().toString(), "");
    EXPECT_EQ(m->index(1, 4).data().toString(), "");   // no capacity stored
    EXPECT_FALSE(m->index(0, 10).data(Qt::ForegroundRole).value<QColor>().isValid());

    // the raw values go to the editor
    selectTank(1);
    w.HandOverRow(QStringLiteral("E"), Shell::RowFieldNames, Shell::RowFieldValues);
    EXPECT_EQ(Shell::RowFieldNames,
              (QStringList{"Lager.Nr", "Lager.Bezeichnung", "Sorte", "Sorten.Bezeichnung", "Kapazität", "Meldestand",
                           "Menge", "VK-Preis", "EK-Preis", "Wert", "Sperre", ""}));
    // The hand-over passes stored values, not cell texts: the quantity arrives as 123456 where the
    // cell shows 1234,56, and the lock as -1 where the cell shows Sperre.
    EXPECT_EQ(Shell::RowFieldValues.mid(0, 7), (QStringList{"1", "Ost", "1", "Diesel", "3000000", "200000", "123456"}));
    EXPECT_EQ(Shell::RowFieldValues.at(10), "-1");

    // reorder mode: Menge equal to Meldestand is not below it
    w.close();
    // Ost holds 123456 against a Meldestand of 200000 and stays; West with 500 against 500 drops
    // out. The reference w is dead after this call.
    openList(true);
    EXPECT_EQ(shownNumbers(), (QStringList{"1"}));
}

TEST_F(TankWindows, SortsWithoutTieBreakAndAlwaysOpensAscending)
{
    frmLager& w = openList();
    w.SortGrid(7);
    EXPECT_EQ(Stock::LagerListSortOrder, " ORDER BY [VK-Preis]");
    EXPECT_EQ(shownNumbers(), (QStringList{"2", "1"}));
    w.SortGrid(7);
    EXPECT_EQ(Stock::LagerListSortOrder, " ORDER BY [VK-Preis] DESC ");
    EXPECT_EQ(shownNumbers(), (QStringList{"1", "2"}));
    // The window is closed before the INI file is read, so anything it stores on closing is there.
    // The column comes back as 7 but the direction does not: the list was left descending and
    // opens ascending.
    w.close();
    EXPECT_EQ(ReadIniValue(QStringLiteral("FormParameters"), QStringLiteral("StoreSortCol"), {}), "7");
    EXPECT_TRUE(ReadIniValue(QStringLiteral("FormParameters"), QStringLiteral("StoreColSequence"), {}).isEmpty());
    openList();
    EXPECT_EQ(Stock::LagerListSortOrder, " ORDER BY [VK-Preis]");
}

TEST_F(TankWindows, ButtonsFollowTheUsersRights)
{
    struct Case {
        const char* user;
        bool admin;
    };
    for (const Case& c : {Case{"ORBA", true}, Case{"kovra", true}, Case{"Meier", false}}) {
        SCOPED_TRACE(c.user);
        Shell::LoggedInUser = QString::fromLatin1(c.user);
        frmLager& w = openList();
        for (QPushButton* b : {w.btnNeu, w.btnDelete, w.btnSorten})
            EXPECT_EQ(b->isEnabled(), c.admin) << b->objectName().toStdString();
        for (QPushButton* b : {w.btnEdit, w.btnDruck, w.btnDatei, w.btnLieferungen, w.btnZuordnung})
            EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        EXPECT_FALSE(w.btnLevels->isEnabled());   // no sensor configured
        EXPECT_EQ(w.btnEdit->text(), "&Ändern/Zuweisen");
        if (!c.admin) {
            // the Del key does not go round the disabled button: no question comes
            ScriptedPrompt prompt;
            // The key goes straight to the grid and is handled before sendEvent returns. No answer
            // is scripted, so an empty shown() proves that the delete stopped before its question.
            // The count of 3 includes the unlisted Nord.
            QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
            QApplication::sendEvent(w.grdDaten, &del);
            EXPECT_TRUE(prompt.shown().empty());
            EXPECT_EQ(rowCount(QStringLiteral("Lager")), 3);
        }
        w.close();
    }
}

TEST_F(TankWindows, DeleteIsRefusedForATankOfAnyStation)
{
    // Tank 2 sits in the third of the four slots of station 2; -1 marks an empty slot. The station
    // is deactivated next, and its slots must still block the delete.
    setSlots(2, {-1, -1, 2, -1});
    deactivate(2);
    frmLager& w = openList();
    selectTank(2);
    {
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Yes, QStringLiteral("Wirklich löschen?"));
        prompt.ok(QStringLiteral("Dieses Lager ist einer Station zugeordnet und kann daher nicht gelöscht werden"));
        w.btnDelete_Click();
    }
    EXPECT_EQ(rowCount(QStringLiteral("Lager")), 3);
    EXPECT_TRUE(w.btnNeu->isEnabled());

    setSlots(2, {-1, -1, -1, -1});
    // No tank is selected between the rounds, so the delete itself must leave the current row on a
    // remaining tank. The listed rows go from 2 to 1 to 0.
    for (int left : {1, 0}) {
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Yes, QStringLiteral("Wirklich löschen?"));
        w.btnDelete_Click();
        EXPECT_EQ(w.datDaten->rowCount(), left);
    }
    EXPECT_EQ(rowCount(QStringLiteral("Lager")), 1);   // Nord, never listed
    EXPECT_EQ(rowCount(QStringLiteral("Sorten")), 2);
    EXPECT_TRUE(w.grdDaten->isHidden());
    EXPECT_TRUE(w.btnNeu->isEnabled());
    EXPECT_FALSE(w.btnEdit->isEnabled());
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Ungültige Auswahl"));
    w.btnZuordnung_Click();
}

TEST_F(TankWindows, ZuordnungNamesTheStationsOfTheTank)
{
    setSlots(1, {-1, 1, -1, -1});
    setSlots(3, {1, -1, -1, 1});
    frmLager& w = openList();
    selectTank(1);
    {
        ScriptedPrompt prompt;
        prompt.ok();
        w.btnZuordnung_Click();
        ASSERT_EQ(prompt.shown().size(), 1u);
        EXPECT_EQ(prompt.texts().at(0),
                  "Dieses Lager wird verwendet von:\r\n\r\n   Station 1\r\n   Station 3\r\n");
    }
    selectTank(2);
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Dieses Lager ist keiner Station zugeordnet"));
    w.btnZuordnung_Click();
}

TEST_F(TankWindows, LevelWindowRowsComeFromTheConfiguredSensors)
{
    struct Case {
        const char* what;
        std::vector<std::pair<QString, QString>> keys;
        std::vector<std::pair<int, QString>> rows;   // index and caption
        int height;
    };
    // The height is 2020 plus 450 for each row shown, so one row gives 2470 whichever sensor it
    // belongs to. The caption stands fourth in the key that starts with 0 and third in the one
    // that starts with 1. A key of two entries yields no row, although LevelSensors counts it.
    const Case cases[] = {
        {"none", {{"LevelSensors", "0"}}, {}, 2020},
        {"only the second",
         {{"LevelSensors", "2"}, {"LevelSensor2", "0,,3,Ost,1,0.85,2.5,1.2"}},
         {{2, "Ost"}},
         2470},
        {"a short key gives no row",
         {{"LevelSensors", "2"}, {"LevelSensor1", "0,3"}, {"LevelSensor2", "1,4,West"}},
         {{2, "West"}},
         2470},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All three keys are emptied first, otherwise a sensor from the case before would still
        // give a row.
        for (const char* key : {"LevelSensors", "LevelSensor1", "LevelSensor2"})
            setIni(QStringLiteral("Quorvel"), QString::fromLatin1(key), QString());
        for (const auto& [key, value] : c.keys)
            setIni(QStringLiteral("Quorvel"), key, value);
        frmLager& w = openList();
        EXPECT_TRUE(w.LevelSensorsConfigured);
        EXPECT_TRUE(w.btnLevels->isEnabled());
        frmInhaltsmessung level;
        w.BuildLevelWindow(level);
        EXPECT_EQ(level.HeightTwips(), c.height);
        int shown = 0;
        // The array is indexed by sensor number, from 1, and a sensor without a row leaves a null
        // entry. With only sensor 2 configured the button is at index 2 but stands in the first
        // row, at 520 + 450 = 970.
        for (int n = 1; n < level.btnReadLevel.size(); ++n) {
            if (!level.btnReadLevel[n])
                continue;
            ++shown;
            ASSERT_LT(size_t(shown - 1), c.rows.size());
            EXPECT_EQ(n, c.rows[size_t(shown - 1)].first);
            EXPECT_EQ(level.btnReadLevel[n]->text(), c.rows[size_t(shown - 1)].second);
            EXPECT_EQ(frmInhaltsmessung::TopOf(level.btnReadLevel[n]), 520 + 450 * shown);
        }
        EXPECT_EQ(size_t(shown), c.rows.size());
        w.close();
    }
    Shell::LinkSetup.ConnectionMode = 2;
    EXPECT_FALSE(openList().btnLevels->isEnabled());
}

// ---- The editor ---------------------------------------------------------------------

TEST_F(TankWindows, QuantitiesAreTypedInLitresAndStoredInHundredths)
{
    openList();
    frmLEdit& e = openEditor(QStringLiteral("N"));
    EXPECT_TRUE(e.chkForce->isHidden());
    e.txtBezeichnung->setText(QStringLiteral("Süd"));
    e.lstSorten->setCurrentIndex(1);
    e.txtKapazitaet->setText(QStringLiteral("30000"));
    e.EnterField(e.txtKapazitaet);
    EXPECT_TRUE(e.LeaveField(e.txtKapazitaet));
    EXPECT_EQ(e.txtKapazitaet->text(), "30000,00");
    e.txtVKPreis->setText(QStringLiteral("1.5"));
    e.chkSperre->setChecked(true);
    ScriptedPrompt prompt;
    e.Weiter();
    EXPECT_EQ(e.Continue, -1);
    const qint64 nr = scalar(QStringLiteral("SELECT Nr FROM Lager WHERE Bezeichnung = 'Süd'")).toLongLong();
    ASSERT_GT(nr, 3);
    // 30000 litres times 100. The quantity box was never filled, and that is stored as null, not
    // as 0.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Kapazität FROM Lager WHERE Nr = ?"), {nr}).toLongLong(), 3000000);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Sorte FROM Lager WHERE Nr = ?"), {nr}).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Sperre FROM Lager WHERE Nr = ?"), {nr}).toInt(), -1);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT Menge FROM Lager WHERE Nr = ?"), {nr}).isNull());
    // a new tank goes to no station; the list shows it as its current row
    EXPECT_TRUE(sequence.isEmpty());
    EXPECT_EQ(list->datDaten->recordset().value(QStringLiteral("Lager.Nr")).toLongLong(), nr);
    EXPECT_EQ(list->datDaten->recordset().value(QStringLiteral("Sorten.Bezeichnung")).toString(), "Super");

    // and opens again in litres
    frmLEdit& again = openEditor(QStringLiteral("E"));
    EXPECT_EQ(again.txtKapazitaet->text(), "30000,00");
    EXPECT_EQ(again.NrOrg, nr);
    EXPECT_TRUE(again.chkSperre->isChecked());
}

TEST_F(TankWindows, TheNameIsUniqueButForTheTankItself)
{
    // The doubled quote is SQL for one apostrophe. Such a name has to survive both the hand-over
    // and the lookup for duplicates.
    exec(QStringLiteral("UPDATE Lager SET Bezeichnung = 'Ost''s' WHERE Nr = 1"));
    openList();
    selectTank(1);
    frmLEdit& e = openEditor(QStringLiteral("E"));
    EXPECT_EQ(e.txtBezeichnung->text(), "Ost's");
    e.txtMenge->setText(QStringLiteral("10"));
    {
        ScriptedPrompt prompt;   // its own name passes
        e.Weiter();
    }
    EXPECT_EQ(e.Continue, 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Menge FROM Lager WHERE Nr = 1")).toInt(), 1000);

    selectTank(2);
    frmLEdit& other = openEditor(QStringLiteral("E"));
    other.txtBezeichnung->setText(QStringLiteral("Ost's"));
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Diese Bezeichnung ist schon vergeben"));
    other.Weiter();
    EXPECT_EQ(other.Continue, 0);
    EXPECT_TRUE(other.isVisible());
    EXPECT_EQ(scalar(QStringLiteral("SELECT Bezeichnung FROM Lager WHERE Nr = 2")).toString(), "West");
}

TEST_F(TankWindows, WithoutGradesNoSavePasses)
{
    // This also empties the list, which shows tanks only with a grade row. Name and price are
    // filled in below, so the missing grade is the one thing left to refuse.
    exec(QStringLiteral("DELETE FROM Sorten"));
    openList();
    frmLEdit& e = openEditor(QStringLiteral("N"));
    EXPECT_FALSE(e.lstSorten->isEnabled());
    EXPECT_EQ(e.lstSorten->count(), 0);
    e.txtBezeichnung->setText(QStringLiteral("Neu"));
    e.txtVKPreis->setText(QStringLiteral("1"));
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Eintrag muss vorhanden sein"));
    e.Weiter();
    EXPECT_EQ(e.Continue, 0);
    EXPECT_EQ(rowCount(QStringLiteral("Lager")), 3);
}

TEST_F(TankWindows, Calculators)
{
    openList();
    frmLEdit& e = openEditor(QStringLiteral("N"));
    struct Case {
        QString menge, wert, ek;
        void (frmLEdit::*button)();
        QString message;   // or the result in the other box
        QString result;
    };
    // The first calculator divides value by quantity and writes the purchase price with three
    // decimals: 50,00 / 40,00 = 1,250, so it refuses an empty or zero quantity. The second
    // multiplies quantity by purchase price and writes the value with two decimals, half rounded
    // up: 3,00 * 1,255 = 3,765 gives 3,77.
    const Case cases[] = {
        {"100,00", "", "", &frmLEdit::btnCalc1_Click, "Kein Wert angegeben", ""},
        {"", "50,00", "", &frmLEdit::btnCalc1_Click, "Keine Menge angegeben", ""},
        {"0", "50,00", "", &frmLEdit::btnCalc1_Click, "Menge darf nicht 0 sein", ""},
        {"40,00", "50,00", "", &frmLEdit::btnCalc1_Click, "", "1,250"},
        {"40,00", "", "", &frmLEdit::btnCalc2_Click, "Kein EK-Preis angegeben", ""},
        {"", "", "1,250", &frmLEdit::btnCalc2_Click, "Keine Menge angegeben", ""},
        {"3,00", "", "1,255", &frmLEdit::btnCalc2_Click, "", "3,77"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString() + c.result.toStdString());
        e.txtMenge->setText(c.menge);
        e.txtWert->setText(c.wert);
        e.txtEKPreis->setText(c.ek);
        ScriptedPrompt prompt;
        if (!c.message.isEmpty())
            prompt.ok(c.message);
        (e.*c.button)();
        if (!c.message.isEmpty()) {
            ASSERT_EQ(prompt.shown().size(), 1u);
            EXPECT_EQ(prompt.shown()[0].title, "Quorvel");
            EXPECT_EQ(prompt.shown()[0].icon, Prompt::Icon::None);
        } else {
            EXPECT_EQ(c.button == &frmLEdit::btnCalc1_Click ? e.txtEKPreis->text() : e.txtWert->text(), c.result);
        }
    }
}

TEST_F(TankWindows, AChangedPriceAndLockAreSavedThenSent)
{
    setSlots(1, {-1, 2, -1, -1});
    setSlots(3, {-1, 2, -1, -1});
    Shell::LoggedInUser = QStringLiteral("Meier");   // price and lock are everyone's
    openList();
    selectTank(2);
    frmLEdit& e = openEditor(QStringLiteral("E"));
    EXPECT_FALSE(e.txtBezeichnung->isEnabled());
    EXPECT_FALSE(e.lstSorten->isEnabled());
    e.txtVKPreis->setText(QStringLiteral("1,359"));
    e.chkSperre->setChecked(true);
    ScriptedPrompt prompt;
    e.Weiter();
    EXPECT_EQ(e.Continue, 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT [VK-Preis] FROM Lager WHERE Nr = 2")).toDouble(), 1.359);
    // J0 goes to all three stations before any change is sent. Then each station holding the tank
    // gets the price and after it the lock, with an X7 behind each. In Q1054F the 1 is the slot
    // counted from 0, and 054F is hexadecimal for 1359, the price 1,359 in thousandths.
    EXPECT_EQ(sequence, (QStringList{"1:J0", "2:J0", "3:J0", "1:Q1054F", "1:X7", "1:Q80002", "1:X7", "3:Q1054F",
                                     "3:X7", "3:Q80002", "3:X7"}));
    EXPECT_TRUE(e.lblMessage->isHidden());
}

TEST_F(TankWindows, TheTankStaysSavedWhateverTheStationsAnswer)
{
    setSlots(1, {-1, 2, -1, -1});
    setSlots(3, {-1, 2, -1, -1});
    // J0 still goes out to all three stations, but station 1 refuses the price. The tank is stored
    // by then, so Continue is 1 and the editor closes. Sending stops at the first refusal: no X7
    // follows and station 3 gets no price.
    station[0].terminal().busy = true;
    openList();
    selectTank(2);
    frmLEdit& e = openEditor(QStringLiteral("E"));
    e.txtVKPreis->setText(QStringLiteral("1,4"));
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Station in Verwendung, Funktion nicht möglich"));
    e.Weiter();
    EXPECT_EQ(e.Continue, 1);
    EXPECT_FALSE(e.isVisible());
    EXPECT_EQ(scalar(QStringLiteral("SELECT [VK-Preis] FROM Lager WHERE Nr = 2")).toDouble(), 1.4);
    EXPECT_EQ(sequence, (QStringList{"1:J0", "2:J0", "3:J0", "1:Q10578"}));
}

TEST_F(TankWindows, WithoutStationLinkOnlyChangesTheStationsNeedNotKnowAreSaved)
{
    setSlots(1, {-1, 2, -1, -1});
    // Mode 2 has no station link. A new price would have to reach station 1, which holds the tank,
    // so the save is refused before anything is written and the stored price stays 1.2.
    Shell::LinkSetup.ConnectionMode = 2;
    openList();
    selectTank(2);
    frmLEdit& e = openEditor(QStringLiteral("E"));
    e.txtVKPreis->setText(QStringLiteral("1,4"));
    {
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("In der verbindungslosen Betriebsart können die gewünschten Änderungen nicht durchgeführt werden"));
        e.Weiter();
    }
    EXPECT_EQ(e.Continue, 0);
    EXPECT_TRUE(e.isVisible());
    EXPECT_TRUE(e.btnQuit->isEnabled());
    EXPECT_EQ(scalar(QStringLiteral("SELECT [VK-Preis] FROM Lager WHERE Nr = 2")).toDouble(), 1.2);

    // 1,200 equals the stored 1.2 and does not count as a change, so only the new name remains,
    // and that is saved without a link.
    e.txtVKPreis->setText(QStringLiteral("1,200"));
    e.txtBezeichnung->setText(QStringLiteral("West 2"));
    ScriptedPrompt prompt;
    e.Weiter();
    EXPECT_EQ(e.Continue, 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Bezeichnung FROM Lager WHERE Nr = 2")).toString(), "West 2");
    EXPECT_TRUE(sequence.isEmpty());
}

TEST_F(TankWindows, AQuantityTheFieldCannotHoldFailsTheSave)
{
    openList();
    selectTank(2);
    frmLEdit& e = openEditor(QStringLiteral("E"));
    e.txtMenge->setText(QStringLiteral("30000000"));   // within the range check, beyond a Long in hundredths
    ScriptedPrompt prompt;
    // 30000000 litres become 3000000000 hundredths, above the 2147483647 a Long can hold. The
    // write fails, the old 500 stays and the editor remains open.
    prompt.ok(QStringLiteral("Fehler beim Bearbeiten eines Eintrags, Code: Numerischer Feldüberlauf."));
    e.Weiter();
    EXPECT_EQ(e.Continue, 0);
    EXPECT_TRUE(e.isVisible());
    EXPECT_EQ(scalar(QStringLiteral("SELECT Menge FROM Lager WHERE Nr = 2")).toLongLong(), 500);

    // a price the pumps cannot take is refused by its box
    e.txtMenge->setText(QStringLiteral("5"));
    // The quantity is back in range, so the price alone is refused. In thousandths 65,536 is
    // 65536, one more than the four hexadecimal digits of a price telegram can express.
    e.txtVKPreis->setText(QStringLiteral("65,536"));
    prompt.ok(QStringLiteral("Eingabe ausserhalb des erlaubten Bereichs: höchstens 65,535 je Liter"));
    e.Weiter();
    EXPECT_EQ(e.Continue, 0);
}

// A delivery's mixed price and the fetch's bookings leave four decimals in the purchase
// price and the value: a change of another box keeps them, a typed one is stored as typed.
TEST_F(TankWindows, UntouchedPurchasePriceAndValueKeepTheirDecimals)
{
    // The boxes show 1,485 and 9594,29. Writing those texts back would lose the last decimals, so
    // a box left as loaded must not be stored.
    exec(QStringLiteral("UPDATE Lager SET [EK-Preis] = 1.4851, Wert = 9594.2905 WHERE Nr = 2"));
    openList();
    selectTank(2);
    ScriptedPrompt prompt;
    {
        frmLEdit& e = openEditor(QStringLiteral("E"));
        EXPECT_EQ(e.txtEKPreis->text(), "1,485");
        EXPECT_EQ(e.txtWert->text(), "9594,29");
        e.txtBezeichnung->setText(QStringLiteral("West 2a"));
        e.Weiter();
        EXPECT_NE(e.Continue, 0);
    }
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT [EK-Preis] FROM Lager WHERE Nr = 2")).toDouble(), 1.4851);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT Wert FROM Lager WHERE Nr = 2")).toDouble(), 9594.2905);
    {
        frmLEdit& e = openEditor(QStringLiteral("E"));
        e.txtEKPreis->setText(QStringLiteral("1,49"));
        e.txtWert->setText(QStringLiteral("9600"));
        e.Weiter();
        EXPECT_NE(e.Continue, 0);
    }
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT [EK-Preis] FROM Lager WHERE Nr = 2")).toDouble(), 1.49);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT Wert FROM Lager WHERE Nr = 2")).toDouble(), 9600);
}

TEST_F(TankWindows, AStoredPriceAboveThePumpsLimitStillLetsTheStockChange)
{
    // 70.1234 lies above the limit of 65,535, which applies to a price typed in the editor, not to
    // one already stored. The stock can still change to 7 litres, stored as 700.
    exec(QStringLiteral("UPDATE Lager SET [VK-Preis] = 70.1234 WHERE Nr = 2"));
    openList();
    selectTank(2);
    frmLEdit& e = openEditor(QStringLiteral("E"));
    EXPECT_EQ(e.txtVKPreis->text(), "70,123");
    ScriptedPrompt prompt;
    // leaving the untouched box says nothing
    e.EnterField(e.txtVKPreis);
    EXPECT_TRUE(e.LeaveField(e.txtVKPreis));
    e.txtMenge->setText(QStringLiteral("7"));
    e.Weiter();
    EXPECT_NE(e.Continue, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Menge FROM Lager WHERE Nr = 2")).toLongLong(), 700);
    // the price keeps its stored decimals, and no station was sent a price
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT [VK-Preis] FROM Lager WHERE Nr = 2")).toDouble(), 70.1234);
    // Q followed by 0 to 3 is a price for one of the four slots, as in 1:Q1054F; the lock, sent as
    // Q8, does not match.
    EXPECT_TRUE(sequence.filter(QRegularExpression(QStringLiteral("^\\d+:Q[0-3]"))).isEmpty()) << sequence.join(' ').toStdString();

    // a price typed into the box must fit the pumps, and the message names the limit
    frmLEdit& again = openEditor(QStringLiteral("E"));
    again.txtVKPreis->setText(QStringLiteral("70,124"));
    prompt.ok(QStringLiteral("Eingabe ausserhalb des erlaubten Bereichs: höchstens 65,535 je Liter"));
    again.Weiter();
    EXPECT_EQ(again.Continue, 0);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT [VK-Preis] FROM Lager WHERE Nr = 2")).toDouble(), 70.1234);
}
