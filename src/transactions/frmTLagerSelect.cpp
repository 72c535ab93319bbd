/*
 * Lets the user pick one tank from a list filled by the opener and returns the number at the start
 * of the chosen line through Continue. btnQuit_Click sets that number, while btnAbbrechen_Click
 * and Escape set -1. The flag chosen_ tells closeEvent whether one of those handlers has already
 * decided, and showEvent resets it for the next showing.
 */
#include "transactions/frmTLagerSelect.h"

#include "platform/Prompt.h"
#include "shell/ini_access.h"
#include "shell/window_utils.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

frmTLagerSelect::frmTLagerSelect(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTLagerSelect"));
    setWindowTitle(Prompt::kTitle + QStringLiteral("-Lagerauswahl"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* buttons = new QHBoxLayout;
    btnQuit = new QPushButton(QStringLiteral("&Weiter"), this);
    btnQuit->setObjectName(QStringLiteral("btnQuit"));
    btnQuit->setToolTip(QStringLiteral("Änderungen sichern, Fenster schließen"));
    btnAbbrechen = new QPushButton(QStringLiteral("&Abbrechen"), this);
    btnAbbrechen->setObjectName(QStringLiteral("btnAbbrechen"));
    btnAbbrechen->setToolTip(QStringLiteral("Änderungen verwerfen, Fenster schließen"));
    // Without auto-default neither button becomes the one Enter presses, so Enter in the list does
    // not close the dialog.
    for (QPushButton* b : {btnQuit, btnAbbrechen}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);

    Label1 = new QLabel(QStringLiteral("Um die Treibstoffmenge der gelöschten Tankung einem Lager wieder zu zufügen, "
                                       "wählen Sie ein Lager aus der Liste und betätigen Sie die Schaltfläche 'Weiter'"),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    QPalette red = Label1->palette();
    red.setColor(QPalette::WindowText, QColor(128, 0, 0));
    Label1->setPalette(red);
    layout->addWidget(Label1);

    lstLager = new QListWidget(this);
    lstLager->setObjectName(QStringLiteral("lstLager"));
    layout->addWidget(lstLager, 1);

    connect(btnQuit, &QPushButton::clicked, this, &frmTLagerSelect::btnQuit_Click);
    connect(btnAbbrechen, &QPushButton::clicked, this, &frmTLagerSelect::btnAbbrechen_Click);
    ApplyGlobalFont(this);
    resize(420, 300);
}

void frmTLagerSelect::btnQuit_Click()
{
    QListWidgetItem* item = lstLager->currentItem();
    // A list can have a current item that is not selected, so both are tested. A refusal leaves
    // the dialog open and Continue unchanged.
    if (!item || !item->isSelected()) {
        Prompt::message(QStringLiteral("Ungültige Auswahl"), Prompt::Icon::Warning);
        if (lstLager->isEnabled() && lstLager->isVisible())
            lstLager->setFocus();
        return;
    }
    // The token is cut from a local copy, so the list line stays as it is. A line "12 Nord" gives
    // 12; text that is no number would give 0 from toInt, not -1.
    QString rest = item->text();
    Continue = NextToken(rest, QLatin1Char(' ')).trimmed().toInt();
    chosen_ = true;
    accept();
}

void frmTLagerSelect::btnAbbrechen_Click()
{
    Continue = -1;
    chosen_ = true;
    reject();
}

void frmTLagerSelect::keyPressEvent(QKeyEvent* event)
{
    // QDialog answers Escape with a bare reject(), which would leave a number from an earlier
    // showing in Continue.
    if (event->key() == Qt::Key_Escape) {
        btnAbbrechen_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmTLagerSelect::closeEvent(QCloseEvent* event)
{
    // the close box makes no choice: the fuel goes back to no tank
    if (!chosen_)
        Continue = -1;
    QDialog::closeEvent(event);
}

void frmTLagerSelect::showEvent(QShowEvent* event)
{
    // If the flag survived from an earlier showing, the close box would leave that showing's tank
    // number in Continue.
    chosen_ = false;
    QDialog::showEvent(event);
}
