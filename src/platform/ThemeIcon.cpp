#include "platform/ThemeIcon.h"

#include <QApplication>
#include <QPixmap>
#include <QStandardPaths>

namespace {

// A desktop names its icon theme and it holds the names the tools ask for. Without a desktop
// session (a bare X server, a window manager alone, the offscreen platform) Qt names no theme
// or "hicolor", which holds none of them: then the pictures come from the theme the program's
// packages install. It is the named theme's fallback, so a desktop's own theme keeps every
// picture it has and lends the rest from there; without a named theme it is the theme itself.
// The installed icon folders are searched as well, and set last, so that Qt reads the themes
// again with their fallback.
void UseInstalledIconTheme()
{
    static const bool done = [] {
        const QString installed = QStringLiteral("Adwaita");
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
            const QString icons = data + QStringLiteral("/icons");
            if (!paths.contains(icons))
                paths << icons;
        }
        QIcon::setFallbackThemeName(installed);
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(installed);
        QIcon::setThemeSearchPaths(paths);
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
