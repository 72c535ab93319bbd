// The print preview of a large fuelling list: the time to build the document and the peak
// memory of the process.
//
//   print_bench [fuellings]   (default 100,000)
//
// The fuellings are generated into a scratch database in the temporary folder; the preview
// then builds the landscape list of eight columns on a PDF printer, as "Weiter" does.
#include "bench_sqlite.h"
#include "platform/JetDatabase.h"
#include "printing/frmPDVorschau.h"
#include "printing/printing_state.h"
#include "shell/conversions.h"
#include "shell/schema.h"
#include "support/FakePrinters.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QRadioButton>
#include <sys/resource.h>
#include <cmath>
#include <cstdio>

namespace {

void Generate(const QString& path, int count)
{
    jet::Database db = CreateNewDatabase(path);
    sqlite3* h = db.handle();
    Check(sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr), h);
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(h,
                             "INSERT INTO Tankdaten (Datum, Station, Sorte, Menge, \"KM-Stand\", FPtr, Fahrzeug, "
                             "Preis, Schnitt) VALUES (?, 'Nord', ?, ?, ?, ?, ?, ?, ?)",
                             -1, &st, nullptr),
          h);
    const double first = DateSerial(2024, 1, 1);
    for (int i = 0; i < count; ++i) {
        const int vehicle = i % 400 + 1;
        const int menge = 2000 + (i * 37) % 6000;
        sqlite3_bind_double(st, 1, first + i / 300.0);
        sqlite3_bind_text(st, 2, i % 5 ? "Diesel" : "Super", -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 3, menge);
        sqlite3_bind_int(st, 4, 10000 + i);
        sqlite3_bind_int(st, 5, vehicle);
        const QByteArray plate = QStringLiteral("M-Q %1").arg(vehicle).toLatin1();
        sqlite3_bind_text(st, 6, plate.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 7, std::round(menge * 1.459) / 100.0);
        sqlite3_bind_double(st, 8, 5 + (i % 700) / 100.0);
        Check(sqlite3_step(st), h);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Check(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), h);
    db.Close();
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
    const int count = argc > 1 ? std::atoi(argv[1]) : 100'000;
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString path = QDir::temp().filePath("quorvel_print_bench.mdb");
    QFile::remove(path);
    Generate(path, count);
    jet::Database db = jet::Database::open(path);
    jet::Recordset rows = db.OpenRecordset(QStringLiteral("SELECT Tankdaten.* FROM Tankdaten ORDER BY Datum"));

    auto printers = FakePrinters::install({{"PDF", true, QDir::temp().filePath("quorvel_print_bench.pdf")}}, "PDF");
    using Printing::PrintSettings;
    PrintSettings.KopfL = {"Tankdaten vom %d", "Arial", 12, -1, 0, 0, 0};
    PrintSettings.KopfR = {"Seite %s", "Arial", 10, 0, 0, 0, 0};
    PrintSettings.FussL = {"Quorvel 3", "Arial", 8, 0, 0, 0, 0};
    PrintSettings.FussR = {"Seite %s", "Arial", 8, 0, 0, 0, 0};
    PrintSettings.Koerper = {"Arial", 10, 0, 0, 0, 0};
    PrintSettings.LineColor = 0;
    PrintSettings.LineWidth = 1;
    PrintSettings.MarginLeft = PrintSettings.MarginRight = PrintSettings.MarginTop = PrintSettings.MarginBottom = 1134;
    PrintSettings.Kopfschattierung = 0xC0C0C0;
    Printing::RowFieldNames = {"Datum", "Station", "Sorte", "Menge", "KM-Stand", "Fahrzeug", "Preis", "Schnitt", ""};
    Printing::PrintColumnWidths = {2000, 1500, 1200, 1100, 1200, 1300, 1100, 1100, 0};

    const long before = PeakKilobytes();
    QElapsedTimer clock;
    clock.start();
    frmPDVorschau preview;
    preview.rs = &rows;
    preview.Mode = QStringLiteral("T");
    preview.Form_Activate();
    preview.optOrientation[1]->click();
    preview.btnOK_Click();
    const double seconds = clock.nsecsElapsed() / 1e9;

    std::printf("fuellings in the list:   %d\n", count);
    std::printf("pages built:             %d\n", preview.document().PageCount());
    std::printf("preview built in:        %.3f s (target 10 s)\n", seconds);
    std::printf("peak memory:             %.1f MB (target 500 MB; %.1f MB before the build)\n",
                PeakKilobytes() / 1024.0, before / 1024.0);
    rows.Close();
    db.Close();
    QFile::remove(path);
    return 0;
}
