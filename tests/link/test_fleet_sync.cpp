// Fleet synchronisation: the list of raised odometers and their sending to the stations.
#include "link_fixture.h"
#include "link/fleet_sync.h"
#include "support/ScriptedPrompt.h"

namespace {
// Six characters long, as bodies cuts '%' and a six-character id off each command.
const QString kFirst = QStringLiteral("AAA001");
const QString kSecond = QStringLiteral("BBB002");

// The command letters and data of every command a station received, without address and
// checksum.
QStringList bodies(const StationSimulator& sim)
{
    // Seven characters go at the front and the two of the checksum at the end, so a received
    // "%AAA001X7" plus checksum becomes "X7".
    QStringList out;
    for (const QString& c : sim.commands())
        out << c.mid(7).chopped(2);
    return out;
}
} // namespace

// Both stations are linked and know vehicles 17 and 18 before a test body starts. Their keys are
// the vehicle number in five hex digits and the installation id: 17 is 00011, which with 1F3 gives
// 000111F3.
class FleetSync : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // The odometer frames end the vehicle key with this id; without it no key would match
        // those of the simulators below.
        Shell::InstallationId = QStringLiteral("1F3");
        ClearFleetSyncList();
        first.terminal().systemId = kFirst;
        second.terminal().systemId = kSecond;
        for (auto* sim : {&first, &second})
            sim->terminal().vehicleOdometers = {{QStringLiteral("000111F3"), 0}, {QStringLiteral("000121F3"), 0}};
        openSimulatedStations({{1, kFirst, QString(), QString(), true}, {2, kSecond, QString(), QString(), true}},
                              {&first, &second});
    }
    void TearDown() override
    {
        ClearFleetSyncList();
        Shell::InstallationId.clear();
        LinkTest::TearDown();
    }
    StationSimulator first;
    StationSimulator second;
};

// The list holds one element more than FleetSyncCount reports: 1 when empty, 3 with two vehicles.
// A lower odometer (11990 after 12000) is ignored, a higher one replaces the value in place, so
// vehicle 17 keeps index 0.
TEST(FleetSyncList, OneEntryPerVehicleWithTheHighestOdometer)
{
    ClearFleetSyncList();
    EXPECT_EQ(Link::FleetSyncList.size(), 1u);
    AddFleetSyncEntry(17, 12000);
    AddFleetSyncEntry(17, 11990);
    AddFleetSyncEntry(18, 5);
    AddFleetSyncEntry(17, 12500);
    ASSERT_EQ(FleetSyncCount(), 2);
    EXPECT_EQ(Link::FleetSyncList[0].Nr, 17);
    EXPECT_EQ(Link::FleetSyncList[0].KMStand, 12500);
    EXPECT_EQ(Link::FleetSyncList[1].Nr, 18);
    EXPECT_EQ(Link::FleetSyncList.size(), 3u);
    ClearFleetSyncList();
}

// The command is F5, the vehicle in five hex digits, the installation id, the odometer in eight
// hex digits and 00. Here 17 is 00011 and 123456 is 0001E240, which makes the 20 characters
// compared.
TEST(FleetSyncList, OdometerFrame)
{
    Shell::InstallationId = QStringLiteral("1F3");
    const QString frame = BuildFleetSyncFrame({17, 123456}, kFirst);
    EXPECT_EQ(frame.mid(7, 20), QStringLiteral("F5000111F30001E24000"));
    EXPECT_TRUE(frame.endsWith(QStringLiteral("\n\r")));
    // A number too long for its field loses its leading digits, so 0x123456 leaves 23456. A
    // negative odometer goes out as its 32-bit two's complement, -2 as FFFFFFFE.
    EXPECT_EQ(BuildFleetSyncFrame({0x123456, -2}, kFirst).mid(9, 18), QStringLiteral("234561F3FFFFFFFE00"));
    Shell::InstallationId.clear();
}

TEST_F(FleetSync, SendsEveryVehicleToEveryStationThenX7)
{
    AddFleetSyncEntry(17, 123456);
    AddFleetSyncEntry(18, 900);
    // Station 1 no longer knows vehicle 18. It is still sent the command, and the miss shows up in
    // the box at the end, not in the return value.
    first.terminal().vehicleOdometers.erase(QStringLiteral("000121F3"));
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Bei der Synchronisation sind Fehler aufgetreten: \r\n"
                             "Der Eintrag 18 konnte in der Station 1 nicht gefunden werden.\r\n"));
    EXPECT_TRUE(SyncFleetOdometers(&label));
    const QStringList expected = {QStringLiteral("J0"), QStringLiteral("F5000111F30001E24000"),
                                  QStringLiteral("F5000121F30000038400"), QStringLiteral("X7")};
    // Both stations get the same commands in the order of the list; 900 is 00000384.
    EXPECT_EQ(bodies(first), expected);
    EXPECT_EQ(bodies(second), expected);
    EXPECT_EQ(second.terminal().vehicleOdometers[QStringLiteral("000111F3")], 123456);
    EXPECT_FALSE(Link::CommBusy);
}

