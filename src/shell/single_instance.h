#pragma once
#include <QLocalServer>
#include <QString>

// Finds a copy of the program already running for the same installation. The first copy
// listens on a local socket named after the user and the installation's settings file; a
// later copy that can connect to it knows it is not alone. Copies of other installations (the
// demo beside a real one) use other sockets and run side by side.
class SingleInstance {
public:
    // The socket name of the current user's copy for the installation whose settings file
    // is iniPath (the same file reached by another path gives the same name).
    static QString ServerNameForInstallation(const QString& iniPath);

    explicit SingleInstance(QString serverName);
    ~SingleInstance();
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
    int cleanupId_ = 0;
};
