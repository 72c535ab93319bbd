// Books 10,000 fuel records into a database that already holds 100,000 fuellings of 500
// vehicles, through the program's import and through bare SQLite doing the same reads and
// writes per record in the same transactions, in turns over several rounds, each on a fresh
// copy of the database; prints records per second for both (medians) and the median ratio.
//
//   import_bench [--fuellings N]   (default 100,000 stored fuellings)
//
// A larger database is a larger fleet with the same history per vehicle (200 fuellings over
// 400 days, N / 200 vehicles), so the records to book meet the same neighbours and the indexes
// grow deeper; it is generated once per size into QUORVEL_BENCH_DIR (else the temporary
// folder) and kept.
//
// The engine takes its settings only before it starts, once per process, and they decide how
// fast a booking is. So the program's import runs as the program does, in a process that
// reaches the engine only through the program and never made the data it books into (the data
// is generated in a child process), and the baseline runs in a process of its own, with its
// own settings made explicitly: a setting the program fails to make shows as a slower import,
// never as a baseline slowed alike.
#include "bench_fuellings.h"
#include "link/fuel_import.h"
#include "platform/JetDatabaseFolder.h"
#include "platform/JetEngineVfs.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "platform/RegionalSettings.h"
#include "support/FilesMadeIn.h"
#include "shell/conversions.h"
#include "shell/schema.h"
#include "shell/shell_state.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <algorithm>
#include <unistd.h>
#include <sqlite3.h>

using namespace BenchData;

namespace {

constexpr int kDefaultStored = 100000;
constexpr int kHistory = 200;   // stored fuellings per vehicle
constexpr int kRecords = 10000;
const char* const kGrades[] = {"Diesel", "Super"};

struct Stmt {
    sqlite3* db;
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* d, const char* sql) : db(d) { Check(sqlite3_prepare_v3(d, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr), d); }
    ~Stmt() { sqlite3_finalize(s); }
    Stmt& reset() { sqlite3_reset(s); sqlite3_clear_bindings(s); return *this; }
    Stmt& i(int at, sqlite3_int64 v) { sqlite3_bind_int64(s, at, v); return *this; }
    Stmt& d(int at, double v) { sqlite3_bind_double(s, at, v); return *this; }
    Stmt& t(int at, const char* v) { sqlite3_bind_text(s, at, v, -1, SQLITE_TRANSIENT); return *this; }
    bool row() { const int rc = sqlite3_step(s); Check(rc, db); return rc == SQLITE_ROW; }
    void run() { while (row()) {} sqlite3_reset(s); }
};

// One fuelling to book: vehicle, grade (pump slot A or B), time, odometer, quantity.
struct Record {
    int vehicle;
    int grade;
    int day;
    int second;
    int odometer;
    int hundredths;
};

double timeOf(const Record& r) { return DateSerial(2020, 1, 1) + r.day + r.second / 86400.0; }

int vehiclesFor(int stored) { return std::max(1, stored / kHistory); }

