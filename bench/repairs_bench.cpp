// The repairs of booked data over a large database: the fill of vehicle fields into the
// fuellings beside the bare SQLite UPDATE that joins the two tables, and the date correction.
//
//   repairs_bench [folder]   (default: the temporary folder)
//
// The database holds 1,000,000 fuellings of 400 vehicles, 10,000 of them dated before 2000,
// and two vehicle fields that Tankdaten shares (one of them a user column with a blank). Each
// run starts from a fresh copy; the copy is not timed. Prints seconds and the ratio of the
// fill to the bare UPDATE (the aim: within 1.5).
#include "bench_sqlite.h"
#include "maintenance/database_repairs.h"
#include "platform/JetDatabase.h"
#include "platform/RegionalSettings.h"
#include "shell/conversions.h"
#include "shell/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <sqlite3.h>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

constexpr int kFuellings = 1'000'000;
constexpr int kOld = 10'000;
constexpr int kVehicles = 400;
constexpr int kDays = 3650;

void Generate(const QString& path)
{
    jet::Database db = CreateNewDatabase(path);
    for (const char* table : {"Tankdaten", "Fuhrpark"}) {
        db.AppendField(QString::fromLatin1(table), {QStringLiteral("Abteilung Ost"), jet::FieldType::Text, 30});
        db.AppendField(QString::fromLatin1(table), {QStringLiteral("Kostenstelle"), jet::FieldType::Text, 30});
    }
    sqlite3* h = db.handle();
    db.BeginTrans();
    sqlite3_stmt* vehicle = nullptr;
    Check(sqlite3_prepare_v2(h,
                             "INSERT INTO Fuhrpark (Nr, Kennzeichen, \"Abteilung Ost\", Kostenstelle) VALUES (?, ?, ?, ?)",
                             -1, &vehicle, nullptr),
          h);
    for (int v = 1; v <= kVehicles; ++v) {
        sqlite3_bind_int(vehicle, 1, v);
        const QByteArray plate = QStringLiteral("M-Q %1").arg(v).toLatin1();
        sqlite3_bind_text(vehicle, 2, plate.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(vehicle, 3, v % 2 ? "Nord" : "Sued", -1, SQLITE_STATIC);
        const QByteArray cost = QStringLiteral("K%1").arg(v % 37).toLatin1();
        sqlite3_bind_text(vehicle, 4, cost.constData(), -1, SQLITE_TRANSIENT);
        Check(sqlite3_step(vehicle), h);
        sqlite3_reset(vehicle);
    }
    sqlite3_finalize(vehicle);

    sqlite3_stmt* insert = nullptr;
    Check(sqlite3_prepare_v2(h,
                             "INSERT INTO Tankdaten (Datum, Station, Status, Sorte, Menge, \"KM-Stand\", FPtr, "
                             "Fahrzeug, KM) VALUES (?, 'Nord', 'System NO', 'Diesel', ?, ?, ?, 'M-Q 1', ?)",
                             -1, &insert, nullptr),
          h);
    const double first = DateSerial(2012, 1, 1);
    const double old = DateSerial(1999, 12, 1);
    for (int i = 0; i < kFuellings; ++i) {
        // every hundredth fuelling from a station whose clock was not set
        const bool wrong = i % (kFuellings / kOld) == 50;
        const double date = wrong ? old + double(i) / kFuellings : first + double(i) * kDays / kFuellings;
        sqlite3_bind_double(insert, 1, date);
        sqlite3_bind_int(insert, 2, 2000 + (i * 37) % 6000);
        sqlite3_bind_int(insert, 3, 10000 + i);
        sqlite3_bind_int(insert, 4, i % kVehicles + 1);
        sqlite3_bind_int(insert, 5, 300 + (i * 13) % 400);
        Check(sqlite3_step(insert), h);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    db.CommitTrans();
    db.Close();
}


void BareFill(const QString& work)
{
    sqlite3* h = nullptr;
    Check(sqlite3_open(QFile::encodeName(work).constData(), &h), h);
    Check(sqlite3_exec(h,
                       "UPDATE Tankdaten SET \"Abteilung Ost\" = F.\"Abteilung Ost\", Kostenstelle = F.Kostenstelle "
                       "FROM Fuhrpark AS F WHERE F.Nr = Tankdaten.FPtr",
                       nullptr, nullptr, nullptr),
          h);
    sqlite3_close(h);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    UseProgramRegionalSettings();
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath());
    const QString source = folder.filePath("repairs_bench.mdb");
    const QString work = folder.filePath("repairs_bench_work.mdb");
    if (!QFile::exists(source)) {
        std::printf("generating %d fuellings ...\n", kFuellings);
        Generate(source);
    }

    const double ourFill = Timed(source, work, [&] {
        jet::Database db = jet::Database::open(work);
        const FillResult r = FillFuellingsFromFleet(db);
        if (!r.error.isEmpty() || r.nothingToFill) {
            std::fprintf(stderr, "fill failed: %s\n", qPrintable(r.error));
            std::exit(2);
        }
        db.Close();
    });
    const double bareFill = Timed(source, work, [&] { BareFill(work); });

    const double dates = Timed(source, work, [&] {
        jet::Database db = jet::Database::open(work);
        const DateCorrection r = AdjustFuellingDates(db);
        if (!r.error.isEmpty() || r.changed != kOld) {
            std::fprintf(stderr, "date correction failed (%d rows): %s\n", r.changed, qPrintable(r.error));
            std::exit(2);
        }
        db.Close();
    });
    RemoveDatabase(work);

    std::printf("fill     program %7.2f s   bare SQLite UPDATE ... FROM %7.2f s   ratio %.2f\n", ourFill, bareFill,
                ourFill / bareFill);
    std::printf("dates    program %7.2f s   (%d of %d fuellings corrected)\n", dates, kOld, kFuellings);
    return 0;
}
