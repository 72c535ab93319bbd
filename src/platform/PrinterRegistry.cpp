#include "platform/PrinterRegistry.h"

#include <QHash>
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
        Dest* dest = namedDest(printerName);
        if (!dest)
            return std::nullopt;
        const char* value = getOption_(option, dest->numOptions, dest->options);
        std::optional<QByteArray> result;
        if (value)
            result = QByteArray(value);
        freeDests_(1, dest);
        return result;
    }
    // The status of the library's last request in this thread when it is an error: IPP codes
    // from 0x400 on (0x506: the printer takes no jobs).
    std::optional<int> lastError() const
    {
        const int status = lastError_();
        return status >= kFirstError ? std::optional<int>(status) : std::nullopt;
    }
    // Whether the system knows the queue.
    bool knows(const QString& printerName) const
    {
        Dest* dest = namedDest(printerName);
        if (dest)
            freeDests_(1, dest);
        return dest != nullptr;
    }

    static constexpr int kFirstError = 0x0400;
    static constexpr int kServiceUnavailable = 0x0502;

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

    Dest* namedDest(const QString& printerName) const
    {
        // Qt names an instance of a queue "queue/instance"
        const QByteArray name = printerName.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
        const QByteArray instance = printerName.section(QLatin1Char('/'), 1).toLocal8Bit();
        return getNamedDest_(nullptr, name.constData(), instance.isEmpty() ? nullptr : instance.constData());
    }

    Cups()
    {
        QLibrary lib(QStringLiteral("cups"), 2);
        if (!lib.load())
            return;
        getNamedDest_ = reinterpret_cast<decltype(getNamedDest_)>(lib.resolve("cupsGetNamedDest"));
        getOption_ = reinterpret_cast<decltype(getOption_)>(lib.resolve("cupsGetOption"));
        freeDests_ = reinterpret_cast<decltype(freeDests_)>(lib.resolve("cupsFreeDests"));
        lastError_ = reinterpret_cast<decltype(lastError_)>(lib.resolve("cupsLastError"));
        loaded_ = getNamedDest_ && getOption_ && freeDests_ && lastError_;
    }

    Dest* (*getNamedDest_)(void* http, const char* name, const char* instance) = nullptr;
    const char* (*getOption_)(const char* name, int count, Option* options) = nullptr;
    void (*freeDests_)(int count, Dest* dests) = nullptr;
    int (*lastError_)() = nullptr;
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
    std::optional<JobRefusal> jobRefused(const QPrinter& printer) const override
    {
        if (!queued(printer))
            return std::nullopt;
        // Qt's last request of the library was the job's submission
        const Cups* cups = Cups::get();
        const std::optional<int> status = cups ? cups->lastError() : std::nullopt;
        if (!status)
            return std::nullopt;
        // a queue deleted after it was chosen fails the job as a missing file would; a system
        // that cannot be reached knows no queue at all
        return JobRefusal{*status, *status != Cups::kServiceUnavailable && !cups->knows(printer.printerName())};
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

// The reason of a refused job in words: the IPP status codes a queue or the print system gives.
QString refusalReason(const PrinterRegistry::JobRefusal& refusal)
{
    if (refusal.queueGone)
        return QStringLiteral("die Druckerwarteschlange gibt es nicht mehr");
    static const QHash<int, const char*> reasons{
        {0x0400, "die Anfrage war fehlerhaft"},
        {0x0401, "der Zugriff ist verboten"},
        {0x0402, "eine Anmeldung ist nötig"},
        {0x0403, "der Benutzer darf auf diesem Drucker nicht drucken"},
        {0x0404, "der Auftrag ist nicht ausführbar"},
        {0x0405, "das Drucksystem hat nicht rechtzeitig geantwortet"},
        {0x0406, "die Druckerwarteschlange gibt es nicht"},
        {0x0407, "die Druckerwarteschlange gibt es nicht mehr"},
        {0x0408, "der Auftrag ist zu groß"},
        {0x040A, "das Dokumentformat wird nicht unterstützt"},
        {0x0500, "interner Fehler des Drucksystems"},
        {0x0501, "der Vorgang wird nicht unterstützt"},
        {0x0502, "das Drucksystem ist nicht erreichbar"},
        {0x0504, "Fehler am Gerät"},
        {0x0505, "vorübergehender Fehler des Drucksystems"},
        {0x0506, "die Warteschlange nimmt keine Aufträge an"},
        {0x0507, "der Drucker ist beschäftigt"},
        {0x0508, "der Auftrag wurde abgebrochen"},
        {0x1000, "die Anmeldung wurde abgebrochen"},
    };
    if (const char* reason = reasons.value(refusal.status))
        return QString::fromUtf8(reason);
    return QStringLiteral("Fehler 0x%1 des Drucksystems").arg(refusal.status, 4, 16, QLatin1Char('0'));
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
    const std::optional<PrinterRegistry::JobRefusal> refusal = Printers().jobRefused(printer);
    if (!refusal)
        return {};
    return printerText(printer) + QStringLiteral(" hat den Druckauftrag nicht angenommen (%1)").arg(refusalReason(*refusal));
}
