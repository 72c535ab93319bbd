/*
 * Builds and runs the modal dialog that sets up a printout: header and footer texts, fonts, rules,
 * margins, shading and a tick box per captioned column. Texts, margins, wrap and ticks live in the
 * widgets, fonts, colours and rule state in layout_; CurrentLayout joins the two and ShowLayout
 * spreads a layout over both. Stored settings are read by LoadSettings and written back from
 * done(), unless they would not read back whole. Printing fills the shared
 * Printing::PrintSettings, then the field list, then opens the preview. FelderErzeugen has to
 * create the field boxes before the dialog is shown, as RunListPrintDialog does.
 */
#include "printing/PrintLayoutDialog.h"

#include "platform/PrintDocument.h"
#include "platform/Prompt.h"
#include "platform/Twips.h"
#include "printing/font_dialogs.h"
#include "printing/list_print.h"
#include "printing/printing_state.h"
#include "shell/EditDialog.h"
#include "shell/ListWindow.h"
#include "shell/help_topics.h"
#include "shell/ini_access.h"
#include "shell/input_checks.h"
#include "shell/conversions.h"
#include "shell/window_utils.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

namespace {

// The design width and the template measures are twips and go through Twips::toPixels before use;
// the spacings and the frame allowance are pixels already and must not be converted.
constexpr int kDesignWidth = 10620;
// Top of the first row of field boxes. The settings area ends 300 twips above it and the "Felder"
// label stands 280 above it, so changing this value moves all three together.
constexpr int kTemplateTop = 3600;
constexpr int kTemplateLeft = 300;
constexpr int kRowSpacing = 3;       // pixels between the rows of settings
constexpr int kControlSpacing = 6;   // pixels between the controls of a row
constexpr int kFrameAllowance = 16;  // pixels of the window's frame, which the screen's free width does not leave out
const QString kTextBoxTip = QStringLiteral("Doppel-Click oder <Enter> für Einstellungen");

QLineEdit* makeTextBox(QWidget* parent, const char* name, const QString& text, Qt::Alignment align)
{
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAlignment(align);
    box->setToolTip(kTextBoxTip);
    return box;
}

QFrame* makeRule(QWidget* parent, const char* name)
{
    auto* rule = new QFrame(parent);
    rule->setObjectName(QString::fromLatin1(name));
    rule->setAutoFillBackground(true);
    // A hidden rule keeps its place among the rows. Without this the settings above the field
    // boxes would change height whenever ShowRules hides or shows the rules, and ShowRules does
    // not call FitWindow to follow that.
    QSizePolicy keep = rule->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    rule->setSizePolicy(keep);
    return rule;
}

} // namespace

QFrame* MakeColourPanel(QWidget* parent, const char* name)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    // PaintColourPanel changes just the palette's Window colour, which shows only on a widget that
    // fills its own background.
    panel->setAutoFillBackground(true);
    panel->setFixedSize(30, 20);
    return panel;
}

// A value that gives no valid colour is painted black. The header and footer rules are frames too
// and get their colour here as well as the shading panel.
void PaintColourPanel(QWidget* panel, qint32 colour)
{
    QPalette p = panel->palette();
    const QColor c = print::ColorFromValue(colour);
    p.setColor(QPalette::Window, c.isValid() ? c : QColor(Qt::black));
    panel->setPalette(p);
}

// Font flags are handed over as -1 for on and 0 for off, not as 1 and 0, and the size passes
// through HandOverFontSize first.
Printing::PrintTextBlock TextBlockOf(const QString& text, const BoxFont& f)
{
    return {text, f.name, HandOverFontSize(f.size), qint16(f.bold ? -1 : 0), qint16(f.italic ? -1 : 0),
            qint16(f.underline ? -1 : 0), f.colour};
}

// Joins the ticks to the columns and puts the result in display order. Ticks count boxes, not
// columns, because a column without a caption has no box. Captions "A", "", "B" at positions 2, 0,
// 1 with ticks {true, false} give the boxes 0, -1, 1 and the order second, third, first: only "A"
// comes out ticked, and it stands last.
std::vector<PrintColumnChoice> PrintChoices(const std::vector<PrintDialogColumn>& columns, const std::vector<bool>& ticks)
{
    // the box of each column, by index
    std::vector<int> box(columns.size(), -1);
    int k = 0;
    for (size_t i = 0; i < columns.size(); ++i)
        if (!columns[i].caption.isEmpty())
            box[i] = k++;
    std::vector<size_t> order(columns.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Stable, so that columns with the same position keep the order they have in the list.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return columns[a].position < columns[b].position; });
    std::vector<PrintColumnChoice> choices;
    for (size_t i : order) {
        const int b = box[i];
        // A column without a box, or a box beyond the end of ticks, counts as not ticked. The
        // column still goes into the result.
        const bool ticked = b >= 0 && size_t(b) < ticks.size() && ticks[size_t(b)];
        choices.push_back({columns[i].field, columns[i].width, ticked});
    }
    return choices;
}

// k counts from 1, with six boxes to a row, and the results are twips. Box 8 lies in the second
// column of the second row: left 1 * 1700 + 300 = 2000, top 3600 + 1 * 360 = 3960.
int FieldBoxLeft(int k) { return ((k - 1) % 6) * 1700 + kTemplateLeft; }
int FieldBoxTop(int k) { return kTemplateTop + ((k - 1) / 6) * 360; }
// Up to six boxes give 3600 + 900 = 4500 twips, the same as none at all; the seventh opens a
// second row and gives 4860.
int PrintDialogInnerHeight(int boxes) { return (boxes > 0 ? FieldBoxTop(boxes) : kTemplateTop) + 900; }

