// Records that a station hands over a second time (its clear was not confirmed, or its import
// was broken off after some lines): each is booked once, whatever the clash question would be
// answered, while a different fuelling of a vehicle at the same moment still asks it.
#include "fuel_import_fixture.h"

namespace {

const char* const kClash = "Zur Zeit 03.07.2011 14:22:05 existiert bereits eine Tankung.";

// How often a fuelling with this quantity (unique in these tests) is stored, wherever a
// clash may have moved it.
int storedWith(int hundredths)
{
    return TestDatabase::scalar(QStringLiteral("SELECT count(*) FROM Tankdaten WHERE Menge = ?"), {hundredths}).toInt();
}

} // namespace

TEST_F(FuelImport, ARecordReadAgainIsBookedOnceWhateverTheClashAnswer)
{
    addVehicle(18, "HH-AB 2", 8.0, 10.0, 0);
    const QString r1 = line("A", "+", 101, 12100, 17);
    const QString r2 = line("A", "+", 102, 12200, 17, "20110704");
    const QString r3 = line("A", "+", 103, 0, 18);
    // another fuelling of vehicle 17 at the moment of r1, and one that is new
    const QString twin = line("A", "T", 104, 12100, 17);
    const QString r5 = line("A", "+", 105, 0, 18, "20110705");
    for (const Prompt::Answer answer : {Prompt::Answer::Yes, Prompt::Answer::No, Prompt::Answer::Cancel}) {
        SCOPED_TRACE(int(answer));
        exec("DELETE FROM Tankdaten");
        exec("DROP TABLE IF EXISTS GebuchteTankungen");
        exec("UPDATE Lager SET Menge = 100000");
        ASSERT_TRUE(import({r1, r2, r3}));
        // the booking of r1 changed by hand in the meantime: it is r1 all the same
        exec("UPDATE Tankdaten SET Menge = 111, Status = 'geändert' WHERE Menge = 101");

        ScriptedPrompt prompt;
        prompt.answer(answer, kClash);
        QStringList log;
        ASSERT_TRUE(import({r1, r2, twin, r3, r5}, &log));
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_EQ(prompt.shown().size(), 1u);   // the twin's question only
        const bool keepsTwin = answer != Prompt::Answer::Cancel;
        EXPECT_EQ(storedWith(101) + storedWith(111), 1);
        EXPECT_EQ(storedWith(102), 1);
        EXPECT_EQ(storedWith(103), 1);
        EXPECT_EQ(storedWith(104), keepsTwin ? 1 : 0);
        EXPECT_EQ(storedWith(105), 1);
        EXPECT_EQ(stock(1).toInt(), 100000 - 101 - 102 - 103 - 105 - (keepsTwin ? 104 : 0));
        for (const QString& r : {r1, r2, r3})
            EXPECT_EQ(log.count("bereits gebucht " + r), 1) << r.toStdString();
        EXPECT_FALSE(log.contains("bereits gebucht " + twin));

        // the same file once more: a twin moved on by the clash is known now and asks no
        // more; one that was discarded is asked about again
        ScriptedPrompt again;
        if (!keepsTwin)
            again.answer(Prompt::Answer::Cancel, kClash);
        ASSERT_TRUE(import({r1, r2, twin, r3, r5}));
        EXPECT_EQ(again.pending(), 0u);
        EXPECT_EQ(again.shown().size(), keepsTwin ? 0u : 1u);
        EXPECT_EQ(fuellings(), keepsTwin ? 5 : 4);
        EXPECT_EQ(stock(1).toInt(), 100000 - 101 - 102 - 103 - 105 - (keepsTwin ? 104 : 0));
    }
}

// The key is the record with its station: the same record from another station is another
// fuelling, and a line written with more blanks is the same record.
TEST_F(FuelImport, TheRecordIsKnownByItsStationAndItsFields)
{
    TestDatabase::addStation(2, QStringLiteral("Feld"), QStringLiteral("FELD"), {{"LagerA", 1}});
    const QString r = line("A", "+", 100, 12100, 17);
    ASSERT_TRUE(import({r}));
    QString spaced = r;
    spaced.replace(QLatin1Char(' '), QStringLiteral("   "));
    ASSERT_TRUE(import({"  " + spaced + " "}));
    EXPECT_EQ(fuellings(), 1);
    EXPECT_EQ(scalar("SELECT Station || '|' || Satz FROM GebuchteTankungen").toString(), "1|" + r);

    ScriptedPrompt prompt;   // the same vehicle at the same moment from station 2: a clash
    prompt.answer(Prompt::Answer::No, kClash);
    ASSERT_TRUE(ImportTankungen(Shell::MainDatabase, writeFile({r}), QStringLiteral("System FELD"), 1, 2));
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(fuellings(), 2);
    EXPECT_EQ(scalar("SELECT count(*) FROM GebuchteTankungen").toInt(), 2);
}

// A line that fails leaves no trace in the booked records either: after the fault is mended
// the station's next file books it.
TEST_F(FuelImport, AFailedLineIsNotTakenForBooked)
{
    exec("CREATE TRIGGER fail BEFORE INSERT ON Tankdaten WHEN NEW.Menge = 666 BEGIN SELECT RAISE(ABORT, 'kaputt'); END");
    const QStringList lines{line("A", "+", 100, 12100, 17, "20110701"), line("A", "+", 666, 12200, 17, "20110702")};
    {
        ScriptedPrompt prompt;
        prompt.ok("Fehler beim Import der Tankdaten\rCode: ");
        EXPECT_FALSE(import(lines));
        EXPECT_EQ(prompt.pending(), 0u);
    }
    exec("DROP TRIGGER fail");
    ScriptedPrompt none;
    ASSERT_TRUE(import(lines));
    EXPECT_EQ(storedWith(100), 1);
    EXPECT_EQ(storedWith(666), 1);
    EXPECT_EQ(stock(1).toInt(), 100000 - 766);
}

// A fuelling booked before the database kept its booked records (an older version): nothing
// changes for it, a record read again meets it in the clash question as it always did.
TEST_F(FuelImport, FuellingsBookedBeforeTheRecordsWereKeptStillClash)
{
    const QString r = line("A", "+", 100, 12100, 17);
    ASSERT_TRUE(import({r}));
    exec("DROP TABLE GebuchteTankungen");
    ScriptedPrompt prompt;
    prompt.answer(Prompt::Answer::Cancel, kClash);
    ASSERT_TRUE(import({r}));
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(fuellings(), 1);
}

// One record many times over books once and asks nothing; each further copy is one indexed
// look-up, so the file takes time in proportion to its length.
TEST_F(FuelImport, AFileHoldingOneRecordManyTimesBooksItOnce)
{
    const QString r = line("A", "+", 100, 12100, 17);
    const QStringList lines(2000, r);
    ScriptedPrompt prompt;
    QStringList log;
    ASSERT_TRUE(import(lines, &log));
    EXPECT_TRUE(prompt.shown().empty());
    EXPECT_EQ(fuellings(), 1);
    EXPECT_EQ(stock(1).toInt(), 100000 - 100);
    EXPECT_EQ(odometerOf(17).toInt(), 12100);
    EXPECT_EQ(log.count("bereits gebucht " + r), 1999);
}
