// The document window's print commands: the document shown, or every invoice of the run
// merged afresh, drawn page by page into the current printer in one job.
#include "invoices/frmRDruck.h"

#include "invoices/document_data.h"

#include "platform/JetError.h"
#include "platform/PrinterRegistry.h"
#include "platform/Prompt.h"
#include "platform/TextControl.h"
#include "shell/BusyCursor.h"
#include "shell/printer_setup.h"
#include "shell/shell_state.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QTextEdit>
#include <QToolBar>
#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

// A failure of the printer itself, with the text the message shows.
class PrintFailure : public std::runtime_error {
public:
    explicit PrintFailure(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// One print job on the printer: every page drawn goes on a sheet of its own. The job opens
// with its first page and a sheet is started only for a page that is drawn, so neither an
// abort after a page break nor a page missing from a shorter invoice leaves an empty sheet.
class PrintJob {
public:
    // The job carries the program's name in the printer's queue, as the lists' and the
    // report's do.
    explicit PrintJob(QPrinter& printer) : printer_(printer) { printer_.setDocName(kPrintJobName); }
    ~PrintJob() { end(); }

    void page(TextControl& tx, int n)
    {
        if (!painter_.isActive()) {
            started_ = true;
            if (!painter_.begin(&printer_))
                throw PrintFailure(QStringLiteral("Der Drucker kann nicht geöffnet werden"));
        } else if (!printer_.newPage()) {
            throw PrintFailure(QStringLiteral("Keine neue Seite möglich"));
        }
        tx.setPrintDevice(&painter_);
        tx.PrintPage(n);
        tx.setPrintDevice(nullptr);
    }
    // Ends the job; false when the printer did not take it.
    bool end() { return !painter_.isActive() || painter_.end(); }
    // Whether a page was drawn, so that a job went to the printer.
    bool started() const { return started_; }

private:
    QPrinter& printer_;
    QPainter painter_;
    bool started_ = false;
};

const QString kPrinterUnavailable = QStringLiteral(
    "Der aktuell ausgewählte Drucker ist derzeit nicht verfügbar, wählen Sie unter 'Einstellungen' einen "
    "anderen Drucker aus.");

const QString kNumberMoved = QStringLiteral(
    "Die Rechnungsnummer der angezeigten Rechnung ist inzwischen in einem anderen Lauf vergeben worden. Die "
    "Rechnung trägt jetzt die Nummer %1 (Änderungen daran wurden verworfen); bitte prüfen Sie sie und drucken Sie "
    "sie erneut.");
const QString kNoTemplate = QStringLiteral(
    "Für die Rechnungen ist keine Vorlage eingestellt (oder die Vorlagendatei fehlt). Öffnen Sie eine "
    "Rechnungsvorlage mit \"Öffnen\" und speichern Sie sie mit \"Speichern\": dann werden die Rechnungen in "
    "diese Vorlage gedruckt.");
const QString kNoPlaceholder = QStringLiteral(
    "Die Rechnungsvorlage enthält keinen Platzhalter wie %Name%, %RechnungsNr% oder %Summe%: jede Rechnung würde "
    "ohne Anschrift, Tankungen und Beträge gedruckt. Bitte ergänzen Sie die Vorlage und speichern Sie sie.");

} // namespace

void frmRDruck::mnuDruck1_Click() { printCommand(PrintWhat::Document); }
void frmRDruck::mnuDruck2_Click() { printCommand(PrintWhat::AllInvoices); }

void frmRDruck::printCommand(PrintWhat what)
{
    // the menus stay usable while a run lets events through; a second command waits for none
    if (printRunning_)
        return;
    if (!CurrentPrinter().isValid() || !Printers().usable(CurrentPrinterName())) {
        Prompt::message(kPrinterUnavailable, Prompt::Icon::Warning);
        return;
    }
    if (what == PrintWhat::AllInvoices && RecCount == 0) {
        Prompt::message(QStringLiteral("Fehler beim Drucken, Code: Keine Datensätze gefunden"), Prompt::Icon::Warning);
        focusStep();
        return;
    }

    struct Running {
        bool& flag;
        explicit Running(bool& f) : flag(f) { flag = true; }
        ~Running() { flag = false; }
    } running(printRunning_);
    bool started = false;
    auto restoreWindow = [this] {
        pnlPrintControl->hide();
        pnlButtons->setEnabled(true);
        edtTX->TXButtonBar()->setEnabled(true);
        edtTX->TXRuler()->setEnabled(true);
        edtTX->editor()->setEnabled(true);
    };
    std::unique_ptr<BusyCursor> busy;
    // A failed run: the job has ended with the pages sent so far; the changed-flag is not
    // restored. An empty text has been reported where it happened.
    auto failed = [&](const QString& text) {
        givePendingNumberBack();
        if (busy)
            busy->done();
        if (!text.isEmpty())
            Prompt::message(QStringLiteral("Fehler beim Drucken, Code: ") + text, Prompt::Icon::Warning);
        if (started)
            restoreWindow();
    };
    try {
        // Each invoice is printed as it comes from the template; one that cannot be shown
        // (a broken address line) ends the run rather than printing the bare template.
        auto moveTo = [this](const QString& direction) {
            MoveRecordPointer(direction);
            if (addressNr_ < 0)
                throw PrintFailure(QString()); // "Adressdaten korrupt" has been shown
        };
        if (what == PrintWhat::AllInvoices) {
            moveTo(QStringLiteral("<<"));
            // the invoices come from the template: without one, or with one that names no
            // placeholder, every sheet of the run would be blank or the same
            const QString problem = templateFileName_.isEmpty() ? kNoTemplate
                                    : !templateHoldsPlaceholder_ ? kNoPlaceholder
                                                                 : QString();
            if (!problem.isEmpty()) {
                Prompt::message(problem, Prompt::Icon::Warning);
                focusStep();
                return;
            }
        }

        const bool changedBefore = DataChanged;
        const short pages = short(std::min<int>(edtTX->PageCount(), std::numeric_limits<short>::max()));
        Shell::PrintDlgMinPage = 1;
        Shell::PrintDlgMaxPage = pages;
        Shell::PrintDlgFromPage = 1;
        Shell::PrintDlgToPage = pages;
        Shell::PrintDlgOrientation = 0;
        CurrentPrinter().setPageOrientation(QPageLayout::Portrait);
        Shell::PrintDlgFlags = 1048580; // no selection, no print to file
        // owned by this window, so that it and this window stay in front of the run window
        if (!ShowPrintDialog(this))
            return;
        const int from = Shell::PrintDlgFromPage;
        const int to = Shell::PrintDlgToPage;
        // the dialog may have chosen another printer; the program prints the copies itself
        QPrinter& printer = CurrentPrinter();
        const int copies = std::max(1, printer.copyCount());
        printer.setCopyCount(1);
        QApplication::processEvents();
        // a queue that takes no jobs would swallow the run without a word
        if (const QString refusal = QueueRefusal(printer); !refusal.isEmpty())
            throw PrintFailure(refusal);
        runStart_ = {false, -1, highestPrinted_, InvoicesPrinted};

        // Each invoice's number is taken, and stored, before its first page is drawn: a run
        // ended hard afterwards never gives it out again. So when one cannot be stored, the
        // counter still holds every number printed: this invoice is not printed, and there is
        // nothing for the user to enter.
        auto takeNumber = [this]() {
            bool moved = false;
            const QString number = invoiceNumbers_.value(DocumentPtr - 1);
            const Invoices::TakenInvoiceNr taken = takeShownNumber(moved);
            if (moved)
                mergeShownAgain();
            if (!taken.ok)
                throw PrintFailure(CounterNotStoredText(number, taken.failure, false));
            return moved;
        };
        if (what == PrintWhat::Document && invoiceShown_ && takeNumber()) {
            // the invoice shown carried a number another run may have printed meanwhile; its
            // new number stays free until the user prints it
            givePendingNumberBack();
            busy.reset();
            Prompt::message(kNumberMoved.arg(invoiceNumbers_.value(DocumentPtr - 1)), Prompt::Icon::Warning);
            focusStep();
            return;
        }

        // the panel is sized for each text it shows, so that no page number is cut off
        auto showProgress = [this](const QString& text) {
            lblMess->setText(text);
            pnlPrintControl->adjustSize();
            pnlPrintControl->move((width() - pnlPrintControl->width()) / 2,
                                  (height() - pnlPrintControl->height()) / 2);
        };
        showProgress(QStringLiteral("Drucken Seite %1 von %2").arg(from).arg(to));
        pnlPrintControl->show();
        pnlPrintControl->raise();
        pnlButtons->setEnabled(false);
        edtTX->TXButtonBar()->setEnabled(false);
        edtTX->TXRuler()->setEnabled(false);
        busy = std::make_unique<BusyCursor>();
        PrintContinue = true;
        started = true;

        PrintJob job(printer);
        // A range kept as offered means every page: each invoice of a run is printed whole,
        // however many pages it has, and only a range the user narrowed applies to all.
        const bool wholeInvoices = what == PrintWhat::AllInvoices && from == 1 && to == pages;
        // the chosen range of the document shown, once per copy; false when aborted
        auto printShown = [&]() {
            const int last = wholeInvoices ? edtTX->PageCount() : to;
            for (int copy = 1; copy <= copies; ++copy) {
                for (int page = from; page <= last; ++page) {
                    showProgress(QStringLiteral("Drucken Seite %1 von %2").arg(page).arg(last));
                    QApplication::processEvents();
                    if (page <= edtTX->PageCount()) {
                        job.page(*edtTX, page);
                        // from here on the numbers of this run are used, whatever follows
                        InvoicesPrinted = true;
                        pendingNumber_ = {};
                        noteShownPrinted();
                    }
                    if (!PrintContinue) {
                        busy->done();
                        Prompt::message(QStringLiteral("Drucken Abgebrochen"), Prompt::Icon::None, Prompt::kAppTitle);
                        return false;
                    }
                }
            }
            return true;
        };
        if (what == PrintWhat::Document) {
            printShown();
            givePendingNumberBack();
        } else {
            const int count = RecCount;
            for (int i = 1; i <= count; ++i) {
                takeNumber();
                const bool goOn = printShown();
                // an invoice of which no page came out (a range beyond its pages) used no number
                givePendingNumberBack();
                if (!goOn)
                    break;
                moveTo(QStringLiteral(">"));
            }
        }
        if (!job.end())
            throw PrintFailure(QStringLiteral("Der Druckauftrag konnte nicht abgeschlossen werden"));
        // Qt hands the job over without learning whether a queue took it: a job that never
        // reached one has printed nothing, and its numbers are free again.
        if (const QString lost = job.started() ? JobNotTaken(printer) : QString(); !lost.isEmpty()) {
            giveRunNumbersBack();
            throw PrintFailure(lost);
        }
        InvoicesPrinted = true;
        storeHighestPrinted();
        QApplication::processEvents();
        restoreWindow();
        DataChanged = changedBefore;
    } catch (const PrintFailure& e) {
        failed(e.text());
    } catch (const jet::Error& e) {
        failed(e.description());
    } catch (const TextControlError& e) {
        failed(e.text());
    }
    busy.reset();
    focusStep();
}
