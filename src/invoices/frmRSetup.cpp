/*
 * Lets the user edit the invoice font, page margins, next invoice number and line descriptors, and
 * stores them in the ini file. The constructor builds the panels, and load() then fills them and
 * remembers the counter as it stood. While the dialog is open, eventFilter checks each box as it
 * is left and limits typing. "&Weiter" checks the margins again, stores number and settings in one
 * batch and passes margins and number to the document through the pointers and callbacks in
 * document_. The flags storing_ and closed_ keep focus changes and repeated presses from
 * interfering with storing or closing.
 */
#include "invoices/frmRSetup.h"

#include "invoices/document_data.h"
#include "invoices/invoice_settings.h"
#include "platform/PrinterRegistry.h"
#include "platform/Prompt.h"
#include "platform/TextControl.h"
#include "printing/font_dialogs.h"
#include "shell/AppInfo.h"
#include "shell/EditDialog.h"
#include "shell/conversions.h"
#include "shell/ini_access.h"
#include "shell/input_checks.h"
#include "shell/printer_setup.h"
#include "shell/window_utils.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Invoices;

namespace {

const QString kQuorvel = QStringLiteral("Quorvel");
const QString kPosition = QStringLiteral("Position");
const QString kPageBorders = QStringLiteral("PageBorders");
// The dynamic property in which box() leaves the typing limit and from which eventFilter reads it.
// A box without it would read as limit 0 and refuse every printable key.
const char* const kTypedLimit = "typedLimit";

// The descriptor boxes in the order Enter moves through them: box, caption, key, and whether
// the fuel grade's name follows the text.
struct Descriptor {
    const char* box;
    const char* caption;
    const char* key;
    bool grade;
};
// The row order is binding: buildDescriptorPanel appends one box per row and then picks the named
// members by index, and load() and btnWeiter_Click pair box and key by the same index.
const Descriptor kDescriptors[] = {
    {"txtPartSumDescriptor", "Bezeichner Sortensummen brutto", "PartSumDescriptor", true},
    {"txtSumdescriptor", "Bezeichner Summen brutto", "SumDescriptor", false},
    {"txtMwStDescriptor", "Bezeichner MwSt brutto", "MwStDescriptor", false},
    {"txtTotalDescriptor", "Bezeichner Gesamtsummen brutto", "TotalDescriptor", false},
    {"txtNetPartSumDescriptor", "Bezeichner Sortensummen netto", "NetPartSumDescriptor", true},
    {"txtNetSumdescriptor", "Bezeichner Summen netto", "NetSumDescriptor", false},
    {"txtNetMwStDescriptor", "Bezeichner MwSt netto", "NetMwStDescriptor", false},
    {"txtNetTotalDescriptor", "Bezeichner Gesamtsummen netto", "NetTotalDescriptor", false},
};

// Three characters still admit 100 to 999, so the limit does not replace the range check.
constexpr int kMarginTypedLimit = 3;
// the numbers run to 99999999: a box that took three characters could not be given 1000
constexpr int kNumberTypedLimit = 8;
constexpr int kDescriptorTypedLimit = 50;
constexpr int kMinMargin = 5;
constexpr int kMaxMargin = 90;
// Below 2147483647, so a number within this limit also fits the qint32 that storeInvoiceNr works
// with.
constexpr double kMaxNextNr = 99999999;

// Shown by load(), which then goes on with 1 as the proposal; the next text belongs to
// storeInvoiceNr, which stores no number after it.
const QString kInvalidStoredNr = QStringLiteral("Die gespeicherte Rechnungsnummer ist ungültig");
const QString kInvalidNextNr = QStringLiteral("Die gespeicherte Rechnungsnummer ist ungültig, sie wird nicht verwendet");
const QString kProposalFollowed = QStringLiteral(
    "Die vorgeschlagene Rechnungsnummer ist inzwischen in einem anderen Lauf vergeben worden. Der nächste Lauf beginnt "
    "mit der Nummer %1.");
// The order of the places matters: %1 is the last number given out, %2 the start that now holds,
// %3 the number typed. With 120 typed and 129 given out meanwhile, they are 129, 130 and 120.
const QString kTypedFollowed = QStringLiteral(
    "Die Rechnungsnummer %1 ist inzwischen in einem anderen Lauf vergeben worden. Der nächste Lauf beginnt mit der "
    "Nummer %2, nicht mit der eingegebenen Nummer %3.");
// another copy only stored a start of its own in its settings: no number was given out
const QString kProposalMoved = QStringLiteral(
    "Der Beginn des nächsten Laufs ist inzwischen in einer anderen Programmkopie verschoben worden, vergeben wurde keine "
    "Nummer. Der nächste Lauf beginnt mit der Nummer %1.");
// Has no place for a number given out, so %1 is the new start and %2 the typed number.
const QString kTypedMoved = QStringLiteral(
    "Der Beginn des nächsten Laufs ist inzwischen in einer anderen Programmkopie verschoben worden, vergeben wurde keine "
    "Nummer. Der nächste Lauf beginnt mit der Nummer %1, nicht mit der eingegebenen Nummer %2.");

void warn(const QString& text)
{
    Prompt::message(text, Prompt::Icon::Warning);
}

// A font size as a label shows it, read with either decimal separator.
std::optional<double> sizeFromText(QString text)
{
    // With the comma turned into a point the C locale reads both forms: "12,5" becomes 12.5. A
    // text with both separators, such as "1.234,5", ends up with two points and is not read.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double size = QLocale::c().toDouble(text, &ok);
    // Zero, negative and unreadable sizes all give nullopt, on which btnFonts_Click keeps the size
    // BoxFont starts with.
    return ok && size > 0 ? std::optional<double>(size) : std::nullopt;
}

QLabel* borderedLabel(QWidget* parent, const char* name)
{
    QLabel* l = MakeNamedLabel(parent, name);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setMinimumWidth(120);
    return l;
}

} // namespace

