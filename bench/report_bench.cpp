// The fuel report over a large database: every fuelling in range, grouped by vehicle and
// sub-grouped by grade, all fields shown; beside it bare SQLite stepping the same query over
// the same file, reading every column the report reads into plain per-column arrays (texts
// kept once each, as the report keeps them) and adding the same sums per group in a plain
// loop. The two run in turns over several rounds with a warm cache; then the "Nur Summen"
// switch both ways, and the peak memory.
//
//   report_bench [--fuellings N] [database]   (default: 1,000,000 fuellings, the generated
//                                              database of that size, shared with list_bench)
//
// Targets: the report within 1.3 times the bare loop (median ratio), under 500 MB at
// 1,000,000 fuellings, "Nur Summen" within 1 s.
#include "bench_fuellings.h"
#include "platform/RegionalSettings.h"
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
#include <algorithm>
#include <cstring>
#include <deque>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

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

// What the bare loop keeps of the rows: per column a value and a type for each row, texts as
// the index of their one copy; in blocks, as the report keeps them, so that growing never
// copies what is kept.
struct BareRows {
    std::vector<std::deque<qint64>> values;
    std::vector<std::deque<unsigned char>> types;
    std::unordered_map<std::string, qint64> textIndex;
    std::vector<std::string> texts;

    qint64 intern(const char* text, int bytes)
    {
        const auto [it, added] = textIndex.try_emplace(std::string(text, size_t(bytes)), qint64(texts.size()));
        if (added)
            texts.push_back(it->first);
        return it->second;
    }
};

// Reads every column of the current row by its type, as the report reads it.
void KeepRow(sqlite3_stmt* st, BareRows& rows, std::vector<std::string>& lastTexts, std::vector<qint64>& lastIndexes)
{
    const int n = sqlite3_column_count(st);
    for (int c = 0; c < n; ++c) {
        const int type = sqlite3_column_type(st, c);
        qint64 value = 0;
        if (type == SQLITE_INTEGER) {
            value = sqlite3_column_int64(st, c);
        } else if (type == SQLITE_FLOAT) {
            const double d = sqlite3_column_double(st, c);
            std::memcpy(&value, &d, sizeof value);
        } else if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            const int bytes = sqlite3_column_bytes(st, c);
            std::string& last = lastTexts[size_t(c)];
            if (lastIndexes[size_t(c)] < 0 || last.size() != size_t(bytes) || std::memcmp(last.data(), text, size_t(bytes)) != 0) {
                lastIndexes[size_t(c)] = rows.intern(text, bytes);
                last.assign(text, size_t(bytes));
            }
            value = lastIndexes[size_t(c)];
        }
        rows.values[size_t(c)].push_back(value);
        rows.types[size_t(c)].push_back(static_cast<unsigned char>(type));
    }
}

// The same query stepped by SQLite alone, every column kept, with the group and sub-group sums
// of the report. Returns the number of sum rows, so that nothing is optimised away.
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
    BareRows kept;
    const size_t columns = size_t(sqlite3_column_count(st));
    kept.values.resize(columns);
    kept.types.resize(columns);
    std::vector<std::string> lastTexts(columns);
    std::vector<qint64> lastIndexes(columns, -1);
    std::string group, sub;
    Sums g, s;
    int sumRows = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        KeepRow(st, kept, lastTexts, lastIndexes);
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
    const int fuellings = TakeFuellings(argc, argv);
    const QString path = DatabaseArgument(argc, argv, fuellings);
    if (!EnsureGenerated(path, fuellings))
        return 2;

    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    UseProgramRegionalSettings();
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
    // one load first: the report's first load also lays out its columns and warms the cache
    report.LadeTabelle(true);
    QApplication::processEvents();
    // the report's own peak: the bare loop's arrays come later
    const double peakMb = PeakKilobytes() / 1024.0;
    const Interleaved timed = RunInterleaved(
        Rounds(),
        [&] {
            report.LadeTabelle(true);
            QApplication::processEvents();
        },
        [&] { sumRows = BareLoop(Shell::MainDatabase.handle(), sql); });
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
    ReportInterleaved("report load:", timed, 1.3);
    Figure("report.cpu_ratio", timed.cpuRatioMedian(), "x");
    std::printf("\"Nur Summen\" on / off:   %.3f s / %.3f s (target 1 s: %s)\n", sumsOn, sumsOff,
                Verdict(std::max(sumsOn, sumsOff) <= 1.0));
    std::printf("peak memory:             %.1f MB, %.1f MB per million fuellings (target 500 MB at a million: %s)\n",
                peakMb, peakMb * 1e6 / fuellings, Verdict(peakMb * 1e6 / fuellings < 500));
    Figure("report.load", timed.programMedian(), "s");
    Figure("report.bare", timed.bareMedian(), "s");
    Figure("report.ratio", timed.ratioMedian(), "x");
    Figure("report.sums_on", sumsOn, "s");
    Figure("report.sums_off", sumsOff, "s");
    Figure("report.peak", peakMb, "MB");
    report.hide();
    Shell::MainDatabase.Close();
    return 0;
}
