#include "staff/frmPEdit.h"

#include "platform/Prompt.h"
#include "shell/BusyCursor.h"
#include "shell/ListWindow.h"
#include "shell/conversions.h"
#include "shell/input_checks.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"
#include "staff/frmPersonal.h"
#include "shell/label_progress.h"
#include "staff/staff_save.h"
#include "staff/staff_selection.h"
#include "staff/staff_state.h"
#include "staff/staff_stations.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

bool AtmMode() { return Shell::IsAtm(); }

// The text fields in the order they are written.
const QStringList& TextFields()
{
    static const QStringList fields = {
        QStringLiteral("Anrede"),   QStringLiteral("Vorname"),  QStringLiteral("Name"),     QStringLiteral("Strasse"),
        QStringLiteral("PLZ"),      QStringLiteral("Ort"),      QStringLiteral("Code"),     QStringLiteral("KundenNr"),
        QStringLiteral("Telefon1"), QStringLiteral("Telefon2"), QStringLiteral("Email"),    QStringLiteral("Grund1"),
        QStringLiteral("Grund2"),   QStringLiteral("Notiz")};
    return fields;
}

const QStringList& DateFields()
{
    static const QStringList fields = {QStringLiteral("GebDatum"), QStringLiteral("Termin1"), QStringLiteral("Termin2")};
    return fields;
}

constexpr qint64 kHighestCode = 1999999999;

} // namespace

frmPEdit::frmPEdit(frmPersonal& list, QWidget* parent) : EditDialog(parent), list_(list)
{
    setObjectName(QStringLiteral("frmPEdit"));
    buildWindow();
    ApplyGlobalFont(this);
}

void frmPEdit::buildWindow()
{
    auto* outer = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    const ButtonRow buttons = AddButtonRow(top, "btnQuit", QStringLiteral("Änderungen"), 3300);
    btnQuit = buttons.confirm;
    btnAbbrechen = buttons.cancel;
    btnHelp = buttons.help;
    const RecordHeader header = AddRecordHeader(outer, top, QStringLiteral("Eingaben löschen"));
    btnClear = header.clear;
    lblNrLabel = header.nrLabel;
    lblNr = header.nr;
    lblMessage = header.message;
    chkForce = header.force;

    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    constexpr int stride = 2;
    AddGridBoxes(grid, stride,
                 {{&txtAnrede, "txtAnrede", QStringLiteral("Anrede"), 30, 0, 0},
                  {&txtVorname, "txtVorname", QStringLiteral("Vorname"), 30, 0, 1},
                  {&txtName, "txtName", QStringLiteral("Name"), 30, 1, 0},
                  {&txtGebDatum, "txtGebDatum", QStringLiteral("GebDatum"), 12, 1, 1},
                  {&txtStrasse, "txtStrasse", QStringLiteral("Strasse"), 30, 2, 0}});
    chkSperre = new QCheckBox(QStringLiteral("Sperre"), this);
    chkSperre->setObjectName(QStringLiteral("chkSperre"));
    grid->addWidget(chkSperre, 2, 3);
    AddGridBoxes(grid, stride,
                 {{&txtPLZ, "txtPLZ", QStringLiteral("PLZ"), 0, 3, 0},
                  {&txtOrt, "txtOrt", QStringLiteral("Ort"), 30, 3, 1},
                  {&txtCode, "txtCode", QStringLiteral("Code"), 16, 4, 0},
                  {&txtKundenNr, "txtKundenNr", QStringLiteral("KundenNr"), 100, 4, 1},
                  {&txtTelefon1, "txtTelefon1", QStringLiteral("Telefon 1"), 30, 5, 0},
                  {&txtTelefon2, "txtTelefon2", QStringLiteral("Telefon 2"), 30, 5, 1},
                  {&txtEmail, "txtEmail", QStringLiteral("Email"), 128, 6, 0}});
    AddDeadlineBoxes(grid, stride, 7, txtTermin1, txtGrund1, txtTermin2, txtGrund2);
    txtNotiz = AddGridBox(grid, stride, {nullptr, "txtNotiz", QStringLiteral("Notiz"), 128, 9, 0});
    grid->addWidget(txtNotiz, 9, 1, 1, 3);
    pnlGruppe = AddGroupRow(grid, 10, 3, chkGruppe);
    outer->addWidget(userFieldHost());

    for (QLineEdit* text : {txtAnrede, txtVorname, txtName, txtStrasse, txtPLZ, txtOrt, txtKundenNr, txtTelefon1,
                            txtTelefon2, txtEmail, txtGrund1, txtGrund2})
        WatchField(text);
    for (QLineEdit* date : {txtGebDatum, txtTermin1, txtTermin2})
        WatchField(date, [this](QLineEdit* b) { return checkDate(b); });
    WatchField(txtCode, [](QLineEdit* b) {
        if (b->text().isEmpty())
            return true;
        if (!CheckIntegerRange(b->text(), 0, double(kHighestCode)))
            return false;
        b->setText(QString::number(b->text().toLongLong()));
        return true;
    });
    // the note keeps its blanks
    WatchField(txtNotiz, {}, false);

    connect(btnClear, &QPushButton::clicked, this, &frmPEdit::btnClear_Click);
}

