// Opening the database as a start of the program opens it, beside the bare SQLite open of the
// same file: where its log and shared memory are not there yet (the open makes them) and where
// another copy has them open (the open finds and takes them).
//
//   open_bench [--rounds N] [--clerk NAME] [folder]   (default: 300 rounds, the temporary folder)
//   open_bench --bare [--rounds N] file   (the bare opens alone, their medians as four numbers)
//   open_bench --hold [--clerk NAME] file   (holds the database open until its input ends)
//
// Each open reads the schema, as every open of the program does, and is closed again untimed.
// Before each open that makes the side files, what a close left beside the file is removed,
// untimed. Prints, for each, the median wall-clock and processor milliseconds of the program's
// open and of the bare one, and the ratio of the two medians. The bare opens run in a process
// of their own (open_bench --bare), which never reaches the program's file layer: the engine's
// system calls, which the program replaces, are the same for every connection of a process.
// Built from the same source on two versions of the program, the two runs show the versions
// side by side.
//
// Then the open of a shared depot's database, in a folder open to the depot, as a group look
// (0660 of the depot's group) and as an ACL look (0600, its ACL naming a clerk who may change
// it): where nobody has it open (the open makes the side files), and where a second program
// holds it (--hold), which made them. Run by root with --clerk, the second program runs as that
// clerk, the depot's group is his own group and the ACL names him: root's open takes the
// clerk's side files. Run by anyone else (or without --clerk) the second program is of the same
// user, and the ACL names a user no one is (4301): the open takes files of its own user's.
#include "platform/JetDatabase.h"
#include "platform/RegionalSettings.h"
#include "shell/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtEndian>
#include <sqlite3.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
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

// A second program that holds the database open, as another clerk's copy does: as the clerk,
// where one is named and root runs it. Tells "offen" once it has it open, and closes it when
// its input ends.
int Hold(const QString& path, const QByteArray& clerk)
{
    if (!clerk.isEmpty() && ::geteuid() == 0) {
        const struct passwd* user = ::getpwnam(clerk.constData());
        if (!user || ::initgroups(user->pw_name, user->pw_gid) != 0 || ::setgid(user->pw_gid) != 0
            || ::setuid(user->pw_uid) != 0) {
            std::fprintf(stderr, "cannot become %s\n", clerk.constData());
            return 2;
        }
    }
    jet::Database db = jet::Database::open(path);
    std::printf("offen\n");
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) {
    }
    db.Close();
    return 0;
}

// The access ACL as the system keeps it: the owner rw, the user rw, the group and others nothing.
bool GiveAclNaming(const QString& path, uid_t user)
{
    const quint16 entries[][2] = {{0x01, 6}, {0x02, 6}, {0x04, 0}, {0x10, 6}, {0x20, 0}};
    QByteArray acl(4 + 8 * 5, '\0');
    qToLittleEndian<quint32>(2, acl.data());
    for (int i = 0; i < 5; ++i) {
        char* at = acl.data() + 4 + 8 * i;
        qToLittleEndian<quint16>(entries[i][0], at);
        qToLittleEndian<quint16>(entries[i][1], at + 2);
        qToLittleEndian<quint32>(entries[i][0] == 0x02 ? quint32(user) : 0xFFFFFFFFu, at + 4);
    }
    return ::setxattr(QFile::encodeName(path).constData(), "system.posix_acl_access", acl.constData(),
                      size_t(acl.size()), 0)
           == 0;
}

// The shared depot's database in its looks: the program's open where nobody has it open, and
// where a second program holds it.
void MeasureSharedDepot(int rounds, const QString& place, const QByteArray& clerk)
{
    const QString depot = place + QStringLiteral("/depot");
    QDir().mkpath(depot);
    ::chmod(QFile::encodeName(depot).constData(), 0777);
    const QString path = depot + QStringLiteral("/Quorvel.MDB");
    CreateNewDatabase(path).Close();
    RemoveSideFiles(path);
    const struct passwd* named = clerk.isEmpty() || ::geteuid() != 0 ? nullptr : ::getpwnam(clerk.constData());
    const uid_t clerkId = named ? named->pw_uid : uid_t(4301);
    const gid_t group = named ? named->pw_gid : ::getegid();
    const QByteArray file = QFile::encodeName(path);
    struct Look {
        const char* name;
        std::function<bool()> give;
    };
    const Look looks[] = {
        {"group look", [&] { return ::chown(file.constData(), ::geteuid(), group) == 0 && ::chmod(file.constData(), 0660) == 0; }},
        {"ACL look", [&] { return ::chmod(file.constData(), 0600) == 0 && GiveAclNaming(path, clerkId); }},
    };
    std::printf("shared depot's database, %s; the second program %s\n",
                named ? "opened by root" : "opened by its owner",
                named ? qPrintable(QStringLiteral("runs as %1").arg(QString::fromLocal8Bit(clerk)))
                      : "is of the same user");
    for (const Look& look : looks) {
        RemoveSideFiles(path);
        if (!look.give()) {
            std::fprintf(stderr, "the %s cannot be given here\n", look.name);
            continue;
        }
        const Medians making = Measure(rounds, [&] { RemoveSideFiles(path); }, [&] { return ProgramOpen(path); });
        RemoveSideFiles(path);
        QProcess holder;
        QStringList arguments{QStringLiteral("--hold")};
        if (named)
            arguments << QStringLiteral("--clerk") << QString::fromLocal8Bit(clerk);
        holder.start(QCoreApplication::applicationFilePath(), arguments << path);
        if (!holder.waitForReadyRead(30000) || !holder.readAllStandardOutput().startsWith("offen")) {
            std::fprintf(stderr, "the second program did not open the database (%s)\n", look.name);
            holder.kill();
            holder.waitForFinished(-1);
            continue;
        }
        const Medians finding = Measure(rounds, [] {}, [&] { return ProgramOpen(path); });
        holder.closeWriteChannel();
        holder.waitForFinished(-1);
        const auto print = [](const QString& what, const Medians& own) {
            std::printf("%-60s program %7.3f ms (processor %7.3f ms)\n", qPrintable(what), own.wall, own.processor);
        };
        print(QStringLiteral("%1: the open makes the side files").arg(look.name), making);
        print(QStringLiteral("%1: the open finds a second program's").arg(look.name), finding);
    }
    RemoveSideFiles(path);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    UseProgramRegionalSettings();
    int rounds = 300;
    bool bare = false;
    bool hold = false;
    QByteArray clerk;
    QString folder = QDir::tempPath();
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--rounds") && i + 1 < argc)
            rounds = std::max(5, std::atoi(argv[++i]));
        else if (arg == QLatin1String("--bare"))
            bare = true;
        else if (arg == QLatin1String("--hold"))
            hold = true;
        else if (arg == QLatin1String("--clerk") && i + 1 < argc)
            clerk = argv[++i];
        else
            folder = arg;
    }
    if (hold)
        return Hold(folder, clerk);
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
    std::fflush(stdout);
    MeasureSharedDepot(rounds, place, clerk);
    QDir(place).removeRecursively();
    return 0;
}
