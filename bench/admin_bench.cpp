// Archive, backup and restore of a large database beside the bare SQLite steps that do the same
// work: the archive as one backup copy and one DELETE, the backup as VACUUM INTO and two renames,
// the restore as one backup copy and two renames. The backup and the restore run once more on a
// stand-in for a disk that gives no second names (an exFAT stick): the database is moved aside
// there, never copied.
//
//   admin_bench [--fuellings N] [folder]   (default: 1,000,000 fuellings, the temporary folder)
//
// The database holds N fuellings, half of them before the archive's cut-off day; one is kept
// per size. Each run starts from a fresh copy of it; the copy is not timed. The program's job
// and the bare steps run in turns over several rounds; prints the medians and the median
// ratio of the program's job to the bare steps (the aim: within 1.5), and the medians of the
// archive's steps (the copy, the delete with its commit, closing the database).
#include "admin/database_jobs.h"
#include "platform/ExclusiveLock.h"
#include "bench_fuellings.h"
#include "platform/JetDatabase.h"
#include "platform/RegionalSettings.h"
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
#include <map>
#include <optional>

namespace {

constexpr int kDays = 2000;
constexpr int kVehicles = 500;
const char* const kCutOff = "01.06.2019";

// The cut-off day lies in the middle of the generated days.
double FirstDay() { return DateFromText(kCutOff) - kDays / 2; }

// The fuellings straight through SQLite, in one transaction, the indexes built at the end.
void Generate(const QString& path, int fuellings)
{
    jet::Database db = CreateNewDatabase(path);
    sqlite3* h = db.handle();
    BulkWriting(h);
    db.BeginTrans();
    IndexesLater indexes(h, "Tankdaten");
    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(h,
                             "INSERT INTO Tankdaten (Datum, Station, Status, Sorte, Menge, \"KM-Stand\", FPtr, "
                             "Fahrzeug, KM) VALUES (?, 'Nord', 'System NO', 'Diesel', ?, ?, ?, 'M-Q 1', ?)",
                             -1, &insert, nullptr),
          h);
    for (int i = 0; i < fuellings; ++i) {
        sqlite3_bind_double(insert, 1, FirstDay() + double(i) * kDays / fuellings);
        sqlite3_bind_int(insert, 2, 2000 + int((qint64(i) * 37) % 6000));
        sqlite3_bind_int(insert, 3, 10000 + i);
        sqlite3_bind_int(insert, 4, i % kVehicles + 1);
        sqlite3_bind_int(insert, 5, 300 + int((qint64(i) * 13) % 400));
        Check(sqlite3_step(insert), h);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    indexes.build();
    db.CommitTrans();
    FinishBulkWriting(h);
    db.Close();
}

// The fuellings in a database left by an earlier run; -1 when it is none.
qint64 FuellingsIn(const QString& path)
{
    sqlite3* h = nullptr;
    qint64 count = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h, "SELECT count(*) FROM Tankdaten", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            count = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return count;
}


// The seconds from each step a job reports to the next, per round.
class Steps {
public:
    void start(const QString& step)
    {
        if (!current_.isEmpty())
            seconds_[current_].push_back(clock_.nsecsElapsed() / 1e9);
        current_ = step;
        clock_.start();
    }
    void end() { start(QString()); }
    // Prints each step's median; the copy, the delete and the close also as figures of scale.sh.
    void print(const char* job) const
    {
        static const std::map<QString, std::string> figures{{"Kopieren der Datenbank", "archive.copy"},
                                                            {"Löschen der Tankdaten", "archive.delete"},
                                                            {"Schließen", "archive.close"}};
        for (const auto& [step, seconds] : seconds_) {
            std::printf("%s step \"%s\": %.3f s (median)\n", job, qPrintable(step.section(QLatin1Char(' '), 0, 2)),
                        Median(seconds));
            if (const auto f = figures.find(step); f != figures.end())
                Figure(f->second, Median(seconds), "s");
        }
    }

private:
    QElapsedTimer clock_;
    QString current_;
    std::map<QString, std::vector<double>> seconds_;
};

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
    // the program deletes with a 64 MB page cache; so does its baseline
    Check(sqlite3_exec(h, "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr), h);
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

// The restore's bare steps: the backup copied through the engine, the database renamed to the
// scratch name and the copy to the database's.
void BareRestore(const DatabaseNames& names, const QString& copy)
{
    sqlite3* h = nullptr;
    Check(sqlite3_open(QFile::encodeName(names.backup).constData(), &h), h);
    sqlite3* target = nullptr;
    Check(sqlite3_open(QFile::encodeName(copy).constData(), &target), target);
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", h, "main");
    Check(sqlite3_backup_step(backup, -1), target);
    sqlite3_backup_finish(backup);
    sqlite3_close(target);
    sqlite3_close(h);
    std::rename(QFile::encodeName(names.database).constData(), QFile::encodeName(names.scratch).constData());
    std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(names.database).constData());
}

// A disk that gives no second names, stood in for while it lives.
class NoSecondNames {
public:
    explicit NoSecondNames(bool active)
    {
        if (!active)
            return;
        DatabaseFiles::Operations ops;
        ops.secondName = [](const QString&, const QString&) { return EPERM; };
        previous_ = DatabaseFiles::setOperations(ops);
    }
    ~NoSecondNames()
    {
        if (previous_)
            DatabaseFiles::setOperations(*previous_);
    }

private:
    std::optional<DatabaseFiles::Operations> previous_;
};

} // namespace

int main(int argc, char** argv)
{
    const int fuellings = BenchData::TakeFuellings(argc, argv);
    QCoreApplication app(argc, argv);
    UseProgramRegionalSettings();
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath());
    const QString source = folder.filePath(QStringLiteral("admin_bench_%1.mdb").arg(fuellings));
    const QString work = folder.filePath("admin_bench_work.mdb");
    const QString archive = folder.filePath("admin_bench_archiv.mdb");
    const DatabaseNames names{work, folder.filePath("admin_bench_bak.mdb"), folder.filePath("admin_bench_hilfe.mdb")};
    const auto generatedHere = [&] {
        if (FuellingsIn(source) != fuellings)
            return false;
        jet::Database db = jet::Database::open(source);
        const bool current = BenchData::HasTodaysIndexes(db);
        db.Close();
        return current;
    };
    if (!generatedHere()) {
        RemoveDatabase(source);
        std::printf("generating %d fuellings ...\n", fuellings);
        std::fflush(stdout);
        Generate(source, fuellings);
    }
    const double limit = ArchiveLimit(kCutOff);
    const auto fresh = [&](bool) {
        FreshCopy(source, work);
        RemoveDatabase(archive);
        RemoveDatabase(names.backup);
    };

