/*
 * Runs the editor for one vehicle, which also serves for adding a vehicle and for entering a
 * selection, depending on Mode. The constructor builds the boxes, ApplyModeVisibility prepares the
 * grade boxes, and SetTextFields then fills everything from the row held in Shell; it ticks only
 * grade boxes that are enabled, so it depends on that order. CheckChanges tests the whole entry
 * before it is stored. For saving, the boxes are read into plain structures: RowStore writes the
 * database row from one, StationsUpdate builds the record for the stations from the other. ATM
 * mode drops the fleet fields throughout.
 */
#include "vehicles/frmFEdit.h"

#include "platform/Prompt.h"
#include "shell/BusyCursor.h"
#include "shell/conversions.h"
#include "shell/ini_access.h"
#include "shell/input_checks.h"
#include "shell/pincode.h"
#include "shell/row_handover.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"
#include "shell/label_progress.h"
#include "vehicles/frmFuhrpark.h"
#include "vehicles/vehicle_fields.h"
#include "vehicles/vehicle_save.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int kHelpContext = 2300;
const QColor kWhite(255, 255, 255);

// The palette is asked at each call: a constant at this place would be set up before the
// QApplication exists.
QColor WindowColour() { return QApplication::palette().color(QPalette::Base); }
QColor ButtonFace() { return QApplication::palette().color(QPalette::Button); }

} // namespace

frmFEdit::frmFEdit(frmFuhrpark& list, QWidget* parent) : StationRowEditor(list, QStringLiteral("Fuhrpark"), parent)
{
    setObjectName(QStringLiteral("frmFEdit"));
    atm_ = Shell::IsAtm();
    buildWindow();
    ApplyGlobalFont(this);
    // the load step
    Continue = 0;
    // Only the exact text "1" switches the one-grade rule on; a missing entry reads as "0" and
    // leaves several grades allowed.
    OneGradeOnly = ReadIniValue(QStringLiteral("Quorvel"), QStringLiteral("SortMethod"), QStringLiteral("0"))
                           == QLatin1String("1")
                       ? 1
                       : 0;
    // Card payment and the fleet widgets are shown in turn, never together. buildWindow has to run
    // before this, since it fills fleetOnly_.
    chkBKBezahlung->setVisible(atm_);
    for (QWidget* w : fleetOnly_)
        w->setVisible(!atm_);
    LoadAddressAssignments();
    PendingPersonNr = -1;
}

