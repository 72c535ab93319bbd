/*
 * Keeps the program's current printer and runs the print dialog on it. Function-local statics hold
 * the printer, its registry name and an optional replacement for the dialog; CurrentPrinter fills
 * the first two on demand. ShowPrintDialog carries pages and flags from Shell into a
 * PrintDialogPages, RunPrintSetupDialog picks the replacement or the real dialog, and a chosen
 * range goes back into Shell. A reference from CurrentPrinter is valid only until
 * SetCurrentPrinter or UseInstalledPrinter replaces the printer.
 */
#include "shell/printer_setup.h"

#include "platform/PrinterRegistry.h"
#include "platform/Prompt.h"
#include "shell/shell_state.h"

#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrinter>

namespace {

std::unique_ptr<QPrinter>& printerSlot()
{
    static std::unique_ptr<QPrinter> printer;
    return printer;
}

// the registry's name of the current printer: a PDF printer has no device name of its own
QString& printerNameSlot()
{
    static QString name;
    return name;
}

PrintDialogRunner& runnerSlot()
{
    static PrintDialogRunner runner;
    return runner;
}

bool runRealDialog(QPrinter& printer, QWidget* owner, PrintDialogPages& pages)
{
    QPrintDialog dialog(&printer, owner);
    dialog.setOptions(pages.options);
    // The upper limit is raised to the lower one if needed, since std::clamp below requires
    // ordered bounds.
    dialog.setMinMax(pages.minPage, std::max(pages.minPage, pages.maxPage));
    const int from = std::clamp(pages.fromPage, dialog.minPage(), dialog.maxPage());
    // Clamped from `from` upwards, so the range is never reversed: with limits 1 to 5, 4 to 2
    // becomes 4 to 4, and 0 to 9 becomes 1 to 5.
    dialog.setFromTo(from, std::clamp(pages.toPage, from, dialog.maxPage()));
    if (pages.pageRangeChosen)
        dialog.setPrintRange(QAbstractPrintDialog::PageRange);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Reached only after a confirmation, so a cancelled dialog leaves `pages` as the caller filled
    // it.
    pages.pageRangeChosen = dialog.printRange() == QAbstractPrintDialog::PageRange;
    pages.fromPage = dialog.fromPage();
    pages.toPage = dialog.toPage();
    return true;
}

} // namespace

QPrinter& CurrentPrinter()
{
    // Also true after SetCurrentPrinter was given a null pointer: the next use then fetches the
    // default printer anew.
    if (!printerSlot()) {
        // the registry's default printer; without one a printer that is not valid
        const QString name = Printers().defaultName();
        printerSlot() = name.isEmpty() ? std::make_unique<QPrinter>(QPrinter::HighResolution) : Printers().printer(name);
        printerNameSlot() = name;
    }
    return *printerSlot();
}

void SetCurrentPrinter(std::unique_ptr<QPrinter> printer)
{
    printerSlot() = std::move(printer);
    printerNameSlot() = printerSlot() ? printerSlot()->printerName() : QString();
}

QString CurrentPrinterName()
{
    // Called before the name slot is read, because the first call is what fills that slot.
    const QPrinter& printer = CurrentPrinter();
    // the print dialog may have moved a system printer to another device in place
    if (printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty())
        return printer.printerName();
    return printerNameSlot();
}

bool UseInstalledPrinter(const QString& name)
{
    if (name.isEmpty() || !Printers().names().contains(name))
        return false;
    printerSlot() = Printers().printer(name);
    printerNameSlot() = name;
    return true;
}

PrintDialogRunner SetPrintDialogRunner(PrintDialogRunner runner)
{
    PrintDialogRunner old = std::move(runnerSlot());
    runnerSlot() = std::move(runner);
    return old;
}

bool RunPrintSetupDialog(QPrinter& printer, QWidget* owner, PrintDialogPages& pages)
{
    return runnerSlot() ? runnerSlot()(printer, owner, pages) : runRealDialog(printer, owner, pages);
}

QAbstractPrintDialog::PrintDialogOptions PrintDialogOptionsFromFlags(qint32 flags)
{
    // The old flags forbid what Qt's options permit, hence the inverted tests. Flags 0 give every
    // option used here; 0xC (4 and 8) leaves print to file beside these two.
    QAbstractPrintDialog::PrintDialogOptions options =
        QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize;
    if (!(flags & 0x4))
        options |= QAbstractPrintDialog::PrintSelection;
    if (!(flags & 0x8))
        options |= QAbstractPrintDialog::PrintPageRange;
    if (!(flags & 0x100000))
        options |= QAbstractPrintDialog::PrintToFile;
    return options;
}

bool ShowPrintDialog(QWidget* owner)
{
    QPrinter& printer = CurrentPrinter();
    if (!printer.isValid()) {
        Prompt::message(QStringLiteral("Fehler beim Laden des Druckertreibers, Code: Kein Drucker installiert"),
                        Prompt::Icon::Warning);
        // a caller's busy pointer is the caller's to restore
        return false;
    }
    PrintDialogPages pages;
    pages.minPage = Shell::PrintDlgMinPage;
    pages.maxPage = Shell::PrintDlgMaxPage;
    pages.fromPage = Shell::PrintDlgFromPage;
    pages.toPage = Shell::PrintDlgToPage;
    // Flag 2 is a preselection and no dialog option, so it is read here and not in
    // PrintDialogOptionsFromFlags.
    pages.pageRangeChosen = (Shell::PrintDlgFlags & 0x2) != 0;
    pages.options = PrintDialogOptionsFromFlags(Shell::PrintDlgFlags);

    // the caller's orientation seeds the dialog; a cancelled dialog leaves the printer as it was
    const QPageLayout::Orientation before = printer.pageLayout().orientation();
    // Only 2 means landscape; any other value gives portrait.
    printer.setPageOrientation(Shell::PrintDlgOrientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    const bool confirmed = RunPrintSetupDialog(printer, owner, pages);
    if (!confirmed) {
        // The orientation is all that was changed before the dialog, so it is all that is undone;
        // a replacement runner must itself leave the printer alone when it returns false.
        printer.setPageOrientation(before);
        return false;
    }
    // Without a chosen range the page numbers in Shell keep their former values, although the
    // result is still true.
    if (pages.pageRangeChosen) {
        Shell::PrintDlgFromPage = short(pages.fromPage);
        Shell::PrintDlgToPage = short(pages.toPage);
    }
    return true;
}
