// The fetch from simulated stations into a real database: booking, stock, odometers, fleet
// synchronisation, and that no fuelling is lost or booked twice whatever the line does.
#include "fetch_db_fixture.h"
#include "platform/Terminate.h"
#include "support/ScriptedPrompt.h"

#include <QRandomGenerator>
#include <iostream>
#include <set>

namespace {
// Answers every box of a long run: a skip question No (the station keeps its records), the
// question about a fuelling stored already Cancel (it is not stored twice), others OK.
class RunPrompt {
public:
    RunPrompt()
    {
        previous_ = Prompt::setHandler([this](const Prompt::Request& r) {
            if (r.text.contains(QStringLiteral("übersprungen")))
                return Prompt::Answer::No;
            if (r.text.contains(QStringLiteral("existiert bereits eine Tankung"))) {
                ++clashes;
                return Prompt::Answer::Cancel;
            }
            return Prompt::Answer::Ok;
        });
    }
    ~RunPrompt() { Prompt::setHandler(previous_); }
    int clashes = 0;

private:
    Prompt::Handler previous_;
};
} // namespace

TEST_F(FetchIntoDatabase, TwoStationsOneHealthyOneWithFaults)
{
    setIni(QStringLiteral("Quorvel"), QStringLiteral("FleetSyncronisation"), QStringLiteral("1"));
    const std::vector<QString> first = {record(17, 1, 5000, 1100), record(18, 2, 3000, 1500)};
    const std::vector<QString> second = {record(17, 30, 4000, 1600), record(18, 31, 2000, 1700)};
    stations[0].terminal().records = first;
    stations[1].terminal().records = second;
    stations[1].queueFaultOn(QStringLiteral("X1"), SimFault::NoiseBeforeReply);
    stations[1].queueFaultOn(QStringLiteral("R0000"), SimFault::SplitReply);
    stations[1].queueFaultOn(QStringLiteral("R0001"), SimFault::BadChecksum);
    stations[1].queueFaultOn(QStringLiteral("I"), SimFault::NoReply);
    // vehicle 18 fuelled at 11:10 already, measured against a fuelling that is not the one
    // before it any more once the station's fuelling of 11:02 is booked
    const double at1110 = DateSerial(2010, 3, 10) + TimeSerial(11, 10, 0);
    Shell::MainDatabase.Execute(QStringLiteral("INSERT INTO Tankdaten (Datum, FPtr, Sorte, [KM-Stand], Menge, KM, "
                                               "Verbrauch, Schnitt, [#Overflow]) "
                                               "VALUES (?, 18, 'Diesel', 1600, 1200, 999, 1.5, -81.25, '<')"),
                                {at1110});
    openBoth();
    ScriptedPrompt prompt;
    FetchFuelData(Shell::MainDatabase, &label);
    EXPECT_EQ(prompt.shown().size(), 0u);

    EXPECT_EQ(fileLines(QStringLiteral("Quorvel_1.tnk")), (QStringList{lineOf(first[0]), lineOf(first[1])}));
    EXPECT_EQ(fileLines(QStringLiteral("Quorvel_2.tnk")), (QStringList{lineOf(second[0]), lineOf(second[1])}));
    const QStringList log = logLines();
    for (const QString& expected : {QStringLiteral("Station 1 sperren."), QStringLiteral("Station 2 sperren."),
                                    lineOf(second[1]), QStringLiteral("Fuhrparksynchronisation beendet.")})
        EXPECT_TRUE(log.contains(expected)) << expected.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Löschen der Daten im Gerät.")), 2);
    EXPECT_EQ(log.count(QStringLiteral("Verlassen der Prozedur")), 2);

    // the fuellings with their figures
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Tankdaten")).toInt(), 5);
    EXPECT_EQ(value(QStringLiteral("SELECT KM FROM Tankdaten WHERE FPtr = 17 AND [KM-Stand] = 1600")).toInt(), 500);
    EXPECT_EQ(value(QStringLiteral("SELECT Verbrauch FROM Tankdaten WHERE FPtr = 17 AND [KM-Stand] = 1600")).toDouble(),
              8.0);
    EXPECT_EQ(value(QStringLiteral("SELECT Station || '|' || Status || '|' || Sorte || '|' || Personal || '|' || "
                                   "Fahrzeug FROM Tankdaten WHERE FPtr = 18 AND [KM-Stand] = 1700"))
                  .toString(),
              QStringLiteral("Station 2|SystemSued|Diesel|Wagner Eva|HH-Q 18"));
    // the fuelling of 11:10 measured anew against the one of 11:02: 12 l over 100 km, 50 % above
    // the nominal 8 l; the one of 11:31 against it: 20 l over 100 km
    const QString figures = QStringLiteral("SELECT KM || '|' || Verbrauch || '|' || Schnitt || '|' || [#Overflow] "
                                           "FROM Tankdaten WHERE FPtr = 18 AND [KM-Stand] = ?");
    EXPECT_EQ(value(figures, {1600}).toString(), QStringLiteral("100|12.0|50.0|>"));
    EXPECT_EQ(value(figures, {1700}).toString(), QStringLiteral("100|20.0|150.0|>"));
    EXPECT_TRUE(value(QStringLiteral("SELECT KM FROM Tankdaten WHERE FPtr = 18 AND [KM-Stand] = 1500")).isNull());
    // stock and value: 140 litres at 4.566
    EXPECT_EQ(value(QStringLiteral("SELECT Menge FROM Lager WHERE Nr = 1")).toInt(), 1000000 - 14000);
    EXPECT_NEAR(value(QStringLiteral("SELECT Wert FROM Lager WHERE Nr = 1")).toDouble(), 10000 - 140 * 4.566, 0.001);
    EXPECT_EQ(value(QStringLiteral("SELECT [KM-Stand] FROM Fuhrpark WHERE Nr = 17")).toInt(), 1600);
    EXPECT_EQ(value(QStringLiteral("SELECT [KM-Stand] FROM Fuhrpark WHERE Nr = 18")).toInt(), 1700);

    const QStringList healthy = {QStringLiteral("J0"), QStringLiteral("X1"), QStringLiteral("R0000"),
                                 QStringLiteral("R0001"), QStringLiteral("I"), QStringLiteral("X2"),
                                 QStringLiteral("J0"), QStringLiteral("F5000111F30000064000"),
                                 QStringLiteral("F5000121F3000006A400"), QStringLiteral("X7")};
    EXPECT_EQ(received(0), healthy);
    QStringList faulty; // without the repeats after a fault
    for (const QString& c : received(1))
        if (faulty.isEmpty() || faulty.last() != c)
            faulty << c;
    EXPECT_EQ(faulty, healthy);
    for (auto& s : stations) {
        EXPECT_TRUE(s.terminal().records.empty());
        EXPECT_FALSE(s.terminal().locked);
        EXPECT_EQ(s.terminal().vehicleOdometers[QStringLiteral("000111F3")], 1600);
    }
    EXPECT_EQ(value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

// A line that cannot be booked with a safety copy configured: the copy goes back over the
// closed database, the program ends, and the station keeps all its records.
TEST_F(FetchIntoDatabase, FailedImportPutsTheSafetyCopyBack)
{
    Shell::LinkSetup.DBTDIName = dir.file(QStringLiteral("Sicherung.mdb"));
    Shell::MainDatabase.Execute(QStringLiteral("CREATE TRIGGER kaputt BEFORE INSERT ON Tankdaten WHEN NEW.Menge = 666 "
                                               "BEGIN SELECT RAISE(ABORT, 'kaputt'); END"));
    const std::vector<QString> held = {record(17, 1, 5000, 1100), record(17, 2, 666, 1200)};
    stations[0].terminal().records = held;
    openBoth();
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Fehler beim Import der Tankdaten"));
    prompt.ok(QStringLiteral("Der ursprüngliche Datenbestand wurde wieder hergestellt"));
    EXPECT_THROW(FetchFuelData(Shell::MainDatabase, &label), Terminate::ProgramTerminated);
    EXPECT_FALSE(Shell::MainDatabase.isOpen());
    EXPECT_EQ(stations[0].terminal().records, held);
    EXPECT_FALSE(received(0).contains(QStringLiteral("I")));

    Shell::MainDatabase = jet::Database::open(Shell::DatabasePath);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Tankdaten")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT [KM-Stand] FROM Fuhrpark WHERE Nr = 17")).toInt(), 1000);
    EXPECT_EQ(value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    CloseFile(Link::kLogFileNumber);
}

