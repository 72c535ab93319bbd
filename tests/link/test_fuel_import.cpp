/*
 * Feeds pump data lines to the import and checks what it leaves behind: fuelling rows with their
 * figures, the follower's figures, the vehicle's odometer, the tank stock, the list for the
 * stations and the log. Without a safety copy a failing line is undone alone and the lines before
 * it stay; with one, the whole file is undone and the program ends. Settings live in globals and
 * in the ini file, so a test sets them before it calls import. Message boxes are answered in
 * advance through ScriptedPrompt, whose pending count then shows whether as many appeared as
 * expected.
 */
#include "fuel_import_fixture.h"
#include "platform/Terminate.h"

namespace {

// A character with the 128 bit set is read as flags, and the lower bits add letters behind the
// system name; 128 alone adds none. Other characters are looked up singly, and an unknown one is
// reported as a device fault with the character in brackets.
TEST(FuelStatus, TextOfEachStatusCharacter)
{
    const QString s = QStringLiteral("System HOF");
    EXPECT_EQ(FuelStatusText(QString(QChar(166)), s), "System HOF ZBS");   // 128 + 32 + 4 + 2
    EXPECT_EQ(FuelStatusText(QString(QChar(128 + 64 + 16 + 8)), s), "System HOF JDG");
    // Windows-1252 decodes byte 0x80 to the euro sign, whose Unicode value is not 128. The status
    // must therefore be judged by its original byte, or this one would pass for an unknown
    // character.
    EXPECT_EQ(FuelStatusText(Cp1252::decode(QByteArray(1, char(0x80))), s), "System HOF");
    EXPECT_EQ(FuelStatusText("+", s), "System HOF");
    EXPECT_EQ(FuelStatusText("T", s), "System HOF Zeit Ende");
    EXPECT_EQ(FuelStatusText("M", s), "System HOF Mengen Ende");
    EXPECT_EQ(FuelStatusText("L", s), "SPERRE");
    EXPECT_EQ(FuelStatusText("X", s), "System HOF Gerätefehler (X)");
    // An empty status is shown as a blank between the brackets.
    EXPECT_EQ(FuelStatusText("", s), "System HOF Gerätefehler ( )");
}

// Follows one line through everything it touches. 12500 - 12000 gives 500 km, 40 l over them 8,0
// l/100 km, and the tank drops by the 4000 hundredths from 100000 to 96000. The line gives neither
// date nor driver, so the helper's defaults show up as 3 July, 14:22:05 and driver 42.
TEST_F(FuelImport, BooksAFuellingWithItsFiguresStockOdometerAndLog)
{
    addFuelling(at(1, 8), 17, "Diesel", 12000, 5000);
    QStringList log;
    ASSERT_TRUE(import({line("A", "+", 4000, 12500, 17)}, &log));
    // Picks the row with the highest number, the imported one, and not the fuelling stored
    // beforehand.
    const QString last = "Nr = (SELECT max(Nr) FROM Tankdaten)";
    EXPECT_EQ(fuelling("Sorte", last).toString(), "Diesel");
    EXPECT_EQ(fuelling("Station", last).toString(), "Hof");
    EXPECT_EQ(fuelling("Status", last).toString(), "System HOF");
    EXPECT_EQ(fuelling("Menge", last).toInt(), 4000);
    EXPECT_EQ(fuelling("KM-Stand", last).toInt(), 12500);
    EXPECT_DOUBLE_EQ(datum(last), at(3, 14, 22, 5));
    EXPECT_EQ(fuelling("PPtr", last).toInt(), 42);
    EXPECT_EQ(fuelling("FPtr", last).toInt(), 17);
    EXPECT_EQ(fuelling("Personal", last).toString(), "Muster Max");
    EXPECT_EQ(fuelling("Fahrzeug", last).toString(), "HH-AB 1");
    EXPECT_EQ(fuelling("KM", last).toInt(), 500);
    EXPECT_DOUBLE_EQ(fuelling("Verbrauch", last).toDouble(), 8.0);
    EXPECT_TRUE(fuelling("Schnitt", last).isNull());   // 0,00 % is stored as none
    EXPECT_TRUE(fuelling("#Overflow", last).isNull());
    EXPECT_DOUBLE_EQ(fuelling("Preis/L", last).toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(fuelling("Preis", last).toDouble(), 59.2);   // (1.50 - 0.02) x 40
    EXPECT_EQ(fuelling("Rabatt", last).toInt(), 2);
    EXPECT_EQ(odometerOf(17).toInt(), 12500);
    EXPECT_EQ(stock(1).toInt(), 96000);
    EXPECT_DOUBLE_EQ(scalar("SELECT Wert FROM Lager WHERE Nr = 1").toDouble(), 940.0);
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log.first(), "Beginn des Programmteils 'ImportTankungen'");
    EXPECT_TRUE(log.contains("03.07.2011 14:22:05 'A' 'Diesel' 1 4000 1,5 '42' '17' 12500 'Muster Max' 'HH-AB 1'"));
    EXPECT_EQ(log.last(), "Verlassen der Prozedur");
}

// The trace tells, after a crash, how far the import came: every step in its order.
TEST_F(FuelImport, TheLogTracesEveryStepInItsOrder)
{
    const QString safety = dir.file("safety.mdb");
    // Naming a target file is what makes the import copy the database first; the two log entries
    // about the copy depend on it.
    Shell::LinkSetup.DBTDIName = safety;
    QStringList log;
    ASSERT_TRUE(import({line("A", "+", 4000, 12500, 17)}, &log));
    // The whole list is compared, so a step that is added, dropped or moved in the import fails
    // here and needs its entry in the same place.
    EXPECT_EQ(log, (QStringList{
                       "Beginn des Programmteils 'ImportTankungen'",
                       "Vor Öffnen der Tankdatendatei: " + dir.file("Quorvel1.tnk"),
                       "Tankdatendatei geöffnet",
                       "Vor Sichern der Datenbank: " + safety,
                       "Datenbank gesichert",
                       "Vor dem Bestimmen der Fuhrparkfelder",
                       "Vor Öffnen der Stationstabelle",
                       "Vor dem Erstellen der LagerA-Daten",
                       "Vor dem Erstellen der LagerB-Daten",
                       "Vor dem Erstellen der LagerC-Daten",
                       "Vor dem Erstellen der LagerD-Daten",
                       "Vor dem Öffen der Personaltabelle",
                       "Vor dem Öffen der Fuhrparktabelle",
                       "Vor dem Öffen der Lagertabelle",
                       "Vor dem Öffen der Tankdatentabelle",
                       "03.07.2011 14:22:05 'A' 'Diesel' 1 4000 1,5 '42' '17' 12500 'Muster Max' 'HH-AB 1'",
                       "Vor dem Schließen der Tabellen",
                       "Verlassen der Prozedur",
                   }));
    EXPECT_TRUE(QFile::exists(safety));   // the copy stays beside the database
}

// Columns an installation added to Tankdaten and to Fuhrpark or Personal are filled from the
// vehicle and the driver; one that both carry takes the driver's value unless it is Null.
TEST_F(FuelImport, MirrorFieldsOfTheVehicleAndTheDriverAreCopied)
{
    // The import matches these columns by name. Kostenstelle exists at the vehicle, Abteilung at
    // the driver and Bereich at both, so each source and the conflict between them are covered.
    exec("ALTER TABLE Tankdaten ADD COLUMN Kostenstelle TEXT");
    exec("ALTER TABLE Fuhrpark ADD COLUMN Kostenstelle TEXT");
    exec("ALTER TABLE Tankdaten ADD COLUMN Abteilung TEXT");
    exec("ALTER TABLE Personal ADD COLUMN Abteilung TEXT");
    // The default makes a column the import leaves out distinguishable from one it sets to Null:
    // day 3 must still read 'keiner'.
    exec("ALTER TABLE Tankdaten ADD COLUMN Bereich TEXT DEFAULT 'keiner'");
    exec("ALTER TABLE Fuhrpark ADD COLUMN Bereich TEXT");
    exec("ALTER TABLE Personal ADD COLUMN Bereich TEXT");
    exec("UPDATE Fuhrpark SET Kostenstelle = 'K-17', Bereich = 'Fuhrpark' WHERE Nr = 17");
    exec("UPDATE Personal SET Abteilung = 'Lager', Bereich = 'Fahrer' WHERE Nr = 42");
    exec("INSERT INTO Personal (Nr, Name, Abteilung) VALUES (43, 'Ohne', 'Werkstatt')");
    addVehicle(18, "HH-AB 2", 8.0, 10.0);
    // One line per day: vehicle 17 with driver 42, the same vehicle with driver 43, who has no
    // Bereich, and vehicle 18 without any of the values, with a driver number that supplies
    // nothing.
    ASSERT_TRUE(import({line("A", "+", 100, 0, 17, "20110701", "080000", 42),
                        line("A", "+", 100, 0, 17, "20110702", "080000", 43),
                        line("A", "+", 100, 0, 18, "20110703", "080000", 7)}));
    const struct {
        int day;
        const char* kostenstelle;
        const char* abteilung;
        const char* bereich;
    } cases[] = {
        {1, "K-17", "Lager", "Fahrer"},
        {2, "K-17", "Werkstatt", "Fuhrpark"},   // the driver's Bereich is Null
        {3, nullptr, nullptr, "keiner"},         // nothing to copy: the table's default stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.day);
        // 17 significant digits carry a double through text without loss, which the comparison for
        // equality in SQL needs.
        const QString where = QStringLiteral("Datum = %1").arg(at(c.day, 8), 0, 'g', 17);
        // A null pointer as the expected value stands for a Null column, which an empty string
        // could not tell apart from an empty text.
        const auto expect = [&](const char* field, const char* value) {
            const QVariant v = fuelling(QString::fromLatin1(field), where);
            if (value)
                EXPECT_EQ(v.toString(), QString::fromLatin1(value)) << field;
            else
                EXPECT_TRUE(v.isNull()) << field;
        };
        expect("Kostenstelle", c.kostenstelle);
        expect("Abteilung", c.abteilung);
        expect("Bereich", c.bereich);
    }
}

// 9 l/100 km (8,80 in the last case) against the vehicle's nominal consumption; the import
// marks a deviation only beyond a tolerance above 0, compared as the two decimals it stores.
TEST_F(FuelImport, TheDeviationIsMarkedOnlyBeyondAToleranceAboveZero)
{
    // The distance is 500 km in every case, so the consumption is hundredths / 500: 4500 gives 9.0
    // and 4400 gives 8.8. Against a nominal of 8 these are 12.5 and 10 %, against 10 the 9.0 is
    // -10 %.
    const struct {
        QVariant nominal;
        QVariant tolerance;
        QVariant deviation;   // Null: none stored
        const char* mark;
        int hundredths = 4500;
    } cases[] = {
        {8.0, 10.0, 12.5, ">"}, {8.0, 15.0, 12.5, ""}, {8.0, 0.0, 12.5, ""}, {8.0, QVariant(), 12.5, ""},
        {10.0, 5.0, -10.0, "<"}, {9.0, 0.0, QVariant(), ""},   // exactly nominal: 0,00 is stored as none
        {0.0, 10.0, QVariant(), ""}, {QVariant(), 10.0, QVariant(), ""},
        {8.0, 10.0, 10.0, "", 4400},   // 8.8 / 8 is a hair above 1.1 in binary, stored as 10,00
    };
    QStringList lines;
    // Each case has its own vehicle, so all lines can go through a single import at the same
    // moment without becoming neighbours of one another.
    for (int i = 0; i < int(std::size(cases)); ++i) {
        addVehicle(20 + i, QStringLiteral("V%1").arg(i), cases[i].nominal, cases[i].tolerance, 12000);
        addFuelling(at(1, 8), 20 + i, "Diesel", 12000, 5000);
        lines << line("A", "+", cases[i].hundredths, 12500, 20 + i, "20110702");
    }
    ASSERT_TRUE(import(lines));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(i);
        const QString where = QStringLiteral("FPtr = %1").arg(20 + i);
        EXPECT_DOUBLE_EQ(fuelling("Verbrauch", where).toDouble(), cases[i].hundredths / 500.0);
        const QVariant deviation = fuelling("Schnitt", where);
        if (cases[i].deviation.isNull())
            EXPECT_TRUE(deviation.isNull());
        else
            EXPECT_DOUBLE_EQ(deviation.toDouble(), cases[i].deviation.toDouble());
        EXPECT_EQ(fuelling("#Overflow", where).toString(), QString::fromLatin1(cases[i].mark));
    }
}

