// The deadline and interval panels of the vehicle list.
#include "vehicle_fixture.h"
#include "shell/ini_access.h"

// Checks which vehicles the two panels leave in the list. openPanel() builds a new list with a
// fixed day and opens the deadline or the interval panel; deadlines() also fills the two boxes and
// confirms, and listed() reads the resulting numbers. All of them work on the fixture's list
// member, so each call of openPanel() replaces the window before it and references to the old one
// end there.
class VehiclePanels : public VehicleFixture {
protected:
    // Walks the list's own recordset, not a copy, and so leaves its current row behind the last
    // one. The numbers are sorted, so the tests compare which vehicles are listed and not their
    // order.
    QList<int> listed()
    {
        QList<int> nrs;
        jet::Recordset& rs = list->datDaten->recordset();
        // An empty result returns before MoveFirst(), which needs a row to move to.
        if (rs.RecordCount() < 1)
            return nrs;
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext())
            nrs << rs.value("Nr").toInt();
        std::sort(nrs.begin(), nrs.end());
        return nrs;
    }
    frmFuhrpark& openPanel(bool deadlines)
    {
        list = std::make_unique<frmFuhrpark>();
        // Set before the window is shown and the panel opened, so the result does not depend on
        // the day the test runs.
        list->Today = 45458;   // 15.06.2024
        list->show();
        list->OpenPanel(deadlines);
        return *list;
    }
    frmFuhrpark& deadlines(const QString& back, const QString& ahead)
    {
        frmFuhrpark& w = openPanel(true);
        w.pnlTermine->txtVon->setText(back);
        w.pnlTermine->txtBis->setText(ahead);
        w.btnTWeiter_Click();
        return w;
    }
};

TEST_F(VehiclePanels, DeadlinesAroundToday)
{
    // 15.05., 16.05., 14.06., 15.06., 17.06., 18.06.2024; 7 has Termin2 only; 8 none
    const std::vector<double> days = {45427, 45428, 45457, 45458, 45460, 45461};
    for (size_t i = 0; i < days.size(); ++i)
        addVehicle(int(i + 1), QStringLiteral("V%1").arg(i + 1), {{"Termin1", days[i]}});
    addVehicle(7, "V7", {{"Termin2", 45460.0}});
    addVehicle(8, "V8");
    // The range starts 30 days back with that day included, 45458 - 30 = 45428, and ends before
    // 45458 + 3 = 45461. Vehicle 2 is just in, 1 and 6 are just out, and 7 comes in through
    // Termin2.
    deadlines("30", "3");
    EXPECT_EQ(listed(), (QList<int>{2, 3, 4, 5, 7}));
    EXPECT_TRUE(list->FilterMarked());
    EXPECT_EQ(ReadIniValue("Quorvel", "DeadlineAdvance", ""), "3");
    // With 0 days ahead the range ends before today, so vehicle 4 drops out; 0 back and 1 ahead
    // leaves today alone.
    deadlines("30", "0");
    EXPECT_EQ(listed(), (QList<int>{2, 3}));
    deadlines("0", "1");
    EXPECT_EQ(listed(), (QList<int>{4}));
}

TEST_F(VehiclePanels, IntervalsAroundTheOdometer)
{
    // With the preset 10000 back and 1000 ahead both ends count: 40000 and 51000 are listed for a
    // reading of 50000, 51001 is not. D to F have an interval equal to the size of their reading
    // and still stay out: D's reading is under 10000, E's is the marker 1 and F's is negative.
    addVehicle(1, "A", {{"KM-Stand", 50000}, {"Intervall1", 40000}});
    addVehicle(2, "B", {{"KM-Stand", 50000}, {"Intervall1", 51000}});
    addVehicle(3, "C", {{"KM-Stand", 50000}, {"Intervall2", 51001}});
    addVehicle(4, "D", {{"KM-Stand", 9000}, {"Intervall1", 9000}});
    addVehicle(5, "E", {{"KM-Stand", 1}, {"Intervall1", 1}});
    addVehicle(6, "F", {{"KM-Stand", -50000}, {"Intervall1", 50000}});
    frmFuhrpark& w = openPanel(false);
    EXPECT_EQ(w.pnlIntervalle->txtVon->text(), "10000");
    EXPECT_EQ(w.pnlIntervalle->txtBis->text(), "1000");
    w.btnIWeiter_Click();
    EXPECT_EQ(listed(), (QList<int>{1, 2}));
    EXPECT_TRUE(w.FilterMarked());
}

// An emptied box takes its fill value; a count out of range stores nothing and keeps the
// panel; "&Abbrechen" lists every vehicle and leaves the mark alone.
TEST_F(VehiclePanels, BoxChecksAndCancel)
{
    addVehicle(1, "A");
    frmFuhrpark& w = openPanel(true);
    w.pnlTermine->txtVon->setText(" ");
    w.pnlTermine->txtBis->setText("");
    EXPECT_TRUE(w.pnlTermine->CheckBox(w.pnlTermine->txtBis));
    EXPECT_EQ(w.pnlTermine->txtBis->text(), "30");
    for (const char* bad : {"1001", "-5"}) {
        w.pnlTermine->txtBis->setText(bad);
        ScriptedPrompt prompt;
        prompt.ok("Eingabe außerhalb des erlaubten Bereichs");
        w.btnTWeiter_Click();
        EXPECT_TRUE(w.pnlTermine->isVisible());
        // The default "leer" comes back only while the key is absent, so this shows that nothing
        // was written.
        EXPECT_EQ(ReadIniValue("Quorvel", "DeadlineBack", "leer"), "leer");
    }
    w.pnlTermine->btnAbbrechen->click();
    EXPECT_FALSE(w.pnlTermine->isVisible());
    EXPECT_EQ(listed(), (QList<int>{1}));
    EXPECT_FALSE(w.FilterMarked());
    EXPECT_TRUE(w.btnNeu->isEnabled());
}

// The list opened with a panel builds its columns only when the panel is left: closed before
// that, it has no layout to store and the stored one stays as it was.
TEST_F(VehiclePanels, ClosingBeforeThePanelWasLeftKeepsTheStoredLayout)
{
    addVehicle(1, "A");
    for (bool withDeadlines : {true, false}) {
        SCOPED_TRACE(withDeadlines ? "deadlines" : "intervals");
        // Written again in each pass, so the second panel is not judged by what the first one
        // left.
        WriteIniValue("FormParameters", "FleetSortCol", "3");
        WriteIniValue("FormParameters", "FleetColWidths_1", "800#900#1000#");
        WriteIniValue("FormParameters", "FleetColSequence", "2#1#0#");
        frmFuhrpark& w = openPanel(withDeadlines);
        // No columns means no widths and no sequence; storing them on closing would replace the
        // user's layout with nothing.
        EXPECT_EQ(w.datDaten->columnCount(), 0);
        w.close();
        EXPECT_EQ(ReadIniValue("FormParameters", "FleetSortCol", ""), "3");
        EXPECT_EQ(ReadIniValue("FormParameters", "FleetColWidths_1", ""), "800#900#1000#");
        EXPECT_EQ(ReadIniValue("FormParameters", "FleetColSequence", ""), "2#1#0#");
    }
}
