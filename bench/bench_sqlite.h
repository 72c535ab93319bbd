#pragma once
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <sqlite3.h>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <ctime>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// A bare SQLite call of a benchmark that fails ends the benchmark with SQLite's message.
inline void Check(int rc, sqlite3* h)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(h));
        std::exit(2);
    }
}

// Inserting into a table with indexes costs a tree walk per index and row; for millions of
// rows the indexes are dropped first and built once at the end, from sorted keys.
class IndexesLater {
public:
    IndexesLater(sqlite3* h, const char* table) : h_(h)
    {
        sqlite3_stmt* st = nullptr;
        Check(sqlite3_prepare_v2(h, "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? "
                                    "AND sql IS NOT NULL",
                                 -1, &st, nullptr),
              h);
        sqlite3_bind_text(st, 1, table, -1, SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW)
            indexes_.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                  reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        sqlite3_finalize(st);
        for (const auto& [name, sql] : indexes_)
            Check(sqlite3_exec(h, ("DROP INDEX \"" + name + "\"").c_str(), nullptr, nullptr, nullptr), h);
    }
    void build()
    {
        for (const auto& [name, sql] : indexes_)
            Check(sqlite3_exec(h_, sql.c_str(), nullptr, nullptr, nullptr), h_);
        indexes_.clear();
    }

private:
    sqlite3* h_;
    std::vector<std::pair<std::string, std::string>> indexes_;
};

// Settings for writing millions of rows at once into a file nobody else has open: no journal,
// no waiting for the disk, a large cache for building the indexes. Undone by Finish().
inline void BulkWriting(sqlite3* h)
{
    Check(sqlite3_exec(h, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-262144", nullptr,
                       nullptr, nullptr),
          h);
}

inline void FinishBulkWriting(sqlite3* h)
{
    Check(sqlite3_exec(h, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-2000",
                       nullptr, nullptr, nullptr),
          h);
}

// Removes a database file with its journal, WAL and shared-memory files.
inline void RemoveDatabase(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// A fresh copy of the generated database at work.
inline void FreshCopy(const QString& source, const QString& work)
{
    RemoveDatabase(work);
    if (!QFile::copy(source, work)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
        std::exit(2);
    }
}

// Seconds of one run of job on a fresh copy of the generated database at work.
inline double Timed(const QString& source, const QString& work, const std::function<void()>& job)
{
    FreshCopy(source, work);
    QElapsedTimer timer;
    timer.start();
    job();
    return timer.nsecsElapsed() / 1e9;
}

inline double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Wall time and the processor time of this thread, each the best of three runs. On a busy
// machine the processor time is the steadier figure to compare.
struct Timing {
    double wall = 1e100;
    double cpu = 1e100;
};

template <typename F>
Timing BestOfThree(F&& run)
{
    Timing best;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer clock;
        const double cpuStart = ThreadSeconds();
        clock.start();
        run();
        best.wall = std::min(best.wall, clock.nsecsElapsed() / 1e9);
        best.cpu = std::min(best.cpu, ThreadSeconds() - cpuStart);
    }
    return best;
}

// The median of a few figures (the upper middle one of an even count).
inline double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The program's job and its bare baseline run in turns, `rounds` times each, so that a load
// that comes and goes on a shared machine falls on both alike. Each round's ratio compares the
// two runs of that round; wall time and the processor time of this thread are both kept.
struct Interleaved {
    std::vector<double> program, bare;         // seconds
    std::vector<double> programCpu, bareCpu;   // processor seconds of this thread
    static double ratio(const std::vector<double>& a, const std::vector<double>& b)
    {
        std::vector<double> ratios;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            ratios.push_back(a[i] / b[i]);
        return Median(ratios);
    }
    double programMedian() const { return Median(program); }
    double bareMedian() const { return Median(bare); }
    double ratioMedian() const { return ratio(program, bare); }
    double cpuRatioMedian() const { return ratio(programCpu, bareCpu); }
};

// A job that times itself (one that runs in a process of its own): its wall and processor seconds.
using SelfTimed = std::function<Timing()>;

// A job timed here: wall time and the processor time of this thread.
inline SelfTimed TimedHere(const std::function<void()>& job)
{
    return [job] {
        QElapsedTimer clock;
        const double cpuStart = ThreadSeconds();
        clock.start();
        job();
        return Timing{clock.nsecsElapsed() / 1e9, ThreadSeconds() - cpuStart};
    };
}

// `before`, when given, runs untimed ahead of each job (a fresh copy of a database to work on);
// it is told whether the program's job follows.
inline Interleaved RunInterleaved(int rounds, const SelfTimed& program, const SelfTimed& bare,
                                  const std::function<void(bool program)>& before = {})
{
    Interleaved r;
    const auto run = [&](const SelfTimed& job, std::vector<double>& wall, std::vector<double>& cpu) {
        if (before)
            before(&job == &program);
        const Timing t = job();
        wall.push_back(t.wall);
        cpu.push_back(t.cpu);
    };
    for (int i = 0; i < rounds; ++i) {
        // the baseline first in odd rounds: neither side always finds the cache the other left
        if (i % 2) {
            run(bare, r.bare, r.bareCpu);
            run(program, r.program, r.programCpu);
        } else {
            run(program, r.program, r.programCpu);
            run(bare, r.bare, r.bareCpu);
        }
    }
    return r;
}

inline Interleaved RunInterleaved(int rounds, const std::function<void()>& program, const std::function<void()>& bare,
                                  const std::function<void(bool program)>& before = {})
{
    return RunInterleaved(rounds, TimedHere(program), TimedHere(bare), before);
}

// A figure for the table of bench/scale.sh: one line "figure <name> <value> <unit>".
inline void Figure(const std::string& name, double value, const char* unit)
{
    std::printf("figure %s %.4g %s\n", name.c_str(), value, unit);
}

// The rounds of the ratio benchmarks: QUORVEL_BENCH_ROUNDS, at least three.
inline int Rounds()
{
    const char* text = std::getenv("QUORVEL_BENCH_ROUNDS");
    return std::max(3, text ? std::atoi(text) : 3);
}

// Prints the medians and the median ratios of an interleaved comparison.
inline void ReportInterleaved(const char* job, const Interleaved& r, double target)
{
    std::printf("%s program %.3f s, bare %.3f s (medians of %d interleaved rounds)\n"
                "%s median ratio %.2f, processor %.2f (target %.2f: %s)\n",
                job, r.programMedian(), r.bareMedian(), int(r.program.size()), job, r.ratioMedian(),
                r.cpuRatioMedian(), target, r.ratioMedian() <= target ? "met" : "not met");
}