PrintLayoutDialog::PrintLayoutDialog(PrintDialogKind kind, ListWindow* list, QWidget* parent)
    : QDialog(parent), kind_(std::move(kind)), list_(list)
{
    setObjectName(kind_.windowName);
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    if (parent)
        setWindowIcon(parent->window()->windowIcon());
    buildWindow();
    // The font has to be set before FitWindow, which measures captions and rows in the font the
    // widgets have at that moment.
    ApplyGlobalFont(this);
    FitWindow();
    // a dialog of a list loads its settings now; another member loads its own
    if (list_)
        LoadSettings();
}

PrintLayoutDialog::~PrintLayoutDialog() = default;

// The controls are created as children of the dialog and move under top_ when their rows join its
// layout. The field boxes and their label stay on the dialog itself and are placed by coordinates,
// so FitWindow has to keep the two areas from overlapping.
void PrintLayoutDialog::buildWindow()
{
    // Set before anything else because FitWindow, which AddTextBox reaches further down, uses it
    // as the lower bound of the window's width.
    designWidth_ = Twips::toPixels(kDesignWidth);
    setFixedSize(designWidth_, Twips::toPixels(PrintDialogInnerHeight(0)));
    top_ = new QWidget(this);
    top_->setGeometry(0, 0, Twips::toPixels(kDesignWidth), Twips::toPixels(kTemplateTop - 300));
    auto* v = new QVBoxLayout(top_);
    rows_ = v;
    v->setContentsMargins(8, 4, 8, 0);
    v->setSpacing(kRowSpacing);

    auto* buttons = new QHBoxLayout;
    btnClose = MakeDialogButton(this, "btnClose", QStringLiteral("&Schließen"), QStringLiteral("Fenster schließen"));
    btnDruck = MakeDialogButton(this, "btnDruck", QStringLiteral("&Druck"), QStringLiteral("Druckvorschau erstellen"));
    btnHelp = MakeDialogButton(this, "btnHelp", QStringLiteral("?"), QStringLiteral("Hilfe"));
    buttons->addWidget(btnClose);
    buttons->addWidget(btnDruck);
    buttons->addStretch(1);
    buttons->addWidget(btnHelp);
    v->addLayout(buttons);

    txtKopfL = makeTextBox(this, "txtKopfL", QStringLiteral("Quorvel"), Qt::AlignLeft);
    txtKopfR = makeTextBox(this, "txtKopfR", kind_.rightHeader, Qt::AlignRight);
    auto* head = headRow_ = new QHBoxLayout;
    head->addWidget(txtKopfL);
    head->addWidget(txtKopfR);
    v->addLayout(head);
    KopfLinie = makeRule(this, "KopfLinie");
    v->addWidget(KopfLinie);
    txtKoerper = makeTextBox(this, "txtKoerper", QStringLiteral("TextKörper"), Qt::AlignLeft);
    v->addWidget(txtKoerper);
    FussLinie = makeRule(this, "FussLinie");
    v->addWidget(FussLinie);
    txtFussL = makeTextBox(this, "txtFussL", QStringLiteral("%d"), Qt::AlignLeft);
    txtFussR = makeTextBox(this, "txtFussR", QStringLiteral("Seite %s"), Qt::AlignRight);
    auto* foot = footRow_ = new QHBoxLayout;
    foot->addWidget(txtFussL);
    foot->addWidget(txtFussR);
    v->addLayout(foot);

    auto* hint = new QHBoxLayout;
    Label3 = MakeNamedLabel(this, "Label3", QStringLiteral("%d für Datum, %s für Seitennummern"));
    SetTextColour(Label3, QColor(128, 0, 0));
    chkUmbruch = new QCheckBox(QStringLiteral("Zeilenumbruch"), this);
    chkUmbruch->setObjectName(QStringLiteral("chkUmbruch"));
    hint->addWidget(Label3);
    hint->addStretch(1);
    hint->addWidget(chkUmbruch);
    v->addLayout(hint);

    // two rows, so that every caption has its room in the dialog's width
    auto* rules = rulesRow_ = new QHBoxLayout;
    auto* settings = new QHBoxLayout;
    txtBreite = MakeNamedBox(this, "txtBreite", 5, true);
    // The arrows change the width, not typing, so UpDown1_Click can take the text back just as it
    // stands here.
    txtBreite->setReadOnly(true);
    txtBreite->setText(QStringLiteral("1"));
    txtBreite->setFixedWidth(30);
    UpDown1 = new QWidget(this);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    auto* arrows = new QVBoxLayout(UpDown1);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    UpDown1Up = new QToolButton(UpDown1);
    UpDown1Up->setObjectName(QStringLiteral("UpDown1Up"));
    UpDown1Up->setArrowType(Qt::UpArrow);
    UpDown1Up->setFixedSize(16, 11);
    UpDown1Down = new QToolButton(UpDown1);
    UpDown1Down->setObjectName(QStringLiteral("UpDown1Down"));
    UpDown1Down->setArrowType(Qt::DownArrow);
    UpDown1Down->setFixedSize(16, 11);
    arrows->addWidget(UpDown1Up);
    arrows->addWidget(UpDown1Down);
    btnLinien = MakeDialogButton(this, "btnLinien", QStringLiteral("Farbe"), QStringLiteral("Farbe der Begrenzungslinien wählen"));
    rules->addWidget(txtBreite);
    rules->addWidget(UpDown1);
    rules->addWidget(btnLinien);
    rules->addSpacing(12);
    settings->addWidget(MakeNamedLabel(this, "lblSeitenraender", QStringLiteral("Seitenränder")));
    // Left, right, top, bottom: the index in margins_ is also the index in PrintLayout::margins
    // and in acceptedMargins_, so the order must be the same wherever margins are copied by index.
    const char* marginNames[] = {"txtMarginLeft", "txtMarginRight", "txtMarginTop", "txtMarginBottom"};
    const char* marginLabels[] = {"Links", "Rechts", "Oben", "Unten"};
    for (int i = 0; i < 4; ++i) {
        settings->addWidget(MakeNamedLabel(this, nullptr, QString::fromUtf8(marginLabels[i])));
        margins_[size_t(i)] = MakeNamedBox(this, marginNames[i], 10, true);
        margins_[size_t(i)]->setText(QStringLiteral("20"));
        margins_[size_t(i)]->setFixedWidth(36);
        settings->addWidget(margins_[size_t(i)]);
    }
    txtMarginLeft = margins_[0];
    txtMarginRight = margins_[1];
    txtMarginTop = margins_[2];
    txtMarginBottom = margins_[3];
    settings->addWidget(MakeNamedLabel(this, nullptr, QStringLiteral("mm")));
    settings->addStretch(1);
    rules->addWidget(MakeNamedLabel(this, nullptr, QStringLiteral("Kopfschattierung")));
    pnlKopfschattierung = MakeColourPanel(this, "pnlKopfschattierung");
    rules->addWidget(pnlKopfschattierung);
    btnKopfschattierung = MakeDialogButton(this, "btnKopfschattierung", QStringLiteral("Farbe"),
                                           QStringLiteral("Farbe der Kopfschattierung wählen"));
    rules->addWidget(btnKopfschattierung);
    rules->addStretch(1);
    v->addLayout(rules);
    v->addLayout(settings);
    v->addStretch(1);

    Label4 = MakeNamedLabel(this, "Label4", QStringLiteral("Felder"));
    Label4->move(Twips::toPixels(kTemplateLeft), Twips::toPixels(kTemplateTop - 280));
    // Entry 0 of chkFeld is a hidden template that lends its width and height to the real boxes.
    // These start at index 1, which is why loops over the boxes begin there and FieldCount is the
    // size less one.
    auto* templateBox = new QCheckBox(QStringLiteral("KundenNr"), this);
    templateBox->setObjectName(QStringLiteral("chkFeld"));
    templateBox->setChecked(true);
    templateBox->setGeometry(Twips::toPixels(kTemplateLeft), Twips::toPixels(kTemplateTop), Twips::toPixels(1650),
                             Twips::toPixels(300));
    templateBox->hide();
    chkFeld << templateBox;

    // These calls come after the rows, the label and the template box are in place, since
    // AddTextBox ends in FitWindow, which measures and moves them.
    AddTextBox(txtKopfL, &layout_.fonts[PrintLayout::KopfL]);
    AddTextBox(txtKopfR, &layout_.fonts[PrintLayout::KopfR]);
    AddTextBox(txtKoerper, &layout_.body);
    AddTextBox(txtFussL, &layout_.fonts[PrintLayout::FussL]);
    AddTextBox(txtFussR, &layout_.fonts[PrintLayout::FussR]);
    // The margin boxes get the event filter only and no font entry; eventFilter tells the two
    // groups apart by that.
    for (QLineEdit* box : margins_)
        box->installEventFilter(this);

    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnDruck, &QPushButton::clicked, this, &PrintLayoutDialog::btnDruck_Click);
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelpTopic(this, kind_.helpTopic); });
    connect(btnLinien, &QPushButton::clicked, this, &PrintLayoutDialog::btnLinien_Click);
    connect(btnKopfschattierung, &QPushButton::clicked, this, &PrintLayoutDialog::btnKopfschattierung_Click);
    connect(UpDown1Up, &QToolButton::clicked, this, [this] { UpDown1_Click(true); });
    connect(UpDown1Down, &QToolButton::clicked, this, [this] { UpDown1_Click(false); });

    ShowRules();
    ShowShading();
}

