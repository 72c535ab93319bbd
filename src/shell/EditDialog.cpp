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
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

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
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i) == name)
            return i < values.size() ? values.at(i) : QString();
    }
    return {};
}

void EditDialog::WatchField(QLineEdit* box, FieldCheck check, bool trim)
{
    box->installEventFilter(this);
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

bool EditDialog::LeaveField(QLineEdit* box)
{
    if (box->isReadOnly())
        return true;
    const qsizetype at = watched_.indexOf(box);
    SetBaseColour(box, QApplication::palette(box).color(QPalette::Base));
    if (at < 0)
        return true;
    if (trims_.at(at))
        box->setText(TrimBlanks(box->text()));
    const FieldCheck& check = checks_.at(at);
    if (!check || leaving_ || closed_)
        return true;
    // the warning box of a refused entry takes the focus away once more; that second
    // leave must not check (and warn) again
    leaving_ = true;
    const bool accepted = check(box);
    leaving_ = false;
    if (!accepted)
        ReturnFocusToField(box);
    return accepted;
}

QLineEdit* EditDialog::AddUserField(const QString& fieldName, const QString& value, int slot)
{
    ++FieldCount;
    auto* label = new QLabel(fieldName, userFieldHost_);
    label->setObjectName(QStringLiteral("lblFeld_%1").arg(FieldCount));
    auto* box = new QLineEdit(value, userFieldHost_);
    box->setObjectName(QStringLiteral("txtFeld_%1").arg(FieldCount));
    box->setMaxLength(kUserFieldLength);
    box->setProperty("slot", slot);
    userFields_->addWidget(label, FieldCount - 1, 0);
    userFields_->addWidget(box, FieldCount - 1, 1);
    userFieldHost_->show();
    txtFeld << box;
    lblFeld << label;
    WatchField(box);
    return box;
}

void EditDialog::StoreUserFields(QStringList& store, int slotBase, int maxColumns) const
{
    for (int k = 1; k <= txtFeld.size() && k <= maxColumns; ++k)
        store[slotBase + k] = txtFeld[k - 1]->text();
}

void EditDialog::LoadUserFields(const QStringList& store, int slotBase, int maxColumns)
{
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
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(confirm, &QPushButton::clicked, this, &EditDialog::Weiter);
    connect(cancel, &QPushButton::clicked, this, &EditDialog::Abbrechen);
}

EditDialog::ButtonRow EditDialog::AddButtonRow(QHBoxLayout* row, const char* confirmName, const QString& kept,
                                               int helpContext)
{
    ButtonRow b;
    b.confirm = MakeDialogButton(this, confirmName, QStringLiteral("&Weiter"), kept + QStringLiteral(" sichern, Fenster schließen"));
    b.cancel = MakeDialogButton(this, "btnAbbrechen", QStringLiteral("&Abbrechen"),
                                kept + QStringLiteral(" verwerfen, Fenster schließen"));
    b.help = MakeDialogButton(this, "btnHelp", QStringLiteral("?"), QStringLiteral("Hilfe"));
    for (QPushButton* p : {b.confirm, b.cancel, b.help})
        row->addWidget(p);
    ConnectButtons(b.confirm, b.cancel);
    connect(b.help, &QPushButton::clicked, this, [this, helpContext] { ShowHelpTopic(this, helpContext); });
    return b;
}

void EditDialog::Weiter()
{
    if (saving_)
        return;
    if (!CheckChanges() || !PrepareSave())
        return;
    saving_ = true;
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
    done(QDialog::Rejected);
}

void EditDialog::reject()
{
    // Escape and the close box: as "&Abbrechen", but never in the middle of a save
    Abbrechen();
}

void EditDialog::done(int result)
{
    closed_ = true;
    QDialog::done(result);
}

void EditDialog::showEvent(QShowEvent* event)
{
    closed_ = false;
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
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool EditDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* box = qobject_cast<QLineEdit*>(watched); box && watched_.contains(box)) {
        if (event->type() == QEvent::FocusIn)
            EnterField(box);
        else if (event->type() == QEvent::FocusOut)
            LeaveField(box);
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

bool EditDialog::SaveNewStationRow(const StationRowSave& save)
{
    BusyCursor busy;
    try {
        jet::Recordset& rs = save.list->datDaten->recordset();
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
        save.endExchange();
        busy.done();
        Prompt::message(QStringLiteral("Fehler beim Erzeugen eines Eintrags, Code: ") + ErrorDescription(e),
                        Prompt::Icon::Warning);
        return false;
    }
}

int EditDialog::SaveChangedStationRow(const StationRowSave& save)
{
    BusyCursor busy;
    jet::Recordset& rs = save.list->datDaten->recordset();
    try {
        const bool send = save.concernsStations();
        if (send) {
            // on trial, on a recordset of the row alone so that the list's rows stay as they
            // are: whatever the table refuses throws here, before a station hears of it
            jet::Database& db = Shell::MainDatabase;
            jet::Recordset trial = db.OpenRecordset(QStringLiteral("SELECT * FROM %1 WHERE Nr = ?").arg(save.table),
                                                    {rs.value(QStringLiteral("Nr"))});
            db.BeginTrans();
            try {
                save.store(trial);
            } catch (...) {
                db.Rollback();
                throw;
            }
            db.Rollback();
            // the stations first: a change one of them refuses is not stored
            if (!save.sendToStations()) {
                save.endExchange();
                return 0;
            }
        }
        save.store(rs);
        save.list->datDaten->RowChanged(rs.AbsolutePosition());
        ShowSavedRow(*save.list);
        return send ? 2 : 1;
    } catch (const std::exception& e) {
        save.endExchange();
        busy.done();
        Prompt::message(QStringLiteral("Fehler beim Bearbeiten eines Eintrags, Code: ") + ErrorDescription(e),
                        Prompt::Icon::Warning);
        return 0;
    }
}
