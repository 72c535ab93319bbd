// The journal viewer opening a standard journal of 100,000 entries (target under 1 s), with
// the peak memory of the process.
#include "bench_fuellings.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "platform/RegionalSettings.h"
#include "service/frmJournal.h"
#include "shell/shell_state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

// Writes a journal file and the system file named in the settings to a temporary folder, then has
// the viewer load the journal and compares the rows it holds with the entries written. The clock
// covers the Ladedaten call alone, not the writing of the file or the construction of the viewer.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UseProgramRegionalSettings();
    constexpr int kEntries = 100000;

    QTemporaryDir dir;
    // a message box would wait for a click nobody gives
    Prompt::setHandler([](const Prompt::Request& r) {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return Prompt::Answer::Ok;
    });
    Shell::IniFilePath = dir.filePath(QStringLiteral("Quorvel.INI"));
    QFile system(dir.filePath(QStringLiteral("Quorvel.sys")));
    if (!system.open(QIODevice::WriteOnly))
        return 2;
    system.write("V 1 2 3 4 5 6 7 8 9 10 3\r\n");
    system.close();
    IniFile::writeString(QStringLiteral("Quorvel"), QStringLiteral("SystemFile"), system.fileName(), Shell::IniFilePath);
    const QString path = dir.filePath(QStringLiteral("TDJNL_Nord_2403150945.jnl"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    file.write("Header STD " + path.toUtf8() + " 20240315094512 Gesamt  \r\n");
    // Adding i to the base keeps the second field at eight hex digits without padding: 7BA00001
    // for the first entry, 7BA186A0 for the last.
    for (int i = 1; i <= kEntries; ++i) {
        // date, staff, vehicle, status, pump, codes, odometer, quantity and price of a fuelling
        const QByteArray data = QByteArray("5E9BDEB0") + QByteArray::number(0x7BA00000u + quint32(i), 16).toUpper()
                                + "0A100000" + "30" + "02" + "39300000" + "01000000" + "A0860100" + "10270000"
                                + "D704";
        file.write(QByteArray::number(i) + ' ' + data + "\r\n");
    }
    file.write("Status: OK\r\n");
    // Closing flushes what is still buffered; the viewer opens the file by its path and would
    // otherwise miss the end.
    file.close();

    frmJournal viewer;
    viewer.SortNameA = QStringLiteral("Diesel");
    QElapsedTimer clock;
    clock.start();
    viewer.Ladedaten(path);
    const double seconds = clock.nsecsElapsed() / 1e9;
    const int rows = viewer.RowCount();
    std::printf("journal viewer: %d entries shown in %.3f s (target under 1 s): %s; peak memory %.1f MB\n", rows,
                seconds, rows == kEntries && seconds < 1.0 ? "met" : "not met", BenchData::PeakKilobytes() / 1024.0);
    // The exit code depends on the row count alone; a missed time shows in the printed line.
    return rows == kEntries ? 0 : 1;
}
