// Opening the database as a start of the program opens it, beside the bare SQLite open of the
// same file: where its log and shared memory are not there yet (the open makes them) and where
// another copy has them open (the open finds and takes them).
//
//   open_bench [--rounds N] [folder]   (default: 300 rounds, the temporary folder)
//   open_bench --bare [--rounds N] file   (the bare opens alone, their medians as four numbers)
//
// Each open reads the schema, as every open of the program does, and is closed again untimed.
// Before each open that makes the side files, what a close left beside the file is removed,
// untimed. Prints, for each, the median wall-clock and processor milliseconds of the program's
// open and of the bare one, and the ratio of the two medians. The bare opens run in a process
// of their own (open_bench --bare), which never reaches the program's file layer: the engine's
// system calls, which the program replaces, are the same for every connection of a process.
// Built from the same source on two versions of the program, the two runs show the versions
// side by side.
#include "platform/JetDatabase.h"
#include "platform/RegionalSettings.h"
#include "shell/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <sqlite3.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace {

double ProcessorMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Timing {
    double wall = 0;
    double processor = 0;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void RemoveSideFiles(const QString& path)
{
    for (const char* suffix : {"-wal", "-shm"})
        QFile::remove(path + suffix);
}

// The program's open: reads the schema (as its own open does) and is closed untimed.
Timing ProgramOpen(const QString& path)
{
    QElapsedTimer wall;
    const double started = ProcessorMs();
    wall.start();
    jet::Database db = jet::Database::open(path);
    const Timing taken{double(wall.nsecsElapsed()) / 1e6, ProcessorMs() - started};
    db.Close();
    return taken;
}

// SQLite's own open of the file on its own file layer, in log mode, reading the schema.
Timing BareOpen(const QString& path)
{
    QElapsedTimer wall;
    const double started = ProcessorMs();
    wall.start();
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK
        || sqlite3_exec(h, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; SELECT count(*) FROM sqlite_master",
                        nullptr, nullptr, nullptr)
               != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(h));
        std::exit(2);
    }
    const Timing taken{double(wall.nsecsElapsed()) / 1e6, ProcessorMs() - started};
    sqlite3_close(h);
    return taken;
}

struct Medians {
    double wall = 0;
    double processor = 0;
};

Medians Measure(int rounds, const std::function<void()>& before, const std::function<Timing()>& open)
{
    std::vector<double> wall, processor;
    for (int i = 0; i < rounds; ++i) {
        before();
        const Timing taken = open();
        wall.push_back(taken.wall);
        processor.push_back(taken.processor);
    }
    return {Median(wall), Median(processor)};
}

// Both measurings of one kind of open, in one process: the program's, or the bare one.
std::pair<Medians, Medians> MeasureBoth(int rounds, const QString& path, bool bare)
{
    const auto open = [&] { return bare ? BareOpen(path) : ProgramOpen(path); };
    const Medians making = Measure(rounds, [&] { RemoveSideFiles(path); }, open);
    Medians finding;
    {
        // another copy has the database open
        sqlite3* other = nullptr;
        jet::Database otherCopy;
        if (bare) {
            sqlite3_open_v2(QFile::encodeName(path).constData(), &other, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_exec(other, "PRAGMA journal_mode=WAL; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        } else {
            otherCopy = jet::Database::open(path);
        }
        finding = Measure(rounds, [] {}, open);
        sqlite3_close(other);
        otherCopy.Close();
    }
    return {making, finding};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    UseProgramRegionalSettings();
    int rounds = 300;
    bool bare = false;
    QString folder = QDir::tempPath();
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--rounds") && i + 1 < argc)
            rounds = std::max(5, std::atoi(argv[++i]));
        else if (arg == QLatin1String("--bare"))
            bare = true;
        else
            folder = arg;
    }
    if (bare) {
        // a copy the program made, only ever opened bare in this process
        const QString path = folder;
        const auto [making, finding] = MeasureBoth(rounds, path, true);
        std::printf("%f %f %f %f\n", making.wall, making.processor, finding.wall, finding.processor);
        return 0;
    }
    const QString place = folder + QStringLiteral("/open_bench");
    QDir(place).removeRecursively();
    QDir().mkpath(place + QStringLiteral("/bare"));
    const QString path = place + QStringLiteral("/Quorvel.MDB");
    const QString barePath = place + QStringLiteral("/bare/Quorvel.MDB");
    CreateNewDatabase(path).Close();
    RemoveSideFiles(path);
    QFile::copy(path, barePath);
    QProcess baseline;
    baseline.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--bare"), QStringLiteral("--rounds"), QString::number(rounds), barePath});
    if (!baseline.waitForFinished(-1) || baseline.exitCode() != 0) {
        std::fprintf(stderr, "the bare baseline did not run\n");
        return 2;
    }
    const QList<QByteArray> figures = baseline.readAllStandardOutput().simplified().split(' ');
    if (figures.size() != 4) {
        std::fprintf(stderr, "the bare baseline told nothing\n");
        return 2;
    }
    const Medians bareMaking{figures[0].toDouble(), figures[1].toDouble()};
    const Medians bareFinding{figures[2].toDouble(), figures[3].toDouble()};
    const auto [making, finding] = MeasureBoth(rounds, path, false);
    const auto print = [](const char* what, const Medians& own, const Medians& plain) {
        std::printf("%-40s program %7.3f ms (processor %7.3f ms)   bare SQLite %7.3f ms (processor %7.3f ms)   "
                    "ratio %5.2f\n",
                    what, own.wall, own.processor, plain.wall, plain.processor, own.wall / std::max(plain.wall, 1e-6));
    };
    print("the open makes the log and shared memory", making, bareMaking);
    print("the open finds them, another copy's", finding, bareFinding);
    QDir(place).removeRecursively();
    return 0;
}
