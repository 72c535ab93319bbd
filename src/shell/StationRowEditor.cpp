/*
 * Carries the common flow for editing, creating and selecting rows that are also sent to stations,
 * with Mode deciding the path. The handed-over row is spread over the boxes by FillFromRow, and
 * CheckWholeEntry tests them before a save. SaveEntry then either runs the selection or goes
 * through rowSave, which bundles the derived editor's rules into callbacks for the save routines
 * of EditDialog. The selection path instead sets the list's query, reloads the list and keeps the
 * texts for the next time.
 */
#include "shell/StationRowEditor.h"

#include "platform/JetDatabase.h"
#include "platform/Prompt.h"
#include "shell/BusyCursor.h"
#include "shell/ListWindow.h"
#include "shell/conversions.h"
#include "shell/input_checks.h"
#include "shell/window_utils.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

StationRowEditor::StationRowEditor(ListWindow& list, const QString& table, QWidget* parent)
    : EditDialog(parent), list_(list), table_(table)
{
}

qint32 StationRowEditor::CurrentNr() const
{
    return list_.datDaten->recordset().value(QStringLiteral("Nr")).toInt();
}

// Fills the header pointers that ShowHeaderForMode, FillFromRow and endExchange use without a null
// check, so it has to run before them.
void StationRowEditor::AddRecordTop(QVBoxLayout* outer, const QString& kept, int helpContext, const QString& clearTip)
{
    auto* top = new QHBoxLayout;
    const ButtonRow buttons = AddButtonRow(top, "btnQuit", kept, helpContext);
    btnQuit = buttons.confirm;
    btnAbbrechen = buttons.cancel;
    btnHelp = buttons.help;
    const RecordHeader header = AddRecordHeader(outer, top, clearTip);
    btnClear = header.clear;
    lblNrLabel = header.nrLabel;
    lblNr = header.nr;
    lblMessage = header.message;
    chkForce = header.force;
}

// Mode "E" matches neither branch and keeps the header as AddRecordHeader made it.
void StationRowEditor::ShowHeaderForMode()
{
    if (Mode == QLatin1String("N")) {
        lblNrLabel->hide();
        lblNr->hide();
        chkForce->hide();
    } else if (Mode == QLatin1String("S")) {
        lblNrLabel->hide();
        chkForce->hide();
        btnClear->show();
    }
}

void StationRowEditor::SetGroups(bool ticked)
{
    for (QCheckBox* c : chkGruppe)
        c->setChecked(ticked);
}

int StationRowEditor::GroupBits() const
{
    return GroupBitsOf(chkGruppe);
}

void StationRowEditor::FillFromRow(QStringList& names, QStringList& values, const OwnField& own)
{
    // Names and values are paired by index, so a shorter value list is padded: 12 names with 9
    // values get three empty strings. Without this, values.at(i) would run past the end.
    while (values.size() < names.size())
        values << QString();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names.at(i);
        const QString value = values.at(i);
        if (name.isEmpty())
            continue;
        if (name == QLatin1String("Nr")) {
            lblNr->setText(value);
        } else if (name == QLatin1String("Termin1") || name == QLatin1String("Termin2")) {
            if (value != QLatin1String("00:00:00"))
                (name == QLatin1String("Termin1") ? txtTermin1 : txtTermin2)->setText(value);
        } else if (name == QLatin1String("Sperre")) {
            // Only the text "-1", the way Jet writes True, ticks the lock; other values leave the
            // box as it is.
            if (value == QLatin1String("-1"))
                chkSperre->setChecked(true);
        } else if (name == QLatin1String("Gruppe")) {
            // values[i] rather than the copy is passed here and to `own`, so a change made there
            // lands in the caller's list.
            TickGroupBits(values[i], chkGruppe);
        } else if (!own(name, values[i])) {
            AddUserField(name, value, int(i));
        }
    }
    // Has to follow the loop, because a Gruppe field in the row may just have ticked some boxes.
    if (Mode == QLatin1String("S"))
        SetGroups(false);
}

// Stops at the first refused box, so the boxes after it are neither trimmed nor checked and the
// user fields are not reset. The `required` test comes last and therefore sees the trimmed texts
// of the boxes listed in `boxes`. It is skipped for a selection, where empty boxes are allowed.
bool StationRowEditor::CheckWholeEntry(const QList<EntryBox>& boxes, EntryColour colour,
                                       const QList<QLineEdit*>& required)
{
    const QColor base = QApplication::palette().color(QPalette::Base);
    for (const EntryBox& e : boxes) {
        e.box->setText(TrimBlanks(e.box->text()));
        if (colour == EntryColour::EveryBoxFirst)
            SetBaseColour(e.box, base);
        if (!e.check)
            continue;
        if (!e.check(e.box)) {
            ReturnFocusToField(e.box);
            return false;
        }
        if (colour == EntryColour::CheckedOncePassed)
            SetBaseColour(e.box, base);
    }
    ResetUserFields(base);
    if (Mode != QLatin1String("N") && Mode != QLatin1String("E"))
        return true;
    for (QLineEdit* b : required) {
        if (!b->text().isEmpty())
            continue;
        // A hidden or disabled box cannot take the focus; the message still appears and the save
        // is still refused.
        if (b->isVisible() && b->isEnabled())
            b->setFocus();
        Prompt::message(QStringLiteral("Eintrag muss vorhanden sein"), Prompt::Icon::Warning);
        return false;
    }
    return true;
}

