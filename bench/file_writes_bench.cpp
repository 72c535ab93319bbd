// The writes the program makes most often, in a data folder that fills up: an invoice number
// taken (the settings file written under its lock) and a list exported onto a name that is
// there already, with 0, 10,000 and 100,000 kept fuel-data files beside them.
//
//   file_writes_bench [--rounds N] [folder]   (default: 200 rounds, the temporary folder)
//
// Each write runs at least 5 and up to N times, within about two seconds; prints the medians
// and their ratio to the empty folder's. Target: at 100,000 files each within 1.5 times the
// empty folder. Then the settings write in the empty folder as it lies on an exFAT stick and on
// a FUSE disk that keeps modes (NTFS through ntfs-3g with "permissions"), both stood in for on
// the folder's own disk: the type tells the stick, the new file itself the FUSE disk. Last, the
// settings of another clerk's (0660 of this user's group, shown as clerk 4301's) rewritten by
// this user, with 50 and with 5,000 users of the system stood in for (in 2,000 groups; the
// clerk, this user and ten more in this user's group), and the ratio of the two. Run it as an
// ordinary user: root gives the new file the clerk's owner, and nobody need be counted.
#include "invoices/invoice_settings.h"
#include "link/fuel_fetch.h"
#include "platform/JetDatabaseFolder.h"
#include "platform/JetFileLook.h"
#include "platform/RegionalSettings.h"
#include "printing/export_file.h"
#include "shell/shell_state.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <functional>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The data folder with files kept copies of the stations' fuel-data files beside the settings.
void Prepare(const QString& folder, int files)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QFile ini(folder + "/Quorvel.INI");
    if (!ini.open(QIODevice::WriteOnly)
        || ini.write("[Quorvel]\r\nDBName=Quorvel.MDB\r\nFueldatafile=Quorvel.tnk\r\nSystemFile=Quorvel.sys\r\n"
                     "LogFileName=Quorvel.log\r\nInvoiceNr=1\r\n")
               < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(ini.fileName()));
        std::exit(1);
    }
    ini.close();
    for (int i = 0; i < files; ++i) {
        // as a fetch keeps them: station, then the moment of the fetch
        const QString kept = QStringLiteral("%1/%2").arg(folder, StationDataFileName(QStringLiteral("Quorvel.tnk"), i % 40 + 1));
        const QString name = kept.left(kept.size() - 4) + QStringLiteral("-%1.tnk").arg(20200101000000LL + i);
        const int fd = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::fprintf(stderr, "cannot make %s\n", qPrintable(name));
            std::exit(1);
        }
        ::close(fd);
    }
    Shell::IniFilePath = folder + "/Quorvel.INI";
}

