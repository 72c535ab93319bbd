/*
 * Lists, loads, saves and deletes named presets of one kind in a modal dialog. The two functions
 * at the end are its entry points: each fills Typ, ActualName and Daten, has CreateWindowContent
 * read the list, shows the dialog and takes the result from the same members. One button serves
 * both purposes, and whether the name box is hidden decides which. Loading closes the dialog on
 * success, while saving leaves it open.
 */
#include "reports/frmBVorgaben.h"

#include "platform/JetError.h"
#include "platform/Prompt.h"
#include "reports/preset_store.h"
#include "shell/BusyCursor.h"
#include "shell/ini_access.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"

#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmBVorgaben::frmBVorgaben(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBVorgaben"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    // Whole-number division gives 333 by 433 pixels.
    resize(4995 / 15, 6495 / 15);

    btnClose = MakeDialogButton(this, "btnClose", QStringLiteral("&Schließen"), QStringLiteral("Fenster schließen"));
    btnPerform = MakeDialogButton(this, "btnPerform", QStringLiteral("&Laden"));
    btnDelete = MakeDialogButton(this, "btnDelete", QStringLiteral("X"), QStringLiteral("Vorgabe löschen"));
    QFont bold = btnDelete->font();
    bold.setBold(true);
    btnDelete->setFont(bold);
    Label1 = MakeNamedLabel(this, "Label1", QStringLiteral("Eingabefeld"));
    txtEingabe = MakeNamedBox(this, "txtEingabe", 48);
    lstVorgaben = new QListWidget(this);
    lstVorgaben->setObjectName(QStringLiteral("lstVorgaben"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnClose);
    buttons->addWidget(btnPerform);
    buttons->addWidget(btnDelete);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Label1);
    layout->addWidget(txtEingabe);
    layout->addWidget(lstVorgaben, 1);

    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnPerform, &QPushButton::clicked, this, &frmBVorgaben::btnPerform_Click);
    connect(btnDelete, &QPushButton::clicked, this, &frmBVorgaben::btnDelete_Click);
    // Follows mouse clicks only; moving through the list with the keys does not change the name
    // box.
    connect(lstVorgaben, &QListWidget::itemClicked, this, &frmBVorgaben::lstVorgaben_Click);
    txtEingabe->installEventFilter(this);
    ApplyGlobalFont(this);
}

bool frmBVorgaben::LoadMode() const
{
    // Asks for the box's own hidden flag, which is already right before the dialog is shown;
    // isVisible would be false until then.
    return txtEingabe->isHidden();
}

void frmBVorgaben::CreateWindowContent()
{
    // The table has to exist before it is read, and Typ must be set by now because it filters the
    // list. Database errors are not caught here but in the two functions that open the dialog.
    Reports::EnsurePresetTable(Shell::MainDatabase);
    LoadPresetList();
}

void frmBVorgaben::LoadPresetList()
{
    // Clearing also drops the selection, so whoever needs an entry chosen calls SelectExactly
    // afterwards. If reading the names fails, the list stays empty.
    lstVorgaben->clear();
    lstVorgaben->addItems(Reports::PresetNames(Shell::MainDatabase, Typ));
}

void frmBVorgaben::SelectExactly(const QString& name)
{
    // Without an exact match neither the selection nor the name box changes.
    for (int i = 0; i < lstVorgaben->count(); ++i) {
        if (lstVorgaben->item(i)->text() == name) {
            lstVorgaben->setCurrentRow(i);
            txtEingabe->setText(name);
            return;
        }
    }
}

void frmBVorgaben::SetList(const QString& name)
{
    ActualName = name;
    SelectExactly(name);
}

void frmBVorgaben::lstVorgaben_Click()
{
    if (QListWidgetItem* item = lstVorgaben->currentItem())
        txtEingabe->setText(item->text());
}

void frmBVorgaben::btnPerform_Click()
{
    if (LoadMode()) {
        QListWidgetItem* item = lstVorgaben->currentItem();
        // In Qt an item can be current without being selected, so both are tested before a name is
        // taken.
        if (!item || !item->isSelected()) {
            Prompt::message(QStringLiteral("Ungültige Auswahl"), Prompt::Icon::Warning);
            return;
        }
        const QString name = item->text();
        BusyCursor busy;
        try {
            // If the preset no longer exists, Daten keeps what the caller put there.
            // LoadPresetInDialog emptied it beforehand and so reports that nothing was loaded.
            if (const auto value = Reports::PresetValue(Shell::MainDatabase, Typ, name))
                Daten = *value;
        } catch (const jet::Error& e) {
            // Ends the busy cursor before the message waits for the user.
            busy.done();
            Prompt::message(QStringLiteral("Fehler beim Bearbeiten der Vorgaben. Code: ") + e.description(),
                            Prompt::Icon::Warning);
            return;
        }
        ActualName = name;
        accept();
        return;
    }

    // Outer blanks do not count: "  Test " is stored as "Test", and the box shows the name that is
    // really used.
    const QString name = txtEingabe->text().trimmed();
    txtEingabe->setText(name);
    if (name.isEmpty()) {
        Prompt::message(QStringLiteral("Bezeichnung für Vorgabe fehlt"), Prompt::Icon::Warning);
        txtEingabe->setFocus();
        return;
    }
    QStringList listed;
    for (int i = 0; i < lstVorgaben->count(); ++i)
        listed << lstVorgaben->item(i)->text();
    try {
        // An existing name is overwritten only after the question; on a no the method returns with
        // ActualName unchanged.
        if (const auto stored = Reports::MatchingPresetName(listed, name)) {
            if (!Prompt::askYesNo(QStringLiteral("Eintrag überschreiben?")))
                return;
            // the row as it is stored: the database folds only plain letters, not umlauts
            Reports::OverwritePreset(Shell::MainDatabase, Typ, *stored, Daten);
        } else {
            Reports::AddPreset(Shell::MainDatabase, Typ, name, Daten);
            // The new row must be in the list before SelectExactly below can find it.
            LoadPresetList();
        }
    } catch (const jet::Error& e) {
        Prompt::message(QStringLiteral("Fehler beim Bearbeiten der Vorgaben. Code: ") + e.description(),
                        Prompt::Icon::Warning);
        return;
    }
    // Reached only after a successful write. The dialog is not closed, so several presets can be
    // saved in turn and ActualName holds the name saved last.
    ActualName = name;
    SelectExactly(name);
}

