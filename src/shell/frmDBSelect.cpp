/*
 * Builds a small modal dialog with a combo box of database paths from the INI list and leaves the
 * outcome in NewDB. The constructor fills the box and preselects the path in use; Weiter copies
 * the selected text to NewDB, while Abbrechen and Escape empty it. Both buttons end in close, so
 * the result code of exec does not tell them apart and the caller has to read NewDB.
 */
#include "shell/frmDBSelect.h"

#include "shell/ini_access.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

frmDBSelect::frmDBSelect(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmDBSelect"));
    setWindowTitle(QStringLiteral("Quorvel - Datenbankauswahl"));
    setModal(true);

    Label1 = new QLabel(QStringLiteral("Datenbank"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    lstDatabases = new QComboBox(this);
    lstDatabases->setObjectName(QStringLiteral("lstDatabases"));
    lstDatabases->setEditable(false);
    lstDatabases->setMinimumWidth(360);
    btnQuit = new QPushButton(QStringLiteral("&Weiter"), this);
    btnQuit->setObjectName(QStringLiteral("btnQuit"));
    btnQuit->setToolTip(QStringLiteral("Gewählte Datenbank laden"));
    btnAbbrechen = new QPushButton(QStringLiteral("&Abbrechen"), this);
    btnAbbrechen->setObjectName(QStringLiteral("btnAbbrechen"));
    btnAbbrechen->setToolTip(QStringLiteral("Datenbank beibehalten"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0, 1, 2);
    grid->addWidget(lstDatabases, 1, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnQuit);
    buttons->addWidget(btnAbbrechen);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnQuit, &QPushButton::clicked, this, &frmDBSelect::btnQuit_Click);
    connect(btnAbbrechen, &QPushButton::clicked, this, &frmDBSelect::btnAbbrechen_Click);

    ApplyGlobalFont(this);
    lstDatabases->addItems(OfferedDatabases());
    if (lstDatabases->count() > 0) {
        lstDatabases->setCurrentIndex(0);
        for (int i = 0; i < lstDatabases->count(); ++i) {
            // Case is ignored, so a path spelled differently in the INI file still matches the one
            // in use. Without a match the first entry stays selected.
            if (lstDatabases->itemText(i).toUpper() == Shell::DatabasePath.toUpper()) {
                lstDatabases->setCurrentIndex(i);
                break;
            }
        }
    }
}

QStringList frmDBSelect::OfferedDatabases()
{
    QStringList paths;
    for (int n = 1;; ++n) {
        const QString path = ReadIniPath(QStringLiteral("Databases"), QStringLiteral("Database_%1").arg(n), QString());
        // An empty value ends the list just like an absent one: with Database_1, Database_2 and
        // Database_4 set, only the first two are offered.
        if (path.isEmpty())
            break;
        paths << path;
    }
    return paths;
}

void frmDBSelect::btnQuit_Click()
{
    NewDB = lstDatabases->count() > 0 ? lstDatabases->currentText() : QString();
    close();
}

void frmDBSelect::btnAbbrechen_Click()
{
    NewDB.clear();
    close();
}

void frmDBSelect::keyPressEvent(QKeyEvent* event)
{
    // QDialog would answer Escape with reject, which leaves NewDB as it is; the cancel handler
    // empties it as well.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        btnAbbrechen_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}
