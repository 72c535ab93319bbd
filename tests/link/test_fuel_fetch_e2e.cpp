// The fetch from simulated stations into a real database: booking, stock, odometers, fleet
// synchronisation, and that no fuelling is lost or booked twice whatever the line does and
// whatever the operator answers.
#include "fetch_db_fixture.h"
#include "platform/Terminate.h"
#include "support/ScriptedPrompt.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <cstring>
#include <iostream>
#include <map>
#include <set>

namespace {

const char* answerName(Prompt::Answer a)
{
    return a == Prompt::Answer::Yes ? "Ja" : a == Prompt::Answer::No ? "Nein" : "Abbrechen";
}

// Answers every box of a long run: the clash question and the skip question as the run is
// set up, the warnings of a faulty line OK. It notes the record the operator skipped (the one
// whose reading the question is about) and counts the questions.
class RunPrompt {
public:
    RunPrompt(Prompt::Answer clash, bool skip) : clash_(clash), skip_(skip)
    {
        previous_ = Prompt::setHandler([this](const Prompt::Request& r) {
            if (r.text.contains(QStringLiteral("Soll die Tankung übersprungen"))) {
                ++skipQuestions;
                if (!skip_)
                    return Prompt::Answer::No;
                EXPECT_FALSE(lastRead.isEmpty()) << "a skip question without a record read";
                skipped.insert(lastRead);
                return Prompt::Answer::Yes;
            }
            if (r.text.contains(QStringLiteral("existiert bereits eine Tankung"))) {
                ++clashes;
                return clash_;
            }
            EXPECT_EQ(r.buttons, Prompt::Buttons::Ok) << r.text.toStdString();
            return Prompt::Answer::Ok;
        });
    }
    ~RunPrompt() { Prompt::setHandler(previous_); }
    RunPrompt(const RunPrompt&) = delete;
    RunPrompt& operator=(const RunPrompt&) = delete;