void frmFEdit::buildWindow()
{
    auto* outer = new QVBoxLayout(this);

    AddRecordTop(outer, QStringLiteral("Eingaben"), kHelpContext, QStringLiteral("Felder löschen"));

    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    int row = 0;
    // a caption and its box in one of two columns; fleetOnly: hidden in ATM mode
    auto box = [&](const char* name, const QString& caption, int maxLength, int column, bool fleetOnly = false,
                   const QString& unit = QString()) {
        // Each of the two columns takes three grid cells: caption, box and unit. Column 1
        // therefore has its caption in cell 3, its box in 4 and its unit in 5. The row is captured
        // by reference, so the box lands in the row reached at the time of the call.
        auto* edit = AddGridBox(grid, 3, {nullptr, name, caption, maxLength, row, column});
        // The caption is fetched back from the grid because only the box is returned; without it
        // in the list, ATM mode would hide the box and leave its caption standing.
        if (fleetOnly)
            fleetOnly_ << grid->itemAtPosition(row, column * 3)->widget() << edit;
        if (!unit.isEmpty()) {
            auto* u = new QLabel(unit, this);
            grid->addWidget(u, row, column * 3 + 2);
            if (fleetOnly)
                fleetOnly_ << u;
        }
        return edit;
    };
    txtKennzeichen = box("txtKennzeichen", QStringLiteral("Kennzeichen"), 10, 0);
    txtCode = box("txtCode", QStringLiteral("Code"), 10, 1);
    ++row;
    chkSperre = new QCheckBox(QStringLiteral("Sperre"), this);
    chkSperre->setObjectName(QStringLiteral("chkSperre"));
    grid->addWidget(chkSperre, row, 1);
    lblPinCodelabel = MakeNamedLabel(this, "lblPinCodelabel", QStringLiteral("PINCode:"));
    lblPinCode = MakeNamedLabel(this, "lblPinCode", QStringLiteral("---"));
    grid->addWidget(lblPinCodelabel, row, 3);
    grid->addWidget(lblPinCode, row, 4);
    ++row;
    txtKostenNr = box("txtKostenNr", QStringLiteral("KostenNr"), 80, 0);
    txtRabatt = box("txtRabatt", QStringLiteral("Rabatt"), 8, 1, false, QStringLiteral("C"));
    ++row;
    txtKMStand = box("txtKMStand", QStringLiteral("KM-Stand"), 8, 0, true);
    auto* kmOptions = new QHBoxLayout;
    // These buttons are children of the window itself, so the group is what sets them apart as one
    // choice of three.
    auto* kmGroup = new QButtonGroup(this);
    const QStringList kmCaptions = {QStringLiteral("KM-Stand"), QStringLiteral("Nicht angeben"), QStringLiteral("Übernehmen")};
    for (int i = 0; i < 3; ++i) {
        optKM[i] = new QRadioButton(kmCaptions[i], this);
        optKM[i]->setObjectName(QStringLiteral("optKM_%1").arg(i));
        kmGroup->addButton(optKM[i], i);
        kmOptions->addWidget(optKM[i]);
        fleetOnly_ << optKM[i];
        // A change of option toggles two buttons, the one left and the one chosen; only the chosen
        // one is passed on.
        connect(optKM[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optKM_Click(i);
        });
    }
    grid->addLayout(kmOptions, row, 3, 1, 3);
    ++row;
    pnlKM = new QFrame(this);
    pnlKM->setObjectName(QStringLiteral("pnlKM"));
    auto* kmh = new QHBoxLayout(pnlKM);
    kmh->setContentsMargins(0, 0, 0, 0);
    const QStringList kmhCaptions = {QStringLiteral("KM"), QStringLiteral("Stunden")};
    // No group is needed here: radio buttons under the same parent exclude each other, and pnlKM
    // holds just these two.
    for (int i = 0; i < 2; ++i) {
        optKMH[i] = new QRadioButton(kmhCaptions[i], pnlKM);
        optKMH[i]->setObjectName(QStringLiteral("optKMH_%1").arg(i));
        kmh->addWidget(optKMH[i]);
    }
    optKMH[0]->setChecked(true);
    // Set after the signals are connected, so that optKM_Click runs at once and puts the KM-Stand
    // box into the state that belongs to the option.
    optKM[0]->setChecked(true);
    grid->addWidget(pnlKM, row, 1);
    pnlSorte = new QFrame(this);
    pnlSorte->setObjectName(QStringLiteral("pnlSorte"));
    auto* sorte = new QHBoxLayout(pnlSorte);
    sorte->setContentsMargins(0, 0, 0, 0);
    sorte->addWidget(new QLabel(QStringLiteral("Sorte"), pnlSorte));
    for (int i = 0; i < 4; ++i) {
        chkSorte[i] = new QCheckBox(pnlSorte);
        chkSorte[i]->setObjectName(QStringLiteral("chkSorte_%1").arg(i));
        sorte->addWidget(chkSorte[i]);
        // toggled also fires when the code sets a box, not just on a click. Code that ticks
        // several boxes must therefore hold GradeClickLock.
        connect(chkSorte[i], &QCheckBox::toggled, this, [this, i] { chkSorte_Click(i); });
    }
    grid->addWidget(pnlSorte, row, 3, 1, 3);
    fleetOnly_ << pnlKM << pnlSorte;
    ++row;
    txtULimit = box("txtULimit", QStringLiteral("KM-Untergrenze"), 5, 0, true);
    txtOLimit = box("txtOLimit", QStringLiteral("KM-Obergrenze"), 5, 1, true);
    ++row;
    txtMenge = box("txtMenge", QStringLiteral("Maximalmenge"), 5, 0, true);
    txtVerbrauch = box("txtVerbrauch", QStringLiteral("Normverbrauch:"), 30, 1, true, QStringLiteral("L"));
    ++row;
    txtToleranz = box("txtToleranz", QStringLiteral("Toleranz:"), 6, 1, true, QStringLiteral("%"));
    chkBKBezahlung = new QCheckBox(QStringLiteral("BK-Bezahlung"), this);
    chkBKBezahlung->setObjectName(QStringLiteral("chkBKBezahlung"));
    grid->addWidget(chkBKBezahlung, row, 1);
    ++row;
    lblPersonalLabel = MakeNamedLabel(this, "lblPersonalLabel");
    lblPersonalLabel->setFrameShape(QFrame::Panel);
    lblPersonalLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetTextColour(lblPersonalLabel, QColor(128, 0, 0));
    btnAdresse = MakeDialogButton(this, "btnAdresse", QStringLiteral("&Adresse"));
    btnKillAddress = MakeDialogButton(this, "btnKillAddress", QStringLiteral("X"), QStringLiteral("Felder löschen"));
    grid->addWidget(lblPersonalLabel, row, 0, 1, 3);
    grid->addWidget(btnAdresse, row, 3);
    grid->addWidget(btnKillAddress, row, 4, Qt::AlignLeft);
    ++row;
    AddDeadlineBoxes(grid, 3, row, txtTermin1, txtGrund1, txtTermin2, txtGrund2);
    row += 2;
    txtIntervall1 = box("txtIntervall1", QStringLiteral("Intervall 1"), 12, 0);
    txtGrund3 = box("txtGrund3", QStringLiteral("Grund 1"), 30, 1);
    ++row;
    txtIntervall2 = box("txtIntervall2", QStringLiteral("Intervall 2"), 12, 0);
    txtGrund4 = box("txtGrund4", QStringLiteral("Grund 2"), 30, 1);
    ++row;
    txtNotiz = box("txtNotiz", QStringLiteral("Notiz"), 128, 0);
    // Adding the box a second time moves it from its single cell to one that spans the remaining
    // five columns.
    grid->addWidget(txtNotiz, row, 1, 1, 5);
    ++row;
    pnlGruppe = AddGroupRow(grid, row, 5, chkGruppe);
    // what the rows spanning the window need beyond the boxes goes to the empty last column:
    // the boxes and the "X" keep their own widths instead of stretching across the window
    grid->setColumnStretch(5, 1);
    outer->addWidget(userFieldHost());

    // the checks, in the order "&Weiter" runs them
    const FieldCheck code = [this](QLineEdit* b) {
        // An empty code passes here and only resets the PIN shown; that a code must be given is
        // demanded by CheckChanges. A code outside the range leaves the PIN label as it was.
        if (b->text().isEmpty()) {
            lblPinCode->setText(QStringLiteral("---"));
            return true;
        }
        if (!WholeNumberCheck(0, 1999999999)(b))
            return false;
        lblPinCode->setText(DerivePincode(b->text()));
        return true;
    };
    const FieldCheck km = [this](QLineEdit* b) {
        if (!WholeNumberCheck(0, 99999999)(b))
            return false;
        // Runs only after the range check, and may change the option: a typed 1 selects "Nicht
        // angeben" and so locks the box.
        applyKmOptionRule();
        return true;
    };
    const FieldCheck tolerance = [](QLineEdit* b) {
        if (!DecimalCheck(0.0f, 999.99f)(b))
            return false;
        SetBaseColour(b, kWhite);
        return true;
    };
    // The list serves twice: each box is watched by itself below, and CheckChanges runs through
    // the whole list. A box without a check of its own is still entered, so that it takes part in
    // both.
    checked_ = {
        {txtKennzeichen, {}},
        {txtRabatt, WholeNumberCheck(-60000, 60000)},
        {txtCode, code},
        {txtKostenNr, {}},
        {txtKMStand, km},
        {txtULimit, WholeNumberCheck(0, 60000)},
        {txtOLimit, WholeNumberCheck(0, 60000)},
        {txtMenge, WholeNumberCheck(0, 50000)},
        {txtVerbrauch, DecimalCheck(0.0f, 1000.0f)},
        {txtToleranz, tolerance},
        {txtTermin1, &DateBoxCheck},
        {txtTermin2, &DateBoxCheck},
        {txtGrund1, {}},
        {txtGrund2, {}},
        {txtGrund3, {}},
        {txtGrund4, {}},
        {txtIntervall1, WholeNumberCheck(0, 99999999)},
        {txtIntervall2, WholeNumberCheck(0, 99999999)},
    };
    for (const EntryBox& e : checked_)
        WatchField(e.box, e.check);
    // the note keeps its blanks
    WatchField(txtNotiz, {}, false);

    connect(btnClear, &QPushButton::clicked, this, &frmFEdit::btnClear_Click);
    connect(btnAdresse, &QPushButton::clicked, this, &frmFEdit::btnAdresse_Click);
    connect(btnKillAddress, &QPushButton::clicked, this, &frmFEdit::btnKillAddress_Click);
}

