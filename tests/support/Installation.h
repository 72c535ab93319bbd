#pragma once
#include "support/TempDir.h"

#include <QString>

// A new, empty installation made by the set-up tool in a scratch folder: "Quorvel.INI",
// "Quorvel.MDB" and "ORBA.MDW" with the administrator "ORBA". With a folderLength the
// installation lies in a folder of that many characters deep inside the scratch folder
// (MakeDeepFolder).
class Installation {
public:
    explicit Installation(const QString& password = QStringLiteral("geheim"), int folderLength = 0);

    bool valid() const { return ok_; }
    QString folder() const { return folder_; }
    QString iniPath() const { return file(QStringLiteral("Quorvel.INI")); }
    QString databasePath() const { return file(QStringLiteral("Quorvel.MDB")); }
    QString workgroupPath() const { return file(QStringLiteral("ORBA.MDW")); }
    QString file(const QString& name) const { return folder_ + QLatin1Char('/') + name; }
    QString errors() const { return errors_; }

private:
    TempDir dir_;
    QString folder_;
    bool ok_ = false;
    QString errors_;
};
