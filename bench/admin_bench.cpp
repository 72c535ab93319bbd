// Archive and backup of a large database beside the bare SQLite steps that do the same work:
// the archive as one backup copy and one DELETE, the backup as VACUUM INTO and two renames.
//
//   admin_bench [folder]   (default: the temporary folder)
//
// The database holds 1,000,000 fuellings, half of them before the archive's cut-off day. Each
// run starts from a fresh copy of it; the copy is not timed. Prints seconds and the ratio of
// the program's job to the bare steps (the aim: within 1.5).
#include "admin/database_jobs.h"
#include "platform/ExclusiveLock.h"
#include "bench_sqlite.h"
#include "platform/JetDatabase.h"
#include "shell/conversions.h"
#include "shell/database_files.h"
#include "shell/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <sqlite3.h>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

constexpr int kFuellings = 1'000'000;
constexpr int kDays = 2000;
constexpr int kVehicles = 500;
const char* const kCutOff = "01.06.2019";

// The cut-off day lies in the middle of the generated days.
double FirstDay() { return DateFromText(kCutOff) - kDays / 2; }

// The fuellings straight through SQLite, in one transaction.
void Generate(const QString& path)
{
    jet::Database db = CreateNewDatabase(path);
    sqlite3* h = db.handle();
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(h,
                             "INSERT INTO Tankdaten (Datum, Station, Status, Sorte, Menge, \"KM-Stand\", FPtr, "
                             "Fahrzeug, KM) VALUES (?, 'Nord', 'System NO', 'Diesel', ?, ?, ?, 'M-Q 1', ?)",
                             -1, &insert, nullptr),
          h);
    db.BeginTrans();
    for (int i = 0; i < kFuellings; ++i) {
        sqlite3_bind_double(insert, 1, FirstDay() + double(i) * kDays / kFuellings);
        sqlite3_bind_int(insert, 2, 2000 + (i * 37) % 6000);
        sqlite3_bind_int(insert, 3, 10000 + i);
        sqlite3_bind_int(insert, 4, i % kVehicles + 1);
        sqlite3_bind_int(insert, 5, 300 + (i * 13) % 400);
        Check(sqlite3_step(insert), h);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    db.CommitTrans();
    db.Close();
}


void BareArchive(const QString& work, const QString& archive, double limit)
{
    sqlite3* h = nullptr;
    Check(sqlite3_open(QFile::encodeName(work).constData(), &h), h);
    sqlite3* target = nullptr;
    Check(sqlite3_open(QFile::encodeName(archive).constData(), &target), target);
    sqlite3_backup* copy = sqlite3_backup_init(target, "main", h, "main");
    Check(sqlite3_backup_step(copy, -1), target);
    sqlite3_backup_finish(copy);
    sqlite3_close(target);
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(h, "DELETE FROM Tankdaten WHERE Datum < ?", -1, &st, nullptr), h);
    sqlite3_bind_double(st, 1, limit);
    Check(sqlite3_step(st), h);
    sqlite3_finalize(st);
    sqlite3_close(h);
}

void BareBackup(const DatabaseNames& names)
{
    sqlite3* h = nullptr;
    Check(sqlite3_open(QFile::encodeName(names.database).constData(), &h), h);
    const QByteArray vacuum = "VACUUM INTO '" + QFile::encodeName(names.scratch) + "'";
    Check(sqlite3_exec(h, vacuum.constData(), nullptr, nullptr, nullptr), h);
    sqlite3_close(h);
    std::rename(QFile::encodeName(names.database).constData(), QFile::encodeName(names.backup).constData());
    std::rename(QFile::encodeName(names.scratch).constData(), QFile::encodeName(names.database).constData());
}

void Report(const char* job, double ours, double bare)
{
    std::printf("%-8s program %7.2f s   bare SQLite %7.2f s   ratio %.2f\n", job, ours, bare, ours / bare);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath());
    const QString source = folder.filePath("admin_bench.mdb");
    const QString work = folder.filePath("admin_bench_work.mdb");
    const QString archive = folder.filePath("admin_bench_archiv.mdb");
    const DatabaseNames names{work, folder.filePath("admin_bench_bak.mdb"), folder.filePath("admin_bench_hilfe.mdb")};
    if (!QFile::exists(source)) {
        std::printf("generating %d fuellings ...\n", kFuellings);
        Generate(source);
    }
    const double limit = ArchiveLimit(kCutOff);

    const double ourArchive = Timed(source, work, [&] {
        jet::Database db = jet::Database::open(work);
        ExclusiveLock lock(work);
        lock.lockShared();
        const ArchiveResult r = ArchiveFuellings(db, lock, work, archive, limit, [&] {
            db = jet::Database::open(work);
            return true;
        });
        if (r.outcome != ArchiveResult::Outcome::Done || std::abs(r.deleted - kFuellings / 2) > 1) {
            std::fprintf(stderr, "archive failed (%d rows): %s\n", r.deleted, qPrintable(r.errorText));
            std::exit(2);
        }
        db.Close();
        lock.release();
        QFile::remove(ExclusiveLock::lockFileFor(work));
    });
    RemoveDatabase(archive);
    const double bareArchive = Timed(source, work, [&] { BareArchive(work, archive, limit); });
    RemoveDatabase(archive);

    const double ourBackup = Timed(source, work, [&] {
        jet::Database db = jet::Database::open(work);
        ExclusiveLock lock(work);
        lock.lockShared();
        if (BackupDatabase(db, lock, names).outcome != FileJobResult::Outcome::Done) {
            std::fprintf(stderr, "backup failed\n");
            std::exit(2);
        }
        lock.release();
        QFile::remove(ExclusiveLock::lockFileFor(work));
    });
    RemoveDatabase(names.backup);
    const double bareBackup = Timed(source, work, [&] { BareBackup(names); });
    RemoveDatabase(names.backup);
    RemoveDatabase(work);

    Report("archive", ourArchive, bareArchive);
    Report("backup", ourBackup, bareBackup);
    return 0;
}
