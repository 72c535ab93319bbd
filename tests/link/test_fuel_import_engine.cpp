// Booking fuellings keeps the engine's statement journal in memory, whatever the program asks
// of the engine first. The engine takes its settings only before it starts, and each of these
// starts it: so each copy of the program is a process of its own (this test binary, running
// EngineFirstCall.Books), which reaches the engine first through the call the row names, then
// opens an existing database as the program does and books a few hundred fuellings. The
// engine's temporary files are counted in a folder of the test's own, as the system tells
// each one made there.
#include "fuel_import_fixture.h"
#include "platform/JetDatabase.h"
#include "platform/JetDatabaseFolder.h"
#include "platform/JetEngineVfs.h"
#include "platform/Workgroup.h"
#include "support/FilesMadeIn.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QDate>
#include <QTime>
#include <iostream>
#include <sqlite3.h>

namespace {

const char* const kCopyFolder = "QUORVEL_ENGINE_COPY_FOLDER";
const char* const kFirstCall = "QUORVEL_ENGINE_FIRST_CALL";
constexpr int kStoredVehicles = 20;
constexpr int kStoredPerVehicle = 150;
constexpr int kRecords = 300;

// What a copy reaches the engine with first, by the row's name.
void reachEngine(const QString& call, const QDir& folder)
{
    const QString database = folder.filePath(QStringLiteral("Quorvel.MDB"));
    if (call == QLatin1String("open"))
        return;   // the open below is the first
    if (call == QLatin1String("name check"))
        (void)jet::Database::takesName(database);
    else if (call == QLatin1String("vfs lookup"))
        (void)sqlite3_vfs_find(jet::detail::programVfs());
    else if (call == QLatin1String("login"))
        (void)Workgroup::verify(folder.filePath(QStringLiteral("Quorvel.mdw")), QStringLiteral("ORBA"), QStringLiteral("quorvel"));
    else if (call == QLatin1String("set-up"))
        jet::Database::create(folder.filePath(QStringLiteral("Neu.mdb"))).Close();
    else if (call == QLatin1String("read-only open"))
        jet::Database::openReadOnly(database).Close();
    else if (call == QLatin1String("copy"))
        (void)jet::CompactDatabase(database, folder.filePath(QStringLiteral("Kopie.mdb")));
    else if (call == QLatin1String("engine alone"))
        sqlite3_initialize();   // something else in the process started the engine
    else
        ADD_FAILURE() << "no such first call: " << call.toStdString();
}

} // namespace

// A copy of the program: reaches the engine through the named call, opens the database as the
// program does, and books the fuel-data file. It runs only when a test starts it as a process
// of its own.
TEST(EngineFirstCall, Books)
{
    if (qEnvironmentVariableIsEmpty(kCopyFolder))
        GTEST_SKIP() << "runs only as a copy of its own";
    // nothing of this process has reached the engine yet (the setting is the engine's own)
    ASSERT_EQ(sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, 64 * 1024), SQLITE_OK) << "the engine runs already";
    const QDir folder(qEnvironmentVariable(kCopyFolder));
    reachEngine(qEnvironmentVariable(kFirstCall), folder);
    Shell::IniFilePath = folder.filePath(QStringLiteral("Quorvel.INI"));
    Shell::MainDatabase = jet::Workspace(QStringLiteral("ORBA")).OpenDatabase(folder.filePath(QStringLiteral("Quorvel.MDB")));
    Link::FleetSyncEnabled = false;
    const bool done = ImportTankungen(Shell::MainDatabase, folder.filePath(QStringLiteral("Quorvel1.tnk")),
                                      QStringLiteral("System HOF"), 1, 1);
    std::cout << "gebucht " << (done ? "ja" : "nein") << std::endl;
    Shell::MainDatabase.Close();
}

