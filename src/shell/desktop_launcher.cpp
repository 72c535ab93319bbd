#include "shell/desktop_launcher.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace {

// A program the launcher runs by name: a name with a "/" as it is, any other in a folder of
// PATH (an empty entry being the working folder), as a regular file this user may run.
bool programFound(const QString& program)
{
    if (program.isEmpty())
        return false;
    const auto runnable = [](const QString& path) {
        const QFileInfo file(path);
        return file.isFile() && file.isExecutable();
    };
    if (program.contains(QLatin1Char('/')))
        return runnable(program);
    const QStringList folders = qEnvironmentVariable("PATH").split(QLatin1Char(':'));
    return std::any_of(folders.begin(), folders.end(), [&](const QString& folder) {
        return runnable((folder.isEmpty() ? QStringLiteral(".") : folder) + QLatin1Char('/') + program);
    });
}

// The first word of a command line, as the shell splits it at blanks and tabs.
QString firstWord(const QString& commandLine)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    return commandLine.split(blanks, Qt::SkipEmptyParts).value(0);
}

} // namespace

bool LauncherHasOtherViewers()
{
    QStringList browsers;
    // the launcher leaves itself out of $BROWSER
    for (const QString& browser : qEnvironmentVariable("BROWSER").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (browser != QStringLiteral("xdg-open"))
            browsers << firstWord(browser);
    }
    if (browsers.isEmpty())
        browsers = QStringLiteral("x-www-browser:firefox:iceweasel:seamonkey:mozilla:epiphany:konqueror:chromium:"
                                  "chromium-browser:google-chrome:www-browser:links2:elinks:links:lynx:w3m")
                       .split(QLatin1Char(':'));
    const QStringList ways = QStringList{QStringLiteral("run-mailcap"), QStringLiteral("mimeopen")} + browsers;
    return std::any_of(ways.begin(), ways.end(), programFound);
}