int StationRowEditor::SaveEntry()
{
    if (Mode == QLatin1String("S")) {
        const int r = SelectionErzeugen();
        // 1 becomes 3 because 1 already means "stored without the stations" for a change. 0 and 2
        // pass through, and with 0 the kept texts stay as they were.
        const int result = r == 1 ? 3 : r;
        if (result != 0)
            SaveFieldValues();
        return result;
    }
    return SaveNewOrChanged([this] { return EintragErzeugen(); }, [this] { return EintragBearbeiten(); });
}

void StationRowEditor::BeforeShow()
{
    if (Mode == QLatin1String("S"))
        LoadFieldValues();
}

// Without a criterion the result is 1 whatever the load returned. With one, the load decides:
// nonzero gives 2, zero gives 0. An exception from `apply` or from the load is reported and also
// gives 0.
int StationRowEditor::RunSelection(const std::function<bool()>& apply)
{
    BusyCursor busy;
    try {
        const bool filtered = apply();
        busy.done();
        const short loaded = list_.LadeTabelle(0);
        if (!filtered)
            return 1;
        return loaded != 0 ? 2 : 0;
    } catch (const std::exception& e) {
        busy.done();
        Prompt::message(QStringLiteral("Fehler beim Erzeugen der Selektion, Code: ") + ErrorDescription(e),
                        Prompt::Icon::Warning);
        return 0;
    }
}

QString StationRowEditor::CheckedSlot(const QCheckBox* box)
{
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

// Writes by index, so `store` must already be long enough for every slot used. With firstGroupSlot
// at 11, the eight groups take slots 11 to 18. A nullptr in `boxes` leaves its slot untouched.
void StationRowEditor::KeepSelection(QStringList& store, const QList<QLineEdit*>& boxes, const KeptSlots& kept) const
{
    for (int i = 0; i < boxes.size(); ++i)
        if (boxes[i])
            store[i] = boxes[i]->text();
    store[kept.lockSlot] = CheckedSlot(chkSperre);
    for (int k = 0; k < int(chkGruppe.size()); ++k)
        store[kept.firstGroupSlot + k] = CheckedSlot(chkGruppe[size_t(k)]);
    StoreUserFields(store, kept.userSlotBase, kept.maxUserColumns);
}

void StationRowEditor::RestoreSelectionTexts(const QStringList& store, const QList<QLineEdit*>& boxes,
                                             const KeptSlots& kept)
{
    // value(i) yields an empty string past the end of the list, so a short or empty store clears
    // the remaining boxes instead of failing.
    for (int i = 0; i < boxes.size(); ++i)
        if (boxes[i])
            boxes[i]->setText(store.value(i));
    LoadUserFields(store, kept.userSlotBase, kept.maxUserColumns);
}

void StationRowEditor::ClearEntry(std::initializer_list<QLineEdit*> boxes)
{
    for (QLineEdit* b : boxes)
        b->clear();
    // The user columns are cleared here as well, so callers pass just their own fixed boxes.
    for (QLineEdit* b : txtFeld)
        b->clear();
    chkSperre->setChecked(false);
    SetGroups(false);
}

void StationRowEditor::endExchange()
{
    lblMessage->clear();
    lblMessage->hide();
}

// RowStore is called right here, while the other callbacks run later, during the save, and use
// this editor through `this`.
EditDialog::StationRowSave StationRowEditor::rowSave(bool change)
{
    StationRowSave save;
    save.list = &list_;
    save.table = table_;
    save.store = RowStore(change);
    save.concernsStations = [this, change] {
        // The order matters: a table the stations do not keep ends the test at once, and a new row
        // skips BerechneDifferenz, having no earlier state to compare. The Nr is read when the
        // callback runs, so it is that of the list's current row at that moment.
        return StationsKeepRows() && (!change || BerechneDifferenz()) && NrSendable(CurrentNr());
    };
    const QString mode = change ? QStringLiteral("E") : QStringLiteral("N");
    save.sendToStations = [this, mode] { return StationsUpdate(mode); };
    save.endExchange = [this] { endExchange(); };
    return save;
}

bool StationRowEditor::EintragErzeugen()
{
    return SaveNewStationRow(rowSave(false));
}

int StationRowEditor::EintragBearbeiten()
{
    return SaveChangedStationRow(rowSave(true));
}
