// Pictures of windows for a person to look at.
#pragma once

#include "platform/PrintDocument.h"

#include <QDir>
#include <QImage>
#include <QPainter>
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

// A page of a print as the paper shows it, at 100 dpi on white; with QUORVEL_SCREENSHOTS
// naming a folder the picture is kept there as <name>.png. Returns the picture.
inline QImage KeepPagePicture(const print::PrintDocument& doc, int page, const QString& name)
{
    constexpr int kDpi = 100;
    QImage picture(doc.PageWidth() * kDpi / print::kTwipsPerInch, doc.PageHeight() * kDpi / print::kTwipsPerInch,
                   QImage::Format_RGB32);
    picture.setDotsPerMeterX(qRound(kDpi / 0.0254));
    picture.setDotsPerMeterY(qRound(kDpi / 0.0254));
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        doc.renderPage(painter, page);
    }
    const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOTS");
    if (!folder.isEmpty())
        picture.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    return picture;
}
