/*
 * Lets the user choose printer and orientation, then lays out a list or a report into doc_,
 * previews it and prints it. The first show event runs Form_Activate, which offers the choice
 * panel or, when the printer is unusable, a list of printers. btnOK_Click then swaps to the
 * preview and builds the document through LayOut, while doc_ calls back into the VSPrinter_
 * handlers for page headers, footers and headings. The choices live in the shared PrintSettings.
 * building_, closeWanted_ and incomplete_ hold back closing and printing until the document
 * permits them.
 */
#include "printing/frmPDVorschau.h"

#include "platform/JetError.h"
#include "platform/PrintPreview.h"
#include "platform/PrinterRegistry.h"
#include "platform/Prompt.h"
#include "printing/list_print.h"
#include "printing/printing_state.h"
#include "printing/report_print.h"
#include "shell/shell_state.h"
#include "shell/BusyCursor.h"
#include "shell/help_topics.h"
#include "shell/ini_access.h"
#include "shell/printer_setup.h"
#include "shell/window_utils.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <bit>

using Printing::PrintSettings;

namespace {

const QString kPlacementKey = QStringLiteral("PDVorschau");

// Unwinds the layout when the window is closed while the document is built.
struct LayoutStopped {};

// The orientation last set on each printer in this program run: the component keeps it for
// the printer as the old one did, so that a landscape list opens landscape again.
QHash<QString, QPageLayout::Orientation>& rememberedOrientations()
{
    // One table for all preview windows, keyed by printer name. It outlives each window, which is
    // what carries an orientation from one preview to the next.
    static QHash<QString, QPageLayout::Orientation> orientations;
    return orientations;
}

QString errorText(const std::exception& e)
{
    // The pointer form of dynamic_cast yields null for other exception types instead of throwing,
    // so they fall through to what().
    if (const auto* db = dynamic_cast<const jet::Error*>(&e))
        return db->description();
    return QString::fromStdString(e.what());
}

} // namespace

frmPDVorschau::frmPDVorschau(QWidget* parent) : QDialog(parent), printer_(std::make_unique<QPrinter>())
{
    setObjectName(QStringLiteral("frmPDVorschau"));
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    if (parent)
        setWindowIcon(parent->windowIcon());
    // The widgets must exist before the printer and orientation are filled in further down, since
    // those lines write to lblPrintername and optOrientation.
    buildWindow();
    ApplyGlobalFont(this);
    // Taken once per window, so that headers, headings and body show the same text on every page,
    // even if midnight passes while the window is open.
    today_ = TodayText();

    doc_.setEvents({[this] { VSPrinter_BeforeHeader(); }, [this] { VSPrinter_AfterHeader(); },
                    [this] { VSPrinter_BeforeFooter(); }, [this] { VSPrinter_AfterFooter(); },
                    [this] { VSPrinter_NewPage(); }, [this](const QString& m) { VSPrinter_Error(m); }});

    // the component starts on the system's default printer
    takePrinter(Printers().defaultName());

    // load: the remembered printer, or the default one at the first preview of the run
    if (PrintSettings.PrinterName.isEmpty())
        PrintSettings.PrinterName = Printers().defaultName();
    lblPrintername->setText(PrintSettings.PrinterName);
    // A stored orientation other than 1 counts as portrait. The call on the next line writes the
    // normalised 0 or 1 back to PrintSettings whether or not checking the button emitted a toggle.
    optOrientation[PrintSettings.Orientation == 1 ? 1 : 0]->setChecked(true);
    optOrientation_Click(PrintSettings.Orientation == 1 ? 1 : 0);
}

frmPDVorschau::~frmPDVorschau() = default;

