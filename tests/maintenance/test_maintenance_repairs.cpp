// The card terminal's day end and the repairs of booked data: the date correction, the fill
// of vehicle fields into the fuellings and the stock reconciliation with the pumps.
#include "records_fixture.h"

#include "maintenance/database_repairs.h"
#include "maintenance/pending_stock.h"
#include "platform/ExclusiveLock.h"
#include "platform/Terminate.h"
#include "shell/conversions.h"
#include "stock/delivery_store.h"

#include <QFileInfo>
#include <QPushButton>
#include <functional>
#include <type_traits>

using A = Prompt::Answer;

// What a reconciliation takes off a tank and what a delivery books on one are two types of
// their own: this file includes both headers, which one name for two layouts would not allow.
static_assert(!std::is_same_v<TankBooking, DeliveryBooking>);

namespace {
// Builds a date as the database keeps it: whole days plus the time as a fraction of a day. 1
// January 2000 is 36526, and noon adds 0.5.
double at(int year, int month, int day, int hour = 0, int minute = 0)
{
    return DateSerial(year, month, day) + TimeSerial(hour, minute, 0);
}
// Half a day before 1 January 2000, the limit below which the date correction treats a fuelling's
// date as invalid.
const double kOld = at(1999, 12, 31, 12, 0);
} // namespace

// ---- Day end ---------------------------------------------------------------------------

class DayEndTest : public RecordsTest {
protected:
    // The base set-up runs first, since the simulators it prepares are changed here. U2 starts the
    // day end and U3 asks for the totals; the simulator is told to expect both with the line end
    // "\n\r", in this order of the two characters.
    void SetUp() override
    {
        RecordsTest::SetUp();
        Shell::ActiveOperationMode = QStringLiteral("ATM");
        for (const char* prefix : {"U2", "U3"})
            sims[0].requireLineEnd(QString::fromLatin1(prefix), "\n\r");
    }
    // Checked before the base clears up: a command with the wrong line end would be listed as
    // refused, and a test that looks only at labels could miss it.
    void TearDown() override
    {
        EXPECT_EQ(sims[0].refused(), QStringList{});
        RecordsTest::TearDown();
    }
    // Counts the entries that are exactly "U3", that is, the requests for totals the station has
    // received, repeats included.
    int polls() const { return int(received(0).count(QStringLiteral("U3"))); }
};

// With dayEndPolls = 3 the station puts off the first three requests, so the fourth brings the
// totals. The reply has 20 digits, ten for each label in hundredths: the first half is 0 and gives
// "0,00", the second is 12345 and gives "123,45".
TEST_F(DayEndTest, PollsUntilTheTerminalHasItsTotal)
{
    frmWartung& w = open();
    sims[0].terminal().dayEndPolls = 3;
    sims[0].terminal().cardDayTotals = QStringLiteral("00000000000000012345");
    // An old text in the label shows that a total of zero is written too, not just left out.
    w.lblTagessumme1->setText(QStringLiteral("alt"));
    ScriptedPrompt prompt; // no box
    w.btnTagesende_Click();
    EXPECT_EQ(received(0).first(), QStringLiteral("U2"));
    EXPECT_EQ(polls(), 4);
    EXPECT_EQ(w.lblTagessumme2->text(), QStringLiteral("123,45"));
    EXPECT_EQ(w.lblTagessumme1->text(), QStringLiteral("0,00"));
    // From here on the clean-up is checked: the button is usable again, the link is free, the
    // monitor was shown once and is hidden, and the timer has stopped.
    EXPECT_TRUE(w.button(QStringLiteral("btnTagesende"))->isEnabled());
    EXPECT_FALSE(Link::CommBusy);
    EXPECT_FALSE(monitor.visible);
    EXPECT_EQ(monitor.shown, 1);
    EXPECT_FALSE(w.Timer1->isActive());
}

// When U2 is refused or not answered, the totals must not be asked for. Each case expects its
// message boxes in order, no U3 at all and the window back in its idle state.
TEST_F(DayEndTest, RepliesToTheDayEndThatAskNoTotals)
{
    const struct {
        const char* reply; // "" no reply
        QStringList texts;
    } cases[] = {
        {"1", {"Station nicht gesperrt oder in Verwendung"}},
        {"2", {"Befehl von Station nicht ausgeführt"}},
        {"", {"Keine Antwort", "Fehler beim Übertragen des Befehls"}},
    };
    frmWartung& w = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        sims[0].terminal().dayEndReply = QString::fromLatin1(c.reply);
        if (*c.reply == 0)
            sims[0].queueFaultOn(QStringLiteral("U2"), SimFault::NoReply, Link::CommAttempts);
        // Both labels get a text and the button is disabled before the call, so the checks below
        // show that the handler itself clears the labels and enables the button, not that they
        // happened to be so.
        w.lblTagessumme1->setText(QStringLiteral("alt"));
        w.lblTagessumme2->setText(QStringLiteral("alt"));
        w.button(QStringLiteral("btnTagesende"))->setEnabled(false);
        ScriptedPrompt prompt;
        for (const QString& t : c.texts)
            prompt.ok(t);
        w.btnTagesende_Click();
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_EQ(polls(), 0);
        EXPECT_EQ(w.lblTagessumme1->text(), QString());
        EXPECT_EQ(w.lblTagessumme2->text(), QString());
        EXPECT_TRUE(w.button(QStringLiteral("btnTagesende"))->isEnabled());
        EXPECT_FALSE(Link::CommBusy);
        EXPECT_FALSE(shown(w.btnAbbrechen));
    }
}