// The stored history: 200 fuellings a vehicle over 400 days, 100 per grade, 500 km apart,
// written in one transaction with the fuellings' indexes built at the end.
void generate(const QString& path, int stored)
{
    const int vehicles = vehiclesFor(stored);
    jet::Database db = CreateNewDatabase(path);
    sqlite3* h = db.handle();
    BulkWriting(h);
    Check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
    IndexesLater indexes(h, "Tankdaten");
    Check(sqlite3_exec(h, "INSERT INTO Sorten (Nr, Bezeichnung) VALUES (1, 'Diesel'), (2, 'Super');"
                          "INSERT INTO Lager (Nr, Bezeichnung, Sorte, Menge, Wert) VALUES (1, 'T1', 1, 900000000, 9000000), "
                          "(2, 'T2', 2, 900000000, 9000000);"
                          "INSERT INTO Stationen (Nr, Bezeichnung, KurzBezeichnung, LagerA, LagerB) VALUES (1, 'Hof', 'HOF', 1, 2);",
                     nullptr, nullptr, nullptr),
          h);
    {
        Stmt staff(h, "INSERT INTO Personal (Nr, Name, Vorname) VALUES (?, 'Fahrer', 'Max')");
        Stmt vehicle(h, "INSERT INTO Fuhrpark (Nr, Kennzeichen, Verbrauch, Toleranz, \"KM-Stand\", Rabatt) VALUES (?, ?, 8, 10, 200000, 2)");
        Stmt fuelling(h, "INSERT INTO Tankdaten (Datum, FPtr, PPtr, Sorte, \"KM-Stand\", Menge, KM, Verbrauch) VALUES (?, ?, ?, ?, ?, ?, 500, 8)");
        for (int v = 1; v <= vehicles; ++v) {
            staff.reset().i(1, v).run();
            vehicle.reset().i(1, v).t(2, QStringLiteral("K-%1").arg(v).toUtf8().constData()).run();
        }
        for (int n = 0; n < stored; ++n) {
            const int v = n % vehicles + 1, k = n / vehicles;
            const Record r{v, k % 2, 2 * k, v * 60, 1000 + 500 * k, 4000};
            fuelling.reset().d(1, timeOf(r)).i(2, v).i(3, v).t(4, kGrades[r.grade]).i(5, r.odometer).i(6, r.hundredths).run();
        }
    }
    indexes.build();
    Check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    FinishBulkWriting(h);
    db.Close();
}

// The records to book fall into the stored period, so that most have a following fuelling.
std::vector<Record> recordsFor(int stored)
{
    const int vehicles = vehiclesFor(stored);
    std::vector<Record> records;
    std::mt19937 random(7);
    for (int n = 0; n < kRecords; ++n) {
        const int v = int(random() % unsigned(vehicles)) + 1, k = int(random() % kHistory);
        records.push_back({v, k % 2, 2 * k + 1, 36000 + n, 1250 + 500 * k, 3000 + int(random() % 2000)});
    }
    return records;
}

qint64 countOf(jet::Database& db)
{
    return db.scalar("SELECT count(*) FROM Tankdaten").toLongLong();
}

// The fuellings of a database whose numbers were given one after another and never deleted:
// the last number, found at once where a count reads the whole table.
qint64 lastNumberOf(jet::Database& db)
{
    return db.scalar("SELECT max(Nr) FROM Tankdaten").toLongLong();
}

QString lineOf(const Record& r)
{
    const QDateTime t = DateTimeFromDaySerial(timeOf(r));
    const auto hex = [](quint32 v, int w) { return QStringLiteral("%1").arg(v, w, 16, QLatin1Char('0')).toUpper(); };
    return QStringList{r.grade == 0 ? "A" : "B", "+", hex(r.hundredths, 8), hex(r.odometer, 8),
                       hex(r.vehicle, 5) + "1F3", hex(r.vehicle, 5) + "1F3", t.toString("yyyyMMdd"),
                       t.toString("HHmmss"), "05DC"}
        .join(' ');
}