    QString lastRead;              // the record the last "R" command asked for
    std::set<QString> skipped;     // records the operator skipped
    int clashes = 0;
    int skipQuestions = 0;

private:
    Prompt::Answer clash_;
    bool skip_;
    Prompt::Handler previous_;
};

// A record a station was given, with the station (1 or 2) and, for a different fuelling of
// the same vehicle at the same moment, the record it clashes with.
struct GivenRecord {
    QString raw;
    int station = 0;
    int twinOf = -1;
};

// Where every record ended up. A record is booked when exactly one fuelling holds its content,
// doubled when more do (wherever the copies lie in time), held while its station still has
// it, skipped when the operator skipped its reading, discarded when it clashed with its twin
// and the operator discarded such fuellings, lost otherwise. A fuelling that holds no record's
// content is a stray.
struct Tally {
    int records = 0;
    int booked = 0;
    int doubled = 0;
    int held = 0;
    int skipped = 0;
    int discarded = 0;
    int lost = 0;
    int strays = 0;
    bool operator==(const Tally&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Tally& t)
{
    return out << "records " << t.records << ", booked " << t.booked << ", skipped " << t.skipped << ", discarded "
               << t.discarded << ", held " << t.held << ", lost " << t.lost << ", doubled " << t.doubled
               << ", strays " << t.strays;
}

} // namespace

// The runs below: stations that get new records, faults on their lines and an operator who
// answers the questions always alike.
class FetchRuns : public FetchIntoDatabase {
protected:
    // Record number n of a run: a vehicle of the two, a moment of its own (a minute, on the
    // days from 1 March 2010 on), a quantity of its own (so that its content is its identity).
    static QString runRecord(int vehicle, int n, int quantity)
    {
        StationFuelRecord r = StationFuelRecord::Parse(record(vehicle, 0, quantity, 0), false);
        PackedDateTime t;
        t.YearOffset = 30;
        t.Month = 3;
        t.Day = 1 + n / 600;
        t.Hour = 8 + n % 600 / 60;
        t.Minute = n % 60;
        r.DateTime = hex(t.Pack(), 8);
        return r.Raw(false);
    }
    void give(int station, const QString& raw, int twinOf = -1)
    {
        all.push_back({raw, station, twinOf});
        stations[station - 1].terminal().records.push_back(raw);
    }
    bool held(const QString& raw)
    {
        for (auto& sim : stations)
            if (std::count(sim.terminal().records.begin(), sim.terminal().records.end(), raw) > 0)
                return true;
        return false;
    }
    Tally tally(const RunPrompt& prompt, Prompt::Answer clash)
    {
        Tally t;
        t.records = int(all.size());
        std::vector<int> booked(all.size());
        for (size_t i = 0; i < all.size(); ++i)
            booked[i] = bookedCount(all[i].raw, all[i].station);
        int holding = 0;
        for (size_t i = 0; i < all.size(); ++i) {
            const GivenRecord& r = all[i];
            holding += booked[i];
            if (booked[i] == 1)
                ++t.booked;
            else if (booked[i] > 1)
                ++t.doubled;
            else if (held(r.raw))
                ++t.held;
            else if (prompt.skipped.count(r.raw))
                ++t.skipped;
            else if (clash == Prompt::Answer::Cancel && isTwinBooked(i, booked))
                ++t.discarded;
            else
                ++t.lost;
        }
        t.strays = value(QStringLiteral("SELECT COUNT(*) FROM Tankdaten")).toInt() - holding;
        return t;
    }
    // The record has a twin (either way round) that is booked.
    bool isTwinBooked(size_t i, const std::vector<int>& booked) const
    {
        if (all[i].twinOf >= 0)
            return booked[size_t(all[i].twinOf)] > 0;
        for (size_t j = 0; j < all.size(); ++j)
            if (all[j].twinOf == int(i) && booked[j] > 0)
                return true;
        return false;
    }
    bool isTwin(const QString& raw) const
    {
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i].raw != raw)
                continue;
            if (all[i].twinOf >= 0)
                return true;
            for (const GivenRecord& other : all)
                if (other.twinOf == int(i))
                    return true;
        }
        return false;
    }
    // Follows the commands of both stations: the record each "R" asks for (for the skip
    // question), and that a clear ("I") never meets a record that is not booked once or given up
    // by the operator.
    void watch(RunPrompt& prompt, Prompt::Answer clash)
    {
        for (int s = 0; s < 2; ++s) {
            StationSimulator* sim = &stations[s];
            sim->onCommand = [this, &prompt, clash, sim, s](const QString& c) {
                const QString body = c.mid(7).chopped(2);
                if (body.startsWith(QLatin1Char('R'))) {
                    const size_t n = body.mid(1).toUInt();
                    const auto& records = sim->terminal().records;
                    prompt.lastRead = n < records.size() ? records[n] : QString();
                    if (!prompt.lastRead.isEmpty() && bookedCount(prompt.lastRead, s + 1) > 0)
                        ++rereads;
                }
                if (body != QLatin1String("I"))
                    return;
                for (const QString& r : sim->terminal().records) {
                    const int booked = bookedCount(r, s + 1);
                    if (booked == 0 && (prompt.skipped.count(r) || (clash == Prompt::Answer::Cancel && isTwin(r))))
                        continue;   // skipped, or a discarded twin (the tally tells them apart)
                    EXPECT_EQ(booked, 1) << "cleared before booked once: " << r.toStdString();
                }
            };
        }
    }
    // The last fetch: no fault left on any line, every record booked once or given up by the
    // operator, and every station empty.
    Tally finish(RunPrompt& prompt, Prompt::Answer clash)
    {
        for (auto& sim : stations) {
            sim.clearFaults();
            sim.setDead(false);
        }
        FetchFuelData(Shell::MainDatabase, &label);
        for (auto& sim : stations) {
            sim.onCommand = nullptr;
            EXPECT_TRUE(sim.terminal().records.empty());
            EXPECT_FALSE(sim.faultsQueued());
        }
        const Tally t = tally(prompt, clash);
        EXPECT_EQ(t.lost, 0) << t;
        EXPECT_EQ(t.doubled, 0) << t;
        EXPECT_EQ(t.strays, 0) << t;
        EXPECT_EQ(t.held, 0) << t;
        EXPECT_EQ(t.booked + t.skipped + t.discarded, t.records) << t;
        // progress: the faults cost only what the operator gave up
        EXPECT_GT(t.booked, 0);
        EXPECT_LE(t.skipped, prompt.skipQuestions);
        if (clash != Prompt::Answer::Cancel) {
            EXPECT_EQ(t.discarded, 0) << t;
        }
        EXPECT_EQ(value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
        return t;
    }

    std::vector<GivenRecord> all;
    int rereads = 0;   // readings of a record that was booked already
};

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

