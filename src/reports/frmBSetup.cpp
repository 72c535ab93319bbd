/*
 * Builds the report's set-up dialog and moves its values between the controls, the stored settings
 * and the condition text in sql. The constructor makes the window and loads the criteria; the
 * field boxes appear when FelderErzeugen is called. Entries and SetEntries translate between the
 * controls and a ReportSelectionEntries, the form that loading, saving, clearing and building the
 * condition share. Weiter checks the entries, saves them, builds sql, and only after that succeeds
 * writes the field settings and accepts. Slot 0 of chkFeld, lblFeld and txtFeld holds a hidden
 * template, so real boxes count from 1 while the names and stored values beside them count from 0.
 */
#include "reports/frmBSetup.h"

#include "platform/JetDatabase.h"
#include "platform/Prompt.h"
#include "reports/report_fields.h"
#include "reports/report_layout.h"
#include "reports/reports_state.h"
#include "shell/conversions.h"
#include "shell/help_topics.h"
#include "shell/ini_access.h"
#include "shell/input_checks.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Reports;

namespace {

constexpr int kHelpContext = 11300;
// Weiter writes the field choice under this pair and FelderErzeugen reads it back, so both must
// keep using the same two names.
const QString kQuorvel = QStringLiteral("Quorvel");
const QString kFieldSettings = QStringLiteral("BFieldSettings");

// An option group "Aus", " Ja", "Nein"; "Aus" is chosen.
QList<QRadioButton*> OptionGroup(QWidget* parent, const char* name, QHBoxLayout* row)
{
    QList<QRadioButton*> options;
    // Qt makes radio buttons with the same parent exclude each other. Both option rows sit on
    // pnlB, so without a group of its own a choice in one row would clear the other.
    auto* group = new QButtonGroup(parent);
    const QStringList captions{QStringLiteral("Aus"), QStringLiteral(" Ja"), QStringLiteral("Nein")};
    for (int i = 0; i < captions.size(); ++i) {
        auto* o = new QRadioButton(captions[i], parent);
        o->setObjectName(QLatin1String(name) + QString::number(i));
        group->addButton(o, i);
        row->addWidget(o);
        options << o;
    }
    options[0]->setChecked(true);
    return options;
}

// Anything but a tick on button 1 or 2 reads as Aus, which is also the state a new group starts
// in.
Choice ChosenOf(const QList<QRadioButton*>& options)
{
    if (options[1]->isChecked())
        return Choice::Ja;
    if (options[2]->isChecked())
        return Choice::Nein;
    return Choice::Aus;
}

// The value of the Choice is used directly as the button's index, so the enum has to number its
// values in the order of the captions: Aus 0, Ja 1, Nein 2. The group unticks the button chosen
// before.
void Choose(const QList<QRadioButton*>& options, Choice c)
{
    options[int(c)]->setChecked(true);
}

} // namespace

frmBSetup::frmBSetup(QWidget* parent) : SelectionDialog(parent)
{
    setObjectName(QStringLiteral("frmBSetup"));
    // Must be set before buildWindow, which reads it to decide which criteria to hide.
    atm_ = Shell::ActiveOperationMode == QLatin1String("ATM");
    buildWindow();
    ApplyGlobalFont(this);
    Continue = false;
    LoadValues();
}

