#include "print_fixture.h"
#include "invoices/frmRechnung.h"
#include "platform/Calendar.h"
#include "platform/TextControl.h"
#include "shell/shell_state.h"
#include "support/FullDisk.h"
#include "support/ScriptedPrompt.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QPushButton>
#include <QTextEdit>
#include <QToolBar>
#include <gtest/gtest.h>
#include <optional>

namespace {

class InvoicePrint : public DocumentWindowFixture {
protected:
    // A window without invoices showing a template of five pages, "Seite 1" to "Seite 5".
    std::unique_ptr<frmRDruck> fivePages()
    {
        handOver("");
        writeTemplate("Seite 1\\page Seite 2\\page Seite 3\\page Seite 4\\page Seite 5\\par ");
        auto w = open();
        EXPECT_EQ(w->edtTX->PageCount(), 5);
        return w;
    }
    // The window showing the first of three invoices, its template three pages long.
    std::unique_ptr<frmRDruck> threePageInvoice()
    {
        threeInvoices();
        writeTemplate(invoiceBody() + "\\page Seite 2\\page Seite 3\\par ");
        auto w = open();
        w->btnFirst->click();
        EXPECT_EQ(w->edtTX->PageCount(), 3);
        return w;
    }
    static void expectWindowBack(frmRDruck& w)
    {
        EXPECT_TRUE(w.pnlPrintControl->isHidden());
        EXPECT_TRUE(w.pnlButtons->isEnabled());
        EXPECT_TRUE(w.edtTX->TXButtonBar()->isEnabled());
        EXPECT_TRUE(w.edtTX->TXRuler()->isEnabled());
        EXPECT_TRUE(w.edtTX->editor()->isEnabled());
        EXPECT_FALSE(w.PrintRunning());
    }
};

// The chosen range once per copy, collated, in one job; the program makes the copies and
// hands the printer 1; the document is printed as it is, changes included.
TEST_F(InvoicePrint, RangeAndCopiesOfTheDocumentShown)
{
    const struct {
        int from, to, copies;
        QStringList pages;
        QStringList labels;
    } cases[] = {
        {2, 3, 2, {"Seite 2", "Seite 3", "Seite 2", "Seite 3"},
         {"Drucken Seite 2 von 3", "Drucken Seite 3 von 3", "Drucken Seite 2 von 3", "Drucken Seite 3 von 3"}},
        {1, 1, 0, {"Geändert Seite 1"}, {"Drucken Seite 1 von 1"}},
        {5, 5, 1, {"Seite 5"}, {"Drucken Seite 5 von 5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copies);
        QFile::remove(pdf());
        auto w = fivePages();
        w->edtTX->setSelectionStart(0);
        w->edtTX->setSelectedText("Geändert ");
        w->DataChanged = true;
        DialogAnswer answer{c.from, c.to, c.copies};
        answerPrintDialog(answer);
        {
            PrintWatch watch(*w);
            w->mnuDruck1->trigger();
            for (QString& s : watch.seen)
                s = s.section(" | ", 0, 0);
            EXPECT_EQ(watch.seen, c.labels);
        }
        EXPECT_EQ(answer.shown, 1);
        EXPECT_EQ(answer.offered.minPage, 1);
        EXPECT_EQ(answer.offered.maxPage, 5);
        EXPECT_EQ(answer.offered.fromPage, 1);
        EXPECT_EQ(answer.offered.toPage, 5);
        EXPECT_FALSE(answer.offered.options.testFlag(QAbstractPrintDialog::PrintSelection));
        EXPECT_FALSE(answer.offered.options.testFlag(QAbstractPrintDialog::PrintToFile));
        EXPECT_EQ(answer.orientation, QPageLayout::Portrait);
        EXPECT_EQ(printedPages(), c.pages);
        EXPECT_EQ(CurrentPrinter().copyCount(), 1);
        EXPECT_TRUE(w->InvoicesPrinted);
        EXPECT_TRUE(w->DataChanged);
        expectWindowBack(*w);
    }
}

// Every invoice merged afresh from the template, the range applied to each; edits made
// before are not printed; the window ends on the last invoice.
TEST_F(InvoicePrint, AllInvoicesEachMergedAfresh)
{
    threeInvoices();
    writeTemplate(invoiceBody());
    auto w = open();
    w->btnLast->click();
    w->edtTX->setSelectionStart(0);
    w->edtTX->setSelectedText("ENTWURF ");
    DialogAnswer answer{1, 1, 1};
    answerPrintDialog(answer);
    PrintWatch watch(*w);
    w->mnuDruck2->trigger();
    EXPECT_EQ(watch.seen, QStringList({"Drucken Seite 1 von 1 | 1:3", "Drucken Seite 1 von 1 | 2:3",
                                       "Drucken Seite 1 von 1 | 3:3"}));
    const QStringList pages = printedPages();
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[0].startsWith("Rechnung 00000042 an Ahrens")) << pages[0].toStdString();
    EXPECT_TRUE(pages[1].startsWith("Rechnung 00000043 an Berger")) << pages[1].toStdString();
    EXPECT_TRUE(pages[2].startsWith("Rechnung 00000044 an Conrad")) << pages[2].toStdString();
    EXPECT_EQ(w->lblCount->text(), "3:3");
    EXPECT_TRUE(w->InvoicesPrinted);
    expectWindowBack(*w);
    w->close();
    EXPECT_EQ(storedInvoiceNr(), "44");
}

// A page the chosen range names but a shorter invoice does not have gives no sheet at all.
TEST_F(InvoicePrint, APageBeyondAShorterInvoicePrintsNothing)
{
    threeInvoices(15);
    // a short page, so that fifteen fuellings need more than one
    writeTemplate(invoiceBody(), "\\paperw11900\\paperh3000\\margl850\\margr850\\margt300\\margb300");
    auto w = open();
    int expected = 0;
    QList<int> counts;
    for (int i = 0; i < 3; ++i) {
        w->btnNext->click();
        counts << w->edtTX->PageCount();
        expected += std::min(counts.last(), 2);
    }
    ASSERT_GE(counts[0], 2);
    ASSERT_EQ(counts[1], 1);
    DialogAnswer answer{1, 2, 1};
    answerPrintDialog(answer);
    w->mnuDruck2->trigger();
    EXPECT_EQ(answer.offered.maxPage, counts[0]); // the first invoice's pages are offered
    const QStringList pages = printedPages();
    ASSERT_EQ(pages.size(), expected);
    EXPECT_TRUE(pages[0].startsWith("Rechnung 00000042 an Ahrens"));
    EXPECT_FALSE(pages[1].contains("Rechnung"));
    EXPECT_TRUE(pages[2].startsWith("Rechnung 00000043 an Berger"));
    EXPECT_TRUE(pages[3].startsWith("Rechnung 00000044 an Conrad"));
}

// Abort while page 2 of 3 prints: page 2 is finished, the job ended, the numbers used.
TEST_F(InvoicePrint, AbortEndsTheJobAfterThePageBeingDrawn)
{
    auto w = threePageInvoice();
    DialogAnswer answer;
    answerPrintDialog(answer);
    ScriptedPrompt prompt;
    prompt.ok("Drucken Abgebrochen");
    {
        PrintWatch watch(*w, [&](const QString& label) {
            if (label == "Drucken Seite 2 von 3")
                w->btnAbort->click();
        });
        w->mnuDruck1->trigger();
    }
    ASSERT_EQ(prompt.shown().size(), 1u);
    EXPECT_EQ(prompt.shown()[0].icon, Prompt::Icon::None);
    EXPECT_EQ(prompt.shown()[0].title, Prompt::kAppTitle);
    const QStringList pages = printedPages();
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].startsWith("Rechnung 00000042 an Ahrens"));
    EXPECT_EQ(pages[1], "Seite 2");
    EXPECT_TRUE(w->InvoicesPrinted);
    expectWindowBack(*w);
    w->close();
    EXPECT_EQ(storedInvoiceNr(), "42"); // the one invoice printed: 43 and 44 stay free
}

