/*
 * Checks which columns of Tankdaten are mirrored from Fuhrpark and from Personal: those that both
 * tables name alike, less the standard and hidden fields. The first test gives the comparison
 * plain name lists; the others build real databases and read the results from the shell's global
 * lists. Those lists do not follow the schema by themselves, so each change of a table needs a new
 * build before it shows.
 */
#include "platform/JetDatabase.h"
#include "shell/mirror_fields.h"
#include "shell/schema.h"
#include "shell/shell_state.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

TEST(MirrorFields, OnlyExactNamesOutsideTheStandardAndHiddenFieldsCount)
{
    // The order matters, as results follow it. "bemerkung" is in lower case so that the
    // "Bemerkung" of a case below does not match it.
    const QStringList tankdaten = {"Datum", "Nr", "Station", "KM-Stand", "Preis/L", "#Overflow",
                                   "Kostenstelle", "bemerkung", "BK-Bezahlung", "Abteilung"};
    struct Case { QStringList other; QStringList expected; };
    const Case cases[] = {
        // standard fields and hidden fields never count, even where the other table has them
        {{"Nr", "Datum", "Preis/L", "#Overflow", "Kennzeichen"}, {}},
        // letter case must match; the order is that of Tankdaten
        {{"BK-Bezahlung", "Bemerkung", "Kostenstelle"}, {"Kostenstelle", "BK-Bezahlung"}},
        {{"Abteilung", "kostenstelle"}, {"Abteilung"}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MirrorFieldsOf(tankdaten, c.other), c.expected) << c.other.join(',').toStdString();
}

TEST(MirrorFields, ListsAreRebuiltFromTheOpenDatabase)
{
    TempDir dir;
    Shell::MainDatabase = jet::Database::create(dir.file("Quorvel.MDB"));
    jet::Database& db = Shell::MainDatabase;
    db.Execute("CREATE TABLE Tankdaten (Nr INTEGER PRIMARY KEY, Datum DATETIME, \"#Overflow\" INTEGER, "
               "Kostenstelle TEXT, \"BK-Bezahlung\" INTEGER, Abteilung TEXT)");
    db.Execute("CREATE TABLE Fuhrpark (Nr INTEGER PRIMARY KEY, \"#Overflow\" INTEGER, "
               "\"BK-Bezahlung\" INTEGER, Kostenstelle TEXT)");
    // "abteilung" differs from the column of Tankdaten in its first letter, so Personal shares
    // only Kostenstelle.
    db.Execute("CREATE TABLE Personal (Nr INTEGER PRIMARY KEY, Kostenstelle TEXT, abteilung TEXT)");

    // A leftover entry: the build must replace the list, not append to it.
    Shell::FuhrparkMirrorFields = QStringList{"alt"};
    BuildFuhrparkFieldList(Shell::MainDatabase);
    BuildPersonalFieldList(Shell::MainDatabase);
    // Fuhrpark has these two columns the other way round; the order of Tankdaten wins.
    EXPECT_EQ(Shell::FuhrparkMirrorFields, (QStringList{"Kostenstelle", "BK-Bezahlung"}));
    EXPECT_EQ(Shell::PersonalMirrorFields, (QStringList{"Kostenstelle"}));

    // a column added later counts at the next build
    db.Execute("ALTER TABLE Fuhrpark ADD COLUMN Abteilung TEXT");
    BuildFuhrparkFieldList(Shell::MainDatabase);
    EXPECT_EQ(Shell::FuhrparkMirrorFields, (QStringList{"Kostenstelle", "BK-Bezahlung", "Abteilung"}));
    // The database is global and outlives the test, so it is closed before the temporary folder
    // goes.
    Shell::MainDatabase.Close();
}

TEST(MirrorFields, NewDatabaseMirrorsOnlyTheCardPaymentInModeAtm)
{
    TempDir dir;
    Shell::MainDatabase = CreateNewDatabase(dir.file("Quorvel.MDB"));
    jet::Database& db = Shell::MainDatabase;
    // KM-Stand, Sorte, Verbrauch and Rabatt stand in Fuhrpark as well: standard fields all the same
    BuildFuhrparkFieldList(Shell::MainDatabase);
    BuildPersonalFieldList(Shell::MainDatabase);
    EXPECT_EQ(Shell::FuhrparkMirrorFields, QStringList());
    EXPECT_EQ(Shell::PersonalMirrorFields, QStringList());

    // The mode has to be set before the upgrade, which then provides BK-Bezahlung in Tankdaten and
    // Fuhrpark; Personal gets no match from it.
    db.Execute("UPDATE Daten SET OperationMode = 'ATM'");
    UpgradeDatabaseSchema(db);
    // A hidden field added to Fuhrpark must not show up in the list built next.
    db.AppendField("Fuhrpark", {"#Overflow", jet::FieldType::Text, 1});
    BuildFuhrparkFieldList(Shell::MainDatabase);
    BuildPersonalFieldList(Shell::MainDatabase);
    EXPECT_EQ(Shell::FuhrparkMirrorFields, QStringList{"BK-Bezahlung"});
    EXPECT_EQ(Shell::PersonalMirrorFields, QStringList());

    // a user column of all three tables mirrors from both, after the card payment
    for (const char* table : {"Tankdaten", "Fuhrpark", "Personal"})
        db.AppendField(table, {"Kostenstelle", jet::FieldType::Text, 80});
    BuildFuhrparkFieldList(Shell::MainDatabase);
    BuildPersonalFieldList(Shell::MainDatabase);
    // Kostenstelle was appended to Tankdaten after the upgrade, so it comes second.
    EXPECT_EQ(Shell::FuhrparkMirrorFields, (QStringList{"BK-Bezahlung", "Kostenstelle"}));
    EXPECT_EQ(Shell::PersonalMirrorFields, QStringList{"Kostenstelle"});
    Shell::MainDatabase.Close();
}
