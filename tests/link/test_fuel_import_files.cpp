// The import of fuel-data files kept beside the tests, byte for byte as a fetch writes them
// (CR LF, code page 1252, status characters above 127): every line becomes one fuelling with
// its figures, or, when a line fails, the file leaves what it is documented to leave.
#include "build_paths.h"
#include "fuel_import_fixture.h"
#include "platform/JetRecordset.h"
#include "platform/Terminate.h"

namespace {

QString fixture(const char* name)
{
    return QStringLiteral(QUORVEL_SOURCE_DIR "/tests/link/test_fuel_import_files/") + QString::fromLatin1(name);
}

// Every stored fuelling in the order it was stored, its fields joined by "|", Null as nothing:
// FPtr, Sorte, Status, Menge, KM-Stand, KM, Verbrauch, Schnitt, #Overflow, Personal, Fahrzeug.
// Joined by line ends, so that a failing comparison prints the rows readably.
std::string rows(qsizetype from = 0)
{
    QStringList out;
    jet::Recordset rs = Shell::MainDatabase.OpenRecordset(QStringLiteral(
        "SELECT ifnull(FPtr, '') || '|' || ifnull(Sorte, '') || '|' || ifnull(Status, '') || '|' || Menge || '|' || "
        "ifnull([KM-Stand], '') || '|' || ifnull(KM, '') || '|' || ifnull(Verbrauch, '') || '|' || "
        "ifnull(Schnitt, '') || '|' || ifnull([#Overflow], '') || '|' || ifnull(Personal, '') || '|' || "
        "ifnull(Fahrzeug, '') FROM Tankdaten ORDER BY Nr"));
    for (; !rs.IsEOF(); rs.MoveNext())
        out << rs.value(0).toString();
    return out.mid(from).join(QLatin1Char('\n')).toStdString();
}

// What station 1 "Hof" held before the file came: vehicle 17 at 12000 km on 1 July and at
// 13000 km on 10 July, the latter with figures measured against the former.
const QStringList kStoredBefore = {
    "17|Diesel||5000|12000||||||",
    "17|Diesel||3600|13000|1000|3.6|-55.0|<||",
};
std::string joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')).toStdString(); }

} // namespace

// standard.tnk, line by line: vehicle 17 at 12500 km on 3 July (between the two stored
// fuellings), a second fuelling of it at that moment that ended on time (a clash), vehicle 17 without a reading on 11 July;
// vehicle 18 on pumps B (Super'95), C (no tank), D (a tank that does not exist) and C again with
// the status characters "M", "L", "X" and code 166; an unknown driver and vehicle with
// status code 128; vehicle 18 with the takeover reading 5, then 400 km, a takeover without
// reading, 500 km after it, and 450 km, below the reading before.
class FuelImportFiles : public FuelImport {
protected:
    void SetUp() override
    {
        FuelImport::SetUp();
        addVehicle(18, "HH-AB 2", 10.0, 5.0, 50000);
        addFuelling(at(1, 8), 17, "Diesel", 12000, 5000);
        following = addFuelling(at(10, 8), 17, "Diesel", 13000, 3600);
        exec("UPDATE Tankdaten SET KM = 1000, Verbrauch = 3.6, Schnitt = -55, \"#Overflow\" = '<' WHERE Nr = ?",
             {following});
        ASSERT_EQ(rows(), joined(kStoredBefore));
    }
    bool importFile(const char* name, QStringList* log = nullptr)
    {
        const FuelImportLog sink = log ? FuelImportLog([log](const QString& l) { *log << l; }) : FuelImportLog();
        return ImportTankungen(Shell::MainDatabase, fixture(name), QStringLiteral("System HOF"), 1, 1, sink);
    }
    static QVariant tank(int nr, const char* field)
    {
        return scalar(QStringLiteral("SELECT %1 FROM Lager WHERE Nr = ?").arg(QString::fromLatin1(field)), {nr});
    }
    qint64 following = 0;
};

