#pragma once
#include "platform/JetRecordset.h"
#include "platform/PrintDocument.h"
#include "printing/printing_state.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class BusyCursor;
class PrintPreview;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;

// The print preview: every list print and the report print pass through it. It first offers
// the printer and the orientation (or, when the printer cannot be used, the list of
// printers); "Weiter" builds the document, which the window then shows and prints whole, the
// page shown, or a range. While a document is built it answers the page events: the right
// header and footer texts, the rules, the page number in the left texts, the body font after
// header and footer, the report headings and the font of a total block across a page break.
// Each page is shown as soon as it is laid out; the status line below the pages tells the page
// shown and the page count (growing while the layout runs) and leads to the first, previous,
// next and last page. Printing waits for the whole layout; a layout that failed leaves its
// pages to be looked at, and the status line says why they cannot be printed.
class frmPDVorschau : public QDialog {
    Q_OBJECT
public:
    explicit frmPDVorschau(QWidget* parent = nullptr);
    ~frmPDVorschau() override;

    // Handed over by the print dialog: the list's rows (read by position, so that the list's
    // current row stays) and the kind of print ("P", "F", "T", "L", "I", "B"; "X" while the
    // report's totals are added).
    const jet::Recordset* rs = nullptr;
    QString Mode;
    // The opener's hourglass, ended when the window has become active.
    BusyCursor* OpenerPointer = nullptr;

    // Build state shared by the builders and the page events.
    QStringList BFieldnames;        // Tankdaten fields that may stand as %field% in a heading
    jet::Recordset BRecordset;      // table Tankdaten, searched on its primary key
    qint32 HeadingRecordNr = -1;    // the fuelling whose fields fill the page's headings
    qint32 CurrentReportRow = 0;    // the report row being added (0 the first below the captions)
    qint16 TotalsFontSize = 12;     // font size of the report's total blocks
    bool FillingPrinterList = false;

    // Whether the component's current printer can be used.
    bool PrinterAvailable() const;
    // Builds the list print of Mode from rs.
    void DruckErzeugen();
    // Builds the report print.
    void BerichtErzeugen();
    // The Tankdaten fields a report heading may name (without "xxx" and the "#" fields),
    // with an empty slot at the end; false after its message.
    bool LoadBFieldnames();
    // A report heading with its placeholders filled.
    QString ChangeHeaderFields(const QString& src);

    // Handlers.
    void Form_Activate();
    void btnOK_Click();
    void btnOK1_Click();
    void btnDrucker_Click();
    void optOrientation_Click(int index);
    void btnDrucken_Click();
    void btnClose_Click();

    // Page events of the component.
    void VSPrinter_BeforeHeader();
    void VSPrinter_AfterHeader();
    void VSPrinter_BeforeFooter();
    void VSPrinter_AfterFooter();
    void VSPrinter_NewPage();
    void VSPrinter_Error(const QString& message);

    // Forgets the orientation the component kept for each printer (as at a new program run).
    static void ForgetPrinterOrientations();

    // The component: its document, its current printer and that printer's name.
    print::PrintDocument& document() { return doc_; }
    QPrinter& printer() { return *printer_; }
    QString printerName() const { return printerName_; }

    QFrame* pnlButtons = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnDrucken = nullptr;
    std::array<QRadioButton*, 3> optPages{};
    QLineEdit* txtVon = nullptr;
    QLineEdit* txtBis = nullptr;
    QLabel* lblStatus = nullptr;   // says when a table was reduced to fit the paper
    PrintPreview* VSPrinter = nullptr;
    QFrame* pnlAuswahl = nullptr;
    QLabel* lblPrintername = nullptr;
    QPushButton* btnDrucker = nullptr;
    std::array<QRadioButton*, 2> optOrientation{};
    QPushButton* btnOK = nullptr;
    QPushButton* btnAbort = nullptr;
    QFrame* pnlAuswahl1 = nullptr;
    // The status line with the page navigation.
    QFrame* pnlSeiten = nullptr;
    QPushButton* btnErsteSeite = nullptr;
    QPushButton* btnVorigeSeite = nullptr;
    QPushButton* btnNaechsteSeite = nullptr;
    QPushButton* btnLetzteSeite = nullptr;
    QLabel* lblSeite = nullptr;
    QComboBox* lstPrinters = nullptr;
    QPushButton* btnOK1 = nullptr;
    QPushButton* btnAbbrechen1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void buildWindow();
    // Makes a printer of the registry the component's current one.
    void takePrinter(const QString& name);
    void showOrientation();
    void showBuilt();
    // Lays the document out with `build` (it returns the page count) under the hourglass: the
    // page range and the status line follow it; a close meanwhile stops it quietly, and an
    // error is reported.
    void LayOut(const std::function<int()>& build);
    // Called after every row the builder adds: a page finished since is shown, then what the
    // user did meanwhile runs. Stops the layout when the window was closed meanwhile.
    void laidOut();
    void showLaidOut();
    // The status line for the page shown, and why the document is not whole when it is not.
    void showPageNumber();
    // The print button and the page range, for a document laid out whole only.
    void offerPrinting();
    // What the header (or footer) event draws: the left text's font and text for the
    // component, the right text and the rule.
    void drawBand(const Printing::PrintTextBlock& left, const Printing::PrintTextBlock& right, bool header);

    print::PrintDocument doc_;
    std::unique_ptr<QPrinter> printer_;
    QString printerName_;
    QString today_;
    QWidget* panelArea_ = nullptr;
    bool activated_ = false;
    bool building_ = false;
    bool closeWanted_ = false;   // the window was closed while the document was built
    QString incomplete_;   // why the layout stopped before the end; empty for a whole document
    int pagesSeen_ = 0;   // the document's page count when the preview last looked
    bool headingTableWanted_ = false;   // the report's headings may open BRecordset
};
