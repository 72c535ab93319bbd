#pragma once
#include "invoices/invoice_merge.h"
#include "invoices/invoice_settings.h"
#include "platform/JetRecordset.h"

#include <QString>
#include <QStringList>
#include <QStyle>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QScrollBar;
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
    // The size the window opens at when no placement is stored: a page's width at 100 % and as
    // much of its height as the screen has room for.
    QSize OpeningSize() const;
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
    // The warning when an invoice number could not be stored as the last one issued, with the
    // reason the write gave; it asks for the next number in the settings only for a number
    // used (a page of it printed), as then the counter may be behind the invoices on paper.
    static QString CounterNotStoredText(const QString& number, const std::optional<IniFile::WriteFailure>& failure,
                                        bool numberUsed);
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
    // The invoice numbers: the counter as this window uses it (which numbers another copy
    // gave out), and the highest number printed since the window opened.
    Invoices::InvoiceCounter counter_;
    qint32 highestPrinted_ = -1;
    bool invoiceShown_ = false;
    Invoices::InvoicePointer stepFrom_;
    QString stepDirection_;
    // Takes the number of the invoice shown before its first page is drawn; moved when
    // another copy gave it out, and the invoices count on behind the counter. Not ok when the
    // counter could not be stored: the invoice must not be printed.
    Invoices::TakenInvoiceNr takeShownNumber(bool& moved);
    // The invoice shown gets `nr`, and each after it that holds another copy's number or one
    // above the counter (which the moved numbers reach) the next free one.
    void moveBehindCounter(qint32 nr, qint32 counter);
    // Stores the highest number printed unless the file holds a higher one; tells the user
    // when that failed.
    void storeHighestPrinted();
    // The number of the invoice shown; -1 for none (the template, a document, "---").
    qint32 shownNumber() const;
    // Notes the number of the invoice shown as printed: a page of it was drawn.
    void noteShownPrinted();
    // The number taken for the invoice shown while none of its pages is drawn yet, and the
    // counter and highest printed number before it: given back when no page comes out.
    struct PendingNumber {
        qint32 nr = -1;
        qint32 counterBefore = -1;
        qint32 highestBefore = -1;
    } pendingNumber_;
    void givePendingNumberBack();
    // The numbers as a print run found them, until its first number is taken: given back
    // when the run's job reached no queue, as if nothing had been printed.
    struct RunStart {
        bool tookNumber = false;
        qint32 counterBefore = -1;
        qint32 highestBefore = -1;
        bool printedBefore = false;
        QList<qint32> printed; // the numbers the run printed first
    } runStart_;
    void giveRunNumbersBack();
    void mergeShownAgain();
    // the placeholders a template may hold, and whether the template file loaded last holds one
    QStringList placeholderNames_;
    bool templateHoldsPlaceholder_ = false;
    qint32 addressNr_ = -1;
    jet::Recordset tankdatenTable_;
    jet::Recordset personalTable_;

    // editor tools
public:
    void CopyToClipBoard();
    void CutToClipboard();
    void InsertFromClipboard();
    // The zoom an entry of the zoom list gives for the editing view's size in pixels: the page
    // width or height the document is set up with fills 96 % of it; at least 10. None for an
    // entry that is no number.
    static std::optional<int> ZoomForEntry(const QString& entry, int viewWidthPixels, int viewHeightPixels);
    QPushButton* btnCopy = nullptr;
    QPushButton* btnCut = nullptr;
    QPushButton* btnInsert = nullptr;
    QPushButton* btnFind = nullptr;
    QPushButton* btnUndo = nullptr;
    QPushButton* btnFormatChar = nullptr;
    QPushButton* btnParagraph = nullptr;
    QPushButton* btnBullets = nullptr;
    QPushButton* btnTabulator = nullptr;
    QPushButton* btnGrafic = nullptr;
    QPushButton* btnTabelle = nullptr;
    QPushButton* btnTEClose = nullptr;
    QPushButton* btnSpalteNeu = nullptr;
    QPushButton* btnTSpalteDelete = nullptr;
    QPushButton* btnTTabelleDelete = nullptr;
    QPushButton* btnTTabelleEdit = nullptr;
    QPushButton* btnZWeiter = nullptr;
    QPushButton* btnZAbbrechen = nullptr;
    QLineEdit* txtPercent = nullptr;
    QScrollBar* VScroll1 = nullptr;
    int TableId = 0;
    // The picture import's file dialog (title, filter of the open dialog): the chosen file,
    // empty when the user cancelled. Tests replace it.
    std::function<QString(const QString& title, const QString& filter)> ChoosePictureFile;

private:
    // A square tool-strip button showing the icon theme's picture, with its tool tip.
    QPushButton* PictureButton(const char* name, const char* icon, QStyle::StandardPixmap fallback, const char* tip);
    void BuildEditorTools(QHBoxLayout* strip);
    void ConnectEditorEvents();
    void EditorClosingStep();
    bool EditorFocusRefused();
    void ClipboardCommand(int action);
    void btnFind_Click();
    void DialogCommand(void (TextControl::*dialog)());
    void btnUndo_Click();
    void btnGrafic_Click();
    void btnTabelle_Click();
    void btnTEClose_Click();
    void btnSpalteNeu_Click();
    void btnTSpalteDelete_Click();
    void btnTTabelleDelete_Click();
    void btnTTabelleEdit_Click();
    void SelectTable();
    void cmbZoom_Click();
    void OpenScalingPanel();
    void btnZWeiter_Click();
    void CloseScalingPanel();
    void LeavePercentBox();
    void edtTX_TextChanged();
    void edtTX_KeyEvent(int& key, int& shift);
    void edtTX_ErrorEvent(int number, const QString& text, bool& handled);
    bool inTableCommand_ = false;
    bool merging_ = false;
};
