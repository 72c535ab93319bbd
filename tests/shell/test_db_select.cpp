/*
 * Checks which databases the chooser offers from numbered ini entries, which one it preselects,
 * and what NewDB holds after confirming or leaving. Each test writes its entries before building a
 * chooser.
 */
#include "shell/frmDBSelect.h"
#include "shell/ini_access.h"
#include "shell_test_support.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

TEST(DatabaseChooser, OffersTheNumberedDatabasesUpToTheFirstGap)
{
    ScratchIni ini;
    WriteIniValue("Databases", "Database_1", "/daten/a.mdb");
    // Number 2 is missing, so the count ends after 1 and this entry is not offered.
    WriteIniValue("Databases", "Database_3", "/daten/c.mdb");
    EXPECT_EQ(frmDBSelect::OfferedDatabases(), QStringList{"/daten/a.mdb"});
}

TEST(DatabaseChooser, PreselectsTheOpenDatabaseIgnoringCase)
{
    ScratchIni ini;
    WriteIniValue("Databases", "Database_1", "/daten/a.mdb");
    WriteIniValue("Databases", "Database_2", "/daten/B.mdb");
    const QString before = Shell::DatabasePath;
    Shell::DatabasePath = "/DATEN/b.MDB";
    frmDBSelect chooser;
    EXPECT_EQ(chooser.lstDatabases->currentText(), "/daten/B.mdb");
    // NewDB takes the spelling of the list entry, not that of DatabasePath.
    chooser.btnQuit_Click();
    EXPECT_EQ(chooser.NewDB, "/daten/B.mdb");

    // A path matching no entry falls back to the first one.
    Shell::DatabasePath = "/anders.mdb";
    frmDBSelect other;
    EXPECT_EQ(other.lstDatabases->currentIndex(), 0);
    Shell::DatabasePath = before;
}

TEST(DatabaseChooser, CancelEscapeAndAnEmptyListChooseNothing)
{
    ScratchIni ini;
    WriteIniValue("Databases", "Database_1", "/daten/a.mdb");
    frmDBSelect cancelled;
    cancelled.btnAbbrechen_Click();
    EXPECT_EQ(cancelled.NewDB, "");

    frmDBSelect escaped;
    QTest::keyClick(&escaped, Qt::Key_Escape);
    EXPECT_EQ(escaped.NewDB, "");

    // Blanking entry 1 leaves nothing to offer, so even confirming yields an empty NewDB.
    WriteIniValue("Databases", "Database_1", "");
    frmDBSelect empty;
    empty.btnQuit_Click();
    EXPECT_EQ(empty.NewDB, "");
}
