#pragma once
#include <QString>
#include <functional>

class QWidget;

// The dialogs through which the administration asks for files and folders. Tests replace
// them; the program uses the real dialogs.
namespace Admin {

// The save-file dialog of a new database location: the chosen full path, "" when cancelled.
extern std::function<QString(QWidget* owner, const QString& preset)> ChooseDatabaseFile;
// The folder dialog of the backup folder: the chosen folder, "" when cancelled.
extern std::function<QString(QWidget* owner, const QString& title, const QString& startFolder)> ChooseFolder;

// The query of the station grid, set when the administration window loads.
extern QString StationListSql;

} // namespace Admin