class BookingFuellings : public FuelImport {
protected:
    // The database with a history of fuellings deep enough that a booking changes more than
    // the engine's default statement journal keeps in memory, the fuel-data file to book and
    // a workgroup file; all closed, so that a copy is the first to open them.
    void SetUp() override
    {
        FuelImport::SetUp();
        for (int v = 1; v <= kStoredVehicles; ++v)
            addVehicle(100 + v, QStringLiteral("M-Q %1").arg(v), 8.0, 10.0, 0);
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "INSERT INTO Tankdaten (Datum, FPtr, PPtr, Sorte, \"KM-Stand\", Menge, Personal, Fahrzeug) "
                            "SELECT ?1 + i / %2 * 2, 101 + i % %2, 42, 'Diesel', 1000 + i / %2 * 500, 4000, "
                            "'Muster Max', 'M-Q ' || (1 + i % %2) FROM n")
                 .arg(kStoredVehicles * kStoredPerVehicle - 1)
                 .arg(kStoredVehicles),
             {at(1, 6)});
        QStringList lines;
        for (int n = 0; n < kRecords; ++n) {
            const int v = n % kStoredVehicles + 1, k = (n * 7) % kStoredPerVehicle;
            // between two stored fuellings of the vehicle, one day after the first
            lines << line(QStringLiteral("A"), QStringLiteral("+"), 3000 + n, 1250 + 500 * k, 100 + v,
                          QDate(2011, 7, 2).addDays(2 * k).toString(QStringLiteral("yyyyMMdd")),
                          QTime(8, 0).addSecs(n).toString(QStringLiteral("HHmmss")));
        }
        writeFile(lines);
        ASSERT_TRUE(Workgroup::create(dir.file(QStringLiteral("Quorvel.mdw")), QStringLiteral("ORBA"), QStringLiteral("quorvel")));
        before_ = fuellings();
        closeMainDatabase();
    }

    struct Run {
        QString output;
        QString errors;
        int exitCode = -1;
        int temporaryFiles = 0;
        qint64 booked = 0;
    };
    // Runs a copy of the program on a copy of the installation, with the engine's temporary
    // files in a folder of their own.
    Run runCopy(const QString& firstCall)
    {
        const TempDir installation;
        const TempDir temporary;
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
            EXPECT_TRUE(QFile::copy(dir.file(name), installation.file(name))) << name.toStdString();
        QProcess copy;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kCopyFolder), installation.path());
        env.insert(QString::fromLatin1(kFirstCall), firstCall);
        env.insert(QStringLiteral("SQLITE_TMPDIR"), temporary.path());
        copy.setProcessEnvironment(env);
        const FilesMadeIn made(temporary.path());
        EXPECT_TRUE(made.watching());
        copy.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=EngineFirstCall.Books")});
        Run run;
        if (!copy.waitForFinished(-1))
            return run;
        run.output = QString::fromUtf8(copy.readAllStandardOutput());
        run.errors = QString::fromUtf8(copy.readAllStandardError());
        run.exitCode = copy.exitStatus() == QProcess::NormalExit ? copy.exitCode() : -1;
        run.temporaryFiles = made.count();
        jet::Database booked = jet::Database::open(installation.file(QStringLiteral("Quorvel.MDB")));
        run.booked = booked.scalar(QStringLiteral("SELECT count(*) FROM Tankdaten WHERE Menge BETWEEN 3000 AND ?"),
                                   {3000 + kRecords - 1})
                         .toLongLong();
        booked.Close();
        return run;
    }

    int before_ = 0;
};

TEST_F(BookingFuellings, KeepsTheStatementJournalInMemoryWhateverReachesTheEngineFirst)
{
    ASSERT_EQ(before_, kStoredVehicles * kStoredPerVehicle);
    for (const char* firstCall :
         {"open", "name check", "vfs lookup", "login", "set-up", "read-only open", "copy"}) {
        SCOPED_TRACE(firstCall);
        const Run run = runCopy(QString::fromLatin1(firstCall));
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString() << run.errors.toStdString();
        EXPECT_TRUE(run.output.contains(QStringLiteral("gebucht ja"))) << run.output.toStdString();
        EXPECT_EQ(run.booked, kRecords);
        EXPECT_EQ(run.temporaryFiles, 0);
        EXPECT_FALSE(run.errors.contains(QStringLiteral("STMTJRNL"))) << run.errors.toStdString();
    }
}

// Where something else started the engine before the program could make its settings, the
// bookings go on, each paying for its temporary files, and the refusal is told.
TEST_F(BookingFuellings, ASettingTheEngineRefusesIsTold)
{
    const Run run = runCopy(QStringLiteral("engine alone"));
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString() << run.errors.toStdString();
    EXPECT_EQ(run.booked, kRecords);
    EXPECT_GT(run.temporaryFiles, 0);
    EXPECT_TRUE(run.errors.contains(QStringLiteral("SQLITE_CONFIG_STMTJRNL_SPILL nicht angenommen")))
        << run.errors.toStdString();
}
