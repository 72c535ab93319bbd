/*
 * Shows one invoice of a run at a time, made by merging a rich-text template with address,
 * fuelling and sum data, and manages the invoice numbers. load reads settings, counter, hand-over
 * file and template; navigate calls MoveRecordPointer, which steps through documentLines_, reloads
 * the template and lets InvoiceMerge fill it. Numbers from LoadAddressFile are provisional until
 * takeShownNumber claims the shown one from counter_. givePendingNumberBack undoes one claim and
 * giveRunNumbersBack a whole run, using pendingNumber_ and runStart_. DocumentPtr counts invoices
 * from 1, while invoiceNumbers_ is indexed from 0.
 */
#include "invoices/frmRDruck.h"

#include "invoices/frmRSetup.h"

#include "invoices/document_data.h"
#include "invoices/invoice_settings.h"
#include "platform/Calendar.h"
#include "platform/JetError.h"
#include "platform/Prompt.h"
#include "platform/TextControl.h"
#include "platform/Twips.h"
#include "shell/BusyCursor.h"
#include "shell/conversions.h"
#include "shell/help_topics.h"
#include "shell/ini_access.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

using namespace Invoices;

namespace {

const QString kQuorvel = QStringLiteral("Quorvel");
const QString kPlacementKey = QStringLiteral("RDruck");

QFrame* HiddenPanel(QWidget* parent, const char* name)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::Panel);
    panel->hide();
    return panel;
}

} // namespace

