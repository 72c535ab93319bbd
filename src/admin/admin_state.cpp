#include "admin/admin_state.h"

#include "shell/window_utils.h"

#include <QFileDialog>

namespace Admin {

std::function<QString(QWidget*, const QString&)> ChooseDatabaseFile = [](QWidget* owner, const QString& preset) {
    // a save dialog that takes only an existing file: the new place must hold a database
    // already, or receive the copy that replaces it
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("Datenbank (*.mdb *.MDB *.Mdb)"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setDirectory(FileDialogStart());
    if (!preset.isEmpty())
        dialog.selectFile(preset);
    PrepareFileDialog(dialog);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                   : QString();
};

std::function<QString(QWidget*, const QString&, const QString&)> ChooseFolder =
    [](QWidget* owner, const QString& title, const QString& startFolder) {
        return BrowseForFolder(owner, title, startFolder);
    };

QString StationListSql;

} // namespace Admin
