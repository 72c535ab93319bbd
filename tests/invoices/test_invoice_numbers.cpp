// Invoice numbers are never given out twice: stored as they are printed, read again before a
// run gives them out, never moved back behind a number printed or a start number chosen.
#include "print_fixture.h"
#include "invoices/frmRSetup.h"
#include "platform/JetWorkspace.h"
#include "platform/TextControl.h"
#include "support/ModalCloser.h"
#include "support/ScriptedPrompt.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

namespace {

const char* const kChildFolder = "QUORVEL_TEST_INVOICE_RUN_FOLDER";

class InvoiceCounter : public DocumentWindowFixture {
protected:
    // Another copy of the program (this test program, running one of the helpers below) on
    // the same installation: it prints from the hand-over file and then waits, window open.
    void startOtherCopy(QProcess& other, const QString& helper = QStringLiteral("PrintsAllAndWaits"))
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildFolder, dir.path());
        other.setProcessEnvironment(env);
        other.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=InvoiceCounterOtherCopy.") + helper});
        ASSERT_TRUE(other.waitForStarted());
        QByteArray out;
        while (!out.contains("printed") && other.waitForReadyRead(60000))
            out += other.readAllStandardOutput();
        ASSERT_TRUE(out.contains("printed")) << out.toStdString() << other.readAllStandardError().toStdString();
    }
    // Ended hard, as kill -9, a crash or a power cut would end it: the window never closes.
    static void killHard(QProcess& other)
    {
        other.kill();
        ASSERT_TRUE(other.waitForFinished(30000));
        EXPECT_EQ(other.exitStatus(), QProcess::CrashExit);
    }
};

// The program ended hard between printing and closing the window: the next run numbers on
// behind what was printed. And a run of another copy, made while this window was already
// open with the same numbers, is seen before this window prints: its invoices move on.
TEST_F(InvoiceCounter, AHardEndAndAnotherCopysRunNeverGiveANumberTwice)
{
    threeInvoices();
    writeTemplate(invoiceBody());
    auto mine = open(); // numbered 42 to 44 from the counter 41, like the other copy's
    ASSERT_EQ(mine->InvoiceNumbers(), QStringList({"00000042", "00000043", "00000044"}));

    QProcess other;
    startOtherCopy(other);
    killHard(other);
    EXPECT_EQ(storedInvoiceNr(), "44");

    DialogAnswer answer;
    answerPrintDialog(answer);
    mine->mnuDruck2->trigger();
    EXPECT_EQ(numbersPrinted(printedPages()), QStringList({"00000045", "00000046", "00000047"}));
    EXPECT_EQ(storedInvoiceNr(), "47");

    // and a window opened afterwards starts behind both runs
    mine->close();
    auto next = open();
    EXPECT_EQ(next->InvoiceNumbers().first(), "00000048");
}

