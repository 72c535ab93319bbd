// The vehicle editor's selection mode and the address of a vehicle.
#include "vehicles/frmFEdit.h"

#include "platform/JetDatabase.h"
#include "platform/Prompt.h"
#include "shell/ListWindow.h"
#include "shell/list_model.h"
#include "shell/row_handover.h"
#include "shell/shell_state.h"
#include "staff/frmPersonal.h"
#include "staff/staff_state.h"
#include "vehicles/frmFuhrpark.h"
#include "vehicles/vehicle_fields.h"
#include "vehicles/vehicle_selection.h"
#include "vehicles/vehicles_state.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {
// room for the first 64 user columns; the ones after them are not kept
constexpr StationRowEditor::KeptSlots kKept{kFFieldLockSlot, kFFieldFirstGroupSlot, kFFieldUserSlotBase,
                                            kFFieldMaxUserColumns};
} // namespace

// ---- selection ------------------------------------------------------------------------------

QList<QLineEdit*> frmFEdit::SlotBoxes() const
{
    // slot 2 is the lock's state
    return {txtKennzeichen, txtCode,     nullptr,   txtKostenNr, txtRabatt,     txtKMStand,    txtULimit,
            txtOLimit,      txtMenge,    txtVerbrauch, txtToleranz, txtTermin1, txtTermin2,    txtGrund1,
            txtGrund2,      txtIntervall1, txtIntervall2, txtGrund3, txtGrund4,   txtNotiz};
}

// Copies every box into a VehicleCriteria and turns that into the statement in
// Vehicles::FuhrparkListSql, which frmFuhrpark::BuildSQL later joins with the sort order. The work
// is handed to RunSelection as a callback whose result tells whether the criteria produced at
// least one condition.
int frmFEdit::SelectionErzeugen()
{
    return RunSelection([this] {
        VehicleCriteria c;
        c.kennzeichen = txtKennzeichen->text();
        c.rabatt = txtRabatt->text();
        c.code = txtCode->text();
        c.kostenNr = txtKostenNr->text();
        c.kmStand = txtKMStand->text();
        c.uLimit = txtULimit->text();
        c.oLimit = txtOLimit->text();
        c.maxMenge = txtMenge->text();
        c.verbrauch = txtVerbrauch->text();
        c.toleranz = txtToleranz->text();
        c.grund1 = txtGrund1->text();
        c.grund2 = txtGrund2->text();
        c.grund3 = txtGrund3->text();
        c.grund4 = txtGrund4->text();
        c.notiz = txtNotiz->text();
        // A box's "slot" property is its index into Shell::RowFieldNames, so the text is paired
        // with the column's name and not with the box's position in txtFeld.
        for (QLineEdit* b : txtFeld)
            c.userColumns.emplace_back(Shell::RowFieldNames.value(b->property("slot").toInt()), b->text());
        c.locked = chkSperre->isChecked();
        // the box is hidden in the standard mode, where a restored state must not select
        c.cardPayment = atm_ && chkBKBezahlung->isChecked();
        // Of the three km options two are passed on; with "KM-Stand" selected both flags stay
        // false.
        c.notAsked = optKM[1]->isChecked();
        c.takeOver = optKM[2]->isChecked();
        c.groups = GroupBits();
        c.slotBits = SlotBits();
        c.hours = optKMH[1]->isChecked();
        c.termin1 = txtTermin1->text();
        c.termin2 = txtTermin2->text();
        c.intervall1 = txtIntervall1->text();
        c.intervall2 = txtIntervall2->text();
        // The statement is written even when there is no condition, so an empty selection replaces
        // the one made before.
        const bool filtered = !VehicleSelectionConditions(c).isEmpty();
        Vehicles::FuhrparkListSql = VehicleSelectionSql(c);
        return filtered;
    });
}

void frmFEdit::SaveFieldValues()
{
    QStringList& store = Vehicles::FFieldValues;
    // KeepSelection has to come first: the lines below write by index, and a QStringList does not
    // grow through operator[].
    KeepSelection(store, SlotBoxes(), kKept);
    // The option is stored one-based: index 0 becomes "1" and index 2 becomes "3". LoadFieldValues
    // takes the one off again.
    store[kFFieldKmOptionSlot] = QString::number(KmOptionIndex() + 1);
    store[kFFieldCounterSlot] = optKMH[1]->isChecked() ? QStringLiteral("2") : QStringLiteral("1");
    for (int k = 0; k < 4; ++k)
        store[kFFieldFirstGradeSlot + k] = CheckedSlot(chkSorte[size_t(k)]);
    store[kFFieldCardPaymentSlot] = CheckedSlot(chkBKBezahlung);
}

// Reads the slots that SaveFieldValues fills. They are read with value(), which yields an empty
// string for a slot past the end, so a store that is still empty or too short does no harm.
void frmFEdit::LoadFieldValues()
{
    const QStringList& store = Vehicles::FFieldValues;
    RestoreSelectionTexts(store, SlotBoxes(), kKept);
    // a slot that holds no number (another selection's text) leaves its control as it is
    auto tick = [&store](QCheckBox* box, int slot) {
        // A negative result means the slot has no usable choice; 0 unchecks the box and a larger
        // number checks it.
        const int state = ChoiceSlotValue(store.value(slot));
        if (state >= 0)
            box->setChecked(state != 0);
    };
    tick(chkSperre, kFFieldLockSlot);
    for (int k = 0; k < 4; ++k)
        tick(chkSorte[size_t(k)], kFFieldFirstGradeSlot + k);
    tick(chkBKBezahlung, kFFieldCardPaymentSlot);
    const int km = ChoiceSlotValue(store.value(kFFieldKmOptionSlot));
    // The range test guards the array index: a stored 3 selects optKM[2], while 0 or 4 would point
    // outside the array and leaves the option as it is.
    if (km >= 1 && km <= 3)
        optKM[size_t(km - 1)]->setChecked(true);
    const int counter = ChoiceSlotValue(store.value(kFFieldCounterSlot));
    if (counter == 1 || counter == 2)
        optKMH[size_t(counter - 1)]->setChecked(true);
    // Unlike the boxes set through tick, a group box is only ever checked here; a slot other than
    // "1" leaves it unchanged.
    for (int k = 0; k < 8; ++k)
        if (store.value(kFFieldFirstGroupSlot + k) == QLatin1String("1"))
            chkGruppe[size_t(k)]->setChecked(true);
}