void frmBSetup::buildWindow()
{
    pnlButtons = new QFrame(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    btnWeiter = MakeDialogButton(pnlButtons, "btnWeiter", QStringLiteral("&Schließen"),
                                 QStringLiteral("Eingaben sichern, Fenster schließen"));
    btnAbbrechen = MakeDialogButton(pnlButtons, "btnAbbrechen", QStringLiteral("&Abbrechen"),
                                    QStringLiteral("Eingaben verwerfen, Fenster schließen"));
    btnHelp = MakeDialogButton(pnlButtons, "btnHelp", QStringLiteral("?"), QStringLiteral("Hilfe"));
    QFont bold = btnHelp->font();
    bold.setBold(true);
    btnHelp->setFont(bold);
    chkSumMarker = new QCheckBox(QStringLiteral("Gliederungsmerker"), pnlButtons);
    chkSumMarker->setObjectName(QStringLiteral("chkSumMarker"));
    auto* bar = new QHBoxLayout(pnlButtons);
    bar->addWidget(btnWeiter);
    bar->addWidget(btnAbbrechen);
    bar->addWidget(btnHelp);
    bar->addSpacing(20);
    bar->addWidget(chkSumMarker);
    bar->addStretch(1);
    connect(btnWeiter, &QPushButton::clicked, this, &frmBSetup::Weiter);
    connect(btnAbbrechen, &QPushButton::clicked, this, &frmBSetup::Abbrechen);
    // Abbrechen throws the entries away, so it is exempted from the check a box gets when it is
    // left.
    ExemptFromFieldChecks(btnAbbrechen);
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelpTopic(this, kHelpContext); });

    TabStrip1 = new QTabBar(this);
    TabStrip1->setObjectName(QStringLiteral("TabStrip1"));
    TabStrip1->addTab(QStringLiteral("Feldauswahl"));
    TabStrip1->addTab(QStringLiteral("Selektion"));
    TabStrip1->setExpanding(false);
    // Connected only after the tabs are added: the first addTab already makes a tab current and
    // emits currentChanged, and showTab would then use pnlA and pnlB while they are still null.
    connect(TabStrip1, &QTabBar::currentChanged, this, &frmBSetup::showTab);

    // "Feldauswahl": the field boxes, three to a row
    pnlA = new QWidget(this);
    pnlA->setObjectName(QStringLiteral("pnlA"));
    fields_ = new QGridLayout(pnlA);
    fields_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Never shown; FelderErzeugen copies its tick to each new field box, and its place in the list
    // keeps the box numbers starting at 1.
    auto* templateBox = new QCheckBox(pnlA);
    templateBox->setObjectName(QStringLiteral("chkFeld0"));
    templateBox->setChecked(true);
    templateBox->hide();
    chkFeld << templateBox;

    // "Selektion": the criteria
    pnlB = new QWidget(this);
    pnlB->setObjectName(QStringLiteral("pnlB"));
    auto* g = new QGridLayout;
    const auto combo = [this](const char* name) {
        auto* c = new QComboBox(pnlB);
        c->setObjectName(QLatin1String(name));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        // a typed text is a criterion like the boxes' and no longer (the stations and statuses
        // the fuellings hold are shorter)
        c->lineEdit()->setMaxLength(kCriterionTextLength);
        return c;
    };
    lstStation = combo("lstStation");
    lstStatus = combo("lstStatus");
    btnKillStation = MakeDialogButton(pnlB, "btnKillStation", QStringLiteral("X"), QStringLiteral("Vorhandene Einträge entfernen"));
    connect(btnKillStation, &QPushButton::clicked, this, &frmBSetup::ClearEntries);
    ExemptFromFieldChecks(btnKillStation);
    chkPersonalNr = new QCheckBox(QStringLiteral("PersonalNr"), pnlB);
    chkPersonalNr->setObjectName(QStringLiteral("chkPersonalNr"));
    chkFuhrparkNr = new QCheckBox(QStringLiteral("FuhrparkNr"), pnlB);
    chkFuhrparkNr->setObjectName(QStringLiteral("chkFuhrparkNr"));
    g->addWidget(MakeRightLabel(pnlB, QStringLiteral("Station")), 0, 0);
    g->addWidget(lstStation, 0, 1);
    g->addWidget(btnKillStation, 0, 2);
    g->addWidget(chkPersonalNr, 0, 4, 1, 2);
    g->addWidget(MakeRightLabel(pnlB, QStringLiteral("Status")), 1, 0);
    g->addWidget(lstStatus, 1, 1);
    g->addWidget(chkFuhrparkNr, 1, 4, 1, 2);
    txtSorte = MakeNamedBox(pnlB, "txtSorte", kCriterionTextLength);
    g->addWidget(MakeRightLabel(pnlB, QStringLiteral("Sorte")), 2, 0);
    g->addWidget(txtSorte, 2, 1, 1, 5);
    lblKMStand = MakeRightLabel(pnlB, QStringLiteral("KM-Stand"));
    lblKMStand->setObjectName(QStringLiteral("lblKMStand"));
    // the odometer's caption stays: in the mode ATM it names the card payment
    QList<QWidget*> standardOnly = AddNumberRows(pnlB, g, lblKMStand, 2).mid(1);
    auto* bkRow = new QHBoxLayout;
    optBKBezahlung = OptionGroup(pnlB, "optBKBezahlung", bkRow);
    g->addLayout(bkRow, 6, 1, 1, 2);
    lblToleranz = MakeRightLabel(pnlB, QStringLiteral("Toleranz überschritten"));
    lblToleranz->setObjectName(QStringLiteral("lblToleranz"));
    auto* toleranceRow = new QHBoxLayout;
    optToleranz = OptionGroup(pnlB, "optToleranz", toleranceRow);
    g->addWidget(lblToleranz, 8, 3);
    g->addLayout(toleranceRow, 8, 4, 1, 2);
    // chkFuhrparkNr is deliberately absent from this list, as the vehicle number can be chosen in
    // both modes.
    standardOnly << lblToleranz << chkPersonalNr;
    for (QRadioButton* o : optToleranz)
        standardOnly << o;

    // the extra criteria below, one row each; row 0 is the hidden template
    extra_ = new QGridLayout;
    auto* lblTemplate = MakeNamedLabel(pnlB, "lblFeld0");
    auto* txtTemplate = MakeNamedBox(pnlB, "txtFeld0", kExtraCriterionLength);
    lblTemplate->hide();
    txtTemplate->hide();
    lblFeld << lblTemplate;
    txtFeld << txtTemplate;
    extra_->addWidget(lblTemplate, 0, 0);
    extra_->addWidget(txtTemplate, 0, 1);
    extra_->setColumnStretch(1, 1);

    // in the mode ATM there are no drivers, odometer readings or deviations; the card
    // payment takes the odometer's row
    if (atm_) {
        for (QWidget* w : standardOnly)
            w->hide();
        lblKMStand->setText(QStringLiteral("BK-Bezahlung"));
    } else {
        for (QRadioButton* o : optBKBezahlung)
            o->hide();
    }

    auto* selection = new QVBoxLayout(pnlB);
    selection->addLayout(g);
    selection->addLayout(extra_);
    selection->addStretch(1);

    // These boxes are checked as they are left; the extra boxes join them in LoadValues. The two
    // combo boxes are not watched here, so their text is looked at in CheckEntries.
    QList<QLineEdit*> checked = NumberBoxes();
    checked << txtSorte << txtFahrzeug;
    for (QLineEdit* b : checked)
        WatchEntry(b);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(pnlButtons);
    main->addWidget(TabStrip1);
    main->addWidget(pnlA, 1);
    main->addWidget(pnlB, 1);
    // Holds the window at its layout's size hint: the user cannot resize it, and it adapts when
    // showTab swaps the panels or field boxes are added.
    main->setSizeConstraint(QLayout::SetFixedSize);
    // Matches the first tab, which is current although showTab has not run yet.
    pnlB->hide();
}

