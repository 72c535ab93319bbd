/*
 * Lets the user set up the report's printout and opens its preview. The base dialog supplies the
 * common layout, and this class adds headings, row colours, sum switches and presets. All of it
 * travels as one ReportPrintLayout: CurrentReportLayout gathers it from the controls and members,
 * ShowReportLayout puts it back, and the ini values and presets are converted from and to that
 * struct. HandOver instead copies the state into the shared Printing::PrintSettings, together with
 * a view of the report grid that is lent out only while the preview call runs.
 */
#include "reports/frmBDruck.h"

#include "platform/JetError.h"
#include "platform/PrintDocument.h"
#include "platform/Prompt.h"
#include "platform/Twips.h"
#include "printing/font_dialogs.h"
#include "printing/list_print.h"
#include "printing/printing_state.h"
#include "reports/frmBVorgaben.h"
#include "reports/frmBericht.h"
#include "reports/reports_state.h"
#include "shell/ini_access.h"
#include "shell/window_utils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// What the stored forms cannot hold: "#" ends a token of the header and footer texts, "$" a
// chunk of a preset, and the character 254 separates the settings of a line.
const QString kNoToken = QStringLiteral("#$\u00FE");
// Lacks "#", which ends a token only in the header and footer texts; the headings and the body
// sample may therefore contain it.
const QString kNoChunk = QStringLiteral("$\u00FE");

} // namespace

frmBDruck::frmBDruck(frmBericht& report, QWidget* parent)
    : PrintLayoutDialog({QStringLiteral("frmBDruck"), QStringLiteral("B"), QStringLiteral("B"), 11200,
                         QStringLiteral("Bericht"), false},
                        nullptr, parent),
      report_(report)
{
    // The controls must exist first: LoadSettings reads their state as its starting point and then
    // writes the stored values into them.
    buildReportControls();
    LoadSettings();
}

frmBDruck::~frmBDruck() = default;