QLineEdit* frmPEdit::boxOf(const QString& field) const
{
    static const QHash<QString, QLineEdit* frmPEdit::*> boxes = {
        {QStringLiteral("Anrede"), &frmPEdit::txtAnrede},     {QStringLiteral("Vorname"), &frmPEdit::txtVorname},
        {QStringLiteral("Name"), &frmPEdit::txtName},         {QStringLiteral("Strasse"), &frmPEdit::txtStrasse},
        {QStringLiteral("PLZ"), &frmPEdit::txtPLZ},           {QStringLiteral("Ort"), &frmPEdit::txtOrt},
        {QStringLiteral("Code"), &frmPEdit::txtCode},         {QStringLiteral("KundenNr"), &frmPEdit::txtKundenNr},
        {QStringLiteral("Telefon1"), &frmPEdit::txtTelefon1}, {QStringLiteral("Telefon2"), &frmPEdit::txtTelefon2},
        {QStringLiteral("Email"), &frmPEdit::txtEmail},       {QStringLiteral("Grund1"), &frmPEdit::txtGrund1},
        {QStringLiteral("Grund2"), &frmPEdit::txtGrund2},     {QStringLiteral("Notiz"), &frmPEdit::txtNotiz},
        {QStringLiteral("GebDatum"), &frmPEdit::txtGebDatum}, {QStringLiteral("Termin1"), &frmPEdit::txtTermin1},
        {QStringLiteral("Termin2"), &frmPEdit::txtTermin2},
    };
    const auto it = boxes.constFind(field);
    return it == boxes.constEnd() ? nullptr : this->*(it.value());
}

bool frmPEdit::checkDate(QLineEdit* box)
{
    if (box->text().isEmpty())
        return true;
    QString text = box->text();
    const QString checked = CheckDateInput(text);
    if (checked.isEmpty())
        return false;
    box->setText(checked);
    return true;
}

void frmPEdit::ApplyModeVisibility()
{
    if (Mode == QLatin1String("N")) {
        lblNrLabel->hide();
        lblNr->hide();
        chkForce->hide();
        // a new person belongs to every group unless the user clears boxes
        for (QCheckBox* c : chkGruppe)
            c->setChecked(true);
    } else if (Mode == QLatin1String("E")) {
        chkForce->setVisible(!AtmMode());
    } else if (Mode == QLatin1String("S")) {
        chkForce->hide();
        lblNrLabel->hide();
        btnClear->show();
    }
}

void frmPEdit::SetTextFields()
{
    QStringList& names = Staff::PersonalRowFieldNames;
    QStringList& values = Staff::PersonalRowFieldValues;
    while (values.size() < names.size())
        values << QString();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names.at(i);
        const QString value = values.at(i);
        if (name.isEmpty())
            continue;
        if (name == QLatin1String("Nr")) {
            lblNr->setText(value);
        } else if (DateFields().contains(name)) {
            if (value != QLatin1String("00:00:00"))
                boxOf(name)->setText(value);
        } else if (QLineEdit* box = boxOf(name)) {
            box->setText(value);
        } else if (name == QLatin1String("Sperre")) {
            if (value == QLatin1String("-1"))
                chkSperre->setChecked(true);
        } else if (name == QLatin1String("Gruppe")) {
            TickGroupBits(values[i], chkGruppe);
        } else {
            AddUserField(name, value, int(i));
        }
    }
    if (Mode == QLatin1String("S"))
        for (QCheckBox* c : chkGruppe)
            c->setChecked(false);
}

