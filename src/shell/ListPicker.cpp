/*
 * Handlers for a modal name list in which the list widget is the working copy and the derived
 * window's calls carry each change to the table. Neu and Ändern both lead through openEditPanel(),
 * which notes the mode and locks the list; btnOK_Click() then reads that mode to decide between
 * adding and renaming, and closeEditPanel() unlocks the list again. Select, edit and delete all
 * start from currentEntry(), so a missing selection is warned about in one place.
 * CreateWindowContent() has to run after construction, because it calls functions that the derived
 * class supplies.
 */
#include "shell/ListPicker.h"

#include "shell/ListWindow.h"
#include "shell/conversions.h"
#include "shell/window_utils.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <initializer_list>

ListPicker::ListPicker(QWidget* parent, Qt::WindowFlags flags, const char* listName, int maxLength)
    : QDialog(parent, flags)
{
    setModal(true);

    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    btnQuit = MakeDialogButton(pnlButtons, "btnQuit", QStringLiteral("&Schließen"), QStringLiteral("Fenster schließen"));
    btnSelect = MakeDialogButton(pnlButtons, "btnSelect", QStringLiteral("&Auswählen"),
                                 QStringLiteral("Selektierten Eintrag verwenden, Fenster schließen"));
    btnNeu = MakeDialogButton(pnlButtons, "btnNeu", QStringLiteral("&Neu"), QStringLiteral("Neuen Eintrag erstellen"));
    btnEdit = MakeDialogButton(pnlButtons, "btnEdit", QStringLiteral("&Ändern"), QStringLiteral("Eintrag bearbeiten"));
    btnDelete = MakeDialogButton(pnlButtons, "btnDelete", QStringLiteral("&Löschen"), QStringLiteral("Eintrag entfernen"));

    lstEntries = new QListWidget(this);
    lstEntries->setObjectName(QString::fromLatin1(listName));
    lstEntries->setSortingEnabled(false);

    pnlEdit = new QWidget(this);
    pnlEdit->setObjectName(QStringLiteral("pnlEdit"));
    pnlEdit->setAutoFillBackground(true);
    txtEdit = new QLineEdit(pnlEdit);
    txtEdit->setObjectName(QStringLiteral("txtEdit"));
    txtEdit->setMaxLength(maxLength);
    btnOK = MakeDialogButton(pnlEdit, "btnOK", QStringLiteral("&Weiter"), QStringLiteral("Änderungen sichern, Fenster schließen"));
    btnCancel = MakeDialogButton(pnlEdit, "btnCancel", QStringLiteral("&Abbrechen"),
                                 QStringLiteral("Änderungen verwerfen, Fenster schließen"));
    pnlEdit->hide();

    connect(btnQuit, &QPushButton::clicked, this, &ListPicker::btnQuit_Click);
    connect(btnSelect, &QPushButton::clicked, this, &ListPicker::btnSelect_Click);
    connect(btnNeu, &QPushButton::clicked, this, &ListPicker::btnNeu_Click);
    connect(btnEdit, &QPushButton::clicked, this, &ListPicker::btnEdit_Click);
    connect(btnDelete, &QPushButton::clicked, this, &ListPicker::btnDelete_Click);
    connect(btnOK, &QPushButton::clicked, this, &ListPicker::btnOK_Click);
    connect(btnCancel, &QPushButton::clicked, this, &ListPicker::btnCancel_Click);
}

// By default no entry is refused: the empty string lets btnEdit_Click() and btnDelete_Click() go
// on.
QString ListPicker::Refusal(const QString&, bool) const
{
    return {};
}

void ListPicker::CreateWindowContent()
{
    setWindowTitle(Caption());
    try {
        // Rows are appended in the order LoadEntries() returns them, since sorting is switched off
        // on the widget.
        lstEntries->addItems(LoadEntries());
    } catch (const std::exception& e) {
        Warn(QStringLiteral("Fehler beim Laden des Fensters, Code: ") + ErrorDescription(e));
    }
    if (lstEntries->count() > 0)
        lstEntries->setCurrentRow(0);
}

void ListPicker::EnableControls()
{
    for (QWidget* w : std::initializer_list<QWidget*>{btnQuit, btnSelect, btnNeu, btnEdit, btnDelete, lstEntries})
        w->setEnabled(true);
}

