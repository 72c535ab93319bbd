/*
 * Collects the user's criteria for addresses and fuellings in a dialog and turns them into two SQL
 * texts, psql and tsql. Tabs 1 and 3 hold check boxes for the offered fields, tabs 2 and 4 the
 * entries to select by. The constructor builds the fixed inputs, FelderErzeugen adds those that
 * depend on the tables' fields, and LoadFieldValues then fills in the stored entries, so it has to
 * come after FelderErzeugen. Each list of generated widgets keeps a hidden template at index 0,
 * and loops over real ones start at 1. The dialog is accepted only when the entries pass their
 * checks and both SQL texts could be built.
 */
#include "invoices/frmRSelect.h"

#include "invoices/invoice_fields.h"
#include "invoices/invoices_state.h"
#include "platform/JetError.h"
#include "platform/Prompt.h"
#include "platform/Twips.h"
#include "shell/BusyCursor.h"
#include "shell/conversions.h"
#include "shell/help_topics.h"
#include "shell/ini_access.h"
#include "shell/input_checks.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"
#include "transactions/fuel_criteria_boxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

using namespace Invoices;

namespace {

// The section for reading and writing the field choices; makeFieldBoxes and btnQuit_Click must use
// the same one or a stored choice is not found again.
const QString kQuorvel = QStringLiteral("Quorvel");
constexpr int kHelpContext = 12400;
constexpr int kDesignWidth = 8040;
constexpr int kDesignHeight = 6540;
// the field boxes of tabs 1 and 3: three columns below the template's top
constexpr int kBoxTop = 360, kBoxRow = 360, kBoxLeft = 600, kBoxColumn = 2500;
constexpr int kBoxWidth = 1695, kBoxHeight = 255;

// Editable, so a criterion need not be one of the list's entries; the text in the edit line is
// what gets read.
QComboBox* editableList(QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->setEditable(true);
    return c;
}

// Empties the choice and the typed text; the entries offered in the list stay.
void clearList(QComboBox* list)
{
    list->setCurrentIndex(-1);
    list->setEditText(QString());
}

} // namespace

frmRSelect::frmRSelect(QWidget* parent) : SelectionDialog(parent)
{
    setObjectName(QStringLiteral("frmRSelect"));
    // Read once for the life of the dialog. The visible inputs, the offered fields, the checks and
    // the SQL all follow this flag, so they agree even if the mode changes while the dialog is
    // open.
    atm_ = Shell::ActiveOperationMode == QLatin1String("ATM");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildButtons();
    layout->addWidget(pnlbuttons);

    TabStrip1 = new QTabBar(this);
    TabStrip1->setObjectName(QStringLiteral("TabStrip1"));
    for (const char* caption : {"Adressen-Felder", "Adressen-Selekt", "Tankdaten-Felder", "Tankdaten-Selekt"})
        TabStrip1->addTab(QString::fromUtf8(caption));
    layout->addWidget(TabStrip1);

    // one panel a tab; only the selected one is shown
    panels_ = new QStackedWidget(this);
    const auto panel = [this](const char* name) {
        auto* p = new QWidget(panels_);
        p->setObjectName(QLatin1String(name));
        panels_->addWidget(p);
        return p;
    };
    // The order of these four calls gives the page index and must match the captions of TabStrip1,
    // since SelectTab uses one number for both.
    pnlAFields = panel("pnlAFields");
    pnlASelect = panel("pnlASelect");
    pnlTFields = panel("pnlTFields");
    pnlTSelect = panel("pnlTSelect");
    layout->addWidget(panels_, 1);
    buildAddressTab();
    buildFuellingTab();

    // the hidden templates of the field boxes
    for (auto [list, p, name] : {std::tuple{&chkPFeld, pnlAFields, "chkPFeld"}, std::tuple{&chkTFeld, pnlTFields, "chkTFeld"}}) {
        // The template stays element 0 of its list. makeFieldBoxes copies its name and check
        // state, so a field without a stored choice starts out checked.
        auto* box = new QCheckBox(p);
        box->setObjectName(QLatin1String(name));
        box->setChecked(true);
        box->setGeometry(Twips::toPixels(kBoxLeft), Twips::toPixels(kBoxTop), Twips::toPixels(kBoxWidth),
                         Twips::toPixels(kBoxHeight));
        box->hide();
        *list << box;
    }

    // Connected only after the tabs and panels exist: adding the first tab already signals a
    // change, and SelectTab would then run without its panels. The tab bar counts from 0,
    // SelectTab from 1.
    connect(TabStrip1, &QTabBar::currentChanged, this, [this](int index) { SelectTab(index + 1); });
    InstallHelpContext(this, kHelpContext);
    ApplyGlobalFont(this);

    // the load step: in the card-terminal mode the card payment takes the place of the odometer
    for (QRadioButton* o : optBKBezahlung)
        o->setVisible(atm_);
    // The box and the radio buttons lie in the same grid cell, row 5, column 1, so exactly one of
    // the two kinds may be visible.
    txtKMStand->setVisible(!atm_);
    btnKMStand->setVisible(!atm_);
    lblKMStand->setText(atm_ ? QStringLiteral("BK-Bezahlung") : QStringLiteral("KM-Stand"));
    // Stays 0 until btnQuit_Click has built both SQL texts and sets -1.
    Continue = 0;
    SelectTab(1);
    growToContent();
}