// The settings name the files with their whole paths, as the set-up writes them, in a home
// folder named first.last: the fetch writes each station's file beside the configured one,
// books it and clears the station, as in any other folder.
TEST_F(FetchIntoDatabase, AFolderWithADotInItsNameIsAnOrdinaryFolder)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("max.m/daten")));
    const QString folder = QStringLiteral("max.m/daten/");
    setIni(QStringLiteral("Quorvel"), QStringLiteral("Fueldatafile"), dir.file(folder + QStringLiteral("Quorvel.tnk")));
    setIni(QStringLiteral("Quorvel"), QStringLiteral("LogFileName"), dir.file(folder + QStringLiteral("Quorvel.log")));
    const std::vector<QString> first = {record(17, 1, 5000, 1100)};
    const std::vector<QString> second = {record(17, 30, 4000, 1600), record(18, 31, 2000, 1700)};
    stations[0].terminal().records = first;
    stations[1].terminal().records = second;
    openBoth();
    ScriptedPrompt prompt;
    FetchFuelData(Shell::MainDatabase, &label);
    EXPECT_EQ(prompt.shown().size(), 0u) << prompt.texts().join(QLatin1Char('\n')).toStdString();

    EXPECT_EQ(fileLines(folder + QStringLiteral("Quorvel_1.tnk")), QStringList{lineOf(first[0])});
    EXPECT_EQ(fileLines(folder + QStringLiteral("Quorvel_2.tnk")), (QStringList{lineOf(second[0]), lineOf(second[1])}));
    EXPECT_EQ(fileLines(folder + QStringLiteral("Quorvel.log")).count(QStringLiteral("Verlassen der Prozedur")), 2);
    for (const QString& raw : first)
        EXPECT_EQ(bookedCount(raw, 1), 1);
    for (const QString& raw : second)
        EXPECT_EQ(bookedCount(raw, 2), 1);
    for (auto& s : stations) {
        EXPECT_TRUE(s.terminal().records.empty());
        EXPECT_FALSE(s.terminal().locked);
    }
    // nothing beside the folder: no folder named after a station
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("max*")}, QDir::AllEntries | QDir::System),
              QStringList{QStringLiteral("max.m")});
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

// Each fault once and on every try, at one step of the fetch, on the second station; after
// each faulted fetch a clean one fetches what the fault left over. No record clashes with
// another here, so the clash question must never come: a record read again is known.
class FetchFaultMatrix : public FetchRuns,
                         public ::testing::WithParamInterface<std::tuple<const char*, Prompt::Answer, bool>> {};

