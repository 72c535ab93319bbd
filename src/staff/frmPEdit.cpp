/*
 * Builds the entry boxes for one row of table Personal and carries their contents three ways: into
 * the record RowStore writes, into the line StationsUpdate sends, and into the criteria from which
 * SelectionErzeugen makes the list's SQL. The fixed fields travel by name: TextFields and
 * DateFields give the names, and boxOf finds the box to each. User columns are unknown to boxOf;
 * their boxes carry a "slot" property that indexes Staff::PersonalRowFieldNames. SaveFieldValues
 * and LoadFieldValues go by position instead, in the order of slotBoxes. Both the row being edited
 * and the stored criteria live in the shared Staff state, not in the window.
 */
#include "staff/frmPEdit.h"

#include "shell/label_progress.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"
#include "staff/frmPersonal.h"
#include "staff/staff_save.h"
#include "staff/staff_selection.h"
#include "staff/staff_state.h"
#include "staff/staff_stations.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The text fields in the order they are written.
const QStringList& TextFields()
{
    // Each name needs its entry in boxOf: entryFromBoxes and SelectionErzeugen use the pointer it
    // returns without a check.
    static const QStringList fields = {
        QStringLiteral("Anrede"),   QStringLiteral("Vorname"),  QStringLiteral("Name"),     QStringLiteral("Strasse"),
        QStringLiteral("PLZ"),      QStringLiteral("Ort"),      QStringLiteral("Code"),     QStringLiteral("KundenNr"),
        QStringLiteral("Telefon1"), QStringLiteral("Telefon2"), QStringLiteral("Email"),    QStringLiteral("Grund1"),
        QStringLiteral("Grund2"),   QStringLiteral("Notiz")};
    return fields;
}

const QStringList& DateFields()
{
    // Kept apart from the texts because entryFromBoxes puts them into e.dates, and because
    // SetTextFields treats one stored value of theirs as no date.
    static const QStringList fields = {QStringLiteral("GebDatum"), QStringLiteral("Termin1"), QStringLiteral("Termin2")};
    return fields;
}

// Highest code the check in buildWindow lets pass; it is far below 2^53, so its conversion to
// double there is exact.
constexpr qint64 kHighestCode = 1999999999;

} // namespace

frmPEdit::frmPEdit(frmPersonal& list, QWidget* parent) : StationRowEditor(list, QStringLiteral("Personal"), parent)
{
    setObjectName(QStringLiteral("frmPEdit"));
    buildWindow();
    // Comes after buildWindow because it works on the controls the window has by then.
    ApplyGlobalFont(this);
}

void frmPEdit::buildWindow()
{
    auto* outer = new QVBoxLayout(this);

    AddRecordTop(outer, QStringLiteral("Änderungen"), 3300, QStringLiteral("Eingaben löschen"));

    auto* grid = new QGridLayout;
    outer->addLayout(grid);
    constexpr int stride = 2;
    AddGridBoxes(grid, stride,
                 {{&txtAnrede, "txtAnrede", QStringLiteral("Anrede"), 30, 0, 0},
                  {&txtVorname, "txtVorname", QStringLiteral("Vorname"), 30, 0, 1},
                  {&txtName, "txtName", QStringLiteral("Name"), 30, 1, 0},
                  {&txtGebDatum, "txtGebDatum", QStringLiteral("GebDatum"), 12, 1, 1},
                  {&txtStrasse, "txtStrasse", QStringLiteral("Strasse"), 30, 2, 0}});
    // The street uses only the first half of row 2, so the lock takes the free place in grid
    // column 3.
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
                  // the address and the note have their rows to themselves
                  {&txtEmail, "txtEmail", QStringLiteral("Email"), 128, 6, 0, 3}});
    // The deadlines start in row 7 and have to be done by row 8, as the note is put into row 9 and
    // the groups into row 10. A row inserted further up means raising all these numbers.
    AddDeadlineBoxes(grid, stride, 7, txtTermin1, txtGrund1, txtTermin2, txtGrund2);
    txtNotiz = AddGridBox(grid, stride, {nullptr, "txtNotiz", QStringLiteral("Notiz"), 128, 9, 0, 3});
    pnlGruppe = AddGroupRow(grid, 10, 3, chkGruppe);
    outer->addWidget(userFieldHost());

    // The boxes have to exist by now: WatchField gets the pointers themselves, and they are null
    // until the grid calls above have filled them.
    for (QLineEdit* text : {txtAnrede, txtVorname, txtName, txtStrasse, txtPLZ, txtOrt, txtKundenNr, txtTelefon1,
                            txtTelefon2, txtEmail, txtGrund1, txtGrund2})
        WatchField(text);
    for (QLineEdit* date : {txtGebDatum, txtTermin1, txtTermin2})
        WatchField(date, &DateBoxCheck);
    WatchField(txtCode, WholeNumberCheck(0, double(kHighestCode)));
    // the note keeps its blanks
    WatchField(txtNotiz, {}, false);

    connect(btnClear, &QPushButton::clicked, this, &frmPEdit::btnClear_Click);
}