// With a safety copy set up, a failure would end in a restore and a closed database. The open
// database and the absence of any message show that an empty file does not take that path.
TEST_F(FuelImport, AFileWithoutLinesIsASuccessThatBooksNothing)
{
    Shell::LinkSetup.DBTDIName = dir.file("safety.mdb");
    ScriptedPrompt prompt;   // no box at all
    EXPECT_TRUE(import({}));
    EXPECT_EQ(fuellings(), 0);
    EXPECT_TRUE(Shell::MainDatabase.isOpen());
    EXPECT_TRUE(prompt.shown().empty());
}

// A fuelling booked between two others shortens the way of the later one: 13000 - 12500 = 500 km
// instead of 1000, 36 l over them 7.2 l/100 km, and 7.2 / 8 is -10 %. The figures stored at the
// follower have to be replaced or emptied along with the new booking.
TEST_F(FuelImport, TheFollowingFuellingIsMeasuredAnewAgainstTheNewOne)
{
    addFuelling(at(1, 8), 17, "Diesel", 12000, 5000);
    // stored before the new one came: 1000 km since 12000, 4 l/100 km, 50 % below, marked
    const qint64 next = addFuelling(at(5, 8), 17, "Diesel", 13000, 3600);
    // Plants outdated figures, the mark included, so that the checks show them being overwritten
    // and not merely absent.
    exec("UPDATE Tankdaten SET KM = 1000, Verbrauch = 3.6, Schnitt = -55, \"#Overflow\" = '<' WHERE Nr = ?", {next});
    ASSERT_TRUE(import({line("A", "+", 4000, 12500, 17)}));
    const QString following = QStringLiteral("Nr = %1").arg(next);
    EXPECT_EQ(fuelling("KM", following).toInt(), 500);
    EXPECT_DOUBLE_EQ(fuelling("Verbrauch", following).toDouble(), 7.2);
    EXPECT_DOUBLE_EQ(fuelling("Schnitt", following).toDouble(), -10);
    EXPECT_TRUE(fuelling("#Overflow", following).isNull());   // -10 % is within 10 %
    EXPECT_EQ(odometerOf(17).toInt(), 12000);                    // a later reading exists

    // a fuelling without a reading before it: nothing measured across it stays behind
    ASSERT_TRUE(import({line("A", "+", 1000, 0, 17, "20110704")}));
    EXPECT_TRUE(fuelling("KM", following).isNull());
    EXPECT_TRUE(fuelling("Verbrauch", following).isNull());
    EXPECT_TRUE(fuelling("Schnitt", following).isNull());

    // nor across a takeover without a reading
    exec("UPDATE Tankdaten SET KM = 1000, Verbrauch = 3.6, Schnitt = -55, \"#Overflow\" = '<' WHERE Nr = ?", {next});
    // The time 15:00 puts this line after the one of 14:22:05 on the same day, so the takeover is
    // now the direct predecessor.
    ASSERT_TRUE(import({line("A", "+", 1000, -1, 17, "20110704", "150000")}));
    EXPECT_TRUE(fuelling("KM", following).isNull());
    EXPECT_TRUE(fuelling("Verbrauch", following).isNull());
    EXPECT_TRUE(fuelling("Schnitt", following).isNull());
    EXPECT_TRUE(fuelling("#Overflow", following).isNull());
}