TEST_P(FetchFaultMatrix, EveryRecordBookedOnce)
{
    const QString step = QString::fromLatin1(std::get<0>(GetParam()));
    const Prompt::Answer clash = std::get<1>(GetParam());
    const bool skip = std::get<2>(GetParam());
    // long waits cost nothing on the virtual clock, and a slow machine never runs them out
    Link::WaitForResponse = 3000;
    Link::WaitForLongResponse = 5000;
    Link::CommAttempts = 3;
    const SimFault faults[] = {SimFault::NoReply,   SimFault::BadChecksum,     SimFault::WrongAddress,
                               SimFault::SplitReply, SimFault::NoiseBeforeReply, SimFault::LowercaseLetter,
                               SimFault::BareAck,    SimFault::LostReply,        SimFault::CutLine};
    int fetches = 0;
    openBoth(false);
    RunPrompt prompt(clash, skip);
    watch(prompt, clash);
    for (SimFault fault : faults) {
        for (int times : {1, int(Link::CommAttempts)}) {
            StationSimulator& sim = stations[1];
            sim.setDead(false);
            for (int k = 0; k < 3; ++k) {
                const int n = int(all.size());
                give(2, runRecord(17 + k % 2, n, 1000 + n));
            }
            sim.queueFaultOn(step, fault, times);
            FetchFuelData(Shell::MainDatabase, &label);
            // what the fault left over is fetched by the next, clean fetch
            sim.clearFaults();
            sim.setDead(false);
            FetchFuelData(Shell::MainDatabase, &label);
            fetches += 2;
        }
    }
    const Tally t = finish(prompt, clash);
    std::cout << "fault matrix at " << step.toStdString() << ", clash " << answerName(clash) << ", skip "
              << (skip ? "Ja" : "Nein") << ": fetches " << fetches + 1 << ", " << t << ", re-read " << rereads
              << ", skip questions " << prompt.skipQuestions << "\n";
    EXPECT_EQ(prompt.clashes, 0);
    if (step == QLatin1String("I")) {
        EXPECT_GT(rereads, 0);   // a clear that was not confirmed
    }
    EXPECT_EQ(t.discarded, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FetchFaultMatrix,
    ::testing::Combine(::testing::Values("J0", "X1", "R0000", "R0001", "R0002", "I", "X2"),
                       ::testing::Values(Prompt::Answer::Yes, Prompt::Answer::No, Prompt::Answer::Cancel),
                       ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param)) + "_" + answerName(std::get<1>(info.param))
               + (std::get<2>(info.param) ? "_Ueberspringen" : "_Abbruch");
    });

// Random faults over many fetches with new fuellings coming in, some of them a different
// fuelling of a vehicle at the moment of another (a clash the operator answers). Each fetch's
// records and faults are drawn before it starts, so that a seed gives the same run.
class FetchSoak : public FetchRuns {
protected:
    struct Run {
        Tally tally;
        int fetches = 0;
        int clashes = 0;
        int skipQuestions = 0;
        int rereads = 0;
        QStringList commands[2];
    };
    Run soak(quint32 seed, int fetches, Prompt::Answer clash, bool skip)
    {
        // long waits cost nothing on the virtual clock, and a busy machine never runs them
        // out: the run depends on its seed alone
        Link::WaitForResponse = 3000;
        Link::WaitForLongResponse = 5000;
        Link::CommAttempts = 3;
        const SimFault faults[] = {SimFault::NoReply,   SimFault::BadChecksum,     SimFault::WrongAddress,
                                   SimFault::SplitReply, SimFault::NoiseBeforeReply, SimFault::LowercaseLetter,
                                   SimFault::BareAck,    SimFault::LostReply,        SimFault::CutLine};
        const char* const steps[] = {"J0", "X1", "R0000", "R0001", "R0002", "R0003", "I", "X2"};
        QRandomGenerator rng(seed);
        rereads = 0;
        RunPrompt prompt(clash, skip);
        watch(prompt, clash);
        Run run;
        for (; run.fetches < fetches; ++run.fetches) {
            for (int s = 1; s <= 2; ++s) {
                StationSimulator& sim = stations[s - 1];
                sim.clearFaults();
                sim.setDead(false);
                for (int k = int(rng.bounded(3)); k > 0; --k) {
                    const int vehicle = 17 + int(rng.bounded(2));
                    const int n = int(all.size());
                    give(s, runRecord(vehicle, n, 1000 + n));
                    if (rng.bounded(100) < 10) {   // its twin: same vehicle, same moment
                        StationFuelRecord twin = StationFuelRecord::Parse(all.back().raw, false);
                        twin.Quantity = hex(quint32(1000 + all.size()), 8);
                        twin.Status = QStringLiteral("T");
                        give(s, twin.Raw(false), n);
                    }
                }
                for (const char* step : steps) {
                    // the clear most often: a clear not confirmed makes the station hand
                    // over its records again
                    const bool faulty = rng.bounded(100) < (std::strcmp(step, "I") == 0 ? 30 : 6);
                    const SimFault fault = faults[rng.bounded(int(std::size(faults)))];
                    const int times = 1 + int(rng.bounded(int(Link::CommAttempts)));
                    if (faulty)
                        sim.queueFaultOn(QString::fromLatin1(step), fault, times);
                }
            }
            FetchFuelData(Shell::MainDatabase, &label);
        }
        run.tally = finish(prompt, clash);
        ++run.fetches;
        run.clashes = prompt.clashes;
        run.skipQuestions = prompt.skipQuestions;
        run.rereads = rereads;
        for (int s = 0; s < 2; ++s)
            run.commands[s] = stations[s].commands();
        return run;
    }
};