void frmBVorgaben::btnDelete_Click()
{
    QListWidgetItem* item = lstVorgaben->currentItem();
    if (!item || !item->isSelected()) {
        Prompt::message(QStringLiteral("Ungültige Auswahl"), Prompt::Icon::Warning);
        return;
    }
    const QString name = item->text();
    if (!Prompt::askYesNo(QStringLiteral("Vorgabe ") + name + QStringLiteral(" löschen?")))
        return;
    BusyCursor busy;
    try {
        // The name box and the list change only once the row is deleted; if that fails, both stay
        // as they were.
        Reports::DeletePreset(Shell::MainDatabase, Typ, name);
        txtEingabe->clear();
        LoadPresetList();
    } catch (const jet::Error& e) {
        busy.done();
        Prompt::message(QStringLiteral("Fehler beim Löschen einer Vorgabe. Code: ") + e.description(),
                        Prompt::Icon::Warning);
    }
}

bool frmBVorgaben::eventFilter(QObject* watched, QEvent* event)
{
    // Marks the name box yellow while it has the focus. The colour restored comes from the
    // dialog's palette, not from the box, whose own has been changed. Passing the event on lets
    // the box handle its focus as usual.
    if (watched == txtEingabe) {
        if (event->type() == QEvent::FocusIn)
            SetBaseColour(txtEingabe, QColor(255, 255, 0));
        else if (event->type() == QEvent::FocusOut)
            SetBaseColour(txtEingabe, palette().color(QPalette::Base));
    }
    return QDialog::eventFilter(watched, event);
}

QString SavePresetInDialog(QWidget* parent, const QString& typ, const QString& currentName, const QString& value)
{
    frmBVorgaben dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Quorvel 3-Vorgaben"));
    dialog.btnPerform->setText(QStringLiteral("Speichern"));
    dialog.btnPerform->setToolTip(QStringLiteral("Aktuelle Einstellungen als Vorgabe Speichern"));
    dialog.ActualName = currentName;
    dialog.Typ = typ;
    dialog.txtEingabe->setText(currentName);
    dialog.Daten = value;
    try {
        // If the table cannot be read, the dialog is not shown and the caller keeps its current
        // name.
        dialog.CreateWindowContent();
    } catch (const jet::Error& e) {
        Prompt::message(QStringLiteral("Fehler beim Bearbeiten der Vorgaben. Code: ") + e.description(),
                        Prompt::Icon::Warning);
        return currentName;
    }
    CenterAndShowForm(&dialog, true);
    return dialog.ActualName;
}

std::optional<LoadedPreset> LoadPresetInDialog(QWidget* parent, const QString& typ, const QString& currentName)
{
    frmBVorgaben dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Quorvel 3-Vorgaben"));
    // Hiding the box is what switches the dialog to loading, so it must happen before the button
    // can be used.
    dialog.txtEingabe->hide();
    dialog.Label1->hide();
    dialog.btnPerform->setText(QStringLiteral("Laden"));
    dialog.btnPerform->setToolTip(QStringLiteral("Vorgabe Laden"));
    // Empty stands for "nothing loaded" and is tested after the dialog closes.
    dialog.Daten.clear();
    dialog.Typ = typ;
    dialog.ActualName = currentName;
    try {
        dialog.CreateWindowContent();
    } catch (const jet::Error& e) {
        Prompt::message(QStringLiteral("Fehler beim Laden von Vorgaben. Code: ") + e.description(),
                        Prompt::Icon::Warning);
        return std::nullopt;
    }
    // Has to follow CreateWindowContent, since there is no entry to select before the list is
    // filled.
    dialog.SetList(currentName);
    CenterAndShowForm(&dialog, true);
    // Covers closing without a choice as well as a preset whose stored value is empty.
    if (dialog.Daten.isEmpty())
        return std::nullopt;
    return LoadedPreset{dialog.ActualName, dialog.Daten};
}