QLineEdit* frmPEdit::boxOf(const QString& field) const
{
    // Holds pointers to members, not to boxes, so that one static table serves every editor; the
    // lookup applies the pointer to this window.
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
    // A user column, "Sperre" or "Gruppe" ends up here as nullptr; SetTextFields relies on that to
    // tell them from the fixed boxes.
    return it == boxes.constEnd() ? nullptr : this->*(it.value());
}

void frmPEdit::ApplyModeVisibility()
{
    // Mode has to be set before this runs, as it picks the branch below; the selection ("S") takes
    // neither. The force box is kept from view in the operation mode ATM, where no station holds a
    // row that could be forced.
    ShowHeaderForMode();
    // a new person belongs to every group unless the user clears boxes
    if (Mode == QLatin1String("N"))
        SetGroups(true);
    else if (Mode == QLatin1String("E"))
        chkForce->setVisible(!Shell::IsAtm());
}

void frmPEdit::SetTextFields()
{
    // The function answers whether the field was dealt with here. A name without a box gives
    // false, which leaves the field to FillFromRow.
    FillFromRow(Staff::PersonalRowFieldNames, Staff::PersonalRowFieldValues, [this](const QString& name, QString& value) {
        QLineEdit* box = boxOf(name);
        if (!box)
            return false;
        // the birthday, as the deadlines, is none when it is stored as "00:00:00"
        if (!DateFields().contains(name) || value != QLatin1String("00:00:00"))
            box->setText(value);
        // Also reached for a date that was skipped: the field counts as dealt with although its
        // box was not written.
        return true;
    });
}

bool frmPEdit::CheckChanges()
{
    // The dates bring the same DateBoxCheck that buildWindow gave them, so a change of the check
    // belongs in both places.
    return CheckWholeEntry({{txtAnrede},
                            {txtVorname},
                            {txtName},
                            {txtGebDatum, &DateBoxCheck},
                            {txtStrasse},
                            {txtPLZ},
                            {txtOrt},
                            {txtCode},
                            {txtKundenNr},
                            {txtTelefon1},
                            {txtTelefon2},
                            {txtEmail},
                            {txtTermin1, &DateBoxCheck},
                            {txtTermin2, &DateBoxCheck},
                            {txtGrund1},
                            {txtGrund2}},
                           EntryColour::CheckedOncePassed, {txtName, txtCode});
}

QList<QLineEdit*> frmPEdit::slotBoxes() const
{
    // The position in this list is the place of the text in Staff::PFieldValues: txtAnrede is 0,
    // txtNotiz 16. Saving and loading share it, so a changed order would bring stored criteria
    // back into the wrong boxes. The deadlines stand before both reasons here, unlike on the
    // screen.
    return {txtAnrede, txtVorname, txtName,     txtGebDatum, txtStrasse, txtPLZ,     txtOrt,
            txtCode,   txtKundenNr, txtTelefon1, txtTelefon2, txtEmail,   txtTermin1, txtTermin2,
            txtGrund1, txtGrund2,  txtNotiz};
}

