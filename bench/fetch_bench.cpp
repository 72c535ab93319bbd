// Fetches 1,000 fuel records from a simulated station whose line runs at 9600 baud and
// compares the time taken with the time the characters need on the line.
//
//   fetch_bench [records]   (default 1000)
#include "link/fuel_fetch.h"
#include "link/fuel_records.h"
#include "link/link_state.h"
#include "link/station_links.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "platform/RegionalSettings.h"
#include "shell/shell_state.h"
#include "support/StationSimulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Qt picks its platform while QApplication is constructed, so this has to be set before.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UseProgramRegionalSettings();
    constexpr int kBaud = 9600;
    // Text that is not a number reads as 0 and is raised to 1, so there is at least one record.
    const int kRecords = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;

    QTemporaryDir dir;
    Shell::IniFilePath = dir.filePath(QStringLiteral("Quorvel.INI"));
    StationSimulator sim;
    sim.setBaudRate(kBaud);
    for (int i = 0; i < kRecords; ++i) {
        StationFuelRecord r;
        r.Status = QStringLiteral("+");
        r.PumpSlot = QStringLiteral("A");
        // The quantity differs from record to record: the first is 1000, written 000003E8, the
        // next 000003E9.
        r.Quantity = QStringLiteral("%1").arg(1000 + i, 8, 16, QLatin1Char('0')).toUpper();
        r.Odometer = QStringLiteral("00000000");
        r.StaffId = QStringLiteral("0002A1F3");
        r.VehicleId = QStringLiteral("000111F3");
        r.DateTime = QStringLiteral("78D4BE2D");
        r.Price = QStringLiteral("11D6");
        sim.terminal().records.push_back(r.Raw(false));
    }
    IniFile::writeString(QStringLiteral("Ports"), QStringLiteral("Com1"), sim.devicePath(), Shell::IniFilePath);
    IniFile::writeString(QStringLiteral("Quorvel"), QStringLiteral("Fueldatafile"), dir.filePath(QStringLiteral("Q.tnk")),
                         Shell::IniFilePath);
    IniFile::writeString(QStringLiteral("Quorvel"), QStringLiteral("LogFileName"), dir.filePath(QStringLiteral("Q.log")),
                         Shell::IniFilePath);
    Prompt::setHandler([](const Prompt::Request& r) {
        std::fprintf(stderr, "box: %s\n", qPrintable(r.text));
        return Prompt::Answer::No;
    });
    // the booking is measured elsewhere; here only the line counts
    int booked = 0;
    Link::ImportFuelData = [&booked](jet::Database&, const QString& path, const QString&, qint16, qint32,
                                     const std::function<void(const QString&)>&) {
        QFile f(path);
        // If the file cannot be opened the count stays 0, and the run misses its target.
        if (f.open(QIODevice::ReadOnly))
            booked = f.readAll().count('\n');
        return true;
    };
    Link::StationShortName = [](int) { return QStringLiteral("Bench"); };
    if (!BuildInterfaceList({{1, sim.terminal().systemId, QStringLiteral("F,1,9600,n,8,2"), QString(), true}}, true)
        || !OpenAllConnections(nullptr)) {
        std::fprintf(stderr, "the simulated station cannot be reached\n");
        return 1;
    }

    QElapsedTimer clock;
    // Started once the connections are open, so opening them is not timed.
    clock.start();
    FetchFuelData(Shell::MainDatabase, nullptr);
    const double took = clock.elapsed() / 1000.0;
    // Ten bit times per character make 960 characters a second, so 96,000 characters need 100 s.
    const double line = sim.lineCharacters() * 10.0 / kBaud;
    std::printf("records fetched: %d of %d\n", booked, kRecords);
    std::printf("time on the line (%lld characters at %d baud): %.2f s\n", sim.lineCharacters(), kBaud, line);
    constexpr double kTarget = 1.02;
    // Speed alone is not enough: with 100 s on the line, the fetch may take 102 s and must deliver
    // every record.
    const bool met = booked == kRecords && took <= kTarget * line;
    std::printf("time of the fetch: %.2f s (%.3f x the line)\n", took, took / line);
    std::printf("target: all records within %.2f x the line: %s\n", kTarget, met ? "met" : "not met");
    UnloadLinkControls();
    return met ? 0 : 2;
}
