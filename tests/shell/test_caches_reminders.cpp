/*
 * Seeds a database with SQL rows, runs the shell's loaders and due-date check on it, and compares
 * the outcome. The loaders return nothing that is looked at here: they fill the shared tables in
 * Shell, so the rows must be in place before the load, and a changed row shows only after another
 * load. CheckDueDates instead hands back flags for the day number it is given, and ini values
 * written beforehand shift its range.
 */
#include "shell/caches.h"
#include "shell/ini_access.h"
#include "shell/reminders.h"
#include "shell/schema.h"
#include "shell_test_support.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// A new database as the main database of the program, for one test.
using MainDb = DatabaseTest;

// Passed in as the current day, so the deadline cases are plain offsets from it and don't depend
// on the clock.
constexpr int kToday = 46000;

} // namespace

TEST_F(MainDb, StationsLoadInNumberOrderWithDefaults)
{
    // Inserted as 3, 1, 2, so the order checked below has to come from the load.
    exec("INSERT INTO Stationen (Nr, Bezeichnung, SystemID, LagerA, LagerC, Aktiv) VALUES (3, 'Nord', '00000001', 7, NULL, 1)");
    exec("INSERT INTO Stationen (Nr, Bezeichnung, Aktiv) VALUES (1, 'Depot', -1)");
    exec("INSERT INTO Stationen (Nr, Bezeichnung, Aktiv) VALUES (2, NULL, 0)");
    LoadStations(Shell::MainDatabase);
    // ASSERT rather than EXPECT: a wrong size must end the test before the indexing below reads
    // past the end.
    ASSERT_EQ(Shell::StationTable.size(), 3u);
    EXPECT_EQ(Shell::StationTable[0].Nr, 1);
    EXPECT_TRUE(Shell::StationTable[0].Aktiv);
    EXPECT_EQ(Shell::StationTable[1].Bezeichnung, "");
    EXPECT_FALSE(Shell::StationTable[1].Aktiv);
    const StationTableEntry& nord = Shell::StationTable[2];
    EXPECT_EQ(nord.LagerA, 7);
    // LagerB is left out of the insert and LagerC is an explicit NULL; both read as -1.
    EXPECT_EQ(nord.LagerB, -1);
    EXPECT_EQ(nord.LagerC, -1);
    EXPECT_EQ(nord.SystemID, "00000001");
    EXPECT_TRUE(HasActiveStation());

    // A second load must replace the old entries, not add to them, even when there are no rows.
    exec("DELETE FROM Stationen");
    LoadStations(Shell::MainDatabase);
    EXPECT_TRUE(Shell::StationTable.empty());
    EXPECT_FALSE(HasActiveStation());
}

TEST_F(MainDb, TanksTakeTheirGradeNames)
{
    exec("INSERT INTO Sorten (Nr, Bezeichnung, ZapfstellenBezeichnung) VALUES (1, 'Diesel', 'DK')");
    exec("INSERT INTO Lager (Nr, Bezeichnung, Sorte, [VK-Preis], Sperre) VALUES (1, 'T1', 1, 1.239, -1)");
    exec("INSERT INTO Lager (Nr, Bezeichnung, Sorte) VALUES (2, 'T2', NULL)");
    // No grade 9 exists: the tank is still loaded and keeps the number, with an empty name.
    exec("INSERT INTO Lager (Nr, Bezeichnung, Sorte) VALUES (3, 'T3', 9)");
    LoadGradeAndTankNames(Shell::MainDatabase);
    ASSERT_EQ(Shell::GradeTable.size(), 1u);
    ASSERT_EQ(Shell::TankTable.size(), 3u);
    EXPECT_EQ(Shell::TankTable[0].SortenBezeichnung, "Diesel");
    EXPECT_EQ(Shell::TankTable[0].ZapfstellenBezeichnung, "DK");
    EXPECT_DOUBLE_EQ(Shell::TankTable[0].VkPreis, 1.239);
    EXPECT_EQ(Shell::TankTable[0].Sperre, -1);
    EXPECT_EQ(Shell::TankTable[1].Sorte, -1);
    EXPECT_EQ(Shell::TankTable[1].VkPreis, 0.0);
    EXPECT_EQ(Shell::TankTable[2].Sorte, 9);
    EXPECT_EQ(Shell::TankTable[2].SortenBezeichnung, "");
}