// Recomputes the whole geometry from the current fonts and captions and can be called again at any
// time. It first resets what an earlier call changed, then measures the settings, moves the field
// boxes down if these need more room, widens the box columns as far as the screen allows, and last
// fixes the window's size.
void PrintLayoutDialog::FitWindow()
{
    if (!Label4)
        return;   // still being built
    // An earlier call may have left a spread spacing here. Measured with it, the rows would seem
    // to need the room they were merely given.
    rows_->setSpacing(kRowSpacing);
    for (int i = 0; i < rows_->count(); ++i)
        if (QLayout* row = rows_->itemAt(i)->layout())
            row->setSpacing(kControlSpacing);   // the rows' own spacing, not the spread one
    rows_->activate();
    const QSize settings = top_->sizeHint().expandedTo(top_->minimumSizeHint());
    // the field boxes keep their places unless the settings above them need more height, or
    // a caption more width than a box's column; settings that need less are spread over
    // their room rather than leaving a band above the boxes
    const int room = designHeight_ > 0 ? designHeight_ - kControlSpacing
                                       : Twips::toPixels(kTemplateTop - 300) - kControlSpacing;   // a gap above "Felder"
    // 0 as long as the settings fit into their room; otherwise the number of pixels by which the
    // label, the boxes and the window's lower edge move down.
    const int down = std::max(0, settings.height() - room);
    // The ten entries made by buildWindow are nine rows and the stretch, which leaves 10 - 2 = 8
    // gaps. What the division below does not share out evenly falls to the stretch.
    const int gaps = rows_->count() - 2;   // between the rows, the closing stretch not counted
    if (settings.height() < room && gaps > 0)
        rows_->setSpacing(kRowSpacing + (room - settings.height()) / gaps);
    // a caption with some room on either side of it, not from edge to edge of its button
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text().remove(QLatin1Char('&')))
                                + 2 * button->fontMetrics().averageCharWidth() + 8);
    // The boxes' columns grow for the longest caption, but six of them never beyond the
    // screen's free width (less the window's frame): a caption longer than its column then
    // shows its beginning and "…", and the whole name as the box's tip.
    int widest = 0;
    // The full caption has to be put back before measuring, because an earlier call may have left
    // a shortened one that would need less width.
    for (int k = 1; k < chkFeld.size(); ++k) {
        chkFeld[k]->setText(boxCaptions_.value(k - 1));
        widest = std::max(widest, chkFeld[k]->sizeHint().width());
    }
    const int gap = Twips::toPixels(50);
    const int pitch = Twips::toPixels(1700);
    const QScreen* shownOn = screen() ? screen() : QGuiApplication::primaryScreen();
    const int screenRoom = shownOn ? shownOn->availableGeometry().width() - kFrameAllowance : designWidth_;
    // Six columns take two side margins and six pitches less the last gap, and that sum is solved
    // here for the pitch. With 1350 pixels of room, margins of 20 and a gap of 3 it is (1350 - 40
    // + 3) / 6 = 218, and 40 + 6 * 218 - 3 = 1345 fits.
    const int widestPitch = (screenRoom - 2 * Twips::toPixels(kTemplateLeft) + gap) / 6;
    // Extra pixels per column. The upper bound is kept from going below 0 because std::clamp needs
    // a range in the right order; on a narrow screen the columns therefore keep the design pitch
    // and do not shrink.
    const int wider = std::clamp(widest + gap - pitch, 0, std::max(0, widestPitch - pitch));
    int right = 0;
    for (int k = 1; k < chkFeld.size(); ++k) {
        QCheckBox* box = chkFeld[k];
        const QString caption = boxCaptions_.value(k - 1);
        const int boxWidth = std::max(chkFeld[0]->width(), std::min(box->sizeHint().width(), pitch + wider - gap));
        // The size hint less the caption's own width is what the tick mark and its spacing take.
        // This must be worked out before setText below, as the hint changes with the text shown.
        const int textRoom = boxWidth - (box->sizeHint().width() - box->fontMetrics().horizontalAdvance(caption));
        const QString shown = box->fontMetrics().elidedText(caption, Qt::ElideRight, textRoom);
        box->setText(shown);
        box->setToolTip(shown == caption ? QString() : caption);
        // The first column stays where it is and the sixth moves by five times the extra width, so
        // each pitch grows by the same amount.
        const int column = (k - 1) % 6;
        box->setGeometry(Twips::toPixels(FieldBoxLeft(k)) + column * wider, Twips::toPixels(FieldBoxTop(k)) + down,
                         boxWidth, chkFeld[0]->height());
        right = std::max(right, box->geometry().right() + Twips::toPixels(kTemplateLeft));
    }
    Label4->move(Twips::toPixels(kTemplateLeft), Twips::toPixels(kTemplateTop - 280) + down);
    const int width = std::max({designWidth_, settings.width(), right});
    // With a design height set, the settings fill the whole window and the field boxes do not
    // count. Otherwise the height follows FieldCount, which must be up to date before this runs.
    const int height = designHeight_ > 0 ? std::max(designHeight_, settings.height())
                                         : Twips::toPixels(PrintDialogInnerHeight(FieldCount)) + down;
    top_->setGeometry(0, 0, width, designHeight_ > 0 ? height : std::max(room, settings.height()));
    setFixedSize(width, height);
}