void frmBSetup::showTab(int index)
{
    // The panel is chosen by the tab's caption, so a changed caption in buildWindow must be
    // changed here too. CheckEntries, by contrast, brings this tab up by its index 1.
    const bool selection = TabStrip1->tabText(index) == QLatin1String("Selektion");
    pnlA->setVisible(!selection);
    pnlB->setVisible(selection);
}

// ---- Fields ------------------------------------------------------------------------------

void frmBSetup::FelderErzeugen()
{
    // Removes the boxes of an earlier call but leaves the template, so the method can be called
    // again. Deleting a widget also takes it out of the grid.
    while (chkFeld.size() > 1)
        delete chkFeld.takeLast();
    QStringList offered;
    try {
        offered = OfferedFields(Shell::MainDatabase.tableDef(QStringLiteral("Tankdaten")).fieldNames(), atm_);
    } catch (const jet::Error& e) {
        // After the warning the method carries on with no fields offered: FieldBoxCount becomes 0
        // and only the group marker is set from the settings.
        Prompt::message(QStringLiteral("Fehler beim Laden des Fensters, Code: ") + e.description(), Prompt::Icon::Warning);
    }
    for (int n = 0; n < offered.size(); ++n) {
        auto* box = new QCheckBox(offered[n], pnlA);
        box->setObjectName(QStringLiteral("chkFeld%1").arg(n + 1));
        box->setChecked(chkFeld[0]->isChecked());
        // Fills the grid row by row: n = 4 gives row 1, column 1, and the box is chkFeld5.
        fields_->addWidget(box, n / 3, n % 3);
        chkFeld << box;
    }
    FieldBoxCount = qint16(offered.size());

    // Start values for what the stored text does not set: marker off, all fields shown. shown
    // counts from 0, so shown[0] belongs to chkFeld[1], and it needs an entry for each box when
    // the loop below reads it.
    bool marker = false;
    std::vector<bool> shown(size_t(FieldBoxCount), true);
    ApplyFieldSettings(ReadIniValue(kQuorvel, kFieldSettings, QString()), marker, shown);
    chkSumMarker->setChecked(marker);
    for (int n = 1; n <= FieldBoxCount; ++n)
        chkFeld[n]->setChecked(shown[size_t(n - 1)]);
}