// The station would put off the totals a million times, so the abort alone can end the loop. It is
// pressed from inside the simulator's callback, while the fifth U3 is being received; the count
// staying at 5 proves that no further request goes out.
TEST_F(DayEndTest, AbortDuringThePolling)
{
    frmWartung& w = open();
    sims[0].terminal().dayEndPolls = 1000000;
    int seen = 0;
    bool busyWhilePolling = true;
    sims[0].onCommand = [&](const QString& c) {
        // The received text has seven characters before the command's name, so the name is
        // compared from there on.
        if (c.mid(7).startsWith(QStringLiteral("U3"))) {
            busyWhilePolling = busyWhilePolling && Link::CommBusy;
            if (++seen == 5)
                w.btnAbbrechen_Click();
        }
    };
    ScriptedPrompt prompt; // the abort shows nothing of its own
    w.btnTagesende_Click();
    // The callback refers to local variables of this test, so it is taken off before they go.
    sims[0].onCommand = nullptr;
    EXPECT_EQ(seen, 5);
    EXPECT_TRUE(busyWhilePolling);
    EXPECT_EQ(w.lblTagessumme2->text(), QString());
    EXPECT_FALSE(Link::CommBusy);
    EXPECT_TRUE(w.button(QStringLiteral("btnTagesende"))->isEnabled());
}

// Covers a total that doesn't arrive and one that can't be read. Both must end with a message and
// a free link, and the second run starts normally after the first has failed.
TEST_F(DayEndTest, PollingErrors)
{
    frmWartung& w = open();
    {
        // One fault for each attempt, so the built-in repeats go unanswered as well. They are used
        // up by the end of this block and don't reach the next one.
        sims[0].queueFaultOn(QStringLiteral("U3"), SimFault::NoReply, Link::CommAttempts);
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Keine Antwort"));
        prompt.ok(QStringLiteral("Fehler beim Übertragen der Daten; Kein Resultat"));
        w.btnTagesende_Click();
        EXPECT_EQ(prompt.pending(), 0u);
    }
    {
        // The first ten digits are a proper number, the second ten begin with "xx". Converting
        // them raises the type error, and the second label must stay empty.
        sims[0].terminal().cardDayTotals = QStringLiteral("0000000100xx00000001");
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Fehler: Code: Typen unverträglich"));
        w.btnTagesende_Click();
        EXPECT_EQ(w.lblTagessumme2->text(), QString());
    }
    EXPECT_FALSE(Link::CommBusy);
}

// With the link in use, the button offers to abort the running exchange and does not start a day
// end of its own. "No" leaves the busy flag, the monitor and the abort button as they are; "Yes"
// resets all three. Neither answer sends a command.
TEST_F(DayEndTest, WhileAnotherExchangeRuns)
{
    frmWartung& w = open();
    for (const A answer : {A::No, A::Yes}) {
        Link::CommBusy = true;
        monitor.visible = true;
        w.btnAbbrechen->show();
        ScriptedPrompt prompt;
        prompt.answer(answer, QStringLiteral("Abbrechen?"));
        w.btnTagesende_Click();
        EXPECT_TRUE(sims[0].commands().isEmpty());
        EXPECT_EQ(Link::CommBusy, answer == A::No);
        EXPECT_EQ(monitor.visible, answer == A::No);
        EXPECT_EQ(shown(w.btnAbbrechen), answer == A::No);
    }
}

// ---- Date correction -------------------------------------------------------------------

class RepairsTest : public RecordsTest {
protected:
    // Fuellings in Nr order: (vehicle, date).
    void fuellings(const std::vector<std::pair<int, double>>& rows)
    {
        // Empties the table first so that the numbers start at 1 in each case and match the
        // positions in the expected list.
        exec(QStringLiteral("DELETE FROM Tankdaten"));
        int nr = 1;
        for (const auto& [vehicle, date] : rows)
            addFuelling({{"Nr", nr++}, {"FPtr", vehicle}, {"Datum", date}});
    }
    // Reads the date as a plain number, so that it can be compared with the day serials built by
    // at().
    double dateOf(int nr) { return scalar(QStringLiteral("SELECT CAST(Datum AS REAL) FROM Tankdaten WHERE Nr = ?"), {nr}).toDouble(); }
};

