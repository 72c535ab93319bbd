#include "transactions/frmStatus.h"

#include "platform/Prompt.h"
#include "shell/conversions.h"
#include "shell/help_topics.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"
#include "transactions/status_store.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kHelpContext = 6500;
constexpr int kMaxStatusLength = 12;
const QString kSystem = QStringLiteral("System");

} // namespace

frmStatus::frmStatus(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmStatus"));
    setModal(true);

    pnlButtons = new QWidget(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    btnQuit = MakeDialogButton(pnlButtons, "btnQuit", QStringLiteral("&Schließen"), QStringLiteral("Fenster schließen"));
    btnSelect = MakeDialogButton(pnlButtons, "btnSelect", QStringLiteral("&Auswählen"),
                           QStringLiteral("Selektierten Eintrag verwenden, Fenster schließen"));
    btnHelp = MakeDialogButton(pnlButtons, "btnHelp", QStringLiteral("?"), QStringLiteral("Hilfe"));
    btnNeu = MakeDialogButton(pnlButtons, "btnNeu", QStringLiteral("&Neu"), QStringLiteral("Neuen Eintrag erstellen"));
    btnEdit = MakeDialogButton(pnlButtons, "btnEdit", QStringLiteral("&Ändern"), QStringLiteral("Eintrag bearbeiten"));
    btnDelete = MakeDialogButton(pnlButtons, "btnDelete", QStringLiteral("&Löschen"), QStringLiteral("Eintrag entfernen"));
    auto* buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* b : {btnQuit, btnSelect, btnHelp, btnNeu, btnEdit, btnDelete})
        buttons->addWidget(b);
    buttons->addStretch();

    lstStatus = new QListWidget(this);
    lstStatus->setObjectName(QStringLiteral("lstStatus"));
    lstStatus->installEventFilter(this);

    pnlEdit = new QWidget(this);
    pnlEdit->setObjectName(QStringLiteral("pnlEdit"));
    pnlEdit->setAutoFillBackground(true);
    txtEdit = new QLineEdit(pnlEdit);
    txtEdit->setObjectName(QStringLiteral("txtEdit"));
    txtEdit->setMaxLength(kMaxStatusLength);
    btnOK = MakeDialogButton(pnlEdit, "btnOK", QStringLiteral("&Weiter"), QStringLiteral("Änderungen sichern, Fenster schließen"));
    btnCancel = MakeDialogButton(pnlEdit, "btnCancel", QStringLiteral("&Abbrechen"),
                           QStringLiteral("Änderungen verwerfen, Fenster schließen"));
    auto* edit = new QHBoxLayout(pnlEdit);
    edit->addWidget(txtEdit, 1);
    edit->addWidget(btnOK);
    edit->addWidget(btnCancel);
    pnlEdit->hide();

    // the edit panel lies over the top of the list while it is shown
    auto* body = new QGridLayout;
    body->addWidget(lstStatus, 0, 0);
    body->addWidget(pnlEdit, 0, 0, Qt::AlignTop);
    auto* main = new QVBoxLayout(this);
    main->addWidget(pnlButtons);
    main->addLayout(body, 1);

    connect(btnQuit, &QPushButton::clicked, this, &frmStatus::Schliessen);
    connect(btnSelect, &QPushButton::clicked, this, &frmStatus::Auswaehlen);
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelpTopic(this, kHelpContext); });
    connect(btnNeu, &QPushButton::clicked, this, &frmStatus::Neu);
    connect(btnEdit, &QPushButton::clicked, this, &frmStatus::Bearbeiten);
    connect(btnDelete, &QPushButton::clicked, this, &frmStatus::Loeschen);
    connect(btnOK, &QPushButton::clicked, this, &frmStatus::EditWeiter);
    connect(btnCancel, &QPushButton::clicked, this, &frmStatus::EditAbbrechen);

    ApplyGlobalFont(this);
    CreateWindowContent();
}

bool frmStatus::IsProtected(const QString& text)
{
    return text.startsWith(kSystem) || text == QLatin1String("Fremdtankung") || text == QLatin1String("Eigentankung");
}

