// The fetch with a link opened per station, and the fetch of the short records of the "ATM"
// mode, from simulated stations into a real database.
#include "fetch_db_fixture.h"
#include "app/wiring.h"
#include "link/station_port.h"
#include "shell/frmStart.h"
#include "support/ScriptedPrompt.h"
#include "shell/shell_state.h"

#include <QTimer>

class FetchModes : public FetchIntoDatabase {
protected:
    void TearDown() override
    {
        for (auto& s : stations)
            s.onCommand = nullptr;
        Shell::LinkSetup.ConnectionMode = 0;
        Link::AutoFuelOnlineTimeout = 900;
        Shell::ActiveOperationMode.clear();
        FetchIntoDatabase::TearDown();
    }
    static bool linkOpen(int entry)
    {
        const StationPort* port = Link::Comm(entry + 1);
        return port && port->isOpen();
    }
    int fuellings() { return value(QStringLiteral("SELECT COUNT(*) FROM Tankdaten")).toInt(); }
};

TEST_F(FetchModes, ALinkPerStationIsOpenOnlyForThatStationsFetch)
{
    Shell::LinkSetup.ConnectionMode = 1;
    Link::AutoFuelOnlineTimeout = 321;
    stations[0].terminal().records = {record(17, 1, 5000, 1100)};
    stations[1].terminal().records = {record(18, 2, 3000, 1500), record(18, 3, 2000, 1600)};
    openBoth();
    CloseAllConnections();
    ASSERT_FALSE(linkOpen(0));
    ASSERT_FALSE(linkOpen(1));
    // which of the two links are open while each station answers
    std::vector<std::pair<bool, bool>> openWhileAnswering[2];
    for (int s = 0; s < 2; ++s)
        stations[s].onCommand = [&openWhileAnswering, s](const QString&) {
            openWhileAnswering[s].emplace_back(linkOpen(0), linkOpen(1));
        };
    // the main window runs the online watchdog
    frmStart window;
    BindFetchToMainWindow(window);
    const QTimer* watchdog = window.TTimer;
    ScriptedPrompt prompt;
    window.Hooks.fetchFuelData();
    EXPECT_TRUE(prompt.shown().empty());

    EXPECT_EQ(received(0), (QStringList{"J0", "X1", "R0000", "I", "X2"}));
    EXPECT_EQ(received(1), (QStringList{"J0", "X1", "R0000", "R0001", "I", "X2"}));
    for (const auto& open : openWhileAnswering[0])
        EXPECT_EQ(open, std::make_pair(true, false));
    for (const auto& open : openWhileAnswering[1])
        EXPECT_EQ(open, std::make_pair(false, true));
    EXPECT_FALSE(linkOpen(0));
    EXPECT_FALSE(linkOpen(1));
    EXPECT_FALSE(Link::InterfaceTable[0].IsOpen);
    EXPECT_FALSE(Link::InterfaceTable[1].IsOpen);
    // the online watchdog ran for the fetch and is stopped
    EXPECT_EQ(Shell::OnlineTimeout, 321);
    EXPECT_FALSE(watchdog->isActive());

    EXPECT_EQ(fuellings(), 3);
    for (const QString& r : {record(17, 1, 5000, 1100), record(18, 2, 3000, 1500), record(18, 3, 2000, 1600)})
        EXPECT_EQ(bookedCount(r), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT KM FROM Tankdaten WHERE FPtr = 18 AND [KM-Stand] = 1600")).toInt(), 100);
    EXPECT_EQ(value(QStringLiteral("SELECT [KM-Stand] FROM Fuhrpark WHERE Nr = 18")).toInt(), 1600);
    EXPECT_EQ(value(QStringLiteral("SELECT Menge FROM Lager WHERE Nr = 1")).toInt(), 1000000 - 10000);
    for (auto& s : stations) {
        EXPECT_TRUE(s.terminal().records.empty());
        EXPECT_FALSE(s.terminal().locked);
    }
}

TEST_F(FetchModes, AtmRecordIsBookedOnItsAccountWithTheCardPayment)
{
    Shell::MainDatabase.Execute(QStringLiteral("UPDATE Daten SET OperationMode = 'ATM'"));
    ASSERT_TRUE(UpgradeDatabaseSchema(Shell::MainDatabase));
    Shell::ActiveOperationMode = QStringLiteral("ATM");
    // a card account: its negative code makes a card fuelling a valid one
    Shell::MainDatabase.Execute(QStringLiteral("INSERT INTO Fuhrpark (Nr, Kennzeichen, Code, Rabatt, [KM-Stand], "
                                               "[BK-Bezahlung]) VALUES (10, 'K 10', -5, 3, 700, -1)"));
    // 25 litres at 4.566 on pump A, paid by card ("8" in front of account 10, type code 1)
    StationFuelRecord r = StationFuelRecord::Parse(record(0, 5, 2500), false);
    r.VehicleId = QStringLiteral("8000A001");
    const QString raw = r.Raw(true);
    ASSERT_EQ(raw.size(), kAtmRecordLength);
    stations[0].terminal().records = {raw};
    openBoth();
    ScriptedPrompt prompt;
    FetchFuelData(Shell::MainDatabase, &label);
    EXPECT_TRUE(prompt.shown().empty());

    EXPECT_EQ(fileLines(QStringLiteral("Quorvel_1.tnk")), QStringList{lineOf(raw)});
    EXPECT_EQ(received(0), (QStringList{"J0", "X1", "R0000", "I", "X2"}));
    EXPECT_TRUE(stations[0].terminal().records.empty());
    EXPECT_FALSE(stations[0].terminal().locked);

    ASSERT_EQ(fuellings(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT FPtr || '|' || Fahrzeug || '|' || Status || '|' || Sorte || '|' || "
                                   "Station || '|' || Menge || '|' || [KM-Stand] || '|' || Rabatt FROM Tankdaten"))
                  .toString(),
              QStringLiteral("10|K 10|SystemNord BK-Tankung|Diesel|Station 1|2500|0|3"));
    EXPECT_EQ(value(QStringLiteral("SELECT [BK-Bezahlung] FROM Tankdaten")).toInt(), -1);
    EXPECT_TRUE(value(QStringLiteral("SELECT PPtr FROM Tankdaten")).isNull());
    EXPECT_TRUE(value(QStringLiteral("SELECT Personal FROM Tankdaten")).isNull());
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT Preis FROM Tankdaten")).toDouble(), 113.4);   // (4.566 - 0.03) x 25
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT Datum + 0 FROM Tankdaten")).toDouble(),
                     DateSerial(2010, 3, 10) + TimeSerial(11, 5, 0));
    EXPECT_EQ(value(QStringLiteral("SELECT Menge FROM Lager WHERE Nr = 1")).toInt(), 1000000 - 2500);
    // an account has no odometer that a fuelling could raise
    EXPECT_EQ(value(QStringLiteral("SELECT [KM-Stand] FROM Fuhrpark WHERE Nr = 10")).toInt(), 700);
}

