// Pump prices and labels sent to and read from a simulated station, and the fleet's
// odometers sent to every station from the maintenance window.
#include "maintenance_fixture.h"

#include "link/fleet_sync.h"
#include "link/pump_records.h"

#include <QRegularExpression>

using A = Prompt::Answer;

namespace {

// A price is sent as thousandths in four hex digits: 1.239 is 1239, or 04D7. That ends at 65.535,
// FFFF. Halves go to the even neighbour, so 1.2395 gives 1240 (04D8) and 1.2385 gives 1238 (04D6).
// Exactly -1 counts as no price and becomes 0000, while other negative prices are refused.
TEST(PumpFields, PriceFieldCarriesThousandthsOrRefuses)
{
    const struct {
        double price;
        const char* field; // nullptr: refused
    } cases[] = {
        {1.239, "04D7"}, {0, "0000"},      {-1, "0000"},       {65.535, "FFFF"}, {65.536, nullptr},
        {70.0, nullptr}, {-0.001, nullptr}, {1.2395, "04D8"}, {1.2385, "04D6"}, {0.001, "0001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.price);
        const std::optional<QString> field = PumpPriceField(c.price);
        EXPECT_EQ(field.has_value(), c.field != nullptr);
        if (field && c.field) {
            EXPECT_EQ(*field, c.field);
        }
    }
    // A label is exactly 16 characters: longer text is cut, shorter text filled with blanks, and
    // an empty one becomes 16 blanks.
    EXPECT_EQ(PumpLabelField("Super Plus Bleifrei"), "Super Plus Bleif");
    EXPECT_EQ(PumpLabelField("Diesel"), "Diesel          ");
    EXPECT_EQ(PumpLabelField(""), QString(16, ' '));
}

// The comma is set by the number of decimals, with zeros added in front where needed: 1239 with
// six decimals reads 0,001239, and with none it has no comma. Replies that are too short, hold
// other characters or begin with 1 give an empty text rather than a wrong price.
TEST(PumpFields, PriceTextWithTheStationsDecimals)
{
    const struct {
        const char* reply;
        int decimals;
        const char* text;
    } cases[] = {
        {"00001239", 3, "1,239"}, {"00001239", 2, "12,39"}, {"00001239", 5, "0,01239"},
        {"00001239", 6, "0,001239"}, {"00001239", 0, "1239"}, {"00000000", 3, "0,000"},
        {"0", 3, ""}, {"0 12a", 3, ""}, {"", 3, ""}, {"10001239", 3, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(PumpPriceText(c.reply, c.decimals), c.text);
    }
}

// Gives station 1 one complete pump, one with a price but no grade, and two without a tank, so
// that a single send covers all three situations.
class PumpTest : public MaintenanceTest {
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        // pump A: Diesel at 1.239; pump B: a tank without grade; pumps C and D: none
        exec("UPDATE Sorten SET ZapfstellenBezeichnung = 'Diesel' WHERE Nr = 1");
        exec("UPDATE Lager SET [VK-Preis] = 1.239 WHERE Nr = 1");
        addTank(2, "Tank 2", 0, 0, {{"VK-Preis", 2.5}});
        exec("UPDATE Stationen SET LagerB = 2 WHERE Nr = 1");
    }
    StationTerminal& station() { return sims[0].terminal(); }
    QString priceLabel() const { return window->findChild<QLabel*>("lblPreis")->text(); }
    QString nameLabel() const { return window->findChild<QLabel*>("lblSortenNamen")->text(); }
};

TEST_F(PumpTest, PricesAreSentAndReadBack)
{
    frmWartung& w = open();
    ScriptedPrompt prompt;
    w.btnPreiseSenden_Click();
    // The digit after Q is the pump and the rest its price field: 2.5 is 2500 thousandths, 09C4.
    // Pumps without a tank are sent as zero and not left out, which overwrites any old price
    // there.
    EXPECT_EQ(received(0), (QStringList{"Q004D7", "Q109C4", "Q20000", "Q30000"}));
    EXPECT_EQ(station().pumpPrices, (std::array<qint32, 4>{1239, 2500, 0, 0}));
    EXPECT_EQ(w.GradePrices[2], 0); // the pumps without a tank are 0 after a send
    EXPECT_FALSE(monitor.visible);
    EXPECT_GT(monitor.shown, 0);

    for (const auto& [decimals, text] : std::vector<std::pair<int, QString>>{{3, "1,239"}, {2, "12,39"}, {5, "0,01239"}}) {
        SCOPED_TRACE(decimals);
        // The station's price stays the same through the loop. Only the decimals in the system
        // file change, and they are read anew at each click, so the same 1239 shows with a
        // different comma.
        writeSystemFile(QStringLiteral("V 1 2 3 4 5 6 7 8 9 10 %1\r\n").arg(decimals).toLatin1());
        w.btnPreis_Click(0);
        EXPECT_EQ(priceLabel(), text);
        // Reading uses the pump number plus four: Q4 asks for the price that Q0 set. The labels
        // follow the same pattern with T0 to T3 and T4 to T7.
        EXPECT_EQ(received(0).last(), "Q4");
    }
    w.btnPreis_Click(1);
    EXPECT_EQ(priceLabel(), "0,02500"); // 2500 thousandths read with five decimals
}

TEST_F(PumpTest, LabelsAreSentAndReadBack)
{
    exec("UPDATE Sorten SET ZapfstellenBezeichnung = 'Super Plus Bleifrei' WHERE Nr = 1");
    frmWartung& w = open();
    ScriptedPrompt prompt;
    w.btnSortenSenden_Click();
    EXPECT_EQ(station().pumpLabels, (QStringList{"Super Plus Bleif", QString(16, ' '), QString(16, ' '), QString(16, ' ')}));
    EXPECT_EQ(received(0).filter(QRegularExpression("^T[0-3]")).size(), 4);
    w.btnSorte_Click(0);
    EXPECT_EQ(nameLabel(), "Super Plus Bleif");
    EXPECT_EQ(received(0).last(), "T4");

    exec("UPDATE Sorten SET ZapfstellenBezeichnung = 'Diesel' WHERE Nr = 1");
    w.btnSortenSenden_Click();
    // The blanks matter on a second send: they overwrite the longer old label, so nothing of Super
    // Plus Bleif is left behind Diesel.
    EXPECT_EQ(station().pumpLabels.at(0), "Diesel          ");
    // a label read without an answer
    sims[0].queueFaultOn("T5", SimFault::NoReply, Link::CommAttempts);
    prompt.ok("Keine Antwort vom Ziel").ok("Kommunikationsfehler, Funktion nicht ausgeführt");
    w.btnSorte_Click(1);
    // After a failed read the field is empty, so the label of pump A, read before, cannot be taken
    // for that of pump B.
    EXPECT_EQ(nameLabel(), "");
}

TEST_F(PumpTest, RefusalStopsThePricesAfterTheStoredOnes)
{
    frmWartung& w = open();
    station().refusals["Q1"] = "1";
    ScriptedPrompt prompt;
    prompt.ok("Station in Verwendung, Funktion nicht möglich");
    w.btnPreiseSenden_Click();
    // Prices go out one by one and the first refusal ends the series. Pump A keeps its new price,
    // nothing is taken back, and pumps C and D are not reached.
    EXPECT_EQ(received(0), (QStringList{"Q004D7", "Q109C4"}));
    EXPECT_EQ(station().pumpPrices[0], 1239);
}

// A price the four digits cannot carry is never sent cut to another price: nothing goes out.
TEST_F(PumpTest, PriceOutsideTheFieldIsRefusedBeforeAnythingIsSent)
{
    frmWartung& w = open();
    for (const char* price : {"70", "-0.5"}) {
        SCOPED_TRACE(price);
        exec(QStringLiteral("UPDATE Lager SET [VK-Preis] = %1 WHERE Nr = 2").arg(price));
        ScriptedPrompt prompt;
        prompt.ok("von Zapfsäule B liegt nicht zwischen 0 und 65,535");
        w.btnPreiseSenden_Click();
        // Pump A has a valid price, yet it is not sent either: all prices are checked before the
        // first command.
        EXPECT_TRUE(sims[0].commands().isEmpty());
        EXPECT_FALSE(Link::CommBusy);
    }
}

// Both stations start with odometer 0 for vehicles 1 and 2, so a 0 at the end of a test shows that
// no value arrived.
class FleetSyncTest : public MaintenanceTest {
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        savedId_ = Shell::InstallationId;
        Shell::InstallationId = QStringLiteral("0A1");
        for (auto& sim : sims) {
            sim.terminal().vehicleOdometers["000010A1"] = 0;
            sim.terminal().vehicleOdometers["000020A1"] = 0;
        }
    }
    void TearDown() override
    {
        Shell::InstallationId = savedId_;
        ClearFleetSyncList();
        MaintenanceTest::TearDown();
    }
    QString savedId_;
};

// The limit is strict: 6 is sent and 5 is not. Each station gets one F5 and then its own X7.
TEST_F(FleetSyncTest, OdometersAboveFiveGoToEveryStation)
{
    addVehicle(1, "A", {{"KM-Stand", 6}});
    addVehicle(2, "B", {{"KM-Stand", 5}});
    frmWartung& w = open();
    ScriptedPrompt prompt;
    prompt.ok("Daten synchronisiert.");
    w.btnKMSyncro_Click();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sims[i].terminal().vehicleOdometers.at("000010A1"), 6);
        EXPECT_EQ(sims[i].terminal().vehicleOdometers.at("000020A1"), 0);
        EXPECT_EQ(received(i).filter("F5").size(), 1);
        EXPECT_EQ(received(i).last(), "X7");
    }
    EXPECT_EQ(monitor.shownAt, w.pos());
    EXPECT_FALSE(monitor.visible);
    EXPECT_FALSE(shown(w.lblMessage));
}