// ---- the load step's grade boxes and the filling ---------------------------------------

bool frmFEdit::BestimmeSorten()
{
    // Emptied first, so that no names of an earlier call remain when the lookup gives none or
    // throws. The member hides the free function of the same name, hence the leading colons.
    SlotGradeNames = {};
    const auto names = ::SlotGradeNames(Shell::MainDatabase);
    if (!names)
        return false;
    SlotGradeNames = *names;
    return true;
}

void frmFEdit::ApplyModeVisibility()
{
    if (!atm_) {
        // Under the one-grade rule each tick clears the other boxes, so without the lock this loop
        // would end with D alone ticked instead of all four.
        GradeClickLock = -1;
        for (int i = 0; i < 4; ++i) {
            chkSorte[i]->setEnabled(false);
            chkSorte[i]->setChecked(true);
            chkSorte[i]->setText(QStringLiteral("Mehrfachauswahl (%1)").arg(QChar(QLatin1Char('A' + i))));
        }
        GradeClickLock = 0;
        bool agree = false;
        try {
            agree = BestimmeSorten();
        } catch (const std::exception& e) {
            Prompt::message(QStringLiteral("Fehler beim Laden des Fensters, Code: ") + ErrorDescription(e),
                            Prompt::Icon::Warning);
        }
        // Without agreed names the boxes stay as the loop above left them: ticked, disabled and
        // with the general caption. With names, a slot that has no grade cannot be ticked.
        if (agree) {
            for (int i = 0; i < 4; ++i) {
                chkSorte[i]->setChecked(false);
                chkSorte[i]->setText(SlotGradeNames[i]);
                chkSorte[i]->setEnabled(!SlotGradeNames[i].isEmpty());
            }
        }
        // A selection may ask for any slot, so here the boxes without a grade name are enabled as
        // well.
        if (Mode == QLatin1String("S")) {
            for (QCheckBox* c : chkSorte) {
                c->setEnabled(true);
                c->setChecked(false);
            }
        }
        if (Mode == QLatin1String("N"))
            SetGroups(true);
    }
    ShowHeaderForMode();
    if (Mode == QLatin1String("S")) {
        lblPinCodelabel->hide();
        lblPinCode->hide();
    }
}