// Every record of the station skipped at the user's word: the fuel-data file has no line, and
// that is an import that books nothing, not a failure that puts the safety copy back and
// ends the program. A skipped record is given up: the clear that follows deletes it too.
TEST_F(FetchModes, AStationWhoseRecordsWereAllSkippedBooksNothing)
{
    Shell::LinkSetup.DBTDIName = dir.file(QStringLiteral("Sicherung.mdb"));
    const QString skipped = record(17, 1, 5000, 1100);
    stations[0].terminal().records = {skipped};
    stations[0].queueFaultOn(QStringLiteral("R0000"), SimFault::WrongAddress);
    openBoth();
    ScriptedPrompt prompt;
    prompt.answer(Prompt::Answer::Yes, QStringLiteral("Soll die Tankung übersprungen"));
    prompt.ok(QStringLiteral("Beim Import der Tankungen sind 1 Tankungen übersprungen worden."));
    FetchFuelData(Shell::MainDatabase, &label);
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(prompt.shown().size(), 2u);

    ASSERT_TRUE(Shell::MainDatabase.isOpen());
    EXPECT_EQ(fuellings(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT Menge FROM Lager WHERE Nr = 1")).toInt(), 1000000);
    EXPECT_TRUE(fileLines(QStringLiteral("Quorvel_1.tnk")).isEmpty());
    const QStringList log = logLines();
    EXPECT_TRUE(log.contains(QStringLiteral("Fehler beim Import, s1 = I")));
    EXPECT_TRUE(log.contains(QStringLiteral("Verlassen der Prozedur")));
    EXPECT_TRUE(log.contains(QStringLiteral("Löschen der Daten im Gerät.")));
    EXPECT_EQ(received(0).last(), QStringLiteral("X2"));
    EXPECT_TRUE(stations[0].terminal().records.empty());
    EXPECT_FALSE(stations[0].terminal().locked);
}
