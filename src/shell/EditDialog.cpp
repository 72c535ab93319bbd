/*
 * Carries a modal row editor from its layout to the saved row. Add helpers build the boxes and
 * buttons; focus events of watched boxes come through eventFilter into EnterField and LeaveField,
 * which colour, trim and check them. Weiter takes the entry through CheckChanges, PrepareSave and
 * SaveEntry, and the save helpers at the end write through the list's recordset and refresh the
 * list. Four flags tie these paths together: saving_ blocks a second save or a cancel, leaving_ a
 * second warning, closed_ a check on a closing dialog, and newRowStored_ a second copy of a new
 * row.
 */
#include "shell/EditDialog.h"

#include "platform/JetDatabase.h"
#include "platform/Prompt.h"
#include "shell/BusyCursor.h"
#include "shell/ListWindow.h"
#include "shell/conversions.h"
#include "shell/exchange_guard.h"
#include "shell/help_topics.h"
#include "shell/input_checks.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {
constexpr int kUserFieldLength = 80;

} // namespace

EditDialog::EditDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setModal(true);
    userFieldHost_ = new QWidget(this);
    userFieldHost_->setObjectName(QStringLiteral("pnlFelder"));
    userFields_ = new QGridLayout(userFieldHost_);
    userFields_->setContentsMargins(0, 0, 0, 0);
    // The host stays hidden until AddUserField puts the first pair on it, so an editor without
    // user columns shows no empty panel.
    userFieldHost_->hide();
}

const QColor& EditDialog::FocusColour()
{
    static const QColor yellow(255, 255, 0);
    return yellow;
}

QString EditDialog::CaptionFor(const QString& mode)
{
    if (mode == QLatin1String("N"))
        return Prompt::kTitle + QStringLiteral("-Neu");
    if (mode == QLatin1String("E"))
        return Prompt::kTitle + QStringLiteral("-Bearbeiten");
    if (mode == QLatin1String("S"))
        return Prompt::kTitle + QStringLiteral("-Selektion");
    return Prompt::kTitle;
}

void EditDialog::SetModeCaption()
{
    setWindowTitle(CaptionFor(Mode));
}

QString EditDialog::HandedOverValue(const QStringList& names, const QStringList& values, const QString& name)
{
    // The first matching name wins. A name whose position lies past the end of a shorter value
    // list gives an empty text, the same answer as an unknown name.
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i) == name)
            return i < values.size() ? values.at(i) : QString();
    }
    return {};
}

void EditDialog::WatchField(QLineEdit* box, FieldCheck check, bool trim)
{
    box->installEventFilter(this);
    // The three lists run in parallel: LeaveField finds the box's index in watched_ and uses it
    // for checks_ and trims_, so an entry must be added to all three together.
    watched_ << box;
    checks_ << std::move(check);
    trims_ << trim;
}

void EditDialog::EnterField(QLineEdit* box)
{
    if (box->isReadOnly())
        return;
    SetBaseColour(box, FocusColour());
    FocusText = box->text();
}

// True means that nothing was refused, not that the entry was checked: read-only and unwatched
// boxes, skipped checks and a closing dialog give true as well.
bool EditDialog::LeaveField(QLineEdit* box, bool runCheck)
{
    if (box->isReadOnly())
        return true;
    const qsizetype at = watched_.indexOf(box);
    // The normal colour comes from the application's palette, because the box itself still carries
    // the focus yellow. This runs before the lookup, so a box that is not watched gets its colour
    // back too.
    SetBaseColour(box, QApplication::palette(box).color(QPalette::Base));
    if (at < 0)
        return true;
    // A box left reads from its first character again, as it did when the dialog opened: the
    // trim and the checks write the text back, which leaves its end in view.
    const auto fromTheStart = qScopeGuard([box] { box->setCursorPosition(0); });
    // Trimming comes before the tests below, so the check sees the trimmed text, and the text is
    // trimmed even when the check is skipped.
    if (trims_.at(at))
        box->setText(TrimBlanks(box->text()));
    const FieldCheck& check = checks_.at(at);
    // in the selection every text goes into the list's SQL
    const bool selection = Mode == QLatin1String("S");
    if ((!check && !selection) || !runCheck || leaving_ || closed_)
        return true;
    // the warning box of a refused entry takes the focus away once more; that second
    // leave must not check (and warn) again
    leaving_ = true;
    // The selection test runs first and stops the line when it fails, so the box's own check does
    // not add a second warning for the same text.
    const bool accepted = (!selection || CheckSelectionText(box->text())) && (!check || check(box));
    leaving_ = false;
    if (!accepted)
        ReturnFocusToField(box);
    return accepted;
}

