#include "platform/PrinterRegistry.h"
#include "shell/printer_setup.h"
#include "shell/shell_state.h"
#include "support/FakePrinters.h"
#include "support/QtPrinters.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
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

// The system's dialog itself: what the user sets there reaches the printer the invoices are
// then printed on, and the chosen page range the page variables.
TEST_F(PrinterSetup, ConfirmedRangeAndSettingsReachThePrinter)
{
    TempDir folder;
    CurrentPrinter().setOutputFileName(folder.file("rechnungen.pdf"));
    Shell::PrintDlgOrientation = 2;
    Shell::PrintDlgFlags = 0x100004;
    QStringList missing;
    bool rangeOffered = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            missing << "dialog";
            return;
        }
        // the page variables are offered as the dialog's range
        rangeOffered = dialog->minPage() == 1 && dialog->maxPage() == 5 && dialog->fromPage() == 1
                       && dialog->toPage() == 5 && !dialog->testOption(QAbstractPrintDialog::PrintToFile)
                       && !dialog->testOption(QAbstractPrintDialog::PrintSelection);
        auto* copies = dialog->findChild<QSpinBox*>("copies");
        auto* range = dialog->findChild<QRadioButton*>("printRange");
        auto* from = dialog->findChild<QSpinBox*>("from");
        auto* to = dialog->findChild<QSpinBox*>("to");
        if (!copies || !range || !from || !to) {
            missing << "controls";
            dialog->reject();
            return;
        }
        copies->setValue(2);
        range->setChecked(true);
        from->setValue(2);
        to->setValue(3);
        dialog->accept();
    });
    ASSERT_TRUE(ShowPrintDialog(nullptr));
    ASSERT_TRUE(missing.isEmpty()) << missing.join(' ').toStdString();
    EXPECT_TRUE(rangeOffered);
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

// No test sees the machine's own printers, whatever CUPS holds there (a PDF queue as the
// default on a desktop, a depot's office printers): the system registry, the one no test
// installed, knows none and names no default.
TEST(MachinePrinters, NeverSeenByATest)
{
    EXPECT_TRUE(Printers().names().isEmpty()) << Printers().names().join(", ").toStdString();
    EXPECT_EQ(Printers().defaultName(), "");
}
