// The protocol window recording a station's free-text output that comes at the full speed of
// a 115200 baud line: the station sends its lines as fast as the line carries them, the window
// reads them on its timer, shows them and writes them to the protocol file. Prints the lines
// per second the window took in, the rate the line allowed, and whether every line reached
// the file whole and in order.
//
//   protocol_bench [lines]   (default 5000)
#include "link/link_state.h"
#include "link/station_port.h"
#include "link/station_links.h"
#include "platform/IniFile.h"
#include "platform/Prompt.h"
#include "platform/RegionalSettings.h"
#include "service/frmProtokoll.h"
#include "shell/shell_state.h"
#include "support/StationSimulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

constexpr int kBaud = 115200;
constexpr double kCharactersPerSecond = kBaud / 10.0;   // 8 data bits, a start and a stop bit

QByteArray lineOf(int n)
{
    // what a terminal reports while it serves: varying lengths, CR LF at the end
    return QByteArray("Pumpe ") + char('A' + n % 4) + " Tankung " + QByteArray::number(n).rightJustified(6, '0')
           + " Menge " + QByteArray::number(1000 + n % 7919) + " cl" + QByteArray(n % 13, '.') + "\r\n";
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UseProgramRegionalSettings();
    const int kLines = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5000;

    QTemporaryDir dir;
    Shell::IniFilePath = dir.filePath(QStringLiteral("Quorvel.INI"));
    Prompt::setHandler([](const Prompt::Request& r) {
        std::fprintf(stderr, "unexpected box: %s\n", qPrintable(r.text));
        return Prompt::Answer::Ok;
    });
    StationSimulator sim;
    IniFile::writeString(QStringLiteral("Ports"), QStringLiteral("Com1"), sim.devicePath(), Shell::IniFilePath);
    Link::WaitForResponse = 2000;
    Link::CommAttempts = 3;
    if (!BuildInterfaceList({{1, sim.terminal().systemId, QStringLiteral("F,1,115200,n,8,1"), QString(), true}}, true)
        || !OpenAllConnections(nullptr)) {
        std::fprintf(stderr, "the simulated station cannot be reached\n");
        return 2;
    }

    const QString logPath = dir.filePath(QStringLiteral("station.log"));
    frmProtokoll window;
    window.CommPtr = 0;
    window.ChooseFile = [&logPath](const QString&) { return logPath; };
    window.btnFile->click();
    window.btnStart->click();
    window.btnPause->click();
    if (!window.OutputRunning()) {
        std::fprintf(stderr, "the station's output did not start\n");
        return 2;
    }

    // The station side: whatever the line has carried by now is written to it.
    QByteArray all;
    for (int n = 1; n <= kLines; ++n)
        all += lineOf(n);
    qsizetype sent = 0;
    QElapsedTimer clock;
    clock.start();
    const std::clock_t processorStart = std::clock();
    QTimer station;
    station.setTimerType(Qt::PreciseTimer);
    station.setInterval(1);
    QObject::connect(&station, &QTimer::timeout, [&] {
        const qsizetype due = std::min<qsizetype>(all.size(), qsizetype(clock.nsecsElapsed() / 1e9 * kCharactersPerSecond));
        if (due > sent) {
            sim.emitFreeText(all.mid(sent, due - sent));
            sent = due;
        }
        if (sent == all.size())
            station.stop();
    });
    station.start();

    // Until everything sent has been cut into lines and shown, or long after the line has
    // carried it. A line whose CR happens to end a burst is recorded without its LF, which
    // then waits in the buffer for the rest of the next line: after the last line that LF
    // is all the buffer may hold.
    const double lineSeconds = all.size() / kCharactersPerSecond;
    StationPort* port = Link::Comm(1);
    const auto drained = [&] {
        const QByteArray& rest = window.LogBuffer.buffer;
        return sent == all.size() && port->bytesAvailable() == 0 && (rest.isEmpty() || rest == "\n");
    };
    while (!drained()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (clock.nsecsElapsed() / 1e9 > lineSeconds * 3 + 5)
            break;
    }
    const double took = clock.nsecsElapsed() / 1e9;
    // a last byte may still be on its way through the terminal device
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 200)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const bool allIn = drained();
    const double processor = double(std::clock() - processorStart) / CLOCKS_PER_SEC;
    const QByteArray waiting = window.LogBuffer.buffer;
    window.btnPause->click();
    window.btnStart->click();

    // The file: records of a time stamp, a blank and the bytes as received. Without the
    // stamps it must hold exactly what the station sent.
    QFile file(logPath);
    QByteArray recorded;
    int records = 0;
    if (file.open(QIODevice::ReadOnly)) {
        static const QRegularExpression stamp(QStringLiteral("\\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d "));
        QString text = QString::fromLatin1(file.readAll());
        records = int(text.count(stamp));
        text.remove(stamp);
        recorded = text.toLatin1() + waiting;
    }
    qsizetype same = 0;
    while (same < std::min(recorded.size(), all.size()) && recorded[same] == all[same])
        ++same;
    const bool whole = recorded == all;

    const double lineRate = kLines / lineSeconds;
    const double rate = kLines / took;
    std::printf("lines sent:      %d (%lld characters at %d baud, %.2f s on the line)\n", kLines,
                static_cast<long long>(all.size()), kBaud, lineSeconds);
    std::printf("file:            %d records%s; %s\n", records, waiting.isEmpty() ? "" : " and the last LF waiting",
                whole ? "every character sent, in order"
                      : qPrintable(QStringLiteral("differs from what was sent at character %1 of %2").arg(same).arg(all.size())));
    std::printf("rate:            %.0f lines/s recorded, the line carries %.0f lines/s (%.3f x)\n", rate, lineRate,
                rate / lineRate);
    std::printf("processor time:  %.2f s (%.0f %% of the time, station side included)\n", processor, 100 * processor / took);
    const bool met = allIn && whole && rate >= 0.98 * lineRate;
    std::printf("target: every line recorded, none lost, at the speed of the line: %s\n", met ? "met" : "not met");
    UnloadLinkControls();
    return met ? 0 : 1;
}
