#include "installation_files.h"

#include "admin/database_jobs.h"
#include "platform/Paths.h"

#include <QDir>

InstallationFiles::InstallationFiles(const QString& folder)
{
    const QDir dir(folder);
    ini = dir.filePath(QStringLiteral("Quorvel.INI"));
    database = dir.filePath(QStringLiteral("Quorvel.MDB"));
    workgroup = dir.filePath(QStringLiteral("ORBA.MDW"));
    // named as the program names them from the settings' defaults, which lie in the
    // settings' folder
    const QString settingsFolder = Paths::folderOf(ini);
    backup = Paths::resolveIn(BackupFileName(QString(), database), settingsFolder);
    scratch = dir.filePath(QStringLiteral("Quorvel_tmp.mdb"));
    archive = Paths::resolveIn(ArchiveFileName(Paths::kWindowsRoot, QStringLiteral("31.12.2005")), settingsFolder);
}