// The correction walks the fuellings by Nr and gives each date before 36526 the last valid date
// plus five minutes. A corrected one becomes the base for the next: after 10:00 come 10:05 and
// 10:10. When another fuelling already has the time, five more minutes are added. Old records
// ahead of all valid ones are based on the valid one that follows.
TEST_F(RepairsTest, DateCorrectionCases)
{
    const double ten = at(2003, 3, 5, 10, 0);
    const struct {
        const char* name;
        std::vector<std::pair<int, double>> rows;
        std::vector<double> expected; // Datum of Nr 1, 2, ...
        int changed;
    } cases[] = {
        {"after the last valid one", {{17, ten}, {17, kOld}}, {ten, at(2003, 3, 5, 10, 5)}, 1},
        {"its time taken by another", {{17, ten}, {17, kOld}, {18, at(2003, 3, 5, 10, 5)}},
         {ten, at(2003, 3, 5, 10, 10), at(2003, 3, 5, 10, 5)}, 1},
        {"several in a row", {{17, ten}, {17, kOld}, {18, kOld}, {17, at(2004, 1, 1, 8, 0)}, {17, 100.0}},
         {ten, at(2003, 3, 5, 10, 5), at(2003, 3, 5, 10, 10), at(2004, 1, 1, 8, 0), at(2004, 1, 1, 8, 5)}, 3},
        {"exactly 1 January 2000", {{17, ten}, {18, 36526.0}, {17, kOld}},
         {ten, 36526.0, at(2000, 1, 1, 0, 5)}, 1},
        {"old ones before every valid one", {{17, kOld}, {18, kOld}, {17, ten}},
         {at(2003, 3, 5, 10, 5), at(2003, 3, 5, 10, 10), ten}, 2},
    };
    frmWartung& w = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is filled again for each case, because the handler works on all fuellings and
        // would otherwise meet the corrected ones of the case before.
        fuellings(c.rows);
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Funktion ausgeführt, %1 Tankungen geändert, mit 5 Minuten Zeitdifferenz an den "
                                 "letzten gültigen Datensatz angehängt")
                      .arg(c.changed));
        w.button(QStringLiteral("btnAdjustDate"))->click();
        EXPECT_EQ(prompt.pending(), 0u);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_DOUBLE_EQ(dateOf(int(i) + 1), c.expected[i]) << "Nr " << i + 1;
    }
}

// Nr 2 takes 9:00 plus five minutes before the walk reaches Nr 4. Each correction stands by
// itself, so an error ends the run without undoing earlier ones, unlike the fill further down,
// which changes all rows or none.
TEST_F(RepairsTest, DateCorrectionRefusedByTheVehiclesOwnFuelling)
{
    const double ten = at(2003, 3, 5, 10, 0);
    // Nr 2 is corrected; for Nr 4, 10:05 is taken and vehicle 17 has 10:10 already: the
    // index refuses it, and what came before stays corrected
    fuellings({{18, at(2003, 3, 5, 9, 0)}, {18, kOld}, {17, ten}, {17, kOld}, {18, at(2003, 3, 5, 10, 5)},
               {17, at(2003, 3, 5, 10, 10)}});
    frmWartung& w = open();
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Fehler beim Bearbeiten der Tankdaten, Code: "));
    w.btnAdjustDate_Click();
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_DOUBLE_EQ(dateOf(2), at(2003, 3, 5, 9, 5)) << "corrected before the error, and kept";
    EXPECT_DOUBLE_EQ(dateOf(4), kOld) << "refused";
}

TEST_F(RepairsTest, DateCorrectionWithoutAValidFuelling)
{
    fuellings({{17, kOld}, {18, 36526.0}});
    frmWartung& w = open();
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Keine Daten mit Normaldatum gefunden, Funktion abgebrochen"));
    w.btnAdjustDate_Click();
    EXPECT_DOUBLE_EQ(dateOf(1), kOld);
}

// ---- Fill ------------------------------------------------------------------------------

