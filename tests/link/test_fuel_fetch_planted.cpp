// The fetch's log and fuel-data files lie in a folder that other users of the installation may
// write. Whatever they plant under those names is refused with the file's message: the fetch
// writes nowhere else, and the station keeps every record for the next fetch.
#include "fetch_db_fixture.h"
#include "platform/Calendar.h"
#include "support/PlantedNames.h"
#include "support/ScriptedPrompt.h"

#include <QDateTime>

namespace {

// The folder as the fetch may leave it: the log may tell what was done, the database is its own.
QMap<QString, QByteArray> fetchFolder(const QString& folder)
{
    QMap<QString, QByteArray> contents = FolderContents(folder);
    for (const QString& name : contents.keys())
        if (name == QLatin1String("Quorvel.log") || name.startsWith(QLatin1String("Quorvel.MDB")))
            contents.remove(name);
    return contents;
}

} // namespace

TEST_F(FetchIntoDatabase, APlantedLogStopsTheFetchBeforeAnyStation)
{
    const QString path = dir.file(QStringLiteral("Quorvel.log"));
    const std::vector<QString> held = {record(17, 1, 5000, 1100)};
    openBoth();
    for (const PlantedKind& kind : PlantedKinds()) {
        SCOPED_TRACE(kind.what);
        stations[0].terminal().records = held;
        const PlantedName planted(path, kind.kind, dir.file(QStringLiteral("privat/schluessel")));
        const QMap<QString, QByteArray> before = FolderContents(dir.path());
        {
            ScriptedPrompt prompt;
            prompt.ok(QStringLiteral("Fehler beim Öffnen der Logdatei\rCode: 75, '%1': %2").arg(path, QString::fromUtf8(kind.reason)));
            prompt.ok(QStringLiteral("Die Logdatei kann nicht geöffnet werden"));
            FetchFuelData(Shell::MainDatabase, &label);
            EXPECT_EQ(prompt.pending(), 0u);
        }
        planted.expectUntouched();
        EXPECT_EQ(FolderContents(dir.path()), before);
        EXPECT_TRUE(stations[0].commands().isEmpty());
        EXPECT_EQ(stations[0].terminal().records, held);
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Tankdaten")).toInt(), 0);
        EXPECT_FALSE(Link::CommBusy);
    }
}

TEST_F(FetchIntoDatabase, APlantedFuelDataFileKeepsTheRecordsInTheStation)
{
    const QString path = dir.file(QStringLiteral("Quorvel_1.tnk"));
    const std::vector<QString> held = {record(17, 1, 5000, 1100), record(18, 2, 3000, 1500)};
    openBoth();
    for (const PlantedKind& kind : PlantedKinds()) {
        SCOPED_TRACE(kind.what);
        const qsizetype seen = stations[0].commands().size();
        stations[0].terminal().records = held;
        const PlantedName planted(path, kind.kind, dir.file(QStringLiteral("privat/schluessel")));
        const QMap<QString, QByteArray> before = fetchFolder(dir.path());
        {
            ScriptedPrompt prompt;
            prompt.ok(QStringLiteral("Fehler beim Öffnen der Datei '%1' zum Schreiben\rCode: 75, %2")
                          .arg(path, QString::fromUtf8(kind.reason)));
            FetchFuelData(Shell::MainDatabase, &label);
            EXPECT_EQ(prompt.pending(), 0u);
        }
        planted.expectUntouched();
        EXPECT_EQ(fetchFolder(dir.path()), before);
        // neither locked nor read nor cleared
        EXPECT_EQ(received(0).mid(seen), QStringList{QStringLiteral("J0")});
        EXPECT_EQ(stations[0].terminal().records, held);
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Tankdaten")).toInt(), 0);
        EXPECT_EQ(logLines().last(), QStringLiteral("Datei ") + path + QStringLiteral(" öffnen."));
    }
}