// Weiter's last test before the save. It stops at the first refused box and gives it the focus, so
// the user meets one warning at a time.
bool EditDialog::SelectionTextsAccepted()
{
    if (Mode != QLatin1String("S"))
        return true;
    // a box refused when it was left may still hold its text
    for (QLineEdit* box : std::as_const(watched_)) {
        if (!CheckSelectionText(box->text())) {
            ReturnFocusToField(box);
            return false;
        }
    }
    return true;
}

bool EditDialog::DateBoxCheck(QLineEdit* box)
{
    if (box->text().isEmpty())
        return true;
    // The check works on a copy; a refused date stays in the box as typed, for the user to
    // correct. An empty result means refused.
    QString text = box->text();
    // every date of an editor is stored as a day: 31.02. would be kept as 3 March
    const QString checked = CheckCalendarDateInput(text);
    if (checked.isEmpty())
        return false;
    box->setText(checked);
    return true;
}

EditDialog::FieldCheck EditDialog::WholeNumberCheck(double minimum, double maximum)
{
    // The bounds are captured by value, since the returned check lives on in checks_ after this
    // call has ended. The test for an empty text must come first: without it the conversion below
    // would turn a blank box into 0.
    return [minimum, maximum](QLineEdit* box) {
        if (box->text().isEmpty())
            return true;
        if (!CheckIntegerRange(box->text(), minimum, maximum))
            return false;
        box->setText(QString::number(box->text().toLongLong()));
        return true;
    };
}

EditDialog::FieldCheck EditDialog::DecimalCheck(float minimum, float maximum)
{
    // No separate test for an empty box is needed here: CheckDecimalInput reports it as
    // kDecimalEmpty, and the box is then left blank. A result other than empty or valid counts as
    // refused.
    return [minimum, maximum](QLineEdit* box) {
        QString formatted;
        switch (CheckDecimalInput(box->text(), formatted, minimum, maximum)) {
        case kDecimalEmpty:
            return true;
        case kDecimalValid:
            box->setText(formatted);
            return true;
        default:
            return false;
        }
    };
}

QLineEdit* EditDialog::AddUserField(const QString& fieldName, const QString& value, int slot)
{
    // The count goes up first, so names start at 1 while rows and list positions start at 0: the
    // first pair is lblFeld_1 and txtFeld_1, in grid row 0 and at txtFeld[0].
    ++FieldCount;
    auto* label = new QLabel(fieldName, userFieldHost_);
    label->setObjectName(QStringLiteral("lblFeld_%1").arg(FieldCount));
    auto* box = new QLineEdit(value, userFieldHost_);
    box->setObjectName(QStringLiteral("txtFeld_%1").arg(FieldCount));
    box->setMaxLength(kUserFieldLength);
    FitBoxToItsField(box);
    box->setProperty("slot", slot);
    userFields_->addWidget(label, FieldCount - 1, 0);
    userFields_->addWidget(box, FieldCount - 1, 1);
    userFieldHost_->show();
    txtFeld << box;
    lblFeld << label;
    // Watched without a check of its own, a user column is trimmed when left, and in the selection
    // its text is still tested by CheckSelectionText.
    WatchField(box);
    return box;
}

void EditDialog::StoreUserFields(QStringList& store, int slotBase, int maxColumns) const
{
    // With slotBase 20, three boxes and maxColumns 2, the texts go to slots 21 and 22 and the
    // third is dropped. Indexing does not lengthen the list, so the caller must hand over a store
    // that already has these slots.
    for (int k = 1; k <= txtFeld.size() && k <= maxColumns; ++k)
        store[slotBase + k] = txtFeld[k - 1]->text();
}

