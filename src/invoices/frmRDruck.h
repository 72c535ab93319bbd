#pragma once
#include "invoices/invoice_merge.h"
#include "platform/JetRecordset.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenuBar;
class QPushButton;
class TextControl;

// The invoice document window: the invoices of one run, read from the hand-over file when the
// window opens, shown one at a time, each merged afresh into the invoice template. Opened
// modal by the invoice run window's "&Druck"; placement key "RDruck".
class frmRDruck : public QWidget {
    Q_OBJECT
public:
    explicit frmRDruck(QWidget* parent = nullptr);
    ~frmRDruck() override;

    bool DataChanged = false;
    qint32 ActualRechnungsNr = -1;
    int DocumentPtr = 0;
    int RecCount = 0;

    // Empties the document and sets page, font, margins, zoom list and tab stops.
    void InitTx();
    // Loads the template file, when there is one, into the text control.
    void LoadLastDocument();
    // "<<", "<", ">" or ">>": shows and merges that invoice.
    void MoveRecordPointer(const QString& direction);
    void ResizeTX();
    // Gives the loaded invoices new numbers after anr; anr ends at the last one given.
    void UpdateRechnungsNrs(qint32& anr);

    TextControl* edtTX = nullptr;
    QFrame* pnlButtons = nullptr;
    QPushButton* btnFirst = nullptr;
    QPushButton* btnPrev = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnLast = nullptr;
    QLabel* lblCount = nullptr;
    QComboBox* cmbZoom = nullptr;
    QFrame* pnlTEdit = nullptr;
    QFrame* pnlZoom = nullptr;
    QFrame* pnlPrintControl = nullptr;
    QLabel* lblMess = nullptr;
    QPushButton* btnAbort = nullptr;
    QMenuBar* menuBar = nullptr;
    QAction* mnuQuit = nullptr;
    QAction* mnuNew = nullptr;
    QAction* mnuOpen = nullptr;
    QAction* mnuSave = nullptr;
    QAction* mnuDruck = nullptr;
    QAction* mnuDruck1 = nullptr;
    QAction* mnuDruck2 = nullptr;
    QAction* mnuSetup = nullptr;
    QAction* mnuHelp = nullptr;
    QList<QPushButton*> editorButtons;

    // What the window read and keeps while it is open.
    const QStringList& DocumentLines() const { return documentLines_; }
    const QStringList& InvoiceNumbers() const { return invoiceNumbers_; }
    const QStringList& InvoiceFuelNrs() const { return invoiceFuelNrs_; }
    const Invoices::MergeSettings& mergeSettings() const { return settings_; }
    qint32 AddressNr() const { return addressNr_; }
    QString TemplateFileName() const { return templateFileName_; }

    // Set by the print commands; a save in progress makes closing ask first.
    bool InvoicesPrinted = false;
    bool PrintContinue = false;
    bool SaveInProgress = false;

    // printing and files
    // The menu commands (tests call them directly; the menu items call the same).
    void mnuDruck1_Click();
    void mnuDruck2_Click();
    void mnuNew_Click();
    void mnuOpen_Click();
    void mnuSave_Click();
    void mnuSetup_Click();
    void mnuHelp_Click();
    // The save dialog and the write; true when the document was written.
    bool SaveDocumentAs();
    bool DocumentSaved = false;
    // True while a print run processes events: the menu commands and closing are refused.
    bool PrintRunning() const { return printRunning_; }

private:
    enum class PrintWhat { Document, AllInvoices };
    void printCommand(PrintWhat what);
    bool askToSaveChanges();
    void focusStep();
    bool printRunning_ = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void load();
    bool LoadAddressFile();
    void EnableControls();
    void DisableControls();
    void setControlsEnabled(bool on);
    void navigate(const QString& direction);
    void reportError(const QString& text);

    Invoices::MergeSettings settings_;
    QStringList documentLines_;
    QStringList invoiceNumbers_;
    QStringList invoiceFuelNrs_;
    QString templateFileName_;
    Invoices::InvoicePointer pointer_;
    qint32 addressNr_ = -1;
    jet::Recordset tankdatenTable_;
    jet::Recordset personalTable_;
};