// ---- address --------------------------------------------------------------------------------

void frmFEdit::LoadAddressAssignments()
{
    // Emptied first so that a second load does not double the mappings. Value stays empty until
    // btnAdresse_Click fills it.
    AddressAssignments.clear();
    try {
        jet::Recordset rs = Shell::MainDatabase.OpenRecordset(QStringLiteral("SELECT * FROM AdressZuordnung"));
        for (; !rs.IsEOF(); rs.MoveNext()) {
            const QVariant personal = rs.value(QStringLiteral("FeldPersonal"));
            const QVariant fuhrpark = rs.value(QStringLiteral("FeldFuhrpark"));
            // A null in either column ends the whole load through the handler below. If the second
            // of three rows has one, the first mapping remains and the third is not read.
            if (personal.isNull() || fuhrpark.isNull())
                throw jet::Error(94, QStringLiteral("Unzulässige Verwendung von Null"));
            AddressAssignments.push_back({personal.toString(), fuhrpark.toString(), QString()});
        }
    } catch (const std::exception& e) {
        Prompt::message(QStringLiteral("Fehler beim Laden der Adresszuordnung. Code: ") + ErrorDescription(e),
                        Prompt::Icon::Warning);
    }
}

// Relies on lblFeld and txtFeld running in parallel: the label at position k names the column of
// the box at k. The comparison is case-sensitive and the first match wins.
QLineEdit* frmFEdit::UserBox(const QString& field) const
{
    for (int k = 0; k < lblFeld.size(); ++k)
        if (lblFeld[k]->text() == field)
            return txtFeld.value(k);
    return nullptr;
}

// Changes only the editor's own state: label, PendingPersonNr, mapped values and user boxes.
// Nothing is written to the database here.
void frmFEdit::btnAdresse_Click()
{
    try {
        // the person of the list's current vehicle is highlighted at the start
        std::optional<qint32> highlight;
        if (list().datDaten->hasRecordset() && list().datDaten->recordCount() > 0) {
            const QVariant person = list().datDaten->recordset().value(QStringLiteral("#PPtr"));
            if (!person.isNull())
                highlight = person.toInt();
        }
        {
            // The inner block destroys the staff window before its pick is read from the staff
            // state.
            frmPersonal staff;
            staff.ShowAsChooser({QStringLiteral("frmFEdit"), true, ListWindow::PickToolbar::Compact, highlight});
        }
        const qint32 picked = Staff::PickedPersonalNr;
        // A negative number means that nobody was chosen; an address picked or removed earlier in
        // this editor stays as it was.
        if (picked < 0)
            return;
        jet::Recordset person = Shell::MainDatabase.OpenRecordset(QStringLiteral("SELECT * FROM Personal WHERE Nr = ?"), {picked});
        if (person.IsEOF()) {
            Prompt::message(QStringLiteral("Die Daten zum gewählten Adresseintrag können nicht geladen werden"),
                            Prompt::Icon::Warning);
            return;
        }
        // every mapped value first: a mapping that names no field of Personal changes
        // nothing, so the label never shows a person the save would not store
        std::vector<QString> values;
        // The first of two passes only reads. If the second of three mappings names an unknown
        // field, the throw comes before the label, PendingPersonNr or a box has been touched.
        for (const AddressAssignment& a : AddressAssignments) {
            if (person.fieldIndex(a.FeldPersonal) < 0)
                throw jet::Error::fromNumber(jet::kItemNotFound, a.FeldPersonal);
            values.push_back(StandardText(person.value(a.FeldPersonal)));
        }
        lblPersonalLabel->setText(PersonLabel(person.value(QStringLiteral("Nr")), person.value(QStringLiteral("Vorname")),
                                              person.value(QStringLiteral("Name"))));
        PendingPersonNr = picked;
        // Both passes walk AddressAssignments in the same order, so values[i] belongs to mapping
        // i. Value is kept even when UserBox finds no box for the column.
        for (size_t i = 0; i < AddressAssignments.size(); ++i) {
            AddressAssignments[i].Value = values[i];
            if (QLineEdit* box = UserBox(AddressAssignments[i].FeldFuhrpark))
                box->setText(values[i]);
        }
    } catch (const std::exception& e) {
        Prompt::message(QStringLiteral("Fehler beim Bearbeiten eines Adresseintrags. Code: ") + ErrorDescription(e),
                        Prompt::Icon::Warning);
    }
}

// Uses -2 because -1 already means that the address is unchanged. The mapped user boxes are
// emptied along with the label, whatever text they held.
void frmFEdit::btnKillAddress_Click()
{
    PendingPersonNr = -2;
    lblPersonalLabel->clear();
    for (AddressAssignment& a : AddressAssignments) {
        a.Value.clear();
        if (QLineEdit* box = UserBox(a.FeldFuhrpark))
            box->clear();
    }
}