TEST_F(RepairsTest, FillCopiesTheSharedVehicleFields)
{
    // Sets up one field for each rule of the choice. KostenNr and "Abteilung Ost" exist in both
    // tables and are to be filled; the later ones test names with "#", names that differ in case
    // and a name with a hyphen.
    jet::Database& d = Shell::MainDatabase;
    d.AppendField(QStringLiteral("Tankdaten"), {QStringLiteral("KostenNr"), jet::FieldType::Text, 80});
    d.AppendField(QStringLiteral("Tankdaten"), {QStringLiteral("Abteilung Ost"), jet::FieldType::Text, 30});
    d.AppendField(QStringLiteral("Fuhrpark"), {QStringLiteral("Abteilung Ost"), jet::FieldType::Text, 30});
    d.AppendField(QStringLiteral("Tankdaten"), {QStringLiteral("#Geheim"), jet::FieldType::Text, 30});
    d.AppendField(QStringLiteral("Fuhrpark"), {QStringLiteral("#Geheim"), jet::FieldType::Text, 30});
    d.AppendField(QStringLiteral("Tankdaten"), {QStringLiteral("notiz"), jet::FieldType::Text, 30});
    d.AppendField(QStringLiteral("Tankdaten"), {QStringLiteral("BK-Bezahlung"), jet::FieldType::Integer});
    d.AppendField(QStringLiteral("Fuhrpark"), {QStringLiteral("BK-Bezahlung"), jet::FieldType::Integer});
    // Sorte, KM-Stand and Verbrauch get values as well, so that copying them by mistake would
    // show: the fuelling has its own "Diesel" and 1234, which must survive.
    exec(QStringLiteral("UPDATE Fuhrpark SET KostenNr = 'K17', [Abteilung Ost] = 'Lager', [#Geheim] = 'x', "
                        "Notiz = 'n', [BK-Bezahlung] = 1, Sorte = 4, [KM-Stand] = 5000, Verbrauch = 9 WHERE Nr = 17"));
    // The list is checked before the button is pressed, so a wrong choice of fields can be told
    // from a failing update. "#Geheim" and "notiz" are missing from it although Fuhrpark has a
    // field for each.
    EXPECT_EQ(FleetFieldsToFill(d), (QStringList{"KostenNr", "Abteilung Ost", "BK-Bezahlung"}));
    // Three kinds of fuelling: one with a known vehicle, one whose vehicle 99 is not in Fuhrpark,
    // and one with no vehicle. Just the first may change.
    addFuelling({{"Nr", 1}, {"FPtr", 17}, {"Datum", at(2010, 1, 1)}, {"Sorte", "Diesel"}, {"KM-Stand", 1234}});
    addFuelling({{"Nr", 2}, {"FPtr", 99}, {"Datum", at(2010, 1, 1)}, {"KostenNr", "alt"}});
    addFuelling({{"Nr", 3}, {"Datum", at(2010, 1, 2)}});

    frmWartung& w = open();
    ScriptedPrompt prompt;
    prompt.answer(A::Yes, QStringLiteral("Fuhrparkbezogene Felder in 'Tankdaten' füllen?"));
    prompt.ok(QStringLiteral("Funktion ausgeführt"));
    w.button(QStringLiteral("btnFillTankdaten"))->click();
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_TRUE(w.button(QStringLiteral("btnFillTankdaten"))->isEnabled());
    // Reads the row again from the database and returns its fields in a fixed order, so index 0 is
    // KostenNr in the checks below.
    const auto row = [](int nr) {
        jet::Recordset rs = Shell::MainDatabase.OpenRecordset(QStringLiteral("SELECT * FROM Tankdaten WHERE Nr = ?"), {nr});
        return QVariantList{rs.value(QStringLiteral("KostenNr")), rs.value(QStringLiteral("Abteilung Ost")),
                            rs.value(QStringLiteral("BK-Bezahlung")), rs.value(QStringLiteral("#Geheim")),
                            rs.value(QStringLiteral("notiz")), rs.value(QStringLiteral("Sorte")),
                            rs.value(QStringLiteral("KM-Stand"))};
    };
    EXPECT_EQ(row(1), (QVariantList{"K17", "Lager", 1, QVariant(), QVariant(), "Diesel", 1234}));
    EXPECT_EQ(row(2).value(0), QVariant("alt")) << "no vehicle 99: unchanged";
    EXPECT_TRUE(row(3).value(0).isNull());
}

TEST_F(RepairsTest, FillWithNothingToFillOrAFailingUpdate)
{
    frmWartung& w = open();
    {
        // the fresh schema shares only excluded fields
        ScriptedPrompt prompt;
        prompt.answer(A::Yes);
        prompt.ok(QStringLiteral("Keine Felder zum Update gefunden"));
        w.btnFillTankdaten_Click();
    }
    {
        // After "No" no further box is expected, not even the one about missing fields.
        ScriptedPrompt prompt;
        prompt.answer(A::No);
        w.btnFillTankdaten_Click();
    }
    // Fuhrpark already has KostenNr, so adding it to Tankdaten makes it a shared field and gives
    // the update something to do.
    Shell::MainDatabase.AppendField(QStringLiteral("Tankdaten"), {QStringLiteral("KostenNr"), jet::FieldType::Text, 80});
    exec(QStringLiteral("UPDATE Fuhrpark SET KostenNr = 'K' || Nr"));
    addFuelling({{"Nr", 1}, {"FPtr", 17}, {"Datum", at(2010, 1, 1)}});
    addFuelling({{"Nr", 2}, {"FPtr", 18}, {"Datum", at(2010, 1, 1)}});
    // The trigger stops the update at vehicle 18 only. The row of vehicle 17 could be written by
    // then, so a count of 0 proves that it was undone along with the rest.
    exec(QStringLiteral("CREATE TRIGGER kaputt BEFORE UPDATE ON Tankdaten WHEN NEW.FPtr = 18 "
                        "BEGIN SELECT RAISE(ABORT, 'kaputt'); END"));
    ScriptedPrompt prompt;
    prompt.answer(A::Yes);
    prompt.ok(QStringLiteral("Fehler beim Update der Felddaten, Code: "));
    w.btnFillTankdaten_Click();
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Tankdaten WHERE KostenNr IS NOT NULL")).toInt(), 0)
        << "all rows or none";
}

