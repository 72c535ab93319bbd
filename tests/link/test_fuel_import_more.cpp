// The import when the database fails it: a failed measurement of a fuelling, and a fuelling
// that another writer stored between the look for it and the booking.
#include "fuel_import_fixture.h"
#include "link/fuel_fetch.h"

#include <cstring>
#include <sqlite3.h>

namespace {

// A database error while the previous fuelling of one vehicle is looked up: that read is
// interrupted, every other statement runs.
class FailingNeighbourRead {
public:
    explicit FailingNeighbourRead(int vehicle) : needle_(QStringLiteral("FPtr = %1 ").arg(vehicle).toUtf8())
    {
        sqlite3_progress_handler(Shell::MainDatabase.handle(), 1, &FailingNeighbourRead::check, this);
    }
    ~FailingNeighbourRead() { sqlite3_progress_handler(Shell::MainDatabase.handle(), 0, nullptr, nullptr); }
    FailingNeighbourRead(const FailingNeighbourRead&) = delete;
    FailingNeighbourRead& operator=(const FailingNeighbourRead&) = delete;

private:
    static int check(void* self)
    {
        const QByteArray& needle = static_cast<FailingNeighbourRead*>(self)->needle_;
        sqlite3* db = Shell::MainDatabase.handle();
        for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s)) {
            if (!sqlite3_stmt_busy(s))
                continue;
            char* sql = sqlite3_expanded_sql(s);
            const bool hit = sql && std::strstr(sql, "ORDER BY Datum DESC") && std::strstr(sql, needle.constData());
            sqlite3_free(sql);
            if (hit)
                return 1;
        }
        return 0;
    }
    QByteArray needle_;
};

} // namespace

// A fuelling whose neighbours cannot be read is stored all the same, marked, without figures;
// the message about it comes only when verbose messages are on.
TEST_F(FuelImport, AFuellingThatCannotBeMeasuredIsStoredAsSystemError)
{
    addVehicle(66, "HH-SF 66", 8.0, 10.0, 12000);
    struct {
        short verbose;
        bool box;
    } cases[] = {{1, true}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verbose);
        exec("DELETE FROM Tankdaten");
        exec("DROP TABLE IF EXISTS GebuchteTankungen");   // the same file again, into a fresh start
        exec("UPDATE Lager SET Menge = 100000");
        exec("UPDATE Fuhrpark SET \"KM-Stand\" = 12000");
        addFuelling(at(1, 8), 66, "Diesel", 12000, 5000);
        addFuelling(at(1, 8), 17, "Diesel", 12000, 5000);
        Shell::LinkSetup.MsgVerbose = c.verbose;
        ScriptedPrompt prompt;
        if (c.box)
            prompt.ok("Fehler beim Laden der Tankung 03.07.2011 14:22:05\rWird abgelegt mit Status 'SYSFEHLER'");
        QStringList log;
        {
            const FailingNeighbourRead failing(66);
            ASSERT_TRUE(import({line("A", "+", 4000, 12500, 66), line("A", "+", 4000, 12500, 17)}, &log));
        }
        EXPECT_EQ(prompt.pending(), 0u);
        ASSERT_EQ(prompt.shown().size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(prompt.shown()[0].icon, Prompt::Icon::Warning);
        }

        EXPECT_EQ(fuellings(), 4);
        EXPECT_EQ(fuelling("Status", "FPtr = 66").toString(), "System SYSFEHLER");
        EXPECT_EQ(fuelling("Menge", "FPtr = 66").toInt(), 4000);
        EXPECT_EQ(fuelling("Fahrzeug", "FPtr = 66").toString(), "HH-SF 66");
        EXPECT_EQ(fuelling("KM-Stand", "FPtr = 66").toInt(), 12500);
        EXPECT_TRUE(fuelling("KM", "FPtr = 66").isNull());
        EXPECT_TRUE(fuelling("Verbrauch", "FPtr = 66").isNull());
        EXPECT_TRUE(fuelling("Schnitt", "FPtr = 66").isNull());
        EXPECT_TRUE(log.contains("03.07.2011 14:22:05 'A' 'Diesel' 1 4000 1,5 '42' '66' 12500 'Muster Max' 'HH-SF 66'"));
        // the other vehicle of the same file is measured as usual
        EXPECT_EQ(fuelling("Status", "FPtr = 17").toString(), "System HOF");
        EXPECT_EQ(fuelling("KM", "FPtr = 17").toInt(), 500);
        EXPECT_EQ(stock(1).toInt(), 100000 - 8000);
    }
}

// A fuelling of the vehicle at that moment stored by someone else after the import looked
// for one: the line fails as a duplicate and leaves nothing, the lines before it stay.
TEST_F(FuelImport, AFuellingStoredMeanwhileFailsAsDuplicate)
{
    exec("CREATE TRIGGER meanwhile BEFORE INSERT ON Tankdaten WHEN NEW.Menge = 666 BEGIN "
         "INSERT INTO Tankdaten (Datum, FPtr, Menge) VALUES (NEW.Datum, NEW.FPtr, 1); END");
    ScriptedPrompt prompt;
    prompt.ok("Fehler beim Import der Tankdaten, 02.07.2011 14:22:05\rEintrag schon vorhanden");
    QStringList log;
    EXPECT_FALSE(import({line("A", "+", 100, 12100, 17, "20110701"), line("A", "+", 666, 12200, 17, "20110702"),
                         line("A", "+", 300, 12300, 17, "20110703")},
                        &log));
    EXPECT_EQ(prompt.pending(), 0u);
    ASSERT_EQ(prompt.shown().size(), 1u);
    EXPECT_EQ(prompt.shown()[0].icon, Prompt::Icon::Warning);
    EXPECT_EQ(fuellings(), 1);
    EXPECT_EQ(fuelling("Menge").toInt(), 100);
    EXPECT_EQ(odometerOf(17).toInt(), 12100);
    EXPECT_EQ(stock(1).toInt(), 100000 - 100);
    EXPECT_FALSE(Shell::MainDatabase.inTransaction());
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().startsWith("Fehler in Importtankungen: ")) << log.last().toStdString();
}

