// The rules of the stations tab: the interface text, the panel's checks, what counts as a
// change of the link, and what a pump assignment sends.
#include "admin/station_settings.h"
#include "support/StationSimulator.h"

#include <gtest/gtest.h>

namespace {
// Gives n spaces, for comparison with padded label texts.
QString blanks(int n)
{
    return QString(n, QLatin1Char(' '));
}
} // namespace

// Going both ways ties the two functions together: a panel entry that is written but not
// recognised on reading would be lost the next time the station is shown.
TEST(InterfaceText, BuiltFromThePanelAndReadBackToTheSameEntries)
{
    struct Case {
        InterfaceChoice choice;
        const char* text;
    };
    // The first letter is H for half duplex and F otherwise, then come port, rate and parity
    // letter, while 8,2 is fixed. "Aus" becomes port 0, and Com255 is the highest port in the
    // list.
    const Case cases[] = {
        {{false, "Aus", "9600", "Keine"}, "F,0,9600,n,8,2"},
        {{true, "Com3", "115200", "Gerade"}, "H,3,115200,e,8,2"},
        {{false, "Com255", "230400", "Ungerade"}, "F,255,230400,o,8,2"},
        {{true, "Com1", "300", "Keine"}, "H,1,300,n,8,2"},
    };
    for (const Case& c : cases) {
        const QString text = BuildSchnittstelle(c.choice);
        EXPECT_EQ(text, QString::fromLatin1(c.text));
        // the link layer refuses texts shorter than 10 characters
        EXPECT_GE(text.size(), 13);
        const InterfaceChoice back = ParseSchnittstelle(text);
        EXPECT_EQ(back.halfDuplex, c.choice.halfDuplex) << c.text;
        EXPECT_EQ(back.port, c.choice.port) << c.text;
        EXPECT_EQ(back.baudRate, c.choice.baudRate) << c.text;
        EXPECT_EQ(back.parity, c.choice.parity) << c.text;
    }
}

TEST(InterfaceText, StoredTextsThatTheListsDoNotHold)
{
    // a rate without an entry comes back as it is; the panel then keeps its list as it was
    const InterfaceChoice rate = ParseSchnittstelle(QStringLiteral("F,1,14400,n,8,2"));
    EXPECT_EQ(rate.baudRate, "14400");
    EXPECT_FALSE(BaudrateEntries().contains(rate.baudRate));
    EXPECT_EQ(rate.port, "Com1");

    // Unknown parts are tolerated instead of refused: the letter X reads as not half duplex, the
    // parity letter m gives an empty entry, and the differing last number does not stop the port
    // from being read.
    const InterfaceChoice odd = ParseSchnittstelle(QStringLiteral("X,7,9600,m,8,1"));
    EXPECT_FALSE(odd.halfDuplex);
    EXPECT_EQ(odd.port, "Com7");
    EXPECT_TRUE(odd.parity.isEmpty());

    // "Aus" plus Com1 to Com255 makes 256 entries.
    EXPECT_EQ(ComportEntries().size(), 256);
    EXPECT_EQ(ComportEntries().first(), "Aus");
    EXPECT_EQ(ComportEntries().last(), "Com255");
    EXPECT_EQ(BaudrateEntries().indexOf("9600"), 4);
}

// Cases with two faults pin down which one is reported first: the port before the rate, the
// identity before rate and parity, the rate before the parity. Changing the order of the checks
// changes the field the user is sent to.
TEST(StationInputChecks, RequiredEntriesInThePanelsOrder)
{
    StationInput good;
    good.bezeichnung = "Hof";
    // Six characters are accepted, while the cases below refuse five and eight. A wrong length
    // gets a different message from an empty identity.
    good.systemId = "000123";
    good.portChosen = good.baudChosen = good.parityChosen = true;
    EXPECT_EQ(CheckStationInput(good).field, StationField::None);

    struct Case {
        const char* what;
        std::function<void(StationInput&)> change;
        StationField field;
        const char* message;
    };
    const Case cases[] = {
        {"everything missing", [](StationInput& i) { i = StationInput{}; }, StationField::Bezeichnung,
         "Eingabe erforderlich"},
        {"no port, no rate", [](StationInput& i) { i.portChosen = i.baudChosen = false; }, StationField::Comport,
         "Eingabe erforderlich"},
        {"no identity, no parity", [](StationInput& i) { i.systemId.clear(); i.parityChosen = false; },
         StationField::SystemID, "Eingabe erforderlich"},
        {"identity of five", [](StationInput& i) { i.systemId = "00012"; i.baudChosen = false; },
         StationField::SystemID, "Ungültige Eingabe"},
        {"identity of eight", [](StationInput& i) { i.systemId = "00012345"; }, StationField::SystemID,
         "Ungültige Eingabe"},
        {"no rate", [](StationInput& i) { i.baudChosen = false; i.parityChosen = false; }, StationField::Baudrate,
         "Eingabe erforderlich"},
        {"no parity", [](StationInput& i) { i.parityChosen = false; }, StationField::Parity, "Eingabe erforderlich"},
    };
    for (const Case& c : cases) {
        // Each case alters a fresh copy of the valid input, so faults do not add up from one case
        // to the next.
        StationInput input = good;
        c.change(input);
        const StationInputCheck check = CheckStationInput(input);
        EXPECT_EQ(check.field, c.field) << c.what;
        EXPECT_EQ(check.message, QString::fromUtf8(c.message)) << c.what;
    }
}

