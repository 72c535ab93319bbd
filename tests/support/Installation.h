#pragma once
#include "support/TempDir.h"

#include <QString>

// A new, empty installation made by the set-up tool in a scratch folder: "Quorvel.INI",
// "Quorvel.MDB" and "ORBA.MDW" with the administrator "ORBA".
class Installation {
public:
    explicit Installation(const QString& password = QStringLiteral("geheim"));

    bool valid() const { return ok_; }
    QString folder() const { return dir_.path(); }
    QString iniPath() const { return dir_.file(QStringLiteral("Quorvel.INI")); }
    QString databasePath() const { return dir_.file(QStringLiteral("Quorvel.MDB")); }
    QString workgroupPath() const { return dir_.file(QStringLiteral("ORBA.MDW")); }
    QString file(const QString& name) const { return dir_.file(name); }
    QString errors() const { return errors_; }

private:
    TempDir dir_;
    bool ok_ = false;
    QString errors_;
};