// Every record is afterwards booked exactly once or still held by its station.
class FetchFaultMatrix : public FetchIntoDatabase, public ::testing::WithParamInterface<const char*> {};

TEST_P(FetchFaultMatrix, NoRecordLostOrDoubled)
{
    const QString step = QString::fromLatin1(GetParam());
    Link::WaitForResponse = 80;
    Link::WaitForLongResponse = 120;
    Link::CommAttempts = 3;
    const SimFault faults[] = {SimFault::NoReply,   SimFault::BadChecksum,     SimFault::WrongAddress,
                               SimFault::SplitReply, SimFault::NoiseBeforeReply, SimFault::LowercaseLetter,
                               SimFault::BareAck,    SimFault::LostReply,        SimFault::CutLine};
    std::vector<QString> all;
    int minute = 0;
    int fetches = 0;
    openBoth(false);
    RunPrompt prompt;
    for (SimFault fault : faults) {
        for (int times : {1, int(Link::CommAttempts)}) {
            StationSimulator& sim = stations[1];
            sim.setDead(false);
            for (int k = 0; k < 3; ++k) {
                ++minute;
                all.push_back(record(17 + k % 2, minute, 1000 + minute, 0));
                sim.terminal().records.push_back(all.back());
            }
            sim.queueFaultOn(step, fault, times);
            sim.onCommand = [&](const QString& c) {
                if (!c.mid(7).startsWith(QLatin1Char('I')))
                    return;
                for (const QString& r : sim.terminal().records)
                    EXPECT_EQ(bookedCount(r), 1) << "cleared before booked";
            };
            FetchFuelData(Shell::MainDatabase, &label);
            sim.onCommand = nullptr;
            // what the fault left over is fetched by the next, clean fetch
            sim.setDead(false);
            FetchFuelData(Shell::MainDatabase, &label);
            fetches += 2;
        }
    }
    int lost = 0;
    int doubled = 0;
    for (const QString& r : all) {
        const int booked = bookedCount(r);
        const bool held = std::find(stations[1].terminal().records.begin(), stations[1].terminal().records.end(), r)
                          != stations[1].terminal().records.end();
        lost += booked == 0 && !held;
        doubled += booked > 1;
    }
    std::cout << "fault matrix at " << step.toStdString() << ": fetches " << fetches << ", records " << all.size()
              << ", lost " << lost
              << ", doubled " << doubled << ", re-read after an unconfirmed clear " << prompt.clashes << "\n";
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(doubled, 0);
    EXPECT_EQ(value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

INSTANTIATE_TEST_SUITE_P(Steps, FetchFaultMatrix,
                         ::testing::Values("J0", "X1", "R0000", "R0001", "R0002", "I", "X2"),
                         [](const auto& info) { return std::string(info.param); });

// Random faults on random commands over 200 fetches, with new fuellings coming in: four
// blocks of 50 fetches, each from a seed of its own, over the same stations and database.
TEST_F(FetchIntoDatabase, SoakOfRandomFaults)
{
    Link::WaitForResponse = 60;
    Link::WaitForLongResponse = 90;
    Link::CommAttempts = 3;
    const SimFault faults[] = {SimFault::NoReply,   SimFault::BadChecksum,     SimFault::WrongAddress,
                               SimFault::SplitReply, SimFault::NoiseBeforeReply, SimFault::LowercaseLetter,
                               SimFault::BareAck,    SimFault::LostReply,        SimFault::CutLine};
    QRandomGenerator rng;
    std::vector<QString> all;
    int minute = 0;
    openBoth();
    RunPrompt prompt;
    for (auto& sim : stations)
        sim.onCommand = [&, s = &sim](const QString& c) {
            if (c.mid(7).startsWith(QLatin1Char('I'))) {
                for (const QString& r : s->terminal().records)
                    EXPECT_EQ(bookedCount(r), 1) << "cleared before booked";
            }
            if (rng.bounded(100) < 12)
                s->queueFault(faults[rng.bounded(int(std::size(faults)))]);
        };
    // lost: booked nowhere and no longer held by its station; doubled: booked more than once
    const auto count = [&](int& lost, int& doubled) {
        lost = doubled = 0;
        for (const QString& r : all) {
            const int booked = bookedCount(r);
            bool held = false;
            for (auto& sim : stations)
                held = held || std::count(sim.terminal().records.begin(), sim.terminal().records.end(), r) > 0;
            lost += booked == 0 && !held;
            doubled += booked > 1;
        }
    };
    int fetches = 0;
    int lost = 0;
    int doubled = 0;
    for (const quint32 seed : {11u, 23u, 37u, 41u}) {
        rng.seed(seed);
        for (int n = 0; n < 50; ++n, ++fetches) {
            for (auto& sim : stations) {
                sim.setDead(false);
                for (int k = rng.bounded(3); k > 0; --k) {
                    ++minute;
                    all.push_back(record(17 + rng.bounded(2), minute, 100 + rng.bounded(9000), 0));
                    sim.terminal().records.push_back(all.back());
                }
            }
            FetchFuelData(Shell::MainDatabase, &label);
        }
        count(lost, doubled);
        std::cout << "soak seed " << seed << ": fetches " << fetches << ", records " << all.size() << ", lost " << lost
                  << ", doubled " << doubled << "\n";
    }
    for (auto& sim : stations)
        sim.onCommand = nullptr;
    std::cout << "soak: fetches " << fetches << ", records " << all.size() << ", lost " << lost << ", doubled "
              << doubled << ", re-read after an unconfirmed clear " << prompt.clashes << "\n";
    EXPECT_GE(fetches, 200);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(doubled, 0);
    EXPECT_EQ(value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}
