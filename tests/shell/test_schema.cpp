/*
 * Checks that a new database gets the full table layout and that the schema upgrade leads other
 * layouts to the one the operation mode asks for. The fixture gives each of its tests a fresh
 * database; the tests after it start from an empty file and build older or broken tables by hand.
 * Whether an upgrade changed anything is read from SQLite's schema counter and from a text listing
 * of tables, fields and indexes. The stored rows matter as much as the layout, since values,
 * numbering and unique indexes have to survive fields being put in and taken out.
 */
#include "shell/schema.h"
#include "shell/shell_state.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Every table with its fields in order and its indexes: what an unchanged schema keeps.
QString schemaText(jet::Database& db)
{
    QStringList lines;
    for (const auto& t : db.TableDefs()) {
        // Fields are joined in their stored order, so a field that merely moved makes the text
        // differ as well.
        lines << t.name + ": " + t.fieldNames().join(",");
        for (const auto& ix : t.indexes)
            lines << "  " + ix.name + "(" + ix.fields.join(",") + ")" + (ix.unique ? " unique" : "");
    }
    return lines.join("\n");
}

// SQLite raises this counter with each change of the schema. An equal number therefore also rules
// out a table that was dropped and built again with the same result, which schemaText could not
// tell.
int schemaVersion(jet::Database& db)
{
    return db.scalar("PRAGMA schema_version").toInt();
}

// Writes to each row of Daten without a condition, as a new database holds exactly one.
void setMode(jet::Database& db, const QVariant& mode)
{
    db.Execute("UPDATE Daten SET OperationMode = ?", {mode});
}

class Schema : public ::testing::Test {
protected:
    // 0x1A2B is the SysID of the new installation; the first test reads it back from Daten.
    void SetUp() override { db = CreateNewDatabase(dir.file("Quorvel.MDB"), 0x1A2B); }
    // Declared before db and so destroyed after it: the database object goes first, while the
    // folder of its file is still held.
    TempDir dir;
    jet::Database db;
};

} // namespace

TEST_F(Schema, NewDatabaseHoldsTablesIndexesAndRows)
{
    // The whole list is compared, so an unexpected extra table fails here just like a missing one.
    EXPECT_EQ(db.tableNames(), QStringList({"AdressZuordnung", "Daten", "FremdSorten", "Fuhrpark", "Lager",
                                            "Lieferungen", "Personal", "Sorten", "Stationen", "Status",
                                            "Tankdaten", "Vorgaben"}));
    const jet::TableDef tank = db.tableDef("Tankdaten");
    // Schnitt has a fixed position, and no field in front of it may start with '#'. A new '#'
    // field thus has to go behind it, or the position and the loop below both fail.
    EXPECT_EQ(tank.fieldIndex("Schnitt"), kTankdatenSchnittPosition);
    for (int i = 0; i < kTankdatenSchnittPosition; ++i)
        EXPECT_FALSE(tank.fields[i].name.startsWith('#'));
    EXPECT_EQ(tank.fields[0].type, jet::FieldType::Counter);
    EXPECT_EQ(tank.fields[tank.fieldIndex("Status")].size, 30);
    EXPECT_EQ(tank.fields[tank.fieldIndex("Preis")].type, jet::FieldType::Currency);
    // An assertion, because the next lines go through the pointer and would crash on a missing
    // index.
    ASSERT_NE(tank.index("Tankung"), nullptr);
    EXPECT_EQ(tank.index("Tankung")->fields, QStringList({"Datum", "FPtr"}));
    EXPECT_TRUE(tank.index("Tankung")->unique);
    for (const char* t : {"Tankdaten", "Fuhrpark", "Personal", "Lager", "Stationen"})
        EXPECT_NE(db.tableDef(t).index("PrimaryKey"), nullptr) << t;
    ASSERT_NE(db.tableDef("Sorten").index("Nr"), nullptr);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM sqlite_master WHERE name = 'Tankdaten.~Datum'").toInt(), 1);

    EXPECT_EQ(db.scalar("SELECT count(*) FROM Daten").toInt(), 1);
    EXPECT_EQ(db.scalar("SELECT SysID FROM Daten").toInt(), 0x1A2B);
    // A new database stores one blank as its mode, not Null and not an empty text. The card
    // payment test writes the same blank to return to the standard mode.
    EXPECT_EQ(db.scalar("SELECT OperationMode FROM Daten").toString(), " ");
    EXPECT_EQ(db.scalar("SELECT group_concat(Status, ',') FROM Status").toString(), "System,Fremdtankung,Eigentankung");

    // one fuelling of one vehicle per moment
    db.Execute("INSERT INTO Tankdaten (Datum, FPtr) VALUES (45352.5, 7)");
    // Tankung is unique over Datum and FPtr, so the pair 45352.5 and 7 is accepted once only.
    // FAIL() leaves the test by returning, not by throwing, so the handler below sees nothing but
    // the engine's error.
    try {
        db.Execute("INSERT INTO Tankdaten (Datum, FPtr) VALUES (45352.5, 7)");
        FAIL() << "second fuelling at the same moment was stored";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.number(), jet::kDuplicateKey);
    }
}

