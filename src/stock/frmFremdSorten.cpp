/*
 * Fits the general list window of ListPicker to the table FremdSorten. The constructor arranges
 * the widgets the base supplies, and the overrides pass each load and change straight to the
 * foreign grade functions on the main database, so no state of the list is held here.
 * PickForeignGradeName wraps the window for callers that only want a name.
 */
#include "stock/frmFremdSorten.h"

#include "platform/Prompt.h"
#include "platform/Twips.h"
#include "shell/ini_access.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"
#include "stock/foreign_grades.h"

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
    : ListPicker(parent,
                 Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                     | Qt::MSWindowsFixedSizeDialogHint,
                 "lstSorten", kNameLength)
{
    setObjectName(QStringLiteral("frmFremdSorten"));

    auto* rows = new QGridLayout(pnlButtons);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(btnQuit, 0, 0);
    rows->addWidget(btnSelect, 0, 1, 1, 2);
    rows->addWidget(btnNeu, 1, 0);
    rows->addWidget(btnEdit, 1, 1);
    rows->addWidget(btnDelete, 1, 2);

    auto* edit = new QVBoxLayout(pnlEdit);
    edit->addWidget(txtEdit);
    auto* editButtons = new QHBoxLayout;
    editButtons->addWidget(btnOK);
    editButtons->addWidget(btnCancel);
    edit->addLayout(editButtons);

    // the edit panel lies over the top of the list while it is shown
    auto* body = new QGridLayout;
    body->addWidget(lstSorten, 0, 0);
    // Without the top alignment the panel would fill the whole cell and cover the list completely.
    body->addWidget(pnlEdit, 0, 0, Qt::AlignTop);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(pnlButtons);
    main->addLayout(body, 1);

    ApplyGlobalFont(this);
    resize(Twips::toPixels(3165), Twips::toPixels(3840));
    // Runs in this constructor, where virtual calls already reach the overrides below; during the
    // constructor of ListPicker they would not.
    CreateWindowContent();
}

QString frmFremdSorten::Caption() const { return Prompt::kTitle + QStringLiteral("-Sorten"); }
QStringList frmFremdSorten::LoadEntries() { return LoadForeignGrades(Shell::MainDatabase); }
void frmFremdSorten::AddEntry(const QString& name) { AddForeignGrade(Shell::MainDatabase, name); }
void frmFremdSorten::RenameEntry(const QString& old, const QString& name)
{
    RenameForeignGrade(Shell::MainDatabase, old, name);
}
void frmFremdSorten::DeleteEntry(const QString& name) { DeleteForeignGrade(Shell::MainDatabase, name); }

QString PickForeignGradeName(QWidget* parent)
{
    // The window lives on the stack, so the modal call has to return before Continue is read; the
    // name is copied out before the window is destroyed.
    frmFremdSorten window(parent);
    CenterAndShowForm(&window, true);
    return window.Continue;
}
