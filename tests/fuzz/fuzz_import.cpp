// The whole import of a fuzzed fuel-data file into a fresh database. Whatever the file holds,
// the database stays sound and every tank's stock fell by exactly the quantities booked from
// it: a line is booked whole or not at all.
#include "fuzz_support.h"
#include "link/fuel_import.h"
#include "link/fleet_sync.h"
#include "link/link_state.h"
#include "platform/IniFile.h"
#include "platform/JetDatabase.h"
#include "shell/schema.h"
#include "shell/shell_state.h"

#include <QDir>
#include <QFile>

namespace {

QString folderFile(const QString& name) { return QDir(fuzzDir().path()).filePath(name); }

// Station 1 "Hof": pump A on tank 1 (Diesel), B on tank 2 (Super), C on none, D on a tank
// that does not exist; vehicles 17 and 10, driver 42. One grade per tank, so the bookings
// of a tank are the fuellings of its grade.
QString templateDatabase()
{
    const QString path = folderFile(QStringLiteral("template.mdb"));
    jet::Database db = Shell::WorkgroupWorkspace.CreateDatabase(path);
    CreateDatabaseTables(db);
    for (const char* sql : {
             "INSERT INTO Sorten (Nr, Bezeichnung) VALUES (1, 'Diesel'), (2, 'Super')",
             "INSERT INTO Lager (Nr, Bezeichnung, Sorte, Menge, Wert) VALUES (1, 'T1', 1, 100000, 1000), "
             "(2, 'T2', 2, 50000, 500)",
             "INSERT INTO Stationen (Nr, Bezeichnung, KurzBezeichnung, LagerA, LagerB, LagerD) VALUES "
             "(1, 'Hof', 'HOF', 1, 2, 7)",
             "INSERT INTO Personal (Nr, Name, Vorname) VALUES (42, 'Muster', 'Max')",
             "INSERT INTO Fuhrpark (Nr, Kennzeichen, Verbrauch, Toleranz, \"KM-Stand\", Rabatt) VALUES "
             "(17, 'HH-AB 1', 8, 10, 12000, 2), (10, 'HH-AB 2', 7, 10, 0, 0)",
         })
        db.Execute(QString::fromLatin1(sql));
    db.Close();
    return path;
}

qint64 stockOf(int tank)
{
    return Shell::MainDatabase.scalar(QStringLiteral("SELECT Menge FROM Lager WHERE Nr = ?"), {tank}).toLongLong();
}

qint64 bookedOf(const char* grade)
{
    return Shell::MainDatabase
        .scalar(QStringLiteral("SELECT coalesce(sum(Menge), 0) FROM Tankdaten WHERE Sorte = ?"), {QString::fromLatin1(grade)})
        .toLongLong();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzSetUp(argc, argv);
    Shell::IniFilePath = folderFile(QStringLiteral("Quorvel.INI"));
    QFile sys(folderFile(QStringLiteral("Quorvel.sys")));
    sys.open(QIODevice::WriteOnly);
    sys.write("V 1 2 3 4 5 6 7 8 9 10 3\r\n");
    sys.close();
    IniFile::writeString(QStringLiteral("Quorvel"), QStringLiteral("SystemFile"), sys.fileName(), Shell::IniFilePath);
    Shell::WorkgroupWorkspace = jet::Workspace(QStringLiteral("Admin"));
    Shell::LinkSetup = {};
    // takeover readings reach the list sent to the stations
    Link::FleetSyncEnabled = true;
    templateDatabase();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 20000)
        return 0;
    QByteArray bytes = fuzzBytes(data, size);
    // the first byte chooses the operation mode, the rest is the file
    const bool atm = !bytes.isEmpty() && (bytes[0] & 1);
    bytes.remove(0, 1);

    const QString dbPath = folderFile(QStringLiteral("Quorvel.mdb"));
    Shell::MainDatabase.Close();
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(dbPath + QLatin1String(suffix));
    FUZZ_CHECK(QFile::copy(folderFile(QStringLiteral("template.mdb")), dbPath));
    Shell::MainDatabase = Shell::WorkgroupWorkspace.OpenDatabase(dbPath);
    Shell::DatabasePath = dbPath;
    Shell::ActiveOperationMode = atm ? QStringLiteral("ATM") : QString();

    const QString file = folderFile(QStringLiteral("Quorvel1.tnk"));
    QFile f(file);
    FUZZ_CHECK(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();

    ClearFleetSyncList();
    const qint64 before1 = stockOf(1), before2 = stockOf(2);
    try {
        ImportTankungen(Shell::MainDatabase, file, QStringLiteral("System HOF"), 1, 1);
    } catch (const Terminate::ProgramTerminated&) {
        FUZZ_CHECK(false); // without a safety copy the import never ends the program
    }
    FUZZ_CHECK(Shell::MainDatabase.isOpen());
    FUZZ_CHECK(Shell::MainDatabase.scalar(QStringLiteral("PRAGMA integrity_check")).toString() == QLatin1String("ok"));
    FUZZ_CHECK(before1 - stockOf(1) == bookedOf("Diesel"));
    FUZZ_CHECK(before2 - stockOf(2) == bookedOf("Super"));
    return 0;
}
