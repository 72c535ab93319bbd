#include "shell/desktop_launcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <optional>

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

// The folders the launcher looks for desktop entries in: "applications" in the user's data
// folder, then in each system data folder. It splits the list at ":" and at blanks alike.
QStringList applicationFolders()
{
    QString user = qEnvironmentVariable("XDG_DATA_HOME");
    if (user.isEmpty())
        user = qEnvironmentVariable("HOME") + QStringLiteral("/.local/share");
    QString system = qEnvironmentVariable("XDG_DATA_DIRS");
    if (system.isEmpty())
        system = QStringLiteral("/usr/local/share/:/usr/share/");
    static const QRegularExpression separators(QStringLiteral("[:\\s]+"));
    QStringList folders;
    for (const QString& folder : (user + QLatin1Char(':') + system).split(separators, Qt::SkipEmptyParts))
        folders << folder + QStringLiteral("/applications/");
    return folders;
}

// The entry file the launcher takes in `folder`: the name as it is, or with its first "-" as a
// folder ("vendor-app.desktop" as "vendor/app.desktop"), else the first found in the folders
// below, by name. A folder reached twice through links is searched once.
std::optional<QString> findEntry(const QString& entryName, const QString& folder, QSet<QString>& searched)
{
    QString vendorPath = entryName;
    const qsizetype dash = vendorPath.indexOf(QLatin1Char('-'));
    if (dash >= 0)
        vendorPath[dash] = QLatin1Char('/');
    for (const QString& name : {entryName, vendorPath}) {
        const QFileInfo file(folder + name);
        if (file.exists() && file.isReadable())
            return file.filePath();
    }
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || searched.contains(canonical))
        return std::nullopt;
    searched.insert(canonical);
    for (const QString& below : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (auto found = findEntry(entryName, folder + below + QLatin1Char('/'), searched))
            return found;
    }
    return std::nullopt;
}

// The value of the first line "key=..." of the entry's group "[Desktop Entry]". The launcher
// reads the file line by line and leaves out a last line without its line end.
QString entryValue(const QString& entryFile, const QString& key)
{
    QFile file(entryFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray prefix = key.toUtf8() + '=';
    bool inDesktopEntry = false;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (!line.endsWith('\n'))
            break;
        line.chop(1);
        if (line == "[Desktop Entry]")
            inDesktopEntry = true;
        else if (line.startsWith('['))
            inDesktopEntry = false;
        else if (inDesktopEntry && line.startsWith(prefix))
            return QString::fromUtf8(line.mid(prefix.size()));
    }
    return {};
}

} // namespace

bool DesktopEntryRuns(const QString& entryName)
{
    if (entryName.isEmpty())
        return false;
    QSet<QString> searched;
    for (const QString& folder : applicationFolders()) {
        const std::optional<QString> entry = findEntry(entryName, folder, searched);
        if (!entry)
            continue;
        // the launcher runs the first entry it finds, or fails with it
        const QString tryExec = entryValue(*entry, QStringLiteral("TryExec")).trimmed();
        return programFound(firstWord(entryValue(*entry, QStringLiteral("Exec")))) &&
               (tryExec.isEmpty() || programFound(tryExec));
    }
    return false;
}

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
