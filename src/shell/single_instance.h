#pragma once
#include <QLocalServer>
#include <QString>

// Finds a copy of the program already running for the same user on this computer. The first
// copy listens on a local socket named after the user; a later copy that can connect to it
// knows it is not alone.
class SingleInstance {
public:
    // The socket name of the current user's copy.
    static QString ServerNameForUser();

    explicit SingleInstance(QString serverName = ServerNameForUser());
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when no other copy answers; this copy then answers later ones for as long as this
    // object lives. False when a running copy answered.
    bool Claim();

    bool IsListening() const { return server_.isListening(); }
    const QString& ServerName() const { return name_; }

private:
    QString name_;
    QLocalServer server_;
};
