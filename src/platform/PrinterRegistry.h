#pragma once
#include <QString>
#include <QStringList>
#include <memory>

class QPrinter;

// The printers the program can print on: the system's (CUPS through QPrinterInfo), or the
// set a test installs (a PDF printer, an unusable one, none).
class PrinterRegistry {
public:
    virtual ~PrinterRegistry() = default;
    // Names in the system's order.
    virtual QStringList names() const = 0;
    // The default printer's name; empty when there is none.
    virtual QString defaultName() const = 0;
    // Whether the printer can be printed on now (known, and not in an error state).
    virtual bool usable(const QString& name) const = 0;
    // A printer set up for that name (an unknown name gives a printer that is not valid).
    virtual std::unique_ptr<QPrinter> printer(const QString& name) const = 0;
};

// The installed registry, the system's unless a test installed another.
PrinterRegistry& Printers();
// Installs a registry (nullptr: the system's again); returns the one installed before.
std::unique_ptr<PrinterRegistry> InstallPrinters(std::unique_ptr<PrinterRegistry> registry);
