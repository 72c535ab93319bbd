#pragma once
#include "invoices/invoice_settings.h"

#include <QDialog>
#include <QList>
#include <functional>

class IniWrites;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TextControl;

// What the settings change in the invoice document window that opens them.
struct InvoiceSettingsDocument {
    int RecCount = 0;                                    // the invoices loaded
    std::function<void(qint32 lastNr)> UpdateRechnungsNrs; // numbers them lastNr + 1, + 2, ...
    std::function<void()> SetDataChanged;                // the document counts as changed
    TextControl* edtTX = nullptr;                        // takes the margins on storing
    // Stores lastNr as InvoiceNr (the start of the next run) through the window's counter,
    // which then knows the write as its own; seen: the counter the dialog showed the user
    // (InvoiceCounter::storeChosen). Unset: through a counter of the dialog's own.
    std::function<Invoices::ChosenStart(qint32 lastNr, const Invoices::CounterSeen& seen)> StoreInvoiceNr;
};

// The settings of the invoice document: the printer invoices print on, the document's
// default font, the page margins in millimetres, the next invoice number and the texts the
// merge writes in front of the sums. "&Weiter" writes them to the INI file and hands margins,
// renumbering and the changed-flag to the document window; "&Abbrechen" writes nothing. The
// printer is the exception: once confirmed in its panel it is the current printer for the
// rest of the run, and it is never stored.
class frmRSetup : public QDialog {
    Q_OBJECT
public:
    explicit frmRSetup(InvoiceSettingsDocument document, QWidget* parent = nullptr);

    // The entry checks, as the focus events run them (tests call them directly). Leaving
    // returns false when the entry was refused (after its warning); the focus goes back.
    void EnterBox(QLineEdit* box);
    bool LeaveBox(QLineEdit* box);

    // Handlers.
    void btnWeiter_Click();
    void btnAbbrechen_Click();
    void btnDrucker_Click();
    void btnOK1_Click();
    void btnAbbrechen1_Click();
    void btnFonts_Click();

    QPushButton* btnWeiter = nullptr;
    QPushButton* btnAbbrechen = nullptr;
    QPushButton* btnDrucker = nullptr;
    QWidget* pnlAuswahl1 = nullptr;
    QComboBox* lstPrinters = nullptr;
    QPushButton* btnOK1 = nullptr;
    QPushButton* btnAbbrechen1 = nullptr;
    QWidget* pnlFont = nullptr;
    QPushButton* btnFonts = nullptr;
    QLabel* lblFont = nullptr;
    QLabel* lblFontsize = nullptr;
    QWidget* pnlBorders = nullptr;
    QLineEdit* txtLBorder = nullptr;
    QLineEdit* txtRBorder = nullptr;
    QLineEdit* txtTBorder = nullptr;
    QLineEdit* txtBBorder = nullptr;
    QLineEdit* txtRechnungsnummer = nullptr;
    QWidget* pnlOpt = nullptr;
    QList<QRadioButton*> optRN; // 0 renumber the loaded invoices, 1 keep for the next run
    QWidget* pnlCHK = nullptr;
    QCheckBox* chkRN = nullptr;
    // in the order Enter moves through them
    QLineEdit* txtPartSumDescriptor = nullptr;
    QLineEdit* txtSumdescriptor = nullptr;
    QLineEdit* txtMwStDescriptor = nullptr;
    QLineEdit* txtTotalDescriptor = nullptr;
    QLineEdit* txtNetPartSumDescriptor = nullptr;
    QLineEdit* txtNetSumdescriptor = nullptr;
    QLineEdit* txtNetMwStDescriptor = nullptr;
    QLineEdit* txtNetTotalDescriptor = nullptr;

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildButtons();
    void buildPrinterPanel();
    QWidget* buildFontPanel();
    QWidget* buildBordersPanel();
    QWidget* buildNumberPanel();
    QWidget* buildDescriptorPanel();
    QLineEdit* box(QWidget* parent, const char* name, int typedLimit);
    void load();
    int marginIndex(const QLineEdit* box) const;
    // the margin boxes' entries checked once more before anything is stored
    bool checkMargins();
    // Stores or renumbers as the options say; returns what the user is to be told once the
    // settings file is given back (the start of the next run, when it followed the counter).
    QString storeInvoiceNr(IniWrites& ini);

    InvoiceSettingsDocument document_;
    QList<QLineEdit*> margins_;      // left, right, top, bottom
    QList<QLineEdit*> descriptors_;  // in the order of their keys
    qint64 proposedNext_ = -1;       // the next number the dialog proposed when it opened
    Invoices::CounterSeen seen_;     // the counter it was proposed from
    bool closed_ = false;            // the dialog goes: a box losing the focus is not checked
    bool storing_ = false;
};

// Opens the settings, centred and modal over the document window; returns when they close.
void ShowInvoiceSettings(QWidget* owner, InvoiceSettingsDocument document);