// Traces one odometer through a series of lines: -5 starts a new one at 5, -1 leaves no reading to
// measure from, 800 raises it, and 700 is refused as a step back. A takeover is stored with its
// sign in the fuelling, while the vehicle and the list for the stations get the absolute value.
TEST_F(FuelImport, TakeoverReadingsAndReadingsThatDoNotGrow)
{
    Link::FleetSyncEnabled = true;
    addFuelling(at(1, 8), 17, "Diesel", 12000, 5000);
    // 5 is far below the old 12000, yet the vehicle's odometer follows it, because a takeover
    // replaces the old count.
    ASSERT_TRUE(import({line("A", "+", 4000, -5, 17, "20110702")}));
    EXPECT_EQ(fuelling("KM-Stand").toInt(), -5);
    EXPECT_EQ(odometerOf(17).toInt(), 5);
    EXPECT_TRUE(fuelling("KM").isNull());
    ASSERT_EQ(FleetSyncCount(), 1);
    EXPECT_EQ(Link::FleetSyncList[0].KMStand, 5);

    // a takeover without reading is no reading, for it and for the fuelling after it
    ASSERT_TRUE(import({line("A", "+", 4000, -1, 17, "20110703"), line("A", "+", 4000, 800, 17, "20110704")}));
    // Neither line gets a distance, and the one with 800 keeps the ordinary status: having nothing
    // to measure from is not a fault of the reading.
    EXPECT_TRUE(fuelling("KM", "\"KM-Stand\" = -1").isNull());
    EXPECT_TRUE(fuelling("Verbrauch", "\"KM-Stand\" = -1").isNull());
    EXPECT_TRUE(fuelling("KM", "\"KM-Stand\" = 800").isNull());
    EXPECT_TRUE(fuelling("Verbrauch", "\"KM-Stand\" = 800").isNull());
    EXPECT_EQ(fuelling("Status", "\"KM-Stand\" = 800").toString(), "System HOF");
    EXPECT_EQ(odometerOf(17).toInt(), 800);
    // the raised odometer goes to the stations too, the vehicle listed once
    ASSERT_EQ(FleetSyncCount(), 1);
    EXPECT_EQ(Link::FleetSyncList[0].KMStand, 800);

    // a reading below the one before: no negative distance, no consumption
    ASSERT_TRUE(import({line("A", "+", 4000, 700, 17, "20110705")}));
    // 700 - 800 would be -100 km. The status reports it, the figures stay Null, and the odometer
    // keeps its 800.
    EXPECT_EQ(fuelling("Status").toString(), "System KMDIFF");
    EXPECT_TRUE(fuelling("KM").isNull());
    EXPECT_TRUE(fuelling("Verbrauch").isNull());
    EXPECT_EQ(odometerOf(17).toInt(), 800);
}