frmRDruck::frmRDruck(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmRDruck"));
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    resize(Twips::toPixels(11790), Twips::toPixels(6810));

    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    auto item = [this](auto* owner, const QString& text, auto slot) {
        QAction* a = owner->addAction(text);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    mnuQuit = item(menuBar, QStringLiteral("&Schließen"), &QWidget::close);
    mnuNew = item(menuBar, QStringLiteral("&Neu"), &frmRDruck::mnuNew_Click);
    mnuOpen = item(menuBar, QStringLiteral("Ö&ffnen"), &frmRDruck::mnuOpen_Click);
    mnuSave = item(menuBar, QStringLiteral("&Speichern"), &frmRDruck::mnuSave_Click);
    QMenu* druck = menuBar->addMenu(QStringLiteral("&Druck"));
    mnuDruck = druck->menuAction();
    mnuDruck1 = item(druck, QStringLiteral("Dokument drucken"), &frmRDruck::mnuDruck1_Click);
    mnuDruck2 = item(druck, QStringLiteral("Alle Datensätze drucken"), &frmRDruck::mnuDruck2_Click);
    mnuSetup = item(menuBar, QStringLiteral("&Einstellungen"), &frmRDruck::mnuSetup_Click);
    mnuHelp = item(menuBar, QStringLiteral("Hilfe"), &frmRDruck::mnuHelp_Click);

    // the tool strip: the editor's tools, the navigation, the counter and the zoom list
    pnlButtons = new QFrame(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->setFixedHeight(Twips::toPixels(420));
    auto* strip = new QHBoxLayout(pnlButtons);
    strip->setContentsMargins(2, 1, 2, 1);
    strip->setSpacing(0);
    BuildEditorTools(strip);
    strip->addSpacing(8);
    auto nav = [&](const char* name, const char* icon, QStyle::StandardPixmap fallback, const char* tip,
                   const QString& direction) {
        QPushButton* b = PictureButton(name, icon, fallback, tip);
        connect(b, &QPushButton::clicked, this, [this, direction] { navigate(direction); });
        strip->addWidget(b);
        return b;
    };
    // The symbolic arrows where the theme has them: Adwaita's plain ones are pale leftovers
    // that look disabled when they are not. A theme without them gives its plain arrows
    // (the icon loader drops the name's last part).
    btnFirst = nav("btnFirst", "go-first-symbolic", QStyle::SP_MediaSkipBackward, "Erster Datensatz",
                   QStringLiteral("<<"));
    btnPrev = nav("btnPrev", "go-previous-symbolic", QStyle::SP_ArrowLeft, "Datensatz zurück", QStringLiteral("<"));
    btnNext = nav("btnNext", "go-next-symbolic", QStyle::SP_ArrowRight, "Datensatz vor", QStringLiteral(">"));
    btnLast = nav("btnLast", "go-last-symbolic", QStyle::SP_MediaSkipForward, "Letzter Datensatz",
                  QStringLiteral(">>"));
    strip->addSpacing(8);
    lblCount = MakeNamedLabel(pnlButtons, "lblCount", QStringLiteral("000"));
    lblCount->setMinimumWidth(Twips::toPixels(900));
    strip->addWidget(lblCount);
    strip->addWidget(MakeNamedLabel(pnlButtons, "lblZoom", QStringLiteral("Zoom")));
    cmbZoom = new QComboBox(pnlButtons);
    cmbZoom->setObjectName(QStringLiteral("cmbZoom"));
    strip->addWidget(cmbZoom);
    strip->addStretch(1);

    edtTX = new TextControl(this);
    edtTX->setObjectName(QStringLiteral("TextControl"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(pnlButtons);
    layout->addWidget(edtTX, 1);

    // panels floating over the document, hidden until their commands
    pnlTEdit = HiddenPanel(this, "pnlTEdit");
    pnlZoom = HiddenPanel(this, "pnlZoom");
    pnlPrintControl = HiddenPanel(this, "pnlPrintControl");
    auto* printLayout = new QVBoxLayout(pnlPrintControl);
    lblMess = MakeNamedLabel(pnlPrintControl, "lblMess");
    btnAbort = MakeDialogButton(pnlPrintControl, "btnAbort", QStringLiteral("Druck Abbrechen"));
    printLayout->addWidget(lblMess);
    printLayout->addWidget(btnAbort);
    // The button only clears PrintContinue and stops nothing itself, so a running print has to
    // test the flag between its steps.
    connect(btnAbort, &QPushButton::clicked, this, [this] { PrintContinue = false; });
    ConnectEditorEvents();

    ApplyGlobalFont(this);
    setWindowTitle(QStringLiteral("Quorvel 3-Rechnung"));
    // The size is worked out after the layout is built, since OpeningSize asks the rulers and the
    // size hint; load comes last because it writes to the finished widgets.
    resize(OpeningSize());
    load();
}

QSize frmRDruck::OpeningSize() const
{
    // a page's width at 100 % beside the vertical ruler and the scroll bar, and as much of the
    // page's height as fits; never more than the screen's free area (a stored placement, which
    // the opener applies afterwards, wins)
    const QTextEdit* view = edtTX->editor();
    const int chromeWidth = edtTX->TXRulerV()->width() + 2 * view->frameWidth()
                            + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 4;
    const int chromeHeight = minimumSizeHint().height() + edtTX->TXRuler()->height() + 2 * view->frameWidth();
    const QSize page(Twips::toPixels(edtTX->PageWidth()), Twips::toPixels(edtTX->PageHeight()));
    // room for the window's frame and title, which the screen's free area does not leave out
    const QSize room = screen()->availableGeometry().size() - QSize(16, 48);
    const QSize wanted(page.width() + chromeWidth, chromeHeight + page.height());
    // The wanted size is cut to the room first and then raised to the minimum, so the minimum wins
    // on a small screen. A wanted height of 1200 pixels in a room of 1032 gives 1032 as long as
    // the lower limit is smaller.
    return QSize(std::max(minimumSizeHint().width(), std::min(wanted.width(), room.width())),
                 std::max(Twips::toPixels(6810), std::min(wanted.height(), room.height())));
}

frmRDruck::~frmRDruck() = default;

void frmRDruck::reportError(const QString& text)
{
    Prompt::message(QStringLiteral("Fehler beim Laden des Dokuments, Code: ") + text, Prompt::Icon::Warning);
}

void frmRDruck::load()
{
    BusyCursor busy;
    try {
        settings_ = {};
        InvoicesPrinted = false;
        DocumentPtr = 0;
        RecCount = 0;
        pointer_ = {};
        // InitTx empties templateFileName_, so it has to run before the name is read from the INI
        // file below.
        InitTx();
        ActualRechnungsNr = -1;
        QString stored = ReadIniValue(kQuorvel, QStringLiteral("InvoiceNr"), QStringLiteral("0"));
        // Text that is no number, or a negative one, leaves -1, for which every invoice shows
        // "---". The default 0 makes the first invoice 00000001; a stored 41 with three invoices
        // gives 00000042 to 00000044.
        const qint32 nr = ParseInt32OrDefault(stored, -1);
        if (nr > -1)
            ActualRechnungsNr = nr;
        // The counter is built from the stored number before LoadAddressFile runs, because that
        // moves ActualRechnungsNr on to the last number given.
        counter_ = InvoiceCounter(ActualRechnungsNr);
        settings_.addressDocFields =
            LoadAddressDocFields(Shell::MainDatabase.tableDef(QStringLiteral("Personal")).fieldNames());
        LoadAddressFile();
        if (RecCount == 0)
            ActualRechnungsNr = -1;
        tankdatenTable_ = Shell::MainDatabase.OpenTable(QStringLiteral("Tankdaten"));
        personalTable_ = Shell::MainDatabase.OpenTable(QStringLiteral("Personal"));
        settings_.todayText = FormatDateText(DaySerialFromDate(Calendar::Today()));
        settings_.descriptors = LoadSumDescriptors();
        // The names need the address fields loaded above and are themselves needed by
        // LoadLastDocument, which looks for them in the template.
        placeholderNames_ = PlaceholderNames(
            settings_.addressDocFields, Shell::MainDatabase.tableDef(QStringLiteral("Tankdaten")).fieldNames());
        templateFileName_ = ReadIniPath(kQuorvel, QStringLiteral("RFilename"), QString());
        LoadLastDocument();
    } catch (const jet::Error& e) {
        busy.done();
        reportError(e.description());
    } catch (const TextControlError& e) {
        busy.done();
        reportError(e.text());
    }
}

bool frmRDruck::LoadAddressFile()
{
    // Navigation and the printing of all invoices start disabled, so the early return after a
    // failed read leaves them so.
    for (QPushButton* b : {btnFirst, btnPrev, btnNext, btnLast})
        b->setEnabled(false);
    mnuDruck2->setEnabled(false);
    const DocumentData d = ReadDocumentData(DocumentDataPath(), ActualRechnungsNr);
    // Also taken over when reading failed: the result then holds no invoices, so lines and numbers
    // of an earlier file cannot stay behind.
    settings_.groupingOn = d.groupingOn;
    settings_.sumsOnly = d.sumsOnly;
    settings_.groupField = d.groupField;
    settings_.datumVonText = d.datumVonText;
    settings_.datumBisText = d.datumBisText;
    documentLines_ = d.documentLines;
    invoiceNumbers_ = d.invoiceNumbers;
    RecCount = d.recCount;
    ActualRechnungsNr = d.actualNr;
    if (!d.read) {
        Prompt::message(d.error, Prompt::Icon::Warning);
        return false;
    }
    // The dash stands for no invoice shown yet: "-:3" after loading becomes "1:3" at the first
    // one.
    lblCount->setText(QStringLiteral("-:") + QString::number(RecCount));
    const bool any = RecCount > 0;
    for (QPushButton* b : {btnFirst, btnPrev, btnNext, btnLast})
        b->setEnabled(any);
    mnuDruck2->setEnabled(any);
    return true;
}

void frmRDruck::InitTx()
{
    try {
        edtTX->editor()->hide();
        templateFileName_.clear();
        edtTX->ResetContents();
        btnUndo->setEnabled(false);
        QApplication::processEvents();
        // Twips, 1440 to the inch: 11900 by 16800 is about 210 by 296 mm, close to A4.
        edtTX->setPageWidth(11900);
        edtTX->setPageHeight(16800);
        const QString fontName = ReadIniValue(kQuorvel, QStringLiteral("Fontname"), QStringLiteral("Times New Roman"));
        QString sizeText = ReadIniValue(kQuorvel, QStringLiteral("Fontsize"), QStringLiteral("10"));
        bool ok = false;
        // A decimal comma is read as a point, and the size is rounded to whole points: "10,5"
        // gives 11. Text that is no number, or a size below 1, gives 10.
        const double size = sizeText.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        edtTX->setDocumentFontName(fontName);
        edtTX->setDocumentFontSize(ok && size >= 1 ? int(std::lround(size)) : 10);

        QString borders = ReadIniValue(QStringLiteral("Position"), QStringLiteral("PageBorders"), QString());
        // The defaults are appended even to a stored text, so that the loop still finds four
        // tokens when fewer are stored; surplus ones are not read.
        borders = borders.isEmpty() ? QStringLiteral("850 850 992 992") : QString(borders + QStringLiteral(" 850 850 992 992"));
        int margins[4] = {850, 850, 992, 992};
        for (int& m : margins) {
            const QString token = NextToken(borders, QLatin1Char(' '));
            bool number = false;
            const double v = QString(token).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&number);
            // Caught at the end of this function: the margins, zoom and tab stops below are then
            // not set, the hidden editor is shown again and load carries on.
            if (!number || std::isnan(v))
                throw TextControlError(13, QStringLiteral("Typen unverträglich"));
            // the control holds the page to sane sizes; this only keeps the rounding defined
            m = int(std::lround(std::clamp(v, 0.0, double(Rtf::kMaxPageTwips))));
        }
        edtTX->setMarginLeft(margins[0]);
        edtTX->setMarginRight(margins[1]);
        edtTX->setMarginTop(margins[2]);
        edtTX->setMarginBottom(margins[3]);

        cmbZoom->clear();
        cmbZoom->addItems({QStringLiteral("Seitenbreite"), QStringLiteral("Seite"), QStringLiteral("400%"),
                           QStringLiteral("200%"), QStringLiteral("150%"), QStringLiteral("100%"),
                           QStringLiteral("75%"), QStringLiteral("50%"), QStringLiteral("25%")});
        // Entry 5 is "100%", matching the zoom set in the next line; a new entry placed before it
        // has to move this index.
        cmbZoom->setCurrentIndex(5);
        edtTX->setZoomPercent(100);
        edtTX->setResetOption(0);

        for (int n = 14; n >= 1; --n) {
            edtTX->setTabStopIndex(n);
            edtTX->setTabStopPosition(0);
        }
        // A tenth of the usable line: with the default margins (11900 - 850 - 850 - 100) / 10 =
        // 1010, so the nine stops lie at 1010, 2020 and so on up to 9090.
        const int step =
            int(std::lround(double(edtTX->PageWidth() - edtTX->MarginLeft() - edtTX->MarginRight() - 100) / 10.0));
        for (int i = 1; i <= 9; ++i) {
            edtTX->setTabStopIndex(i);
            edtTX->setTabStopPosition(i * step);
        }
        edtTX->setSelectionStart(0);
        edtTX->setSelectionLength(0);
        edtTX->editor()->show();
        DataChanged = false;
    } catch (const TextControlError& e) {
        edtTX->editor()->show();
        Prompt::message(QStringLiteral("Fehler beim Initialisieren, Code: ") + e.text(), Prompt::Icon::Warning);
    }
}

void frmRDruck::LoadLastDocument()
{
    if (templateFileName_.isEmpty())
        return;
    // A template that no longer exists is dropped without a message, and clearing the name spares
    // later steps the search for it.
    if (!QFile::exists(templateFileName_)) {
        templateFileName_.clear();
        return;
    }
    edtTX->LoadDocument(templateFileName_);
    // Tested right after loading, because the merge replaces the placeholders and the filled
    // invoice no longer tells.
    templateHoldsPlaceholder_ = HoldsPlaceholder(edtTX->DocumentText(), placeholderNames_);
    // The template file carries its own margins; those chosen in the settings dialog are
    // meant for every invoice and win once they are stored.
    const QString borders = ReadIniValue(QStringLiteral("Position"), QStringLiteral("PageBorders"), QString());
    if (!borders.isEmpty()) {
        const Margins m = MarginsFromPageBorders(borders);
        edtTX->setMarginLeft(m[kLeft]);
        edtTX->setMarginRight(m[kRight]);
        edtTX->setMarginTop(m[kTop]);
        edtTX->setMarginBottom(m[kBottom]);
    }
    // Events the load has queued run first, so that none of them can set DataChanged after it is
    // cleared.
    QApplication::processEvents();
    DataChanged = false;
    btnUndo->setEnabled(false);
}

void frmRDruck::MoveRecordPointer(const QString& direction)
{
    BusyCursor busy;
    // The starting point and the direction are kept so that mergeShownAgain can repeat this very
    // step.
    stepFrom_ = pointer_;
    stepDirection_ = direction;
    // Stays false on both early returns, so shownNumber gives -1 and no number can be taken for a
    // failed step.
    invoiceShown_ = false;
    // the merge moves the input through the fuelling table: that opens no table panel
    const bool nested = merging_;
    merging_ = true;
    // The old value is put back rather than false, so an inner call does not end an outer merge;
    // the guard also covers the early returns and exceptions.
    const auto done = qScopeGuard([this, nested] { merging_ = nested; });
    addressNr_ = -1;
    invoiceFuelNrs_.clear();
    const InvoiceStep step = StepToInvoice(documentLines_, pointer_, direction);
    DocumentPtr = pointer_.documentPtr;
    if (step.status == InvoiceStep::NoLines)
        return;
    if (step.status == InvoiceStep::Corrupt) {
        busy.done();
        Prompt::message(QStringLiteral("Adressdaten korrupt"), Prompt::Icon::Warning);
        return;
    }
    addressNr_ = step.addressNr;
    invoiceFuelNrs_ = step.fuelNrs;
    invoiceShown_ = true;
    lblCount->setText(QString::number(DocumentPtr) + QLatin1Char(':') + QString::number(RecCount));
    // Each step starts from the template again, since the previous merge has replaced its
    // placeholders.
    LoadLastDocument();
    // the merge moves the input from placeholder to placeholder: the view is drawn once at
    // its end instead of scrolled to each of them
    QWidget* view = edtTX->editor()->viewport();
    const bool drawn = view->updatesEnabled();
    view->setUpdatesEnabled(false);
    const auto draw = qScopeGuard([view, drawn] { view->setUpdatesEnabled(drawn); });
    InvoiceMerge merge(*edtTX, personalTable_, tankdatenTable_, settings_);
    // DocumentPtr 1 is entry 0 of the list; value() gives an empty text for an index outside it.
    merge.FillAddressData(addressNr_, invoiceNumbers_.value(DocumentPtr - 1));
    const QString fillError = merge.FillFuelData(invoiceFuelNrs_);
    // An error in the fuellings is reported, but the sums are still filled and the invoice stays
    // shown.
    if (!fillError.isEmpty()) {
        busy.done();
        Prompt::message(fillError, Prompt::Icon::Warning);
    }
    merge.FillSumData();
    // the merge left the input after the last sum: each invoice is read from its head
    edtTX->ShowFromStart();
    // the merge is no edit of the user's: undo must not take the invoice back to the template
    edtTX->document()->clearUndoRedoStacks();
    DataChanged = false;
    btnUndo->setEnabled(false);
}

void frmRDruck::navigate(const QString& direction)
{
    // LoadLastDocument lets events through in the middle of a step; with the controls off, a
    // second click cannot start another one.
    DisableControls();
    try {
        MoveRecordPointer(direction);
    } catch (const jet::Error& e) {
        reportError(e.description());
    } catch (const TextControlError& e) {
        reportError(e.text());
    }
    // Reached after a caught error too, as both handlers only report. The editor lost the focus
    // when it was disabled and gets it back here.
    EnableControls();
    if (edtTX->editor()->isEnabled() && edtTX->editor()->isVisible())
        edtTX->editor()->setFocus();
    ResizeTX();
}

void frmRDruck::UpdateRechnungsNrs(qint32& anr)
{
    Invoices::UpdateRechnungsNrs(invoiceNumbers_, anr);
}

void frmRDruck::mergeShownAgain()
{
    // Going back to the start of the last step and repeating it lands on the same invoice, now
    // with the numbers and settings as they stand.
    pointer_ = stepFrom_;
    MoveRecordPointer(stepDirection_);
}

qint32 frmRDruck::shownNumber() const
{
    if (!invoiceShown_ || DocumentPtr < 1)
        return -1; // the template or a document of the user's: no number is used
    QString text = invoiceNumbers_.value(DocumentPtr - 1);
    return ParseInt32OrDefault(text, -1);
}

void frmRDruck::noteShownPrinted()
{
    // Only numbers for which notePrinted answers true are listed. giveRunNumbersBack forgets
    // exactly these, so the list decides what an undone run leaves marked as printed.
    if (const qint32 nr = shownNumber(); nr >= 0 && counter_.notePrinted(nr))
        runStart_.printed << nr;
}

TakenInvoiceNr frmRDruck::takeShownNumber(bool& moved)
{
    moved = false;
    const qint32 nr = shownNumber();
    // Without a number there is nothing to claim: the counter and pendingNumber_ stay as they are.
    if (nr < 0)
        return {nr, -1, -1, true};
    const TakenInvoiceNr taken = counter_.take(nr);
    pendingNumber_ = {};
    // Only a claim that raised the counter can be undone. With the counter and highestPrinted_ at
    // 41 and number 42 taken, pendingNumber_ becomes {42, 41, 41}; it is filled before
    // highestPrinted_ rises to 42, so the old value survives.
    if (taken.ok && taken.nr >= 0 && taken.before < taken.nr) {
        pendingNumber_ = {taken.nr, taken.before, highestPrinted_};
        // Kept only for the run's first claim; later ones would overwrite the counter's state from
        // before the run.
        if (!runStart_.tookNumber) {
            runStart_.tookNumber = true;
            runStart_.counterBefore = taken.before;
        }
    }
    // The counter may answer with another number than the one shown. The list is then renumbered,
    // and moved tells the caller that the document on screen still carries the old number.
    if (taken.nr != nr) {
        moveBehindCounter(taken.nr, taken.before);
        moved = true;
    }
    if (taken.ok)
        highestPrinted_ = std::max(highestPrinted_, taken.nr);
    return taken;
}

void frmRDruck::moveBehindCounter(qint32 nr, qint32 counter)
{
    invoiceNumbers_[DocumentPtr - 1] = InvoiceNumberText(nr);
    qint32 last = nr;
    // DocumentPtr counts from 1, so used as an index it is already the entry behind the shown one:
    // for invoice 2, index 1 was rewritten above and the loop starts at index 2.
    for (qsizetype k = DocumentPtr; k < invoiceNumbers_.size(); ++k) {
        QString text = invoiceNumbers_[k];
        const qint32 later = ParseInt32OrDefault(text, -1);
        // the window's own numbers below the counter stay, printed or not, and every number
        // printed here (above the counter once another copy set it back)
        if (later < 0 || counter_.printedHere(later) || (later <= counter && !counter_.othersNumber(later)))
            continue;
        // Once the numbers have run out, last stays -1 and the entries still to be renumbered
        // become "---".
        last = last < 0 ? -1 : counter_.nextOwn(last);
        invoiceNumbers_[k] = InvoiceNumberText(last);
    }
    ActualRechnungsNr = last;
}

void frmRDruck::givePendingNumberBack()
{
    // The exchange empties the record, so the same claim is not given back twice; highestPrinted_
    // falls back only when the counter did not report a failure.
    const PendingNumber pending = std::exchange(pendingNumber_, {});
    if (pending.nr < 0 || pending.counterBefore < 0)
        return;
    if (counter_.giveBack(pending.nr, pending.counterBefore) != GiveBack::Failed)
        highestPrinted_ = pending.highestBefore;
}

void frmRDruck::giveRunNumbersBack()
{
    // Undoing the run covers its last claim too, so pendingNumber_ is dropped first; otherwise
    // that number could be given back a second time. runStart_ must hold the state from before the
    // run's first page.
    pendingNumber_ = {};
    InvoicesPrinted = runStart_.printedBefore;
    for (const qint32 nr : std::as_const(runStart_.printed))
        counter_.forgetPrinted(nr);
    if (!runStart_.tookNumber)
        return;
    highestPrinted_ = runStart_.highestBefore;
    // The counter goes back in one step to its state before the run, for example from 44 to 41
    // after three invoices, and is left alone when it is no longer above that.
    if (runStart_.counterBefore >= 0 && counter_.seen() > runStart_.counterBefore)
        counter_.giveBack(counter_.seen(), runStart_.counterBefore);
}

void frmRDruck::storeHighestPrinted()
{
    if (highestPrinted_ < 0)
        return;
    if (const TakenInvoiceNr kept = counter_.keep(highestPrinted_); !kept.ok)
        Prompt::message(CounterNotStoredText(InvoiceNumberText(highestPrinted_), kept.failure, true),
                        Prompt::Icon::Warning);
}

QString frmRDruck::CounterNotStoredText(const QString& number, const std::optional<IniFile::WriteFailure>& failure,
                                        bool numberUsed)
{
    // the reason in the words the settings writer gave, with the folder it is about
    QString why = QStringLiteral("die Einstellungsdatei ist nicht beschreibbar oder gesperrt");
    // Another copy holding the file comes before the writer's own reason; the general sentence
    // above stays only when neither is known.
    if (failure && failure->heldElsewhere)
        why = QStringLiteral("die Einstellungsdatei wird gerade von einer anderen Programmkopie verwendet");
    else if (failure && !failure->reason.isEmpty())
        why = failure->folder.isEmpty() ? failure->reason : failure->reason + QStringLiteral(": ") + failure->folder;
    const QString failed =
        QStringLiteral("Die Rechnungsnummer %1 konnte nicht als zuletzt vergebene Nummer gespeichert werden (%2).")
            .arg(number, why);
    // Only a number on paper can be given out twice; before the first page the counter in
    // the file is still right and there is nothing for the user to enter.
    if (!numberUsed)
        return failed + QStringLiteral(" Die Rechnung wurde nicht gedruckt.");
    return failed + QStringLiteral(" Damit keine Nummer doppelt vergeben wird, tragen Sie vor dem nächsten Lauf unter "
                                   "\"Einstellungen\" die nächste Nummer ein.");
}

void frmRDruck::EnableControls()
{
    setControlsEnabled(true);
}

void frmRDruck::DisableControls()
{
    setControlsEnabled(false);
}

void frmRDruck::setControlsEnabled(bool on)
{
    // Closing and help are not in the list and stay usable while the rest is off.
    for (QAction* a : {mnuNew, mnuOpen, mnuSave, mnuDruck, mnuSetup})
        a->setEnabled(on);
    for (QPushButton* b : {btnFirst, btnPrev, btnNext, btnLast})
        b->setEnabled(on && RecCount > 0);
    for (QPushButton* b : editorButtons)
        b->setEnabled(on);
    cmbZoom->setEnabled(on);
    edtTX->TXButtonBar()->setEnabled(on);
    edtTX->TXRuler()->setEnabled(on);
    edtTX->editor()->setEnabled(on);
}

void frmRDruck::ResizeTX()
{
    // the rulers and the editing view are laid out by the control itself
    if (layout())
        layout()->activate();
    edtTX->Refresh();
}

void frmRDruck::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ResizeTX();
}

void frmRDruck::closeEvent(QCloseEvent* event)
{
    // Queued events run before the flags below are read, so a run or save that ends in them no
    // longer holds the window.
    QApplication::processEvents();
    // a print run in progress keeps the window; its abort button ends the run
    if (printRunning_) {
        event->ignore();
        return;
    }
    if (SaveInProgress) {
        if (Prompt::ask(QStringLiteral("Das Sichern der Daten auf die Festplatte ist noch nicht beendet. Wenn Sie "
                                       "fortfahren, geht ein Teil der Daten verloren. Fortfahren?"),
                        Prompt::Buttons::YesNo, Prompt::Icon::Question) != Prompt::Answer::Yes) {
            event->ignore();
            return;
        }
        SaveInProgress = false;
    }
    // The numbers printed are stored as they are printed; this is the last chance to tell
    // when that failed (with the number, which the user needs). The counter never goes back
    // behind a number given out or a start number chosen for the next run, and numbers
    // loaded but never printed stay free.
    if (InvoicesPrinted)
        storeHighestPrinted();
    // Reached only when the close goes ahead, so a refused close stores no placement.
    IniWrites ini;
    ini.add(SaveFormParameters(this, kPlacementKey, true));
    ini.finish();
    event->accept();
}