// The order of the steps counts: the panel builders fill margins_ and descriptors_, over which the
// filter loops and load() then run.
frmRSetup::frmRSetup(InvoiceSettingsDocument document, QWidget* parent) : QDialog(parent), document_(std::move(document))
{
    setObjectName(QStringLiteral("frmRSetup"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* layout = new QVBoxLayout(this);
    buildButtons();
    auto* bar = new QHBoxLayout;
    for (QPushButton* b : {btnWeiter, btnAbbrechen, btnDrucker})
        bar->addWidget(b);
    bar->addStretch(1);
    layout->addLayout(bar);
    layout->addWidget(buildFontPanel());
    layout->addWidget(buildBordersPanel());
    layout->addWidget(buildNumberPanel());
    layout->addWidget(buildDescriptorPanel());
    // The window follows the layout's size hint and cannot be resized by hand, so it also adapts
    // when load() exchanges pnlOpt for pnlCHK.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Not added to the layout, as this panel floats above the others and would otherwise take up
    // room of its own.
    buildPrinterPanel();

    for (QLineEdit* b : margins_)
        b->installEventFilter(this);
    txtRechnungsnummer->installEventFilter(this);
    for (QLineEdit* b : descriptors_)
        b->installEventFilter(this);

    load();
}

void frmRSetup::buildButtons()
{
    btnWeiter = MakeDialogButton(this, "btnWeiter", QStringLiteral("&Weiter"), QStringLiteral("Änderungen sichern, Fenster schließen"));
    btnAbbrechen = MakeDialogButton(this, "btnAbbrechen", QStringLiteral("&Abbrechen"),
                                    QStringLiteral("Änderungen verwerfen, Fenster schließen"));
    btnDrucker = MakeDialogButton(this, "btnDrucker", QStringLiteral("&Drucker"), QStringLiteral("Drucker auswählen"));
    connect(btnWeiter, &QPushButton::clicked, this, [this] { btnWeiter_Click(); });
    connect(btnAbbrechen, &QPushButton::clicked, this, [this] { btnAbbrechen_Click(); });
    connect(btnDrucker, &QPushButton::clicked, this, [this] { btnDrucker_Click(); });
}

// The printer choice lies over the top of the window while it is shown.
void frmRSetup::buildPrinterPanel()
{
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("pnlAuswahl1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // Without a filled background the controls beneath would show through the panel.
    panel->setAutoFillBackground(true);
    pnlAuswahl1 = panel;
    lstPrinters = new QComboBox(panel);
    lstPrinters->setObjectName(QStringLiteral("lstPrinters"));
    lstPrinters->setMinimumWidth(220);
    btnOK1 = MakeDialogButton(panel, "btnOK1", QStringLiteral("&Weiter"), QStringLiteral("Gewählten Drucker verwenden, Fenster schließen"));
    btnAbbrechen1 = MakeDialogButton(panel, "btnAbbrechen1", QStringLiteral("&Abbrechen"),
                                     QStringLiteral("Gewählten Drucker verwerfen, Fenster schließen"));
    auto* grid = new QGridLayout(panel);
    grid->addWidget(new QLabel(QStringLiteral("Drucker:"), panel), 0, 0);
    grid->addWidget(lstPrinters, 0, 1, 1, 2);
    grid->addWidget(btnOK1, 1, 1);
    grid->addWidget(btnAbbrechen1, 1, 2);
    connect(btnOK1, &QPushButton::clicked, this, [this] { btnOK1_Click(); });
    connect(btnAbbrechen1, &QPushButton::clicked, this, [this] { btnAbbrechen1_Click(); });
    // A child not hidden here would appear together with the dialog; btnDrucker_Click places and
    // shows it.
    panel->hide();
}

QWidget* frmRSetup::buildFontPanel()
{
    pnlFont = new QFrame(this);
    pnlFont->setObjectName(QStringLiteral("pnlFont"));
    btnFonts = MakeDialogButton(pnlFont, "btnFonts", QStringLiteral("&Schriftart"), QStringLiteral("Schriftart auswählen"));
    lblFont = borderedLabel(pnlFont, "lblFont");
    lblFontsize = borderedLabel(pnlFont, "lblFontsize");
    lblFontsize->setMinimumWidth(50);
    auto* row = new QHBoxLayout(pnlFont);
    row->addWidget(btnFonts);
    row->addWidget(lblFont, 1);
    row->addWidget(lblFontsize);
    connect(btnFonts, &QPushButton::clicked, this, [this] { btnFonts_Click(); });
    return pnlFont;
}

QWidget* frmRSetup::buildBordersPanel()
{
    auto* group = new QGroupBox(QStringLiteral("Seitenränder"), this);
    group->setObjectName(QStringLiteral("pnlBorders"));
    pnlBorders = group;
    auto* grid = new QGridLayout(group);
    // The order must match kLeft, kRight, kTop and kBottom, because the boxes are appended to
    // margins_ in this order and afterwards addressed by those indices.
    const std::pair<const char*, const char*> sides[] = {
        {"txtLBorder", "Links"}, {"txtRBorder", "Rechts"}, {"txtTBorder", "Oben"}, {"txtBBorder", "Unten"}};
    // Each side takes three grid columns, for caption, box and unit, so the sides start at columns
    // 0, 3, 6 and 9.
    int column = 0;
    for (const auto& [name, caption] : sides) {
        QLineEdit* b = box(group, name, kMarginTypedLimit);
        b->setFixedWidth(45);
        grid->addWidget(new QLabel(QString::fromUtf8(caption), group), 0, column);
        grid->addWidget(b, 0, column + 1);
        grid->addWidget(new QLabel(QStringLiteral("mm"), group), 0, column + 2);
        column += 3;
        margins_ << b;
    }
    txtLBorder = margins_[kLeft];
    txtRBorder = margins_[kRight];
    txtTBorder = margins_[kTop];
    txtBBorder = margins_[kBottom];
    return group;
}

QWidget* frmRSetup::buildNumberPanel()
{
    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    txtRechnungsnummer = box(panel, "txtRechnungsnummer", kNumberTypedLimit);
    grid->addWidget(new QLabel(QStringLiteral("Nächste Rechnungsnummer"), panel), 0, 0);
    grid->addWidget(txtRechnungsnummer, 0, 1);

    // pnlOpt and pnlCHK are alternatives: load() leaves one of them showing, and storeInvoiceNr
    // tells from their hidden state which choice applies.
    pnlOpt = new QFrame(panel);
    pnlOpt->setObjectName(QStringLiteral("pnlOpt"));
    auto* options = new QVBoxLayout(pnlOpt);
    // Buttons with the same parent exclude each other, so one of the two is on. Index 0 renumbers
    // the loaded invoices, index 1 sets the start of the next run; storeInvoiceNr relies on these
    // positions.
    for (const char* caption : {"Geladene Datensätze aktualisieren", "Als Vorgabe für nächsten Lauf"}) {
        auto* o = new QRadioButton(QString::fromUtf8(caption), pnlOpt);
        o->setObjectName(QStringLiteral("optRN"));
        options->addWidget(o);
        optRN << o;
    }
    optRN[0]->setToolTip(QStringLiteral("Die derzeit geladenen Rechnungen werden, beginnend mit der oben angegebenen Rechnungsnummer, "));
    grid->addWidget(pnlOpt, 1, 0, 1, 2);

    pnlCHK = new QFrame(panel);
    pnlCHK->setObjectName(QStringLiteral("pnlCHK"));
    chkRN = new QCheckBox(QStringLiteral("Als Vorgabe für nächsten Lauf"), pnlCHK);
    chkRN->setObjectName(QStringLiteral("chkRN"));
    (new QVBoxLayout(pnlCHK))->addWidget(chkRN);
    grid->addWidget(pnlCHK, 2, 0, 1, 2);
    pnlCHK->hide();
    return panel;
}

QWidget* frmRSetup::buildDescriptorPanel()
{
    auto* panel = new QWidget(this);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    for (const Descriptor& d : kDescriptors) {
        QLineEdit* b = box(panel, d.box, kDescriptorTypedLimit);
        b->setMinimumWidth(200);
        grid->addWidget(new QLabel(QString::fromUtf8(d.caption), panel), row, 0);
        grid->addWidget(b, row, 1);
        if (d.grade)
            grid->addWidget(new QLabel(QStringLiteral("<Sorte>"), panel), row, 2);
        descriptors_ << b;
        ++row;
    }
    // These indices follow the rows of kDescriptors; a row inserted there shifts all members after
    // it and needs the same change here.
    txtPartSumDescriptor = descriptors_[0];
    txtSumdescriptor = descriptors_[1];
    txtMwStDescriptor = descriptors_[2];
    txtTotalDescriptor = descriptors_[3];
    txtNetPartSumDescriptor = descriptors_[4];
    txtNetSumdescriptor = descriptors_[5];
    txtNetMwStDescriptor = descriptors_[6];
    txtNetTotalDescriptor = descriptors_[7];
    return panel;
}

// Every box sits right; what the user may type is limited, what the dialog fills in is not
// (a stored number longer than the limit is shown whole).
QLineEdit* frmRSetup::box(QWidget* parent, const char* name, int typedLimit)
{
    QLineEdit* b = MakeNamedBox(parent, name, 32767, true);
    // Kept as a property and enforced on key presses, because QLineEdit's own maximum length would
    // also cut text set by load().
    b->setProperty(kTypedLimit, typedLimit);
    return b;
}

void frmRSetup::load()
{
    setWindowIcon(parentWidget() ? parentWidget()->windowIcon() : QApplication::windowIcon());
    ApplyGlobalFont(this);
    for (QWidget* panel : {pnlFont, pnlBorders}) {
        panel->setAutoFillBackground(true);
        panel->setBackgroundRole(QPalette::Window);
    }
    setWindowTitle(AppInfo::kMainCaption + QStringLiteral("-Einstellungen"));

    lblFont->setText(ReadIniValue(kQuorvel, QStringLiteral("FontName"), QStringLiteral("Times New Roman")));
    lblFontsize->setText(ReadIniValue(kQuorvel, QStringLiteral("FontSize"), QStringLiteral("12")));

    // Here Margins holds twips, while btnWeiter_Click fills the same type with millimetres; the
    // type does not tell the units apart, so every use has to.
    const Margins twips = MarginsFromPageBorders(ReadIniValue(kPosition, kPageBorders, QString()));
    for (int side = kLeft; side <= kBottom; ++side)
        margins_[side]->setText(MillimetreText(twips[size_t(side)]));

    // read once: the counter the proposal comes from is the one a set-back is stored against
    seen_ = ReadCounterSeen();
    const QString& stored = seen_.text;
    // a missing number counts as 1 here, so the dialog proposes 2
    if (const auto last = StoredInvoiceNr(stored.isEmpty() ? QStringLiteral("1") : stored)) {
        // Added in 64 bits, so the step to the next number cannot overflow at the top of the
        // 32-bit range. A stored 41 proposes 42.
        proposedNext_ = qint64(*last) + 1;
    } else {
        warn(kInvalidStoredNr);
        proposedNext_ = 1;
    }
    txtRechnungsnummer->setText(QString::number(proposedNext_));

    optRN[0]->setChecked(true);
    chkRN->setChecked(false);
    // Without loaded records there is nothing to renumber, so the choice between two targets gives
    // way to the single check box.
    if (document_.RecCount < 1) {
        pnlOpt->hide();
        pnlCHK->show();
    }

    // A key missing from the file leaves its box empty.
    for (size_t i = 0; i < std::size(kDescriptors); ++i)
        descriptors_[qsizetype(i)]->setText(ReadIniValue(kQuorvel, QString::fromLatin1(kDescriptors[i].key), QString()));
}

int frmRSetup::marginIndex(const QLineEdit* b) const
{
    // Gives -1 for a box that is no margin, which LeaveBox uses to tell the kinds of box apart.
    // The cast is needed only because the list holds non-const pointers; the box is not changed.
    return int(margins_.indexOf(const_cast<QLineEdit*>(b)));
}

// ---- Entry checks ----------------------------------------------------------------------

void frmRSetup::EnterBox(QLineEdit* b)
{
    SetBaseColour(b, EditDialog::FocusColour());
}

// Trims the entry, fills an empty margin or number and checks its range. False means the focus has
// been sent back to the box; descriptors are only trimmed and always pass.
bool frmRSetup::LeaveBox(QLineEdit* b)
{
    SetBaseColour(b, QApplication::palette().color(QPalette::Base));
    b->setText(TrimBlanks(b->text()));
    if (const int side = marginIndex(b); side >= 0) {
        const QString standard = QString::number(kDefaultMarginMillimetres[size_t(side)]);
        if (b->text().isEmpty())
            b->setText(standard);
        if (!CheckIntegerRange(b->text(), kMinMargin, kMaxMargin)) {
            // A refused margin is replaced by the side's standard before the focus returns,
            // whereas a refused invoice number stays as typed for correction.
            b->setText(standard);
            ReturnFocusToField(b);
            return false;
        }
    } else if (b == txtRechnungsnummer) {
        if (b->text().isEmpty())
            b->setText(QStringLiteral("1"));
        if (!CheckIntegerRange(b->text(), 0, kMaxNextNr)) {
            ReturnFocusToField(b);
            return false;
        }
    }
    return true;
}

// "&Weiter" may be reached without leaving a margin box (its access key): what it stores
// must have passed the same check as an entry that was left.
bool frmRSetup::checkMargins()
{
    // Stops at the first side that fails, so a second bad margin comes up only at the next
    // "&Weiter".
    for (int side = kLeft; side <= kBottom; ++side) {
        QLineEdit* b = margins_[side];
        b->setText(TrimBlanks(b->text()));
        if (b->text().isEmpty())
            b->setText(QStringLiteral("15"));
        if (!CheckIntegerRange(b->text(), kMinMargin, kMaxMargin)) {
            b->setText(QString::number(kDefaultMarginMillimetres[size_t(side)]));
            ReturnFocusToField(b);
            return false;
        }
    }
    return true;
}

// ---- Handlers --------------------------------------------------------------------------

QString frmRSetup::storeInvoiceNr(IniWrites& ini)
{
    // The returned text is for the user and is empty when there is nothing to tell;
    // btnWeiter_Click shows it once the file is done.
    QString text = TrimBlanks(txtRechnungsnummer->text());
    // An unreadable entry becomes -1 and so takes the same way out as a negative one: the number
    // is left alone, but the caller still stores the other settings.
    const qint32 next = ParseInt32OrDefault(text, -1);
    if (next < 0) {
        warn(kInvalidNextNr);
        return {};
    }
    // the file keeps the last number issued, the box shows the next one
    const qint32 last = next - 1;
    QString told;
    auto store = [&] {
        // The proposal was the counter as it stood when the dialog opened: another copy may
        // have printed since. A start that would set the counter back is the user's only
        // against the counter he saw; past that, the next run follows the counter.
        const ChosenStart start = document_.StoreInvoiceNr ? document_.StoreInvoiceNr(last, seen_)
                                                           : InvoiceCounter().storeChosen(last, seen_);
        // The outcome of the counter joins the batch of ini writes, which the caller ends with
        // finish().
        ini.add(start.ok);
        // A different number coming back means the wish was not followed. With 101 in the box,
        // last is 100; if 104 comes back, the box changes to 105 and a text is prepared.
        if (start.ok && start.last != last) {
            const qint64 followed = qint64(start.last) + 1;
            txtRechnungsnummer->setText(QString::number(followed));
            // the user is told what became of his own choice, the proposal or a number he
            // typed, and whether numbers were given out (the last of them) or only the start
            // was moved
            const bool proposal = next == proposedNext_;
            // A typed number equal to the proposal counts as the proposal, since only the values
            // are compared.
            if (!start.givenOut)
                told = proposal ? kProposalMoved.arg(InvoiceNumberText(followed))
                                : kTypedMoved.arg(InvoiceNumberText(followed), InvoiceNumberText(next));
            else
                told = proposal ? kProposalFollowed.arg(InvoiceNumberText(followed))
                                : kTypedFollowed.arg(InvoiceNumberText(start.lastGivenOut),
                                                     InvoiceNumberText(followed), InvoiceNumberText(next));
        }
    };
    // isHidden() tells what load() set explicitly and does not depend on the window being on
    // screen, as isVisible() would. Renumbering receives the number before the first, 100 for an
    // entry of 101, and does not call store(); with pnlCHK nothing happens unless the box is
    // ticked.
    if (!pnlOpt->isHidden()) {
        if (optRN[1]->isChecked())
            store();
        else if (document_.UpdateRechnungsNrs)
            document_.UpdateRechnungsNrs(last);
    } else if (!pnlCHK->isHidden() && chkRN->isChecked()) {
        store();
    }
    return told;
}

void frmRSetup::btnWeiter_Click()
{
    // A second press during storing or after closing is ignored, so the settings and the counter
    // are not stored twice.
    if (storing_ || closed_)
        return;
    // Set before the check, because eventFilter skips LeaveBox while it is on and a focus change
    // caused here starts no second check. A failed check must reset it, or the dialog could be
    // neither stored nor cancelled.
    storing_ = true;
    if (!checkMargins()) {
        storing_ = false;
        return;
    }
    // one action: another copy holding the settings file costs one wait, not one per key
    IniWrites ini;
    const QString nextRun = storeInvoiceNr(ini);
    ini.write(kQuorvel, QStringLiteral("FontName"), TrimBlanks(lblFont->text()));
    ini.write(kQuorvel, QStringLiteral("FontSize"), TrimBlanks(lblFontsize->text()));
    // Whole millimetres for the file; the text control takes twips, so 15 becomes about 850 below.
    Margins millimetres{};
    for (int side = kLeft; side <= kBottom; ++side)
        millimetres[size_t(side)] = margins_[side]->text().toInt();
    ini.write(kPosition, kPageBorders, PageBordersText(millimetres));
    for (size_t i = 0; i < std::size(kDescriptors); ++i)
        ini.write(kQuorvel, QString::fromLatin1(kDescriptors[i].key), TrimBlanks(descriptors_[qsizetype(i)]->text()));

    // There may be no text control, in which case the margins go to the file only.
    if (TextControl* tx = document_.edtTX) {
        tx->setMarginLeft(TwipsFromMillimetres(millimetres[kLeft]));
        tx->setMarginRight(TwipsFromMillimetres(millimetres[kRight]));
        tx->setMarginTop(TwipsFromMillimetres(millimetres[kTop]));
        tx->setMarginBottom(TwipsFromMillimetres(millimetres[kBottom]));
    }
    if (document_.SetDataChanged)
        document_.SetDataChanged();
    if (document_.edtTX)
        document_.edtTX->Refresh();
    // the document window has taken the settings; only the file did not
    ini.finish();
    // Held back until the writes are finished, so that the settings file does not wait for the
    // user to answer the message.
    if (!nextRun.isEmpty())
        Prompt::message(nextRun, Prompt::Icon::Information);
    storing_ = false;
    accept();
}

void frmRSetup::btnAbbrechen_Click()
{
    // Cancelling in the middle of storing would report as rejected what is already partly written.
    // Otherwise there is nothing to undo, as the entries live in the controls until "&Weiter".
    if (storing_)
        return;
    reject();
}

void frmRSetup::btnDrucker_Click()
{
    // Worked out at each opening because no layout places the panel: with 500 pixels of room and a
    // width of 300 it starts at 100.
    const int width = pnlAuswahl1->sizeHint().width();
    pnlAuswahl1->setGeometry((contentsRect().width() - width) / 2, 0, width, pnlAuswahl1->sizeHint().height());
    const QStringList names = Printers().names();
    lstPrinters->clear();
    lstPrinters->addItems(names);
    // A current printer missing from the list gives -1, which leaves the box without a selection
    // and its text empty.
    lstPrinters->setCurrentIndex(int(names.indexOf(CurrentPrinterName())));
    pnlAuswahl1->show();
    pnlAuswahl1->raise();
    lstPrinters->setFocus();
}

// Takes effect at once and not with the dialog's "&Weiter"; btnAbbrechen_Click has no step that
// takes the printer back.
void frmRSetup::btnOK1_Click()
{
    // a name the registry does not list leaves the current printer as it is
    UseInstalledPrinter(lstPrinters->currentText());
    pnlAuswahl1->hide();
}

void frmRSetup::btnAbbrechen1_Click()
{
    // Ends the whole dialog, not just the panel, so the entries in the other boxes are dropped as
    // well.
    btnAbbrechen_Click();
}

void frmRSetup::btnFonts_Click()
{
    // Name and size are each replaced only by a usable label text, so an empty or unreadable label
    // leaves the default in place.
    BoxFont current;
    if (const QString name = TrimBlanks(lblFont->text()); !name.isEmpty())
        current.name = name;
    if (const auto size = sizeFromText(TrimBlanks(lblFontsize->text())))
        current.size = *size;
    const std::optional<BoxFont> chosen = RunFontDialog(current, this);
    // A cancelled choice or one without a name leaves both labels as they were.
    if (!chosen || chosen->name.trimmed().isEmpty())
        return;
    lblFont->setText(chosen->name);
    // At most two decimals; whichever decimal separator appears, sizeFromText can read it again.
    lblFontsize->setText(FormatNumber(chosen->size, QStringLiteral("0.##")));
}

void frmRSetup::done(int result)
{
    // accept() and reject() both end here. The flag must be set before the base class hides the
    // window, since hiding takes the focus from the current box and would otherwise start its
    // check, perhaps with a warning, on a closing dialog.
    closed_ = true;
    QDialog::done(result);
}

void frmRSetup::keyPressEvent(QKeyEvent* event)
{
    // QDialog would call reject() directly; going through the handler keeps Escape without effect
    // while storing.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        btnAbbrechen_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool frmRSetup::eventFilter(QObject* watched, QEvent* event)
{
    auto* b = qobject_cast<QLineEdit*>(watched);
    if (!b)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        EnterBox(b);
        break;
    case QEvent::FocusOut:
        // The entry is checked only if the focus moves within this dialog. Switching to another
        // window, storing and closing just restore the colour.
        if (!closed_ && !storing_ && FieldLeftWithinWindow(static_cast<QFocusEvent*>(event), this))
            LeaveBox(b);
        else
            SetBaseColour(b, QApplication::palette().color(QPalette::Base));
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter moves through the margins and through the descriptors, then to "&Weiter"
            for (const QList<QLineEdit*>* order : {&margins_, &descriptors_}) {
                const qsizetype at = order->indexOf(b);
                if (at < 0)
                    continue;
                // The last box of either list leads to the button: the bottom margin is index 3 of
                // 4, so no further box follows.
                QWidget* next = at + 1 < order->size() ? static_cast<QWidget*>(order->at(at + 1)) : btnWeiter;
                next->setFocus(Qt::TabFocusReason);
                // Consumed here, as QDialog would otherwise take Enter as a press of its default
                // button.
                return true;
            }
            // Reached only by the invoice number, which is in neither list; its Enter is handled
            // as usual.
            return false;
        }
        const int limit = b->property(kTypedLimit).toInt();
        // The selection is replaced by what is typed or pasted, so it does not count: 8 characters
        // with 3 selected keep 5, and 3 more fit under a limit of 8.
        const qsizetype kept = b->text().size() - b->selectedText().size();
        if (key->matches(QKeySequence::Paste)) {
            // what fits of the clipboard's text
            const QString room = QApplication::clipboard()->text().left(std::max<qsizetype>(0, limit - kept));
            // With no room left nothing is inserted, and the selected text stays too.
            if (!room.isEmpty())
                b->insert(room);
            // Consumed even if nothing was inserted, or the box would paste the whole clipboard
            // past the limit.
            return true;
        }
        const QString typed = key->text();
        // Backspace, arrows and other keys without printable text pass, so a stored text longer
        // than the limit can still be shortened. In a descriptor with 50 characters and no
        // selection, one more letter makes 51 and is swallowed.
        if (!typed.isEmpty() && typed.at(0).isPrint() && kept + typed.size() > limit)
            return true;
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void ShowInvoiceSettings(QWidget* owner, InvoiceSettingsDocument document)
{
    // Lives on the stack, so the dialog and its copy of the document's callbacks are gone when
    // this function returns.
    frmRSetup dialog(std::move(document), owner);
    CenterAndShowForm(&dialog, true);
}