TEST_F(Schema, UpgradeOfACurrentDatabaseChangesNothing)
{
    const QString before = schemaText(db);
    const int version = schemaVersion(db);
    // True is also the answer when there was nothing to do.
    EXPECT_TRUE(UpgradeDatabaseSchema(db));
    EXPECT_EQ(schemaVersion(db), version);
    EXPECT_EQ(schemaText(db), before);

    // Null and a lower-case "atm" are the standard mode
    for (const QVariant& mode : {QVariant(), QVariant("atm")}) {
        // The counter is still compared with its value from before the loop, so neither mode may
        // add the card payment fields, not even for a moment.
        setMode(db, mode);
        UpgradeDatabaseSchema(db);
        EXPECT_EQ(schemaVersion(db), version);
    }
}

TEST_F(Schema, CardPaymentFieldsFollowTheOperationMode)
{
    // SQLite can only add a column at the end of a table, while the card payment fields belong in
    // the middle. Getting them there means building the table anew, so user columns, values and
    // indexes are set up first to see that they come through.
    db.AppendField("Fuhrpark", {"Farbe", jet::FieldType::Text, 80});   // a user column
    db.AppendField("Tankdaten", {"Auftrag", jet::FieldType::Text, 80}); // and one of the fuellings
    db.Execute("INSERT INTO Fuhrpark (Kennzeichen, Code, Sorte, KostenNr, Farbe) VALUES ('HB-X 1', 42, 3, 'K7', 'blau')");
    // The names with a slash or '#' need the double quotes: without them SQL would read Preis/L as
    // a division.
    db.Execute("INSERT INTO Tankdaten (Datum, FPtr, Menge, \"Preis/L\", \"#Overflow\", Auftrag) "
               "VALUES (45000, 1, 4200, 1.759, '>', 'A-17')");
    // Taken after Farbe was appended, so the list already includes the user column.
    const QStringList fleetBefore = db.tableDef("Fuhrpark").fieldNames();

    setMode(db, "ATM");
    // The upgrade runs on the global object while the checks below read through db, so both have
    // to reach the same database.
    Shell::MainDatabase = db;   // the start-up form works on the program's database
    EXPECT_TRUE(UpgradeDatabaseSchema(Shell::MainDatabase));
    // Clears the global again, so that later tests do not find this test's database in it.
    Shell::MainDatabase = jet::Database();

    const jet::TableDef fleet = db.tableDef("Fuhrpark");
    EXPECT_EQ(fleet.fieldIndex("BK-Bezahlung"), kFuhrparkCardPaymentPosition);
    // The field that used to stand here has moved up by one: the new field was inserted and
    // replaced nothing.
    EXPECT_EQ(fleet.fields[kFuhrparkCardPaymentPosition + 1].name, fleetBefore[kFuhrparkCardPaymentPosition]);
    EXPECT_EQ(fleet.fields.back().name, "Farbe");
    EXPECT_EQ(fleet.fields.size(), fleetBefore.size() + 1);
    const jet::TableDef tank = db.tableDef("Tankdaten");
    EXPECT_EQ(tank.fieldIndex("BK-Bezahlung"), kTankdatenCardPaymentPosition);
    // Schnitt keeps its position from the standard mode, so the card payment field has to lie
    // behind it.
    EXPECT_EQ(tank.fieldIndex("Schnitt"), kTankdatenSchnittPosition);
    EXPECT_EQ(tank.fields.back().name, "Auftrag");
    ASSERT_NE(tank.index("Tankung"), nullptr);
    EXPECT_TRUE(tank.index("Tankung")->unique);
    // In SQL a Null in a chain of || makes the whole result Null, so one lost value fails the
    // comparison. Here blau, K7 and 42 join to blauK742.
    EXPECT_EQ(db.scalar("SELECT Farbe || KostenNr || Code FROM Fuhrpark WHERE Nr = 1").toString(), "blauK742");
    EXPECT_EQ(db.scalar("SELECT \"#Overflow\" || Menge || \"Preis/L\" || Auftrag FROM Tankdaten").toString(),
              ">42001.759A-17");

    // a second run in the same mode changes nothing
    const int version = schemaVersion(db);
    // A value in the new field shows that the second run leaves it alone, where building the field
    // again would lose it.
    db.Execute("UPDATE Fuhrpark SET \"BK-Bezahlung\" = -1");
    UpgradeDatabaseSchema(db);
    EXPECT_EQ(schemaVersion(db), version);
    EXPECT_EQ(db.scalar("SELECT \"BK-Bezahlung\" FROM Fuhrpark").toInt(), -1);

    // back to the standard mode: both fields go with their values, the rest stays
    setMode(db, " ");
    UpgradeDatabaseSchema(db);
    EXPECT_EQ(db.tableDef("Fuhrpark").fieldNames(), fleetBefore);
    EXPECT_FALSE(db.tableDef("Tankdaten").hasField("BK-Bezahlung"));
    EXPECT_EQ(db.scalar("SELECT Auftrag FROM Tankdaten").toString(), "A-17");
    ASSERT_NE(db.tableDef("Tankdaten").index("Tankung"), nullptr);
    EXPECT_TRUE(db.tableDef("Tankdaten").index("Tankung")->unique);
    EXPECT_EQ(db.scalar("SELECT Farbe || KostenNr FROM Fuhrpark WHERE Nr = 1").toString(), "blauK7");
    // The numbering has to go on after both conversions: the first vehicle is Nr 1, so the new one
    // gets 2.
    db.Execute("INSERT INTO Fuhrpark (Kennzeichen) VALUES ('NEU')");
    EXPECT_EQ(db.lastInsertRowid(), 2);
}