// ---- Criteria ----------------------------------------------------------------------------

void frmBSetup::LoadValues()
{
    // Drops the extra rows of an earlier load first, down to the template. Labels and boxes are
    // added and removed in pairs, which is why testing the length of txtFeld is enough for both
    // lists.
    ExtraFieldNames.clear();
    ExtraFieldCount = 0;
    while (txtFeld.size() > 1) {
        delete txtFeld.takeLast();
        delete lblFeld.takeLast();
    }
    const TankSelectionChoices choices = FillStationLists(Shell::MainDatabase, lstStation, lstStatus);
    ClearCriteria();

    for (const QString& name : choices.userFields) {
        // the run keeps 51 entries; further user columns are not offered
        if (ExtraFieldCount >= kExtraFieldEntries)
            break;
        // Row, object name and list index share k, while the name goes one lower: the first user
        // column gets lblFeld1 and txtFeld1 in row 1 and ExtraFieldNames[0].
        const int k = ExtraFieldCount + 1;
        auto* l = MakeNamedLabel(pnlB, QStringLiteral("lblFeld%1").arg(k).toLatin1().constData(), name);
        auto* t = MakeNamedBox(pnlB, QStringLiteral("txtFeld%1").arg(k).toLatin1().constData(), kExtraCriterionLength);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        WatchEntry(t);
        extra_->addWidget(l, k, 0);
        extra_->addWidget(t, k, 1);
        lblFeld << l;
        txtFeld << t;
        ExtraFieldNames << name;
        ++ExtraFieldCount;
    }

    // Reading the freshly cleared controls first gives e one extraFields pair per extra box, which
    // the loop below relies on when it indexes them. The saved values are then laid over it and
    // written back in one go.
    ReportSelectionEntries e = Entries();
    RestoreReportSelection(ReportSelectionValues, e);
    // The kept texts are matched by position, not by column name; a position without a kept text
    // gives an empty box.
    for (int k = 0; k < ExtraFieldCount; ++k)
        e.extraFields[size_t(k)].second = ReportExtraFieldEntries.value(k);
    SetEntries(e);

    // A number below 1 means there is nothing to link to: the box is disabled and shows its bare
    // caption. With 7 it is enabled and reads "PersonalNr (7)". The tick itself is left as it was
    // restored.
    const auto linkBox = [](QCheckBox* box, int nr, const QString& caption) {
        box->setEnabled(nr >= 1);
        box->setText(nr >= 1 ? caption + QStringLiteral(" (%1)").arg(nr) : caption);
    };
    linkBox(chkPersonalNr, Shell::SelectPersonalNr, QStringLiteral("PersonalNr"));
    linkBox(chkFuhrparkNr, Shell::SelectFuhrparkNr, QStringLiteral("FuhrparkNr"));
}

// extraFields comes out in the order of ExtraFieldNames, one pair per extra box even when the text
// is empty; SaveValues and LoadValues index it by that position.
ReportSelectionEntries frmBSetup::Entries() const
{
    ReportSelectionEntries e;
    ReadCriteria(e);
    e.toleranz = ChosenOf(optToleranz);
    e.bkBezahlung = ChosenOf(optBKBezahlung);
    e.staffBox = chkPersonalNr->isChecked();
    e.vehicleBox = chkFuhrparkNr->isChecked();
    for (int k = 0; k < ExtraFieldCount; ++k)
        e.extraFields.emplace_back(ExtraFieldNames[k], txtFeld[k + 1]->text());
    return e;
}

// Extra texts are written by position and the names in the pairs are not compared. If e holds
// fewer pairs than there are boxes, the remaining boxes keep their text.
void frmBSetup::SetEntries(const ReportSelectionEntries& e)
{
    WriteCriteria(e);
    Choose(optToleranz, e.toleranz);
    Choose(optBKBezahlung, e.bkBezahlung);
    chkPersonalNr->setChecked(e.staffBox);
    chkFuhrparkNr->setChecked(e.vehicleBox);
    for (int k = 0; k < ExtraFieldCount && size_t(k) < e.extraFields.size(); ++k)
        txtFeld[k + 1]->setText(e.extraFields[size_t(k)].second);
}