void frmPDVorschau::buildWindow()
{
    // Twips become pixels at 15 to the pixel: 11415 / 15 = 761 and 8250 / 15 = 550. The panels
    // further down are converted the same way, with the fraction dropped (6123 / 15 = 408.2, so
    // 408).
    resize(761, 550);   // 11415 x 8250 twips
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    pnlButtons = new QFrame(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->setFrameShape(QFrame::StyledPanel);
    auto* bar = new QHBoxLayout(pnlButtons);
    bar->setContentsMargins(4, 2, 4, 2);
    const auto button = [this](QWidget* owner, const char* name, const QString& caption, const QString& tip) {
        auto* b = new QPushButton(caption, owner);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        // Push buttons in a QDialog are auto-default unless told otherwise; Enter in txtVon or
        // txtBis would then click one of them.
        b->setAutoDefault(false);
        return b;
    };
    btnClose = button(pnlButtons, "btnClose", QStringLiteral("Schließen"), QStringLiteral("Fenster schließen"));
    btnHelp = button(pnlButtons, "btnHelp", QStringLiteral("Hilfe"), QStringLiteral("Hilfe"));
    btnDrucken = button(pnlButtons, "btnDrucken", QStringLiteral("Drucken"), QStringLiteral("Ausdruck erstellen"));
    bar->addWidget(btnClose);
    bar->addWidget(btnHelp);
    bar->addWidget(btnDrucken);
    bar->addSpacing(16);
    const QString pageCaptions[] = {QStringLiteral("Alles"), QStringLiteral("Aktuelle Seite"), QStringLiteral("Von")};
    auto* pagesGroup = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        optPages[size_t(i)] = new QRadioButton(pageCaptions[i], pnlButtons);
        optPages[size_t(i)]->setObjectName(QStringLiteral("optPages%1").arg(i));
        pagesGroup->addButton(optPages[size_t(i)], i);
        bar->addWidget(optPages[size_t(i)]);
    }
    optPages[0]->setChecked(true);
    txtVon = new QLineEdit(QStringLiteral("1"), pnlButtons);
    txtVon->setObjectName(QStringLiteral("txtVon"));
    txtVon->setFixedWidth(33);
    auto* bis = new QLabel(QStringLiteral("Bis"), pnlButtons);
    txtBis = new QLineEdit(QStringLiteral("1"), pnlButtons);
    txtBis->setObjectName(QStringLiteral("txtBis"));
    txtBis->setFixedWidth(33);
    bar->addWidget(txtVon);
    bar->addWidget(bis);
    bar->addWidget(txtBis);
    bar->addStretch(1);
    root->addWidget(pnlButtons);

    VSPrinter = new PrintPreview(this);
    VSPrinter->setObjectName(QStringLiteral("VSPrinter"));
    // The preview works on the same doc_ that the layout fills, which is why pages can be looked
    // at while later ones are still being added.
    VSPrinter->setDocument(&doc_);
    VSPrinter->setVisible(false);
    root->addWidget(VSPrinter, 1);
    // the status line under the pages, shown while it has something to say
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setContentsMargins(6, 2, 6, 2);
    lblStatus->hide();
    root->addWidget(lblStatus);

    // the status line: where the pages are, and the way through them
    pnlSeiten = new QFrame(this);
    pnlSeiten->setObjectName(QStringLiteral("pnlSeiten"));
    pnlSeiten->setFrameShape(QFrame::StyledPanel);
    auto* pagesBar = new QHBoxLayout(pnlSeiten);
    pagesBar->setContentsMargins(4, 2, 4, 2);
    btnErsteSeite = button(pnlSeiten, "btnErsteSeite", QStringLiteral("|<"), QStringLiteral("Erste Seite"));
    btnVorigeSeite = button(pnlSeiten, "btnVorigeSeite", QStringLiteral("<"), QStringLiteral("Vorige Seite"));
    btnNaechsteSeite = button(pnlSeiten, "btnNaechsteSeite", QStringLiteral(">"), QStringLiteral("Nächste Seite"));
    btnLetzteSeite = button(pnlSeiten, "btnLetzteSeite", QStringLiteral(">|"), QStringLiteral("Letzte Seite"));
    lblSeite = new QLabel(pnlSeiten);
    lblSeite->setObjectName(QStringLiteral("lblSeite"));
    for (QPushButton* b : {btnErsteSeite, btnVorigeSeite, btnNaechsteSeite, btnLetzteSeite})
        pagesBar->addWidget(b);
    pagesBar->addSpacing(8);
    pagesBar->addWidget(lblSeite, 1);
    pnlSeiten->setVisible(false);
    root->addWidget(pnlSeiten);

    panelArea_ = new QWidget(this);
    auto* area = new QGridLayout(panelArea_);
    // This area and VSPrinter both carry the stretch of the root layout. Only one of them is meant
    // to be visible: btnOK_Click hides this one as it shows the other.
    root->addWidget(panelArea_, 1);

    // the printer and orientation choice
    pnlAuswahl = new QFrame(panelArea_);
    pnlAuswahl->setObjectName(QStringLiteral("pnlAuswahl"));
    pnlAuswahl->setFrameShape(QFrame::StyledPanel);
    pnlAuswahl->setFixedSize(408, 174);   // 6123 x 2613 twips
    auto* sel = new QGridLayout(pnlAuswahl);
    sel->addWidget(new QLabel(QStringLiteral("Drucker:"), pnlAuswahl), 0, 0);
    lblPrintername = new QLabel(QStringLiteral("Kein Drucker"), pnlAuswahl);
    lblPrintername->setObjectName(QStringLiteral("lblPrintername"));
    lblPrintername->setStyleSheet(QStringLiteral("color: #800000"));
    sel->addWidget(lblPrintername, 0, 1, 1, 2);
    btnDrucker = button(pnlAuswahl, "btnDrucker", QStringLiteral("&Drucker"), QStringLiteral("Drucker auswählen"));
    sel->addWidget(btnDrucker, 1, 0);
    auto* orientationGroup = new QButtonGroup(this);
    const QString orientationCaptions[] = {QStringLiteral("Hochformat"), QStringLiteral("Querformat")};
    for (int i = 0; i < 2; ++i) {
        optOrientation[size_t(i)] = new QRadioButton(orientationCaptions[i], pnlAuswahl);
        optOrientation[size_t(i)]->setObjectName(QStringLiteral("optOrientation%1").arg(i));
        orientationGroup->addButton(optOrientation[size_t(i)], i);
        sel->addWidget(optOrientation[size_t(i)], 1 + i, 1);
    }
    btnOK = button(pnlAuswahl, "btnOK", QStringLiteral("&Weiter"),
                   QStringLiteral("Gewählten Drucker verwenden, Fenster schließen"));
    btnAbort = button(pnlAuswahl, "btnAbort", QStringLiteral("&Abbrechen"),
                      QStringLiteral("Gewählten Drucker verwerfen, Fenster schließen"));
    sel->addWidget(btnOK, 3, 2);
    sel->addWidget(btnAbort, 4, 2);
    area->addWidget(pnlAuswahl, 0, 0, Qt::AlignCenter);

    // the printer list, when the printer cannot be used
    pnlAuswahl1 = new QFrame(panelArea_);
    pnlAuswahl1->setObjectName(QStringLiteral("pnlAuswahl1"));
    pnlAuswahl1->setFrameShape(QFrame::StyledPanel);
    pnlAuswahl1->setFixedSize(408, 167);   // 6123 x 2509 twips
    auto* list = new QGridLayout(pnlAuswahl1);
    auto* notice = new QLabel(QStringLiteral("Der aktuell ausgewählte Drucker ist derzeit nicht verfügbar. "
                                             "Suchen Sie bitte einen anderen Drucker aus."),
                              pnlAuswahl1);
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignCenter);
    notice->setStyleSheet(QStringLiteral("color: red"));
    list->addWidget(notice, 0, 0, 1, 3);
    list->addWidget(new QLabel(QStringLiteral("Drucker:"), pnlAuswahl1), 1, 0);
    lstPrinters = new QComboBox(pnlAuswahl1);
    lstPrinters->setObjectName(QStringLiteral("lstPrinters"));
    lstPrinters->setEditable(false);
    list->addWidget(lstPrinters, 1, 1, 1, 2);
    btnOK1 = button(pnlAuswahl1, "btnOK1", QStringLiteral("&Weiter"), btnOK->toolTip());
    btnAbbrechen1 = button(pnlAuswahl1, "btnAbbrechen1", QStringLiteral("&Abbrechen"), btnAbort->toolTip());
    list->addWidget(btnOK1, 2, 1);
    list->addWidget(btnAbbrechen1, 2, 2);
    // Both panels sit in the same grid cell, so whoever shows one must hide the other, as
    // Form_Activate and btnOK1_Click do.
    area->addWidget(pnlAuswahl1, 0, 0, Qt::AlignCenter);

    connect(btnClose, &QPushButton::clicked, this, [this] { btnClose_Click(); });
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelpTopic(this, 9000); });
    connect(btnDrucken, &QPushButton::clicked, this, [this] { btnDrucken_Click(); });
    connect(btnErsteSeite, &QPushButton::clicked, this, [this] { VSPrinter->setPage(1); });
    // No range check is made here or for the next page: showPageNumber disables the buttons at
    // either end, so that on page 1 this one cannot be clicked.
    connect(btnVorigeSeite, &QPushButton::clicked, this, [this] { VSPrinter->setPage(VSPrinter->page() - 1); });
    connect(btnNaechsteSeite, &QPushButton::clicked, this, [this] { VSPrinter->setPage(VSPrinter->page() + 1); });
    connect(btnLetzteSeite, &QPushButton::clicked, this, [this] { VSPrinter->setPage(VSPrinter->pageCount()); });
    VSPrinter->pageChanged = [this](int) { showPageNumber(); };
    connect(btnDrucker, &QPushButton::clicked, this, [this] { btnDrucker_Click(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOK_Click(); });
    connect(btnAbort, &QPushButton::clicked, this, [this] { btnClose_Click(); });
    connect(btnOK1, &QPushButton::clicked, this, [this] { btnOK1_Click(); });
    connect(btnAbbrechen1, &QPushButton::clicked, this, [this] { btnClose_Click(); });
    // Changing the choice toggles two buttons, one off and one on. Only the one switched on may
    // store its index, or the old orientation could overwrite the new one.
    connect(orientationGroup, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            optOrientation_Click(id);
    });
}