// X7 does not depend on there being entries: each station is greeted with J0 and gets its X7
// without a box.
TEST_F(FleetSync, EmptyListSendsOnlyX7)
{
    EXPECT_TRUE(SyncFleetOdometers(&label));
    EXPECT_EQ(bodies(first), (QStringList{QStringLiteral("J0"), QStringLiteral("X7")}));
    EXPECT_EQ(bodies(second), (QStringList{QStringLiteral("J0"), QStringLiteral("X7")}));
}

TEST_F(FleetSync, UnansweredX7StopsTheStationsAfterIt)
{
    Link::WaitForResponse = 100;
    AddFleetSyncEntry(17, 100);
    // One fault for each attempt, so that no retry gets an answer.
    first.queueFaultOn(QStringLiteral("X7"), SimFault::NoReply, Link::CommAttempts);
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Keine Antwort vom Ziel"));
    EXPECT_TRUE(SyncFleetOdometers(&label));
    // Station 2 has its J0 although station 1 failed at X7: the stations are all greeted before
    // the first one is sent anything else.
    EXPECT_EQ(bodies(second), QStringList{QStringLiteral("J0")});
}

TEST_F(FleetSync, BusyLinkAnsweredNo)
{
    AddFleetSyncEntry(17, 100);
    // Stands for another transfer that is still running when the synchronisation is called.
    Link::CommBusy = true;
    ScriptedPrompt prompt;
    prompt.answer(Prompt::Answer::No, QStringLiteral("Abbrechen?"));
    // Answering No ends the call with false and resets the busy flag, even though it was set
    // before the call.
    EXPECT_FALSE(SyncFleetOdometers(&label));
    EXPECT_FALSE(Link::CommBusy);
    EXPECT_TRUE(first.commands().isEmpty());
}

// A vehicle a station refuses while in use, and one whose transfer fails, are reported
// together at the end; the other vehicles and stations go on, and each station gets its X7.
TEST_F(FleetSync, RefusedAndFailedVehiclesAreReportedTogether)
{
    AddFleetSyncEntry(17, 123456);
    AddFleetSyncEntry(18, 900);
    Link::WaitForResponse = 100;
    // Has to be set before the fault is queued below, which takes it as the number of replies to
    // hold back.
    Link::CommAttempts = 2;
    // A reply of "1" to the odometer of vehicle 18 is what gets reported as the station being in
    // use.
    first.terminal().refusals[QStringLiteral("F5000121F3")] = QStringLiteral("1");
    second.queueFaultOn(QStringLiteral("F5000111F3"), SimFault::NoReply, Link::CommAttempts);
    ScriptedPrompt prompt;
    // This box comes from the failed transfer itself; the summary follows once both stations are
    // done.
    prompt.ok(QStringLiteral("Keine Antwort vom Ziel"));
    prompt.ok(QStringLiteral("Bei der Synchronisation sind Fehler aufgetreten: \r\n"
                             "Die Station 1 ist in Verwendung, ID 18 wurde nicht übertragen.\r\n"
                             "In der Station 2 ist bei der Datenübertragung von 17 ein Fehler aufgetreten\r\n"));
    EXPECT_TRUE(SyncFleetOdometers(&label));
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(bodies(first).last(), QStringLiteral("X7"));
    EXPECT_EQ(bodies(second).last(), QStringLiteral("X7"));
    EXPECT_EQ(first.terminal().vehicleOdometers[QStringLiteral("000111F3")], 123456);
    // The values show what was left out: vehicle 18 at station 1 and vehicle 17 at station 2 stay
    // at 0, the other two are updated.
    EXPECT_EQ(first.terminal().vehicleOdometers[QStringLiteral("000121F3")], 0);
    EXPECT_EQ(second.terminal().vehicleOdometers[QStringLiteral("000111F3")], 0);
    EXPECT_EQ(second.terminal().vehicleOdometers[QStringLiteral("000121F3")], 900);
    EXPECT_FALSE(Link::CommBusy);
}

TEST_F(FleetSync, NoActiveStationSendsNothing)
{
    AddFleetSyncEntry(17, 123456);
    // Switched off after the links were opened, so the open connections alone do not make a
    // station count.
    for (auto& link : Link::InterfaceTable)
        link.Aktiv = false;
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Funktion abgebrochen, da keine Station aktiviert ist"));
    // The call reports true here too; the box is the one sign that nothing was sent.
    EXPECT_TRUE(SyncFleetOdometers(&label));
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_TRUE(first.commands().isEmpty());
    EXPECT_TRUE(second.commands().isEmpty());
    EXPECT_FALSE(Link::CommBusy);
}
