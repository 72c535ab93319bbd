// The print preview of a large fuelling list: the time to build the document and the peak
// memory of the process.
//
//   print_bench [fuellings] [dialog|engine|report]   (default 100,000, dialog)
//
// The fuellings are generated into a scratch database in the temporary folder. "dialog" runs
// the clerk's road: the fuelling list over the whole table, its print dialog with eight
// columns ticked, "&Druck", and the preview's "Weiter" in landscape on a PDF printer; the
// time runs from the dialog's "&Druck" to the last page built (target 3 s, under 300 MB).
// "engine" hands the same columns to the preview directly, as a reference. "report" prints the
// fuel report over every fuelling, grouped by vehicle and sub-grouped by grade, through the
// report's print dialog (target 5 s, under 500 MB).
#include "bench_sqlite.h"
#include "platform/JetDatabase.h"
#include "printing/frmPDVorschau.h"
#include "printing/frmTDruck.h"
#include "reports/frmBDruck.h"
#include "reports/frmBericht.h"
#include "reports/report_model.h"
#include "shell/ini_access.h"
#include "printing/printing_state.h"
#include "shell/conversions.h"
#include "shell/schema.h"
#include "shell/shell_state.h"
#include "transactions/frmTankDaten.h"
#include "support/FakePrinters.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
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

void SetHandOver()
{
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
}

// "Weiter" in landscape in the preview; the number of pages built.
int BuildInPreview(frmPDVorschau& preview)
{
    preview.optOrientation[1]->click();
    preview.btnOK_Click();
    const int pages = preview.document().PageCount();
    return pages;
}

} // namespace

int main(int argc, char* argv[])
{
    const int count = argc > 1 ? std::atoi(argv[1]) : 100'000;
    const QByteArray road = argc > 2 ? QByteArray(argv[2]) : QByteArray("dialog");
    const bool engineOnly = road == "engine";
    const bool reportRoad = road == "report";
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString path = QDir::temp().filePath("quorvel_print_bench.mdb");
    QFile::remove(path);
    Generate(path, count);
    Shell::IniFilePath = QDir::temp().filePath(QStringLiteral("quorvel_print_bench.ini"));
    QFile::remove(Shell::IniFilePath);
    Shell::MainDatabase = jet::Database::open(path);
    auto printers = FakePrinters::install({{"PDF", true, QDir::temp().filePath("quorvel_print_bench.pdf")}}, "PDF");

    long before = 0;
    double seconds = 0;
    int pages = 0;
    int rows = 0;
    QElapsedTimer clock;
    QTimer drive;
    drive.setInterval(0);
    QObject::connect(&drive, &QTimer::timeout, [&] {
        auto* preview = qobject_cast<frmPDVorschau*>(QApplication::activeModalWidget());
        if (!preview)
            return;
        drive.stop();
        pages = BuildInPreview(*preview);
        seconds = clock.nsecsElapsed() / 1e9;
        preview->close();
    });
    if (reportRoad) {
        WriteIniValue("Quorvel", "BLayoutOrder", "Fahrzeug");
        WriteIniValue("Quorvel", "BSubLayoutOrder", "Sorte");
        frmBericht report;
        report.show();
        report.CreateWindowContent();
        report.txtVon->setText(FormatDateText(DateSerial(2024, 1, 1)));
        report.txtBis->setText(FormatDateText(DateSerial(2024, 1, 1) + count / 300.0 + 1));
        report.CreateSQLFromDate();
        report.LadeTabelle(true);
        QCoreApplication::processEvents();   // what the loads left to run when idle
        rows = report.model()->dataRowCount();
        frmBDruck dialog(report, &report);
        dialog.chkGUmbruch->setChecked(false);
        drive.start();
        before = PeakKilobytes();
        clock.start();
        dialog.btnDruck->click();
        report.hide();
    } else if (engineOnly) {
        jet::Recordset all = Shell::MainDatabase.OpenRecordset(QStringLiteral("SELECT Tankdaten.* FROM Tankdaten ORDER BY Datum"));
        SetHandOver();
        before = PeakKilobytes();
        clock.start();
        frmPDVorschau preview;
        preview.rs = &all;
        preview.Mode = QStringLiteral("T");
        preview.Form_Activate();
        pages = BuildInPreview(preview);
        seconds = clock.nsecsElapsed() / 1e9;
        rows = all.RecordCount();
        all.Close();
    } else {
        frmTankDaten list;
        list.txtVon->clear();
        list.txtBis->clear();
        list.CreateSQLFromDate();
        list.show();
        list.CreateWindowContent();
        rows = list.datDaten->recordset().RecordCount();
        frmTDruck dialog(list, &list);
        dialog.FelderErzeugen();
        const QStringList wanted{"Datum", "Station", "Sorte", "Menge", "KM-Stand", "Fahrzeug", "Preis", "Schnitt"};
        for (int k = 1; k <= dialog.FieldCount; ++k)
            dialog.chkFeld[k]->setChecked(wanted.contains(dialog.chkFeld[k]->text()));
        drive.start();
        before = PeakKilobytes();
        clock.start();
        dialog.btnDruck_Click();
        list.close();
    }
    const double peakMb = PeakKilobytes() / 1024.0;
    const double targetSeconds = reportRoad ? 5.0 : 3.0;
    const double targetMb = reportRoad ? 500 : 300;
    const bool met = seconds <= targetSeconds && peakMb < targetMb;
    std::printf("road:                    %s\n", engineOnly   ? "the preview alone"
                                                 : reportRoad ? "fuel report by vehicle and grade, its print dialog, preview"
                                                              : "fuelling list, print dialog, preview");
    std::printf("fuellings in the list:   %d of %d\n", rows, count);
    std::printf("pages built:             %d\n", pages);
    std::printf("built in:                %.3f s\n", seconds);
    std::printf("peak memory:             %.1f MB (%.1f MB before the build)\n", peakMb, before / 1024.0);
    if (!engineOnly)
        std::printf("target: within %.0f s and under %.0f MB: %s\n", targetSeconds, targetMb, met ? "met" : "not met");
    Shell::MainDatabase.Close();
    QFile::remove(path);
    QFile::remove(Shell::IniFilePath);
    return engineOnly || met ? 0 : 1;
}