// Stops before anything is printed: nothing printed, no panel, flags as they were.
TEST_F(InvoicePrint, RunsThatNeverStart)
{
    {   // an unusable printer: no dialog at all
        auto w = threePageInvoice();
        ASSERT_TRUE(UseInstalledPrinter("Kaputt"));
        DialogAnswer answer;
        answerPrintDialog(answer);
        ScriptedPrompt prompt;
        prompt.ok("Der aktuell ausgewählte Drucker ist derzeit nicht verfügbar, wählen Sie unter 'Einstellungen' einen anderen Drucker aus.");
        w->mnuDruck1->trigger();
        prompt.ok("Der aktuell ausgewählte Drucker ist derzeit nicht verfügbar");
        w->mnuDruck2->trigger();
        EXPECT_EQ(answer.shown, 0);
        EXPECT_FALSE(w->InvoicesPrinted);
        ASSERT_TRUE(UseInstalledPrinter("PDF"));
    }
    {   // no invoices: reported before any dialog
        handOver("");
        auto w = open();
        DialogAnswer answer;
        answerPrintDialog(answer);
        ScriptedPrompt prompt;
        prompt.ok("Fehler beim Drucken, Code: Keine Datensätze gefunden");
        EXPECT_FALSE(w->mnuDruck2->isEnabled()); // the menu offers it only with invoices
        w->mnuDruck2_Click();
        EXPECT_EQ(answer.shown, 0);
        ASSERT_EQ(prompt.shown().size(), 1u);
        EXPECT_EQ(prompt.shown()[0].icon, Prompt::Icon::Warning);
    }
    {   // the dialog cancelled
        auto w = threePageInvoice();
        w->btnLast->click();
        w->DataChanged = true;
        DialogAnswer answer;
        answer.confirm = false;
        answerPrintDialog(answer);
        PrintWatch watch(*w);
        w->mnuDruck1->trigger();
        EXPECT_TRUE(w->DataChanged);
        EXPECT_EQ(w->lblCount->text(), "3:3");
        w->mnuDruck2->trigger(); // moves to the first invoice, then cancelled
        EXPECT_EQ(answer.shown, 2);
        EXPECT_EQ(w->lblCount->text(), "1:3");
        EXPECT_TRUE(watch.seen.isEmpty());
        EXPECT_FALSE(w->InvoicesPrinted);
        EXPECT_FALSE(QFile::exists(pdf()));
        w->close();
        EXPECT_EQ(storedInvoiceNr(), "41");
    }
}