// The fuel-data file linked to the database: the database stays whole and the records stay
// in the station.
TEST_F(FetchIntoDatabase, AFuelDataFileLinkedToTheDatabaseLeavesTheDatabaseWhole)
{
    const QString path = dir.file(QStringLiteral("Quorvel_1.tnk"));
    const QString database = Shell::MainDatabase.name();
    ASSERT_TRUE(QFile::link(database, path));
    const qint64 size = QFileInfo(database).size();
    const std::vector<QString> held = {record(17, 1, 5000, 1100)};
    stations[0].terminal().records = held;
    openBoth();
    {
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Fehler beim Öffnen der Datei '%1' zum Schreiben\rCode: 75, Die Datei ist eine Verknüpfung")
                      .arg(path));
        FetchFuelData(Shell::MainDatabase, &label);
        EXPECT_EQ(prompt.pending(), 0u);
    }
    EXPECT_EQ(QFileInfo(database).size(), size);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Stationen")).toInt(), 2);
    EXPECT_EQ(stations[0].terminal().records, held);
}

// The import reads the station's fuel-data file only as a plain file of its own: nothing
// planted under the name is booked.
TEST_F(FetchIntoDatabase, AnImportOfAPlantedFuelDataFileBooksNothing)
{
    const QString path = dir.file(QStringLiteral("Quorvel_1.tnk"));
    ExpectEveryPlantedRefused(
        path, dir.file(QStringLiteral("privat/schluessel")),
        [&] {
            return BoxAnd([&] {
                return ImportTankungen(Shell::MainDatabase, path, QStringLiteral("SystemNord"), 1, 1)
                           ? QStringLiteral("|gebucht")
                           : QString();
            });
        },
        [&](const QString& reason) {
            return QStringLiteral("Fehler beim Öffnen der Datei '%1' zum Lesen\rCode: 75, %2").arg(path, reason);
        });
}

// A copy is kept only of the station's own fuel-data file: nothing planted under its name is
// copied (a link's private file would else lie in the shared folder for anybody to read).
TEST_F(FetchIntoDatabase, NoCopyIsKeptOfAPlantedFuelDataFile)
{
    const QString path = dir.file(QStringLiteral("Quorvel_1.tnk"));
    ExpectEveryPlantedRefused(
        path, dir.file(QStringLiteral("privat/schluessel")),
        [&] {
            const QString kept = KeepDataFileCopy(path);
            return kept.isEmpty() ? QString() : FileBytes(kept);
        },
        [](const QString&) { return QString(); });
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("Quorvel_1-*")}, QDir::AllEntries | QDir::System), QStringList{});
}

// Another user who foresees the name of the kept copy puts links there (ones that lead
// nowhere yet), under the first names the copy may take in each second to come: the copy
// takes the next free name, and nothing is made where the links lead.
TEST_F(FetchIntoDatabase, AKeptCopyPassesOverANameTakenByALink)
{
    const QString path = dir.file(QStringLiteral("Quorvel_1.tnk"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("privat")));
    // the copy is stamped from the program's calendar, not from the machine's clock
    const auto named = [](const QDateTime& second, const char* more) {
        return QStringLiteral("Quorvel_1-%1%2.tnk").arg(second.toString(QStringLiteral("yyyyMMddhhmmss")), QLatin1String(more));
    };
    // far more seconds than even a busy machine takes from here to the copy
    constexpr int kSeconds = 30;
    const QDateTime from = Calendar::Now();
    QStringList planted;
    for (int second = 0; second < kSeconds; ++second) {
        for (const char* more : {"", "-1", "-2"}) {
            const QString name = named(from.addSecs(second), more);
            ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("privat/") + name), dir.file(name)));
            planted << name;
        }
    }

    const QByteArray bytes("1;2;3\r\n");
    const QString kept = KeepDataFileCopy(path, bytes);
    const qint64 seconds = Calendar::Now().toSecsSinceEpoch() - from.toSecsSinceEpoch();

    ASSERT_LT(seconds, kSeconds) << "the copy was made after the last second planted";
    ASSERT_FALSE(kept.isEmpty());
    // made in one of the seconds planted, under the first name left free in it
    QStringList firstFree;
    for (int second = 0; second <= seconds; ++second)
        firstFree << named(from.addSecs(second), "-3");
    EXPECT_TRUE(firstFree.contains(QFileInfo(kept).fileName())) << kept.toStdString();
    EXPECT_FALSE(QFileInfo(kept).isSymLink());
    EXPECT_EQ(FileBytes(kept), bytes);
    EXPECT_EQ(StationOfDataFile(QStringLiteral("Quorvel.tnk"), kept), 1);
    EXPECT_TRUE(QDir(dir.file(QStringLiteral("privat"))).isEmpty());
    for (const QString& name : planted)
        EXPECT_TRUE(QFileInfo(dir.file(name)).isSymLink()) << name.toStdString();
}