// The same reads and writes per record as the import, prepared once, without any of the
// program's layers: neighbours, staff, vehicle, transaction, odometer, clash check, the new
// row, the following fuelling, the tank.
void bareBooking(const QString& path, const std::vector<Record>& records)
{
    sqlite3* h = nullptr;
    Check(sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READWRITE, nullptr), h);
    Check(sqlite3_exec(h, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-65536;", nullptr, nullptr, nullptr), h);
    {
        Stmt previous(h, "SELECT \"KM-Stand\" FROM Tankdaten WHERE FPtr = ?1 AND Sorte = ?2 AND Datum < ?3 ORDER BY Datum DESC LIMIT 1");
        Stmt following(h, "SELECT Nr, \"KM-Stand\", Menge FROM Tankdaten WHERE FPtr = ?1 AND Sorte = ?2 AND Datum > ?3 ORDER BY Datum LIMIT 1");
        Stmt staff(h, "SELECT Name, Vorname FROM Personal WHERE Nr = ?");
        Stmt vehicle(h, "SELECT Kennzeichen, Toleranz, Verbrauch, Rabatt, \"KM-Stand\", Code FROM Fuhrpark WHERE Nr = ?");
        Stmt odometer(h, "UPDATE Fuhrpark SET \"KM-Stand\" = ? WHERE Nr = ?");
        Stmt clash(h, "SELECT 1 FROM Tankdaten WHERE Datum = ? AND FPtr = ?");
        Stmt insert(h, "INSERT INTO Tankdaten (Sorte, Station, Status, Menge, \"KM-Stand\", Datum, PPtr, FPtr, Personal, "
                       "Fahrzeug, Verbrauch, KM, Preis, \"Preis/L\", Rabatt) VALUES (?, 'Hof', 'System HOF', ?, ?, ?, ?, ?, "
                       "'Fahrer Max', ?, 8, 250, 58.8, 1.5, 2)");
        Stmt next(h, "UPDATE Tankdaten SET KM = ?, Verbrauch = ?, Schnitt = NULL, \"#Overflow\" = NULL WHERE Nr = ?");
        Stmt tank(h, "SELECT Menge, Wert FROM Lager WHERE Nr = ?");
        Stmt book(h, "UPDATE Lager SET Menge = ?, Wert = ? WHERE Nr = ?");
        Check(sqlite3_exec(h, "CREATE TABLE IF NOT EXISTS GebuchteTankungen (Station INTEGER, Satz TEXT COLLATE NOCASE);"
                              "CREATE UNIQUE INDEX IF NOT EXISTS Booked ON GebuchteTankungen (Station, Satz)",
                           nullptr, nullptr, nullptr),
              h);
        Stmt booked(h, "SELECT 1 FROM GebuchteTankungen WHERE Station = 1 AND Satz = ?");
        Stmt note(h, "INSERT INTO GebuchteTankungen (Station, Satz) VALUES (1, ?)");
        // a savepoint per record inside a batch that is committed every 20 ms, as the import does
        QElapsedTimer sinceCommit;
        bool batchOpen = false;
        for (const Record& r : records) {
            if (batchOpen && sinceCommit.elapsed() >= 20) {
                Check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
                batchOpen = false;
            }
            const std::string line = lineOf(r).toStdString();
            booked.reset().t(1, line.c_str()).row();
            sqlite3_reset(booked.s);
            const double t = timeOf(r);
            const char* grade = kGrades[r.grade];
            previous.reset().i(1, r.vehicle).t(2, grade).d(3, t + 1 / 86400.0).row();
            sqlite3_reset(previous.s);
            const bool hasNext = following.reset().i(1, r.vehicle).t(2, grade).d(3, t + 1 / 86400.0).row();
            const sqlite3_int64 nextNr = hasNext ? sqlite3_column_int64(following.s, 0) : -1;
            sqlite3_reset(following.s);
            staff.reset().i(1, r.vehicle).row();
            sqlite3_reset(staff.s);
            vehicle.reset().i(1, r.vehicle).row();
            const std::string plate = reinterpret_cast<const char*>(sqlite3_column_text(vehicle.s, 0));
            sqlite3_reset(vehicle.s);
            if (!batchOpen) {
                Check(sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), h);
                batchOpen = true;
                sinceCommit.start();
            }
            Check(sqlite3_exec(h, "SAVEPOINT jet_1", nullptr, nullptr, nullptr), h);
            if (!hasNext)
                odometer.reset().i(1, r.odometer).i(2, r.vehicle).run();
            clash.reset().d(1, t).i(2, r.vehicle).row();
            sqlite3_reset(clash.s);
            insert.reset().t(1, grade).i(2, r.hundredths).i(3, r.odometer).d(4, t).i(5, r.vehicle).i(6, r.vehicle).t(7, plate.c_str()).run();
            if (hasNext)
                next.reset().i(1, 250).d(2, 8.0).i(3, nextNr).run();
            tank.reset().i(1, r.grade + 1).row();
            const sqlite3_int64 stock = sqlite3_column_int64(tank.s, 0);
            const double value = sqlite3_column_double(tank.s, 1);
            sqlite3_reset(tank.s);
            book.reset().i(1, stock - r.hundredths).d(2, value - r.hundredths * 0.015).i(3, r.grade + 1).run();
            note.reset().t(1, line.c_str()).run();
            Check(sqlite3_exec(h, "RELEASE jet_1", nullptr, nullptr, nullptr), h);
        }
        if (batchOpen)
            Check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    }
    sqlite3_close(h);
}

