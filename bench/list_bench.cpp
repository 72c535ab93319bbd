// The fuelling list over a large database: the time to the first screen of rows, the time to
// the last row, and the peak memory of the process.
//
//   list_bench [database]   (default: quorvel_bench.mdb in the temporary folder)
//
// A missing database is generated first (1,000,000 fuellings over ten years, in a child
// process so that its memory does not count); the list then opens one year of it, about
// 100,000 rows.
#include "bench_fuellings.h"
#include "shell/shell_state.h"
#include "transactions/frmTankDaten.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocale>
#include <QTableView>
#include <QTest>

using namespace BenchData;

int main(int argc, char* argv[])
{
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::temp().filePath("quorvel_bench.mdb");
    if (!EnsureGenerated(path))
        return 2;

    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Shell::IniFilePath = QDir::temp().filePath("quorvel_bench.ini");
    QFile::remove(Shell::IniFilePath);
    Shell::MainDatabase = jet::Database::open(path);

    QElapsedTimer clock;
    clock.start();
    frmTankDaten list;
    // one year in the middle of the ten
    list.txtVon->setText(FormatDateText(FirstDay() + 4 * 365));
    list.txtBis->setText(FormatDateText(FirstDay() + 5 * 365 - 1));
    list.CreateSQLFromDate();
    list.resize(1200, 800);
    list.show();
    list.CreateWindowContent();
    QApplication::processEvents();
    list.grdDaten->viewport()->repaint();
    const double firstScreen = clock.nsecsElapsed() / 1e9;
    const int rows = list.datDaten->recordCount();

    clock.restart();
    QTest::keyClick(list.grdDaten, Qt::Key_End);
    QApplication::processEvents();
    list.grdDaten->viewport()->repaint();
    const double lastRow = clock.nsecsElapsed() / 1e9;
    const QString lastNr = list.datDaten->data(list.datDaten->index(rows - 1, 0), Qt::DisplayRole).toString();

    std::printf("rows in the list:        %d (of %d)\n", rows, kFuellings);
    std::printf("first screen of rows:    %.3f s (target 0.3 s)\n", firstScreen);
    std::printf("scroll to the last row:  %.3f s (target 1 s), row %d shows Nr %s\n", lastRow, rows,
                qPrintable(lastNr));
    std::printf("peak memory:             %.1f MB (target 300 MB)\n", PeakKilobytes() / 1024.0);
    list.close();
    Shell::MainDatabase.Close();
    return 0;
}
