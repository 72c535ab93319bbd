// The vehicle file of 100,000 vehicles written from the database (target under 1 s), and a
// vehicle file of 2,000 lines sent to a simulated station whose line runs at 9600 baud,
// compared with the time its characters need on the line (target within 1.10 x).
//
//   master_data_bench [write]   (write: only the file)
#include "link/link_state.h"
#include "link/station_links.h"
#include "maintenance/file_transfer.h"
#include "maintenance/master_data_files.h"
#include "platform/IniFile.h"
#include "platform/JetDatabase.h"
#include "platform/Prompt.h"
#include "platform/RegionalSettings.h"
#include "shell/schema.h"
#include "shell/shell_state.h"
#include "support/StationSimulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

// Runs two timed stages on one generated database: the whole vehicle table is written to a file,
// then the head of that file goes over a simulated serial line. The second stage takes its input
// from the first, so the order is fixed. Everything lives in a temporary folder, and the exit
// status is 0 for success, 1 for an unreachable station and 2 for a failed step or a missed
// transfer target.
int main(int argc, char** argv)
{
    // Qt chooses its platform plugin while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UseProgramRegionalSettings();
    constexpr int kVehicles = 100000;
    constexpr int kSentLines = 2000;
    constexpr int kBaud = 9600;

    // Declared before the database and the files so that it is destroyed after them; its
    // destructor deletes the folder.
    QTemporaryDir dir;
    Shell::IniFilePath = dir.filePath(QStringLiteral("Quorvel.INI"));
    Shell::InstallationId = QStringLiteral("0A1");
    jet::Database db = CreateNewDatabase(dir.filePath(QStringLiteral("Quorvel.MDB")));
    // The values are derived from x, so each run gets the same rows. KM-Stand starts below zero: x
    // = 1 gives 13 - 1000 = -987, and x = 77 is the first above it, with 1.
    db.Execute(QStringLiteral(
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
        "INSERT INTO Fuhrpark (Nr, Kennzeichen, Code, [KM-Stand], MaxMenge, Sorte, Gruppe, [KM-ULimit], [KM-OLimit]) "
        "SELECT x, 'K' || x, x * 7, (x * 13) % 300000 - 1000, 500, 1 + x % 200, x % 256, 50, 1500 FROM n")
                   .arg(kVehicles));

    const QString fleetFile = dir.filePath(QStringLiteral("Quorvel.Flt"));
    QElapsedTimer clock;
    clock.start();
    const MasterDataFileResult written = WriteMasterDataFile(db, MasterDataFile::Fuhrparkdatei, fleetFile);
    const double writeTime = clock.nsecsElapsed() / 1e9;
    std::printf("vehicle file: %d lines written in %.3f s (target under 1 s): %s\n", written.lines, writeTime,
                written.written && written.lines == kVehicles && writeTime < 1.0 ? "met" : "MISSED");

    // A slow write shows only as MISSED above; the exit status depends on the file having been
    // written.
    if (argc > 1 && QByteArray(argv[1]) == "write")
        return written.written ? 0 : 2;

    // the first 2,000 lines after the header go to the station
    QFile all(fleetFile);
    QFile part(dir.filePath(QStringLiteral("Teil.Flt")));
    if (!all.open(QIODevice::ReadOnly) || !part.open(QIODevice::WriteOnly))
        return 2;
    for (int i = 0; i <= kSentLines; ++i)
        part.write(all.readLine());
    // Flushes the buffered lines, since the transfer gets the file by name.
    part.close();

    StationSimulator sim;
    sim.setBaudRate(kBaud);
    sim.terminal().vehicleCapacity = kVehicles;
    IniFile::writeString(QStringLiteral("Ports"), QStringLiteral("Com1"), sim.devicePath(), Shell::IniFilePath);
    // Answers each prompt at once, as nobody is there to click, and leaves its text on stderr.
    Prompt::setHandler([](const Prompt::Request& r) {
        std::fprintf(stderr, "box: %s\n", qPrintable(r.text));
        return Prompt::Answer::Yes;
    });
    if (!BuildInterfaceList({{1, sim.terminal().systemId, QStringLiteral("F,1,9600,n,8,2"), QString(), true}}, true)
        || !OpenAllConnections(nullptr)) {
        std::fprintf(stderr, "the simulated station cannot be reached\n");
        return 1;
    }
    // Restarted here so that connecting is not counted.
    clock.restart();
    const FileTransferResult sent = SendFileToStation(part.fileName(), 0, nullptr);
    const double took = clock.nsecsElapsed() / 1e9;
    const double line = sim.lineCharacters() * 10.0 / kBaud;
    constexpr double kTarget = 1.10;
    // Both the sender's count and the simulator's own list must agree. A line time of 20 s allows
    // 22 s.
    const bool met = sent.stored == kSentLines && int(sim.terminal().vehicles.size()) == kSentLines
                     && took <= kTarget * line;
    std::printf("vehicles stored: %d of %d, X7 %s\n", int(sim.terminal().vehicles.size()), kSentLines,
                sent.checksumSent ? "sent" : "missing");
    std::printf("time on the line (%lld characters at %d baud): %.2f s\n", sim.lineCharacters(), kBaud, line);
    std::printf("time of the transfer: %.2f s (%.3f x the line)\n", took, took / line);
    std::printf("target: within %.2f x the line: %s\n", kTarget, met ? "met" : "MISSED");
    // Runs while the simulator still exists; it is destroyed only when main returns.
    UnloadLinkControls();
    return met && written.written ? 0 : 2;
}
