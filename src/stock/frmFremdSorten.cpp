#include "stock/frmFremdSorten.h"

#include "platform/Prompt.h"
#include "platform/Twips.h"
#include "shell/ListWindow.h"
#include "shell/conversions.h"
#include "shell/ini_access.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"
#include "stock/foreign_grades.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kNameLength = 12;

} // namespace

frmFremdSorten::frmFremdSorten(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmFremdSorten"));
    setModal(true);

    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    btnQuit = MakeDialogButton(pnlButtons, "btnQuit", QStringLiteral("&Schließen"), QStringLiteral("Fenster schließen"));
    btnSelect = MakeDialogButton(pnlButtons, "btnSelect", QStringLiteral("&Auswählen"),
                                 QStringLiteral("Selektierten Eintrag verwenden, Fenster schließen"));
    btnNeu = MakeDialogButton(pnlButtons, "btnNeu", QStringLiteral("&Neu"), QStringLiteral("Neuen Eintrag erstellen"));
    btnEdit = MakeDialogButton(pnlButtons, "btnEdit", QStringLiteral("&Ändern"), QStringLiteral("Eintrag bearbeiten"));
    btnDelete = MakeDialogButton(pnlButtons, "btnDelete", QStringLiteral("&Löschen"), QStringLiteral("Eintrag entfernen"));
    auto* rows = new QGridLayout(pnlButtons);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(btnQuit, 0, 0);
    rows->addWidget(btnSelect, 0, 1, 1, 2);
    rows->addWidget(btnNeu, 1, 0);
    rows->addWidget(btnEdit, 1, 1);
    rows->addWidget(btnDelete, 1, 2);

    lstSorten = new QListWidget(this);
    lstSorten->setObjectName(QStringLiteral("lstSorten"));
    lstSorten->setSortingEnabled(false);

    pnlEdit = new QWidget(this);
    pnlEdit->setObjectName(QStringLiteral("pnlEdit"));
    pnlEdit->setAutoFillBackground(true);
    txtEdit = new QLineEdit(pnlEdit);
    txtEdit->setObjectName(QStringLiteral("txtEdit"));
    txtEdit->setMaxLength(kNameLength);
    btnOK = MakeDialogButton(pnlEdit, "btnOK", QStringLiteral("&Weiter"), QStringLiteral("Änderungen sichern, Fenster schließen"));
    btnCancel = MakeDialogButton(pnlEdit, "btnCancel", QStringLiteral("&Abbrechen"),
                                 QStringLiteral("Änderungen verwerfen, Fenster schließen"));
    auto* edit = new QVBoxLayout(pnlEdit);
    edit->addWidget(txtEdit);
    auto* editButtons = new QHBoxLayout;
    editButtons->addWidget(btnOK);
    editButtons->addWidget(btnCancel);
    edit->addLayout(editButtons);
    pnlEdit->hide();

    // the edit panel lies over the top of the list while it is shown
    auto* body = new QGridLayout;
    body->addWidget(lstSorten, 0, 0);
    body->addWidget(pnlEdit, 0, 0, Qt::AlignTop);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(pnlButtons);
    main->addLayout(body, 1);

    connect(btnQuit, &QPushButton::clicked, this, &frmFremdSorten::btnQuit_Click);
    connect(btnSelect, &QPushButton::clicked, this, &frmFremdSorten::btnSelect_Click);
    connect(btnNeu, &QPushButton::clicked, this, &frmFremdSorten::btnNeu_Click);
    connect(btnEdit, &QPushButton::clicked, this, &frmFremdSorten::btnEdit_Click);
    connect(btnDelete, &QPushButton::clicked, this, &frmFremdSorten::btnDelete_Click);
    connect(btnOK, &QPushButton::clicked, this, &frmFremdSorten::btnOK_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmFremdSorten::btnCancel_Click);

    ApplyGlobalFont(this);
    resize(Twips::toPixels(3165), Twips::toPixels(3840));
    CreateWindowContent();
}