void frmFEdit::SetTextFields()
{
    const QHash<QString, QLineEdit*> plain = {
        {QStringLiteral("Kennzeichen"), txtKennzeichen}, {QStringLiteral("KostenNr"), txtKostenNr},
        {QStringLiteral("KM-ULimit"), txtULimit},         {QStringLiteral("KM-OLimit"), txtOLimit},
        {QStringLiteral("MaxMenge"), txtMenge},           {QStringLiteral("Intervall1"), txtIntervall1},
        {QStringLiteral("Intervall2"), txtIntervall2},    {QStringLiteral("Grund1"), txtGrund1},
        {QStringLiteral("Grund2"), txtGrund2},            {QStringLiteral("Grund3"), txtGrund3},
        {QStringLiteral("Grund4"), txtGrund4},            {QStringLiteral("Notiz"), txtNotiz},
        {QStringLiteral("Rabatt"), txtRabatt},
    };
    // The function gets each field's name and value and answers true once it has placed the value;
    // false reports a field that has no box among those named here.
    FillFromRow(Shell::RowFieldNames, Shell::RowFieldValues, [&](const QString& name, QString& value) {
        if (QLineEdit* b = plain.value(name)) {
            b->setText(value);
        } else if (name == QLatin1String("Code")) {
            txtCode->setText(value);
            lblPinCode->setText(DerivePincode(value));
        } else if (name == QLatin1String("Verbrauch") || name == QLatin1String("Toleranz")) {
            if (!value.isEmpty()) {
                const double v = QString(value).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
                (name == QLatin1String("Verbrauch") ? txtVerbrauch : txtToleranz)
                    ->setText(FormatNumber(v, QStringLiteral("0.00")));
            }
        } else if (name == QLatin1String("BK-Bezahlung")) {
            chkBKBezahlung->setChecked(value == QLatin1String("-1"));
        } else if (name == QLatin1String("KM-Stand")) {
            if (value.isEmpty())
                value = QStringLiteral("0");
            // One number holds both option and reading. 1 means not given, a negative number means
            // takeover with the reading as its amount, anything else is a normal reading. So
            // -85000 shows 85000 with "Übernehmen", while 0 selects the normal option and leaves
            // the box unfilled.
            const qint64 n = value.toLongLong();
            if (n == 1) {
                optKM[1]->setChecked(true);
            } else if (n < 0) {
                txtKMStand->setText(QString::number(-n));
                optKM[2]->setChecked(true);
            } else {
                if (n > 1)
                    txtKMStand->setText(QString::number(n));
                optKM[0]->setChecked(true);
            }
        } else if (name == QLatin1String("Sorte")) {
            if (value.isEmpty())
                value = QStringLiteral("0");
            // Bit 6 tells hours from kilometres, bits 0 to 3 are the slots A to D. 69 is 64 + 4 +
            // 1: hours, with slots C and A.
            const qint64 bits = value.toLongLong();
            optKMH[(bits & 64) ? 1 : 0]->setChecked(true);
            // Counting down matters under the one-grade rule, where each tick clears the one
            // before: of several stored slots the lowest remains. Disabled boxes are passed over.
            for (int k = 3; k >= 0; --k)
                if ((bits & (qint64(1) << k)) && chkSorte[k]->isEnabled())
                    chkSorte[k]->setChecked(true);
        } else {
            return false;
        }
        return true;
    });
    // the person of the edited vehicle; a new vehicle and a selection have none to show
    if (Mode == QLatin1String("E")) {
        try {
            // A failure here costs only the label: the message is shown and the boxes filled above
            // keep their values.
            if (const auto label = AssignedPersonLabel(Shell::MainDatabase, Shell::SelectFuhrparkNr))
                lblPersonalLabel->setText(*label);
        } catch (const std::exception& e) {
            Prompt::message(QStringLiteral("Fehler beim Laden des Fensters, Code: ") + ErrorDescription(e),
                            Prompt::Icon::Warning);
        }
    }
    adjustSize();
}

