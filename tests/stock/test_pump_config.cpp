// The pump configuration: its frames, the records a tank change makes, and the sending to
// three simulated stations.
#include "stock_fixture.h"

#include "link/master_data_pass.h"
#include "shell/label_progress.h"

#include <QLabel>
#include <functional>
#include <stdexcept>

namespace {
// Each expected frame is "%", these six digits, the command with its data, two checksum digits and
// the line ending. "%000123Q1054F53" thus splits into Q1 for slot B, 054F for the price and 53 for
// the checksum.
const QString kId = QStringLiteral("000123");
const QString kEnd = QStringLiteral("\n\r");
}

TEST(PumpFrames, FramesEndInLineFeedCarriageReturn)
{
    struct Case {
        QString frame;
        QString expected;
    };
    // A mask of 10 goes out as four hex digits, 000A, which sets bits 1 and 3, the slots B and D.
    // Labels are filled with blanks to 16 characters before the checksum is added.
    const Case cases[] = {
        {SetPumpPriceFrame(kId, 1, 1.359), "%000123Q1054F53" + kEnd},
        {SetTankLockMaskFrame(kId, 10), "%000123Q8000A5A" + kEnd},
        {SetPumpLabelFrame(kId, 0, QStringLiteral("DIESEL")), "%000123T0DIESEL          3A" + kEnd},
        {ChecksumCommandFrame(kId), "%000123X725" + kEnd},
    };
    for (const Case& c : cases) {
        // Dropping four characters removes checksum and line ending, which leaves what the sum
        // covers; dropping two and taking the last two yields the checksum digits themselves.
        EXPECT_EQ(c.frame, c.expected);
        // the station's own sum agrees
        EXPECT_EQ(StationSimulator::Checksum(c.frame.chopped(4).toLatin1()), c.frame.chopped(2).right(2).toLatin1());
    }
}

TEST(PumpFrames, PricesAndLabels)
{
    // The price travels as thousandths in four hex digits: 1.359 becomes 1359, which is 054F.
    // 65.535 is the largest value that fits, and half a thousandth rounds up to 0001.
    const std::pair<double, const char*> prices[] = {{0, "0000"}, {1.359, "054F"}, {65.535, "FFFF"}, {0.0005, "0001"}};
    for (const auto& [price, hex] : prices)
        EXPECT_EQ(PumpPriceHex(price), QString::fromLatin1(hex)) << price;
    // a price the four digits cannot carry would reach the pumps as another one
    EXPECT_THROW(PumpPriceHex(65.536), std::out_of_range);
    EXPECT_THROW(PumpPriceHex(-0.001), std::out_of_range);

    // Text beyond 16 characters is cut, and an empty label becomes 16 blanks, so the label field
    // keeps its width.
    EXPECT_EQ(PumpLabelText(QStringLiteral("SUPER PLUS BLEIFREI")), "SUPER PLUS BLEIF");
    EXPECT_EQ(PumpLabelText(QString()), QString(16, QLatin1Char(' ')));
    // mid(7, 18) skips "%" and the six digits of the id, then takes the two command characters and
    // the 16 of the label, leaving out the checksum.
    EXPECT_EQ(SetPumpLabelFrame(kId, 3, QStringLiteral("ABCDEFGHIJKLMNOPQRST")).mid(7, 18), "T3ABCDEFGHIJKLMNOP");
}

class PumpConfig : public StockFixture {
protected:
    void SetUp() override
    {
        StockFixture::SetUp();
        addGrade(1, QStringLiteral("Diesel"));
        exec(QStringLiteral("UPDATE Sorten SET ZapfstellenBezeichnung = 'DIESEL' WHERE Nr = 1"));
        // Tank 7 is the one the tests change, and its row matches unchanged(). Tanks 8 (locked)
        // and 9 (unlocked) are neighbours that show whether a station's mask takes in the locks of
        // its other slots.
        addTank(7, QStringLiteral("Tank 7"), 1, 0, {{"VK-Preis", 1.2}, {"Sperre", 0}});
        addTank(8, QStringLiteral("Tank 8"), 1, 0, {{"Sperre", -1}});
        addTank(9, QStringLiteral("Tank 9"), 1, 0, {{"Sperre", 0}});
    }
    // Tank 7 as handed over: price 1.2, unlocked, grade 1.
    static TankStationChange unchanged()
    {
        // New and original values start out equal in pairs, so a test makes a change by altering
        // one side only. Both lock fields keep their defaults.
        TankStationChange c;
        c.NrOrg = 7;
        c.VKPreis = c.VKPreisOrg = 1.2;
        c.SelectedGradeNr = c.SorteOrg = 1;
        c.SelectedGradeLabel = QStringLiteral("DIESEL");
        return c;
    }
    bool send(const std::vector<StationConfigRecord>& records)
    {
        // The progress object lives only for this call, while the label it writes to belongs to
        // the fixture and can still be examined afterwards.
        LabelLinkProgress progress(&status);
        return SendPumpConfig(records, &progress);
    }
    QLabel status;
};