    Steps steps;
    const Interleaved archived = RunInterleaved(
        Rounds(),
        [&] {
            steps.start("Öffnen");
            jet::Database db = jet::Database::open(work);
            ExclusiveLock lock(work);
            lock.lockShared();
            const ArchiveResult r = ArchiveFuellings(
                db, lock, work, archive, limit,
                [&] {
                    db = jet::Database::open(work);
                    return true;
                },
                [&](const QString& step) { steps.start(step); });
            steps.start("Schließen");
            if (r.outcome != ArchiveResult::Outcome::Done || std::abs(r.deleted - fuellings / 2) > 1) {
                std::fprintf(stderr, "archive failed (%d rows): %s\n", r.deleted, qPrintable(r.errorText));
                std::exit(2);
            }
            db.Close();
            lock.release();
            QFile::remove(ExclusiveLock::lockFileFor(work));
            steps.end();
        },
        [&] { BareArchive(work, archive, limit); }, fresh);

    const auto job = [&](bool secondNames, bool restore) {
        return [&, secondNames, restore] {
            const NoSecondNames stick(!secondNames);
            jet::Database db = jet::Database::open(work);
            ExclusiveLock lock(work);
            lock.lockShared();
            const FileJobResult r = restore ? RestoreDatabase(db, lock, names) : BackupDatabase(db, lock, names);
            if (r.outcome != FileJobResult::Outcome::Done) {
                std::fprintf(stderr, "%s failed: %s\n", restore ? "restore" : "backup", qPrintable(r.errorText));
                std::exit(2);
            }
            lock.release();
            QFile::remove(ExclusiveLock::lockFileFor(work));
        };
    };
    // the restore reads a backup of the full size and sets the database aside
    const auto freshWithBackup = [&](bool) {
        FreshCopy(source, work);
        FreshCopy(source, names.backup);
        RemoveDatabase(names.scratch);
    };
    const QString copy = folder.filePath("admin_bench_kopie.mdb");
    const Interleaved backedUp =
        RunInterleaved(Rounds(), job(true, false), [&] { BareBackup(names); }, fresh);
    const Interleaved backedUpOnStick =
        RunInterleaved(Rounds(), job(false, false), [&] { BareBackup(names); }, fresh);
    const Interleaved restored =
        RunInterleaved(Rounds(), job(true, true), [&] { BareRestore(names, copy); }, freshWithBackup);
    const Interleaved restoredOnStick =
        RunInterleaved(Rounds(), job(false, true), [&] { BareRestore(names, copy); }, freshWithBackup);
    RemoveDatabase(archive);
    RemoveDatabase(names.backup);
    RemoveDatabase(names.scratch);
    RemoveDatabase(copy);
    RemoveDatabase(work);

    ReportInterleaved("archive:", archived, 1.5);
    steps.print("archive:");
    ReportInterleaved("backup: ", backedUp, 1.5);
    ReportInterleaved("backup without second names: ", backedUpOnStick, 1.5);
    ReportInterleaved("restore:", restored, 1.5);
    ReportInterleaved("restore without second names:", restoredOnStick, 1.5);
    Figure("archive.program", archived.programMedian(), "s");
    Figure("archive.bare", archived.bareMedian(), "s");
    Figure("archive.ratio", archived.ratioMedian(), "x");
    Figure("backup.program", backedUp.programMedian(), "s");
    Figure("backup.bare", backedUp.bareMedian(), "s");
    Figure("backup.ratio", backedUp.ratioMedian(), "x");
    Figure("backup.nolink.program", backedUpOnStick.programMedian(), "s");
    Figure("backup.nolink.ratio", backedUpOnStick.ratioMedian(), "x");
    Figure("restore.program", restored.programMedian(), "s");
    Figure("restore.bare", restored.bareMedian(), "s");
    Figure("restore.ratio", restored.ratioMedian(), "x");
    Figure("restore.nolink.program", restoredOnStick.programMedian(), "s");
    Figure("restore.nolink.ratio", restoredOnStick.ratioMedian(), "x");
    return 0;
}