// The fetches of a soak; QUORVEL_SOAK_FETCHES asks for a longer one outside CI
// (bench/fetch_soak.sh).
int soakFetches()
{
    const int asked = QProcessEnvironment::systemEnvironment().value(QStringLiteral("QUORVEL_SOAK_FETCHES")).toInt();
    return asked > 0 ? asked : 200;
}

class FetchSoakRuns : public FetchSoak, public ::testing::WithParamInterface<std::tuple<Prompt::Answer, bool>> {};

TEST_P(FetchSoakRuns, EveryRecordBookedOnce)
{
    const Prompt::Answer clash = std::get<0>(GetParam());
    const bool skip = std::get<1>(GetParam());
    const quint32 seed = 20101;
    openBoth();
    const Run run = soak(seed, soakFetches(), clash, skip);
    std::cout << "soak seed " << seed << ", clash " << answerName(clash) << ", skip " << (skip ? "Ja" : "Nein")
              << ": fetches " << run.fetches << ", " << run.tally << ", clash questions " << run.clashes
              << ", skip questions " << run.skipQuestions << ", re-read " << run.rereads << "\n";
    EXPECT_GE(run.fetches, soakFetches());
    EXPECT_GT(run.rereads, 0);
    // the run met what it is there for: clashes of twins, re-reads and skips
    EXPECT_GT(run.clashes, 0);
    if (skip) {
        EXPECT_GT(run.skipQuestions, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, FetchSoakRuns,
                         ::testing::Combine(::testing::Values(Prompt::Answer::Yes, Prompt::Answer::No,
                                                              Prompt::Answer::Cancel),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(answerName(std::get<0>(info.param)))
                                    + (std::get<1>(info.param) ? "_Ueberspringen" : "_Abbruch");
                         });

// A seed gives the same run: the same commands reach the stations and the records end alike.
TEST_F(FetchSoak, ASeedGivesTheSameRun)
{
    openBoth();
    const Run first = soak(7, 25, Prompt::Answer::No, true);
    const std::vector<GivenRecord> given = all;
    // the same once more, from the database as it was (the stations are empty again)
    exec(QStringLiteral("DELETE FROM Tankdaten"));
    exec(QStringLiteral("DROP TABLE GebuchteTankungen"));
    exec(QStringLiteral("UPDATE Lager SET Menge = 1000000, Wert = 10000"));
    all.clear();
    const Run second = soak(7, 25, Prompt::Answer::No, true);
    EXPECT_EQ(second.tally, first.tally) << first.tally;
    ASSERT_EQ(all.size(), given.size());
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(all[i].raw, given[i].raw);
    for (int s = 0; s < 2; ++s)
        EXPECT_EQ(second.commands[s].mid(first.commands[s].size()), first.commands[s]);
}