void frmRSelect::buildButtons()
{
    pnlbuttons = new QFrame(this);
    pnlbuttons->setObjectName(QStringLiteral("pnlbuttons"));
    btnQuit = MakeDialogButton(pnlbuttons, "btnQuit", QStringLiteral("&Weiter"), QStringLiteral("Änderungen sichern, Fenster schließen"));
    btnAbbrechen = MakeDialogButton(pnlbuttons, "btnAbbrechen", QStringLiteral("&Abbrechen"),
                                    QStringLiteral("Änderungen verwerfen, Fenster schließen"));
    btnClear = MakeDialogButton(pnlbuttons, "btnClear", QStringLiteral("X"), QStringLiteral("Texteinträge löschen"));
    btnHelp = MakeDialogButton(pnlbuttons, "btnHelp", QStringLiteral("?"), QStringLiteral("Hilfe"));
    auto* bar = new QHBoxLayout(pnlbuttons);
    for (QPushButton* b : {btnQuit, btnAbbrechen, btnClear, btnHelp})
        bar->addWidget(b);
    // Cancelling and clearing have to work while a box still holds an entry that would fail its
    // check.
    ExemptFromFieldChecks(btnAbbrechen);
    ExemptFromFieldChecks(btnClear);
    bar->addStretch();
    connect(btnQuit, &QPushButton::clicked, this, &frmRSelect::btnQuit_Click);
    connect(btnAbbrechen, &QPushButton::clicked, this, &frmRSelect::btnAbbrechen_Click);
    connect(btnClear, &QPushButton::clicked, this, &frmRSelect::btnClear_Click);
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelpTopic(this, kHelpContext); });
}

// Makes a box whose entry is checked when the user leaves it, through EntryLeft. The hidden
// templates are made with MakeNamedBox directly and so are not watched.
QLineEdit* frmRSelect::watched(QWidget* panel, const char* name, int maxLength)
{
    QLineEdit* box = MakeNamedBox(panel, name, maxLength);
    WatchEntry(box);
    return box;
}

// The caption of the button is the stored value: FuellingEntries reads the operator from it and
// SetFuellingEntries writes it back. Changing the caption for looks would change the criterion.
QPushButton* frmRSelect::operatorButton(QWidget* panel, const char* name)
{
    QPushButton* op = MakeDialogButton(panel, name, QStringLiteral("="), QStringLiteral("Vergleichsoperator wechseln"));
    op->setFixedWidth(Twips::toPixels(420));
    connect(op, &QPushButton::clicked, this, [this, op] { SetOperator(op); });
    return op;
}