void frmPDVorschau::ForgetPrinterOrientations()
{
    // After this, takePrinter falls back to PrintSettings.Orientation for each printer until an
    // orientation is set on it again.
    rememberedOrientations().clear();
}

void frmPDVorschau::takePrinter(const QString& name)
{
    // The printer object is replaced, so its orientation has to be set again below. A remembered
    // orientation wins over the settings: a printer last used in portrait opens in portrait even
    // while PrintSettings.Orientation is 1.
    printer_ = Printers().printer(name);
    printerName_ = name;
    // a printer not yet used in this run starts in the orientation handed over, so that the
    // orientation a print dialog stored is not lost to the driver's default
    const auto it = rememberedOrientations().constFind(name);
    printer_->setPageOrientation(it != rememberedOrientations().constEnd() ? *it
                                 : PrintSettings.Orientation == 1       ? QPageLayout::Landscape
                                                                        : QPageLayout::Portrait);
}

bool frmPDVorschau::PrinterAvailable() const
{
    // Tests printerName_, so a new printer must be taken before it can be tested. An empty name
    // counts as unavailable without asking the registry.
    return !printerName_.isEmpty() && Printers().usable(printerName_);
}

void frmPDVorschau::showOrientation()
{
    // Reads the orientation back from printer_ rather than from PrintSettings, so that the buttons
    // and the stored value follow what the printer really holds. The explicit click call is needed
    // because a button that is already checked emits no toggle.
    const int index = printer_->pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;
    optOrientation[size_t(index)]->setChecked(true);
    optOrientation_Click(index);
}

