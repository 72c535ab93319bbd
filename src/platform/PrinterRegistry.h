#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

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

    // Why a queue did not take a job: the print system's status (IPP's numbers, errors from
    // 0x0400 on) and whether the queue is gone (deleted while the job was made, say while the
    // print dialog was open). The system's own words for it are English and say little ("No
    // such file or directory"), so the program tells the reason in its own (JobNotTaken).
    struct JobRefusal {
        int status = 0;
        bool queueGone = false;
    };

    // What Qt does not tell of a print job: a queue can be idle and enabled and still refuse
    // every job (cupsreject), and Qt hands a finished job over without learning whether the
    // queue took it. Both are asked of the printer a job goes to; a printer without a queue
    // (a file) takes every job, and so does one the system cannot tell about.
    // Whether the printer's queue takes jobs now.
    virtual bool acceptsJobs(const QPrinter& printer) const = 0;
    // Right after a job has ended on the printer: nothing when its queue took the job, else
    // why not.
    virtual std::optional<JobRefusal> jobRefused(const QPrinter& printer) const = 0;
};

// The installed registry, the system's unless a test installed another.
PrinterRegistry& Printers();
// Installs a registry (nullptr: the system's again); returns the one installed before.
std::unique_ptr<PrinterRegistry> InstallPrinters(std::unique_ptr<PrinterRegistry> registry);

// The checks every print job makes through the installed registry, each giving the text of
// the failure to report after "Fehler beim Drucken, Code: ", or an empty text when all is
// well: before the first page whether the queue takes jobs, after the end whether it took
// the job, and if not, why, in German.
QString QueueRefusal(const QPrinter& printer);
QString JobNotTaken(const QPrinter& printer);
