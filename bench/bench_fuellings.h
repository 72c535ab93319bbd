#pragma once
// The fuellings the benchmarks run over: by default 1,000,000 fuellings over ten years, 400
// vehicles, two grades, written straight through SQLite. Every benchmark that reads them takes
// the size (--fuellings N) and keeps one database per size; the ten years stay, so a larger
// size is a busier depot. A database is generated in a child process, so that its memory does
// not count, and made again when an earlier generator left another.
#include "bench_sqlite.h"
#include "platform/JetDatabase.h"
#include "shell/conversions.h"
#include "shell/schema.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace BenchData {

constexpr int kDefaultFuellings = 1'000'000;
constexpr int kDays = 3650;
constexpr int kVehicles = 400;
// The first day of the generated fuellings.
inline double FirstDay() { return DateSerial(2015, 1, 1); }

// Takes "--fuellings N" out of the arguments, so that the positional ones keep their places;
// `fallback` when it is not given. A size that is no positive number ends the benchmark.
inline int TakeFuellings(int& argc, char** argv, int fallback = kDefaultFuellings)
{
    int n = fallback;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--fuellings") != 0)
            continue;
        char* end = nullptr;
        const long v = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : 0;
        if (v <= 0 || v > 100'000'000 || !end || *end) {
            std::fprintf(stderr, "--fuellings wants a number of fuellings\n");
            std::exit(2);
        }
        n = int(v);
        const int taken = 2;
        for (int k = i; k + taken <= argc; ++k)
            argv[k] = argv[k + taken];
        argc -= taken;
        break;
    }
    return n;
}

// The folder of the generated databases: QUORVEL_BENCH_DIR, else the temporary folder.
inline QString DataFolder()
{
    const QString dir = qEnvironmentVariable("QUORVEL_BENCH_DIR");
    return dir.isEmpty() ? QDir::tempPath() : dir;
}

// The generated database of a size, one file per size.
inline QString DatabaseFor(int fuellings)
{
    return QDir(DataFolder()).filePath(QStringLiteral("quorvel_bench_%1.mdb").arg(fuellings));
}

// The database a benchmark reads: the first positional argument, else the one of its size.
inline QString DatabaseArgument(int argc, char** argv, int fuellings)
{
    return argc > 1 ? QString::fromLocal8Bit(argv[1]) : DatabaseFor(fuellings);
}

// Writes the fuellings straight through SQLite: one transaction, one prepared statement, the
// indexes built at the end.
inline void Generate(const QString& path, int fuellings)
{
    jet::Database db = CreateNewDatabase(path);
    sqlite3* h = db.handle();
    BulkWriting(h);
    Check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
    IndexesLater indexes(h, "Tankdaten");
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(h,
                             "INSERT INTO Tankdaten (Datum, Station, Status, Sorte, Menge, \"KM-Stand\", PPtr, FPtr, "
                             "Personal, Fahrzeug, Preis, Verbrauch, Schnitt, KM, Rabatt, \"Preis/L\") "
                             "VALUES (?, 'Nord', 'System NO', ?, ?, ?, ?, ?, 'Muster Max', ?, ?, ?, ?, ?, 0, 1.459)",
                             -1, &st, nullptr),
          h);
    std::vector<qint64> odometer(kVehicles, 10000);
    std::vector<QByteArray> plates;
    for (int v = 1; v <= kVehicles; ++v)
        plates.push_back(QStringLiteral("M-Q %1").arg(v).toLatin1());
    for (int i = 0; i < fuellings; ++i) {
        const int vehicle = i % kVehicles + 1;
        const int menge = 2000 + int((qint64(i) * 37) % 6000);
        const int km = 300 + int((qint64(i) * 13) % 400);
        odometer[vehicle - 1] += km;
        const double consumption = menge * 0.01 / km * 100;
        sqlite3_bind_double(st, 1, FirstDay() + double(i) * kDays / fuellings);
        sqlite3_bind_text(st, 2, i % 5 ? "Diesel" : "Super", -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 3, menge);
        sqlite3_bind_int64(st, 4, odometer[vehicle - 1]);
        sqlite3_bind_int(st, 5, i % 50 + 1);
        sqlite3_bind_int(st, 6, vehicle);
        sqlite3_bind_text(st, 7, plates[vehicle - 1].constData(), -1, SQLITE_STATIC);
        sqlite3_bind_double(st, 8, std::round(menge * 1.459) / 100.0);
        sqlite3_bind_double(st, 9, std::round(consumption * 100) / 100);
        sqlite3_bind_double(st, 10, std::round((consumption / 8 - 1) * 10000) / 100);
        sqlite3_bind_int(st, 11, km);
        Check(sqlite3_step(st), h);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    indexes.build();
    Check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    FinishBulkWriting(h);
    db.Close();
}

// A database left by an earlier generator whose fuellings do not start on the first day, or
// of another size, or without the fuellings' indexes of today's program, is made again.
inline bool HasTodaysIndexes(jet::Database& db)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'Tankdaten.~Datum'")).toInt() == 1;
}

inline bool GeneratedHere(const QString& path, int fuellings)
{
    try {
        jet::Database db = jet::Database::open(path);
        const QVariant first = db.scalar(QStringLiteral("SELECT MIN(Datum) FROM Tankdaten"));
        const bool ok = first.isValid() && std::floor(first.toDouble()) == FirstDay() && HasTodaysIndexes(db)
                        && db.scalar(QStringLiteral("SELECT COUNT(*) FROM Tankdaten")).toLongLong() == fuellings;
        db.Close();
        return ok;
    } catch (const jet::Error&) {
        return false;
    }
}

inline long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs job in a child process, so that neither its memory nor what it does with the database
// engine (which takes its settings once per process) reaches this one; false when it failed.
inline bool RunForked(const std::function<void()>& job)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        job();
        _exit(0);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Makes sure the database at `path` holds `fuellings` generated fuellings; false when
// generating failed.
inline bool EnsureGenerated(const QString& path, int fuellings)
{
    if (QFile::exists(path) && !GeneratedHere(path, fuellings))
        RemoveDatabase(path);
    if (QFile::exists(path))
        return true;
    std::printf("generating %d fuellings into %s ...\n", fuellings, qPrintable(path));
    return RunForked([&] { Generate(path, fuellings); });
}

} // namespace BenchData
