// The fuelling list over a large database: the time to the first screen of rows, the time to
// the last row, and the peak memory of the process.
//
//   list_bench [database]   (default: quorvel_bench.mdb in the temporary folder)
//
// A missing database is generated first (1,000,000 fuellings over ten years, in a child
// process so that its memory does not count); the list then opens one year of it, about
// 100,000 rows.
#include "bench_sqlite.h"
#include "platform/JetDatabase.h"
#include "shell/conversions.h"
#include "shell/schema.h"
#include "shell/shell_state.h"
#include "transactions/frmTankDaten.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QTableView>
#include <QTest>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>

namespace {

constexpr int kFuellings = 1'000'000;
constexpr int kDays = 3650;
constexpr int kVehicles = 400;
// The first day of the generated fuellings.
double FirstDay() { return DateSerial(2015, 1, 1); }

// Writes the fuellings straight through SQLite: one transaction, one prepared statement.
void Generate(const QString& path)
{
    jet::Database db = CreateNewDatabase(path);
    sqlite3* h = db.handle();
    Check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(h,
                             "INSERT INTO Tankdaten (Datum, Station, Status, Sorte, Menge, \"KM-Stand\", PPtr, FPtr, "
                             "Personal, Fahrzeug, Preis, Verbrauch, Schnitt, KM, Rabatt, \"Preis/L\") "
                             "VALUES (?, 'Nord', 'System NO', ?, ?, ?, ?, ?, 'Muster Max', ?, ?, ?, ?, ?, 0, 1.459)",
                             -1, &st, nullptr),
          h);
    std::vector<qint64> odometer(kVehicles, 10000);
    for (int i = 0; i < kFuellings; ++i) {
        const int vehicle = i % kVehicles + 1;
        const int menge = 2000 + (i * 37) % 6000;
        const int km = 300 + (i * 13) % 400;
        odometer[vehicle - 1] += km;
        const double consumption = menge * 0.01 / km * 100;
        sqlite3_bind_double(st, 1, FirstDay() + double(i) * kDays / kFuellings);
        sqlite3_bind_text(st, 2, i % 5 ? "Diesel" : "Super", -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 3, menge);
        sqlite3_bind_int64(st, 4, odometer[vehicle - 1]);
        sqlite3_bind_int(st, 5, i % 50 + 1);
        sqlite3_bind_int(st, 6, vehicle);
        const QByteArray plate = QStringLiteral("M-Q %1").arg(vehicle).toLatin1();
        sqlite3_bind_text(st, 7, plate.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 8, std::round(menge * 1.459) / 100.0);
        sqlite3_bind_double(st, 9, std::round(consumption * 100) / 100);
        sqlite3_bind_double(st, 10, std::round((consumption / 8 - 1) * 10000) / 100);
        sqlite3_bind_int(st, 11, km);
        Check(sqlite3_step(st), h);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    db.Close();
}

// A database left by an earlier generator whose fuellings do not start on the first day
// is made again.
bool GeneratedHere(const QString& path)
{
    try {
        jet::Database db = jet::Database::open(path);
        const QVariant first = db.scalar(QStringLiteral("SELECT MIN(Datum) FROM Tankdaten"));
        const bool ok = first.isValid() && std::floor(first.toDouble()) == FirstDay()
                        && db.scalar(QStringLiteral("SELECT COUNT(*) FROM Tankdaten")).toInt() == kFuellings;
        db.Close();
        return ok;
    } catch (const jet::Error&) {
        return false;
    }
}

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char* argv[])
{
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::temp().filePath("quorvel_bench.mdb");
    if (QFile::exists(path) && !GeneratedHere(path))
        QFile::remove(path);
    if (!QFile::exists(path)) {
        std::printf("generating %d fuellings into %s ...\n", kFuellings, qPrintable(path));
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            Generate(path);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return 2;
    }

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