// The status character of each line as it reaches the stored fuelling: outside the mode
// "ATM" a locked fuelling ("L") is stored as "SPERRE" and booked like any other.
TEST_F(FuelImport, EachStatusCharacterIsStoredAsItsStatusText)
{
    const struct {
        QString field;
        const char* status;
    } cases[] = {
        {"+", "System HOF"},
        {"T", "System HOF Zeit Ende"},
        {"M", "System HOF Mengen Ende"},
        {"L", "SPERRE"},
        {"X", "System HOF Gerätefehler (X)"},
        {QString(QChar(0xA6)), "System HOF ZBS"},   // code 166: flag bits 2, 4 and 32
        {QString(QChar(0x20AC)), "System HOF"},     // code 128: no flag bit
    };
    QStringList lines;
    for (int i = 0; i < int(std::size(cases)); ++i)
        lines << line("A", cases[i].field, 100, 0, 17, "20110703", QStringLiteral("1200%1").arg(i, 2, 10, QChar('0')));
    ASSERT_TRUE(import(lines));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].status);
        const QString where = QStringLiteral("Datum = %1").arg(at(3, 12, 0, i), 0, 'g', 17);
        EXPECT_EQ(fuelling("Status", where).toString(), QString::fromUtf8(cases[i].status));
    }
    EXPECT_EQ(fuellings(), int(std::size(cases)));
    EXPECT_EQ(stock(1).toInt(), 100000 - 100 * int(std::size(cases)));
}

// Before the first line nothing can be lost: a file that cannot be read or a safety copy
// that cannot be made ends the import with false, books nothing and leaves the database open.
TEST_F(FuelImport, NothingIsBookedWhenTheFileOrTheSafetyCopyFails)
{
    const QString missing = dir.file("fehlt.tnk");
    const QString present = writeFile({line("A", "+", 4000, 12500, 17)});
    const QString unreachable = dir.file("kein/ordner/safety.mdb");
    const struct {
        const char* name;
        QString file;
        QString safetyCopy;
        QString box;
        QString lastLog;
    } cases[] = {
        {"file missing", missing, dir.file("safety.mdb"),
         QStringLiteral("Datei '%1' zum Lesen nicht gefunden").arg(missing),
         QStringLiteral("Vor Öffnen der Tankdatendatei: ") + missing},
        {"safety copy fails", present, unreachable, QStringLiteral("Fehler beim Erstellen der Datenbankkopie"),
         QStringLiteral("Datenbank gesichert")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shell::LinkSetup.DBTDIName = c.safetyCopy;
        ScriptedPrompt prompt;
        prompt.ok(c.box);
        QStringList log;
        EXPECT_FALSE(ImportTankungen(Shell::MainDatabase, c.file, "System HOF", 1, 1, [&log](const QString& l) { log << l; }));
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_EQ(prompt.shown().size(), 1u);
        ASSERT_FALSE(log.isEmpty());
        EXPECT_EQ(log.last(), c.lastLog);
        EXPECT_FALSE(QFile::exists(c.safetyCopy));
        EXPECT_FALSE(FileIsOpen(Link::kDataFileNumber));
        EXPECT_TRUE(Shell::MainDatabase.isOpen());
        EXPECT_EQ(fuellings(), 0);
        EXPECT_EQ(odometerOf(17).toInt(), 12000);
    }
}

// Names reach the database as values, quotes and all: the station, its status text and the
// grade of the pump.
TEST_F(FuelImport, NamesWithQuotesAreStoredAsTheyAre)
{
    exec("UPDATE Stationen SET Bezeichnung = 'Müller''s Hof' WHERE Nr = 1");
    ASSERT_TRUE(ImportTankungen(Shell::MainDatabase, writeFile({line("B", "+", 100, 0, 17)}), "System M'S", 1, 1));
    EXPECT_EQ(fuelling("Station").toString(), "Müller's Hof");
    EXPECT_EQ(fuelling("Sorte").toString(), "Super'95");
    EXPECT_EQ(fuelling("Status").toString(), "System M'S");
    EXPECT_EQ(stock(2).toInt(), 50000 - 100);
}

// Two fuellings of 7FFFFFFF hundredths: the second would take the tank's stock below what its
// 32-bit field holds. It is refused with the overflow message and leaves nothing; the first
// stays booked.
TEST_F(FuelImport, ABookingBeyondTheStocksFieldIsRefused)
{
    ScriptedPrompt prompt;
    prompt.ok("Fehler beim Import der Tankdaten\rCode: Numerischer Feldüberlauf.");
    EXPECT_FALSE(import({line("A", "+", 0x7FFFFFFF, 12100, 17, "20110701"), line("A", "+", 0x7FFFFFFF, 12200, 17, "20110702")}));
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(fuellings(), 1);
    EXPECT_EQ(stock(1).toLongLong(), 100000 - 0x7FFFFFFFLL);
    EXPECT_FALSE(Shell::MainDatabase.inTransaction());
}