// ---- The settings ---------------------------------------------------------------------

void PrintLayoutDialog::AddTextBox(QLineEdit* box, BoxFont* font)
{
    box->setToolTip(kTextBoxTip);
    box->installEventFilter(this);
    // The font is kept by address. Those registered in buildWindow lie inside layout_, so a change
    // made through FontOf changes the layout itself, and ShowLayout may overwrite layout_ without
    // registering the boxes again. ShowFont finds the font through this entry, so the entry has to
    // come first.
    textBoxes_.emplace_back(box, font);
    ShowFont(box);
}

// Null for a box that was not registered with AddTextBox, such as a margin box. ShowFont, SetFont
// and eventFilter rely on that answer.
BoxFont* PrintLayoutDialog::FontOf(const QLineEdit* box) const
{
    for (const auto& [b, font] : textBoxes_)
        if (b == box)
            return font;
    return nullptr;
}

void PrintLayoutDialog::ShowFont(QLineEdit* box)
{
    const BoxFont* font = FontOf(box);
    if (!font)
        return;
    const BoxFont& f = *font;
    print::PrintFont pf;
    pf.name = f.name;
    pf.size = f.size;
    pf.bold = f.bold;
    pf.italic = f.italic;
    pf.underline = f.underline;
    box->setFont(print::QFontFor(pf));
    QPalette p = box->palette();
    const QColor c = print::ColorFromValue(f.colour);
    p.setColor(QPalette::Text, c.isValid() ? c : QColor(Qt::black));
    box->setPalette(p);
    FitWindow();   // a larger font needs a taller box
}