// Starts with 10 hundredths in the tank so that small lines reach zero. The lines carry different
// days, which keeps them from clashing in time and asking questions.
TEST_F(FuelImport, ZeroFuellingsAndStockBelowZeroFollowTheSettings)
{
    exec("UPDATE Lager SET Menge = 10, Wert = 0.1 WHERE Nr = 1");
    QStringList log;
    ASSERT_TRUE(import({line("A", "+", 0, 0, 17, "20110701")}, &log));
    EXPECT_EQ(fuellings(), 1);   // by default a zero fuelling is booked

    setIni("IgnoreZeroFuellings", "1");
    log.clear();
    // With the setting on, a quantity of 1 hundredth is skipped like 0; the next import shows that
    // 2 hundredths are booked, taking the stock from 10 to 8.
    ASSERT_TRUE(import({line("A", "+", 0, 0, 17, "20110702"), line("A", "+", 1, 0, 17, "20110703")}, &log));
    EXPECT_EQ(fuellings(), 1);
    EXPECT_FALSE(log.join("\n").contains("'A' 'Diesel'"));
    ASSERT_TRUE(import({line("A", "+", 2, 0, 17, "20110704")}));
    EXPECT_EQ(fuellings(), 2);
    EXPECT_EQ(stock(1).toInt(), 8);

    // 8 - 15 gives -7: a negative stock is accepted as long as NotBelowZero is not set.
    ASSERT_TRUE(import({line("A", "+", 15, 0, 17, "20110705")}));
    EXPECT_EQ(stock(1).toInt(), -7);
    setIni("NotBelowZero", "1");
    // -7 - 15 would be -22; the stock is held at 0 and its value goes to 0 with it.
    ASSERT_TRUE(import({line("A", "+", 15, 0, 17, "20110706")}));
    EXPECT_EQ(stock(1).toInt(), 0);
    EXPECT_DOUBLE_EQ(scalar("SELECT Wert FROM Lager WHERE Nr = 1").toDouble(), 0.0);
}