// A run that fails ends the job; the numbers count as used once a page has gone out.
TEST_F(InvoicePrint, AFailedRunKeepsTheNumbersOfWhatWasPrinted)
{
    {   // the template breaks while the first invoice prints: the second cannot be merged
        threeInvoices();
        writeTemplate(invoiceBody());
        auto w = open();
        DialogAnswer answer{1, 1, 1};
        answerPrintDialog(answer);
        ScriptedPrompt prompt;
        prompt.ok("Fehler beim Drucken, Code: ");
        {
            PrintWatch watch(*w, [&](const QString&) { writeFile(templatePath(), "{\\rtf1\\ansi {\\b Rechnung"); });
            w->mnuDruck2->trigger();
        }
        ASSERT_EQ(prompt.shown().size(), 1u);
        EXPECT_EQ(prompt.shown()[0].icon, Prompt::Icon::Warning);
        const QStringList pages = printedPages();
        ASSERT_EQ(pages.size(), 1);
        EXPECT_TRUE(pages[0].startsWith("Rechnung 00000042 an Ahrens"));
        EXPECT_TRUE(w->InvoicesPrinted);
        expectWindowBack(*w);
        EXPECT_EQ(storedInvoiceNr(), "42"); // stored as it was printed
        w->close();
        EXPECT_EQ(storedInvoiceNr(), "42"); // the invoices never printed used no number
    }
    {   // the printer fails before the first page: nothing used
        WriteIniValue(Q, "InvoiceNr", "41");
        writeTemplate(invoiceBody());
        auto w = open();
        ASSERT_TRUE(UseInstalledPrinter("Ohne Ordner"));
        DialogAnswer answer;
        answerPrintDialog(answer);
        ScriptedPrompt prompt;
        prompt.ok("Fehler beim Drucken, Code: Der Drucker kann nicht geöffnet werden");
        w->mnuDruck2->trigger();
        EXPECT_FALSE(w->InvoicesPrinted);
        expectWindowBack(*w);
        w->close();
        EXPECT_EQ(storedInvoiceNr(), "41");
    }
}