int frmPEdit::SelectionErzeugen()
{
    return RunSelection([this] {
        StaffCriteria c;
        for (const QString& field : TextFields())
            c.texts.emplace_back(field, boxOf(field)->text());
        // The slot is the column's index in the row's field names, so those names must still be
        // the ones the boxes were made for.
        for (QLineEdit* b : txtFeld)
            c.userColumns.emplace_back(Staff::PersonalRowFieldNames.value(b->property("slot").toInt()), b->text());
        c.locked = chkSperre->isChecked();
        c.groups = GroupBits();
        c.gebDatum = txtGebDatum->text();
        c.termin1 = txtTermin1->text();
        c.termin2 = txtTermin2->text();
        const bool conditions = !StaffSelectionConditions(c).isEmpty();
        // frmPersonal::BuildSQL reads this string at the next load. It is replaced even when no
        // condition was entered; the returned flag only reports whether there was one.
        Staff::PersonalListSql = StaffSelectionSql(c);
        return conditions;
    });
}

namespace {
// there is room for the first 73 user columns; the ones after them are not kept
constexpr StationRowEditor::KeptSlots kKept{kPFieldLockSlot, kPFieldFirstGroupSlot, kPFieldUserSlotBase,
                                            kPFieldMaxUserColumns};
} // namespace

void frmPEdit::SaveFieldValues()
{
    KeepSelection(Staff::PFieldValues, slotBoxes(), kKept);
}

void frmPEdit::LoadFieldValues()
{
    const QStringList& store = Staff::PFieldValues;
    RestoreSelectionTexts(store, slotBoxes(), kKept);
    auto tick = [](QCheckBox* box, const QString& slot) {
        // 1 ticks the box, another value from 0 up clears it, and a negative one leaves it as it
        // stands.
        const int state = CheckSlotState(slot);
        if (state >= 0)
            box->setChecked(state == 1);
    };
    tick(chkSperre, store.value(kPFieldLockSlot));
    // Group k + 1 has its state at kPFieldFirstGroupSlot + k. value() gives an empty text past the
    // end, so a short store is not read out of range.
    for (int k = 0; k < int(chkGruppe.size()); ++k)
        tick(chkGruppe[k], store.value(kPFieldFirstGroupSlot + k));
}

StaffEntry frmPEdit::entryFromBoxes() const
{
    StaffEntry e;
    for (const QString& field : TextFields())
        e.texts.emplace_back(field, boxOf(field)->text());
    // User columns are appended to the same list as the fixed texts, under their column names.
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

bool frmPEdit::StationsUpdate(const QString& mode)
{
    const qint32 nr = CurrentNr();
    // the caller has said why such a person is not sent
    if (nr < 0 || nr > kHighestStationStaffNr)
        return false;
    // An empty code box goes out as 0, since toLongLong gives 0 for a text that is no number.
    const QString line =
        StaffRecordLine(nr, txtCode->text().toLongLong(), GroupBits(), chkSperre->isChecked(), txtName->text());
    LabelLinkProgress status(lblMessage);
    return StoreStaffAtStations(line, mode, &status);
}

bool frmPEdit::BerechneDifferenz()
{
    // Hands over just what the station record holds (name, code, lock, groups) and the force box;
    // a new address or telephone number is not passed on for the comparison.
    return StaffChangeConcernsStations(Staff::PersonalRowFieldNames, Staff::PersonalRowFieldValues,
                                       {txtName->text(), txtCode->text(), chkSperre->isChecked(), GroupBits(),
                                        chkForce->isChecked()});
}

std::function<void(jet::Recordset&)> frmPEdit::RowStore(bool change) const
{
    // The boxes are read now and the entry is copied into the returned function, so that it no
    // longer depends on the window and later typing does not change what is written.
    const StaffEntry entry = entryFromBoxes();
    return [entry, change](jet::Recordset& rs) { change ? StoreStaffChange(rs, entry) : StoreNewStaff(rs, entry); };
}

// the stations keep no staff in the operation mode ATM
bool frmPEdit::StationsKeepRows() const { return !Shell::IsAtm(); }

bool frmPEdit::NrSendable(qint32 nr) const { return StaffNrSendable(nr); }

void frmPEdit::btnClear_Click()
{
    ClearEntry({txtAnrede, txtVorname, txtName, txtGebDatum, txtStrasse, txtPLZ, txtOrt, txtCode, txtKundenNr,
                txtTelefon1, txtTelefon2, txtEmail, txtTermin1, txtGrund1, txtTermin2, txtGrund2, txtNotiz});
}