void frmBDruck::buildReportControls()
{
    designWidth_ = Twips::toPixels(10635);
    designHeight_ = Twips::toPixels(6120);
    Label4->hide();
    chkUmbruch->hide();
    btnLinien->setText(QStringLiteral("Linienfarbe"));
    btnKopfschattierung->setText(QStringLiteral("Schattierung"));
    btnKopfschattierung->setToolTip(QStringLiteral("Hintergrundfarbe der Kopfzeilen wählen"));
    QFont bold = btnHelp->font();
    bold.setBold(true);
    btnHelp->setFont(bold);
    for (QLineEdit* box : {txtKopfL, txtKopfR, txtFussL, txtFussR})
        box->setMaxLength(39);

    // the rows of boxes told apart by their labels, in one column
    std::vector<QLabel*> captions{MakeNamedLabel(this, "lblKopfzeile", QStringLiteral("Kopfzeile")),
                                  MakeNamedLabel(this, "lblFusszeile", QStringLiteral("Fußzeile"))};
    // Index 0 puts each caption to the left of what the base dialog already placed in that row.
    headRow_->insertWidget(0, captions[0]);
    footRow_->insertWidget(0, captions[1]);
    rulesRow_->insertWidget(0, MakeNamedLabel(this, "lblLinienbreite", QStringLiteral("Linienbreite")));

    // the headings below the header rule
    int at = rows_->indexOf(KopfLinie) + 1;
    const char* names[] = {"txtUeber1", "txtUeber2"};
    for (int i = 0; i < 2; ++i) {
        auto* row = new QHBoxLayout;
        captions.push_back(MakeNamedLabel(this, nullptr, QStringLiteral("Überschrift %1").arg(i + 1)));
        row->addWidget(captions.back());
        auto* box = new QLineEdit(QStringLiteral("Überschrift %1").arg(i + 1), this);
        box->setObjectName(QString::fromLatin1(names[i]));
        box->setMaxLength(78);
        row->addWidget(box, 1);
        // The running index keeps the order: with the header rule at position n, the first heading
        // goes to n + 1 and the second to n + 2.
        rows_->insertLayout(at++, row);
        (i == 0 ? txtUeber1 : txtUeber2) = box;
        // The base dialog gets the address of the font, not a copy, so headingFonts_ is the one
        // place where a heading's font is held. ShowReportLayout relies on this when it fills the
        // array and then calls ShowLayout.
        AddTextBox(box, &headingFonts_[size_t(i)]);
    }
    // the body font's sample under the boxes, not under their labels
    auto* body = new QHBoxLayout;
    auto* indent = new QWidget(this);
    // The new row is inserted while txtKoerper is still in rows_, because its index gives the
    // place. Removing the box first would lose that position.
    rows_->insertLayout(rows_->indexOf(txtKoerper), body);
    rows_->removeWidget(txtKoerper);
    body->addWidget(indent);
    body->addWidget(txtKoerper, 1);
    int column = 0;
    // Takes the widest caption as the width for all of them, and for the empty indent widget too,
    // so that the header, footer, heading and body boxes start at the same left edge.
    for (QLabel* caption : captions)
        column = std::max(column, caption->sizeHint().width());
    for (QLabel* caption : captions)
        caption->setFixedWidth(column);
    indent->setFixedWidth(column);

    // the switches, each beside the colours of the rows it prints
    auto* sums = new QGridLayout;
    chkShowSum = new QCheckBox(QStringLiteral("Gliederungssummen"), this);
    chkShowSum->setObjectName(QStringLiteral("chkShowSum"));
    chkShowSubSum = new QCheckBox(QStringLiteral("Sortensummen"), this);
    chkShowSubSum->setObjectName(QStringLiteral("chkShowSubSum"));
    chkGUmbruch = new QCheckBox(QStringLiteral("Seitenumbruch nach Gliederung"), this);
    chkGUmbruch->setObjectName(QStringLiteral("chkGUmbruch"));
    for (QCheckBox* box : {chkShowSum, chkShowSubSum, chkGUmbruch})
        box->setLayoutDirection(Qt::RightToLeft);   // the caption left of the box
    sums->addWidget(chkShowSum, 0, 0, Qt::AlignLeft);
    sums->addWidget(chkShowSubSum, 1, 0, Qt::AlignLeft);
    sums->addWidget(chkGUmbruch, 2, 0, 1, 2, Qt::AlignLeft);

    const char* panels[] = {"pnlGSFarbe", "pnlGHFarbe", "pnlSSFarbe", "pnlSHFarbe"};
    const char* buttons[] = {"btnGSFarbe", "btnGHFarbe", "btnSSFarbe", "btnSHFarbe"};
    const char* tips[] = {"Farbe der Gliederungszeilen wählen", "Hintergrundfarbe der Gliederungszeilen wählen",
                          "Farbe der Subgliederungszeilen wählen", "Hintergrundfarbe der Subgliederungszeilen wählen"};
    // Row i / 2 is group or sub-group, and i % 2 is text colour or background: i = 3 gives row 1
    // with its panel in column 4 and its button in column 5. The same i indexes rowColours_ in
    // RowColour_Click, while HandOver reads that array through GS, GH, SS and SH, so the order of
    // the name arrays must match those constants.
    for (int i = 0; i < 4; ++i) {
        const int row = i / 2;
        if (i % 2 == 0)
            sums->addWidget(MakeNamedLabel(this, nullptr, row == 0 ? QStringLiteral("Gliederungszeilen")
                                                                   : QStringLiteral("Subgliederungszeilen")),
                            row, 1);
        pnlRowColour[size_t(i)] = MakeColourPanel(this, panels[i]);
        btnRowColour[size_t(i)] = MakeDialogButton(this, buttons[i],
                                                   i % 2 == 0 ? QStringLiteral("Textfarbe") : QStringLiteral("Schattierung"),
                                                   QString::fromUtf8(tips[i]));
        sums->addWidget(pnlRowColour[size_t(i)], row, 2 + 2 * (i % 2));
        sums->addWidget(btnRowColour[size_t(i)], row, 3 + 2 * (i % 2));
        connect(btnRowColour[size_t(i)], &QPushButton::clicked, this, [this, i] { RowColour_Click(i); });
    }
    // Columns 0 to 5 hold the controls; the empty column 6 takes up spare width, so the controls
    // stay together on the left.
    sums->setColumnStretch(6, 1);
    // Inserts ahead of the last item of rows_, which stays at the bottom. The preset row below
    // does the same and so lands between the switches and that item.
    rows_->insertLayout(rows_->count() - 1, sums);

    auto* presets = new QHBoxLayout;
    presets->addWidget(MakeNamedLabel(this, nullptr, QStringLiteral("Vorgabe")));
    btnPresetL = MakeDialogButton(this, "btnPresetL", QStringLiteral("Laden"), QStringLiteral("Vorgaben laden"));
    btnPresetS = MakeDialogButton(this, "btnPresetS", QStringLiteral("Sichern"), QStringLiteral("Vorgaben speichern"));
    presets->addWidget(btnPresetL);
    presets->addWidget(btnPresetS);
    presets->addStretch(1);
    rows_->insertLayout(rows_->count() - 1, presets);
    connect(btnPresetL, &QPushButton::clicked, this, &frmBDruck::btnPresetL_Click);
    FitWindow();
    connect(btnPresetS, &QPushButton::clicked, this, &frmBDruck::btnPresetS_Click);

    // textEdited fires for the user's input but not for setText, so texts loaded from settings or
    // presets bypass this check, and the setText in RefuseSeparators does not call it again.
    for (QLineEdit* box : {txtKopfL, txtKopfR, txtFussL, txtFussR})
        connect(box, &QLineEdit::textEdited, this, [this, box] { RefuseSeparators(box, kNoToken); });
    for (QLineEdit* box : {txtUeber1, txtUeber2, txtKoerper})
        connect(box, &QLineEdit::textEdited, this, [this, box] { RefuseSeparators(box, kNoChunk); });
}

