#pragma once
#include "platform/JetDatabase.h"

#include <QString>

namespace jet {

// The session of a logged-in user; databases are opened through it. Checking the
// password against the workgroup file happens before a Workspace is made.
class Workspace {
public:
    Workspace() = default;
    explicit Workspace(QString userName) : user_(std::move(userName)) {}

    const QString& userName() const { return user_; }
    // Opens an existing database (see Database::open for the errors).
    Database OpenDatabase(const QString& path) const { return Database::open(path, user_); }
    Database CreateDatabase(const QString& path) const { return Database::create(path, user_); }

private:
    QString user_ = QStringLiteral("Admin");
};

} // namespace jet
