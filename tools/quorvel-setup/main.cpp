// quorvel-setup <folder> <password> [installation-id]
//
// Creates a new, empty installation in a folder: the settings file "Quorvel.INI", the
// database "Quorvel.MDB" with every table, index and required row, and the workgroup file
// "ORBA.MDW" with the administrator "ORBA" and the given password. An existing
// installation is never overwritten.
#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "platform/Workgroup.h"
#include "shell/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

const QString kIniName = QStringLiteral("Quorvel.INI");
const QString kDatabaseName = QStringLiteral("Quorvel.MDB");
const QString kWorkgroupName = QStringLiteral("ORBA.MDW");
const QString kAdministrator = QStringLiteral("ORBA");
// the program reads at most 79 characters of a setting
constexpr int kMostIniChars = 79;

int fail(const QString& text, int code = 1)
{
    std::fprintf(stderr, "quorvel-setup: %s\n", qPrintable(text));
    return code;
}

// A path the settings file can hold as it is: code page 1252 and short enough to be read back whole.
bool storable(const QString& path)
{
    return path.size() <= kMostIniChars && Cp1252::decode(Cp1252::encode(path)) == path;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3 || args.size() > 4)
        return fail(QStringLiteral("Aufruf: quorvel-setup <Ordner> <Kennwort> [Installationsnummer]"), 2);

    const QString folder = QFileInfo(args[1]).absoluteFilePath();
    const QString password = args[2];
    qint64 installationId = 0;
    if (args.size() == 4) {
        bool ok = false;
        installationId = args[3].toLongLong(&ok, 0);
        if (!ok || installationId < 0)
            return fail(QStringLiteral("Ungültige Installationsnummer: ") + args[3], 2);
    }
    if (password.isEmpty())
        return fail(QStringLiteral("Das Kennwort darf nicht leer sein."), 2);

    const QDir dir(folder);
    const QString iniPath = dir.filePath(kIniName);
    const QString databasePath = dir.filePath(kDatabaseName);
    const QString workgroupPath = dir.filePath(kWorkgroupName);
    for (const QString& path : {iniPath, databasePath, workgroupPath}) {
        if (QFileInfo::exists(path))
            return fail(QStringLiteral("Es besteht bereits eine Installation: ") + path);
        if (!storable(path))
            return fail(QStringLiteral("Der Pfad ist zu lang oder enthält Zeichen, die die INI-Datei nicht "
                                       "aufnehmen kann: ") + path);
    }
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("Der Ordner kann nicht angelegt werden: ") + folder);

    // Whatever this run made is removed again when a later step fails.
    QStringList made;
    const auto undo = [&] {
        for (const QString& path : made)
            for (const char* suffix : {"", "-wal", "-shm"})
                QFile::remove(path + QLatin1String(suffix));
    };

    try {
        made << databasePath;
        jet::Database db = CreateNewDatabase(databasePath, installationId);
        db.MakeDurable();
        db.Close();
    } catch (const jet::Error& e) {
        undo();
        return fail(QStringLiteral("Fehler beim Erstellen der Datenbank, Code: ") + e.description());
    }

    const Workgroup::Result group = Workgroup::create(workgroupPath, kAdministrator, password);
    if (!group) {
        undo();
        return fail(QStringLiteral("Fehler beim Erstellen der Arbeitsgruppendatei, Code: ") + group.text());
    }
    made << workgroupPath;

    made << iniPath;
    if (!IniFile::writeString(QStringLiteral("Quorvel"), QStringLiteral("DBName"), databasePath, iniPath)
        || !IniFile::writeString(QStringLiteral("Options"), QStringLiteral("SystemDB"), workgroupPath, iniPath)) {
        undo();
        return fail(QStringLiteral("Die INI-Datei kann nicht geschrieben werden: ") + iniPath);
    }

    std::printf("%s\n", qPrintable(QStringLiteral("Installation angelegt: ") + iniPath));
    return 0;
}
