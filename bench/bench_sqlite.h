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

// A bare SQLite call of a benchmark that fails ends the benchmark with SQLite's message.
inline void Check(int rc, sqlite3* h)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(h));
        std::exit(2);
    }
}

// Removes a database file with its journal, WAL and shared-memory files.
inline void RemoveDatabase(const QString& path)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// Seconds of one run of job on a fresh copy of the generated database at work.
inline double Timed(const QString& source, const QString& work, const std::function<void()>& job)
{
    RemoveDatabase(work);
    if (!QFile::copy(source, work)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(source));
        std::exit(2);
    }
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