TEST_F(FuelImportFiles, EveryLineOfAStandardFileWithItsFigures)
{
    ScriptedPrompt prompt;
    prompt.answer(Prompt::Answer::Yes, "Zur Zeit 03.07.2011 14:22:05 existiert bereits eine Tankung.");
    QStringList log;
    ASSERT_TRUE(importFile("standard.tnk", &log));
    EXPECT_EQ(prompt.pending(), 0u);
    ASSERT_EQ(prompt.shown().size(), 1u);
    // the question whole, its lines broken with a bare CR as the other messages are
    const Prompt::Request& question = prompt.shown()[0];
    EXPECT_EQ(question.text,
              QStringLiteral("Zur Zeit 03.07.2011 14:22:05 existiert bereits eine Tankung.\r\r"
                             "Drücken Sie 'Ja', wenn diese Tankung zeitversetzt gespeichert werden soll\r"
                             "   und Sie bei weiteren Auftreten solcher Tankungen informiert werden wollen\r"
                             "Drücken Sie 'Nein', wenn diese und alle weiteren solchen Tankungen\r"
                             "   ohne weitere Benachrichtigung zeitversetzt gespeichert werden sollen\r"
                             "Drücken Sie 'Abbrechen', wenn diese und alle weiteren solchen Tankungen\r"
                             "   verworfen werden sollen"));
    EXPECT_EQ(question.title, QStringLiteral("Quorvel 3"));
    EXPECT_EQ(question.icon, Prompt::Icon::Question);
    EXPECT_EQ(question.buttons, Prompt::Buttons::YesNoCancel);

    EXPECT_EQ(rows(), joined({
                          "17|Diesel||5000|12000||||||",
                          // the follower measured anew against 12500 km: 36 l over 500 km, 10 % below
                          // the nominal 8 l and within the tolerance, so its old mark is gone
                          "17|Diesel||3600|13000|500|7.2|-10.0|||",
                          "17|Diesel|System HOF|4000|12500|500|8.0|||Muster Max|HH-AB 1",
                          "17|Diesel|System ZEITDIFF|4000|12500|||||Muster Max|HH-AB 1",
                          "17|Diesel|System HOF Zeit Ende|1000|0|||||Muster Max|HH-AB 1",
                          "18|Super'95|System HOF Mengen Ende|2000|0|||||Muster Max|HH-AB 2",
                          "18||SPERRE|100|0|||||Muster Max|HH-AB 2",
                          "18||System HOF Gerätefehler (X)|100|0|||||Muster Max|HH-AB 2",
                          "18||System HOF ZBS|100|0|||||Muster Max|HH-AB 2",
                          "99|Diesel|System HOF|100|0||||||",
                          "18|Diesel|System HOF|3000|-5|||||Muster Max|HH-AB 2",
                          // 395 km counted from the taken-over 5 km: 7.59 l, 24.1 % below 10 l
                          "18|Diesel|System HOF|3000|400|395|7.59|-24.1|<|Muster Max|HH-AB 2",
                          "18|Diesel|System HOF|3000|-1|||||Muster Max|HH-AB 2",
                          "18|Diesel|System HOF|3000|500|||||Muster Max|HH-AB 2",
                          "18|Diesel|System KMDIFF|3000|450|||||Muster Max|HH-AB 2",
                      }));
    // the clashing line one second and a millionth of a day later
    EXPECT_NEAR(scalar("SELECT Datum + 0 FROM Tankdaten WHERE Status = 'System ZEITDIFF'").toDouble(),
                at(3, 14, 22, 6) + 0.000001, 1e-9);
    EXPECT_DOUBLE_EQ(scalar("SELECT Preis FROM Tankdaten WHERE FPtr = 99").toDouble(), 1.5);   // no Rabatt

    // a later fuelling keeps vehicle 17 at 12000 km; vehicle 18 ends at its highest reading
    EXPECT_EQ(odometerOf(17).toInt(), 12000);
    EXPECT_EQ(odometerOf(18).toInt(), 500);
    // 241 l of Diesel and 20 l of Super'95 at 1.50
    EXPECT_EQ(tank(1, "Menge").toInt(), 100000 - 24100);
    EXPECT_DOUBLE_EQ(tank(1, "Wert").toDouble(), 1000 - 361.5);
    EXPECT_EQ(tank(2, "Menge").toInt(), 50000 - 2000);
    EXPECT_DOUBLE_EQ(tank(2, "Wert").toDouble(), 500 - 30.0);

    EXPECT_TRUE(log.contains("03.07.2011 13:00:00 'C' '' -1 100 1,5 '42' '18' 0 'Muster Max' 'HH-AB 2'"));
    EXPECT_TRUE(log.contains("03.07.2011 14:00:00 'A' 'Diesel' 1 100 1,5 '7' '99' 0 '' ''"));
    EXPECT_EQ(log.last(), "Verlassen der Prozedur");
}