// ---- the boxes' own rules ------------------------------------------------------------------

void frmFEdit::chkSorte_Click(int index)
{
    // Does nothing while the code itself sets the boxes, and nothing on unticking, so even under
    // the one-grade rule all boxes can be left empty.
    if (GradeClickLock != 0 || !chkSorte[index]->isChecked())
        return;
    // UpdateSortChecks ticks the box anew, which fires toggled again; without the lock the two
    // methods would call each other without end.
    GradeClickLock = -1;
    if (OneGradeOnly == 1)
        UpdateSortChecks(index);
    GradeClickLock = 0;
}

void frmFEdit::UpdateSortChecks(int index)
{
    // Clears the clicked box too and then ticks it again, so the caller must hold GradeClickLock.
    for (QCheckBox* c : chkSorte)
        c->setChecked(false);
    chkSorte[index]->setChecked(true);
}

void frmFEdit::optKM_Click(int index)
{
    // Only the normal option lets the reading be typed. The text itself stays in the locked box,
    // and the save still receives it together with the option.
    txtKMStand->setEnabled(index == 0);
    SetBaseColour(txtKMStand, index == 0 ? WindowColour() : ButtonFace());
}

void frmFEdit::applyKmOptionRule()
{
    // Keeps the typed values in step with the stored coding, where 1 stands for "Nicht angeben".
    // The text is compared, not the number, so "01" changes nothing, and other readings leave the
    // chosen option alone.
    if (txtKMStand->text() == QLatin1String("1"))
        optKM[1]->setChecked(true);
    else if (txtKMStand->text() == QLatin1String("0"))
        optKM[0]->setChecked(true);
}