// Pumps C and D have no tank here: their fuellings are stored with a Null grade, the log shows -1
// in the place of the tank number, and no stock moves. The line of pump B comes last because the
// check of the grade looks at the newest fuelling.
TEST_F(FuelImport, PumpsWithoutATankBookNoStock)
{
    QStringList log;
    ASSERT_TRUE(import({line("C", "+", 100, 0, 17, "20110702"), line("D", "+", 100, 0, 17, "20110703"),
                        line("B", "+", 100, 0, 17, "20110704")},
                       &log));
    EXPECT_EQ(scalar("SELECT count(*) FROM Tankdaten WHERE Sorte IS NULL").toInt(), 2);
    EXPECT_EQ(fuelling("Sorte").toString(), "Super'95");
    EXPECT_EQ(stock(1).toInt(), 100000);
    EXPECT_EQ(stock(2).toInt(), 49900);
    EXPECT_TRUE(log.contains("02.07.2011 14:22:05 'C' '' -1 100 1,5 '42' '17' 0 'Muster Max' 'HH-AB 1'"));
}

// Yes settles a single clash, so two of them need two answers. No shifts this clash and the later
// ones without asking again, and Cancel discards them in the same way. The line of vehicle 19 has
// no clash and is booked in every case, which is why Cancel still ends with 3 fuellings.
TEST_F(FuelImport, ATimeClashIsShiftedOrDiscardedAsAnswered)
{
    addVehicle(18, "HH-AB 2", 8.0, 10.0, 0);
    addVehicle(19, "HH-AB 3", 8.0, 10.0, 0);
    const QStringList first{line("A", "+", 100, 0, 17), line("A", "+", 100, 0, 18)};
    // other fuellings of vehicles 17 and 18 at the same moment
    const QStringList again{line("A", "+", 200, 0, 17), line("A", "+", 200, 0, 18), line("A", "+", 100, 0, 19)};
    // The shift is one second plus a millionth of a day, about 0.09 s.
    const double shifted = at(3, 14, 22, 6) + 0.000001;
    // Totals in hundredths: the first import books 100 + 100, the second adds 200 + 200 + 100 for
    // 700 in all, or just the 100 of vehicle 19 when the clashes are discarded, which makes 300.
    struct {
        std::vector<Prompt::Answer> answers;
        int stored;
        int litres;   // hundredths booked in all
    } cases[] = {
        {{Prompt::Answer::Yes, Prompt::Answer::Yes}, 5, 700},
        {{Prompt::Answer::No}, 5, 700},
        {{Prompt::Answer::Cancel}, 3, 300},
    };
    for (const auto& c : cases) {
        // The cases import the same lines again, so fuellings, the record table and the stock have
        // to start afresh; otherwise the lines would meet the rows of the case before.
        exec("DELETE FROM Tankdaten");
        exec("DROP TABLE IF EXISTS GebuchteTankungen");
        exec("UPDATE Lager SET Menge = 100000");
        ASSERT_TRUE(import(first));   // two vehicles at the same moment do not clash
        ScriptedPrompt prompt;
        for (auto a : c.answers)
            prompt.answer(a, "Zur Zeit 03.07.2011 14:22:05 existiert bereits eine Tankung.");
        ASSERT_TRUE(import(again));
        // Nothing left over means that the question came exactly as often as answers were
        // prepared: twice for Yes, once for No and for Cancel.
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_EQ(fuellings(), c.stored);
        EXPECT_EQ(stock(1).toInt(), 100000 - c.litres);
        EXPECT_EQ(scalar("SELECT count(*) FROM Tankdaten WHERE FPtr = 19").toInt(), 1);
        if (c.stored == 5) {
            EXPECT_EQ(fuelling("Status", "FPtr = 17").toString(), "System ZEITDIFF");
            EXPECT_NEAR(datum("FPtr = 17"), shifted, 1e-9);
        }
    }
}