// The fourth line (vehicle 18 on pump B) cannot be stored. Without a safety copy the three
// lines before it stay booked and it leaves nothing; with one, the database is put back as it
// was before the file and the program ends.
TEST_F(FuelImportFiles, AFailingLineOfAStandardFile)
{
    exec("CREATE TRIGGER fail BEFORE INSERT ON Tankdaten WHEN NEW.Menge = 2000 BEGIN SELECT RAISE(ABORT, 'kaputt'); END");
    for (const bool safetyCopy : {false, true}) {
        SCOPED_TRACE(safetyCopy ? "with a safety copy" : "without a safety copy");
        Shell::LinkSetup.DBTDIName = safetyCopy ? dir.file("safety.mdb") : QString();
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Yes, "existiert bereits eine Tankung");
        prompt.ok("Fehler beim Import der Tankdaten\rCode: ");
        if (!safetyCopy) {
            EXPECT_FALSE(importFile("standard.tnk"));
            EXPECT_EQ(prompt.pending(), 0u);
            EXPECT_EQ(fuellings(), 5);
            EXPECT_EQ(scalar("SELECT count(*) FROM Tankdaten WHERE FPtr = 18").toInt(), 0);
            EXPECT_EQ(tank(1, "Menge").toInt(), 100000 - 9000);
            EXPECT_EQ(tank(2, "Menge").toInt(), 50000);
            EXPECT_FALSE(Shell::MainDatabase.inTransaction());
            // the next run starts from what the station held before
            exec("DELETE FROM Tankdaten WHERE Nr > ?", {following});
            exec("DELETE FROM GebuchteTankungen");
            exec("UPDATE Tankdaten SET KM = 1000, Verbrauch = 3.6, Schnitt = -55, \"#Overflow\" = '<' WHERE Nr = ?",
                 {following});
            exec("UPDATE Lager SET Menge = 100000, Wert = 1000 WHERE Nr = 1");
            continue;
        }
        prompt.ok("Der ursprüngliche Datenbestand wurde wieder hergestellt");
        EXPECT_THROW(importFile("standard.tnk"), Terminate::ProgramTerminated);
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_FALSE(Shell::MainDatabase.isOpen());
        Shell::MainDatabase = jet::Database::open(dbPath);
        EXPECT_EQ(rows(), joined(kStoredBefore));
        EXPECT_EQ(tank(1, "Menge").toInt(), 100000);
        EXPECT_EQ(odometerOf(17).toInt(), 12000);
        EXPECT_EQ(scalar("PRAGMA integrity_check").toString(), "ok");
    }
}

// atm.tnk: account 10 (code 5) without and with the card flag, account 11 (a negative code)
// with and without it, a "BN" and a "BK" fuelling of type code 1025 and 2049, a card
// fuelling of the unknown account 7, and a locked fuelling ("L") of account 10.
TEST_F(FuelImportFiles, EveryKindOfAnAtmFile)
{
    exec("UPDATE Daten SET OperationMode = 'ATM'");
    ASSERT_TRUE(UpgradeDatabaseSchema(Shell::MainDatabase));
    Shell::ActiveOperationMode = "ATM";
    exec("INSERT INTO Fuhrpark (Nr, Kennzeichen, Code, Rabatt, \"BK-Bezahlung\") VALUES (10, 'K10', 5, NULL, -1)");
    exec("INSERT INTO Fuhrpark (Nr, Kennzeichen, Code) VALUES (11, 'K11', -5)");
    ScriptedPrompt prompt;
    QStringList log;
    ASSERT_TRUE(importFile("atm.tnk", &log));
    EXPECT_TRUE(prompt.shown().empty());
    // the log shows neither driver nor odometer, the card flag read off the account
    EXPECT_TRUE(log.contains("03.07.2011 12:00:11 'A' 'Diesel' 1 100 1,5 '' '10' 0 '' 'K10'"));
    EXPECT_TRUE(log.contains("03.07.2011 13:00:00 'A' 'Diesel' 1 100 1,5 '' '10' 0 '' 'K10'"));   // locked

    // no driver, no odometer, no figures; the status cut to the 30 characters of its field
    EXPECT_EQ(rows(kStoredBefore.size()), joined({
                                                    "10|Diesel|System HOF|100|0||||||K10",
                                                    "10|Diesel|System HOF BK-Tankung ID ungül|100|0||||||K10",
                                                    "11|Diesel|System HOF BK-Tankung|100|0||||||K11",
                                                    "11|Diesel|System HOF BK-Tankung ID ungül|100|0||||||K11",
                                                    "1|Diesel| BN-Tankung ID ungültig 1|100|0||||||Station 1",
                                                    "1|Diesel|System HOF BK-Tankung|100|0||||||Station 1",
                                                    "7|Diesel|BK-Tankung|100|0||||||",
                                                }));
    EXPECT_EQ(scalar("SELECT count(*) FROM Tankdaten WHERE FPtr = 10 AND \"BK-Bezahlung\" = -1").toInt(), 2);
    EXPECT_EQ(scalar("SELECT Sperre FROM Fuhrpark WHERE Nr = 10").toInt(), -1);
    EXPECT_EQ(tank(1, "Menge").toInt(), 100000 - 700);
}