int frmFEdit::KmOptionIndex() const
{
    // The index is cast to KmOption in StationFields, so the order of the three buttons must match
    // the values of that type.
    for (int i = 0; i < 3; ++i)
        if (optKM[i]->isChecked())
            return i;
    return 0;
}

int frmFEdit::SlotBits() const
{
    // Box k sets bit k: A and C ticked give 1 + 4 = 5. The bit for hours is not part of this; the
    // hours flag is handed on separately.
    int bits = 0;
    for (int k = 0; k < 4; ++k)
        if (chkSorte[k]->isChecked())
            bits |= 1 << k;
    return bits;
}

void frmFEdit::btnClear_Click()
{
    ClearEntry({txtKennzeichen, txtCode, txtKostenNr, txtRabatt, txtKMStand, txtULimit, txtOLimit, txtMenge,
                txtVerbrauch, txtToleranz, txtTermin1, txtTermin2, txtGrund1, txtGrund2, txtGrund3, txtGrund4,
                txtIntervall1, txtIntervall2, txtNotiz});
    // If another option was chosen, this runs optKM_Click and makes the KM-Stand box usable again.
    optKM[0]->setChecked(true);
    optKMH[0]->setChecked(true);
    GradeClickLock = -1;
    for (QCheckBox* c : chkSorte)
        c->setChecked(false);
    GradeClickLock = 0;
}

// ---- the whole entry -----------------------------------------------------------------------

bool frmFEdit::CheckChanges()
{
    // Maximalmenge is demanded only where its box is shown; in ATM mode it is hidden and nobody
    // could fill it.
    QList<QLineEdit*> required = {txtKennzeichen, txtCode};
    if (!atm_)
        required << txtMenge;
    return CheckWholeEntry(checked_, EntryColour::EveryBoxFirst, required);
}

// ---- saving ---------------------------------------------------------------------------------

VehicleStationFields frmFEdit::StationFields() const
{
    VehicleStationFields v;
    v.codeText = txtCode->text();
    // Text that is empty or no number gives 0 here; codeText goes along, so the two cases can
    // still be told apart from a typed 0.
    v.code = v.codeText.toLongLong();
    v.maxMengeText = txtMenge->text();
    v.kmText = txtKMStand->text();
    v.uLimitText = txtULimit->text();
    v.oLimitText = txtOLimit->text();
    v.km = KmOption(KmOptionIndex());
    v.hours = optKMH[1]->isChecked();
    v.slotBits = SlotBits();
    v.groups = GroupBits();
    v.locked = chkSperre->isChecked();
    v.cardPayment = chkBKBezahlung->isChecked();
    v.force = chkForce->isChecked();
    return v;
}