// Two copies, each with a run of its own over the same addresses and numbered from the same
// counter: a number the other copy printed is never printed here again, also after this
// window printed a higher number itself (the counter then holds this window's number). The
// window's own number is printed again as often as asked.
TEST_F(InvoiceCounter, ANumberTheOtherCopyPrintedIsNeverPrintedHereAgain)
{
    WriteIniValue(Q, "InvoiceNr", "16");
    QByteArray mine, others;
    const QStringList names{"Ahlers", "Kröger", "Overbeck", "Lindner"};
    for (int nr = 1; nr <= 4; ++nr) {
        address(nr, names[nr - 1]);
        const qint64 f = fuelling(nr, march(nr), {{"Sorte", "Diesel"}, {"Menge", 1000}, {"Preis", 12.5}});
        const QByteArray lines = "A" + QByteArray::number(nr) + "\r\nF" + QByteArray::number(f) + "\r\n";
        mine += lines;
        if (nr > 1)
            others += lines; // the other copy's run covers one day: without Ahlers
    }
    writeTemplate(invoiceBody());
    handOver(mine);
    auto a = open();
    ASSERT_EQ(a->InvoiceNumbers(), QStringList({"00000017", "00000018", "00000019", "00000020"}));

    // the other copy shows its first invoice, Kröger's 17, and prints it
    handOver(others);
    QProcess b;
    startOtherCopy(b, QStringLiteral("PrintsTheFirstAndWaits"));
    const QStringList otherPages = printedPages(dir.path() + "/andere.pdf");
    ASSERT_EQ(otherPages.size(), 1);
    EXPECT_TRUE(otherPages[0].startsWith("Rechnung 00000017 an Kröger")) << otherPages[0].toStdString();
    EXPECT_EQ(storedInvoiceNr(), "17");

    // this window prints its third invoice, Overbeck's 19, and once more: its own number
    DialogAnswer answer;
    answerPrintDialog(answer);
    for (int i = 0; i < 3; ++i)
        a->btnNext->click();
    for (int twice = 0; twice < 2; ++twice) {
        QFile::remove(pdf());
        a->mnuDruck1->trigger();
        EXPECT_EQ(numbersPrinted(printedPages()), QStringList({"00000019"}));
        EXPECT_EQ(storedInvoiceNr(), "19");
    }

    // its first invoice, Ahlers, still shows 17: the other copy's number moves on
    a->btnFirst->click();
    ASSERT_TRUE(a->edtTX->DocumentText().startsWith("Rechnung 00000017 an Ahlers"));
    QFile::remove(pdf());
    {
        ScriptedPrompt prompt;
        prompt.ok("Die Rechnungsnummer der angezeigten Rechnung ist inzwischen in einem anderen Lauf vergeben worden. "
                  "Die Rechnung trägt jetzt die Nummer 00000020");
        a->mnuDruck1->trigger();
    }
    EXPECT_FALSE(QFile::exists(pdf()));
    EXPECT_EQ(storedInvoiceNr(), "19"); // shown, not yet printed: still free
    a->mnuDruck1->trigger();
    EXPECT_TRUE(printedPages().value(0).startsWith("Rechnung 00000020 an Ahlers")) << printedPages().value(0).toStdString();
    EXPECT_EQ(storedInvoiceNr(), "20");
    killHard(b);
}

// The counter never goes back behind a number printed, and a start number chosen for the next
// run stays when it is higher than what was printed; numbers set by hand count too.
TEST_F(InvoiceCounter, StartNumbersChosenInTheSettingsAgainstARun)
{
    threeInvoices();
    writeTemplate(invoiceBody());
    struct Case {
        const char* what;
        bool forNextRun;  // "Als Vorgabe für nächsten Lauf", else renumber the loaded invoices
        const char* next; // typed as the next number
        QStringList printed;
        const char* stored;
    } cases[] = {
        {"a higher start for the next run", true, "100", {"00000042", "00000043", "00000044"}, "99"},
        {"a lower start for the next run", true, "10", {"00000042", "00000043", "00000044"}, "44"},
        {"the loaded invoices renumbered", false, "500", {"00000500", "00000501", "00000502"}, "502"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteIniValue(Q, "InvoiceNr", "41");
        QFile::remove(pdf());
        auto w = open();
        {
            ModalCloser closer([&](QWidget& modal) {
                auto* d = qobject_cast<frmRSetup*>(&modal);
                ASSERT_NE(d, nullptr);
                d->optRN[c.forNextRun ? 1 : 0]->setChecked(true);
                d->txtRechnungsnummer->setText(c.next);
                d->btnWeiter->click();
            });
            w->mnuSetup->trigger();
            EXPECT_EQ(closer.count(), 1);
        }
        DialogAnswer answer;
        answerPrintDialog(answer);
        w->mnuDruck2->trigger();
        EXPECT_EQ(numbersPrinted(printedPages()), c.printed);
        w->close();
        EXPECT_EQ(storedInvoiceNr(), c.stored);
    }
}

// "Dokument drucken" of an invoice whose number another copy printed meanwhile: the invoice
// is merged again under the next free number and the user asked to look at it first.
TEST_F(InvoiceCounter, ThePrintedNumberOfTheInvoiceShownMovesOn)
{
    threeInvoices();
    writeTemplate(invoiceBody());
    auto w = open();
    w->btnNext->click(); // invoice 1, number 42
    WriteIniValue(Q, "InvoiceNr", "45"); // another copy has printed up to 45
    DialogAnswer answer;
    answerPrintDialog(answer);
    {
        ScriptedPrompt prompt;
        prompt.ok("Die Rechnungsnummer der angezeigten Rechnung ist inzwischen in einem anderen Lauf vergeben worden. "
                  "Die Rechnung trägt jetzt die Nummer 00000046");
        w->mnuDruck1->trigger();
    }
    EXPECT_FALSE(QFile::exists(pdf()));
    EXPECT_EQ(w->InvoiceNumbers(), QStringList({"00000046", "00000047", "00000048"}));
    EXPECT_TRUE(w->edtTX->DocumentText().startsWith("Rechnung 00000046 an Ahrens"));
    w->mnuDruck1->trigger();
    EXPECT_EQ(numbersPrinted(printedPages()), QStringList({"00000046"}));
    w->close();
    EXPECT_EQ(storedInvoiceNr(), "46");
}

// A counter that cannot be stored stops the run before the invoice is printed, and says so.
TEST_F(InvoiceCounter, ACounterThatCannotBeStoredPrintsNothing)
{
    threeInvoices();
    writeTemplate(invoiceBody());
    auto w = open();
    // the lock file beside the INI cannot be opened: its name leads nowhere
    QFile::remove(dir.path() + "/Quorvel.INI.lck");
    ASSERT_TRUE(QFile::link(dir.path() + "/fehlt/nirgends", dir.path() + "/Quorvel.INI.lck"));
    DialogAnswer answer;
    answerPrintDialog(answer);
    {
        ScriptedPrompt prompt;
        prompt.ok("Fehler beim Drucken, Code: Die Rechnungsnummer");
        w->mnuDruck2->trigger();
    }
    EXPECT_FALSE(QFile::exists(pdf()));
    EXPECT_FALSE(w->InvoicesPrinted);
    EXPECT_EQ(storedInvoiceNr(), "41");
}

} // namespace