void frmPDVorschau::optOrientation_Click(int index)
{
    PrintSettings.Orientation = qint16(index == 1 ? 1 : 0);
}

void frmPDVorschau::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can receive several show events, for instance after being hidden; the printer
    // choice is set up at the first one only.
    if (!activated_) {
        activated_ = true;
        Form_Activate();
    }
}

void frmPDVorschau::Form_Activate()
{
    // Set here as well, so that a direct call made before the window is shown keeps showEvent from
    // running the setup a second time.
    activated_ = true;
    QStringList names;
    try {
        names = Printers().names();
    } catch (const std::exception& e) {
        // Each way out of this method calls done() on OpenerPointer once if it is set; here that
        // happens before the message appears.
        if (OpenerPointer)
            OpenerPointer->done();
        Prompt::message(QStringLiteral("Fehler beim Laden der Druckereigenschaften, Fehler: ") + errorText(e),
                        Prompt::Icon::Warning);
        return;
    }
    for (const QString& name : names) {
        // The remembered printer is taken only if the installed names hold exactly this name.
        if (name != PrintSettings.PrinterName)
            continue;
        takePrinter(name);
        if (PrinterAvailable()) {
            lblPrintername->setText(printerName_);
            PrintSettings.PrinterName = printerName_;
            showOrientation();
        } else {
            lblPrintername->setText(QStringLiteral("----"));
        }
        break;
    }
    // Decides which panel appears: the choice panel for a usable printer, otherwise the list
    // further down.
    if (PrinterAvailable()) {
        pnlAuswahl->show();
        pnlAuswahl1->hide();
        if (OpenerPointer)
            OpenerPointer->done();
        pnlAuswahl->setFocus();
        return;
    }
    pnlAuswahl->hide();
    // While this flag is set, btnOK1_Click returns at once and cannot act on a half-filled list.
    FillingPrinterList = true;
    lstPrinters->clear();
    lstPrinters->addItems(names);
    // indexOf gives -1 for a name that is not installed, which leaves the combo box without a
    // selection; btnOK1_Click reads that as nothing chosen.
    lstPrinters->setCurrentIndex(int(names.indexOf(PrintSettings.PrinterName)));
    FillingPrinterList = false;
    pnlAuswahl1->show();
    if (OpenerPointer)
        OpenerPointer->done();
    pnlAuswahl1->setFocus();
}

void frmPDVorschau::btnOK1_Click()
{
    if (FillingPrinterList)
        return;
    const QString chosen = lstPrinters->currentIndex() < 0 ? QString() : lstPrinters->currentText();
    // The names are fetched again, because a printer may have been removed since the list was
    // filled. Without a valid choice the list simply stays open.
    if (chosen.isEmpty() || !Printers().names().contains(chosen))
        return;
    // The printer is taken before the test because PrinterAvailable looks at printerName_. If the
    // test fails, the label, PrintSettings and the visible panel stay as they were.
    takePrinter(chosen);
    if (!PrinterAvailable()) {
        Prompt::message(QStringLiteral("Der gewählte Drucker ist nicht verfügbar"), Prompt::Icon::Warning);
        return;
    }
    lblPrintername->setText(printerName_);
    PrintSettings.PrinterName = printerName_;
    showOrientation();
    pnlAuswahl->show();
    pnlAuswahl1->hide();
}

void frmPDVorschau::btnDrucker_Click()
{
    // The user may have clicked the other orientation since the printer was taken, so the dialog
    // has to start from the stored choice and not from the printer's last state.
    printer_->setPageOrientation(PrintSettings.Orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait);
    PrintDialogPages pages;
    pages.options = QAbstractPrintDialog::PrintShowPageSize;
    const bool confirmed = RunPrintSetupDialog(*printer_, this, pages);
    if (confirmed && !printer_->isValid())
        Prompt::message(QStringLiteral("Fehler beim Aufruf des Druckertreibers: Kein Drucker installiert"),
                        Prompt::Icon::Warning);
    if (!confirmed)
        return;
    // a printer dialog that switched to file output keeps the printer's name
    if (printer_->outputFormat() == QPrinter::NativeFormat && !printer_->printerName().isEmpty())
        printerName_ = printer_->printerName();
    // Remembered before showOrientation copies the same value into the buttons and PrintSettings,
    // so that a later takePrinter for this name restores what the dialog set.
    rememberedOrientations().insert(printerName_, printer_->pageLayout().orientation());
    lblPrintername->setText(printerName_);
    PrintSettings.PrinterName = printerName_;
    showOrientation();
}