// A queue that takes no jobs is told before the first page (nothing is drawn), a job the queue
// dropped after the last (every page drawn, none on paper): either way nothing counts as
// printed, the counter stays, and a printer that takes the job then gives out the same numbers.
TEST_F(InvoicePrint, APrintNoQueueTookIsToldAndUsesNoNumber)
{
    threeInvoices();
    writeTemplate(invoiceBody());
    const struct {
        const char* printer;
        const char* message;
        int pagesOfTheRun;      // drawn into the printer's file; -1: no file at all
        int pagesOfTheDocument;
    } cases[] = {
        {"Abweisend", "Fehler beim Drucken, Code: Der Drucker nimmt derzeit keine Druckaufträge an", -1, -1},
        {"Verwerfend",
         "Fehler beim Drucken, Code: Der Drucker hat den Druckauftrag nicht angenommen "
         "(die Warteschlange nimmt keine Aufträge an)",
         3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printer);
        WriteIniValue(Q, "InvoiceNr", "41");
        QFile::remove(pdf());
        const QString file = dir.path() + "/" + QString::fromLatin1(c.printer).toLower() + ".pdf";
        auto w = open();
        ASSERT_TRUE(UseInstalledPrinter(c.printer));
        DialogAnswer answer;
        answerPrintDialog(answer);
        {
            ScriptedPrompt prompt;
            prompt.ok(c.message);
            w->mnuDruck2->trigger();
            EXPECT_EQ(PdfPageCount(file), c.pagesOfTheRun);
            prompt.ok(c.message);
            w->mnuDruck1->trigger(); // the invoice the run ended on
            EXPECT_EQ(PdfPageCount(file), c.pagesOfTheDocument);
        }
        EXPECT_EQ(answer.shown, 2);
        EXPECT_FALSE(w->InvoicesPrinted);
        expectWindowBack(*w);
        EXPECT_EQ(storedInvoiceNr(), "41");

        ASSERT_TRUE(UseInstalledPrinter("PDF"));
        w->mnuDruck2->trigger();
        EXPECT_EQ(numbersPrinted(printedPages()), QStringList({"00000042", "00000043", "00000044"}));
        w->close();
        EXPECT_EQ(storedInvoiceNr(), "44");
    }
}