TEST_F(FleetSyncTest, NothingToSendAndNothingSent)
{
    addVehicle(2, "B", {{"KM-Stand", 5}});
    // A negative odometer is left out here, whatever its amount; -100 does not count as 100.
    addVehicle(3, "C", {{"KM-Stand", -100}});
    frmWartung& w = open();
    {
        ScriptedPrompt prompt;
        prompt.ok("Keine Daten zum Update gefunden");
        w.btnKMSyncro_Click();
    }
    // From here on there is an odometer worth sending, so the empty command log is due to the busy
    // link and not to a lack of data.
    addVehicle(1, "A", {{"KM-Stand", 6}});
    // "Daten synchronisiert." only when the odometers went out
    for (const A answer : {A::Yes, A::No}) {
        Link::CommBusy = true;
        ScriptedPrompt prompt;
        prompt.answer(answer, "Abbrechen?");
        w.btnKMSyncro_Click();
    }
    Link::CommBusy = false;
    EXPECT_TRUE(sims[0].commands().isEmpty());
    {
        // a station that does not answer whether it is ready
        sims[1].queueFaultOn("J0", SimFault::NoReply, 3); // the ready check's three tries
        ScriptedPrompt prompt;
        prompt.ok("Keine Antwort vom Ziel");
        w.btnKMSyncro_Click();
    }
    // All stations are asked whether they are ready before the first odometer goes out. Station 1
    // stays silent, so station 0 gets nothing either and the two do not drift apart.
    EXPECT_TRUE(received(0).filter("F5").isEmpty());
    EXPECT_EQ(sims[0].terminal().vehicleOdometers.at("000010A1"), 0);
}

} // namespace