int frmPEdit::GroupBits() const
{
    return GroupBitsOf(chkGruppe);
}

bool frmPEdit::CheckChanges()
{
    const QColor base = QApplication::palette().color(QPalette::Base);
    auto trim = [](QLineEdit* b) { b->setText(TrimBlanks(b->text())); };
    auto date = [&](QLineEdit* b) {
        trim(b);
        if (!checkDate(b)) {
            ReturnFocusToField(b);
            return false;
        }
        SetBaseColour(b, base);
        return true;
    };
    for (QLineEdit* b : {txtAnrede, txtVorname, txtName})
        trim(b);
    if (!date(txtGebDatum))
        return false;
    for (QLineEdit* b : {txtStrasse, txtPLZ, txtOrt, txtCode, txtKundenNr, txtTelefon1, txtTelefon2, txtEmail})
        trim(b);
    if (!date(txtTermin1) || !date(txtTermin2))
        return false;
    trim(txtGrund1);
    trim(txtGrund2);
    ResetUserFields(base);
    if (Mode != QLatin1String("N") && Mode != QLatin1String("E"))
        return true;
    QLineEdit* missing = txtName->text().isEmpty() ? txtName : txtCode->text().isEmpty() ? txtCode : nullptr;
    if (!missing)
        return true;
    if (missing->isVisible() && missing->isEnabled())
        missing->setFocus();
    Prompt::message(QStringLiteral("Eintrag muss vorhanden sein"), Prompt::Icon::Warning);
    return false;
}

int frmPEdit::SaveEntry()
{
    if (Mode == QLatin1String("N"))
        return EintragErzeugen() ? -1 : 0;
    if (Mode == QLatin1String("E"))
        return EintragBearbeiten();
    if (Mode == QLatin1String("S")) {
        const int r = SelectionErzeugen();
        const int result = r == 1 ? 3 : r;
        if (result != 0)
            SaveFieldValues();
        return result;
    }
    return 0;
}

QList<QLineEdit*> frmPEdit::slotBoxes() const
{
    return {txtAnrede, txtVorname, txtName,     txtGebDatum, txtStrasse, txtPLZ,     txtOrt,
            txtCode,   txtKundenNr, txtTelefon1, txtTelefon2, txtEmail,   txtTermin1, txtTermin2,
            txtGrund1, txtGrund2,  txtNotiz};
}

int frmPEdit::SelectionErzeugen()
{
    BusyCursor busy;
    try {
        StaffCriteria c;
        for (const QString& field : TextFields())
            c.texts.emplace_back(field, boxOf(field)->text());
        for (QLineEdit* b : txtFeld)
            c.userColumns.emplace_back(Staff::PersonalRowFieldNames.value(b->property("slot").toInt()), b->text());
        c.locked = chkSperre->isChecked();
        c.groups = GroupBits();
        c.gebDatum = txtGebDatum->text();
        c.termin1 = txtTermin1->text();
        c.termin2 = txtTermin2->text();
        const bool conditions = !StaffSelectionConditions(c).isEmpty();
        Staff::PersonalListSql = StaffSelectionSql(c);
        busy.done();
        const short loaded = list_.LadeTabelle(0);
        if (!conditions)
            return 1;
        return loaded != 0 ? 2 : 0;
    } catch (const std::exception& e) {
        busy.done();
        Prompt::message(QStringLiteral("Fehler beim Erzeugen der Selektion, Code: ") + ErrorDescription(e),
                        Prompt::Icon::Warning);
        return 0;
    }
}

void frmPEdit::SaveFieldValues()
{
    QStringList& store = Staff::PFieldValues;
    const QList<QLineEdit*> boxes = slotBoxes();
    for (int i = 0; i < boxes.size(); ++i)
        store[i] = boxes[i]->text();
    store[kPFieldLockSlot] = chkSperre->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    for (int k = 0; k < int(chkGruppe.size()); ++k)
        store[kPFieldFirstGroupSlot + k] = chkGruppe[k]->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    // there is room for the first 73 user columns; the ones after them are not kept
    StoreUserFields(store, kPFieldUserSlotBase, kPFieldMaxUserColumns);
}

