// Fuel records: unpacking, the line of the fuel-data file, and the count and record queries
// against the station simulator.
#include "link_fixture.h"
#include "link/fuel_records.h"
#include "support/ScriptedPrompt.h"

namespace {

// Checks how packed date-times unpack, how raw fuel records become text lines, and what the count
// and record queries send and return. The conversion tests work on plain strings, while
// RecordQueries opens one simulated station and compares both the returned text and the commands
// that arrived there. The conversion depends on the global operation mode, so a guard sets it for
// one scope and clears it on leaving, even after a fatal assertion.
struct ModeGuard {
    explicit ModeGuard(const QString& mode) { Shell::ActiveOperationMode = mode; }
    ~ModeGuard() { Shell::ActiveOperationMode.clear(); }
};
} // namespace

TEST(PackedDateTime, UnpacksDateAndTime)
{
    struct Case { quint32 packed; QString date; QString time; };
    // From the top bit down: 6 bits of years since 1980, 4 of month, 5 of day, 5 of hour, 6 of
    // minute, 6 of second. 0x78D4BE2D splits into 30, 3, 10, 11, 56, 45. A month or day of zero is
    // kept as 00.
    const std::vector<Case> cases = {
        {0x78D4BE2D, QStringLiteral("20100310"), QStringLiteral("115645")},
        {0x00000000, QStringLiteral("19800000"), QStringLiteral("000000")},
        {19u << 26, QStringLiteral("19990000"), QStringLiteral("000000")},
        {20u << 26, QStringLiteral("20000000"), QStringLiteral("000000")},
        {29u << 26, QStringLiteral("20090000"), QStringLiteral("000000")},
        {30u << 26, QStringLiteral("20100000"), QStringLiteral("000000")},
        {63u << 26, QStringLiteral("20430000"), QStringLiteral("000000")},
    };
    for (const auto& c : cases) {
        const PackedDateTime t = PackedDateTime::Unpack(c.packed);
        EXPECT_EQ(t.DateText(), c.date) << c.packed;
        EXPECT_EQ(t.TimeText(), c.time) << c.packed;
        EXPECT_EQ(t.Pack(), c.packed);
    }
}

TEST(ConvertFuelRecord, StandardAndAtmLines)
{
    QString raw = kRecord;
    EXPECT_EQ(ConvertFuelRecord(raw), QStringLiteral("A + 000012C0 0001E240 0002A1F3 000111F3 20100310 115645 11D6"));
    // The argument is overwritten with the finished line, so a caller that still needs the raw
    // record must copy it first.
    EXPECT_EQ(raw, QStringLiteral("A + 000012C0 0001E240 0002A1F3 000111F3 20100310 115645 11D6"));

    ModeGuard atm(QStringLiteral("ATM"));
    QString atmRaw = QStringLiteral("TB000003E88000A00178D4BE2D11D6");
    ASSERT_EQ(atmRaw.size(), kAtmRecordLength);
    EXPECT_EQ(ConvertFuelRecord(atmRaw), QStringLiteral("B T 000003E8 0 0 8000A001 20100310 115645 11D6"));
}

TEST(ConvertFuelRecord, EmptyRecordStillGivesALine)
{
    QString raw;
    // Six empty fields leave six spaces, and the missing date-time converts like a packed zero.
    EXPECT_EQ(ConvertFuelRecord(raw), QStringLiteral("      19800000 000000 "));
}

class RecordQueries : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        ASSERT_TRUE(sim.isValid());
        sim.terminal().systemId = kLinkStation;
        openSimulatedStations({{3, kLinkStation, QString(), QString(), true}}, {&sim});
    }
    StationSimulator sim;
};

TEST_F(RecordQueries, CountIsFiveHexDigits)
{
    sim.terminal().records.assign(165, kRecord);
    EXPECT_EQ(GetRecordCount(&label, 0), QStringLiteral("000A5"));
    EXPECT_FALSE(Link::CommBusy);
    EXPECT_EQ(sim.commands().last(), frame(kLinkStation, QStringLiteral("J0")).chopped(2));
}

TEST_F(RecordQueries, BusyLinkAsksAndSendsNothing)
{
    for (bool yes : {true, false}) {
        Link::CommBusy = true;
        monitor.ShowBelowMainWindow();
        ScriptedPrompt prompt;
        prompt.answer(yes ? Prompt::Answer::Yes : Prompt::Answer::No, QStringLiteral("Abbrechen?"));
        EXPECT_EQ(GetRecordCount(&label, 0), QString());
        // Yes gives up the query and leaves the link busy with the monitor showing; No clears
        // both, yet this call still returns nothing.
        EXPECT_EQ(Link::CommBusy, yes);
        EXPECT_EQ(monitor.isVisible(), yes);
    }
    Link::CommBusy = false;
    EXPECT_TRUE(sim.commands().isEmpty());
}

TEST_F(RecordQueries, ReadsARecordByItsFourDigitNumber)
{
    sim.terminal().locked = true;
    sim.terminal().records.assign(8, QString());
    sim.terminal().records[7] = kRecord;
    QString raw;
    EXPECT_EQ(ReadFuelRecord(0, 7, &label, raw), QStringLiteral("0"));
    EXPECT_EQ(raw, kRecord);
    EXPECT_EQ(sim.commands().last(), frame(kLinkStation, QStringLiteral("R0007")).chopped(2));

    // 10000 does not fit four digits, so it is refused before sending: the command count stays at
    // one.
    EXPECT_EQ(ReadFuelRecord(0, 10000, &label, raw), QStringLiteral("N"));
    EXPECT_TRUE(raw.isEmpty());
    EXPECT_EQ(sim.commands().size(), 1);
}

// A station that answers a record request with a bare "0" after a time-out has not sent
// a record: taking it as one would book an empty fuelling and clear the real one.
TEST_F(RecordQueries, ShortRecordReplyIsAFailedRead)
{
    Link::WaitForResponse = 300;
    sim.terminal().locked = true;
    sim.terminal().records = {kRecord};
    sim.queueFault(SimFault::BareAck);
    // Old text in the string shows that a failed read empties it.
    QString raw = QStringLiteral("stale");
    EXPECT_EQ(ReadFuelRecord(0, 0, &label, raw), QStringLiteral("L"));
    EXPECT_TRUE(raw.isEmpty());
}