// ---- Stock reconciliation --------------------------------------------------------------

class ReconcileTest : public RepairsTest {
protected:
    // Tank 1 comes from the base fixture with 100000, tank 2 is added with 50000. With the four
    // pumps set as below, a single reply covers a normal booking, a quantity without a tank, a
    // negative one and one for a tank that doesn't exist.
    void SetUp() override
    {
        RepairsTest::SetUp();
        addTank(2, QStringLiteral("Tank 2"), 1, 50000);
        // station 1: pump A on tank 1, B without a tank, C on tank 2, D on a tank that is gone
        exec(QStringLiteral("UPDATE Stationen SET LagerB = NULL, LagerC = 2, LagerD = 9 WHERE Nr = 1"));
        for (const char* prefix : {"JK"})
            sims[0].requireLineEnd(QString::fromLatin1(prefix), "\r\n");
        sims[0].requireLineEnd(QStringLiteral("JL"), "\n\r");
        // One quantity for each pump from A to D, in hundredths of a litre and ten characters
        // long, sign included. The expected stocks in the tests below follow from these values.
        sims[0].terminal().dispensed = {"0000000250", "0000000100", "-000000300", "0000000007"};
        // The path of the safety copy is global and some tests change it, so it is saved here and
        // put back in TearDown.
        savedCopy_ = Shell::LinkSetup.DBTDIName;
    }
    void TearDown() override
    {
        Shell::LinkSetup.DBTDIName = savedCopy_;
        RepairsTest::TearDown();
    }
    QVariantList stock() { return {stockOf(1), stockOf(2)}; }
    // A stock that is NULL reads as 0 here; a test that must tell the two apart has to ask for the
    // value itself.
    qint64 stockOf(int tank) { return scalar(QStringLiteral("SELECT Menge FROM Lager WHERE Nr = ?"), {tank}).toLongLong(); }
    // The beginning of the error box of a reconciliation. The scripted boxes are matched by a part
    // of their text, so without an argument this fits whatever reason follows.
    static QString failure(const QString& text = {})
    {
        return QStringLiteral("Fehler beim Einlesen der Lagerdaten, Code: ") + text;
    }
    QString savedCopy_;
};

// The full exchange: JK reads the quantities, JL tells the station that they have been taken over,
// and then the stock is booked. The quantity of pump D can't be booked and is reported, but it
// doesn't hold up the others.
TEST_F(ReconcileTest, BooksTheQuantitiesOnceTheStationConfirms)
{
    frmWartung& w = open();
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Die Menge kann Lager D nicht zugeordnet werden"));
    QPushButton* reconcile = w.button(QStringLiteral("btnDresserLager"));
    EXPECT_EQ(reconcile->text(), "&Dresser Lagerabgleich");
    reconcile->click();
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(received(0), (QStringList{"JK", "JL"}));
    // 2.5 l off tank 1, slot B dropped, a negative quantity raises tank 2
    EXPECT_EQ(stock(), (QVariantList{100000 - 250, 50000 + 300}));
    // The station sets its counters to zero on the confirmation, so from then on the program alone
    // knows the quantities. That is why the order of keeping, confirming and booking matters in
    // the tests below.
    EXPECT_EQ(sims[0].terminal().dispensed, QStringList(4, QStringLiteral("0000000000")));
    EXPECT_FALSE(Link::CommBusy);
    EXPECT_FALSE(shown(w.btnAbbrechen));
    EXPECT_EQ(w.lblMessage->text(), QString());
    EXPECT_FALSE(Shell::MainDatabase.inTransaction());
}

TEST_F(ReconcileTest, ATankWhoseStockWasNeverSetCountsFromZero)
{
    // In SQL, NULL less 250 would stay NULL and the quantity would be lost. The booking has to
    // count from 0 and arrive at -250.
    exec(QStringLiteral("UPDATE Lager SET Menge = NULL WHERE Nr = 1"));
    frmWartung& w = open();
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Die Menge kann Lager D nicht zugeordnet werden"));
    w.button(QStringLiteral("btnDresserLager"))->click();
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(stock(), (QVariantList{-250, 50000 + 300}));
    EXPECT_FALSE(scalar(QStringLiteral("SELECT Menge FROM Lager WHERE Nr = 1")).isNull());
}

