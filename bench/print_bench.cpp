// The print preview of a large fuelling list: the time until the first page is shown, the time
// to lay out the whole document, the peak memory of the process and, with "--pdf", the time to
// print every page to a PDF file ("Alles") after the layout.
//
//   print_bench [--fuellings N] [dialog|engine|report] [--pdf]   (default 100,000, dialog)
//
// The fuellings are the shared generated ones, one database per size (see bench_fuellings.h);
// the older form "print_bench N [road]" still works. "dialog" runs
// the clerk's road: the fuelling list over the whole table, its print dialog with eight
// columns ticked, "&Druck", and the preview's "Weiter" in landscape on a PDF printer; the
// time runs from the dialog's "&Druck" to the last page built (target 3 s, under 300 MB).
// "engine" hands the same columns to the preview directly, as a reference. "report" prints the
// fuel report over every fuelling, grouped by vehicle and sub-grouped by grade, through the
// report's print dialog (target 5 s, under 500 MB).
#include "bench_fuellings.h"
#include "platform/JetDatabase.h"
#include "platform/RegionalSettings.h"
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
#include "platform/PrintPreview.h"
#include "support/FakePrinters.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cstdio>

using namespace BenchData;

namespace {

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

// The time of the first paint of the preview's page area that shows a page.
class FirstPageShown : public QObject {
public:
    FirstPageShown(const QElapsedTimer& clock) : clock_(clock) {}
    double seconds = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && seconds < 0) {
            if (const auto* view = dynamic_cast<PrintPreview*>(watched); view && view->page() > 0)
                seconds = clock_.nsecsElapsed() / 1e9;
        }
        return false;
    }

private:
    const QElapsedTimer& clock_;
};

// "Weiter" in landscape in the preview; the number of pages built.
int BuildInPreview(frmPDVorschau& preview, FirstPageShown& shown)
{
    preview.VSPrinter->installEventFilter(&shown);
    preview.optOrientation[1]->click();
    preview.btnOK_Click();
    const int pages = preview.document().PageCount();
    return pages;
}

// Prints every page of the built document to the PDF printer, as "Alles" does; seconds. Tells
// first how much of it is the reading of the pages from their store.
double PrintAll(frmPDVorschau& preview)
{
    QElapsedTimer clock;
    clock.start();
    qsizetype items = 0;
    for (int n = 1; n <= preview.document().PageCount(); ++n)
        items += preview.document().page(n).items.size();
    const double reading = clock.nsecsElapsed() / 1e9;
    std::printf("pages read from store:   %.3f s (%lld items)\n", reading, qlonglong(items));
    Figure("print.store_read", reading, "s");
    clock.restart();
    preview.document().print(preview.printer(), 1, preview.document().PageCount(), QStringLiteral("Quorvel Druckausgabe"));
    return clock.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char* argv[])
{
    int count = TakeFuellings(argc, argv, 100'000);
    int next = 1;
    if (argc > next && std::atoi(argv[next]) > 0)
        count = std::atoi(argv[next++]);
    QByteArray road("dialog");
    bool toPdf = false;
    for (; next < argc; ++next) {
        if (QByteArray(argv[next]) == "--pdf")
            toPdf = true;
        else
            road = argv[next];
    }
    const bool engineOnly = road == "engine";
    const bool reportRoad = road == "report";
    const QString path = DatabaseFor(count);
    if (!EnsureGenerated(path, count))
        return 2;
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    UseProgramRegionalSettings();
    Shell::IniFilePath = QDir::temp().filePath(QStringLiteral("quorvel_print_bench.ini"));
    QFile::remove(Shell::IniFilePath);
    Shell::MainDatabase = jet::Database::open(path);
    auto printers = FakePrinters::install({{"PDF", true, QDir::temp().filePath("quorvel_print_bench.pdf")}}, "PDF");

    long before = 0;
    double seconds = 0;
    double printSeconds = -1;
    int pages = 0;
    int rows = 0;
    QElapsedTimer clock;
    FirstPageShown shown(clock);
    QTimer drive;
    drive.setInterval(0);
    QObject::connect(&drive, &QTimer::timeout, [&] {
        auto* preview = qobject_cast<frmPDVorschau*>(QApplication::activeModalWidget());
        if (!preview)
            return;
        drive.stop();
        pages = BuildInPreview(*preview, shown);
        seconds = clock.nsecsElapsed() / 1e9;
        if (toPdf)
            printSeconds = PrintAll(*preview);
        preview->close();
    });
    if (reportRoad) {
        WriteIniValue("Quorvel", "BLayoutOrder", "Fahrzeug");
        WriteIniValue("Quorvel", "BSubLayoutOrder", "Sorte");
        frmBericht report;
        report.show();
        report.CreateWindowContent();
        report.txtVon->setText(FormatDateText(FirstDay()));
        report.txtBis->setText(FormatDateText(FirstDay() + kDays + 1));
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
        pages = BuildInPreview(preview, shown);
        seconds = clock.nsecsElapsed() / 1e9;
        if (toPdf)
            printSeconds = PrintAll(preview);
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
    std::printf("first page shown after:  %.3f s\n", shown.seconds);
    std::printf("built in:                %.3f s\n", seconds);
    if (printSeconds >= 0)
        std::printf("all pages printed in:    %.3f s (PDF)\n", printSeconds);
    std::printf("peak memory:             %.1f MB (%.1f MB before the build)\n", peakMb, before / 1024.0);
    if (!engineOnly)
        std::printf("target: within %.0f s and under %.0f MB: %s\n", targetSeconds, targetMb, met ? "met" : "not met");
    const std::string key = engineOnly ? "print.engine" : reportRoad ? "print.report" : "print.list";
    Figure(key + ".first", shown.seconds, "s");
    Figure(key + ".built", seconds, "s");
    if (printSeconds >= 0)
        Figure(key + ".pdf", printSeconds, "s");
    Figure(key + ".peak", peakMb, "MB");
    Shell::MainDatabase.Close();
    QFile::remove(Shell::IniFilePath);
    return engineOnly || met ? 0 : 1;
}