// The trigger hits when the stock would become 99400, after 100 + 200 + 300. The third line's
// fuelling and odometer must go with it, the first two lines stay (stock 99700, odometer 12200),
// and the fourth is not reached.
TEST_F(FuelImport, AFailingLineLeavesNothingAndTheLinesBeforeStay)
{
    // the stock booking of the third line fails after its fuelling and odometer were written
    exec("CREATE TRIGGER fail BEFORE UPDATE ON Lager WHEN NEW.Menge = 100000 - 600 BEGIN SELECT RAISE(ABORT, 'kaputt'); END");
    ScriptedPrompt prompt;
    prompt.answer(Prompt::Answer::Ok, "Fehler beim Import der Tankdaten\rCode: ");
    EXPECT_FALSE(import({line("A", "+", 100, 12100, 17, "20110701"), line("A", "+", 200, 12200, 17, "20110702"),
                         line("A", "+", 300, 12300, 17, "20110703"), line("A", "+", 400, 12400, 17, "20110704")}));
    EXPECT_EQ(fuellings(), 2);
    EXPECT_EQ(odometerOf(17).toInt(), 12200);
    EXPECT_EQ(stock(1).toInt(), 100000 - 300);
    // An open transaction would hold back everything written later through this connection.
    EXPECT_FALSE(Shell::MainDatabase.inTransaction());
}