// The width is drawn as pixels and never less than 1; whether the rules are seen at all depends on
// rulesShown alone.
void PrintLayoutDialog::ShowRules()
{
    for (QFrame* rule : {KopfLinie, FussLinie}) {
        rule->setFixedHeight(std::max(1, layout_.ruleWidth));
        PaintColourPanel(rule, layout_.ruleColour);
        rule->setVisible(layout_.rulesShown);
    }
}

void PrintLayoutDialog::ShowShading() { PaintColourPanel(pnlKopfschattierung, layout_.shading); }

// Makes the given layout the current one in layout_ and in the widgets. txtKoerper keeps its
// sample text, since the body has a font but no stored text.
void PrintLayoutDialog::ShowLayout(const PrintLayout& layout)
{
    layout_ = layout;
    // The margins shown now are the measure for MarginBox_LostFocus, which checks the stored
    // length only when a text has grown beyond them.
    acceptedMargins_ = layout.margins;
    for (size_t i = 0; i < 4; ++i)
        margins_[i]->setText(layout.margins[i]);
    txtBreite->setText(layout.widthText);
    chkUmbruch->setChecked(layout.wrap);
    txtKopfL->setText(layout.texts[PrintLayout::KopfL]);
    txtKopfR->setText(layout.texts[PrintLayout::KopfR]);
    txtFussL->setText(layout.texts[PrintLayout::FussL]);
    txtFussR->setText(layout.texts[PrintLayout::FussR]);
    for (const auto& [box, font] : textBoxes_)
        ShowFont(box);
    ShowRules();
    ShowShading();
}

// Starts from layout_ because the handlers write fonts, colours and rule state there at once, then
// takes the rest from the widgets. The orientation comes from the shared print settings, as this
// dialog has no control for it.
PrintLayout PrintLayoutDialog::CurrentLayout() const
{
    PrintLayout l = layout_;
    for (size_t i = 0; i < 4; ++i)
        l.margins[i] = margins_[i]->text();
    l.widthText = txtBreite->text();
    l.wrap = chkUmbruch->isChecked();
    l.texts[PrintLayout::KopfL] = txtKopfL->text();
    l.texts[PrintLayout::KopfR] = txtKopfR->text();
    l.texts[PrintLayout::FussL] = txtFussL->text();
    l.texts[PrintLayout::FussR] = txtFussR->text();
    l.orientation = Printing::PrintSettings.Orientation;
    return l;
}

// The current layout goes in as the starting point, so whatever the stored values do not set keeps
// its present state. The orientation has to be passed on to the shared settings, because
// CurrentLayout reads it from there and not from layout_.
void PrintLayoutDialog::LoadSettings()
{
    PrintLayout layout = CurrentLayout();
    ApplyListLayoutValues(ReadLayoutValues(kind_.iniPrefix), layout);
    ShowLayout(layout);
    Printing::PrintSettings.Orientation = layout.orientation;
}

// Stores the ticks and the layout values under the prefix of this kind of dialog. It checks
// nothing itself: done() calls it only once no text holds a "#" and no layout value is too long.
void PrintLayoutDialog::StoreSettings()
{
    IniWrites ini;
    ini.add(WritePrintContent(kind_.iniPrefix, PrintContentText(Ticks())));
    ini.add(WriteLayoutValues(kind_.iniPrefix, ListLayoutValues(CurrentLayout(), kind_.blankAfterHeaderFonts)));
}

// Notes which controls shape the k-th value, counted from 1, so that SettingTooLong can look at
// the values one control affects and TooLongMessage can name the cause. No fonts and no margins
// means that the value comes from the header and footer texts.
PrintLayoutDialog::SettingValue PrintLayoutDialog::ListSettingValue(int k, const QString& key, const QString& value) const
{
    SettingValue v{key, value, {}, false};
    switch (k) {
    case 1:
        v.fonts = {txtKoerper};
        v.margins = true;
        break;
    case 2:
        v.fonts = {txtKopfL, txtKopfR};
        break;
    case 3:
        v.fonts = {txtFussL, txtFussR};
        break;
    default:   // the header and footer texts
        break;
    }
    return v;
}

// The values as they would be stored now, with keys ending in PrintConfig_1 to PrintConfig_5.
// arg() applies to the literal alone, so a "%" in the prefix is left as it is.
std::vector<PrintLayoutDialog::SettingValue> PrintLayoutDialog::SettingValues() const
{
    std::vector<SettingValue> out;
    const std::array<QString, 5> values = ListLayoutValues(CurrentLayout(), kind_.blankAfterHeaderFonts);
    for (size_t k = 0; k < values.size(); ++k)
        out.push_back(ListSettingValue(int(k) + 1, kind_.iniPrefix + QStringLiteral("PrintConfig_%1").arg(k + 1), values[k]));
    return out;
}

// Gives the first value that would not read back whole, or nothing if they all would. An empty
// function means that every value is looked at, as done() needs it.
std::optional<PrintLayoutDialog::SettingValue>
PrintLayoutDialog::SettingTooLong(const std::function<bool(const SettingValue&)>& concerned) const
{
    for (SettingValue& v : SettingValues())
        if ((!concerned || concerned(v)) && !ReadsBackWhole(v.value))
            return std::move(v);
    return std::nullopt;
}