void frmPDVorschau::btnOK_Click()
{
    // The layout lets events through, so another click could arrive while the document is being
    // built; a second layout must not start on the same doc_.
    if (building_)
        return;
    pnlButtons->show();
    VSPrinter->show();
    pnlSeiten->show();
    panelArea_->hide();
    pnlAuswahl->hide();
    const QPageLayout::Orientation orientation =
        optOrientation[0]->isChecked() ? QPageLayout::Portrait : QPageLayout::Landscape;
    // Must come before the layout: DruckErzeugen and BerichtErzeugen take the paper from printer_,
    // and pages built earlier would have the old width and height.
    printer_->setPageOrientation(orientation);
    rememberedOrientations().insert(printerName_, orientation);
    // Stores what the printer reports after the change, which need not be what was asked of it.
    PrintSettings.Orientation = printer_->pageLayout().orientation() == QPageLayout::Landscape ? 1 : 0;

    // nothing of the bar acts on a half-built document
    building_ = true;
    // Starting at zero makes showLaidOut treat the first page as new and draw it.
    pagesSeen_ = 0;
    pnlButtons->setEnabled(false);
    VSPrinter->setLayoutRunning(true);
    showPageNumber();
    // Only "B" leads to the report; every other mode is laid out as a list. Mode is tested before
    // the layout because the report's hook may change it on the way.
    if (Mode == QLatin1String("B"))
        BerichtErzeugen();
    else
        DruckErzeugen();
    pnlButtons->setEnabled(true);
    offerPrinting();
    // Cleared before showPageNumber, which would otherwise keep saying that pages are being made,
    // and before close(), which would only be put off again.
    building_ = false;
    VSPrinter->setLayoutRunning(false);
    showPageNumber();
    // a close asked for meanwhile is carried out now that nothing works on the document
    if (closeWanted_) {
        closeWanted_ = false;
        close();
    }
}

void frmPDVorschau::showBuilt()
{
    // LayOut calls this after a complete, a stopped and a failed layout alike, so the status line
    // also describes a partial document. An empty text hides the line.
    lblStatus->setText(TableReductionText(doc_.SmallestTableScale()));
    lblStatus->setVisible(!lblStatus->text().isEmpty());
    VSPrinter->setLayoutRunning(false);
}

void frmPDVorschau::laidOut()
{
    // The layout code calls this at its yield points. Handling events here lets a click on close
    // reach closeEvent or done, which set closeWanted_; the exception then unwinds the layout to
    // LayOut. LayoutStopped does not derive from std::exception, so it bypasses the error message
    // there.
    showLaidOut();
    QCoreApplication::processEvents();
    if (closeWanted_)
        throw LayoutStopped{};
}

void frmPDVorschau::showLaidOut()
{
    // Yields come more often than pages, so most of the work is skipped unless the page count has
    // changed.
    if (doc_.PageCount() == pagesSeen_)
        return;
    pagesSeen_ = doc_.PageCount();
    // the page shown does not change as pages are added behind it: only the first is drawn
    if (VSPrinter->page() == 0)
        VSPrinter->refresh();
    // the count is told at every page at first, then at every 2nd, 4th, ... as it grows (some
    // 32 times each time it doubles): a line redrawn at every page would take a third of
    // the layout's time
    const unsigned step = std::bit_floor(std::max(1u, unsigned(pagesSeen_) / 32));
    // With 20 pages the step is 1, with 100 it is 2 (100 / 32 = 3, rounded down to a power of
    // two), with 1000 it is 16. The max above keeps the step from becoming 0, which would make
    // this a division by zero. Counts passed over are made good when btnOK_Click shows the final
    // number.
    if (unsigned(pagesSeen_) % step == 0)
        showPageNumber();
}

void frmPDVorschau::offerPrinting()
{
    // a document that could not be laid out whole is never printed as if it were: its pages
    // may be looked at, no more
    const bool whole = incomplete_.isEmpty();
    btnDrucken->setEnabled(whole);
    for (QRadioButton* option : optPages)
        option->setEnabled(whole);
    txtVon->setEnabled(whole);
    txtBis->setEnabled(whole);
}

void frmPDVorschau::showPageNumber()
{
    // Page 0 means that no page is shown yet; the "Seite" part is then left out and all four
    // buttons are disabled.
    const int page = VSPrinter->page();
    const int count = VSPrinter->pageCount();
    QString text;
    if (page > 0)
        text = QStringLiteral("Seite %1 von %2").arg(page).arg(count);
    // A running layout takes precedence over an earlier failure. A failed one reads, for example,
    // "Seite 1 von 4. Die Vorschau ist unvollständig ..." followed by the error text.
    if (building_)
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("(Seiten werden erstellt …)");
    else if (!incomplete_.isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(". "))
              + QStringLiteral("Die Vorschau ist unvollständig und kann nicht gedruckt werden: ") + incomplete_;
    lblSeite->setText(text);
    btnErsteSeite->setEnabled(page > 1);
    btnVorigeSeite->setEnabled(page > 1);
    btnNaechsteSeite->setEnabled(page > 0 && page < count);
    btnLetzteSeite->setEnabled(page > 0 && page < count);
}