// Removes the forbidden characters from the box and tells the user about one of them. Typing "#"
// into "ab" after the "a" gives "a#b" with the cursor at 2; the box goes back to "ab" with the
// cursor at 1. If several kinds were pasted, the message names the one that comes first in
// `forbidden`, not the first in the text.
void frmBDruck::RefuseSeparators(QLineEdit* box, const QString& forbidden)
{
    QString text = box->text();
    QString refused;
    for (QChar c : forbidden)
        if (text.contains(c)) {
            text.remove(c);
            refused += c;
        }
    if (refused.isEmpty())
        return;
    // Read before setText, which moves the cursor to the end of the text.
    const int cursor = box->cursorPosition() - 1;
    box->setText(text);
    box->setCursorPosition(std::max(0, cursor));
    Prompt::message(QStringLiteral("Das Zeichen \u201E%1\u201C ist hier nicht erlaubt.").arg(refused.left(1)),
                    Prompt::Icon::Warning);
}

// Texts and switches come from the controls, but heading fonts and row colours come from the
// members: the colour panels only display what rowColours_ holds.
ReportPrintLayout frmBDruck::CurrentReportLayout() const
{
    ReportPrintLayout r;
    r.base = CurrentLayout();
    r.headings = {txtUeber1->text(), txtUeber2->text()};
    r.headingFonts = headingFonts_;
    r.rowColours = rowColours_;
    r.showSum = chkShowSum->isChecked();
    r.showSubSum = chkShowSubSum->isChecked();
    r.pageBreak = chkGUmbruch->isChecked();
    return r;
}

void frmBDruck::ShowReportLayout(const ReportPrintLayout& r)
{
    // Must precede ShowLayout, which would otherwise show the headings in their previous fonts.
    headingFonts_ = r.headingFonts;
    ShowLayout(r.base);   // shows the heading fonts too
    txtUeber1->setText(r.headings[0]);
    txtUeber2->setText(r.headings[1]);
    rowColours_ = r.rowColours;
    for (size_t i = 0; i < 4; ++i)
        PaintColourPanel(pnlRowColour[i], rowColours_[i]);
    chkShowSum->setChecked(r.showSum);
    chkShowSubSum->setChecked(r.showSubSum);
    chkGUmbruch->setChecked(r.pageBreak);
}

// Applies the stored values on top of the layout the controls show at this point, then shows the
// result.
void frmBDruck::LoadSettings()
{
    ReportPrintLayout r = CurrentReportLayout();
    ApplyReportPrintValues(ReadReportPrintValues(), r);
    ShowReportLayout(r);
    // The orientation also goes straight into the shared print settings, here and in
    // ApplyPrintPreset, without waiting for HandOver.
    Printing::PrintSettings.Orientation = r.base.orientation;
}

// Stores the same nine strings that SettingValues lists, both made by ReportPrintValues from the
// current layout.
void frmBDruck::StoreSettings()
{
    IniWrites ini;
    ini.add(WriteReportPrintValues(ReportPrintValues(CurrentReportLayout())));
}

// Pairs each of the nine stored strings with its ini key, counted from 1: k = 0 is BPrintConfig_1
// and k = 8 is BPrintConfig_9. The first five go through the base dialog's ListSettingValue; the
// rest are built here, and only the last one names the boxes it belongs to.
std::vector<PrintLayoutDialog::SettingValue> frmBDruck::SettingValues() const
{
    std::vector<SettingValue> out;
    const std::array<QString, 9> values = ReportPrintValues(CurrentReportLayout());
    for (size_t k = 0; k < values.size(); ++k) {
        const QString key = QStringLiteral("BPrintConfig_%1").arg(k + 1);
        if (k < 5)
            out.push_back(ListSettingValue(int(k) + 1, key, values[k]));
        else if (k == 8)   // the headings' fonts
            out.push_back({key, values[k], {txtUeber1, txtUeber2}, false});
        else               // row colours and switches, the headings
            out.push_back({key, values[k], {}, false});
    }
    return out;
}

