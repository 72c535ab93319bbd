// The fuel report over a large database: every fuelling in range, grouped by vehicle and
// sub-grouped by grade, all fields shown; beside it bare SQLite stepping the same query over
// the same file and adding the same sums per group in a plain loop. Best of three runs each,
// with a warm cache; then the "Nur Summen" switch both ways, and the peak memory.
//
//   report_bench [database]   (default: quorvel_bench.mdb in the temporary folder, shared
//                              with list_bench and generated when missing)
//
// Targets: the report within 1.5 times the bare loop, under 500 MB, "Nur Summen" within 1 s.
#include "bench_fuellings.h"
#include "reports/frmBericht.h"
#include "reports/report_model.h"
#include "shell/ini_access.h"
#include "shell/shell_state.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <algorithm>
#include <ctime>

using namespace BenchData;

namespace {

struct Sums {
    qint64 menge = 0;
    qint64 preis = 0;
    qint64 km = 0;
    double verbrauch = 0;
    int verbrauchCount = 0;
    void clear() { *this = Sums(); }
};

// The same query stepped by SQLite alone, with the group and sub-group sums of the report.
// Returns the number of sum rows, so that nothing is optimised away.
int BareLoop(sqlite3* h, const QString& sql)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    Check(sqlite3_prepare_v2(h, text.constData(), -1, &st, nullptr), h);
    int iMenge = -1, iPreis = -1, iKm = -1, iVerbrauch = -1, iFahrzeug = -1, iSorte = -1;
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(st, i));
        if (name == "Menge") iMenge = i;
        else if (name == "Preis") iPreis = i;
        else if (name == "KM") iKm = i;
        else if (name == "Verbrauch") iVerbrauch = i;
        else if (name == "Fahrzeug") iFahrzeug = i;
        else if (name == "Sorte") iSorte = i;
    }
    std::string group, sub;
    Sums g, s;
    int sumRows = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const char* vehicle = reinterpret_cast<const char*>(sqlite3_column_text(st, iFahrzeug));
        const char* grade = reinterpret_cast<const char*>(sqlite3_column_text(st, iSorte));
        bool groupChange = false;
        if (vehicle) {
            if (group.empty())
                group = vehicle;
            else if (group != vehicle)
                groupChange = true;
        }
        if (grade) {
            if (sub.empty()) {
                sub = grade;
            } else if (sub != grade || groupChange) {
                s.clear();
                sub = grade;
                ++sumRows;
            }
        }
        if (groupChange) {
            g.clear();
            group = vehicle;
            ++sumRows;
        }
        const qint64 menge = sqlite3_column_int64(st, iMenge);
        const qint64 preis = std::llround(sqlite3_column_double(st, iPreis) * 10000.0);
        const qint64 km = sqlite3_column_int64(st, iKm);
        const double verbrauch = sqlite3_column_double(st, iVerbrauch);
        for (Sums* sums : {&g, &s}) {
            sums->menge += menge;
            sums->preis += preis;
            sums->km += km;
            sums->verbrauch += verbrauch;
            sums->verbrauchCount += verbrauch != 0;
        }
    }
    Check(rc, h);
    sqlite3_finalize(st);
    return sumRows + 2;
}

const char* Verdict(bool met)
{
    return met ? "met" : "not met";
}

} // namespace

int main(int argc, char* argv[])
{
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::temp().filePath("quorvel_bench.mdb");
    if (!EnsureGenerated(path))
        return 2;

    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Shell::IniFilePath = QDir::temp().filePath("quorvel_report_bench.ini");
    QFile::remove(Shell::IniFilePath);
    WriteIniValue("Quorvel", "BLayoutOrder", "Fahrzeug");
    WriteIniValue("Quorvel", "BSubLayoutOrder", "Sorte");
    Shell::MainDatabase = jet::Database::open(path);

    frmBericht report;
    report.resize(1200, 800);
    report.show();
    report.CreateWindowContent();
    // every fuelling in range
    report.txtVon->setText(FormatDateText(FirstDay()));
    report.txtBis->setText(FormatDateText(FirstDay() + kDays + 1));
    report.CreateSQLFromDate();
    const QString sql = report.BuildSQL();

    int sumRows = 0;
    const Timing bare = BestOfThree([&] { sumRows = BareLoop(Shell::MainDatabase.handle(), sql); });
    const Timing loaded = BestOfThree([&] {
        report.LadeTabelle(true);
        QApplication::processEvents();
    });
    const int rows = report.model()->rowCount();

    QElapsedTimer clock;
    clock.start();
    report.chkSummen->setChecked(true);
    report.chkSummen_Click();
    QApplication::processEvents();
    const double sumsOn = clock.nsecsElapsed() / 1e9;
    clock.restart();
    report.chkSummen->setChecked(false);
    report.chkSummen_Click();
    QApplication::processEvents();
    const double sumsOff = clock.nsecsElapsed() / 1e9;

    std::printf("query:                   %s\n", qPrintable(sql));
    std::printf("fuellings in the report: %s (grid rows %d, sum rows of the bare loop %d)\n",
                qPrintable(report.lblRecords->text()), rows, sumRows);
    const double peakMb = PeakKilobytes() / 1024.0;
    std::printf("bare SQLite loop:        %.3f s, processor %.3f s (best of three)\n", bare.wall, bare.cpu);
    std::printf("report load:             %.3f s, processor %.3f s (best of three)\n", loaded.wall, loaded.cpu);
    std::printf("ratio:                   %.2f, processor %.2f (target 1.5: %s)\n", loaded.wall / bare.wall,
                loaded.cpu / bare.cpu, Verdict(loaded.cpu / bare.cpu <= 1.5));
    std::printf("\"Nur Summen\" on / off:   %.3f s / %.3f s (target 1 s: %s)\n", sumsOn, sumsOff,
                Verdict(std::max(sumsOn, sumsOff) <= 1.0));
    std::printf("peak memory:             %.1f MB (target 500 MB: %s)\n", peakMb, Verdict(peakMb < 500));
    report.hide();
    Shell::MainDatabase.Close();
    return 0;
}