QString PrintLayoutDialog::TooLongMessage(const SettingValue& setting) const
{
    if (setting.fonts.empty() && !setting.margins)
        return QStringLiteral("Die Einstellung \u201E%1\u201C wird länger als 79 Zeichen und kann nicht vollständig "
                              "gespeichert werden. Bitte kürzen Sie die Kopf- und Fußzeilentexte.")
            .arg(setting.key);
    QStringList names;
    for (const QLineEdit* box : setting.fonts)
        if (const BoxFont* font = FontOf(box))
            names << QStringLiteral("\u201E%1\u201C").arg(font->name);
    // The left and right box often share a font, which should then be named once and in the
    // singular: "der Schriftart" for one name, "den Schriftarten" with "und" for two.
    names.removeDuplicates();
    QString cause = names.size() == 1 ? QStringLiteral("der Schriftart ") + names.front()
                                      : QStringLiteral("den Schriftarten ") + names.join(QStringLiteral(" und "));
    QString remedy = QStringLiteral("eine Schriftart mit kürzerem Namen");
    if (setting.margins) {
        cause += QStringLiteral(" und den Seitenrändern");
        remedy += QStringLiteral(" oder Seitenränder mit weniger Stellen");
    }
    // All three parts go in with a single arg() call, so a "%2" inside a font name is not taken
    // for a place marker.
    return QStringLiteral("Mit %1 wird die Einstellung \u201E%2\u201C länger als 79 Zeichen und kann nicht "
                          "vollständig gespeichert werden. Bitte wählen Sie %3.")
        .arg(cause, setting.key, remedy);
}

// ---- The field boxes --------------------------------------------------------------------

QString PrintLayoutDialog::BoxCaption(const ListColumn& column) const { return column.field; }
// The name PrintChoices passes on for printing. It is separate from BoxCaption, whose empty result
// means that the column gets no box.
QString PrintLayoutDialog::HandedName(const ListColumn& column) const { return column.field; }

// Widths, positions and hidden marks are read with the index of the column, so the list has to
// supply one of each for every column. Without a list there are no columns and hence no boxes.
std::vector<PrintDialogColumn> PrintLayoutDialog::GridColumns() const
{
    std::vector<PrintDialogColumn> out;
    if (!list_)
        return out;
    const std::vector<ListColumn>& columns = list_->datDaten->columns();
    const std::vector<int> widths = list_->ColumnWidths();
    const std::vector<int> positions = list_->ColumnPositions();
    const std::vector<bool> hidden = list_->HiddenColumns();
    for (size_t i = 0; i < columns.size(); ++i)
        out.push_back({BoxCaption(columns[i]), HandedName(columns[i]), widths[i], positions[i], hidden[i]});
    return out;
}

// Replaces the field boxes by new ones for the list's present columns and sets their ticks. Box k
// has its caption at boxCaptions_[k - 1] and its hidden mark at hiddenBox[k - 1], so the three
// have to grow together.
void PrintLayoutDialog::FelderErzeugen()
{
    // From the end, so that the remaining indexes stay valid, and down to 1 only: the template at
    // 0 is needed for the new boxes' size.
    for (int k = int(chkFeld.size()) - 1; k >= 1; --k)
        delete chkFeld.takeAt(k);
    boxCaptions_.clear();
    const std::vector<PrintDialogColumn> columns = GridColumns();
    std::vector<bool> hiddenBox;
    for (const PrintDialogColumn& c : columns) {
        if (c.caption.isEmpty())
            continue;
        const int k = int(chkFeld.size());
        boxCaptions_ << c.caption;
        auto* box = new QCheckBox(c.caption, this);
        box->setObjectName(QStringLiteral("chkFeld"));
        box->setChecked(true);
        box->setGeometry(Twips::toPixels(FieldBoxLeft(k)), Twips::toPixels(FieldBoxTop(k)), chkFeld[0]->width(),
                         chkFeld[0]->height());
        box->show();
        chkFeld << box;
        hiddenBox.push_back(c.hidden);
    }
    // Has to be set before FitWindow, which takes the window's height from it.
    FieldCount = int(chkFeld.size()) - 1;
    FitWindow();
    // Columns start ticked and the stored content is laid over that, so a box without a stored
    // state stays ticked.
    std::vector<bool> ticks(size_t(FieldCount), true);
    ApplyPrintContent(ReadPrintContent(kind_.iniPrefix), ticks);
    // A column hidden in the list starts without a tick whatever was stored. The user can still
    // set it, and what stands here at closing is what StoreSettings writes.
    for (size_t k = 0; k < ticks.size(); ++k)
        chkFeld[qsizetype(k) + 1]->setChecked(ticks[k] && !hiddenBox[k]);
}

// Entry 0 belongs to box 1, the same count without the template that PrintChoices uses for its
// boxes.
std::vector<bool> PrintLayoutDialog::Ticks() const
{
    std::vector<bool> ticks;
    for (int k = 1; k <= FieldCount && k < chkFeld.size(); ++k)
        ticks.push_back(chkFeld[k]->isChecked());
    return ticks;
}

// ---- The handlers -----------------------------------------------------------------------