void frmBDruck::RowColour_Click(int colour)
{
    // Without a chosen colour both the stored value and the panel stay as they are; otherwise both
    // change together, so the panel keeps showing what will be printed.
    if (const auto chosen = RunColourDialog(rowColours_[size_t(colour)], this)) {
        rowColours_[size_t(colour)] = *chosen;
        PaintColourPanel(pnlRowColour[size_t(colour)], *chosen);
    }
}

bool frmBDruck::HandOver()
{
    using Printing::PrintSettings;
    // Comes first so that the report's own values set below have the last word.
    FillPrintSettings();
    // the report hands over the rules' width also while they are hidden
    PrintSettings.LineWidth = qint16(layout_.ruleWidth);
    // The page break is handed over as -1 and the sum switches as 1. The builder takes any
    // non-zero Umbruch as set, so code reading it should not compare with 1.
    PrintSettings.Umbruch = chkGUmbruch->isChecked() ? -1 : 0;
    PrintSettings.ShowSum = chkShowSum->isChecked() ? 1 : 0;
    PrintSettings.ShowSubSum = chkShowSubSum->isChecked() ? 1 : 0;
    PrintSettings.GSFarbe = rowColours_[ReportPrintLayout::GS];
    PrintSettings.GHFarbe = rowColours_[ReportPrintLayout::GH];
    PrintSettings.SSFarbe = rowColours_[ReportPrintLayout::SS];
    PrintSettings.SHFarbe = rowColours_[ReportPrintLayout::SH];
    PrintSettings.Ueber1 = TextBlockOf(txtUeber1->text(), headingFonts_[0]);
    PrintSettings.Ueber2 = TextBlockOf(txtUeber2->text(), headingFonts_[1]);
    // Grouping, period and the sums-only switch are taken from the report window's controls as
    // they stand now, not from this dialog.
    PrintSettings.Gliederung = report_.lstGliederung->currentText();
    PrintSettings.SubGliederung = report_.lstSubGliederung->currentText();
    PrintSettings.DatumVon = report_.txtVon->text();
    PrintSettings.DatumBis = report_.txtBis->text();
    PrintSettings.Summen = report_.chkSummen->isChecked() ? 1 : 0;
    // A fresh view is made for each preview, and the assignment destroys the one from the call
    // before. view_ owns it; PrintSettings.ReportGrid is only a raw pointer to it and has to be
    // set before the preview opens.
    view_ = std::make_unique<ReportGridPrintView>(report_);
    PrintSettings.ReportGrid = view_.get();
    ClearPrintFieldList();
    OpenPrintPreview(this, QStringLiteral("B"), nullptr);
    // the view goes with the dialog; nothing may read it afterwards
    PrintSettings.ReportGrid = nullptr;
    return true;
}

void frmBDruck::btnPresetS_Click()
{
    // The name that comes back replaces the shared one, which the save and load dialogs are both
    // given the next time they open.
    Reports::PrintPresetName = SavePresetInDialog(this, QStringLiteral("BDruck"), Reports::PrintPresetName,
                                                  ReportPrintPresetText(CurrentReportLayout()));
}

void frmBDruck::btnPresetL_Click()
{
    const std::optional<LoadedPreset> preset =
        LoadPresetInDialog(this, QStringLiteral("BDruck"), Reports::PrintPresetName);
    // Without a preset the shared name and the layout stay unchanged.
    if (!preset)
        return;
    Reports::PrintPresetName = preset->name;
    ApplyPrintPreset(preset->value);
}

// Starts from the current layout and shows the result even if the preset could not be applied
// completely, so the controls match whatever was taken over by then. The message with the error
// code follows, and the return value tells the caller whether it worked.
bool frmBDruck::ApplyPrintPreset(const QString& value)
{
    ReportPrintLayout r = CurrentReportLayout();
    QString error;
    const bool ok = ApplyReportPrintPreset(value, r, error);
    ShowReportLayout(r);
    Printing::PrintSettings.Orientation = r.base.orientation;
    if (!ok)
        Prompt::message(QStringLiteral("Fehler beim Laden von Vorgaben. Code: ") + error, Prompt::Icon::Warning);
    return ok;
}