// As long as the station has not confirmed, the stock stays as it is and the station keeps its
// quantities. The cases go through the failures in both steps, with the boxes and the commands
// sent for each. A fault count of 2 covers the first attempt and its repeat, which is why an
// unanswered command appears twice.
TEST_F(ReconcileTest, ARefusedConfirmationBooksNothing)
{
    const QString copy = dir.file(QStringLiteral("Sicher.mdb"));
    Shell::LinkSetup.DBTDIName = copy;
    const struct {
        const char* name;
        std::function<void(StationSimulator&)> arrange;
        QStringList texts;
        QStringList sent;
    } cases[] = {
        {"JL answered 1", [](StationSimulator& s) { s.terminal().confirmReply = QStringLiteral("1"); },
         {"Lager D", failure()}, {"JK", "JL"}},
        {"JL not answered", [](StationSimulator& s) { s.queueFaultOn(QStringLiteral("JL"), SimFault::NoReply, 2); },
         {"Lager D", "Keine Antwort", failure()}, {"JK", "JL", "JL"}},
        {"JK not answered", [](StationSimulator& s) { s.queueFaultOn(QStringLiteral("JK"), SimFault::NoReply, 2); },
         {"Keine Antwort"}, {"JK", "JK"}},
        {"JK without data", [](StationSimulator& s) { s.queueFaultOn(QStringLiteral("JK"), SimFault::BareAck, 2); },
         {failure(QStringLiteral("Typen unverträglich"))}, {"JK"}},
        {"JK quantity too big", [](StationSimulator& s) { s.terminal().dispensed[1] = QStringLiteral("9999999999"); },
         {failure(QStringLiteral("Überlauf"))}, {"JK"}},
    };
    frmWartung& w = open();
    // In the case without data and the one with too big a quantity, JK has been answered but its
    // content fails to convert, so the run ends before a tank is looked up: no box about Lager D
    // and no JL. The big quantity belongs to pump B, which has no tank, so all four are converted
    // before any is dropped.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case with a bare acknowledgement queues two faults but sends JK once. The one left
        // over would disturb the next case if it weren't removed.
        sims[0].clearFaults();
        sims[0].terminal().confirmReply = QStringLiteral("0");
        sims[0].terminal().dispensed = {"0000000250", "0000000100", "-000000300", "0000000007"};
        c.arrange(sims[0]);
        // Taken after arrange, which may itself change the quantities, and compared after the run.
        const QStringList held = sims[0].terminal().dispensed;
        // The simulator's list of commands grows over all cases, so the ones sent by this run are
        // those after this count.
        const int before = int(sims[0].commands().size());
        // Without this, the copy left by an earlier case would satisfy the check further down.
        QFile::remove(copy);
        ScriptedPrompt prompt;
        for (const QString& t : c.texts)
            prompt.ok(t);
        w.btnDresserLager_Click();
        EXPECT_EQ(prompt.pending(), 0u);
        QStringList sent = received(0).mid(before);
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(stock(), (QVariantList{100000, 50000}));
        EXPECT_EQ(sims[0].terminal().dispensed, held) << "the station still holds them for the next run";
        EXPECT_FALSE(QFileInfo::exists(PendingStockPath(Shell::MainDatabase.name()))) << "nothing left to book";
        EXPECT_FALSE(Shell::MainDatabase.inTransaction());
        EXPECT_TRUE(QFileInfo(copy).isFile()) << "the safety copy is made first all the same";
        EXPECT_TRUE(Shell::MainDatabase.isOpen()) << "the program goes on";
        EXPECT_FALSE(Link::CommBusy);
    }
}

// JL goes out twice because the first reply gets lost, but the quantities are booked once: the
// booking depends on the confirmation as a whole, not on each attempt.
TEST_F(ReconcileTest, ALostConfirmationThatIsRepeatedCommits)
{
    sims[0].queueFaultOn(QStringLiteral("JL"), SimFault::LostReply, 1);
    frmWartung& w = open();
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Lager D"));
    w.btnDresserLager_Click();
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(received(0), (QStringList{"JK", "JL", "JL"}));
    EXPECT_EQ(stock(), (QVariantList{100000 - 250, 50000 + 300}));
}

// Both obstacles must stop the run before JK is sent. Otherwise quantities could be read without a
// copy of the database, or two exchanges could mix on one link.
TEST_F(ReconcileTest, NothingIsSentWhenTheSafetyCopyFailsOrTheLinkIsBusy)
{
    frmWartung& w = open();
    // The folder "fehlt" isn't created, so the copy can't be written.
    Shell::LinkSetup.DBTDIName = dir.file(QStringLiteral("fehlt/Sicher.mdb"));
    {
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Fehler beim Erstellen der Datenbankkopie"));
        w.btnDresserLager_Click();
    }
    // Takes the failing path away, which leaves the busy link as the reason why the second run
    // does nothing. Unlike the day end, this button ends without a question.
    Shell::LinkSetup.DBTDIName.clear();
    Link::CommBusy = true;
    {
        ScriptedPrompt prompt; // no question
        w.btnDresserLager_Click();
    }
    Link::CommBusy = false;
    EXPECT_TRUE(sims[0].commands().isEmpty());
    EXPECT_EQ(stock(), (QVariantList{100000, 50000}));
}

// ---- What another command does while the station confirms, and the pending quantities ----

namespace {
const double kTen = at(2003, 3, 5, 10, 0);
} // namespace

