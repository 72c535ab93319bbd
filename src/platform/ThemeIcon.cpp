#include "platform/ThemeIcon.h"

#include <QApplication>
#include <QPixmap>
#include <QStandardPaths>

namespace {

// Without a desktop that names its icon theme (a bare X session, a window manager alone) Qt
// looks for no theme at all: then the installed icon folders are searched, and the theme the
// program's packages bring, so that the tools still show their pictures.
void UseInstalledIconTheme()
{
    static const bool done = [] {
        if (!QIcon::themeName().isEmpty())
            return true;
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
            const QString icons = data + QStringLiteral("/icons");
            if (!paths.contains(icons))
                paths << icons;
        }
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    (void)done;
}

} // namespace

QIcon ThemeIcon(const QString& name, QStyle::StandardPixmap fallback)
{
    UseInstalledIconTheme();
    for (const QString& candidate : {name, name + QStringLiteral("-symbolic")}) {
        const QIcon themed = QIcon::fromTheme(candidate);
        if (!themed.isNull() && !themed.pixmap(16).isNull())
            return themed;
    }
    return QApplication::style()->standardIcon(fallback);
}
