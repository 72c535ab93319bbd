#pragma once
#include <QAbstractPrintDialog>
#include <QString>
#include <functional>
#include <memory>

class QPrinter;
class QWidget;

// The name every print job of the program carries in the printer's queue.
inline const QString kPrintJobName = QStringLiteral("Quorvel Druckausgabe");

// The program's current printer: the one the print dialogs, the preview and the invoice
// printing print on, and the one the printer set-up dialog changes. At first the default
// printer of the printer registry.
QPrinter& CurrentPrinter();
// Replaces the current printer (tests install a PDF printer).
void SetCurrentPrinter(std::unique_ptr<QPrinter> printer);
// The device name of the current printer: the system printer it prints on, else the name
// the registry gave it under ("" for a printer installed without one).
QString CurrentPrinterName();
// Makes the registry's printer of that name (exactly as listed) the current printer; false,
// and the current printer stays, when the registry lists no such printer.
bool UseInstalledPrinter(const QString& name);

// What the printer set-up dialog is shown with and what it hands back.
struct PrintDialogPages {
    int minPage = 1;
    int maxPage = 1;
    int fromPage = 1;
    int toPage = 1;
    bool pageRangeChosen = false; // in: the range is preselected; out: the user printed a range
    QAbstractPrintDialog::PrintDialogOptions options;
};

// Shows the dialog on the printer; true when confirmed, with the printer changed in place.
using PrintDialogRunner = std::function<bool(QPrinter& printer, QWidget* owner, PrintDialogPages& pages)>;
// Replaces the dialog (tests); an empty runner restores the real one. Returns the previous.
PrintDialogRunner SetPrintDialogRunner(PrintDialogRunner runner);

// Shows the printer dialog on a printer through the installed runner (or the real dialog);
// true when confirmed, with the printer changed in place.
bool RunPrintSetupDialog(QPrinter& printer, QWidget* owner, PrintDialogPages& pages);

// The dialog's options from the old dialog flags: no selection button (4), no print to file
// (hexadecimal 100000), no page range (8); page range preselected (2).
QAbstractPrintDialog::PrintDialogOptions PrintDialogOptionsFromFlags(qint32 flags);

// Shows the print dialog for the current printer with the pages of Shell::PrintDlg*. Confirmed:
// the chosen printer and settings are the current printer's, PrintDlgFromPage and
// PrintDlgToPage hold the chosen range, and the result is true. Cancelled or no usable printer:
// false, and the printer and the pages stay as they were.
bool ShowPrintDialog(QWidget* owner);
