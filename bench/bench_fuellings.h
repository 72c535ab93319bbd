#pragma once
// The fuellings the benchmarks run over: 1,000,000 fuellings over ten years, 400 vehicles,
// two grades, written straight through SQLite. A database is generated in a child process,
// so that its memory does not count, and made again when an earlier generator left another.
#include "bench_sqlite.h"
#include "platform/JetDatabase.h"
#include "shell/conversions.h"
#include "shell/schema.h"

#include <QFile>
#include <QString>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <vector>

namespace BenchData {


constexpr int kFuellings = 1'000'000;
constexpr int kDays = 3650;
constexpr int kVehicles = 400;
// The first day of the generated fuellings.
inline double FirstDay() { return DateSerial(2015, 1, 1); }

// Writes the fuellings straight through SQLite: one transaction, one prepared statement.
inline void Generate(const QString& path)
{
    jet::Database db = CreateNewDatabase(path);
    sqlite3* h = db.handle();
    Check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(h,
                             "INSERT INTO Tankdaten (Datum, Station, Status, Sorte, Menge, \"KM-Stand\", PPtr, FPtr, "
                             "Personal, Fahrzeug, Preis, Verbrauch, Schnitt, KM, Rabatt, \"Preis/L\") "
                             "VALUES (?, 'Nord', 'System NO', ?, ?, ?, ?, ?, 'Muster Max', ?, ?, ?, ?, ?, 0, 1.459)",
                             -1, &st, nullptr),
          h);
    std::vector<qint64> odometer(kVehicles, 10000);
    for (int i = 0; i < kFuellings; ++i) {
        const int vehicle = i % kVehicles + 1;
        const int menge = 2000 + (i * 37) % 6000;
        const int km = 300 + (i * 13) % 400;
        odometer[vehicle - 1] += km;
        const double consumption = menge * 0.01 / km * 100;
        sqlite3_bind_double(st, 1, FirstDay() + double(i) * kDays / kFuellings);
        sqlite3_bind_text(st, 2, i % 5 ? "Diesel" : "Super", -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 3, menge);
        sqlite3_bind_int64(st, 4, odometer[vehicle - 1]);
        sqlite3_bind_int(st, 5, i % 50 + 1);
        sqlite3_bind_int(st, 6, vehicle);
        const QByteArray plate = QStringLiteral("M-Q %1").arg(vehicle).toLatin1();
        sqlite3_bind_text(st, 7, plate.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 8, std::round(menge * 1.459) / 100.0);
        sqlite3_bind_double(st, 9, std::round(consumption * 100) / 100);
        sqlite3_bind_double(st, 10, std::round((consumption / 8 - 1) * 10000) / 100);
        sqlite3_bind_int(st, 11, km);
        Check(sqlite3_step(st), h);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    db.Close();
}

// A database left by an earlier generator whose fuellings do not start on the first day
// is made again.
inline bool GeneratedHere(const QString& path)
{
    try {
        jet::Database db = jet::Database::open(path);
        const QVariant first = db.scalar(QStringLiteral("SELECT MIN(Datum) FROM Tankdaten"));
        const bool ok = first.isValid() && std::floor(first.toDouble()) == FirstDay()
                        && db.scalar(QStringLiteral("SELECT COUNT(*) FROM Tankdaten")).toInt() == kFuellings;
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

// Makes sure the database at `path` holds the generated fuellings; false when generating failed.
inline bool EnsureGenerated(const QString& path)
{
    if (QFile::exists(path) && !GeneratedHere(path))
        QFile::remove(path);
    if (QFile::exists(path))
        return true;
    std::printf("generating %d fuellings into %s ...\n", kFuellings, qPrintable(path));
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        Generate(path);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace BenchData