void EditDialog::LoadUserFields(const QStringList& store, int slotBase, int maxColumns)
{
    // Unlike the store, this reads with value(), so a slot past the end of the list gives an empty
    // text and clears the box.
    for (int k = 1; k <= txtFeld.size() && k <= maxColumns; ++k)
        txtFeld[k - 1]->setText(store.value(slotBase + k));
}

void EditDialog::ResetUserFields(const QColor& colour)
{
    for (QLineEdit* b : txtFeld) {
        SetBaseColour(b, colour);
        b->setText(TrimBlanks(b->text()));
    }
}

void EditDialog::ConnectButtons(QPushButton* confirm, QPushButton* cancel)
{
    confirm_ = confirm;
    cancel_ = cancel;
    for (QPushButton* b : {confirm, cancel}) {
        // Push buttons in a QDialog are auto-default, and Enter in a box would press one of them.
        // Both settings are switched off to prevent that; keyPressEvent also swallows the key.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(confirm, &QPushButton::clicked, this, &EditDialog::Weiter);
    connect(cancel, &QPushButton::clicked, this, &EditDialog::Abbrechen);
}

EditDialog::ButtonRow EditDialog::AddButtonRow(QHBoxLayout* row, const char* confirmName, const QString& kept,
                                               int helpContext)
{
    // Wraps the fixed number in a function, so that both overloads share one way of building the
    // row.
    return AddButtonRow(row, confirmName, kept, HelpTopic([helpContext] { return helpContext; }));
}

EditDialog::ButtonRow EditDialog::AddButtonRow(QHBoxLayout* row, const char* confirmName, const QString& kept,
                                               HelpTopic helpTopic)
{
    ButtonRow b;
    b.confirm = MakeDialogButton(this, confirmName, QStringLiteral("&Weiter"), kept + QStringLiteral(" sichern, Fenster schließen"));
    b.cancel = MakeDialogButton(this, "btnAbbrechen", QStringLiteral("&Abbrechen"),
                                kept + QStringLiteral(" verwerfen, Fenster schließen"));
    b.help = MakeDialogButton(this, "btnHelp", QStringLiteral("?"), QStringLiteral("Hilfe"));
    for (QPushButton* p : {b.confirm, b.cancel, b.help})
        row->addWidget(p);
    ConnectButtons(b.confirm, b.cancel);
    // Someone who wants to drop the entry must not be held back by a box with a refused text. The
    // confirm button gets no such exemption here.
    ExemptFromFieldChecks(b.cancel);
    connect(b.help, &QPushButton::clicked, this, [this, topic = std::move(helpTopic)] { ShowHelpTopic(this, topic()); });
    return b;
}

QLabel* EditDialog::MakeMessageLine()
{
    QLabel* line = MakeNamedLabel(this, "lblMessage");
    line->setFrameShape(QFrame::Box);
    line->hide();
    return line;
}

EditDialog::RecordHeader EditDialog::AddRecordHeader(QVBoxLayout* outer, QHBoxLayout* top, const QString& clearTip)
{
    RecordHeader h;
    h.clear = MakeDialogButton(this, "btnClear", QStringLiteral("X"), clearTip);
    ExemptFromFieldChecks(h.clear);
    h.nrLabel = MakeNamedLabel(this, "lblNrLabel", QStringLiteral("Nr:"));
    h.nr = MakeNamedLabel(this, "lblNr");
    h.message = MakeMessageLine();
    for (QWidget* w : std::initializer_list<QWidget*>{h.clear, h.nrLabel, h.nr})
        top->addWidget(w);
    // the selection's own button
    h.clear->hide();
    top->addWidget(h.message, 1);
    top->addStretch();
    outer->addLayout(top);

    h.force = new QCheckBox(QStringLiteral("Aktualisieren erzwingen"), this);
    h.force->setObjectName(QStringLiteral("chkForce"));
    outer->addWidget(h.force);
    return h;
}

QLineEdit* EditDialog::AddGridBox(QGridLayout* grid, int stride, const GridBox& box)
{
    auto* label = new QLabel(box.caption, this);
    // The first three characters are cut whatever they are, so a box name needs a three-letter
    // prefix: txtGrund1 gives lblGrund1.
    label->setObjectName(QStringLiteral("lbl") + QString::fromUtf8(box.name).mid(3));
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromUtf8(box.name));
    if (box.maxLength > 0)
        edit->setMaxLength(box.maxLength);
    // The box is not watched yet. Unlike AddUserField, this method does not call WatchField, and
    // until that is done the box has neither focus colour nor trim nor check.
    FitBoxToItsField(edit);
    // With stride 3, the box in column 1 has its caption in grid column 3 and its text from grid
    // column 4. With stride 2, a span of 3 from column 0 covers grid columns 1 to 3, so column 1
    // of that row must stay free.
    grid->addWidget(label, box.row, box.column * stride);
    grid->addWidget(edit, box.row, box.column * stride + 1, 1, box.span);
    // The target pointer may be null when the caller needs only the returned box.
    if (box.box)
        *box.box = edit;
    return edit;
}

