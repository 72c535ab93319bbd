// Pictures of windows for a person to look at.
#pragma once

#include <QDir>
#include <QPixmap>
#include <QString>
#include <QWidget>

// Grabs the window as it stands; with QUORVEL_SCREENSHOTS naming a folder the picture is kept
// there as <name>.png. Returns the picture's size, so that a test can hold it against the
// window's own.
inline QSize KeepScreenshot(QWidget& window, const QString& name)
{
    const QPixmap picture = window.grab();
    const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOTS");
    if (!folder.isEmpty())
        picture.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    return picture.size();
}