void PrintLayoutDialog::SetFont(QLineEdit* txtObj)
{
    BoxFont* font = FontOf(txtObj);
    if (!font)
        return;
    const std::optional<BoxFont> chosen = RunFontDialog(*font, this);
    if (!chosen)
        return;
    if (const QString refusal = FontChoiceRefusal(*chosen); !refusal.isEmpty()) {
        Prompt::message(refusal, Prompt::Icon::Warning);
        return;
    }
    // a font name so long that the settings behind it would be cut when they are read back
    // is refused now, not lost at the next opening
    const BoxFont before = *font;
    *font = *chosen;
    // Only the values this box's font goes into are checked, so a setting that is too long for
    // another reason does not block the choice. The new font already stands in the layout here,
    // because SettingTooLong builds its values from there.
    const auto holdsThisFont = [txtObj](const SettingValue& v) {
        return std::find(v.fonts.begin(), v.fonts.end(), txtObj) != v.fonts.end();
    };
    if (const std::optional<SettingValue> tooLong = SettingTooLong(holdsThisFont)) {
        // The message has to be made before the old font is put back, since TooLongMessage looks
        // up the font names through FontOf and should name the refused one.
        const QString message = TooLongMessage(*tooLong);
        *font = before;
        Prompt::message(message, Prompt::Icon::Warning);
        return;
    }
    ShowFont(txtObj);
}

void PrintLayoutDialog::btnLinien_Click()
{
    // A cancelled choice gives no value and leaves the colour as it was.
    if (const auto chosen = RunColourDialog(layout_.ruleColour, this)) {
        layout_.ruleColour = *chosen;
        ShowRules();
    }
}

void PrintLayoutDialog::btnKopfschattierung_Click()
{
    if (const auto chosen = RunColourDialog(layout_.shading, this)) {
        layout_.shading = *chosen;
        ShowShading();
    }
}

// StepRuleWidth works on layout_, so the text goes in before the step and comes back after it.
// ShowRules then draws the rules from the new state.
void PrintLayoutDialog::UpDown1_Click(bool up)
{
    layout_.widthText = txtBreite->text();
    StepRuleWidth(layout_, up);
    txtBreite->setText(layout_.widthText);
    ShowRules();
}

// Checks one margin for a whole number from 1 to 75 and may change the box on the way: an empty
// one becomes "20", and so does a left box whose text is empty once trimmed. A refused box gets
// the focus back and keeps its text.
bool PrintLayoutDialog::MarginInRange(QLineEdit* box)
{
    // only the left box forgives blanks around the number
    if (box == txtMarginLeft)
        box->setText(TrimBlanks(box->text()));
    if (box->text().isEmpty())
        box->setText(QStringLiteral("20"));
    if (!CheckIntegerRange(box->text(), 1, 75)) {
        ReturnFocusToField(box);
        return false;
    }
    // A margin box loses its focus colour here and not in eventFilter, so a refused box stays
    // marked.
    SetBaseColour(box, QApplication::palette().color(QPalette::Base));
    return true;
}

// The box must be one of margins_, because its place there selects the accepted text to compare
// with.
bool PrintLayoutDialog::MarginBox_LostFocus(QLineEdit* box)
{
    if (!MarginInRange(box))
        return false;
    // a margin written longer than before that makes the settings too long to come back
    // whole is refused now, as a font is, not found out at closing; a box left as it was is
    // not to blame for a value that was too long already
    QString& accepted = acceptedMargins_[size_t(std::find(margins_.begin(), margins_.end(), box) - margins_.begin())];
    // Length decides, not value: from "20" to "75" or "5" nothing is checked, while "020" is
    // longer and is. After a refusal the accepted text stays the old one, so the next attempt is
    // measured against that again.
    if (box->text().size() > accepted.size())
        if (const std::optional<SettingValue> tooLong = SettingTooLong([](const SettingValue& v) { return v.margins; })) {
            Prompt::message(TooLongMessage(*tooLong), Prompt::Icon::Warning);
            ReturnFocusToField(box);
            return false;
        }
    accepted = box->text();
    return true;
}

bool PrintLayoutDialog::CheckMargins()
{
    // a print needs the numbers only; their length matters to the stored settings alone
    for (QLineEdit* box : margins_)
        if (!MarginInRange(box))
            return false;
    return true;
}

// Copies the state of the dialog into the shared print settings. The orientation is not among the
// values set, since PrintSettings is where the dialog keeps it.
void PrintLayoutDialog::FillPrintSettings() const
{
    using Printing::PrintSettings;
    PrintSettings.KopfL = TextBlockOf(txtKopfL->text(), layout_.fonts[PrintLayout::KopfL]);
    PrintSettings.KopfR = TextBlockOf(txtKopfR->text(), layout_.fonts[PrintLayout::KopfR]);
    PrintSettings.FussL = TextBlockOf(txtFussL->text(), layout_.fonts[PrintLayout::FussL]);
    PrintSettings.FussR = TextBlockOf(txtFussR->text(), layout_.fonts[PrintLayout::FussR]);
    const BoxFont& b = layout_.body;
    PrintSettings.Koerper = {b.name, HandOverFontSize(b.size), qint16(b.bold ? -1 : 0), qint16(b.italic ? -1 : 0),
                             qint16(b.underline ? -1 : 0), b.colour};
    // Hidden rules are handed over as colour -1 and width 0, while layout_ keeps the real values
    // for when they are shown again.
    PrintSettings.LineColor = layout_.rulesShown ? layout_.ruleColour : -1;
    PrintSettings.LineWidth = layout_.rulesShown ? qint16(layout_.ruleWidth) : qint16(0);
    // toInt() gives 0 for a text that is no number, so CheckMargins has to come first, as it does
    // in btnDruck_Click. Its upper limit of 75 mm is about 4252 twips, which fits into 16 bits.
    PrintSettings.MarginLeft = qint16(MarginTwips(txtMarginLeft->text().toInt()));
    PrintSettings.MarginRight = qint16(MarginTwips(txtMarginRight->text().toInt()));
    PrintSettings.MarginTop = qint16(MarginTwips(txtMarginTop->text().toInt()));
    PrintSettings.MarginBottom = qint16(MarginTwips(txtMarginBottom->text().toInt()));
    PrintSettings.Umbruch = chkUmbruch->isChecked() ? -1 : 0;
    PrintSettings.Kopfschattierung = layout_.shading;
}

