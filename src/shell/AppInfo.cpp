/*
 * Joins the three version constants with dots, here to 3.0.0.
 */
#include "shell/AppInfo.h"

namespace AppInfo {
QString versionText()
{
    return QStringLiteral("%1.%2.%3").arg(kMajor).arg(kMinor).arg(kRevision);
}
}
