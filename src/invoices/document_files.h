#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace Invoices {

// The document window's file dialogs. Both offer rich-text files only; the open dialog takes
// an existing file, the save dialog asks before it overwrites one.
enum class DocumentFileMode { Open, Save };

// Shows the dialog; the chosen path, or an empty text when the user cancelled.
using DocumentFileDialog =
    std::function<QString(QWidget* owner, DocumentFileMode mode, const QString& initialName)>;
// Replaces the dialog (tests); an empty one restores the real dialog. Returns the previous.
DocumentFileDialog SetDocumentFileDialog(DocumentFileDialog dialog);
QString ChooseDocumentFile(QWidget* owner, DocumentFileMode mode, const QString& initialName);

} // namespace Invoices