VehicleEntry frmFEdit::EntryFromBoxes() const
{
    VehicleEntry e;
    const QList<std::pair<const char*, QLineEdit*>> texts = {
        {"Kennzeichen", txtKennzeichen}, {"Rabatt", txtRabatt},       {"Code", txtCode},
        {"KostenNr", txtKostenNr},       {"Grund1", txtGrund1},       {"Grund2", txtGrund2},
        {"Grund3", txtGrund3},           {"Grund4", txtGrund4},       {"Notiz", txtNotiz},
        {"Termin1", txtTermin1},         {"Termin2", txtTermin2},     {"Intervall1", txtIntervall1},
        {"Intervall2", txtIntervall2}};
    for (const auto& [field, b] : texts)
        e.texts.emplace_back(QString::fromLatin1(field), b->text());
    // The user boxes carry in their property "slot" the position of their field in
    // Shell::RowFieldNames. That list must still be the one the boxes were made for, or values
    // would go under the wrong field names.
    for (QLineEdit* b : txtFeld)
        e.texts.emplace_back(Shell::RowFieldNames.value(b->property("slot").toInt()), b->text());
    e.locked = chkSperre->isChecked();
    e.groups = GroupBits();
    e.atm = atm_;
    e.pendingPersonNr = PendingPersonNr;
    // An ATM entry ends here: the fleet texts are not listed, and sorte and kmStand keep the
    // defaults of VehicleEntry.
    if (atm_) {
        e.cardPayment = chkBKBezahlung->isChecked();
        return e;
    }
    const QList<std::pair<const char*, QLineEdit*>> fleet = {{"KM-ULimit", txtULimit},
                                                             {"KM-OLimit", txtOLimit},
                                                             {"MaxMenge", txtMenge},
                                                             {"Verbrauch", txtVerbrauch},
                                                             {"Toleranz", txtToleranz}};
    for (const auto& [field, b] : fleet)
        e.texts.emplace_back(QString::fromLatin1(field), b->text());
    // The row takes grades and odometer from the same structure as the station record, so both are
    // derived from one reading of the boxes.
    const VehicleStationFields v = StationFields();
    e.sorte = StoredSorte(v);
    e.kmStand = StoredKmStand(v.km, v.kmText);
    return e;
}

bool frmFEdit::StationsUpdate(const QString& mode)
{
    const qint32 nr = CurrentNr();
    const VehicleStationFields v = StationFields();
    // ATM mode sends an account record in place of a vehicle record. Both are built from the boxes
    // as they stand now, not from the stored row.
    const QString line = atm_ ? AccountRecordLine(nr, v) : VehicleRecordLine(nr, v);
    LabelLinkProgress status(lblMessage);
    return StoreVehicleAtStations(line, mode == QLatin1String("N"), &status);
}

bool frmFEdit::BerechneDifferenz()
{
    // Compares the boxes with the row as it was loaded, so Shell's row fields must not be refilled
    // before this is asked.
    return VehicleChangeConcernsStations(Shell::RowFieldNames, Shell::RowFieldValues, StationFields());
}

std::function<void(jet::Recordset&)> frmFEdit::RowStore(bool change) const
{
    // The boxes are read now and the entry is captured by value, so the returned function may run
    // later without touching the window, and changes made to the boxes meanwhile do not reach the
    // row.
    const VehicleEntry entry = EntryFromBoxes();
    return [entry, change](jet::Recordset& rs) { change ? StoreVehicleChange(rs, entry) : StoreNewVehicle(rs, entry); };
}

bool frmFEdit::NrSendable(qint32 nr) const { return VehicleNrSendable(nr); }