// Both values belong to the connection in SQLite, not to the file, so a raised one would stay in
// force for the rest of the session.
TEST_F(FuelImport, TheLargerPageCacheAndLogEndWithTheImport)
{
    const qint64 everyday = scalar("PRAGMA cache_size").toLongLong();
    const qint64 everydayLog = scalar("PRAGMA wal_autocheckpoint").toLongLong();
    // Makes sure the everyday limit is a small one; if it were already large, a value left behind
    // by the import could not be told from it.
    ASSERT_LT(everydayLog, 16384);
    ScriptedPrompt prompt;
    EXPECT_TRUE(import({line("A", "+", 100, 12100, 17, "20110701")}));
    EXPECT_EQ(scalar("PRAGMA cache_size").toLongLong(), everyday);
    EXPECT_EQ(scalar("PRAGMA wal_autocheckpoint").toLongLong(), everydayLog);
    // and after a failing file as well
    prompt.answer(Prompt::Answer::Ok, "Fehler beim Import der Tankdaten\rCode: ");
    // This text is no valid pump line, so the import fails while reading it; the settings must
    // come back on that way out as well.
    EXPECT_FALSE(import({"kaputt"}));
    EXPECT_EQ(scalar("PRAGMA cache_size").toLongLong(), everyday);
    EXPECT_EQ(scalar("PRAGMA wal_autocheckpoint").toLongLong(), everydayLog);
    EXPECT_EQ(prompt.pending(), 0u);
}

// Here the failure undoes the file as a whole, unlike the import without a copy, where line one
// would stay. Since the database was replaced under the program, the import closes it and ends the
// program by throwing ProgramTerminated.
TEST_F(FuelImport, WithASafetyCopyAFailurePutsTheCopyBackAndEndsTheProgram)
{
    addFuelling(at(1, 8), 17, "Diesel", 12000, 5000);
    Shell::LinkSetup.DBTDIName = dir.file("safety.mdb");
    exec("CREATE TRIGGER fail BEFORE INSERT ON Tankdaten WHEN NEW.Menge = 999 BEGIN SELECT RAISE(ABORT, 'kaputt'); END");
    ScriptedPrompt prompt;
    prompt.answer(Prompt::Answer::Ok, "Fehler beim Import der Tankdaten");
    prompt.answer(Prompt::Answer::Ok, "Der ursprüngliche Datenbestand wurde wieder hergestellt, das Programm wird nun beendet.");
    // The first line is booked before the second trips the trigger at 999, so there is something
    // for the restore to take back.
    EXPECT_THROW(import({line("A", "+", 100, 12100, 17, "20110702"), line("A", "+", 999, 12200, 17, "20110703")}),
                 Terminate::ProgramTerminated);
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(prompt.shown().back().icon, Prompt::Icon::Critical);
    EXPECT_FALSE(Shell::MainDatabase.isOpen());
    // the file holds what it held before the import: the first line is gone again
    Shell::MainDatabase = jet::Database::open(dbPath);
    EXPECT_EQ(fuellings(), 1);
    EXPECT_EQ(odometerOf(17).toInt(), 12000);
    EXPECT_EQ(stock(1).toInt(), 100000);
}