void frmPDVorschau::LayOut(const std::function<int()>& build)
{
    // Set before build runs, because BerichtErzeugen passes the size on to BuildReportDocument and
    // VSPrinter_NewPage uses it for pages in mode "X".
    TotalsFontSize = 12;
    if (parentWidget())
        setWindowIcon(parentWidget()->windowIcon());
    BusyCursor busy;
    // Cleared for each run; a text left from a failed layout would block printing of the new
    // document.
    incomplete_.clear();
    try {
        const int pages = build();
        txtBis->setText(QString::number(pages));
        showBuilt();
    } catch (const LayoutStopped&) {
        // No message here: the user asked for the close, and btnOK_Click carries it out once this
        // method has returned.
        busy.done();
        showBuilt();
    } catch (const std::exception& e) {
        // Kept beyond the message, since a non-empty text is what makes offerPrinting and
        // btnDrucken_Click refuse the pages built so far and what showPageNumber displays.
        incomplete_ = errorText(e);
        // Ends the busy cursor before the message box, which waits for the user.
        busy.done();
        showBuilt();
        Prompt::message(QStringLiteral("Fehler beim Erzeugen des Ausdrucks, Fehler: ") + incomplete_,
                        Prompt::Icon::Warning);
    }
}

void frmPDVorschau::DruckErzeugen()
{
    LayOut([this] {
        // The paper must be known before the first page is laid out, and it is read anew on each
        // run because printer and orientation may differ.
        doc_.setPaperFrom(*printer_);
        // A missing recordset is raised as a database error, so that LayOut reports it like any
        // failure during the layout.
        if (!rs)
            throw jet::Error::fromNumber(jet::kObjectClosed);
        return BuildListDocument(doc_, Mode, *rs, PrintSettings, Printing::RowFieldNames, Printing::PrintColumnWidths,
                                 today_, [this] { laidOut(); }, PrinterEdges(*printer_));
    });
}

bool frmPDVorschau::LoadBFieldnames()
{
    // The list always ends with one empty entry: each accepted field fills the last entry and
    // appends a new one. Fields "Nr", "xxx", "#1" and "Datum" give "Nr", "Datum" and "". If the
    // table definition cannot be read, only the empty entry remains.
    BFieldnames = QStringList{QString()};
    try {
        for (const jet::FieldDef& f : Shell::MainDatabase.tableDef(QStringLiteral("Tankdaten")).fields) {
            if (f.name == QLatin1String("xxx") || f.name.startsWith(QLatin1Char('#')))
                continue;
            BFieldnames.back() = f.name;
            BFieldnames << QString();
        }
        return true;
    } catch (const std::exception& e) {
        Prompt::message(QStringLiteral("Fehler beim Laden der Felddaten, Code: ") + errorText(e), Prompt::Icon::Warning);
        return false;
    }
}

void frmPDVorschau::BerichtErzeugen()
{
    LayOut([this] {
        // Lets the swap from the choice panel to the preview be painted before the long work
        // begins.
        QCoreApplication::processEvents();
        doc_.setPaperFrom(*printer_);
        LoadBFieldnames();
        // the table for the headings' fields is opened by the first heading that names one:
        // opening it keys every fuelling, seconds over ten million
        headingTableWanted_ = true;
        const ReportPrintView* view = PrintSettings.ReportGrid;
        if (!view)
            throw jet::Error::fromNumber(jet::kObjectClosed);
        // the fuellings' grades and amounts (nullopt for a fuelling deleted since the report
        // was loaded). While nothing was written to the database since the report read them,
        // the report's own are the database's: a second copy would take as much memory again
        // as the report's columns of them, some 70 MB over ten million fuellings. Else they
        // are read, for the first page one by one, so that it shows at once, then all in one
        // pass rather than a search per row; whether anything was written is asked again
        // where that pass would begin.
        bool fromReport = view->holdsAmounts() && Shell::MainDatabase.unchangedSince(view->readStamp());
        bool pastFirstPage = false;
        std::optional<FuellingAmountTable> amounts;
        const auto lookup = [&](int row, qint64 nr) -> std::optional<FuellingAmounts> {
            // Runs once, at the first lookup after a second page exists. Until then rows are read
            // singly, unless the report's own amounts can be used.
            if (!pastFirstPage && doc_.PageCount() > 1) {
                pastFirstPage = true;
                fromReport = fromReport && Shell::MainDatabase.unchangedSince(view->readStamp());
                // Without a number range there is nothing to read in one pass; amounts then stays
                // empty and the lookup goes on row by row.
                if (!fromReport)
                    if (const auto range = NrRange(*view))
                        amounts = ReadFuellingAmounts(Shell::MainDatabase, range->first, range->second);
            }
            // A row for which the report holds no amounts falls through to the database even while
            // the report is current.
            if (fromReport)
                if (std::optional<FuellingAmounts> f = view->amountsRead(row))
                    return f;
            return amounts ? amounts->find(nr) : ReadFuellingAmount(Shell::MainDatabase, nr);
        };
        ReportBuildHooks hooks;
        // VSPrinter_NewPage relies on these two hooks: the row tells it where to look for the
        // fuelling named in the headings, and the mode tells it whether the page gets headings at
        // all.
        hooks.rowReached = [this](int row) { CurrentReportRow = row; };
        hooks.modeChanged = [this](const QString& mode) { Mode = mode; };
        hooks.yield = [this] { laidOut(); };
        return BuildReportDocument(doc_, *view, PrintSettings, TotalsFontSize, lookup, today_, hooks,
                                   PrinterEdges(*printer_));
    });
}

