#include "platform/PrinterRegistry.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace {

class SystemPrinters : public PrinterRegistry {
public:
    QStringList names() const override { return QPrinterInfo::availablePrinterNames(); }
    QString defaultName() const override { return QPrinterInfo::defaultPrinterName(); }
    bool usable(const QString& name) const override
    {
        if (name.isEmpty())
            return false;
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        return !info.isNull() && info.state() != QPrinter::Error;
    }
    std::unique_ptr<QPrinter> printer(const QString& name) const override
    {
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        if (info.isNull()) {
            auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
            p->setPrinterName(name);
            return p;
        }
        return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
};

std::unique_ptr<PrinterRegistry>& slot()
{
    static std::unique_ptr<PrinterRegistry> registry;
    return registry;
}

} // namespace

PrinterRegistry& Printers()
{
    if (!slot())
        slot() = std::make_unique<SystemPrinters>();
    return *slot();
}

std::unique_ptr<PrinterRegistry> InstallPrinters(std::unique_ptr<PrinterRegistry> registry)
{
    std::unique_ptr<PrinterRegistry> old = std::move(slot());
    slot() = std::move(registry);
    return old;
}