// Adds what the tests of the waiting time need: the path of the file that keeps quantities not
// booked yet, and a way to run another command in the middle of the confirmation.
class PendingReconcileTest : public ReconcileTest {
protected:
    void TearDown() override
    {
        // The writer is global. Resetting it here also covers a test that stops early, so a
        // failing writer isn't carried into the next one.
        SetPendingStockWriter({});
        ReconcileTest::TearDown();
    }
    // The path follows from the database's name, so a later run on the same database finds the
    // same file.
    QString pending() const { return PendingStockPath(Shell::MainDatabase.name()); }
    // Runs `other` once, when the station receives the confirmation: the reconciliation is
    // waiting for its reply then.
    void duringConfirmation(std::function<void()> other)
    {
        // The function is copied into the callback, which outlives this call. The flag is set
        // before the function runs, so a command that it causes can't start it a second time.
        sims[0].onCommand = [other, done = false](const QString& command) mutable {
            if (!done && command.mid(7).startsWith(QStringLiteral("JL"))) {
                done = true;
                other();
            }
        };
    }
};

// While the reconciliation waits for the reply to JL, a second handler changes the same database.
// Its result must stay when the station refuses, so the wait can't take place inside an open
// transaction whose rollback would undo both. The four cases pair a date correction and an import
// with either answer.
TEST_F(PendingReconcileTest, AnotherCommandDuringTheConfirmationKeepsItsResult)
{
    const QString corrected = QStringLiteral("Funktion ausgeführt, 1 Tankungen geändert");
    const struct {
        const char* name;
        bool import; // else the date correction
        const char* confirmation;
    } cases[] = {
        {"date correction, confirmed", false, "0"},
        {"date correction, refused", false, "1"},
        {"import, confirmed", true, "0"},
        {"import, refused", true, "1"},
    };
    frmWartung& w = open();
    int minute = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++minute; // a record imported before is not booked again
        // Puts fuellings, both stocks, the import file and the station's quantities back to the
        // same start, so that each case can be calculated by itself.
        fuellings({{17, kTen}, {17, kOld}});
        exec(QStringLiteral("UPDATE Lager SET Menge = CASE Nr WHEN 1 THEN 100000 ELSE 50000 END"));
        QFile file(stationFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(Cp1252::encode(lineOf(record(18, minute, 1111)) + QStringLiteral("\r\n")));
        file.close();
        sims[0].terminal().dispensed = {"0000000250", "0000000100", "-000000300", "0000000007"};
        sims[0].terminal().confirmReply = QString::fromLatin1(c.confirmation);
        const bool confirmed = *c.confirmation == '0';

        ScriptedPrompt prompt;
        // The order of the boxes shows the course of the run: first the tank that can't be found,
        // then the boxes of the inner command, and last the failure once the refusal is in.
        prompt.ok(QStringLiteral("Die Menge kann Lager D nicht zugeordnet werden"));
        if (c.import) {
            prompt.answer(A::Yes, QStringLiteral("einlesen"));
            prompt.ok(QStringLiteral("Daten importiert"));
        } else {
            prompt.ok(corrected);
        }
        if (!confirmed)
            prompt.ok(failure());
        bool ran = false;
        duringConfirmation([&] {
            ran = true;
            if (c.import)
                w.btnTankdatenImport_Click();
            else
                w.btnAdjustDate_Click();
        });
        w.btnDresserLager_Click();
        // Without this check, a callback that didn't run would leave the cause of the later
        // failures unclear.
        EXPECT_TRUE(ran);
        EXPECT_EQ(prompt.pending(), 0u);
        // the other command's work stays whatever the station answered
        if (c.import)
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Tankdaten WHERE Menge = 1111")).toInt(), 1);
        else
            EXPECT_DOUBLE_EQ(dateOf(2), at(2003, 3, 5, 10, 5));
        const qint64 imported = c.import ? 1111 : 0;
        // The import takes its 1111 off tank 1 whatever the answer, the reconciliation its 250
        // after a "0" only. An import with a confirmation thus leaves 100000 - 1111 - 250 = 98639
        // in tank 1 and 50300 in tank 2; with a refusal it leaves 98889 and 50000.
        EXPECT_EQ(stock(), (QVariantList{100000 - imported - (confirmed ? 250 : 0), 50000 + (confirmed ? 300 : 0)}));
        EXPECT_FALSE(Shell::MainDatabase.inTransaction());
        EXPECT_FALSE(QFileInfo::exists(pending()));
        EXPECT_FALSE(Link::CommBusy);
    }
}

