// The document window's file commands: a new empty document, opening a template file and
// saving the document as the template; and the commands that end with the focus step.
#include "invoices/frmRDruck.h"

#include "invoices/document_files.h"
#include "invoices/frmRSetup.h"
#include "invoices/invoice_settings.h"
#include "platform/Prompt.h"
#include "platform/TextControl.h"
#include "shell/BusyCursor.h"
#include "shell/help_topics.h"
#include "shell/ini_access.h"

#include <QApplication>
#include <QPushButton>
#include <QTextEdit>

using namespace Invoices;

namespace {

const QString kChangedQuestion = QStringLiteral("Daten wurden geändert. Sichern?");

} // namespace

void frmRDruck::focusStep()
{
    if (edtTX->editor()->isEnabled() && edtTX->editor()->isVisible())
        edtTX->editor()->setFocus();
    ResizeTX();
}

// Unsaved changes: asks to save them first. False when the user wanted them saved and they
// were not (dialog cancelled or the write failed): the command must stop.
bool frmRDruck::askToSaveChanges()
{
    if (!DataChanged)
        return true;
    if (Prompt::ask(kChangedQuestion, Prompt::Buttons::YesNo, Prompt::Icon::Question) != Prompt::Answer::Yes)
        return true;
    mnuSave_Click();
    return DocumentSaved;
}

void frmRDruck::mnuNew_Click()
{
    if (printRunning_)
        return;
    if (Prompt::ask(QStringLiteral("Initialisieren Weiter?"), Prompt::Buttons::YesNo, Prompt::Icon::Question)
            == Prompt::Answer::Yes
        && askToSaveChanges()) {
        InitTx();
        // the document is no invoice any more, only a template being written
        addressNr_ = -1;
        invoiceShown_ = false;
        QApplication::processEvents();
        DataChanged = false;
    }
    focusStep();
}

void frmRDruck::mnuOpen_Click()
{
    if (printRunning_)
        return;
    if (askToSaveChanges()) {
        const QString chosen = ChooseDocumentFile(this, DocumentFileMode::Open, templateFileName_);
        if (!chosen.isEmpty()) {
            InitTx();
            addressNr_ = -1;
            invoiceShown_ = false;
            templateFileName_ = chosen;
            try {
                LoadLastDocument();
            } catch (const TextControlError& e) {
                // the empty document stays; the file is still the one the window works with
                reportError(e.text());
            }
            QApplication::processEvents();
            DataChanged = false;
            if (auto* undo = findChild<QPushButton*>(QStringLiteral("btnUndo")))
                undo->setEnabled(false);
        }
    }
    focusStep();
}

void frmRDruck::mnuSave_Click()
{
    if (printRunning_)
        return;
    DocumentSaved = false;
    // a merged invoice would become the template of every following invoice
    const bool invoiceShown = addressNr_ >= 0;
    if (!invoiceShown
        || Prompt::ask(QStringLiteral("Angezeigte Rechnung als neue Vorlage speichern?"), Prompt::Buttons::YesNo,
                       Prompt::Icon::Question)
               == Prompt::Answer::Yes) {
        if (SaveDocumentAs()) {
            QApplication::processEvents();
            DocumentSaved = true;
            DataChanged = false;
            if (auto* undo = findChild<QPushButton*>(QStringLiteral("btnUndo")))
                undo->setEnabled(false);
        }
    }
    QApplication::processEvents();
    focusStep();
}

bool frmRDruck::SaveDocumentAs()
{
    const QString chosen = ChooseDocumentFile(this, DocumentFileMode::Save, templateFileName_);
    if (chosen.isEmpty())
        return false;
    BusyCursor busy;
    SaveInProgress = true;
    try {
        // written beside the old file and renamed over it: a failed write keeps the old template;
        // every clerk's invoice run takes it
        edtTX->SaveDocument(chosen, true);
    } catch (const TextControlError& e) {
        SaveInProgress = false;
        busy.done();
        Prompt::message(QStringLiteral("Fehler beim Speichern des Dokuments, Code: ") + e.text(),
                        Prompt::Icon::Warning);
        return false;
    }
    templateFileName_ = chosen;
    // the document is saved; that the next opening will not find it is told, not hidden
    IniWrites ini;
    ini.write(QStringLiteral("Quorvel"), QStringLiteral("RFilename"), templateFileName_);
    DataChanged = false;
    SaveInProgress = false;
    return true;
}

void frmRDruck::mnuSetup_Click()
{
    if (printRunning_)
        return;
    // A start number stored for the next run is this window's write of the counter; whatever
    // else moved the counter while the dialog was open was another copy's.
    ShowInvoiceSettings(this, {RecCount, [this](qint32 last) { UpdateRechnungsNrs(last); },
                               [this] { DataChanged = true; }, edtTX,
                               [this](qint32 last, const CounterSeen& seen) { return counter_.storeChosen(last, seen); }});
    focusStep();
}

void frmRDruck::mnuHelp_Click()
{
    if (printRunning_)
        return;
    ShowHelpTopic(this, 12200);
    focusStep();
}