// Between the check of the fetched file and its import another user of the installation puts
// another file under its name, or changes it: the import books only the file that was
// written and checked, so it books nothing then, and the station keeps every record for the
// next fetch. Left alone, the file is booked and the station cleared.
TEST_F(FetchIntoDatabase, AFuelDataFileSwappedAfterItsCheckIsNotBooked)
{
    const QString path = dir.file(QStringLiteral("Quorvel_1.tnk"));
    const QString theirs = dir.file(QStringLiteral("fremd/Quorvel_1.tnk"));
    const QString foreign = record(18, 9, 7777, 1900);
    const QByteArray foreignLine = Cp1252::encode(lineOf(foreign) + QStringLiteral("\r\n"));
    const std::vector<QString> held = {record(17, 1, 5000, 1100), record(18, 2, 3000, 1500)};
    const QString replaced = QStringLiteral("Die Datei wurde nach dem Schreiben ersetzt oder verändert");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(theirs).absolutePath()));
    const auto putTheirs = [&] { PutFile(theirs, foreignLine); };
    const struct {
        const char* what;
        std::function<void()> swap;   // none: the file is left alone
        QString reason;
    } cases[] = {
        {"another file renamed over it",
         [&] {
             putTheirs();
             ASSERT_EQ(::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(path).constData()), 0);
         },
         replaced},
        {"a copy of it renamed over it",
         [&] {
             ASSERT_TRUE(QFile::copy(path, theirs));
             ASSERT_EQ(::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(path).constData()), 0);
         },
         replaced},
        {"a link put in its place",
         [&] {
             putTheirs();
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QFile::link(theirs, path));
         },
         QStringLiteral("Die Datei ist eine Verknüpfung")},
        {"a line added to it",
         [&] {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::Append));
             ASSERT_EQ(file.write(foreignLine), foreignLine.size());
         },
         replaced},
        {"left alone", {}, {}},
    };
    openBoth();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stations[0].terminal().records = held;
        const qsizetype seen = stations[0].commands().size();
        int imports = 0;
        // the moment between the check and the import
        Link::ImportFuelData = [&](jet::Database& db, const QString& file, const QString& status, qint16 append,
                                   qint32 nr, const FuelImportLog& log) {
            ++imports;
            EXPECT_EQ(file, path);
            if (c.swap)
                c.swap();
            return savedImport_(db, file, status, append, nr, log);
        };
        {
            ScriptedPrompt prompt;
            if (c.swap)
                prompt.ok(QStringLiteral("Fehler beim Öffnen der Datei '%1' zum Lesen\rCode: 75, %2").arg(path, c.reason));
            FetchFuelData(Shell::MainDatabase, &label);
            EXPECT_EQ(prompt.pending(), 0u);
            EXPECT_EQ(prompt.shown().size(), c.swap ? 1u : 0u);
        }
        EXPECT_EQ(imports, 1);
        EXPECT_EQ(bookedCount(foreign), 0);
        const QStringList sent = received(0).mid(seen);
        EXPECT_EQ(sent.last(), QStringLiteral("X2"));
        if (c.swap) {
            EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Tankdaten")).toInt(), 0);
            EXPECT_EQ(stations[0].terminal().records, held);
            EXPECT_FALSE(sent.contains(QStringLiteral("I")));
        } else {
            EXPECT_EQ(bookedCount(held[0], 1), 1);
            EXPECT_EQ(bookedCount(held[1], 1), 1);
            EXPECT_TRUE(stations[0].terminal().records.empty());
            EXPECT_TRUE(sent.contains(QStringLiteral("I")));
        }
        QFile::remove(path);
        QFile::remove(theirs);
    }
}
