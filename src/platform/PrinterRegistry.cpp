#include "platform/PrinterRegistry.h"

#include <QLibrary>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

// The few calls of libcups that answer what QPrinterInfo leaves out, resolved at run time
// from the library Qt's own print support loads: the program needs no headers of it, and
// without it (no CUPS) every queue counts as taking jobs. The structures are those of the
// library's stable interface.
class Cups {
public:
    static const Cups* get()
    {
        static const Cups cups;
        return cups.loaded_ ? &cups : nullptr;
    }

    // The destination's option, as cupsGetNamedDest lists the queue's attributes; nothing
    // when the queue is unknown or the option missing.
    std::optional<QByteArray> destOption(const QString& printerName, const char* option) const
    {
        // Qt names an instance of a queue "queue/instance"
        const QByteArray name = printerName.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
        const QByteArray instance = printerName.section(QLatin1Char('/'), 1).toLocal8Bit();
        Dest* dest = getNamedDest_(nullptr, name.constData(), instance.isEmpty() ? nullptr : instance.constData());
        if (!dest)
            return std::nullopt;
        const char* value = getOption_(option, dest->numOptions, dest->options);
        std::optional<QByteArray> result;
        if (value)
            result = QByteArray(value);
        freeDests_(1, dest);
        return result;
    }
    // The status of the library's last request in this thread: IPP codes from 0x400 on are
    // errors (0x506: the printer takes no jobs).
    std::optional<QString> lastError() const
    {
        if (lastError_() < 0x400)
            return std::nullopt;
        return QString::fromUtf8(lastErrorString_());
    }

private:
    struct Option {
        char* name;
        char* value;
    };
    struct Dest {
        char* name;
        char* instance;
        int isDefault;
        int numOptions;
        Option* options;
    };

    Cups()
    {
        QLibrary lib(QStringLiteral("cups"), 2);
        if (!lib.load())
            return;
        getNamedDest_ = reinterpret_cast<decltype(getNamedDest_)>(lib.resolve("cupsGetNamedDest"));
        getOption_ = reinterpret_cast<decltype(getOption_)>(lib.resolve("cupsGetOption"));
        freeDests_ = reinterpret_cast<decltype(freeDests_)>(lib.resolve("cupsFreeDests"));
        lastError_ = reinterpret_cast<decltype(lastError_)>(lib.resolve("cupsLastError"));
        lastErrorString_ = reinterpret_cast<decltype(lastErrorString_)>(lib.resolve("cupsLastErrorString"));
        loaded_ = getNamedDest_ && getOption_ && freeDests_ && lastError_ && lastErrorString_;
    }

    Dest* (*getNamedDest_)(void* http, const char* name, const char* instance) = nullptr;
    const char* (*getOption_)(const char* name, int count, Option* options) = nullptr;
    void (*freeDests_)(int count, Dest* dests) = nullptr;
    int (*lastError_)() = nullptr;
    const char* (*lastErrorString_)() = nullptr;
    bool loaded_ = false;
};

// A printer that prints through a system queue (not into a file).
bool queued(const QPrinter& printer)
{
    return printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty();
}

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
    bool acceptsJobs(const QPrinter& printer) const override
    {
        if (!queued(printer))
            return true;
        const Cups* cups = Cups::get();
        return !cups || cups->destOption(printer.printerName(), "printer-is-accepting-jobs") != QByteArray("false");
    }
    std::optional<QString> jobRefused(const QPrinter& printer) const override
    {
        if (!queued(printer))
            return std::nullopt;
        // Qt's last request of the library was the job's submission
        const Cups* cups = Cups::get();
        return cups ? cups->lastError() : std::nullopt;
    }
};

std::unique_ptr<PrinterRegistry>& slot()
{
    static std::unique_ptr<PrinterRegistry> registry;
    return registry;
}

// "Der Drucker "name"" when the printer has a name of its own (a file has none).
QString printerText(const QPrinter& printer)
{
    return printer.printerName().isEmpty() ? QStringLiteral("Der Drucker")
                                           : QStringLiteral("Der Drucker \"%1\"").arg(printer.printerName());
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

QString QueueRefusal(const QPrinter& printer)
{
    if (Printers().acceptsJobs(printer))
        return {};
    return printerText(printer) + QStringLiteral(" nimmt derzeit keine Druckaufträge an");
}

QString JobNotTaken(const QPrinter& printer)
{
    const std::optional<QString> reason = Printers().jobRefused(printer);
    if (!reason)
        return {};
    return printerText(printer) + QStringLiteral(" hat den Druckauftrag nicht angenommen")
           + (reason->isEmpty() ? QString() : QStringLiteral(" (%1)").arg(*reason));
}