TEST(SchemaUpgrade, OlderDatabaseIsBroughtUpToDate)
{
    TempDir dir;
    jet::Database db = jet::Database::create(dir.file("alt.mdb"));
    // the tables as an early version had them: no AdressZuordnung, FremdSorten, #PPtr,
    // Aktiv, Schalter, OperationMode
    const QStringList dropped = {"#PPtr", "Aktiv", "Schalter", "OperationMode"};
    // The old layout is derived from the current one by leaving names out. Only fields are passed
    // on, no indexes, so the upgrade has to add those too.
    for (const auto& t : DatabaseTables()) {
        if (t.name == "AdressZuordnung" || t.name == "FremdSorten")
            continue;
        std::vector<jet::FieldDef> fields;
        for (const auto& f : t.fields)
            if (!dropped.contains(f.name))
                fields.push_back(f);
        db.CreateTable(t.name, fields);
    }
    db.Execute("INSERT INTO Daten (SysID) VALUES (5)");
    // A row from before the upgrade: its text has to stay, and the added Aktiv has to read as Null
    // in it.
    db.Execute("INSERT INTO Stationen (Bezeichnung) VALUES ('Hof')");

    EXPECT_TRUE(UpgradeDatabaseSchema(db));
    for (const auto& t : DatabaseTables()) {
        // SQLite's own name comparison ignores case, so the spelling has to be asked for
        // explicitly.
        ASSERT_TRUE(db.hasTable(t.name, Qt::CaseSensitive)) << t.name.toStdString();
        const jet::TableDef def = db.tableDef(t.name);
        for (const auto& f : t.fields)
            EXPECT_TRUE(def.hasField(f.name, Qt::CaseSensitive)) << (t.name + "." + f.name).toStdString();
    }
    EXPECT_EQ(db.tableDef("Stationen").fields.back().name, "Schalter");
    EXPECT_EQ(db.scalar("SELECT Bezeichnung FROM Stationen").toString(), "Hof");
    EXPECT_TRUE(db.scalar("SELECT Aktiv FROM Stationen").isNull());
    // the fuellings' indexes for the neighbour look-ups and the list's order by vehicle
    const jet::TableDef fuellings = db.tableDef("Tankdaten");
    ASSERT_NE(fuellings.index("FahrzeugSorte"), nullptr);
    // The order of the fields counts. With FPtr and Sorte given, the entries lie sorted by Datum,
    // so the neighbours in time stand side by side.
    EXPECT_EQ(fuellings.index("FahrzeugSorte")->fields, QStringList({"FPtr", "Sorte", "Datum"}));
    ASSERT_NE(fuellings.index("FahrzeugDatum"), nullptr);
    EXPECT_EQ(fuellings.index("FahrzeugDatum")->fields, QStringList({"Fahrzeug", "Datum"}));
    // the engine's index by blocks of numbers for the list of a date range, not one of the table's
    EXPECT_EQ(db.scalar("SELECT count(*) FROM sqlite_master WHERE name = 'Tankdaten.~Datum'").toInt(), 1);
    // SQLite reports no column name for an index part that is an expression, so such an index
    // would show up here with an empty field.
    for (const jet::IndexDef& ix : fuellings.indexes)
        EXPECT_FALSE(ix.fields.contains(QString())) << ix.name.toStdString();
}