constexpr char kBaselineArgument[] = "--baseline";
// What the baseline's process reads first, before anything reaches the engine: the statement
// journal in memory up to 4 MiB, as the program means to have it.
constexpr int kBaselineStatementJournal = 4 << 20;

// The baseline in this process of its own: `import_bench --baseline <database> <stored>`
// books the records into the database and prints its wall and processor seconds.
int runBaseline(const char* database, const char* stored)
{
    if (sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, kBaselineStatementJournal) != SQLITE_OK) {
        std::fprintf(stderr, "the baseline's engine did not take its settings\n");
        return 2;
    }
    const std::vector<Record> records = recordsFor(std::atoi(stored));
    const Timing t = TimedHere([&] { bareBooking(QFile::decodeName(database), records); })();
    std::printf("%.9f %.9f\n", t.wall, t.cpu);
    return 0;
}

// The baseline's run on the database at work, in a process of its own.
Timing baselineInChild(const QString& work, int stored)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kBaselineArgument), work, QString::number(stored)});
    const bool ended = child.waitForFinished(-1) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    if (!ended || figures.size() != 2) {
        std::fprintf(stderr, "the baseline failed\n");
        std::exit(2);
    }
    return {figures[0].toDouble(), figures[1].toDouble()};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], kBaselineArgument) == 0)
        return runBaseline(argv[2], argv[3]);
    const int stored = TakeFuellings(argc, argv, kDefaultStored);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UseProgramRegionalSettings();
    QTemporaryDir dir;
    // the engine's temporary files go to a folder of their own, where each one made is counted
    // (the engine reads where they go when it starts, which nothing has made it do yet)
    QTemporaryDir engineTemporary;
    qputenv("SQLITE_TMPDIR", QFile::encodeName(engineTemporary.path()));
    const FilesMadeIn engineFiles(engineTemporary.path());
    int temporaryFiles = 0;
    Shell::IniFilePath = dir.filePath("Quorvel.INI");
    QFile sys(dir.filePath("Quorvel.sys"));
    sys.open(QIODevice::WriteOnly);
    sys.write("V 1 2 3 4 5 6 7 8 9 10 3\r\n");
    sys.close();
    IniFile::writeString("Quorvel", "SystemFile", sys.fileName(), Shell::IniFilePath);
    Prompt::setHandler([](const Prompt::Request& r) {
        std::fprintf(stderr, "unexpected box: %s\n", qPrintable(r.text));
        return Prompt::Answer::Cancel;
    });

    const QString source = QDir(DataFolder()).filePath(QStringLiteral("import_bench_%1.mdb").arg(stored));
    bool generated = false;
    if (QFile::exists(source)) {
        jet::Database db = jet::Database::open(source);
        generated = countOf(db) == stored && HasTodaysIndexes(db);
        db.Close();
    }
    if (!generated) {
        RemoveDatabase(source);
        std::printf("generating %d fuellings of %d vehicles ...\n", stored, vehiclesFor(stored));
        // in a process of its own: whatever it does with the engine stays there
        if (!RunForked([&] { generate(source, stored); })) {
            std::fprintf(stderr, "generating the fuellings failed\n");
            return 2;
        }
    }
    const std::vector<Record> records = recordsFor(stored);
    const QString work = QDir(DataFolder()).filePath(QStringLiteral("import_bench_work_%1.mdb").arg(getpid()));

    QFile data(dir.filePath("Quorvel_1.tnk"));
    data.open(QIODevice::WriteOnly);
    for (const Record& r : records)
        data.write((lineOf(r) + "\r\n").toLatin1());
    data.close();

    bool ok = true;
    int booked = 0;
    const SelfTimed program = TimedHere([&] {
        engineFiles.count();
        ok = ImportTankungen(Shell::MainDatabase, data.fileName(), "System HOF", 1, 1) && ok;
        temporaryFiles += engineFiles.count();
        booked = int(lastNumberOf(Shell::MainDatabase) - stored);
        ok = ok && booked == kRecords;
    });
    const SelfTimed baseline = [&] { return baselineInChild(work, stored); };
    const Interleaved timed = RunInterleaved(
        Rounds(), program, baseline,
        [&](bool program) {
            // the program's database is opened and closed outside its time, as the bare loop's is not
            Shell::MainDatabase.Close();
            FreshCopy(source, work);
            if (program) {
                Shell::MainDatabase = jet::Database::open(work);
                Shell::DatabasePath = work;
            }
        });
    Shell::MainDatabase.Close();
    RemoveDatabase(work);

    const double programRate = kRecords / timed.programMedian(), bareRate = kRecords / timed.bareMedian();
    const QStringList refused = jet::detail::refusedEngineSettings();
    std::printf("stored:   %d fuellings of %d vehicles\n", stored, vehiclesFor(stored));
    std::printf("engine:   %s; %s temporary files made while booking\n",
                refused.isEmpty() ? "every setting taken" : qPrintable("refused " + refused.join(", ")),
                engineFiles.watching() ? qPrintable(QString::number(temporaryFiles)) : "unknown");
    std::printf("import:   %s, %d booked, %.0f records/s (median of %d interleaved rounds)\n", ok ? "ok" : "FAILED",
                booked, programRate, int(timed.program.size()));
    std::printf("baseline: %.0f records/s\n", bareRate);
    std::printf("ratio:    %.2f median of the rounds' ratios (import time / baseline time), processor %.2f\n",
                timed.ratioMedian(), timed.cpuRatioMedian());
    const bool met = programRate >= 10000 && timed.ratioMedian() <= 1.2 && temporaryFiles == 0;
    std::printf("target:   at least 10000 records/s, within 1.2 x the baseline, no temporary file: %s\n",
                met ? "met" : "not met");
    Figure("import.rate", programRate, "rec/s");
    Figure("import.bare_rate", bareRate, "rec/s");
    Figure("import.ratio", timed.ratioMedian(), "x");

    // One record many times over (a station that handed the same record on and on): booked
    // once, the copies each one look-up, so twice the lines take about twice the time.
    bool repeatsOk = true;
    double previousSeconds = 0;
    for (const int lines : {2000, 4000, 8000}) {
        const QString path = dir.filePath(QStringLiteral("Repeats%1.mdb").arg(lines));
        jet::Database fresh = CreateNewDatabase(path);
        fresh.Execute("INSERT INTO Sorten (Nr, Bezeichnung) VALUES (1, 'Diesel')");
        fresh.Execute("INSERT INTO Lager (Nr, Bezeichnung, Sorte, Menge, Wert) VALUES (1, 'T1', 1, 900000000, 9000000)");
        fresh.Execute("INSERT INTO Stationen (Nr, Bezeichnung, KurzBezeichnung, LagerA) VALUES (1, 'Hof', 'HOF', 1)");
        Shell::MainDatabase = std::move(fresh);
        Shell::DatabasePath = path;
        QFile repeated(dir.filePath("Repeated.tnk"));
        repeated.open(QIODevice::WriteOnly);
        const QByteArray one = (lineOf(records.front()) + "\r\n").toLatin1();
        for (int i = 0; i < lines; ++i)
            repeated.write(one);
        repeated.close();
        // processor time: a machine busy with other work does not spoil the comparison
        const std::clock_t started = std::clock();
        const bool done = ImportTankungen(Shell::MainDatabase, repeated.fileName(), "System HOF", 1, 1);
        const double seconds = double(std::clock() - started) / CLOCKS_PER_SEC;
        const int rows = Shell::MainDatabase.scalar("SELECT count(*) FROM Tankdaten").toInt();
        Shell::MainDatabase.Close();
        std::printf("repeats:  %d identical lines, %d booked, %.3f s processor time%s\n", lines, rows, seconds,
                    previousSeconds > 0 ? qPrintable(QStringLiteral(" (%1 x the half)").arg(seconds / previousSeconds, 0, 'f', 2))
                                        : "");
        repeatsOk = repeatsOk && done && rows == 1;
        previousSeconds = seconds;
    }
    return ok && booked == kRecords && repeatsOk ? 0 : 1;
}