void frmRSelect::buildAddressTab()
{
    addressLayout_ = new QGridLayout(pnlASelect);
    // The box is given as a pointer to the member, so the loop below can create the widget and set
    // the member in one step.
    struct Fixed {
        QLineEdit** box;
        const char* name;
        const char* caption;
        int maxLength;
    };
    // in slot order; PLZ takes any length
    const Fixed fixed[] = {
        {&txtAnrede, "txtAnrede", "Anrede", 30},       {&txtVorname, "txtVorname", "Vorname", 30},
        {&txtName, "txtName", "Name", 30},             {&txtGebDatum, "txtGebDatum", "GebDatum", 12},
        {&txtStrasse, "txtStrasse", "Strasse", 30},    {&txtPLZ, "txtPLZ", "PLZ", 32767},
        {&txtOrt, "txtOrt", "Ort", 30},                {&txtCode, "txtCode", "Code", 16},
        {&txtKundenNr, "txtKundenNr", "KundenNr", 100}, {&txtTelefon1, "txtTelefon1", "Telefon 1", 30},
        {&txtTelefon2, "txtTelefon2", "Telefon 2", 30}, {&txtTermin1, "txtTermin1", "Termin 1", 12},
        {&txtTermin2, "txtTermin2", "Termin 2", 12},   {&txtGrund1, "txtGrund1", "Grund 1", 30},
        {&txtGrund2, "txtGrund2", "Grund 2", 30},      {&txtNotiz, "txtNotiz", "Notiz", 128},
    };
    int i = 0;
    for (const Fixed& f : fixed) {
        *f.box = watched(pnlASelect, f.name, f.maxLength);
        // The position in this list is the slot number in AddressCriteria::fixed, so moving an
        // entry of the table above would put stored values into the wrong boxes.
        addressBoxes_ << *f.box;
        // Two label and box pairs share a row: PLZ, with i = 5, gets row 2 with its label in
        // column 2 and its box in column 3.
        addressLayout_->addWidget(MakeRightLabel(pnlASelect, QString::fromLatin1(f.caption)), i / 2, (i % 2) * 2);
        addressLayout_->addWidget(*f.box, i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    // Not part of addressBoxes_, as the criteria keep the address in a field of its own. After 16
    // fixed boxes i is 16, so this is row 8 and the extra inputs start at row 9.
    txtEmail = watched(pnlASelect, "txtEmail", 128);
    addressLayout_->addWidget(MakeRightLabel(pnlASelect, QStringLiteral("Email")), i / 2, 0);
    addressLayout_->addWidget(txtEmail, i / 2, 1);
    chkSperre = new QCheckBox(QStringLiteral("Sperre"), pnlASelect);
    chkSperre->setObjectName(QStringLiteral("chkSperre"));
    // Lets the user pick the third, grayed state too; AddressEntries turns the states into 0, 1
    // and 2.
    chkSperre->setTristate(true);
    addressLayout_->addWidget(chkSperre, i / 2, 3);
    addressExtraRow_ = i / 2 + 1;

    auto* lbl = MakeNamedLabel(pnlASelect, "lblPFeld");
    auto* txt = MakeNamedBox(pnlASelect, "txtPFeld", 80);
    lbl->hide();
    txt->hide();
    lblPFeld << lbl;
    txtPFeld << txt;
}

void frmRSelect::buildFuellingTab()
{
    fuellingLayout_ = new QGridLayout(pnlTSelect);
    QGridLayout* g = fuellingLayout_;
    QWidget* p = pnlTSelect;
    lstStation = editableList(p, "lstStation");
    lstStatus = editableList(p, "lstStatus");
    btnKillStation = MakeDialogButton(p, "btnKillStation", QStringLiteral("X"), QStringLiteral("Vorhandene Einträge entfernen"));
    connect(btnKillStation, &QPushButton::clicked, this, &frmRSelect::btnKillStation_Click);
    g->addWidget(MakeRightLabel(p, QStringLiteral("Station")), 0, 0);
    g->addWidget(lstStation, 0, 1);
    g->addWidget(btnKillStation, 0, 2);
    g->addWidget(MakeRightLabel(p, QStringLiteral("Status")), 1, 0);
    g->addWidget(lstStatus, 1, 1);
    txtSorte = watched(p, "txtSorte", 30);
    g->addWidget(MakeRightLabel(p, QStringLiteral("Sorte")), 2, 0);
    g->addWidget(txtSorte, 2, 1);

    // Builds one row of caption, box and operator button and sets the two members through the
    // references. It returns the label because the KM-Stand row changes its caption with the mode.
    const auto compared = [&](int row, const QString& caption, QLineEdit*& box, const char* boxName, QPushButton*& op,
                              const char* opName) {
        box = watched(p, boxName, 30);
        op = operatorButton(p, opName);
        QLabel* l = MakeRightLabel(p, caption);
        g->addWidget(l, row, 0);
        g->addWidget(box, row, 1);
        g->addWidget(op, row, 2);
        return l;
    };
    compared(3, QStringLiteral("Menge"), txtMenge, "txtMenge", btnMenge, "btnMenge");
    compared(4, QStringLiteral("Preis"), txtPreis, "txtPreis", btnPreis, "btnPreis");
    lblKMStand = compared(5, QStringLiteral("KM-Stand"), txtKMStand, "txtKMStand", btnKMStand, "btnKMStand");
    lblKMStand->setObjectName(QStringLiteral("lblKMStand"));
    auto* options = new QHBoxLayout;
    // The position is the stored number: 0 for "Aus", 1 for "Ja", 2 for "Nein". The buttons
    // exclude one another because they share the parent p, so no button group is needed.
    for (const char* caption : {"Aus", " Ja", "Nein"}) {
        auto* o = new QRadioButton(QString::fromLatin1(caption), p);
        o->setObjectName(QStringLiteral("optBKBezahlung"));
        options->addWidget(o);
        optBKBezahlung << o;
    }
    optBKBezahlung.first()->setChecked(true);
    options->addStretch();
    g->addLayout(options, 5, 1);
    compared(6, QStringLiteral("Preis/L"), txtPreisL, "txtPreisL", btnPreisL, "btnPreisL");
    compared(7, QStringLiteral("Rabatt"), txtRabatt, "txtRabatt", btnRabatt, "btnRabatt");
    txtFahrzeug = watched(p, "txtFahrzeug", 30);
    g->addWidget(MakeRightLabel(p, QStringLiteral("Fahrzeug")), 8, 0);
    g->addWidget(txtFahrzeug, 8, 1);
    // Rows 0 to 8 are taken by the fixed inputs; a new fixed row has to move this number along.
    fuellingExtraRow_ = 9;

    auto* lbl = MakeNamedLabel(p, "lblTFeld");
    auto* txt = MakeNamedBox(p, "txtTFeld", 80);
    lbl->hide();
    txt->hide();
    lblTFeld << lbl;
    txtTFeld << txt;
}

// ---- Building the tabs -----------------------------------------------------------------

void frmRSelect::FelderErzeugen()
{
    // Both lists start empty, so the steps after the catch can run in any case. If only the second
    // table fails, the address fields already read are still used.
    QStringList personal, tankdaten;
    try {
        personal = Shell::MainDatabase.tableDef(QStringLiteral("Personal")).fieldNames();
        tankdaten = Shell::MainDatabase.tableDef(QStringLiteral("Tankdaten")).fieldNames();
    } catch (const jet::Error& e) {
        // the dialog opens with what it has and can still be left
        Prompt::message(QStringLiteral("Fehler beim Laden des Fensters, Code: ") + e.description(), Prompt::Icon::Warning);
    }
    makeFieldBoxes(pnlAFields, chkPFeld, OfferedAddressFields(personal), QStringLiteral("RPFieldSettings"));
    makeExtraInputs(addressLayout_, txtPFeld, lblPFeld, ExtraAddressFields(personal));
    makeFieldBoxes(pnlTFields, chkTFeld, OfferedFuellingFields(tankdaten, atm_), QStringLiteral("RTFieldSettings"));
    makeExtraInputs(fuellingLayout_, txtTFeld, lblTFeld, ExtraFuellingFields(tankdaten));
    growToContent();
}

// Can be called again: the boxes of an earlier call are deleted from the end until only the
// template is left, then one box is made for each field.
void frmRSelect::makeFieldBoxes(QWidget* panel, QList<QCheckBox*>& boxes, const QStringList& fields, const QString& settingKey)
{
    while (boxes.size() > 1)
        delete boxes.takeLast();
    const QCheckBox* model = boxes.first();
    for (int k = 1; k <= fields.size(); ++k) {
        auto* box = new QCheckBox(fields.at(k - 1), panel);
        box->setObjectName(model->objectName());
        box->setChecked(model->isChecked());
        // Three boxes a row, filled from left to right. The fifth field has column 1 and row 1,
        // which puts it at 600 + 2500 = 3100 and 360 + 360 = 720 twips.
        box->setGeometry(Twips::toPixels(kBoxLeft + (k - 1) % 3 * kBoxColumn), Twips::toPixels(kBoxTop + (k - 1) / 3 * kBoxRow),
                         Twips::toPixels(kBoxWidth), Twips::toPixels(kBoxHeight));
        // A child added to a panel that is already visible stays hidden until it is shown
        // explicitly.
        box->show();
        boxes << box;
    }
    // a stored choice of one character is none; boxes beyond its end stay as made
    const QString settings = ReadIniValue(kQuorvel, settingKey, QString());
    // Character p of the text belongs to box p: "101" checks the first and third field and
    // unchecks the second. Characters beyond the last field are ignored. As only positions are
    // stored, a changed order of the fields would give a choice to the wrong field.
    if (settings.size() >= 2)
        for (int p = 1; p <= std::min(int(settings.size()), int(fields.size())); ++p)
            boxes[p]->setChecked(settings.at(p - 1) == QLatin1Char('1'));
    // Rounds up to whole rows: 7 fields need 3 rows, and the panel then asks for 360 + 3 * 360 +
    // 255 = 1695 twips.
    const int rows = (int(fields.size()) + 2) / 3;
    panel->setMinimumHeight(Twips::toPixels(kBoxTop + rows * kBoxRow + kBoxHeight));
}

void frmRSelect::makeExtraInputs(QGridLayout* layout, QList<QLineEdit*>& boxes, QList<QLabel*>& labels,
                                 const QStringList& fields)
{
    // Boxes and labels are parallel lists, so they shrink in pairs; an index must mean the same
    // input in both.
    while (boxes.size() > 1) {
        delete boxes.takeLast();
        delete labels.takeLast();
    }
    QWidget* panel = layout->parentWidget();
    // the extra inputs follow the fixed ones, the room left over stays below them
    const int firstRow = layout == addressLayout_ ? addressExtraRow_ : fuellingExtraRow_;
    for (const QString& field : fields) {
        // The label carries the field's name, and the Entries methods read it back from there as
        // the key of the criterion. A nicer caption would therefore change the key.
        auto* l = MakeNamedLabel(panel, "", field);
        l->setObjectName(labels.first()->objectName());
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QLineEdit* t = watched(panel, "", 80);
        t->setObjectName(boxes.first()->objectName());
        // The template counts in the list's size, so the first extra box, made when the size is 1,
        // lands exactly on firstRow.
        const int row = firstRow + int(boxes.size()) - 1;
        layout->addWidget(l, row, 0);
        layout->addWidget(t, row, 1, 1, layout->columnCount() - 1);
        labels << l;
        boxes << t;
    }
    // With two extra address inputs the list has size 3, so the empty row 11 below rows 9 and 10
    // takes up the spare height.
    layout->setRowStretch(firstRow + int(boxes.size()) - 1, 1);
}

void frmRSelect::growToContent()
{
    // the window keeps its design size and grows with the tab that needs more room
    // inputs made just now are not yet in the cached sizes of the panels and the window
    for (QWidget* w : {pnlAFields, pnlASelect, pnlTFields, pnlTSelect, static_cast<QWidget*>(panels_)})
        w->updateGeometry();
    layout()->invalidate();
    // Takes the larger of the needed and the design size for width and height separately; the size
    // is fixed, so the user cannot change it.
    setFixedSize(sizeHint().expandedTo(QSize(Twips::toPixels(kDesignWidth), Twips::toPixels(kDesignHeight))));
}

// ---- Entries ---------------------------------------------------------------------------

AddressCriteria frmRSelect::AddressEntries() const
{
    AddressCriteria c;
    // addressBoxes_ holds 16 boxes, and at() requires an index below that, so the slot count must
    // not exceed it.
    for (int i = 0; i < kAddressFixedSlots; ++i)
        c.fixed[i] = addressBoxes_.at(i)->text();
    c.email = txtEmail->text();
    // stored as the check state numbers of old: 1 checked, 2 grayed
    c.sperre = chkSperre->checkState() == Qt::Checked ? 1 : chkSperre->checkState() == Qt::PartiallyChecked ? 2 : 0;
    // Empty entries are included, so extra number k - 1 is the one of box k; SetAddressEntries
    // relies on this.
    for (int k = 1; k < txtPFeld.size(); ++k)
        c.extras.emplace_back(lblPFeld.at(k)->text(), txtPFeld.at(k)->text());
    return c;
}

void frmRSelect::SetAddressEntries(const AddressCriteria& c)
{
    // value(i) gives an empty text for a slot the list does not have, so a freshly made
    // AddressCriteria empties all these boxes.
    for (int i = 0; i < kAddressFixedSlots; ++i)
        addressBoxes_.at(i)->setText(c.fixed.value(i));
    txtEmail->setText(c.email);
    chkSperre->setCheckState(c.sperre == 1 ? Qt::Checked : c.sperre == 2 ? Qt::PartiallyChecked : Qt::Unchecked);
    // Matched by position, not by name. Boxes for which the criteria hold no extra keep their
    // text, which is why btnClear_Click empties them itself.
    for (int k = 1; k < txtPFeld.size() && size_t(k) <= c.extras.size(); ++k)
        txtPFeld.at(k)->setText(c.extras[size_t(k - 1)].second);
}

FuellingCriteria frmRSelect::FuellingEntries() const
{
    FuellingCriteria c;
    c.station = lstStation->currentText();
    c.status = lstStatus->currentText();
    c.sorte = txtSorte->text();
    c.fahrzeug = txtFahrzeug->text();
    // Pairs the typed value with the caption of its operator button, so the two travel together
    // through saving and loading.
    const auto entry = [](QLineEdit* t, QPushButton* op) { return ComparedEntry{t->text(), op->text()}; };
    c.menge = entry(txtMenge, btnMenge);
    c.preis = entry(txtPreis, btnPreis);
    c.kmStand = entry(txtKMStand, btnKMStand);
    c.preisL = entry(txtPreisL, btnPreisL);
    c.rabatt = entry(txtRabatt, btnRabatt);
    // "Aus" needs no test of its own: it is what remains when neither of the other two is checked.
    c.bkBezahlung = optBKBezahlung.at(1)->isChecked() ? 1 : optBKBezahlung.at(2)->isChecked() ? 2 : 0;
    for (int k = 1; k < txtTFeld.size(); ++k)
        c.extras.emplace_back(lblTFeld.at(k)->text(), txtTFeld.at(k)->text());
    return c;
}

void frmRSelect::SetFuellingEntries(const FuellingCriteria& c)
{
    lstStation->setEditText(c.station);
    lstStatus->setEditText(c.status);
    txtSorte->setText(c.sorte);
    txtFahrzeug->setText(c.fahrzeug);
    const auto put = [](QLineEdit* t, QPushButton* op, const ComparedEntry& e) {
        t->setText(e.entry);
        op->setText(e.op);
    };
    put(txtMenge, btnMenge, c.menge);
    put(txtPreis, btnPreis, c.preis);
    put(txtKMStand, btnKMStand, c.kmStand);
    put(txtPreisL, btnPreisL, c.preisL);
    put(txtRabatt, btnRabatt, c.rabatt);
    // The limit keeps a stored number outside 0 to 2 from reaching past the three buttons: 5
    // selects "Nein". Checking one button unchecks the others.
    optBKBezahlung.at(std::clamp(c.bkBezahlung, 0, 2))->setChecked(true);
    for (int k = 1; k < txtTFeld.size() && size_t(k) <= c.extras.size(); ++k)
        txtTFeld.at(k)->setText(c.extras[size_t(k - 1)].second);
}

void frmRSelect::LoadFieldValues()
{
    // The present entries are read first so that the record already holds the extra fields' names
    // from the labels; the stored values are then restored into it and written back to the boxes.
    AddressCriteria a = AddressEntries();
    RestoreAddressSlots(PFieldValues, a);
    SetAddressEntries(a);

    FillStationLists(Shell::MainDatabase, lstStation, lstStatus);
    // Filling a combo box can make its first entry current. Clearing afterwards keeps a station
    // nobody chose from becoming a criterion, and it must come before FuellingEntries reads the
    // lists.
    clearList(lstStation);
    clearList(lstStatus);
    FuellingCriteria f = FuellingEntries();
    RestoreFuellingSlots(FFieldValues, f);
    SetFuellingEntries(f);
}

void frmRSelect::SaveFieldValues()
{
    SaveAddressSlots(AddressEntries(), PFieldValues);
    SaveFuellingSlots(FuellingEntries(), FFieldValues);
}

bool frmRSelect::SelectionErzeugen()
{
    // Cleared first and set together at the end, so after a failure neither text is left over from
    // an earlier run and there is never just one of them.
    psql.clear();
    tsql.clear();
    SelectionSql address, fuellings;
    {
        // The block ends the busy cursor before a message is shown, so the user does not answer it
        // under an hourglass.
        BusyCursor busy;
        address = BuildAddressSelection(AddressEntries());
        if (address.ok)
            fuellings = BuildFuellingSelection(FuellingEntries(), atm_);
    }
    // The fuellings are not built when the addresses fail, so the address error is the one to show
    // in that case.
    const QString error = !address.ok ? address.error : fuellings.error;
    if (!address.ok || !fuellings.ok) {
        Prompt::message(QStringLiteral("Fehler beim Erzeugen der Selektion, Code: ") + error, Prompt::Icon::Warning);
        return false;
    }
    psql = address.sql;
    tsql = fuellings.sql;
    return true;
}

// ---- Checks ----------------------------------------------------------------------------

bool frmRSelect::CheckEntry(QLineEdit* box)
{
    // Trimmed before the test for an empty text, so a vehicle entry of blanks alone counts as no
    // criterion and passes.
    if (box == txtFahrzeug)
        box->setText(TrimBlanks(box->text()));
    const QString text = box->text();
    if (text.isEmpty())
        return true;
    if (!CheckSelectionText(text))
        return false;
    if (box == txtGebDatum || box == txtTermin1 || box == txtTermin2) {
        QString date = text;
        const QString checked = CheckCalendarDateInput(date);
        // The box gets the checked form of the date, or the text as the call left it when the date
        // is refused; an empty result means refused.
        box->setText(checked.isEmpty() ? date : checked);
        return !checked.isEmpty();
    }
    if (box == txtMenge || box == txtPreis || box == txtPreisL) {
        QString out;
        const qint16 r = box == txtPreisL ? CheckDecimalInputFormatted(text, out, 0, 100000000, QStringLiteral("0.000"))
                                          : CheckDecimalInput(text, out, 0, 100000000);
        // There are more than two results: only a valid number is written back in its checked
        // form, and only an invalid one is refused. Anything between passes with its text
        // unchanged.
        if (r == kDecimalValid)
            box->setText(out);
        return r != kDecimalInvalid;
    }
    if (box == txtRabatt || box == txtKMStand)
        return CheckIntegerRange(text, 0, 99999999);
    // Reached by the remaining boxes, which hold free text. The result is the reason for a
    // refusal, and an empty one accepts the entry.
    const QString refused = RefusedCriterionText(text);
    if (refused.isEmpty())
        return true;
    Prompt::message(refused, Prompt::Icon::Warning);
    return false;
}

bool frmRSelect::checkEntries()
{
    // Addresses come before fuellings, and the loop stops at the first refusal, so the user gets
    // one message and is taken to that box. mid(1) leaves out the hidden templates.
    QList<QLineEdit*> boxes = addressBoxes_;
    boxes << txtEmail << txtPFeld.mid(1) << txtSorte << txtMenge << txtPreis << txtPreisL << txtRabatt << txtFahrzeug
          << txtTFeld.mid(1);
    // a KM-Stand the card-terminal mode does not use is not checked
    if (!atm_)
        boxes << txtKMStand;
    for (QLineEdit* box : boxes) {
        if (!CheckEntry(box)) {
            focusEntry(box);
            return false;
        }
    }
    // The two lists are no line edits and need their own pass. The first test returns its message
    // for display here; the second runs only when the first finds nothing.
    for (QComboBox* list : {lstStation, lstStatus}) {
        const QString refused = RefusedCriterionText(list->currentText());
        if (!refused.isEmpty())
            Prompt::message(refused, Prompt::Icon::Warning);
        if (!refused.isEmpty() || !CheckSelectionText(list->currentText())) {
            SelectTab(4);
            list->setFocus();
            return false;
        }
    }
    return true;
}

void frmRSelect::focusEntry(QLineEdit* box)
{
    // The parent panel tells which tab a box belongs to, and this holds for the generated boxes
    // too. The tab is changed first, because a box on a hidden page cannot take the input.
    SelectTab(box->parentWidget() == pnlASelect ? 2 : 4);
    ReturnFocusToField(box);
}

// ---- Handlers --------------------------------------------------------------------------

void frmRSelect::SelectTab(int n)
{
    n = std::clamp(n, 1, 4);
    ActiveTab = n;
    // Setting the index signals a change, which calls SelectTab again with the same number. The
    // comparison ends that second call's part in it, so the nesting stops there.
    if (TabStrip1->currentIndex() != n - 1)
        TabStrip1->setCurrentIndex(n - 1);
    panels_->setCurrentIndex(n - 1);
}

// One character for each box after the template, in list order: the form that makeFieldBoxes reads
// back.
QString frmRSelect::fieldSettings(const QList<QCheckBox*>& boxes) const
{
    QString s;
    for (int k = 1; k < boxes.size(); ++k)
        s += boxes.at(k)->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

void frmRSelect::btnQuit_Click()
{
    // the entries are kept even when they cannot be used yet; while they are checked here, a
    // box that loses the focus to a tab shown for another one is not checked a second time
    weiterRunning_ = true;
    const bool checked = checkEntries();
    weiterRunning_ = false;
    SaveFieldValues();
    if (!checked)
        return;
    // -1 tells the caller that both SQL texts are ready. After a failure it is 0 and the dialog
    // stays open.
    Continue = SelectionErzeugen() ? -1 : 0;
    if (!Continue)
        return;
    {
        // Unlike the entries, the field choices are stored only once the selection has worked. The
        // block ends the life of ini before the dialog closes.
        IniWrites ini;
        ini.write(kQuorvel, QStringLiteral("RPFieldSettings"), fieldSettings(chkPFeld));
        ini.write(kQuorvel, QStringLiteral("RTFieldSettings"), fieldSettings(chkTFeld));
    }
    accept();
}

// Neither the entries nor the field choices are saved here, and both texts are emptied so that the
// caller cannot go on with an earlier selection.
void frmRSelect::btnAbbrechen_Click()
{
    psql.clear();
    tsql.clear();
    reject();
}

void frmRSelect::btnClear_Click()
{
    // Clears just the tab in view; on the two tabs with field boxes the button does nothing.
    if (ActiveTab == 2) {
        SetAddressEntries(AddressCriteria{});
        for (int k = 1; k < txtPFeld.size(); ++k)
            txtPFeld.at(k)->clear();
    } else if (ActiveTab == 4) {
        clearList(lstStation);
        clearList(lstStatus);
        // The operators go back to the default of ComparedEntry and the card payment to that of
        // FuellingCriteria. The extra boxes need the loop below, since a fresh record has no
        // extras for them.
        SetFuellingEntries(FuellingCriteria{});
        for (int k = 1; k < txtTFeld.size(); ++k)
            txtTFeld.at(k)->clear();
    }
}

void frmRSelect::btnKillStation_Click()
{
    clearList(lstStation);
    clearList(lstStatus);
}

// Checks a box as the user leaves it and brings him back when the entry is refused. The vehicle
// text is trimmed on each leaving, even when no check follows.
void frmRSelect::EntryLeft(QLineEdit* box, const QFocusEvent* event)
{
    if (box == txtFahrzeug)
        box->setText(TrimBlanks(box->text()));
    // CheckEntry stands last because it can show messages and rewrite the box. It must not run
    // while the dialog closes, while btnQuit_Click is already checking, or when the focus goes to
    // another window.
    if (!Closed() && !weiterRunning_ && FieldLeftWithinWindow(event, this) && !CheckEntry(box))
        focusEntry(box);
}