// The counter cannot be stored on a full disk. Each invoice's number is stored before its
// first page is drawn, so the number that cannot be stored is on no paper: the message says
// the invoice was not printed and asks for nothing, also after invoices of the run went out
// (the counter holds their numbers). Only a counter behind a number on paper (set back by
// another copy meanwhile) makes closing ask for the next number under "Einstellungen".
TEST_F(InvoicePrint, AFullDiskAsksForTheNextNumberOnlyWhenTheCounterIsBehindThePaper)
{
    threeInvoices();
    writeTemplate(invoiceBody());
    const QString advice = "tragen Sie vor dem nächsten Lauf unter \"Einstellungen\" die nächste Nummer ein.";
    const struct {
        const char* what;
        bool fullFromTheStart; // else full once the first invoice's page is drawn
        const char* setBack;   // what another copy sets the counter to before the disk fills
        const char* number;    // the one that cannot be stored
        QStringList printed;
        const char* stored;
    } cases[] = {
        {"full before the run", true, nullptr, "00000042", {}, "41"},
        {"full after the first invoice", false, nullptr, "00000043", {"00000042"}, "42"},
        {"set back by another copy, then full", false, "10", "00000043", {"00000042"}, "10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteIniValue(Q, "InvoiceNr", "41");
        QFile::remove(pdf());
        auto w = open();
        DialogAnswer answer{1, 1, 1};
        answerPrintDialog(answer);
        ScriptedPrompt prompt;
        prompt.ok("Fehler beim Drucken, Code: Die Rechnungsnummer " + QString::fromLatin1(c.number)
                  + " konnte nicht als zuletzt vergebene Nummer gespeichert werden");
        {
            std::optional<FullDisk> disk;
            if (c.fullFromTheStart)
                disk.emplace("Quorvel.INI", 0);
            PrintWatch watch(*w, [&](const QString&) {
                if (disk)
                    return;
                if (c.setBack)
                    WriteIniValue(Q, "InvoiceNr", c.setBack);
                disk.emplace("Quorvel.INI", 0);
            });
            w->mnuDruck2->trigger();
            EXPECT_EQ(storedInvoiceNr(), c.stored);
            ASSERT_EQ(prompt.shown().size(), 1u);
            const QString text = prompt.shown()[0].text;
            EXPECT_TRUE(text.endsWith(" Die Rechnung wurde nicht gedruckt.")) << text.toStdString();
            EXPECT_FALSE(text.contains(advice)) << text.toStdString();
            EXPECT_EQ(numbersPrinted(printedPages()), c.printed);
            EXPECT_EQ(w->InvoicesPrinted, !c.printed.isEmpty());
            if (c.setBack) {
                // 42 is on paper, the counter holds 10 and the disk is still full
                prompt.ok("Die Rechnungsnummer 00000042 konnte nicht als zuletzt vergebene Nummer gespeichert werden");
                prompt.ok(kSettingsNotSaved); // nor where the window was
                w->close();
                ASSERT_EQ(prompt.shown().size(), 3u);
                EXPECT_TRUE(prompt.shown()[1].text.endsWith(advice)) << prompt.shown()[1].text.toStdString();
            }
        }
        if (!c.setBack)
            w->close(); // the counter holds every number printed: nothing to tell
        EXPECT_EQ(storedInvoiceNr(), c.stored);
    }
}

// Printing while no invoice is loaded has used no number: the counter stays.
TEST_F(InvoicePrint, PrintingWithoutInvoicesLeavesTheCounter)
{
    WriteIniValue(Q, "InvoiceNr", "7");
    auto w = fivePages();
    DialogAnswer answer{1, 1, 1};
    answerPrintDialog(answer);
    w->mnuDruck1->trigger();
    EXPECT_EQ(printedPages(), QStringList({"Seite 1"}));
    EXPECT_TRUE(w->InvoicesPrinted);
    w->close();
    EXPECT_EQ(storedInvoiceNr(), "7");
}

// While a run lets events through, the menu commands and closing are refused: no question,
// no second run, the window stays.
TEST_F(InvoicePrint, CommandsDuringARunAreRefused)
{
    auto w = threePageInvoice();
    w->DataChanged = true;
    DialogAnswer answer;
    answerPrintDialog(answer);
    ScriptedPrompt prompt; // any box fails the test
    bool tried = false;
    {
        PrintWatch watch(*w, [&](const QString&) {
            if (tried)
                return;
            tried = true;
            for (QAction* a : {w->mnuDruck1, w->mnuDruck2, w->mnuNew, w->mnuOpen, w->mnuSave, w->mnuHelp})
                a->trigger();
            EXPECT_FALSE(w->close());
        });
        w->mnuDruck1->trigger();
    }
    EXPECT_TRUE(tried);
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(PdfPageCount(pdf()), 3);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->DataChanged);
}

// A whole run as the user makes it: the run window hands three addresses over, the document
// window opens on them and prints every invoice. With QUORVEL_PRINT_PDF set, the printed
// file is kept there (pdftoppm renders it to look at).
// Both print commands of a document window opened over a run window: the print dialog is
// the document window's own, and the job carries the program's name in the queue.
TEST_F(InvoicePrint, TheDialogIsTheDocumentWindowsAndTheJobIsNamed)
{
    threeInvoices();
    writeTemplate(invoiceBody());
    QWidget runWindow;
    runWindow.show();
    frmRDruck document(&runWindow);
    document.setWindowFlag(Qt::Window);
    document.show();
    document.btnFirst->click();
    for (QAction* command : {document.mnuDruck1, document.mnuDruck2}) {
        SCOPED_TRACE(command->text().toStdString());
        QFile::remove(pdf());
        DialogAnswer answer;
        answerPrintDialog(answer);
        ScriptedPrompt prompt;
        command->trigger();
        EXPECT_EQ(answer.owners, QList<QWidget*>{&document});
        EXPECT_EQ(printedTitle(pdf()), kPrintJobName);
        EXPECT_GE(PdfPageCount(pdf()), 1);
    }
}