QString frmPDVorschau::ChangeHeaderFields(const QString& src)
{
    const HeadingLookup lookup = [&](const QString& field) -> std::optional<QVariant> {
        // A negative number means that no fuelling was found for this page. Returning first also
        // avoids opening the table for nothing.
        if (HeadingRecordNr < 0)
            return std::nullopt;
        // Opened at most once as long as it stays open; later headings and pages only seek in it.
        if (!BRecordset.isOpen() && headingTableWanted_)
            BRecordset = Shell::MainDatabase.OpenTable(QStringLiteral("Tankdaten"));
        if (!BRecordset.isOpen())
            return std::nullopt;
        BRecordset.Seek(QStringLiteral("PrimaryKey"), {HeadingRecordNr});
        // The fuelling may have been deleted since the report was loaded. ExpandHeading then gets
        // no value instead of one from some other record.
        if (BRecordset.NoMatch())
            return std::nullopt;
        return BRecordset.value(field);
    };
    return ExpandHeading(src, BFieldnames, lookup, PrintSettings, today_);
}

void frmPDVorschau::btnDrucken_Click()
{
    // Repeats the conditions behind the disabled controls, so the method holds them whichever way
    // it is called.
    if (building_ || doc_.PageCount() == 0 || !incomplete_.isEmpty())
        return;
    // Empty limits are filled in before the question, so the user sees the range while deciding.
    // The last page serves as the upper limit.
    if (txtVon->text().isEmpty())
        txtVon->setText(QStringLiteral("1"));
    if (txtBis->text().isEmpty())
        txtBis->setText(QString::number(doc_.PageCount()));
    if (!Prompt::askYesNo(QStringLiteral("Ausdruck starten?")))
        return;
    BusyCursor busy;
    try {
        int from = 1;
        int to = doc_.PageCount();
        if (optPages[1]->isChecked()) {
            from = to = VSPrinter->page();
        } else if (optPages[2]->isChecked()) {
            bool okFrom = false;
            bool okTo = false;
            from = txtVon->text().trimmed().toInt(&okFrom);
            to = txtBis->text().trimmed().toInt(&okTo);
            // Text such as "2a" fails here, while " 3 " is trimmed and counts as 3. Blanks alone
            // are not filled in above and fail too. The exception lands in the handler below, so
            // nothing is printed.
            if (!okFrom || !okTo)
                throw print::PrintError("Typen unverträglich");
        }
        doc_.print(*printer_, from, to, kPrintJobName);
    } catch (const std::exception& e) {
        busy.done();
        Prompt::message(QStringLiteral("Fehler beim Drucken, Code: ") + errorText(e), Prompt::Icon::Warning);
    }
}

void frmPDVorschau::btnClose_Click()
{
    close();
}

void frmPDVorschau::done(int result)
{
    // QDialog's accept and reject end up here without passing through closeEvent, so the delay
    // during a layout has to be made here as well.
    if (building_) {
        closeWanted_ = true;
        return;
    }
    {
        // The block ends the life of ini before QDialog::done runs, while the window still has the
        // position and size to be saved.
        IniWrites ini;
        ini.add(SaveFormParameters(this, kPlacementKey, true));
    }
    QDialog::done(result);
}

