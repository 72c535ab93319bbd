/*
 * Gives selection dialogs their common focus, operator and closing behaviour. Watched boxes send
 * their events through eventFilter, which recolours them and passes a lost focus on to the derived
 * dialog's EntryLeft.
 */
#include "shell/SelectionDialog.h"

#include "shell/EditDialog.h"
#include "shell/sql_text.h"
#include "shell/window_utils.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

SelectionDialog::SelectionDialog(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void SelectionDialog::WatchEntry(QLineEdit* box)
{
    box->installEventFilter(this);
}

bool SelectionDialog::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (box && event->type() == QEvent::FocusIn) {
        SetBaseColour(box, EditDialog::FocusColour());
    } else if (box && event->type() == QEvent::FocusOut) {
        SetBaseColour(box, QApplication::palette().color(QPalette::Base));
        // Runs after the colour is reset, so a colour that EntryLeft sets is not overwritten.
        EntryLeft(box, static_cast<QFocusEvent*>(event));
    }
    return QDialog::eventFilter(watched, event);
}

void SelectionDialog::SetOperator(QPushButton* button)
{
    button->setText(NextOperator(button->text()));
}

void SelectionDialog::done(int result)
{
    // Must be set before QDialog::done, which hides the window and can thereby trigger the last
    // focus loss.
    closed_ = true;
    QDialog::done(result);
}

void SelectionDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        // Replaces QDialog's own Escape handling, which would call reject directly.
        Cancel();
        return;
    }
    QDialog::keyPressEvent(event);
}