void EditDialog::AddGridBoxes(QGridLayout* grid, int stride, std::initializer_list<GridBox> boxes)
{
    for (const GridBox& b : boxes)
        AddGridBox(grid, stride, b);
}

void EditDialog::AddDeadlineBoxes(QGridLayout* grid, int stride, int row, QLineEdit*& termin1, QLineEdit*& grund1,
                                  QLineEdit*& termin2, QLineEdit*& grund2)
{
    // Listed row by row, so Tab goes from a deadline to its reason before it reaches the second
    // pair.
    AddGridBoxes(grid, stride,
                 {{&termin1, "txtTermin1", QStringLiteral("Termin 1"), 12, row, 0},
                  {&grund1, "txtGrund1", QStringLiteral("Grund 1"), 30, row, 1},
                  {&termin2, "txtTermin2", QStringLiteral("Termin 2"), 12, row + 1, 0},
                  {&grund2, "txtGrund2", QStringLiteral("Grund 2"), 30, row + 1, 1}});
}

QFrame* EditDialog::AddGroupRow(QGridLayout* grid, int row, int span, GroupBoxes& boxes)
{
    auto* label = new QLabel(QStringLiteral("Gruppe"), this);
    label->setObjectName(QStringLiteral("lblGruppe"));
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("pnlGruppe"));
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int k = 0; k < int(boxes.size()); ++k) {
        // Caption, name and bit differ by one: the box captioned "1" is chkGruppe_0 and stands for
        // bit 0. The array is filled here, so this must run before TickGroupBits or GroupBitsOf,
        // which use its pointers without a test.
        boxes[size_t(k)] = new QCheckBox(QString::number(k + 1), panel);
        boxes[size_t(k)]->setObjectName(QStringLiteral("chkGruppe_%1").arg(k));
        layout->addWidget(boxes[size_t(k)]);
    }
    grid->addWidget(label, row, 0);
    grid->addWidget(panel, row, 1, 1, span);
    return panel;
}

void EditDialog::TickGroupBits(QString& value, const GroupBoxes& boxes)
{
    if (value.isEmpty())
        value = QStringLiteral("0");
    // "5" (binary 101) ticks the boxes captioned 1 and 3. A text that is no number converts to 0
    // and ticks nothing. Boxes are only ticked, never cleared, so ticks set earlier remain.
    const qint64 bits = value.toLongLong();
    for (int k = 0; k < int(boxes.size()); ++k)
        if (bits & (qint64(1) << k))
            boxes[size_t(k)]->setChecked(true);
}

int EditDialog::GroupBitsOf(const GroupBoxes& boxes)
{
    // The counterpart of TickGroupBits: boxes 1 and 3 ticked give 1 + 4 = 5. Eight boxes keep the
    // result between 0 and 255.
    int bits = 0;
    for (int k = 0; k < int(boxes.size()); ++k)
        if (boxes[size_t(k)]->isChecked())
            bits |= 1 << k;
    return bits;
}

