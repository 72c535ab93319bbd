// The invoice run over a large database: 1,000,000 fuellings of the last 30 days over 2,000
// addresses, each with one vehicle assigned, so that the default period holds every one.
// Times the opening of the run window until the first address's fuellings are in the grid,
// and the move to the next address until its fuellings are shown; best of three, warm cache.
//
//   invoice_bench [database]   (default: quorvel_invoice_bench.mdb in the temporary folder,
//                               generated when missing or made on another day)
//
// Targets: opening within 0.5 s, the next address within 50 ms.
#include "bench_sqlite.h"
#include "invoices/frmRechnung.h"
#include "invoices/invoice_grid.h"
#include "platform/JetDatabase.h"
#include "platform/RegionalSettings.h"
#include "shell/conversions.h"
#include "shell/ini_access.h"
#include "shell/schema.h"
#include "shell/shell_state.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QTableView>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

// Fills a database with evenly spread fuellings when none fits today, then drives the invoice
// window against it and prints the shortest times. EnsureGenerated keeps a usable file or has a
// child process make one through Generate. Generate and Current both take the start of the period
// from FirstDay, which is how a file from another day is noticed. After that main creates the
// application, points the Shell globals at an empty settings file and the database, and times
// three windows one after the other.
constexpr int kFuellings = 1'000'000;
constexpr int kAddresses = 2'000;
constexpr int kDays = 30;

double FirstDay()
{
    return DaySerialFromDate(QDate::currentDate()) - kDays;
}