void frmFremdSorten::CreateWindowContent()
{
    setWindowTitle(Prompt::kTitle + QStringLiteral("-Sorten"));
    try {
        lstSorten->addItems(LoadForeignGrades(Shell::MainDatabase));
    } catch (const std::exception& e) {
        Warn(QStringLiteral("Fehler beim Laden des Fensters, Code: ") + ErrorDescription(e));
    }
    if (lstSorten->count() > 0)
        lstSorten->setCurrentRow(0);
}

void frmFremdSorten::EnableControls()
{
    for (QWidget* w : std::initializer_list<QWidget*>{btnQuit, btnSelect, btnNeu, btnEdit, btnDelete, lstSorten})
        w->setEnabled(true);
}

void frmFremdSorten::DisableControls()
{
    for (QWidget* w : std::initializer_list<QWidget*>{btnQuit, btnSelect, btnNeu, btnEdit, btnDelete, lstSorten})
        w->setEnabled(false);
}

void frmFremdSorten::btnQuit_Click()
{
    Continue.clear();
    done(QDialog::Rejected);
}

void frmFremdSorten::reject() { btnQuit_Click(); }

void frmFremdSorten::btnSelect_Click()
{
    QListWidgetItem* item = lstSorten->currentItem();
    if (!item) {
        Warn(QStringLiteral("Ungültige Auswahl"));
        return;
    }
    Continue = item->text();
    QApplication::processEvents();
    done(QDialog::Accepted);
}

void frmFremdSorten::btnNeu_Click()
{
    EditMode = QStringLiteral("N");
    DisableControls();
    pnlEdit->show();
    txtEdit->clear();
    FocusIfPossible(txtEdit);
}

void frmFremdSorten::btnEdit_Click()
{
    QListWidgetItem* item = lstSorten->currentItem();
    if (!item) {
        Warn(QStringLiteral("Ungültige Auswahl"));
        return;
    }
    EditMode = QStringLiteral("E");
    DisableControls();
    pnlEdit->show();
    txtEdit->setText(item->text());
    FocusIfPossible(txtEdit);
}

void frmFremdSorten::btnOK_Click()
{
    const QString name = TrimBlanks(txtEdit->text());
    if (name.isEmpty()) {
        Warn(QStringLiteral("Eingabe fehlt"));
        FocusIfPossible(txtEdit);
        return;
    }
    try {
        if (EditMode == QLatin1String("E")) {
            if (QListWidgetItem* item = lstSorten->currentItem()) {
                const QString old = item->text();
                item->setText(name);
                RenameForeignGrade(Shell::MainDatabase, old, name);
            }
        } else if (EditMode == QLatin1String("N")) {
            lstSorten->addItem(name);
            lstSorten->setCurrentRow(lstSorten->count() - 1);
            AddForeignGrade(Shell::MainDatabase, name);
        }
    } catch (const std::exception& e) {
        // the panel stays open over the disabled list
        Warn(QStringLiteral("Fehler beim Bearbeiten der Daten, Code: ") + ErrorDescription(e));
        return;
    }
    closeEditPanel();
}

void frmFremdSorten::btnCancel_Click() { closeEditPanel(); }

void frmFremdSorten::closeEditPanel()
{
    pnlEdit->hide();
    EnableControls();
    FocusIfPossible(lstSorten);
}

void frmFremdSorten::btnDelete_Click()
{
    QListWidgetItem* item = lstSorten->currentItem();
    if (!item) {
        Warn(QStringLiteral("Ungültige Auswahl"));
        return;
    }
    const QString name = item->text();
    const int row = lstSorten->row(item);
    delete lstSorten->takeItem(row);
    // the item before the removed one, or the new first
    lstSorten->setCurrentRow(lstSorten->count() > 0 ? std::max(row - 1, 0) : -1);
    try {
        DeleteForeignGrade(Shell::MainDatabase, name);
    } catch (const std::exception& e) {
        Warn(QStringLiteral("Fehler beim Löschen eines Eintrags, Code: ") + ErrorDescription(e));
    }
}

QString PickForeignGradeName(QWidget* parent)
{
    frmFremdSorten window(parent);
    CenterAndShowForm(&window, true);
    return window.Continue;
}