// Each call starts from the first step again, passes over what is already done and throws at the
// next obstacle. The tables are mended between the calls, so three different errors come up in
// turn.
TEST(SchemaUpgrade, EngineErrorsAbortAtTheirStep)
{
    TempDir dir;
    jet::Database db = jet::Database::create(dir.file("alt.mdb"));
    db.CreateTable("Fuhrpark", {{"Nr", jet::FieldType::Counter}});
    // The upgrade looks for Aktiv by exact spelling, does not find it and tries to add it. The
    // engine ignores case, sees aktiv and refuses the second field.
    db.CreateTable("Stationen", {{"Nr", jet::FieldType::Counter}, {"aktiv", jet::FieldType::Integer}});
    try {
        UpgradeDatabaseSchema(db);
        FAIL() << "a field spelled with other capitals was taken as present";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.number(), jet::kFieldDefinedTwice);
    }
    // the steps before stay done
    EXPECT_TRUE(db.hasTable("AdressZuordnung", Qt::CaseSensitive));
    EXPECT_TRUE(db.tableDef("Fuhrpark").hasField("#PPtr"));

    // With Stationen made anew and Daten added, the run gets past the last obstacle and stops at
    // the absent Tankdaten.
    db.Execute("DROP TABLE Stationen");
    db.CreateTable("Stationen", {{"Nr", jet::FieldType::Counter}});
    db.CreateTable("Daten", {{"SysID", jet::FieldType::Long}});
    try {
        UpgradeDatabaseSchema(db);
        FAIL() << "a missing Tankdaten passed";
    } catch (const jet::Error& e) {
        EXPECT_EQ(e.number(), jet::kItemNotFound);
    }
    db.CreateTable("Tankdaten", {{"Nr", jet::FieldType::Counter}});
    try {
        UpgradeDatabaseSchema(db);   // Daten without a row
        FAIL() << "an empty Daten table passed";
    } catch (const jet::Error& e) {
        // An empty Daten is an error, unlike a Null mode in an existing row, which counts as the
        // standard mode.
        EXPECT_EQ(e.number(), jet::kNoCurrentRecord);
    }
}
