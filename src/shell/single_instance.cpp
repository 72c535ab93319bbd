#include "shell/single_instance.h"

#include "platform/Terminate.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalSocket>
#include <unistd.h>

QString SingleInstance::ServerNameForInstallation(const QString& iniPath)
{
    const QFileInfo info(iniPath);
    const QString canonical = info.canonicalFilePath();
    const QString file = canonical.isEmpty() ? info.absoluteFilePath() : canonical;
    // a short digest keeps the socket's path within the system's limit for any folder
    const QByteArray digest = QCryptographicHash::hash(file.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("Quorvel-frmStart-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
}

SingleInstance::SingleInstance(QString serverName)
    : name_(std::move(serverName))
{
    // Answer a later copy by accepting and dropping its connection: connecting is the message.
    QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] {
        while (QLocalSocket* s = server_.nextPendingConnection()) {
            s->disconnectFromServer();
            s->deleteLater();
        }
    });
}

SingleInstance::~SingleInstance()
{
    if (cleanupId_ != 0)
        Terminate::removeCleanup(cleanupId_);
}

bool SingleInstance::Claim()
{
    {
        QLocalSocket probe;
        probe.connectToServer(name_);
        if (probe.waitForConnected(1000)) {
            probe.disconnectFromServer();
            return false;
        }
    }
    // Nobody answers: a socket file left behind by a crashed copy must not block the start.
    QLocalServer::removeServer(name_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    // When listening fails the copy still starts: the test is a courtesy, not a lock.
    // A program that ends without unwinding to this object takes its socket file with it.
    if (server_.listen(name_) && cleanupId_ == 0)
        cleanupId_ = Terminate::addCleanup([this] { server_.close(); });
    return true;
}