void EditDialog::Weiter()
{
    if (saving_)
        return;
    // The steps run left to right and stop at the first refusal. The selection test comes last, so
    // it sees the texts as PrepareSave left them.
    if (!CheckChanges() || !PrepareSave() || !SelectionTextsAccepted())
        return;
    // Set before SaveEntry because a save may process events while it runs; Weiter and Abbrechen
    // then return at once instead of starting a second save or closing the dialog under it.
    saving_ = true;
    // Cleared for each attempt, so that the test after the save speaks only of a row stored by
    // this one.
    newRowStored_ = false;
    if (confirm_)
        confirm_->setEnabled(false);
    if (cancel_)
        cancel_->setEnabled(false);
    int result = 0;
    {
        // a save may send the entry to the stations: nothing the user does meanwhile runs, and
        // a close waits for the save's end
        const ExchangeGuard guard(this);
        result = SaveEntry();
    }
    saving_ = false;
    if (confirm_)
        confirm_->setEnabled(true);
    if (cancel_)
        cancel_->setEnabled(true);
    Continue = result;
    // Example: SaveNewStationRow stores the row, then the list's refresh throws. It returns false,
    // SaveNewOrChanged turns that into 0, but newRowStored_ is set; Continue becomes -1 and the
    // dialog closes, so no second click can add the row again.
    if (result == 0 && newRowStored_) {
        Prompt::message(QStringLiteral("Der neue Eintrag ist gespeichert."), Prompt::Icon::Information);
        Continue = NewRowResult;
    }
    if (Continue != 0)
        done(QDialog::Accepted);
}

void EditDialog::Abbrechen()
{
    if (saving_)
        return;
    // Calls done directly, not reject: reject leads back here and would recurse without end.
    done(QDialog::Rejected);
}

void EditDialog::reject()
{
    // Escape and the close box: as "&Abbrechen", but never in the middle of a save
    Abbrechen();
}

void EditDialog::done(int result)
{
    // Must be set before QDialog::done hides the window, because the focus loss that follows
    // reaches LeaveField, which skips the check only when closed_ is already true.
    closed_ = true;
    QDialog::done(result);
}

void EditDialog::showEvent(QShowEvent* event)
{
    // A dialog shown a second time needs its checks back; with closed_ still set, LeaveField would
    // accept whatever is typed.
    closed_ = false;
    // a filled box shows its text from the first character: after setText the cursor stands
    // at the end, and a long value would show only its tail
    for (QLineEdit* box : findChildren<QLineEdit*>())
        box->setCursorPosition(0);
    QDialog::showEvent(event);
}

void EditDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        Abbrechen();
        return;
    }
    // Enter has no meaning of its own in an editor
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Passed on, the key would let QDialog press a default button if the dialog has one.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool EditDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Focus events are observed, not consumed: they go on to the box, which needs them for its own
    // cursor and selection. When the focus moves to an exempt control, the box still loses its
    // colour and is trimmed; only the check is left out.
    if (auto* box = qobject_cast<QLineEdit*>(watched); box && watched_.contains(box)) {
        if (event->type() == QEvent::FocusIn)
            EnterField(box);
        else if (event->type() == QEvent::FocusOut)
            LeaveField(box, !FocusGoesToExemptControl());
    }
    return QDialog::eventFilter(watched, event);
}

// ---- Rows the stations know ---------------------------------------------------------------

namespace {

// The list after a save: the grid back in view and the saved row highlighted.
void ShowSavedRow(ListWindow& list)
{
    QApplication::processEvents();
    if (list.datDaten->recordset().RecordCount() > 0)
        list.grdDaten->show();
    list.HiliteGrid();
}

} // namespace

int EditDialog::SaveNewOrChanged(const std::function<bool()>& create, const std::function<int()>& change) const
{
    // The bool of `create` becomes -1 or 0, so that in Weiter a stored row closes the dialog and a
    // failed one keeps it open.
    if (Mode == QLatin1String("N"))
        return create() ? NewRowResult : 0;
    if (Mode == QLatin1String("E"))
        return change();
    return 0;
}

void EditDialog::RefreshListAfterSave(ListWindow& list, SavedRow row)
{
    jet::Recordset& rs = list.datDaten->recordset();
    // The position is read while the recordset still stands on the edited row, so this must come
    // before the jump to LastModified below.
    if (row == SavedRow::Changed)
        list.datDaten->RowChanged(rs.AbsolutePosition());
    else
        list.datDaten->RowAppended();
    QApplication::processEvents();
    rs.setBookmark(rs.LastModified());
    if (rs.RecordCount() > 0)
        list.grdDaten->show();
}