namespace {

// Runs as the other copy of a test: opens the installation of the test that started it,
// prints, reports "printed" and waits with the window open until it is killed.
void PrintAndWait(const QString& folder, const std::function<void(frmRDruck&)>& print)
{
    Shell::IniFilePath = QDir(folder).filePath("Quorvel.INI");
    Shell::WorkgroupWorkspace = jet::Workspace(QStringLiteral("Admin"));
    Shell::MainDatabase = Shell::WorkgroupWorkspace.OpenDatabase(QDir(folder).filePath("Quorvel.MDB"));
    Shell::DatabasePath = Shell::MainDatabase.name();
    const auto printers = FakePrinters::install({{"PDF", true, QDir(folder).filePath("andere.pdf")}}, "PDF");
    ASSERT_TRUE(UseInstalledPrinter("PDF"));
    SetPrintDialogRunner([](QPrinter&, QWidget*, PrintDialogPages&) { return true; });
    frmRDruck w;
    w.show();
    print(w);
    ASSERT_TRUE(w.InvoicesPrinted);
    std::puts("printed");
    std::fflush(stdout);
    QFile in;
    ASSERT_TRUE(in.open(stdin, QIODevice::ReadOnly));
    in.readAll(); // until killed
}

} // namespace

// Not tests of their own: the other copies of AHardEndAndAnotherCopysRunNeverGiveANumberTwice
// (every invoice printed) and ANumberTheOtherCopyPrintedIsNeverPrintedHereAgain (the first).
TEST(InvoiceCounterOtherCopy, PrintsAllAndWaits)
{
    const QString folder = qEnvironmentVariable(kChildFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the other copy";
    PrintAndWait(folder, [](frmRDruck& w) {
        ASSERT_EQ(w.RecCount, 3);
        w.mnuDruck2->trigger();
    });
}

TEST(InvoiceCounterOtherCopy, PrintsTheFirstAndWaits)
{
    const QString folder = qEnvironmentVariable(kChildFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the other copy";
    PrintAndWait(folder, [](frmRDruck& w) {
        w.btnNext->click();
        w.mnuDruck1->trigger();
    });
}