// The median milliseconds of a write run at least 5 and up to rounds times, within about 2 s.
double MedianMs(int rounds, const std::function<bool()>& write)
{
    std::vector<double> ms;
    QElapsedTimer total;
    total.start();
    while (int(ms.size()) < rounds && (ms.size() < 5 || total.elapsed() < 2000)) {
        QElapsedTimer one;
        one.start();
        if (!write()) {
            std::fprintf(stderr, "a write failed\n");
            std::exit(1);
        }
        ms.push_back(double(one.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// The stand-in of the system's users, on this version of the program and on those before it
// (where a stand-in was a function that listed them all).
template <typename Users = jet::SystemUsers>
Users StandIn(std::vector<jet::SystemUser> users)
{
    if constexpr (requires { Users::listed(users); })
        return Users::listed(std::move(users));
    else
        return Users([users] { return users; });
}

// count users of the system: this user and the clerk in this user's group with ten more, the
// rest each in his own group and in one of 2,000 others.
std::vector<jet::SystemUser> DepotPcUsers(int count, uid_t clerk)
{
    const gid_t depot = ::getegid();
    std::vector<jet::SystemUser> users{{::geteuid(), {depot}}, {clerk, {depot}}};
    for (int i = 0; int(users.size()) < count; ++i) {
        const uid_t id = uid_t(10000 + i);
        users.push_back({id, {gid_t(id), i < 10 ? depot : gid_t(20000 + i % 2000)}});
    }
    return users;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    UseProgramRegionalSettings();
    int rounds = 200;
    QString base = QDir::tempPath();
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = std::max(5, args[++i].toInt());
        else
            base = args[i];
    }
    const QString folder = base + "/quorvel_file_writes_bench";
    double settings0 = 0;
    double export0 = 0;
    std::printf("%10s %14s %8s %14s %8s\n", "files", "settings ms", "ratio", "export ms", "ratio");
    for (const int files : {0, 10000, 100000}) {
        Prepare(folder, files);
        const QString list = folder + "/liste.csv";
        qint32 nr = 1;
        Invoices::InvoiceCounter counter;
        const auto takeNr = [&nr, &counter] { return counter.take(++nr).ok; };
        const auto exportList = [&list] {
            return WriteExportFile(list, QStringLiteral(";"), [](ExportLines& lines) {
                       for (int row = 0; row < 20; ++row) {
                           lines.field(QStringLiteral("Zeile %1").arg(row));
                           lines.field(QStringLiteral("12,50"));
                           lines.endLine();
                       }
                   }).outcome
                   == ExportResult::Outcome::Written;
        };
        // the first of each: the list's name is there from then on
        takeNr();
        exportList();
        const double settings = MedianMs(rounds, takeNr);
        const double exported = MedianMs(rounds, exportList);
        if (files == 0) {
            settings0 = settings;
            export0 = exported;
        }
        std::printf("%10d %14.3f %8.2f %14.3f %8.2f\n", files, settings, settings / settings0, exported,
                    exported / export0);
        std::fflush(stdout);
    }
    // the stick shows every file as its mount's; the FUSE disk as it is
    struct Disk {
        const char* name;
        long type;
        bool fixedModes;
    };
    const Disk disks[] = {{"exFAT stick", 0x2011BAB0, true}, {"FUSE, modes kept", 0x65735546, false}};
    std::printf("%-18s %14s %8s\n", "disk", "settings ms", "ratio");
    for (const Disk& disk : disks) {
        Prepare(folder, 0);
        const long type = disk.type;
        const jet::PrivateFolder::ShownType realType = jet::PrivateFolder::setShownType([type](int, long) { return type; });
        jet::PrivateFolder::Shown realShown;
        if (disk.fixedModes)
            realShown = jet::PrivateFolder::setShown([](struct stat& st) {
                st.st_uid = ::geteuid();
                st.st_mode = (st.st_mode & S_IFMT) | (S_ISDIR(st.st_mode) ? 0755 : 0644);
            });
        qint32 nr = 1;
        Invoices::InvoiceCounter counter;
        const auto takeNr = [&nr, &counter] { return counter.take(++nr).ok; };
        takeNr();
        const double settings = MedianMs(rounds, takeNr);
        std::printf("%-18s %14.3f %8.2f\n", disk.name, settings, settings / settings0);
        std::fflush(stdout);
        jet::PrivateFolder::setShownType(realType);
        if (disk.fixedModes)
            jet::PrivateFolder::setShown(realShown);
    }
    // another clerk's settings, as the writer finds them each time
    constexpr uid_t kClerk = 4301;
    std::printf("%-34s %14s %8s\n", "another clerk's settings", "settings ms", "ratio");
    double fifty = 0;
    for (const int count : {50, 5000}) {
        Prepare(folder, 0);
        const QByteArray ini = QFile::encodeName(Shell::IniFilePath);
        ::chmod(ini.constData(), 0660);
        struct stat his {};
        ::stat(ini.constData(), &his);
        const jet::PrivateFolder::Shown realShown = jet::PrivateFolder::setShown([&his](struct stat& st) {
            if (st.st_dev == his.st_dev && st.st_ino == his.st_ino)
                st.st_uid = kClerk;
        });
        const auto realUsers = jet::setSystemUsers(StandIn(DepotPcUsers(count, kClerk)));
        qint32 nr = 1;
        Invoices::InvoiceCounter counter;
        const auto takeNr = [&] {
            const bool taken = counter.take(++nr).ok;
            ::stat(ini.constData(), &his);
            return taken;
        };
        takeNr();
        const double settings = MedianMs(rounds, takeNr);
        if (count == 50)
            fifty = settings;
        std::printf("%-34s %14.3f %8.2f\n", qPrintable(QStringLiteral("%1 users").arg(count)), settings, settings / fifty);
        std::fflush(stdout);
        jet::setSystemUsers(realUsers);
        jet::PrivateFolder::setShown(realShown);
    }
    QDir(folder).removeRecursively();
    return 0;
}