void frmPDVorschau::keyPressEvent(QKeyEvent* event)
{
    // Sends Escape through close(), the same path as the button, instead of QDialog's own direct
    // reject.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        btnClose_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmPDVorschau::closeEvent(QCloseEvent* event)
{
    // A close while the document is built must not act on the half-built document: the
    // layout stops at its next row and the window closes after it.
    if (building_) {
        closeWanted_ = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Page events ------------------------------------------------------------------------------

void frmPDVorschau::VSPrinter_BeforeHeader()
{
    drawBand(PrintSettings.KopfL, PrintSettings.KopfR, true);
}

void frmPDVorschau::VSPrinter_BeforeFooter()
{
    drawBand(PrintSettings.FussL, PrintSettings.FussR, false);
}

void frmPDVorschau::drawBand(const Printing::PrintTextBlock& left, const Printing::PrintTextBlock& right, bool header)
{
    // The left text is not drawn here but handed to doc_ with its font and colour. Header and
    // footer share HeaderFont and HeaderColor, so both have to be set anew for each band. The
    // right text is measured and drawn by this method with the ordinary font.
    doc_.LineStyle = 0;
    doc_.HeaderFont = PrintFontOf(left);
    doc_.HeaderColor = print::ColorFromValue(left.ForeColor);
    doc_.TextColor = print::ColorFromValue(right.ForeColor);
    doc_.Font = PrintFontOf(right);
    const int page = doc_.CurrentPage();
    (header ? doc_.HeaderText : doc_.FooterText) = PageText(left.Text, page, today_);

    // the right text ends at the right margin: its foot 200 above the top margin, or its top
    // 200 below the bottom margin
    const QString text = PageText(right.Text, page, today_);
    const int w = qRound(doc_.TextWidth(text));
    // Measured on "Wg", a capital and a descender, so that the height does not depend on the text,
    // even when that is empty.
    const int h = qRound(doc_.TextHeight(QStringLiteral("Wg")));
    // With a top margin of 1440 and a height of 240 the header text starts at 1440 - 240 - 200 =
    // 1000 and ends at 1240. With a page height of 16838 and a bottom margin of 1440 the footer
    // text starts at 15598.
    const int top = header ? doc_.MarginTop - h - 200 : doc_.PageHeight() - doc_.MarginBottom + 200;
    doc_.TextBox(text, doc_.PageWidth() - doc_.MarginRight - w, top, w, 0, print::PageItem::Align::Right);

    // A colour of -1 means no line. With LineWidth 2 the pen is 20 wide; for the margins in the
    // example above the header line lies at 1260, just under the text, and the footer line at
    // 15578, just above it.
    if (PrintSettings.LineColor != -1) {
        const int width = 10 * PrintSettings.LineWidth;
        doc_.PenColor = print::ColorFromValue(PrintSettings.LineColor);
        doc_.PenWidth = width;
        const int y = header ? doc_.MarginTop - 200 + width : doc_.PageHeight() - doc_.MarginBottom + 200 - width;
        doc_.DrawLine(doc_.MarginLeft, y, doc_.PageWidth() - doc_.MarginRight, y);
    }
}

void frmPDVorschau::VSPrinter_AfterHeader()
{
    // drawBand leaves the font and colour of the right-hand text set; without this the body would
    // go on in them. The footer handler needs the same reset.
    doc_.TextColor = print::ColorFromValue(PrintSettings.Koerper.ForeColor);
    doc_.Font = PrintFontOf(PrintSettings.Koerper);
}

void frmPDVorschau::VSPrinter_AfterFooter()
{
    VSPrinter_AfterHeader();
}

void frmPDVorschau::VSPrinter_NewPage()
{
    if (Mode == QLatin1String("B")) {
        // Reset for each page, so that a page without a following fuelling does not show the
        // previous page's record.
        HeadingRecordNr = -1;
        if (const ReportPrintView* view = PrintSettings.ReportGrid) {
            // the first fuelling from the row being added on
            for (int row = std::max(0, CurrentReportRow); row < view->rowCount(); ++row) {
                const qint64 nr = view->nr(row);
                // Rows with a negative number carry no fuelling and are passed over: from rows
                // numbered -1, -1 and 57 the headings take 57.
                if (nr >= 0) {
                    HeadingRecordNr = qint32(nr);
                    break;
                }
            }
        }
        std::optional<std::pair<print::PrintFont, QColor>> saved;
        for (const Printing::PrintTextBlock* heading : {&PrintSettings.Ueber1, &PrintSettings.Ueber2}) {
            if (heading->Text.isEmpty())
                continue;
            // Saved only at the first heading that has text. Without any heading, neither the
            // blank line nor the restoring below takes place.
            if (!saved)
                saved.emplace(doc_.Font, doc_.TextColor);
            doc_.Font = PrintFontOf(*heading);
            doc_.TextColor = print::ColorFromValue(heading->ForeColor);
            doc_.Paragraph(ChangeHeaderFields(heading->Text));
        }
        if (saved) {
            // The font still is that of the last heading printed, so the gap below the headings
            // follows its size: after a 16 point heading the blank line is 8 points.
            doc_.Font.size = doc_.Font.size / 2;
            doc_.Paragraph(QStringLiteral(" "));
            // A page can begin in the middle of the body, which must go on in the font and colour
            // it had before the headings.
            doc_.Font = saved->first;
            doc_.TextColor = saved->second;
        }
    } else if (Mode == QLatin1String("X")) {
        // Only the size changes; name and style stay those the body already uses. These pages get
        // no headings.
        doc_.Font.size = TotalsFontSize;
        doc_.TextColor = print::ColorFromValue(65793);
    }
}

void frmPDVorschau::VSPrinter_Error(const QString& message)
{
    Prompt::message(QStringLiteral("Fehler in der Druckausgabe, Code: ") + message, Prompt::Icon::Warning);
}