void frmBSetup::SaveValues()
{
    const ReportSelectionEntries e = Entries();
    // Makes sure all slots exist before they are filled; a list that is already longer is not cut.
    if (ReportSelectionValues.size() < kSelectionValueSlots)
        ReportSelectionValues.resize(kSelectionValueSlots);
    SaveReportSelection(e, ReportSelectionValues);
    for (int k = 0; k < ExtraFieldCount; ++k)
        ReportExtraFieldEntries[k] = e.extraFields[size_t(k)].second;
}

bool frmBSetup::SelectionErzeugen()
{
    // The condition is built from the controls as they stand at this moment, not from the saved
    // values. The result tells Weiter whether sql can be used.
    return BuildSelectionInto(sql, [this] {
        return BuildReportSelection(Entries(), atm_, Shell::SelectPersonalNr, Shell::SelectFuhrparkNr);
    });
}

// ---- Buttons -----------------------------------------------------------------------------

void frmBSetup::Weiter()
{
    // an entry whose box was never left (an access key, Enter) is checked here
    if (!CheckEntries())
        return;
    // Saved before the condition is built, so the criteria are kept even if building fails, and a
    // later Abbrechen does not take them back.
    SaveValues();
    Continue = SelectionErzeugen();
    if (!Continue)
        return;
    // Entry 0 stands for chkFeld[1], the same order in which FelderErzeugen reads the settings
    // back.
    std::vector<bool> shown;
    for (int n = 1; n <= FieldBoxCount; ++n)
        shown.push_back(chkFeld[n]->isChecked());
    {
        // The inner block ends the life of ini before accept() closes the dialog.
        IniWrites ini;
        ini.write(kQuorvel, kFieldSettings, FieldSettingsText(chkSumMarker->isChecked(), shown));
    }
    accept();
}

// sql is not emptied here and may hold a text from an earlier attempt, so a caller has to go by
// Continue.
void frmBSetup::Abbrechen()
{
    Continue = false;
    reject();
}

void frmBSetup::ClearEntries()
{
    // Everything is reset except the two number boxes, whose ticks are carried over. The saved
    // criteria stay untouched until Weiter stores the emptied ones.
    ReportSelectionEntries e;
    e.staffBox = chkPersonalNr->isChecked();
    e.vehicleBox = chkFuhrparkNr->isChecked();
    // Each extra field needs its pair with an empty text, because SetEntries writes only as far as
    // the list reaches and would otherwise leave the old texts standing.
    for (const QString& name : ExtraFieldNames)
        e.extraFields.emplace_back(name, QString());
    SetEntries(e);
    ClearCriteria();
}

// ---- Checks ------------------------------------------------------------------------------

bool frmBSetup::checkEntry(QLineEdit* b)
{
    // The tests stop at the first failure, so one entry does not bring up several warnings in a
    // row.
    if (!CheckSelectionText(b->text()) || !CheckCriterion(b))
        return false;
    // the stored selection is cut at these characters; numbers cannot hold them
    if (!HoldsSplitCharacter(b->text()))
        return true;
    Prompt::message(kSplitCharacterRefused, Prompt::Icon::Warning);
    return false;
}

bool frmBSetup::CheckEntries()
{
    for (QComboBox* c : {lstStation, lstStatus}) {
        const bool split = HoldsSplitCharacter(c->currentText());
        if (split)
            Prompt::message(kSplitCharacterRefused, Prompt::Icon::Warning);
        // With split already true the second test is skipped and the user sees one message. The
        // tab is switched first because a field on a hidden panel cannot take the focus.
        if (split || !CheckSelectionText(c->currentText())) {
            TabStrip1->setCurrentIndex(1);
            c->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    QList<QLineEdit*> boxes{txtSorte, txtFahrzeug};
    // isHidden tells whether the box itself was hidden, whichever tab is open; isVisible would be
    // false for all of them while "Feldauswahl" is showing.
    for (QLineEdit* b : NumberBoxes()) {
        // the criteria hidden in the mode ATM add nothing and are not looked at
        if (!atm_ || !b->isHidden())
            boxes << b;
    }
    boxes << txtFeld.mid(1);
    for (QLineEdit* b : boxes) {
        if (!checkEntry(b)) {
            TabStrip1->setCurrentIndex(1);
            ReturnFocusToField(b);
            return false;
        }
    }
    return true;
}

// ---- Window ------------------------------------------------------------------------------

void frmBSetup::EntryLeft(QLineEdit* b, const QFocusEvent* event)
{
    // The order matters: checkEntry may show a warning, so it runs only while the window is open
    // and the focus stays inside it.
    if (!Closed() && FieldLeftWithinWindow(event, this) && !checkEntry(b))
        ReturnFocusToField(b);
}