// Three runs in a row. The first is confirmed but can't book, so the quantities stay in the
// pending file; the second books them from there; the third must not book them again.
TEST_F(PendingReconcileTest, AFailedBookingAfterTheConfirmationLosesNothing)
{
    frmWartung& w = open();
    // Lets each update of a stock fail while the exchange with the station works normally.
    exec(QStringLiteral("CREATE TRIGGER voll BEFORE UPDATE ON Lager BEGIN SELECT RAISE(ABORT, 'voll'); END"));
    {
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Lager D"));
        prompt.ok(failure());
        w.btnDresserLager_Click();
        EXPECT_EQ(prompt.pending(), 0u);
        // The box names the file, since the station has already let go of the quantities and this
        // file is the place where they still exist.
        EXPECT_TRUE(prompt.texts().last().contains(QStringLiteral("Die gelesenen Mengen liegen in der Datei ") + pending()));
    }
    EXPECT_EQ(sims[0].terminal().dispensed, QStringList(4, QStringLiteral("0000000000"))) << "the station let go";
    EXPECT_EQ(stock(), (QVariantList{100000, 50000}));
    QFile kept(pending());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // Kept by tank number, not by pump: pump B has no tank and is missing, while tank 9 is kept
    // although it isn't in the database.
    EXPECT_EQ(ParsePendingStock(kept.readAll()), (std::vector<TankBooking>{{1, 250}, {2, -300}, {9, 7}}));
    kept.close();
    EXPECT_FALSE(Shell::MainDatabase.inTransaction());

    // the next run books them first, though the station does not answer
    exec(QStringLiteral("DROP TRIGGER voll"));
    // With JK unanswered, the change in stock after this run can come from the pending file alone.
    sims[0].queueFaultOn(QStringLiteral("JK"), SimFault::NoReply, Link::CommAttempts);
    {
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Keine Antwort"));
        w.btnDresserLager_Click();
        EXPECT_EQ(prompt.pending(), 0u);
    }
    EXPECT_EQ(stock(), (QVariantList{100000 - 250, 50000 + 300}));
    EXPECT_FALSE(QFileInfo::exists(pending()));

    // and once only: the run after that books what the station dispensed since
    sims[0].terminal().dispensed = {"0000000100", "0000000000", "0000000000", "0000000000"};
    {
        ScriptedPrompt prompt;
        // The box about pump D comes up even with a quantity of zero, because it depends on the
        // missing tank and not on the amount.
        prompt.ok(QStringLiteral("Lager D"));
        w.btnDresserLager_Click();
        EXPECT_EQ(prompt.pending(), 0u);
    }
    EXPECT_EQ(stock(), (QVariantList{100000 - 250 - 100, 50000 + 300}));
    // The first run sent JK and JL, the second JK twice without a reply, the third JK and JL
    // again. Booking the pending quantities sent no confirmation, as the station had already had
    // one.
    EXPECT_EQ(received(0), (QStringList{"JK", "JL", "JK", "JK", "JK", "JL"}));
}

// The confirmation makes the station drop its quantities, so it may go out only when they have
// been written to the file. If writing fails, the run ends after JK. If an earlier file can't be
// read whole, not even JK is sent, because its quantities have to be settled first.
TEST_F(PendingReconcileTest, WhatHoldsTheConfirmationBack)
{
    const struct {
        const char* name;
        std::function<void()> arrange;
        QStringList texts;
        QStringList sent;
    } cases[] = {
        {"the quantities cannot be kept (a full disk)",
         [] { SetPendingStockWriter([](QIODevice&, const QByteArray&) { return false; }); },
         {"Lager D", failure(QStringLiteral("Schreibfehler"))}, {"JK"}},
        {"pending quantities that are not whole",
         [this] {
             QFile f(pending());
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             // One line with a tank and its quantity is not accepted as a whole file. The file is
             // closed when f goes out of scope, so the handler finds the content on disk.
             f.write("1;250\r\n");
         },
         {QStringLiteral("ist unvollständig, die Mengen darin sind nicht gebucht")}, {}},
    };
    frmWartung& w = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const QStringList held = sims[0].terminal().dispensed;
        const qsizetype before = sims[0].commands().size();
        ScriptedPrompt prompt;
        for (const QString& t : c.texts)
            prompt.ok(t);
        w.btnDresserLager_Click();
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_EQ(received(0).mid(before), c.sent);
        // The station still has what it had before, so the quantities can be read again after the
        // cause is gone.
        EXPECT_EQ(sims[0].terminal().dispensed, held);
        EXPECT_EQ(stock(), (QVariantList{100000, 50000}));
        EXPECT_FALSE(Link::CommBusy);
        // Both are reset after each case: the second needs the normal writer, and the incomplete
        // file would block later runs.
        SetPendingStockWriter({});
        QFile::remove(pending());
    }
}

// A second copy of the program reconciling on the same database: this one waits its turn.
TEST_F(PendingReconcileTest, OneReconciliationAtATimeAcrossCopies)
{
    frmWartung& w = open();
    // Holds the lock on the path of the pending file, the way a second copy of the program would.
    // While it is held, the handler must give up before it sends anything, or both copies could
    // read and book the same quantities.
    ExclusiveLock otherCopy(pending());
    ASSERT_TRUE(otherCopy.tryExclusive());
    {
        ScriptedPrompt prompt;
        prompt.ok(failure(QStringLiteral("Ein Lagerabgleich läuft bereits an einem anderen Arbeitsplatz")));
        w.btnDresserLager_Click();
        EXPECT_EQ(prompt.pending(), 0u);
    }
    EXPECT_TRUE(sims[0].commands().isEmpty());
    // The same call goes through once the lock is free, which shows that the refused run left
    // nothing behind that blocks it.
    otherCopy.release();
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Lager D"));
    w.btnDresserLager_Click();
    EXPECT_EQ(stock(), (QVariantList{100000 - 250, 50000 + 300}));
}
