/*
 * Builds and shows a small modal notice that a named window is not available yet. TextFor is
 * static, so the wording can be had without creating a dialog.
 */
#include "shell/placeholders.h"

#include "platform/Prompt.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmPlaceholder::frmPlaceholder(const QString& windowName, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPlaceholder"));
    setWindowTitle(Prompt::kTitle + QStringLiteral("-") + windowName);
    setModal(true);
    setMinimumWidth(320);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(TextFor(windowName), this);
    text->setObjectName(QStringLiteral("lblText"));
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

QString frmPlaceholder::TextFor(const QString& windowName)
{
    return QStringLiteral("Das Fenster \u201E%1\u201C ist noch nicht verfügbar.").arg(windowName);
}

void ShowPlaceholder(QWidget* parent, const QString& windowName)
{
    frmPlaceholder dialog(windowName, parent);
    // exec blocks until the dialog closes, which lets it live on the stack; its result is dropped
    // because OK and Escape mean the same here.
    dialog.exec();
}
