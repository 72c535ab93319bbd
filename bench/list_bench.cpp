// The fuelling list over a large database: the time to the first screen of rows, the time to
// the last row, the time until the record counter shows the count, and the peak memory of the
// process, in three cases:
//   year   one year of the ten in the date range (about 100,000 rows)
//   all    no date range: every row
//   sort   every row, then a header click sorting by Fahrzeug, a column without an index
//
//   list_bench [--fuellings N] [database]   (default: 1,000,000 fuellings, the generated
//                                            database of that size)
//   QUORVEL_LIST_CASES="year all sort"       the cases to run (default: all three)
//
// Beside the times, the processor time of the process until the first screen: on a machine
// busy with other work it is the steadier figure to compare sizes by.
//
// A missing database is generated first (N fuellings over ten years, in a child process so
// that its memory does not count). Each case runs in a process of its own, so that its peak
// memory is its own. The targets hold at 1,000,000 fuellings; bench/scale.sh compares sizes.
#include "bench_fuellings.h"
#include "platform/RegionalSettings.h"
#include "shell/shell_state.h"
#include "transactions/frmTankDaten.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace BenchData;

namespace {

enum class Case { Year, All, Sort };

struct Target {
    double firstScreen;   // seconds
    double peakMb;        // 0: none
};

const char* keyOf(Case c)
{
    return c == Case::Year ? "year" : c == Case::All ? "all" : "sort";
}

const char* nameOf(Case c)
{
    return c == Case::Year ? "one year" : c == Case::All ? "all rows" : "sorted by Fahrzeug";
}

Target targetOf(Case c)
{
    return c == Case::Year ? Target{0.05, 0} : c == Case::All ? Target{0.1, 100} : Target{0.5, 0};
}

// Notes when the grid has finished painting rows: the paint is delivered from here, so that
// the time taken is the end of the paint, not its start.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(frmTankDaten& list) : list_(list) { list.grdDaten->viewport()->installEventFilter(this); }
    void restart(QElapsedTimer& clock)
    {
        clock_ = &clock;
        paintedAt_ = -1;
    }
    // Turns the event loop until rows have been painted; the seconds until then.
    double untilPainted()
    {
        while (paintedAt_ < 0)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return paintedAt_;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || delivering_ || !clock_ || paintedAt_ >= 0)
            return false;
        delivering_ = true;
        QCoreApplication::sendEvent(watched, event);
        delivering_ = false;
        if (list_.datDaten->rowCount() > 0)
            paintedAt_ = clock_->nsecsElapsed() / 1e9;
        return true;
    }

private:
    frmTankDaten& list_;
    QElapsedTimer* clock_ = nullptr;
    double paintedAt_ = -1;
    bool delivering_ = false;
};

double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void paint(frmTankDaten& list)
{
    QApplication::processEvents();
    list.grdDaten->viewport()->repaint();
}

// Waits, turning the event loop, until the record counter shows the count.
double untilCounted(frmTankDaten& list, QElapsedTimer& clock)
{
    while (list.lblRecords->text() == QLatin1String("00000"))
        QApplication::processEvents();
    return clock.nsecsElapsed() / 1e9;
}

int column(frmTankDaten& list, const QString& caption)
{
    const auto& columns = list.datDaten->columns();
    for (int c = 0; c < int(columns.size()); ++c)
        if (columns[c].caption == caption)
            return c;
    return -1;
}