bool EditDialog::SaveListRow(ListWindow& list, SavedRow row, const RowStore& store,
                             const std::function<void()>& afterShown)
{
    BusyCursor busy;
    jet::Recordset& rs = list.datDaten->recordset();
    try {
        // When `store` stops quietly, the list is neither refreshed nor highlighted, and no
        // further message appears here.
        if (!store(rs, busy))
            return false;
        if (row == SavedRow::Appended)
            NewRowStored();
        RefreshListAfterSave(list, row);
        if (afterShown)
            afterShown();
        list.HiliteGrid();
        return true;
    } catch (const std::exception& e) {
        // The list goes on using this recordset, so an AddNew or Edit left half done must not stay
        // pending in it. With no edit pending the failure came at another step, and there is
        // nothing to cancel.
        if (rs.isOpen() && rs.editMode() != jet::Recordset::EditMode::None)
            rs.CancelUpdate();
        busy.done();
        Warn((row == SavedRow::Appended ? QStringLiteral("Fehler beim Erzeugen eines Eintrags, Code: ")
                                        : QStringLiteral("Fehler beim Bearbeiten eines Eintrags, Code: "))
             + ErrorDescription(e));
        return false;
    }
}

// The answer of sendToStations is not used: a new row that a station refuses still counts as saved
// and gives true.
bool EditDialog::SaveNewStationRow(const StationRowSave& save)
{
    BusyCursor busy;
    try {
        jet::Recordset& rs = save.list->datDaten->recordset();
        // If this throws, NewRowStored is not reached and Weiter keeps the dialog open for another
        // try. A failure further down also returns false, but by then the row is in the table and
        // Weiter closes the dialog.
        save.store(rs);
        NewRowStored();
        save.list->datDaten->RowAppended();
        QApplication::processEvents();
        // the row stays whatever the stations answer
        if (save.concernsStations())
            save.sendToStations();
        ShowSavedRow(*save.list);
        return true;
    } catch (const std::exception& e) {
        // This also runs when `store` failed and nothing was sent, so endExchange must cope with
        // an exchange that never began.
        save.endExchange();
        busy.done();
        Prompt::message(QStringLiteral("Fehler beim Erzeugen eines Eintrags, Code: ") + ErrorDescription(e),
                        Prompt::Icon::Warning);
        return false;
    }
}

// When the stations are concerned, `store` runs twice, first on the trial recordset and then on
// the list's. It must therefore write through the recordset it is given and give the same row both
// times.
int EditDialog::SaveChangedStationRow(const StationRowSave& save)
{
    BusyCursor busy;
    jet::Recordset& rs = save.list->datDaten->recordset();
    try {
        // Asked once, before `store` changes the row, and kept: the same answer decides on the
        // trial and the sending and later on the result 1 or 2.
        const bool send = save.concernsStations();
        if (send) {
            // on trial, on a recordset of the row alone so that the list's rows stay as they
            // are: whatever the table refuses throws here, before a station hears of it
            jet::Database& db = Shell::MainDatabase;
            // The row is found by the Nr of the list's current row, so the list must stand on the
            // edited row when the save starts.
            jet::Recordset trial = db.OpenRecordset(QStringLiteral("SELECT * FROM %1 WHERE Nr = ?").arg(save.table),
                                                    {rs.value(QStringLiteral("Nr"))});
            db.BeginTrans();
            try {
                save.store(trial);
            } catch (...) {
                db.Rollback();
                // Rethrown to the outer handler, which shows the message and returns 0;
                // sendToStations has not been called by then.
                throw;
            }
            db.Rollback();
            // the stations first: a change one of them refuses is not stored
            if (!save.sendToStations()) {
                // A refusal ends the exchange and returns 0 without a message from here. The
                // list's recordset has not been written, and the dialog stays open with the entry.
                save.endExchange();
                return 0;
            }
        }
        save.store(rs);
        save.list->datDaten->RowChanged(rs.AbsolutePosition());
        ShowSavedRow(*save.list);
        // Both values differ from 0, so Weiter closes the dialog either way; 2 tells the opener
        // that the stations received the change as well.
        return send ? 2 : 1;
    } catch (const std::exception& e) {
        save.endExchange();
        busy.done();
        Prompt::message(QStringLiteral("Fehler beim Bearbeiten eines Eintrags, Code: ") + ErrorDescription(e),
                        Prompt::Icon::Warning);
        return 0;
    }
}