void frmPEdit::LoadFieldValues()
{
    const QStringList& store = Staff::PFieldValues;
    const QList<QLineEdit*> boxes = slotBoxes();
    for (int i = 0; i < boxes.size(); ++i)
        boxes[i]->setText(store.value(i));
    auto tick = [](QCheckBox* box, const QString& slot) {
        const int state = CheckSlotState(slot);
        if (state >= 0)
            box->setChecked(state == 1);
    };
    tick(chkSperre, store.value(kPFieldLockSlot));
    for (int k = 0; k < int(chkGruppe.size()); ++k)
        tick(chkGruppe[k], store.value(kPFieldFirstGroupSlot + k));
    LoadUserFields(store, kPFieldUserSlotBase, kPFieldMaxUserColumns);
}

void frmPEdit::BeforeShow()
{
    if (Mode == QLatin1String("S"))
        LoadFieldValues();
}

StaffEntry frmPEdit::entryFromBoxes() const
{
    StaffEntry e;
    for (const QString& field : TextFields())
        e.texts.emplace_back(field, boxOf(field)->text());
    for (QLineEdit* b : txtFeld) {
        const int slot = b->property("slot").toInt();
        e.texts.emplace_back(Staff::PersonalRowFieldNames.value(slot), b->text());
    }
    e.locked = chkSperre->isChecked();
    e.groups = GroupBits();
    for (const QString& field : DateFields())
        e.dates.emplace_back(field, boxOf(field)->text());
    return e;
}

void frmPEdit::endExchange()
{
    lblMessage->clear();
    lblMessage->hide();
}

bool frmPEdit::StationsUpdate(const QString& mode)
{
    const qint32 nr = list_.datDaten->recordset().value(QStringLiteral("Nr")).toInt();
    // the caller has said why such a person is not sent
    if (nr < 0 || nr > kHighestStationStaffNr)
        return false;
    const QString line =
        StaffRecordLine(nr, txtCode->text().toLongLong(), GroupBits(), chkSperre->isChecked(), txtName->text());
    LabelLinkProgress status(lblMessage);
    return StoreStaffAtStations(line, mode, &status);
}

bool frmPEdit::BerechneDifferenz()
{
    return StaffChangeConcernsStations(Staff::PersonalRowFieldNames, Staff::PersonalRowFieldValues,
                                       {txtName->text(), txtCode->text(), chkSperre->isChecked(), GroupBits(),
                                        chkForce->isChecked()});
}

EditDialog::StationRowSave frmPEdit::stationRowSave(bool change)
{
    StationRowSave save;
    save.list = &list_;
    save.table = QStringLiteral("Personal");
    const StaffEntry entry = entryFromBoxes();
    save.store = [entry, change](jet::Recordset& rs) { change ? StoreStaffChange(rs, entry) : StoreNewStaff(rs, entry); };
    // the stations keep no staff in the operation mode ATM; a Nr without an ID8 of its own
    // is refused before anything is sent
    const auto sendable = [this] { return StaffNrSendable(list_.datDaten->recordset().value(QStringLiteral("Nr")).toInt()); };
    save.concernsStations = [this, sendable, change] { return !AtmMode() && (!change || BerechneDifferenz()) && sendable(); };
    const QString mode = change ? QStringLiteral("E") : QStringLiteral("N");
    save.sendToStations = [this, mode] { return StationsUpdate(mode); };
    save.endExchange = [this] { endExchange(); };
    return save;
}

bool frmPEdit::EintragErzeugen() { return SaveNewStationRow(stationRowSave(false)); }

int frmPEdit::EintragBearbeiten() { return SaveChangedStationRow(stationRowSave(true)); }

void frmPEdit::btnClear_Click()
{
    for (QLineEdit* b : {txtAnrede, txtVorname, txtName, txtGebDatum, txtStrasse, txtPLZ, txtOrt, txtCode,
                         txtKundenNr, txtTelefon1, txtTelefon2, txtEmail, txtTermin1, txtGrund1, txtTermin2,
                         txtGrund2, txtNotiz})
        b->clear();
    for (QLineEdit* b : txtFeld)
        b->clear();
    chkSperre->setChecked(false);
    for (QCheckBox* c : chkGruppe)
        c->setChecked(false);
}
