// Fetches a TDS journal and a card journal from a simulated station whose line runs at 9600
// baud, through the maintenance window, and compares the time each fetch takes with the
// time its characters need on the line.
// journal_bench [entries] [kilobytes]: 1,000 entries and 64 KB unless given.
#include "link/link_state.h"
#include "link/station_links.h"
#include "maintenance/frmWartung.h"
#include "maintenance/station_journals.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "platform/RegionalSettings.h"
#include "shell/caches.h"
#include "shell/frmStart.h"
#include "shell/shell_state.h"
#include "support/StationSimulator.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// Measures how close two journal downloads come to the speed of the serial line itself. main
// registers the simulated station in a temporary database, maps Com1 to the simulator's device in
// the settings file, and fills both journals before the connection is opened. Measure then runs
// each click handler of the maintenance window and sets its duration against the characters the
// simulator counted meanwhile. The files and the window's state are checked afterwards, so a fast
// but incomplete fetch does not pass. The class makes the open and close calls of its base public
// for main.
class BenchDatabase : public TestDatabase {
public:
    using TestDatabase::closeMainDatabase;
    using TestDatabase::openMainDatabase;
};

struct Run {
    double took = 0;
    double line = 0;
};

// The simulator's counter runs on between fetches, so the difference is taken. At ten bit times a
// character, 960 characters at 9600 baud make 1 second. The fetch must finish before it returns,
// or its remaining characters would be missed.
Run Measure(StationSimulator& sim, int baud, const std::function<void()>& fetch)
{
    const qint64 before = sim.lineCharacters();
    QElapsedTimer clock;
    clock.start();
    fetch();
    return {clock.elapsed() / 1000.0, (sim.lineCharacters() - before) * 10.0 / baud};
}
} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UseProgramRegionalSettings();
    constexpr int kBaud = 9600;
    const int entries = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int kilobytes = argc > 2 ? std::atoi(argv[2]) : 64;

    QTemporaryDir dir;
    BenchDatabase db;
    db.openMainDatabase(dir.path());
    Shell::LoggedInUser = QStringLiteral("ORBA");
    Shell::InstallationId = QStringLiteral("00A");
    StationSimulator sim;
    sim.setBaudRate(kBaud);
    // The SystemID comes from the simulator, and the same ID and interface text are passed to
    // BuildInterfaceList below, so that all three agree.
    BenchDatabase::addStation(1, QStringLiteral("Bench"), QStringLiteral("B"),
                              {{"SystemID", sim.terminal().systemId}, {"Aktiv", -1}, {"Schnittstelle", "F,1,9600,n,8,2"}});
    IniFile::writeString(QStringLiteral("Ports"), QStringLiteral("Com1"), sim.devicePath(), Shell::IniFilePath);
    IniFile::writeString(QStringLiteral("Quorvel"), QStringLiteral("JrnlDirectory"), dir.path(), Shell::IniFilePath);
    // Answers Yes at once, since nobody is there to click and a waiting box would add to the
    // measured time.
    Prompt::setHandler([](const Prompt::Request& r) {
        std::fprintf(stderr, "box: %s\n", qPrintable(r.text));
        return Prompt::Answer::Yes;
    });

    JournalTerminal& j = sim.terminal().journals;
    // Each entry is 64 characters long and starts with its index as eight hex digits, so no two
    // are alike: i = 255 gives 000000FF.
    for (int i = 0; i < entries; ++i) {
        const QString data = QStringLiteral("%1").arg(i, 8, 16, QLatin1Char('0')).toUpper() + QStringLiteral("0000100A")
                             + QStringLiteral("0000200A") + QStringLiteral("00 1")
                             + QString(36, QLatin1Char('0'));
        j.tdsEntries.push_back({QStringLiteral("0000100A"), QStringLiteral("0000200A"), QDate(2025, 1, 1), data});
    }
    QByteArray journal;
    for (int i = 0; journal.size() < kilobytes * 1024; ++i)
        journal += QByteArray("Beleg ") + QByteArray::number(i) + " Betrag 12,50 EUR\r\n";
    // The loop stops at or beyond the wanted size; the cut makes it exact, 65,536 bytes for 64 KB,
    // even in the middle of a line.
    j.setCardJournal(journal.left(kilobytes * 1024));

    LoadStations(Shell::MainDatabase);
    if (!BuildInterfaceList({{1, sim.terminal().systemId, QStringLiteral("F,1,9600,n,8,2"), QString(), true}}, true)
        || !OpenAllConnections(nullptr)) {
        std::fprintf(stderr, "the simulated station cannot be reached\n");
        return 1;
    }
    frmStart start;
    frmWartung window(&start);
    window.cmbJrnlRange->setCurrentIndex(4);

    const Run tds = Measure(sim, kBaud, [&] { window.btnGetJournal_Click(); });
    // Set between the two fetches, so the TDS journal is fetched before the mode changes.
    Shell::ActiveOperationMode = QStringLiteral("ATM");
    const Run card = Measure(sim, kBaud, [&] { window.btnATMGetJournal_Click(); });

    const QStringList tdsFiles = QDir(dir.path()).entryList({QStringLiteral("TDJNL_*")});
    const QStringList cardFiles = QDir(dir.path()).entryList({QStringLiteral("BKJNL_*")});
    qint64 tdsLines = 0;
    if (QFile f(dir.filePath(tdsFiles.value(0))); f.open(QIODevice::ReadOnly))
        tdsLines = f.readAll().count('\n');
    // The TDS file has two lines more than entries, so 1,000 entries need 1,002 line ends. Without
    // a file the count stays 0 and the check fails.
    const bool complete = tdsLines == entries + 2 && !window.BKJournalFetched.empty() && cardFiles.size() == 1;

    constexpr double kTarget = 1.10;
    std::printf("TDS journal: %d entries, %.2f s on the line, %.2f s taken (%.3f x)\n", entries, tds.line, tds.took,
                tds.took / tds.line);
    std::printf("card journal: %d KB, %.2f s on the line, %.2f s taken (%.3f x)\n", kilobytes, card.line, card.took,
                card.took / card.line);
    // A fetch that needs 70 s on the line may take up to 77 s.
    const bool met = complete && tds.took <= kTarget * tds.line && card.took <= kTarget * card.line;
    std::printf("target: both complete within %.2f x the line: %s\n", kTarget, met ? "met" : "MISSED");
    UnloadLinkControls();
    db.closeMainDatabase();
    // 2 stands for an incomplete or slow fetch, 1 for a station that could not be reached.
    return met ? 0 : 2;
}