void ListPicker::DisableControls()
{
    for (QWidget* w : std::initializer_list<QWidget*>{btnQuit, btnSelect, btnNeu, btnEdit, btnDelete, lstEntries})
        w->setEnabled(false);
}

bool ListPicker::currentEntry(QString& text)
{
    // currentItem() is null for an empty list, or when no row is current; text is then left
    // untouched.
    QListWidgetItem* item = lstEntries->currentItem();
    if (!item) {
        Warn(QStringLiteral("Ungültige Auswahl"));
        return false;
    }
    text = item->text();
    return true;
}

void ListPicker::btnQuit_Click()
{
    // Cleared before the dialog ends, so a caller that reads Continue after a rejected dialog
    // finds an empty string.
    Continue.clear();
    done(QDialog::Rejected);
}

// QDialog sends Escape and the close box through reject(). The handler ends with done(), not
// reject(), so the two do not call each other in a circle.
void ListPicker::reject() { btnQuit_Click(); }

void ListPicker::btnSelect_Click()
{
    QString text;
    if (!currentEntry(text))
        return;
    Continue = text;
    done(QDialog::Accepted);
}

void ListPicker::openEditPanel(const QString& mode, const QString& text)
{
    EditMode = mode;
    // With the list disabled the user cannot pick another row, so the current item in
    // btnOK_Click() is still the one whose text was put into the panel.
    DisableControls();
    pnlEdit->show();
    txtEdit->setText(text);
    FocusIfPossible(txtEdit);
}

void ListPicker::btnNeu_Click() { openEditPanel(QStringLiteral("N"), QString()); }

void ListPicker::btnEdit_Click()
{
    QString text;
    if (!currentEntry(text))
        return;
    // Asked before the panel opens, so a refused entry never reaches the editing state.
    if (const QString refusal = Refusal(text, false); !refusal.isEmpty()) {
        Warn(refusal);
        return;
    }
    openEditPanel(QStringLiteral("E"), text);
}

void ListPicker::btnOK_Click()
{
    const QString name = TrimBlanks(txtEdit->text());
    // A name that is empty after trimming keeps the panel open with the focus in the field;
    // neither the list nor the table has been touched yet.
    if (name.isEmpty()) {
        Warn(QStringLiteral("Eingabe fehlt"));
        FocusIfPossible(txtEdit);
        return;
    }
    try {
        if (EditMode == QLatin1String("E")) {
            if (QListWidgetItem* item = lstEntries->currentItem()) {
                const QString old = item->text();
                item->setText(name);
                RenameEntry(old, name);
            }
        } else if (EditMode == QLatin1String("N")) {
            lstEntries->addItem(name);
            // The new name is appended last and made current: with 4 entries before, it becomes
            // row 4.
            lstEntries->setCurrentRow(lstEntries->count() - 1);
            AddEntry(name);
        }
    } catch (const std::exception& e) {
        // the panel stays open over the disabled list
        Warn(QStringLiteral("Fehler beim Bearbeiten der Daten, Code: ") + ErrorDescription(e));
        return;
    }
    closeEditPanel();
}

void ListPicker::btnCancel_Click() { closeEditPanel(); }

void ListPicker::closeEditPanel()
{
    pnlEdit->hide();
    EnableControls();
    FocusIfPossible(lstEntries);
}

void ListPicker::btnDelete_Click()
{
    QString name;
    if (!currentEntry(name))
        return;
    if (const QString refusal = Refusal(name, true); !refusal.isEmpty()) {
        Warn(refusal);
        return;
    }
    // The row is read before takeItem(), which shifts the later rows up and hands the item to the
    // caller, hence the delete. Removing row 3 selects row 2, removing row 0 selects the new row
    // 0, and an emptied list gets -1, no current row.
    const int row = lstEntries->currentRow();
    delete lstEntries->takeItem(row);
    // the entry before the removed one, or the new first
    lstEntries->setCurrentRow(lstEntries->count() > 0 ? std::max(row - 1, 0) : -1);
    try {
        DeleteEntry(name);
    } catch (const std::exception& e) {
        Warn(QStringLiteral("Fehler beim Löschen eines Eintrags, Code: ") + ErrorDescription(e));
    }
}
