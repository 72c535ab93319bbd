// A fetch whose fuel-data file does not reach the disk whole (the disk fills up): the station
// keeps every record and the next fetch books each once.
#include "fetch_db_fixture.h"
#include "support/FullDisk.h"
#include "support/ScriptedPrompt.h"


namespace {
const QString kNotWritten = QStringLiteral("Die Tankdaten der Station 1 konnten nicht vollständig in die Datei '%1' "
                                           "geschrieben werden.\rDie Daten bleiben im Gerät.");
}

TEST_F(FetchIntoDatabase, AFullDiskKeepsTheRecordsInTheStationAndTheNextFetchBooksEachOnce)
{
    const std::vector<QString> held = {record(17, 1, 5000, 1100), record(18, 2, 3000, 1500), record(17, 3, 4000, 1200)};
    const qint64 lineBytes = lineOf(held[0]).size() + 2;   // every line of these records is as long
    const struct {
        const char* where;
        qint64 room;
    } cases[] = {{"at a line end", 2 * lineBytes}, {"within a line", 2 * lineBytes + 10}, {"at once", 0}};
    const QString path = dir.file(QStringLiteral("Quorvel_1.tnk"));
    openBoth();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        Shell::MainDatabase.Execute(QStringLiteral("DELETE FROM Tankdaten"));
        EnsureBookedRecordsTable(Shell::MainDatabase);
        Shell::MainDatabase.Execute(QStringLiteral("DELETE FROM GebuchteTankungen"));
        QFile::remove(path);
        stations[0].terminal().records = held;
        {
            FullDisk disk(QStringLiteral("Quorvel_1.tnk"), c.room);
            ScriptedPrompt prompt;
            prompt.ok(kNotWritten.arg(path));
            FetchFuelData(Shell::MainDatabase, &label);
            EXPECT_EQ(prompt.pending(), 0u);
        }
        // nothing booked from the broken file, nothing cleared, the station unlocked
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Tankdaten")).toInt(), 0);
        EXPECT_EQ(stations[0].terminal().records, held);
        EXPECT_FALSE(stations[0].terminal().locked);
        EXPECT_TRUE(logLines().contains(
            QStringLiteral("Fehler beim Schreiben der Tankdatendatei. Daten im Gerät nicht gelöscht.")));

        EXPECT_FALSE(QFile::exists(path));   // the broken file went

        // the disk has room again: every record booked once, and only now cleared
        ScriptedPrompt prompt;
        FetchFuelData(Shell::MainDatabase, &label);
        for (const QString& r : held)
            EXPECT_EQ(bookedCount(r, 1), 1);
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Tankdaten")).toInt(), 3);
        EXPECT_TRUE(stations[0].terminal().records.empty());
        EXPECT_EQ(fileLines(QStringLiteral("Quorvel_1.tnk")),
                  (QStringList{lineOf(held[0]), lineOf(held[1]), lineOf(held[2])}));
    }
}