void Generate(const QString& path)
{
    jet::Database db = CreateNewDatabase(path);
    UpgradeDatabaseSchema(db);
    sqlite3* h = db.handle();
    // One transaction spans all the inserts, as SQLite would otherwise commit each of the million
    // rows by itself. A run broken off before COMMIT leaves no fuellings behind, so the count in
    // Current rejects that file.
    Check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(h, "INSERT INTO Personal (Nr, Anrede, Vorname, Name, Strasse, PLZ, Ort, Sperre) "
                                "VALUES (?, 'Herr', 'Max', ?, 'Hauptstraße 1', '80331', 'München', 0)",
                             -1, &st, nullptr),
          h);
    for (int a = 1; a <= kAddresses; ++a) {
        sqlite3_bind_int(st, 1, a);
        // Padded to five digits, so that sorting by name gives the same order as sorting by
        // number: "Kunde 00002" comes before "Kunde 00010".
        const QByteArray name = QStringLiteral("Kunde %1").arg(a, 5, 10, QLatin1Char('0')).toUtf8();
        sqlite3_bind_text(st, 2, name.constData(), -1, SQLITE_TRANSIENT);
        Check(sqlite3_step(st), h);
        // A statement that has been stepped refuses new bindings until it is reset.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Check(sqlite3_prepare_v2(h, "INSERT INTO Fuhrpark (Nr, Kennzeichen, \"#PPtr\") VALUES (?, ?, ?)", -1, &st, nullptr), h);
    for (int a = 1; a <= kAddresses; ++a) {
        sqlite3_bind_int(st, 1, a);
        const QByteArray plate = QStringLiteral("M-Q %1").arg(a).toLatin1();
        sqlite3_bind_text(st, 2, plate.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 3, a);
        Check(sqlite3_step(st), h);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Check(sqlite3_prepare_v2(h,
                             "INSERT INTO Tankdaten (Datum, Station, Status, Sorte, Menge, \"KM-Stand\", PPtr, FPtr, "
                             "Personal, Fahrzeug, Preis, Verbrauch, Schnitt, KM, Rabatt, \"Preis/L\") "
                             "VALUES (?, 'Nord', 'System NO', ?, ?, ?, ?, ?, 'Muster Max', ?, ?, 7.5, 1.2, ?, 0, 1.459)",
                             -1, &st, nullptr),
          h);
    for (int i = 0; i < kFuellings; ++i) {
        // Deals the fuellings out in turn: i = 0 goes to vehicle 1, i = 1999 to vehicle 2000, i =
        // 2000 to vehicle 1 again. Each address ends up with 500.
        const int vehicle = i % kAddresses + 1;
        const int menge = 2000 + (i * 37) % 6000;
        // Steps of 0.00003 days, about 2.6 seconds, from the start of FirstDay; the last row still
        // falls before today.
        sqlite3_bind_double(st, 1, FirstDay() + double(i) * kDays / kFuellings);
        // As 2,000 is divisible by 5, a vehicle keeps one grade throughout: vehicle 1 gets Super
        // each time, vehicles 2 to 5 Diesel.
        sqlite3_bind_text(st, 2, i % 5 ? "Diesel" : "Super", -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 3, menge);
        // The reading grows by 400 with each round over the vehicles, matching the 400 bound as KM
        // below: i = 4000 gives 10800.
        sqlite3_bind_int64(st, 4, 10000 + i / kAddresses * 400);
        sqlite3_bind_int(st, 5, vehicle);
        sqlite3_bind_int(st, 6, vehicle);
        const QByteArray plate = QStringLiteral("M-Q %1").arg(vehicle).toLatin1();
        sqlite3_bind_text(st, 7, plate.constData(), -1, SQLITE_TRANSIENT);
        // Rounded to whole hundredths before the division: a menge of 2000 gives 2918 and so a
        // price of 29.18.
        sqlite3_bind_double(st, 8, std::round(menge * 1.459) / 100.0);
        sqlite3_bind_int(st, 9, 400);
        Check(sqlite3_step(st), h);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    db.Close();
}

// A database of another day has its fuellings outside the default period: made again.
bool Current(const QString& path)
{
    try {
        jet::Database db = jet::Database::open(path);
        const double first = db.scalar(QStringLiteral("SELECT MIN(Datum) FROM Tankdaten")).toDouble();
        const int count = db.scalar(QStringLiteral("SELECT COUNT(*) FROM Tankdaten")).toInt();
        db.Close();
        // The floor drops the time of day from the earliest date. The count also turns away a
        // database made with another number of fuellings.
        return std::floor(first) == FirstDay() && count == kFuellings;
    } catch (const jet::Error&) {
        return false;
    }
}

bool EnsureGenerated(const QString& path)
{
    // A stale file is removed here, so a file found by the next test is one that Current has
    // accepted.
    if (QFile::exists(path) && !Current(path))
        RemoveDatabase(path);
    if (QFile::exists(path))
        return true;
    std::printf("generating %d fuellings over %d addresses into %s ...\n", kFuellings, kAddresses, qPrintable(path));
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        Generate(path);
        // _exit ends the child without running the exit handlers and output buffers it inherited
        // from the parent.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal counts as failed too, and main then returns 2.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const char* Verdict(bool met)
{
    return met ? "met" : "not met";
}

} // namespace

int main(int argc, char* argv[])
{
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::temp().filePath("quorvel_invoice_bench.mdb");
    if (!EnsureGenerated(path))
        return 2;

    // Qt picks its platform while QApplication is constructed, so the variable must be set before.
    // A platform chosen by the caller is kept.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    UseProgramRegionalSettings();
    Shell::IniFilePath = QDir::temp().filePath("quorvel_invoice_bench.ini");
    // Settings left by an earlier run would otherwise carry over into this one.
    QFile::remove(Shell::IniFilePath);
    Shell::MainDatabase = jet::Database::open(path);

    double open = 1e9;
    double next = 1e9;
    int addresses = 0, fuellings = 0, nextFuellings = 0;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer clock;
        clock.start();
        auto window = std::make_unique<frmRechnung>();
        window->resize(1200, 800);
        window->CreateWindowContent();
        window->show();
        // Painting waits in the event queue after show(), so the queue is emptied before the clock
        // is read.
        QApplication::processEvents();
        open = std::min(open, clock.nsecsElapsed() / 1e9);
        addresses = window->addresses()->rowCount();
        fuellings = window->fuellings()->recordCount();

        // Starts at row 1, since the opening has already been timed with the first address. A
        // short list ends the loop early.
        for (int row = 1; row <= 5 && row < addresses; ++row) {
            clock.restart();
            window->grdPersonal->setCurrentIndex(window->addresses()->index(row, 1));
            QApplication::processEvents();
            // The minimum runs over up to five moves in each of three windows, so up to 15
            // samples, while the opening has three.
            next = std::min(next, clock.nsecsElapsed() / 1e9);
            nextFuellings = window->fuellings()->recordCount();
        }
        window->close();
    }

    std::printf("addresses listed:        %d, fuellings of the first %d, of the next %d\n", addresses, fuellings,
                nextFuellings);
    std::printf("opening:                 %.3f s (best of three; target 0.5 s: %s)\n", open, Verdict(open <= 0.5));
    std::printf("next address:            %.1f ms (best; target 50 ms: %s)\n", next * 1000, Verdict(next <= 0.05));
    Shell::MainDatabase.Close();
    return 0;
}