void frmStatus::CreateWindowContent()
{
    setWindowTitle(QStringLiteral("Quorvel 3-Tankstatus"));
    // a table that cannot be read leaves the list empty; the window stays usable
    try {
        lstStatus->addItems(LoadStatusChoices(Shell::MainDatabase));
    } catch (const jet::Error& e) {
        Warn(QStringLiteral("Fehler beim Laden des Fensters, Code: ") + e.description());
    }
    if (lstStatus->count() > 0)
        lstStatus->setCurrentRow(0);
}

void frmStatus::EnableControls()
{
    for (QWidget* w : std::initializer_list<QWidget*>{btnQuit, btnSelect, btnNeu, btnEdit, btnDelete, lstStatus})
        w->setEnabled(true);
}

void frmStatus::DisableControls()
{
    for (QWidget* w : std::initializer_list<QWidget*>{btnQuit, btnSelect, btnNeu, btnEdit, btnDelete, lstStatus})
        w->setEnabled(false);
}

void frmStatus::Neu()
{
    EditMode = QStringLiteral("N");
    DisableControls();
    txtEdit->clear();
    pnlEdit->show();
    txtEdit->setFocus();
}

void frmStatus::Bearbeiten()
{
    QListWidgetItem* item = lstStatus->currentItem();
    if (!item) {
        Warn(QStringLiteral("Ungültige Auswahl"));
        return;
    }
    if (IsProtected(item->text())) {
        Warn(QStringLiteral("Dieser Eintrag darf nicht bearbeitet werden"));
        return;
    }
    EditMode = QStringLiteral("E");
    DisableControls();
    txtEdit->setText(item->text());
    pnlEdit->show();
    txtEdit->setFocus();
}

void frmStatus::EditWeiter()
{
    const QString text = TrimBlanks(txtEdit->text());
    if (text.isEmpty()) {
        Warn(QStringLiteral("Eingabe fehlt"));
        txtEdit->setFocus();
        return;
    }
    try {
        if (EditMode == QLatin1String("E")) {
            QListWidgetItem* item = lstStatus->currentItem();
            const QString old = item ? item->text() : QString();
            if (item)
                item->setText(text);
            RenameStatusText(Shell::MainDatabase, old, text);
        } else {
            lstStatus->addItem(text);
            lstStatus->setCurrentRow(lstStatus->count() - 1);
            AddStatusText(Shell::MainDatabase, text);
        }
    } catch (const jet::Error& e) {
        Warn(QStringLiteral("Fehler beim Bearbeiten der Daten, Code: ") + e.description());
        return;
    }
    closeEditPanel();
}

void frmStatus::EditAbbrechen()
{
    closeEditPanel();
}

void frmStatus::closeEditPanel()
{
    pnlEdit->hide();
    EnableControls();
    lstStatus->setFocus();
}

void frmStatus::Loeschen()
{
    QListWidgetItem* item = lstStatus->currentItem();
    if (!item) {
        Warn(QStringLiteral("Ungültige Auswahl"));
        return;
    }
    const QString text = item->text();
    if (IsProtected(text)) {
        Warn(QStringLiteral("Dieser Eintrag darf nicht gelöscht werden"));
        return;
    }
    const int row = lstStatus->row(item);
    delete lstStatus->takeItem(row);
    if (lstStatus->count() > 0)
        lstStatus->setCurrentRow(row > 0 ? row - 1 : 0);
    else
        lstStatus->setCurrentRow(-1);
    try {
        DeleteStatusText(Shell::MainDatabase, text);
    } catch (const jet::Error& e) {
        Warn(QStringLiteral("Fehler beim Löschen eines Eintrags, Code: ") + e.description());
    }
}

void frmStatus::Auswaehlen()
{
    QListWidgetItem* item = lstStatus->currentItem();
    if (!item) {
        Warn(QStringLiteral("Ungültige Auswahl"));
        return;
    }
    Continue = item->text();
    done(QDialog::Accepted);
}

void frmStatus::Schliessen()
{
    Continue.clear();
    done(QDialog::Rejected);
}

void frmStatus::reject()
{
    // the close box and Escape: the window closes without a choice
    Schliessen();
}

bool frmStatus::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lstStatus && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Bearbeiten();
            return true;
        }
        if (key == Qt::Key_Space) {
            Auswaehlen();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
