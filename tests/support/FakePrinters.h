#pragma once
#include "platform/PrinterRegistry.h"

#include <QPrinter>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

// A set of printers a test installs for its lifetime: each either prints into a PDF file or
// is known but unusable. A printer can stand for a queue that takes no jobs (refused before
// the first page) or one that drops the job it was handed (refused after the end, with the
// print system's status, or deleted meanwhile), while its pages still go into the file. Restores the registry installed before.
class FakePrinters : public PrinterRegistry {
public:
    struct Entry {
        QString name;
        bool usable = true;
        QString pdfFile;   // where a usable printer's output goes
        bool acceptsJobs = true; // false: the queue says it takes no jobs
        bool takesJob = true;    // false: a job handed to the queue is refused
        int refusal = 0x0506;    // then with this status (IPP's: the queue takes no jobs)
        bool gone = false;       // and the queue deleted (while the print dialog was open)
    };

    FakePrinters(std::vector<Entry> entries, QString defaultName) : entries_(std::move(entries)), default_(std::move(defaultName)) {}

    // Installs a copy of the set; the returned guard puts the previous registry back.
    class Installed {
    public:
        explicit Installed(std::unique_ptr<PrinterRegistry> previous) : previous_(std::move(previous)) {}
        ~Installed() { InstallPrinters(std::move(previous_)); }
        Installed(const Installed&) = delete;
        Installed& operator=(const Installed&) = delete;

    private:
        std::unique_ptr<PrinterRegistry> previous_;
    };
    static std::unique_ptr<Installed> install(std::vector<Entry> entries, QString defaultName)
    {
        return std::make_unique<Installed>(
            InstallPrinters(std::make_unique<FakePrinters>(std::move(entries), std::move(defaultName))));
    }

    QStringList names() const override
    {
        QStringList result;
        for (const Entry& e : entries_)
            result << e.name;
        return result;
    }
    QString defaultName() const override { return default_; }
    bool usable(const QString& name) const override
    {
        const Entry* e = find(name);
        return e && e->usable;
    }
    std::unique_ptr<QPrinter> printer(const QString& name) const override
    {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setPageSize(QPageSize(QPageSize::A4));
        if (const Entry* e = find(name); e && e->usable) {
            p->setOutputFormat(QPrinter::PdfFormat);
            p->setOutputFileName(e->pdfFile);
        } else {
            p->setPrinterName(name);
        }
        return p;
    }

    bool acceptsJobs(const QPrinter& printer) const override
    {
        const Entry* e = queueOf(printer);
        return !e || e->acceptsJobs;
    }
    std::optional<JobRefusal> jobRefused(const QPrinter& printer) const override
    {
        const Entry* e = queueOf(printer);
        if (!e || e->takesJob)
            return std::nullopt;
        return JobRefusal{e->refusal, e->gone};
    }

private:
    // The entry a printer of this registry prints through: its output file tells.
    const Entry* queueOf(const QPrinter& printer) const
    {
        for (const Entry& e : entries_)
            if (e.usable && !e.pdfFile.isEmpty() && e.pdfFile == printer.outputFileName())
                return &e;
        return nullptr;
    }
    const Entry* find(const QString& name) const
    {
        for (const Entry& e : entries_)
            if (e.name == name)
                return &e;
        return nullptr;
    }
    std::vector<Entry> entries_;
    QString default_;
};
