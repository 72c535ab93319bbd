#pragma once
#include <QIcon>
#include <QString>
#include <QStyle>

// The picture of a tool button: the desktop icon theme's icon of the freedesktop name (or its
// "-symbolic" variant, which is all some themes ship), else the style's standard icon, so that
// a desktop without a theme still shows a picture and never an abbreviation.
QIcon ThemeIcon(const QString& name, QStyle::StandardPixmap fallback);
