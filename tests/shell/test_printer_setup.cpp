#include "shell/printer_setup.h"
#include "shell/shell_state.h"
#include "support/FakePrinters.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QPrinter>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A PDF printer as the current one, the page variables of the invoice printing, and no
// dialog runner left behind.
class PrinterSetup : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto pdf = std::make_unique<QPrinter>();
        pdf->setOutputFormat(QPrinter::PdfFormat);
        pdf->setOutputFileName(QDir::temp().filePath("quorvel-printer-setup.pdf"));
        SetCurrentPrinter(std::move(pdf));
        Shell::PrintDlgMinPage = 1;
        Shell::PrintDlgMaxPage = 5;
        Shell::PrintDlgFromPage = 1;
        Shell::PrintDlgToPage = 5;
        Shell::PrintDlgFlags = 0x100004;
        Shell::PrintDlgOrientation = 1;
    }
    void TearDown() override
    {
        SetPrintDialogRunner({});
        SetCurrentPrinter(nullptr);
    }
};

} // namespace

TEST(PrintDialogOptions, FromTheOldFlags)
{
    const auto invoice = PrintDialogOptionsFromFlags(0x100004);
    EXPECT_FALSE(invoice.testFlag(QAbstractPrintDialog::PrintSelection));
    EXPECT_FALSE(invoice.testFlag(QAbstractPrintDialog::PrintToFile));
    EXPECT_TRUE(invoice.testFlag(QAbstractPrintDialog::PrintPageRange));
    const auto plain = PrintDialogOptionsFromFlags(0);
    EXPECT_TRUE(plain.testFlag(QAbstractPrintDialog::PrintSelection));
    EXPECT_TRUE(plain.testFlag(QAbstractPrintDialog::PrintToFile));
    EXPECT_FALSE(PrintDialogOptionsFromFlags(0x8).testFlag(QAbstractPrintDialog::PrintPageRange));
}

TEST_F(PrinterSetup, ConfirmedRangeAndSettingsReachThePrinter)
{
    Shell::PrintDlgOrientation = 2;
    SetPrintDialogRunner([](QPrinter& printer, QWidget*, PrintDialogPages& pages) {
        EXPECT_EQ(pages.minPage, 1);
        EXPECT_EQ(pages.maxPage, 5);
        EXPECT_FALSE(pages.options.testFlag(QAbstractPrintDialog::PrintToFile));
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape); // the caller's seed
        printer.setCopyCount(2);
        pages.pageRangeChosen = true;
        pages.fromPage = 2;
        pages.toPage = 3;
        return true;
    });
    EXPECT_TRUE(ShowPrintDialog(nullptr));
    EXPECT_EQ(Shell::PrintDlgFromPage, 2);
    EXPECT_EQ(Shell::PrintDlgToPage, 3);
    EXPECT_EQ(CurrentPrinter().copyCount(), 2);
    EXPECT_EQ(CurrentPrinter().pageLayout().orientation(), QPageLayout::Landscape);
}

TEST_F(PrinterSetup, CancelChangesNothing)
{
    Shell::PrintDlgOrientation = 2;
    SetPrintDialogRunner([](QPrinter&, QWidget*, PrintDialogPages& pages) {
        pages.fromPage = 4;
        return false;
    });
    EXPECT_FALSE(ShowPrintDialog(nullptr));
    EXPECT_EQ(Shell::PrintDlgFromPage, 1);
    EXPECT_EQ(Shell::PrintDlgToPage, 5);
    EXPECT_EQ(CurrentPrinter().pageLayout().orientation(), QPageLayout::Portrait);
}

TEST_F(PrinterSetup, RealDialogCancelled)
{
    QTimer::singleShot(0, [] {
        if (QWidget* dialog = QApplication::activeModalWidget())
            static_cast<QDialog*>(dialog)->reject();
    });
    EXPECT_FALSE(ShowPrintDialog(nullptr));
    EXPECT_EQ(Shell::PrintDlgFromPage, 1);
}

TEST(CurrentPrinterDefault, TakenFromThePrinterRegistry)
{
    TempDir dir;
    auto printers = FakePrinters::install({{"Büro", false, {}}, {"PDF", true, dir.file("p.pdf")}}, "PDF");
    SetCurrentPrinter(nullptr);
    EXPECT_EQ(CurrentPrinter().outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(CurrentPrinter().outputFileName(), dir.file("p.pdf"));
    SetCurrentPrinter(nullptr);
}
