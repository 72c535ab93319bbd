// quorvel-setup [--demo] <folder> <password> [installation-id]
// quorvel-setup --demo-station <folder> <scenario-file>
// quorvel-setup --demo-port <folder> <device>
//
// Creates a new, empty installation in a folder: the settings file "Quorvel.INI", the
// database "Quorvel.MDB" with every table, index and required row, and the workgroup file
// "ORBA.MDW" with the administrator "ORBA" and the given password. An existing
// installation is never overwritten. With --demo the installation is filled with the demo
// depot (a year of an invented fleet, dated up to yesterday).
//
// For the demo's simulated station (scripts/demo_station.sh): --demo-station writes the
// station simulator's scenario with a few new fuellings of the demo's vehicles, --demo-port
// points the demo INI's serial port at the simulator's device. Both refuse an installation
// that is not the demo's, or whose port was set to a device of its own.
#include "demo_depot.h"
#include "installation_files.h"
#include "platform/Calendar.h"
#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "platform/JetDatabase.h"
#include "platform/RegionalSettings.h"
#include "platform/Workgroup.h"
#include "shell/schema.h"

#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

const QString kAdministrator = QStringLiteral("ORBA");

int fail(const QString& text, int code = 1)
{
    std::fprintf(stderr, "quorvel-setup: %s\n", qPrintable(text));
    return code;
}

// A path the settings file can hold as it is and the program reads back whole: code page 1252,
// and one the system takes. A database (the workgroup file is one too) needs a name the
// database engine takes, whose limit lies far lower: with the journal's name it makes beside
// it, the longest of the installation's database files sets how deep the folder may lie.
bool storable(const QString& path, bool database)
{
    return IniFile::isWholePath(path) && Cp1252::decode(Cp1252::encode(path)) == path
           && (!database || jet::Database::takesName(path));
}

} // namespace

int main(int argc, char** argv)
{
    // the program's import, which books the demo's fuellings, shows a busy pointer
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // numbers are written and read as the program does
    UseProgramRegionalSettings();
    QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("--demo-station") || mode == QLatin1String("--demo-port")) {
        if (args.size() != 4)
            return fail(QStringLiteral("Aufruf: quorvel-setup ") + mode + QStringLiteral(" <Ordner> <Datei>"), 2);
        const QString folder = QFileInfo(args[2]).absoluteFilePath();
        const QString error = mode == QLatin1String("--demo-port")
                                  ? SetDemoStationPort(folder, args[3])
                                  : WriteDemoStationScenario(folder, args[3], Calendar::Now());
        return error.isEmpty() ? 0 : fail(error, 3);
    }
    const bool demo = mode == QLatin1String("--demo");
    if (demo)
        args.removeAt(1);
    if (args.size() < 3 || args.size() > 4)
        return fail(QStringLiteral("Aufruf: quorvel-setup [--demo] <Ordner> <Kennwort> [Installationsnummer]"), 2);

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
    const InstallationFiles files(folder);
    const QString& iniPath = files.ini;
    const QString& databasePath = files.database;
    const QString& workgroupPath = files.workgroup;
    for (const QString& path : {iniPath, databasePath, workgroupPath}) {
        if (QFileInfo::exists(path))
            return fail(QStringLiteral("Es besteht bereits eine Installation: ") + path);
    }
    // A copy made in the program's private folder beside a file reaches the engine through
    // the folder held open (jet::PrivateFolder), under a short name of its own: only the
    // names below count. A backup the engine could not open would be made, but never read back.
    for (const QString& path : QStringList{iniPath} + files.databases()) {
        if (!storable(path, path != iniPath))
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

    if (demo) {
        const QString error = BuildDemoDepot(folder, Calendar::Today());
        if (!error.isEmpty()) {
            undo();
            QFile::remove(dir.filePath(QStringLiteral("Quorvel.sys")));
            return fail(error);
        }
    }

    std::printf("%s\n", qPrintable(QStringLiteral("Installation angelegt: ") + iniPath));
    return 0;
}