TEST_F(MainDb, GradeAndTankLoadReportsItsError)
{
    exec("DROP TABLE Lager");
    ScriptedPrompt prompt;
    // The expected message has to be queued before the load; pending() at 0 then proves it was
    // shown.
    prompt.ok("Fehler beim Laden der Sorten- und Lagernamen, Code: ");
    LoadGradeAndTankNames(Shell::MainDatabase);
    EXPECT_EQ(prompt.pending(), 0u);
}

TEST_F(MainDb, DeadlinesCountFromBackToAdvance)
{
    struct Case { int offset; bool due; };
    // defaults: 30 days back, 3 ahead (exclusive)
    const Case cases[] = {{-31, false}, {-30, true}, {0, true}, {2, true}, {3, false}};
    for (const Case& c : cases) {
        // Rows of the previous case would otherwise keep a flag set. With today at 46000, days
        // 45970 to 46002 are due and 46003 is not.
        exec("DELETE FROM Personal");
        exec("DELETE FROM Fuhrpark");
        exec("INSERT INTO Personal (Name, Termin2) VALUES ('A', ?)", {kToday + c.offset});
        exec("INSERT INTO Fuhrpark (Kennzeichen, Termin1) VALUES ('X', ?)", {kToday + c.offset});
        const DueFlags due = CheckDueDates(Shell::MainDatabase, kToday);
        EXPECT_EQ(due.StaffDeadlines, c.due) << c.offset;
        EXPECT_EQ(due.VehicleDeadlines, c.due) << c.offset;
    }
    WriteIniValue("Quorvel", "DeadlineAdvance", "0");
    EXPECT_FALSE(CheckDueDates(Shell::MainDatabase, kToday).StaffDeadlines); // a deadline of today no longer counts
}

TEST_F(MainDb, ServiceIntervalsAroundTheOdometer)
{
    struct Case { int km; int interval; bool due; };
    // At 50000 km an interval is due from 40000 to 51000, both ends included. Closeness alone is
    // not enough: 8000 at 8000 km and 0 at 2 km stay off.
    const Case cases[] = {
        {50000, 40000, true}, {50000, 39999, false}, {50000, 51000, true}, {50000, 51001, false},
        {8000, 8000, false}, {2, 0, false},
    };
    for (const Case& c : cases) {
        exec("DELETE FROM Fuhrpark");
        exec("INSERT INTO Fuhrpark (Kennzeichen, [KM-Stand], Intervall2) VALUES ('X', ?, ?)", {c.km, c.interval});
        EXPECT_EQ(CheckDueDates(Shell::MainDatabase, kToday).ServiceIntervals, c.due) << c.km << " " << c.interval;
    }
    exec("DELETE FROM Fuhrpark");
    exec("INSERT INTO Fuhrpark (Kennzeichen, [KM-Stand], Intervall1) VALUES ('X', 50000, 45000)");
    // 45000 lies within the range shown above for 50000 km, yet this mode keeps the flag off.
    Shell::ActiveOperationMode = "ATM";
    EXPECT_FALSE(CheckDueDates(Shell::MainDatabase, kToday).ServiceIntervals);
}

TEST_F(MainDb, LowStockBelowTheReorderLevelOnly)
{
    // Stock equal to the level is not low yet; 99900 against 100000 is.
    exec("INSERT INTO Lager (Nr, Bezeichnung, Menge, Meldestand) VALUES (1, 'T1', 100000, 100000)");
    EXPECT_FALSE(CheckDueDates(Shell::MainDatabase, kToday).LowStock);
    exec("UPDATE Lager SET Menge = 99900");
    EXPECT_TRUE(CheckDueDates(Shell::MainDatabase, kToday).LowStock);
}

TEST_F(MainDb, ABadRangeSettingIsAnError)
{
    // Text that is no number must throw, not fall back to the default of 30 days.
    WriteIniValue("Quorvel", "DeadlineBack", "dreißig");
    EXPECT_ANY_THROW(CheckDueDates(Shell::MainDatabase, kToday));
}