int runCase(Case which, const QString& path, int fuellings, int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    UseProgramRegionalSettings();
    Shell::IniFilePath = QDir::temp().filePath(QStringLiteral("quorvel_bench_%1.ini").arg(getpid()));
    QFile::remove(Shell::IniFilePath);
    Shell::MainDatabase = jet::Database::open(path);

    // The main window is on the screen before any list opens, so the fonts are loaded then:
    // the list's first screen is not charged with that.
    {
        QLabel shown(QStringLiteral("Quorvel 3 Tankdaten 0123456789,.:- ÄÖÜäöüß"));
        shown.grab();
    }

    QElapsedTimer clock;
    clock.start();
    double cpuStart = processSeconds();
    frmTankDaten list;
    PaintWatch watch(list);
    watch.restart(clock);
    if (which == Case::Year) {
        // one year in the middle of the ten
        list.txtVon->setText(FormatDateText(FirstDay() + 4 * 365));
        list.txtBis->setText(FormatDateText(FirstDay() + 5 * 365 - 1));
    } else {
        list.txtVon->clear();
        list.txtBis->clear();
    }
    list.CreateSQLFromDate();
    list.resize(1200, 800);
    list.show();
    list.CreateWindowContent();
    double firstScreen = watch.untilPainted();
    double firstScreenCpu = processSeconds() - cpuStart;
    double counted = untilCounted(list, clock);

    if (which == Case::Sort) {
        const int fahrzeug = column(list, QStringLiteral("Fahrzeug"));
        if (fahrzeug < 0) {
            std::fprintf(stderr, "no column Fahrzeug\n");
            return 2;
        }
        // what a header click runs
        clock.restart();
        watch.restart(clock);
        cpuStart = processSeconds();
        list.SortGrid(fahrzeug);
        firstScreen = watch.untilPainted();
        firstScreenCpu = processSeconds() - cpuStart;
        const int rows = list.datDaten->recordCount();
        counted = clock.nsecsElapsed() / 1e9;
        const QString first = list.datDaten->data(list.datDaten->index(0, fahrzeug), Qt::DisplayRole).toString();
        const QString last = list.datDaten->data(list.datDaten->index(rows - 1, fahrzeug), Qt::DisplayRole).toString();
        std::printf("  rows sorted:           %d, Fahrzeug from \"%s\" to \"%s\"\n", rows, qPrintable(first),
                    qPrintable(last));
    }

    clock.restart();
    QTest::keyClick(list.grdDaten, Qt::Key_End);
    paint(list);
    const double lastRow = clock.nsecsElapsed() / 1e9;
    const int rows = list.datDaten->recordCount();
    const QString lastNr = list.datDaten->data(list.datDaten->index(rows - 1, 0), Qt::DisplayRole).toString();

    const Target target = targetOf(which);
    const double peakMb = PeakKilobytes() / 1024.0;
    const bool met = firstScreen <= target.firstScreen && (target.peakMb == 0 || peakMb < target.peakMb);
    std::printf("%s:\n", nameOf(which));
    std::printf("  rows in the list:      %d (of %d), counter shows %s\n", rows, fuellings,
                qPrintable(list.lblRecords->text()));
    std::printf("  first screen of rows:  %.3f s (processor %.3f s)\n", firstScreen, firstScreenCpu);
    std::printf("  count known after:     %.3f s\n", counted);
    std::printf("  scroll to the last row: %.3f s, row %d shows Nr %s\n", lastRow, rows, qPrintable(lastNr));
    std::printf("  peak memory:           %.1f MB\n", peakMb);
    if (target.peakMb > 0)
        std::printf("  target: first screen within %.2f s, under %.0f MB: %s\n", target.firstScreen, target.peakMb,
                    met ? "met" : "not met");
    else
        std::printf("  target: first screen within %.2f s: %s\n", target.firstScreen, met ? "met" : "not met");
    const std::string key = std::string("list.") + keyOf(which);
    Figure(key + ".first_screen", firstScreen, "s");
    Figure(key + ".first_screen_cpu", firstScreenCpu, "s");
    Figure(key + ".counted", counted, "s");
    Figure(key + ".last_row", lastRow, "s");
    Figure(key + ".peak", peakMb, "MB");
    std::fflush(stdout);
    list.close();
    Shell::MainDatabase.Close();
    QFile::remove(Shell::IniFilePath);
    return met ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    const int fuellings = TakeFuellings(argc, argv);
    const QString path = DatabaseArgument(argc, argv, fuellings);
    if (!EnsureGenerated(path, fuellings))
        return 2;
    int failed = 0;
    const QString cases = qEnvironmentVariable("QUORVEL_LIST_CASES", QStringLiteral("year all sort"));
    for (const Case c : {Case::Year, Case::All, Case::Sort}) {
        if (!cases.split(QLatin1Char(' '), Qt::SkipEmptyParts).contains(QLatin1String(keyOf(c))))
            continue;
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0)
            _exit(runCase(c, path, fuellings, argc, argv));
        int status = 0;
        waitpid(child, &status, 0);
        failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return failed == 0 ? 0 : 1;
}