TEST(StationLinkChange, EveryFieldOfTheLinkCountsAndNothingElse)
{
    // The comparison receives just these four values, so the station's description cannot count as
    // a change of the link. Each call below differs from the stored link in one value at most.
    const StoredLink stored{"", "F,1,9600,n,8,2", "000001", true};
    EXPECT_FALSE(LinkChanged(stored, "", "F,1,9600,n,8,2", "000001", true));
    EXPECT_TRUE(LinkChanged(stored, "ATZ", "F,1,9600,n,8,2", "000001", true));
    EXPECT_TRUE(LinkChanged(stored, "", "H,1,9600,n,8,2", "000001", true));
    EXPECT_TRUE(LinkChanged(stored, "", "F,1,9600,n,8,2", "000002", true));
    // unchecking Aktiv alone, and checking it again
    EXPECT_TRUE(LinkChanged(stored, "", "F,1,9600,n,8,2", "000001", false));
    EXPECT_TRUE(LinkChanged({"", "F,1,9600,n,8,2", "000001", false}, "", "F,1,9600,n,8,2", "000001", true));
}

TEST(PumpAssignment, PricesLabelsAndTheLockMask)
{
    // The last value of an entry marks a locked tank with -1, the one before it is the price.
    // Tanks 6 and 7 are locked, and tank 8 costs 70 to exceed the price limit.
    std::vector<TankTableEntry> cache(4);
    cache[0] = {5, "Tank 5", 1, "Diesel", "Diesel", 1.249, 0};
    cache[1] = {6, "Tank 6", 2, "Super", "SUPER PLUS BLEIFREI 98", 1.899, -1};
    cache[2] = {7, "Tank 7", 2, "Super", "SUPER", 0, -1};
    cache[3] = {8, "Tank 8", 1, "Diesel", "", 70, 0};

    // The list holds a tank number for each of the pumps A to D, with -1 for a pump without a
    // tank. Only B gets one here.
    const StationConfigRecord b = PumpAssignmentRecord({-1, 5, -1, -1}, cache);
    EXPECT_EQ(b.Nr, -1);
    // The mask is marked for sending even though it is 0, so having no locked tank is transmitted
    // as well.
    EXPECT_NE(b.SendLockMask, 0);
    EXPECT_EQ(b.LockMask, 0);
    const double prices[] = {0, 1.249, 0, 0};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(b.Prices[i], prices[i]) << i;
        // Pumps without a tank are marked too, with an empty label.
        EXPECT_NE(b.SendLabels[i], 0) << i;
        EXPECT_EQ(b.Labels[i], i == 1 ? QStringLiteral("Diesel") : QString()) << i;
    }
    EXPECT_EQ(PumpWithPriceOutOfRange(b), -1);

    // locked tanks on A and C; a tank missing from the cache counts as none
    const StationConfigRecord ac = PumpAssignmentRecord({6, 99, 7, 5}, cache);
    // Bit i belongs to pump i: A gives 1 and C gives 4, together 5. Tank 5 on D is not locked and
    // adds nothing.
    EXPECT_EQ(ac.LockMask, 5);
    EXPECT_EQ(ac.Prices[1], 0);
    EXPECT_TRUE(ac.Labels[1].isEmpty());
    // Position 7 skips the leading character and the six of the identity. The mask follows the
    // command Q8, padded to four digits.
    EXPECT_EQ(SetTankLockMaskFrame("000001", ac.LockMask).mid(7, 6), "Q80005");

    // a price the four digits cannot carry is found before anything goes out
    EXPECT_EQ(PumpWithPriceOutOfRange(PumpAssignmentRecord({5, 5, 8, -1}, cache)), 2);
    // Prices count in thousandths, so 65.535 is 65535, the largest number four hexadecimal digits
    // hold, while 70 would need 70000. The limit itself passes; one thousandth below zero does
    // not.
    std::vector<TankTableEntry> edge{{9, "Tank 9", 1, "", "", 65.535, 0}, {10, "Tank 10", 1, "", "", -0.001, 0}};
    EXPECT_EQ(PumpWithPriceOutOfRange(PumpAssignmentRecord({9, -1, -1, -1}, edge)), -1);
    EXPECT_EQ(PumpWithPriceOutOfRange(PumpAssignmentRecord({9, 10, -1, -1}, edge)), 1);
    // An empty label is sent as 16 blanks, not as an empty text.
    EXPECT_EQ(blanks(16), PumpLabelText(QString()));
}

TEST(StationFields, TextOrNull)
{
    // An empty text turns into a null value, so the database field is left without content.
    EXPECT_TRUE(TextOrNull(QString()).isNull());
    EXPECT_EQ(TextOrNull("Hof").toString(), "Hof");
    // Pump indexes count from 0, so 0 to 3 stand for A to D.
    EXPECT_EQ(PumpName(0), "A");
    EXPECT_EQ(PumpName(3), "D");
}

TEST(StationSetupTerminal, ChecksumRenewalIsRefusedWhileADriverIsFuelling)
{
    StationSimulator sim;
    const QString command = QStringLiteral("%000001X7");
    // The checksum covers the whole command including the percent sign and is appended before the
    // line end, which is \n\r here.
    const QByteArray line = (command + QString::fromLatin1(StationSimulator::Checksum(command.toLatin1()))).toLatin1()
        + "\n\r";
    sim.terminal().systemId = QStringLiteral("000001");
    sim.terminal().busy = true;
    // The answer has its status right after the first character and the six of the identity: 1 is
    // a refusal, 0 an acceptance. The counter confirms that the refused command changed nothing.
    EXPECT_EQ(sim.respond(line).mid(7, 1), "1");
    EXPECT_EQ(sim.terminal().checksumRenewals, 0);
    // The same line is sent again, so the busy flag alone decides between refusal and renewal.
    sim.terminal().busy = false;
    EXPECT_EQ(sim.respond(line).mid(7, 1), "0");
    EXPECT_EQ(sim.terminal().checksumRenewals, 1);
}
