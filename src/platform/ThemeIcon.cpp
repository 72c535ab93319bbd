#include "platform/ThemeIcon.h"

#include <QApplication>
#include <QPixmap>

QIcon ThemeIcon(const QString& name, QStyle::StandardPixmap fallback)
{
    for (const QString& candidate : {name, name + QStringLiteral("-symbolic")}) {
        const QIcon themed = QIcon::fromTheme(candidate);
        if (!themed.isNull() && !themed.pixmap(16).isNull())
            return themed;
    }
    return QApplication::style()->standardIcon(fallback);
}
