/*
 * Lets the user pick the rich-text file to open or save. ChooseDocumentFile asks the function held
 * in Slot, if there is one, and otherwise shows the file dialog of RealDialog; an empty result
 * means cancelled.
 */
#include "invoices/document_files.h"

#include "shell/window_utils.h"

#include <QFileDialog>
#include <QFileInfo>

namespace Invoices {

namespace {

QString RealDialog(QWidget* owner, DocumentFileMode mode, const QString& initialName)
{
    QFileDialog dialog(owner);
    dialog.setNameFilter(QStringLiteral("Dokument (*.rtf *.RTF)"));
    if (mode == DocumentFileMode::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        // the dialog asks before an existing file is overwritten
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    }
    dialog.setDirectory(FileDialogStart());
    if (!initialName.isEmpty()) {
        const QFileInfo info(initialName);
        // A known name moves the dialog from the default folder to its own folder and preselects
        // the file.
        dialog.setDirectory(FileDialogStart(info.absolutePath()));
        dialog.selectFile(info.fileName());
    }
    PrepareFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

DocumentFileDialog& Slot()
{
    static DocumentFileDialog dialog;
    return dialog;
}

} // namespace

DocumentFileDialog SetDocumentFileDialog(DocumentFileDialog dialog)
{
    // The moved-from function is in an unspecified state, so Slot is assigned at once, before it
    // can be tested for emptiness.
    DocumentFileDialog previous = std::move(Slot());
    Slot() = std::move(dialog);
    return previous;
}

QString ChooseDocumentFile(QWidget* owner, DocumentFileMode mode, const QString& initialName)
{
    return Slot() ? Slot()(owner, mode, initialName) : RealDialog(owner, mode, initialName);
}

} // namespace Invoices
