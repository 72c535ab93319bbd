#pragma once
#include "invoice_fixture.h"
#include "invoices/frmRDruck.h"
#include "shell/ini_access.h"
#include "shell/printer_setup.h"
#include "support/FakePrinters.h"
#include "support/PdfPages.h"

#include <QFile>
#include <QLabel>
#include <QObject>
#include <QPrinter>
#include <QProcess>
#include <QTimer>
#include <functional>
#include <memory>

// The document window over a hand-over file and a template, with a PDF printer "PDF" as the
// current printer; beside it an unusable one, "Kaputt", one whose folder is missing, one whose
// queue takes no jobs, "Abweisend", and one that drops every job it is handed, "Verwerfend".
class DocumentWindowFixture : public InvoiceTest {
protected:
    using InvoiceTest::InvoiceTest;
    void SetUp() override
    {
        InvoiceTest::SetUp();
        WriteIniValue(Q, "RootDirectory", dir.path() + "/");
        WriteIniValue(Q, "InvoiceNr", "41");
        printers = FakePrinters::install({{"PDF", true, pdf()},
                                          {"Kaputt", false, {}},
                                          {"Ohne Ordner", true, dir.path() + "/fehlt/x.pdf"},
                                          {"Abweisend", true, dir.path() + "/abweisend.pdf", false, true},
                                          {"Verwerfend", true, dir.path() + "/verwerfend.pdf", true, false}},
                                         "PDF");
        ASSERT_TRUE(UseInstalledPrinter("PDF"));
    }
    void TearDown() override
    {
        SetPrintDialogRunner({});
        SetCurrentPrinter(nullptr);
        printers.reset();
        InvoiceTest::TearDown();
    }

    QString pdf() const { return dir.path() + "/druck.pdf"; }
    QString templatePath() const { return dir.path() + "/vorlage.rtf"; }
    void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray rtf(const QByteArray& body, const QByteArray& page = {})
    {
        return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}" + page + "\\pard\\plain\\f0\\fs20 " + body + "}";
    }
    void writeTemplate(const QByteArray& body, const QByteArray& page = {})
    {
        writeFile(templatePath(), rtf(body, page));
        WriteIniValue(Q, "RFilename", templatePath());
    }
    // The invoice template of these tests: number and name, the fuellings, the sum.
    static QByteArray invoiceBody()
    {
        return "Rechnung %RechnungsNr% an %Name%\\par "
               "\\trowd\\trgaph70\\cellx3000\\cellx6000\\pard\\intbl %Menge%\\cell %Preis%\\cell\\row\\pard "
               "%Summe%\\par ";
    }
    // Three addresses; the first with `first` fuellings, the second with one, the third none.
    // Written to the hand-over file again on each call; the rows are made once.
    void threeInvoices(int first = 1)
    {
        if (invoiceLines_.isEmpty()) {
            address(1, QStringLiteral("Ahrens"));
            address(2, QStringLiteral("Berger"));
            address(3, QStringLiteral("Conrad"));
            invoiceLines_ = "A1\r\n";
            for (int i = 0; i < first; ++i)
                invoiceLines_ += "F"
                                 + QByteArray::number(fuelling(1, march(1), {{"Sorte", "Diesel"}, {"Menge", 1000}, {"Preis", 12.5}}))
                                 + "\r\n";
            invoiceLines_ += "A2\r\nF"
                             + QByteArray::number(fuelling(2, march(2), {{"Sorte", "Super"}, {"Menge", 2000}, {"Preis", 30}}))
                             + "\r\nA3\r\n";
        }
        handOver(invoiceLines_);
    }
    void handOver(const QByteArray& lines)
    {
        writeFile(dir.path() + "/Docdata.dat", "00000000Sorte\r\n01.03.2024\r\n31.03.2024\r\n" + lines);
    }
    std::unique_ptr<frmRDruck> open()
    {
        auto w = std::make_unique<frmRDruck>();
        w->show();
        return w;
    }
    QString storedInvoiceNr() { return ReadIniValue(Q, "InvoiceNr", QStringLiteral("(fehlt)")); }

    // The text of each page of the printed PDF, blanks folded.
    QStringList printedPages() const { return printedPages(pdf()); }
    static QStringList printedPages(const QString& pdf)
    {
        QStringList pages;
        const int n = PdfPageCount(pdf);
        for (int i = 1; i <= n; ++i) {
            QProcess p;
            p.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-f"), QString::number(i), QStringLiteral("-l"), QString::number(i), pdf,
                     QStringLiteral("-")});
            p.waitForFinished();
            pages << QString::fromUtf8(p.readAllStandardOutput()).simplified();
        }
        return pages;
    }

    // The printed PDF's title: the name of the job it was printed as.
    static QString printedTitle(const QString& pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdfinfo"), {pdf});
        p.waitForFinished();
        for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("Title:")))
                return line.mid(6).trimmed();
        return {};
    }

    // The invoice number on each printed page (the template puts it second).
    static QStringList numbersPrinted(const QStringList& pages)
    {
        QStringList numbers;
        for (const QString& page : pages)
            numbers << page.section(QLatin1Char(' '), 1, 1);
        return numbers;
    }

    // The print dialog as a user answers it: the range (0: as offered), the copies, or cancel.
    // Records what it was shown with.
    struct DialogAnswer {
        int from = 0, to = 0;
        int copies = 1;
        bool confirm = true;
        int shown = 0;
        QList<QWidget*> owners;   // the window each showing was owned by
        PrintDialogPages offered;
        QPageLayout::Orientation orientation = QPageLayout::Landscape;
    };
    void answerPrintDialog(DialogAnswer& a)
    {
        SetPrintDialogRunner([&a](QPrinter& printer, QWidget* owner, PrintDialogPages& pages) {
            ++a.shown;
            a.owners << owner;
            a.offered = pages;
            a.orientation = printer.pageLayout().orientation();
            if (!a.confirm)
                return false;
            if (a.from > 0) {
                pages.fromPage = a.from;
                pages.toPage = a.to;
                pages.pageRangeChosen = true;
            }
            printer.setCopyCount(a.copies);
            return true;
        });
    }

    const QString Q = QStringLiteral("Quorvel");
    std::unique_ptr<FakePrinters::Installed> printers;
    QByteArray invoiceLines_;
};

// Watches the print panel's label at every pass of pending events (a zero timer is due at
// each), as the run lets them through once per page: records each new text with the invoice
// counter beside it, and lets a test act at a given one.
class PrintWatch : public QObject {
public:
    PrintWatch(frmRDruck& w, std::function<void(const QString& label)> onNew = {}) : w_(w), onNew_(std::move(onNew))
    {
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (w_.pnlPrintControl->isHidden())
                return;
            const QString now = w_.lblMess->text() + " | " + w_.lblCount->text();
            if (now == last_)
                return;
            last_ = now;
            seen << now;
            if (onNew_)
                onNew_(w_.lblMess->text());
        });
        timer_.start(0);
    }
    QStringList seen;

private:
    frmRDruck& w_;
    std::function<void(const QString&)> onNew_;
    QTimer timer_;
    QString last_;
};
