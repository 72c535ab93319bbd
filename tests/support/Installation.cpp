#include "support/Installation.h"

#include "build_paths.h"

#include <QProcess>

Installation::Installation(const QString& password)
{
    QProcess setup;
    setup.start(QStringLiteral(QUORVEL_BUILD_DIR "/tools/quorvel-setup"), {dir_.path(), password});
    ok_ = setup.waitForFinished(-1) && setup.exitStatus() == QProcess::NormalExit && setup.exitCode() == 0;
    errors_ = QString::fromLocal8Bit(setup.readAllStandardError());
}