// Settings and field list have to be filled before the preview opens. False means that no preview
// was opened, for want of a list or because the field list was refused; in the second case the
// print settings have been overwritten all the same.
bool PrintLayoutDialog::HandOver()
{
    if (!list_)
        return false;
    FillPrintSettings();
    if (!FillPrintFieldList(PrintChoices(GridColumns(), Ticks())))
        return false;
    OpenPrintPreview(this, kind_.mode, &list_->datDaten->recordset());
    return true;
}

void PrintLayoutDialog::btnDruck_Click()
{
    // a margin refused when its box was left may still stand in it
    if (!CheckMargins())
        return;
    HandOver();
}

// ---- Keys, focus and closing ---------------------------------------------------------------

bool PrintLayoutDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Watches two groups of boxes. Those with a font open the font dialog on a double click or
    // Enter; the margin boxes are checked when they are left. Other events go on to QDialog.
    auto* box = qobject_cast<QLineEdit*>(watched);
    const bool margin = box && std::find(margins_.begin(), margins_.end(), box) != margins_.end();
    if (box && FontOf(box)) {
        switch (event->type()) {
        case QEvent::FocusIn:
            SetBaseColour(box, EditDialog::FocusColour());
            break;
        case QEvent::FocusOut:
            SetBaseColour(box, QApplication::palette().color(QPalette::Base));
            break;
        case QEvent::MouseButtonDblClick:
            SetFont(box);
            // Handled here, so the box does not also select a word after the font dialog has
            // closed.
            return true;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                SetFont(box);
                return true;   // no line break, no default button
            }
            break;
        }
        default:
            break;
        }
    } else if (margin) {
        // FieldLeftWithinWindow decides whether the loss of focus counts as leaving the box. If
        // not, neither the check nor a message comes up.
        if (event->type() == QEvent::FocusIn)
            SetBaseColour(box, EditDialog::FocusColour());
        else if (event->type() == QEvent::FocusOut && FieldLeftWithinWindow(static_cast<QFocusEvent*>(event), this))
            MarginBox_LostFocus(box);
    }
    return QDialog::eventFilter(watched, event);
}

void PrintLayoutDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();   // Enter presses no button of this dialog
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // Esc closes the dialog as "&Schließen" does, and also when its settings cannot be
        // stored whole: then without storing them, so that it is always a way out
        event->accept();
        // reject() runs done() before it returns, so the flag has to be set around this one call.
        // Cleared afterwards, it does not affect a later closing by the button.
        escaped_ = true;
        reject();
        escaped_ = false;
        return;
    }
    QDialog::keyPressEvent(event);
}

// The close button, Esc and the window's own close all arrive here through reject(), which makes
// this the one place for storing. Returning without QDialog::done keeps the dialog open.
void PrintLayoutDialog::done(int result)
{
    // Settings are dealt with once; a further call just closes.
    if (!stored_) {
        // a value that would come back cut is not stored: the dialog stays open for the
        // settings to be mended, unless it is left with Esc. A "#" in a text would end it
        // there when it is read back, and shift every text behind it.
        const PrintLayout layout = CurrentLayout();
        QString refusal;
        if (std::any_of(layout.texts.begin(), layout.texts.end(),
                        [](const QString& text) { return text.contains(QLatin1Char('#')); }))
            refusal = QStringLiteral("Die Kopf- und Fußzeilentexte dürfen kein \u201E#\u201C enthalten, es trennt die "
                                     "gespeicherten Einstellungen. Bitte entfernen Sie das Zeichen.");
        else if (const std::optional<SettingValue> tooLong = SettingTooLong())
            refusal = TooLongMessage(*tooLong);
        // Esc still stores settings that are in order. It differs from the button only in closing
        // without a message when they are not.
        if (refusal.isEmpty()) {
            StoreSettings();
        } else if (!escaped_) {
            Prompt::message(refusal, Prompt::Icon::Warning);
            return;
        }
        stored_ = true;
    }
    QDialog::done(result);
}

// Runs the dialog for a list, whose buttons are off until the dialog has been dealt with; the
// focus then goes back to the grid.
void RunListPrintDialog(ListWindow& list, PrintLayoutDialog& dialog)
{
    list.DisableButtons();
    dialog.setWindowTitle(Prompt::kTitle + QStringLiteral("-Druck"));
    // Comes before centring because the number of boxes and their captions decide the window's
    // size.
    dialog.FelderErzeugen();
    CenterAndShowForm(&dialog, true);
    list.EnableButtons();
    list.FocusGrid();
}
