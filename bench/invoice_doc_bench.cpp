// The invoice document window merging large invoices: two addresses with 500 fuellings each,
// grouped by grade, merged into a template with a fuelling table and the sum lines. Times
// the move to the next address (template reloaded, address, table and sums merged); best of
// three. Then templates at their limits, each as the window meets it: the move to the next
// address with the template reloaded, merged and laid out on its pages (the page count a
// print asks for): 1 MB of one word, 1 MB of ordinary paragraphs, 4,000 placeholders.
//
//   invoice_doc_bench [folder]   (default: the temporary folder)
//
// Targets: the next address within 0.5 s; each template at its limit within 2 s (release
// build). The load of the machine is printed beside the figures, as it moves them.
#include "bench_sqlite.h"
#include "invoices/frmRDruck.h"
#include "platform/JetDatabase.h"
#include "platform/RegionalSettings.h"
#include "platform/TextControl.h"
#include "shell/conversions.h"
#include "shell/ini_access.h"
#include "shell/schema.h"
#include "shell/shell_state.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QThread>
#include <cstdio>

namespace {

constexpr int kAddresses = 2;
constexpr int kFuellingsEach = 500;

QByteArray Template()
{
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\r\n"
                     "\\pard\\plain\\f0\\fs20 Rechnung %RechnungsNr% vom %Heute%\\par %Anrede% %Vorname% %Name%\\par "
                     "%Strasse%\\par %PLZ% %Ort%\\par Zeitraum %DatumVon% bis %DatumBis%\\par "
                     "\\trowd\\trgaph70\\cellx1800\\cellx3200\\cellx3600\\cellx5000\\cellx5600\\cellx7400\r\n"
                     "\\pard\\intbl %Datum%\\cell %Menge%\\cell l\\cell %Preis%\\cell EUR\\cell %Sorte%\\cell\\row\r\n"
                     "\\pard\\tqr\\tx9000 %Summe%\\par %MwSt%\\par %GSumme%\\par ";
    for (int n = 1; n <= 50; ++n)
        rtf += "%Summe" + QByteArray::number(n) + "%\\par ";
    return rtf + "}";
}

// Templates at their limits, each about 1 MB or many placeholders.
QList<std::pair<const char*, QByteArray>> LimitTemplates()
{
    const QByteArray head = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\plain\\f0\\fs20 ";
    QByteArray paragraphs = head;
    while (paragraphs.size() < 1000000)
        paragraphs += "Sehr geehrte Damen und Herren, anbei erhalten Sie die Abrechnung Ihrer Betankungen.\\par ";
    QByteArray placeholders = head;
    for (int i = 0; i < 4000; ++i)
        placeholders += i % 2 ? "Kunde %Name%, \\par " : "Nr. %RechnungsNr% \\par ";
    return {{"1 MB, one word", head + QByteArray(1000000, 'x') + "}"},
            {"1 MB of paragraphs", paragraphs + "}"},
            {"4000 placeholders", placeholders + "}"}};
}

double LoadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : -1;
}

} // namespace

int main(int argc, char* argv[])
{
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    const QString path = QDir(folder).filePath("quorvel_invoice_doc_bench.mdb");
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    UseProgramRegionalSettings();
    Shell::IniFilePath = QDir(folder).filePath("quorvel_invoice_doc_bench.ini");
    QFile::remove(Shell::IniFilePath);
    RemoveDatabase(path);
    {
        jet::Database db = CreateNewDatabase(path);
        UpgradeDatabaseSchema(db);
        db.BeginTrans();
        for (int a = 1; a <= kAddresses; ++a)
            db.Execute(QStringLiteral("INSERT INTO Personal (Nr, Anrede, Vorname, Name, Strasse, PLZ, Ort) VALUES "
                                      "(?, 'Herr', 'Max', ?, 'Hauptstraße 1', '80331', 'München')"),
                       {a, QStringLiteral("Kunde %1").arg(a)});
        for (int i = 0; i < kAddresses * kFuellingsEach; ++i)
            db.Execute(QStringLiteral("INSERT INTO Tankdaten (Nr, Datum, Sorte, Menge, Preis, FPtr) VALUES (?, ?, ?, ?, ?, ?)"),
                       {i + 1, DateSerial(2024, 3, 1) + i / 100.0, i % 5 ? "Diesel" : "Super", 2000 + i % 3000,
                        20.0 + i % 70, i / kFuellingsEach + 1});
        db.CommitTrans();
        db.Close();
    }
    QByteArray lines = "10000000Sorte\r\n01.03.2024\r\n31.03.2024\r\n";
    for (int a = 1; a <= kAddresses; ++a) {
        lines += "A" + QByteArray::number(a) + "\r\n";
        for (int k = 0; k < kFuellingsEach; ++k)
            lines += "F" + QByteArray::number((a - 1) * kFuellingsEach + k + 1) + "\r\n";
    }
    QFile data(QDir(folder).filePath("Docdata.dat"));
    data.open(QIODevice::WriteOnly);
    data.write(lines);
    data.close();
    QFile rtf(QDir(folder).filePath("quorvel_invoice_doc_bench.rtf"));
    rtf.open(QIODevice::WriteOnly);
    rtf.write(Template());
    rtf.close();
    WriteIniValue("Quorvel", "RootDirectory", folder + "/");
    WriteIniValue("Quorvel", "RFilename", rtf.fileName());
    Shell::MainDatabase = jet::Database::open(path);

    double best = 1e9;
    int rows = 0;
    for (int run = 0; run < 3; ++run) {
        frmRDruck window;
        window.show();
        window.btnFirst->click();
        QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        window.btnNext->click();
        QApplication::processEvents();
        best = std::min(best, clock.nsecsElapsed() / 1e9);
        int from = 0, id = 0;
        rows = window.edtTX->FindTable(from, id) ? window.edtTX->TableRowCount(id) : 0;
    }
    std::printf("load average:            %.2f on %d cores\n", LoadAverage(), QThread::idealThreadCount());
    std::printf("fuelling table rows:     %d\n", rows);
    std::printf("next address:            %.3f s (best of three; target 0.5 s: %s)\n", best,
                best <= 0.5 ? "met" : "not met");

    for (const auto& [name, bytes] : LimitTemplates()) {
        QFile limit(QDir(folder).filePath("quorvel_invoice_doc_limit.rtf"));
        limit.open(QIODevice::WriteOnly);
        limit.write(bytes);
        limit.close();
        WriteIniValue("Quorvel", "RFilename", limit.fileName());
        QElapsedTimer clock;
        clock.start();
        frmRDruck window;
        window.show();
        window.btnNext->click();
        QApplication::processEvents();
        const int pages = window.edtTX->PageCount();
        const double seconds = clock.nsecsElapsed() / 1e9;
        std::printf("%-24s %.3f s, %d pages (target 2 s: %s)\n", (QByteArray(name) + ":").constData(), seconds, pages,
                    seconds <= 2 ? "met" : "not met");
        QFile::remove(limit.fileName());
    }
    std::printf("load average:            %.2f\n", LoadAverage());
    Shell::MainDatabase.Close();
    RemoveDatabase(path);
    return 0;
}