// An account field is a hexadecimal number: the top bit marks a card, the low 12 bits hold the
// type code and the bits between give the account. 8000B001 is thus a card for account 11, and
// 00001401 is account 1 with type code 0x401 = 1025.
TEST_F(FuelImport, AccountKindsOfTheAtmMode)
{
    // The mode goes into Daten first, then the upgrade runs, and after that come the accounts that
    // fill BK-Bezahlung.
    exec("UPDATE Daten SET OperationMode = 'ATM'");
    UpgradeDatabaseSchema(Shell::MainDatabase);
    Shell::ActiveOperationMode = "ATM";
    exec("INSERT INTO Fuhrpark (Nr, Kennzeichen, Code, Rabatt, \"BK-Bezahlung\") VALUES (10, 'K10', 5, NULL, -1)");
    // With a card, the negative code makes account 11 acceptable while account 10 with its 5 is
    // reported as invalid; without a card account 11 is reported too.
    exec("INSERT INTO Fuhrpark (Nr, Kennzeichen, Code) VALUES (11, 'K11', -5)");
    // The quantity is hexadecimal as well: 64 is 100 hundredths, one litre per line.
    const auto atmLine = [](const QString& status, const QString& account, const QString& time) {
        return QStringList{"A", status, "00000064", "0", "0", account, "20110703", time, "05DC"}.join(' ');
    };
    struct {
        const char* account;
        const char* status;
        const char* vehicleText;
    } cases[] = {
        {"00010001", "System HOF", "HH-AB 1"},                      // account 16 ... unknown: status unchanged
        {"8000A001", "System HOF BK-Tankung ID ungültig 10", "K10"}, // card, account 10
        {"8000B001", "System HOF BK-Tankung", "K11"},               // card, account 11 with a negative code
        {"0000B001", "System HOF BK-Tankung ID ungültig 11", "K11"},
        {"00001401", " BN-Tankung ID ungültig 1", "Station 1"},     // type code 1025
        {"80001801", "System HOF BK-Tankung", "Station 1"},         // card, type code 2049
        {"80007001", "BK-Tankung", ""},                              // card, unknown account 7
    };
    // Starting at 10 keeps the seconds at two digits without padding. The counter gives each line
    // a moment of its own, so the lines do not clash and each row can be found by its date.
    int second = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        const QString time = QStringLiteral("1200%1").arg(second++);
        ASSERT_TRUE(import({atmLine("+", c.account, time)}));
        // The counter was already advanced when the time was built, hence second - 1.
        const QString where = QStringLiteral("Datum = %1").arg(at(3, 12, 0, second - 1), 0, 'g', 17);
        if (QString(c.account) == "00010001") {
            EXPECT_EQ(fuelling("Status", where).toString(), "System HOF");
            continue;
        }
        // the status is cut to the 30 characters of its field
        EXPECT_EQ(fuelling("Status", where).toString(), QString::fromUtf8(c.status).left(30));
        EXPECT_EQ(fuelling("Fahrzeug", where).toString(), QString::fromUtf8(c.vehicleText));
        EXPECT_EQ(fuelling("KM-Stand", where).toInt(), 0);
        EXPECT_TRUE(fuelling("PPtr", where).isNull());
    }
    EXPECT_EQ(fuelling("BK-Bezahlung", "FPtr = 10").toInt(), -1);   // mirrored from the account
    // The account's discount is Null and must arrive as 0.
    EXPECT_EQ(fuelling("Rabatt", "FPtr = 10").toInt(), 0);

    // "L" locks the account and stores no fuelling
    const int before = fuellings();
    ASSERT_TRUE(import({atmLine("L", "0000A001", "130000")}));
    EXPECT_EQ(fuellings(), before);
    EXPECT_EQ(scalar("SELECT Sperre FROM Fuhrpark WHERE Nr = 10").toInt(), -1);
    // Seven fuellings of 100 leave 99300; a deduction for the "L" line would show as a further
    // 100.
    EXPECT_EQ(stock(1).toInt(), 100000 - 100 * before);
}

} // namespace