TEST_F(InvoicePrint, ThreeInvoicesFromTheRunWindowToPaper)
{
    const double today = DaySerialFromDate(Calendar::Today());
    address(1, "Zander", {{"Vorname", "Karl"}, {"Strasse", "Hafenweg 3"}, {"PLZ", "28195"}, {"Ort", "Bremen"}});
    address(2, "Abel", {{"Vorname", "Anna"}, {"Strasse", "Lindenallee 12"}, {"PLZ", "20095"}, {"Ort", "Hamburg"}});
    address(3, "Berger", {{"Vorname", "Bernd"}, {"Strasse", "Marktplatz 1"}, {"PLZ", "24103"}, {"Ort", "Kiel"}});
    fuelling(1, today - 2, {{"Sorte", "Diesel"}, {"Menge", 4250}, {"Preis", 63.75}});
    fuelling(1, today - 1, {{"Sorte", "Super"}, {"Menge", 1800}, {"Preis", 30.6}});
    fuelling(2, today - 1, {{"Sorte", "Diesel"}, {"Menge", 6000}, {"Preis", 90.0}});
    fuelling(3, today - 3, {{"Sorte", "Diesel"}, {"Menge", 2500}, {"Preis", 37.5}});
    writeTemplate("{\\b\\fs32 Rechnung %RechnungsNr%}\\par\\par "
                  "%Vorname% %Name%\\par %Strasse%\\par %PLZ% %Ort%\\par\\par "
                  "Ihre Betankungen vom %DatumVon% bis %DatumBis%:\\par\\par "
                  "\\trowd\\trgaph70\\cellx2500\\cellx5000\\cellx7500\\pard\\intbl %Sorte%\\cell %Menge%\\cell "
                  "%Preis%\\cell\\row\\pard\\par "
                  "%Summe%\\par %MwSt%\\par {\\b %GSumme%}\\par\\par Bremen, den %Heute%\\par ");
    DialogAnswer answer;
    answerPrintDialog(answer);

    frmRechnung run;
    run.CreateWindowContent();
    bool printed = false;
    QWidget* documentWindow = nullptr;
    QTimer inDocumentWindow;
    QObject::connect(&inDocumentWindow, &QTimer::timeout, [&] {
        auto* document = qobject_cast<frmRDruck*>(QApplication::activeModalWidget());
        if (!document || printed)
            return;
        printed = true;
        documentWindow = document;
        document->mnuDruck2->trigger();
        document->close();
    });
    inDocumentWindow.start(0);
    run.btnDruck->click();
    inDocumentWindow.stop();

    EXPECT_TRUE(printed);
    EXPECT_EQ(answer.shown, 1);
    // the dialog belongs to the document window, which stays in front of the run window
    EXPECT_EQ(answer.owners, QList<QWidget*>{documentWindow});
    EXPECT_EQ(printedTitle(pdf()), kPrintJobName);
    const QStringList pages = printedPages();
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[0].startsWith("Rechnung 00000042 Anna Abel")) << pages[0].toStdString();
    EXPECT_TRUE(pages[1].startsWith("Rechnung 00000043 Bernd Berger")) << pages[1].toStdString();
    EXPECT_TRUE(pages[2].startsWith("Rechnung 00000044 Karl Zander")) << pages[2].toStdString();
    EXPECT_EQ(storedInvoiceNr(), "44");
    if (const QString keep = qEnvironmentVariable("QUORVEL_PRINT_PDF"); !keep.isEmpty()) {
        QFile::remove(keep);
        QFile::copy(pdf(), keep);
    }
}

} // namespace