TEST_F(PumpConfig, NothingChangedTouchesNothing)
{
    // Station 1 does use tank 7, so the false below comes from the lack of a change and not from a
    // tank without a station. The numbers 99 and 42 are markers that a reload or a rebuild would
    // wipe out.
    setSlots(1, {7, -1, -1, -1});
    Shell::StationTable = {StationTableEntry{}};
    Shell::StationTable[0].Nr = 99;
    std::vector<StationConfigRecord> records(1);
    records[0].Nr = 42;
    EXPECT_FALSE(BuildTankConfigRecords(db, unchanged(), records));
    // not reloaded, not rebuilt
    ASSERT_EQ(Shell::StationTable.size(), 1u);
    EXPECT_EQ(Shell::StationTable[0].Nr, 99);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Nr, 42);
}

// The records as the change makes them, sent to the three stations: what each got.
TEST_F(PumpConfig, RecordsOfATankChange)
{
    // Slots run from A to D, with -1 for an empty one. Entries of got read "station:command"
    // without id and checksum, so the frame "%000123X725" appears as "2:X7" when station 2 gets
    // it.
    struct Case {
        const char* what;
        std::vector<std::array<int, 4>> tanks;   // slots of stations 1 to 3
        std::function<void(TankStationChange&)> change;
        bool build;
        QStringList got;   // after the readiness checks
    };
    // For each slot the label goes before the price, and the station's mask comes last, with X7
    // after every command. Price 1.2 is 1200, hex 04B0. In the mask slot A counts 1, B 2, C 4 and
    // D 8: tank 8 locked in A and tank 7 newly locked in C give 0005. The row of tank 7 still says
    // unlocked there, so its bit comes from the change.
    const Case cases[] = {
        {"forced on a tank no station uses",
         {{8, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}},
         [](TankStationChange& c) { c.Force = true; },
         false,
         {}},
        {"forced on slots A and C of one station",
         {{-1, -1, -1, -1}, {7, 9, 7, -1}, {-1, -1, -1, -1}},
         [](TankStationChange& c) { c.Force = true; },
         true,
         {"2:T0DIESEL          ", "2:X7", "2:Q004B0", "2:X7", "2:T2DIESEL          ", "2:X7", "2:Q204B0", "2:X7",
          "2:Q80000", "2:X7"}},
        {"the lock alone",
         {{7, -1, -1, -1}, {-1, -1, -1, -1}, {-1, 7, -1, -1}},
         [](TankStationChange& c) { c.Sperre = 1; },
         true,
         {"1:Q80001", "1:X7", "3:Q80002", "3:X7"}},
        {"locked beside a locked tank",
         {{8, -1, 7, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}},
         [](TankStationChange& c) { c.Sperre = 1; },
         true,
         {"1:Q80005", "1:X7"}},
        {"another station's locks stay out of the mask",
         {{-1, 8, -1, -1}, {7, -1, -1, -1}, {-1, -1, -1, -1}},
         [](TankStationChange& c) { c.Sperre = 1; },
         true,
         {"2:Q80001", "2:X7"}},
        {"unlocked, with another tank locked beside it",
         {{8, 7, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}},
         [](TankStationChange& c) {
             // Only tank 7's bit, worth 2 in slot B, goes away; tank 8 in slot A keeps the mask at
             // 0001.
             c.SperreOrg = 1;
             c.Sperre = 0;
         },
         true,
         {"1:Q80001", "1:X7"}},
        {"a grade without pump label",
         {{-1, -1, -1, 7}, {-1, -1, -1, -1}, {-1, -1, -1, -1}},
         [](TankStationChange& c) {
             // The empty label is still sent, as 16 blanks, so that the pump does not go on
             // showing the previous grade.
             c.SelectedGradeNr = 2;
             c.SelectedGradeLabel.clear();
         },
         true,
         {"1:T3                ", "1:X7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All three stations are set anew for each case, so no slot of the case before lingers.
        for (int s = 0; s < 3; ++s)
            setSlots(s + 1, c.tanks[size_t(s)]);
        TankStationChange change = unchanged();
        c.change(change);
        std::vector<StationConfigRecord> records;
        EXPECT_EQ(BuildTankConfigRecords(db, change, records), c.build);
        // There is one record per station even when the build returns false, and sending those
        // records succeeds with nothing but the readiness checks.
        ASSERT_EQ(records.size(), 3u);
        // The fixture's log runs on across the cases, so it has to be emptied before each sending.
        sequence.clear();
        ScriptedPrompt prompt;
        EXPECT_TRUE(send(records));
        EXPECT_EQ(sequence.mid(0, 3), (QStringList{"1:J0", "2:J0", "3:J0"}));
        EXPECT_EQ(sequence.mid(3), c.got);
    }
}

TEST_F(PumpConfig, NewPriceAndLockReachStationsOneAndThreeInOrder)
{
    setSlots(1, {-1, 7, -1, -1});
    setSlots(2, {9, -1, -1, -1});
    setSlots(3, {-1, 7, -1, -1});
    TankStationChange change = unchanged();
    change.VKPreis = 1.359;
    change.Sperre = 1;
    std::vector<StationConfigRecord> records;
    ASSERT_TRUE(BuildTankConfigRecords(db, change, records));
    // Station 2 holds only tank 9, so its record stays unused at -1. It is still asked for
    // readiness below, but gets no data.
    EXPECT_EQ(records[1].Nr, -1);
    ScriptedPrompt prompt;
    EXPECT_TRUE(send(records));
    EXPECT_EQ(sequence, (QStringList{"1:J0", "2:J0", "3:J0", "1:Q1054F", "1:X7", "1:Q80002", "1:X7", "3:Q1054F",
                                     "3:X7", "3:Q80002", "3:X7"}));
    // Indexes 0 and 2 are stations 1 and 3. Tank 7 sits in their slot B, hence price index 1 and
    // mask 0002.
    for (int s : {0, 2}) {
        EXPECT_EQ(station[size_t(s)].terminal().pumpPrices[1], 0x054F);
        EXPECT_EQ(station[size_t(s)].terminal().lockMask, "0002");
    }
    EXPECT_EQ(station[1].terminal().checksumRenewals, 0);
    EXPECT_TRUE(status.isHidden());
    EXPECT_TRUE(status.text().isEmpty());
}

TEST_F(PumpConfig, BusyReplyStopsEverythingAfterIt)
{
    setSlots(1, {-1, 7, -1, -1});
    setSlots(3, {-1, 7, -1, -1});
    // The refusal is tied to Q1, so the readiness checks still pass and the sending breaks off at
    // the first price.
    station[0].terminal().refusals[QStringLiteral("Q1")] = QStringLiteral("1");
    TankStationChange change = unchanged();
    change.VKPreis = 1.359;
    change.Sperre = 1;
    std::vector<StationConfigRecord> records;
    ASSERT_TRUE(BuildTankConfigRecords(db, change, records));
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Station in Verwendung, Funktion nicht möglich"));
    EXPECT_FALSE(send(records));
    // Neither the X7 after the refused price nor the mask follows, and station 3 gets nothing
    // beyond its readiness check.
    EXPECT_EQ(sequence, (QStringList{"1:J0", "2:J0", "3:J0", "1:Q1054F"}));
    EXPECT_EQ(station[2].terminal().pumpPrices[1], 0);
}

TEST_F(PumpConfig, InactiveStationsAreSkippedAndNoneActiveSendsNothing)
{
    setSlots(1, {7, -1, -1, -1});
    setSlots(2, {7, -1, -1, -1});
    deactivate(2);
    TankStationChange change = unchanged();
    // A price of 0 differs from the original 1.2 and counts as a change; it is sent as 0000 and
    // not taken for a missing price.
    change.VKPreis = 0;
    std::vector<StationConfigRecord> records;
    ASSERT_TRUE(BuildTankConfigRecords(db, change, records));
    {
        ScriptedPrompt prompt;
        EXPECT_TRUE(send(records));
    }
    EXPECT_EQ(sequence, (QStringList{"1:J0", "3:J0", "1:Q00000", "1:X7"}));

    // The same records are sent again without a rebuild, so the refusal shows that SendPumpConfig
    // looks at which stations are active when it sends.
    deactivate(1);
    deactivate(3);
    sequence.clear();
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Funktion abgebrochen, da keine Station aktiviert ist"));
    EXPECT_FALSE(send(records));
    EXPECT_TRUE(sequence.isEmpty());
}

TEST_F(PumpConfig, LabelsOnlySendsNoPriceOrMask)
{
    setSlots(1, {7, -1, -1, -1});
    TankStationChange change = unchanged();
    // Force would otherwise bring label, price and mask, as in the forced case above, so their
    // absence here is due to the third argument of SendPumpConfig.
    change.Force = true;
    std::vector<StationConfigRecord> records;
    ASSERT_TRUE(BuildTankConfigRecords(db, change, records));
    ScriptedPrompt prompt;
    LabelLinkProgress progress(&status);
    EXPECT_TRUE(SendPumpConfig(records, &progress, true));
    EXPECT_EQ(sequence.mid(3), (QStringList{"1:T0DIESEL          ", "1:X7"}));
}
