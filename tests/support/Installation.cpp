/*
 * Runs the set-up tool to its end while constructing and keeps its success and error text.
 */
#include "support/Installation.h"

#include "support/DeepFolder.h"
#include "build_paths.h"

#include <QProcess>

// dir_ must stay declared before folder_, which takes its path.
Installation::Installation(const QString& password, int folderLength)
    : folder_(folderLength > 0 ? MakeDeepFolder(dir_.path(), folderLength) : dir_.path())
{
    if (folder_.isEmpty()) {
        errors_ = QStringLiteral("no folder of %1 characters below %2").arg(folderLength).arg(dir_.path());
        return;
    }
    QProcess setup;
    setup.start(QStringLiteral(QUORVEL_BUILD_DIR "/tools/quorvel-setup"), {folder_, password});
    // A crashed tool's exit code means nothing, so the exit status is asked first.
    ok_ = setup.waitForFinished(-1) && setup.exitStatus() == QProcess::NormalExit && setup.exitCode() == 0;
    errors_ = QString::fromLocal8Bit(setup.readAllStandardError());
}
