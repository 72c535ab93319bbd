#include "shell/schema.h"

#include "shell/shell_state.h"

using jet::FieldType;

namespace {

// The previous and the following fuelling of a vehicle and grade are looked up for every
// booked fuelling; without this index each lookup reads all fuellings of the period.
const jet::IndexDef kNeighbourIndex{"FahrzeugSorte", {"FPtr", "Sorte", "Datum"}, false};
// The fuelling list sorted by its Fahrzeug column (a header click) reads this index in order;
// without it every fuelling is sorted before the first screen shows.
const jet::IndexDef kVehicleOrderIndex{"FahrzeugDatum", {"Fahrzeug", "Datum"}, false};
// The indexes an older database is given when it is opened.
const jet::IndexDef* const kAddedIndexes[] = {&kNeighbourIndex, &kVehicleOrderIndex};
// The vehicles of an address: the invoice run reads the fuellings of one address through
// them; without this index that query reads every fuelling of the period.
const jet::IndexDef kHolderIndex{"Halter", {"#PPtr"}, false};

jet::FieldDef text(const char* name, int size = 255) { return {name, FieldType::Text, size}; }
jet::FieldDef field(const char* name, FieldType type) { return {name, type}; }

std::vector<TableSchema> makeTables()
{
    const auto counter = field("Nr", FieldType::Counter);
    const auto Long = [](const char* n) { return field(n, FieldType::Long); };
    const auto integer = [](const char* n) { return field(n, FieldType::Integer); };
    const auto dbl = [](const char* n) { return field(n, FieldType::Double); };
    const auto date = [](const char* n) { return field(n, FieldType::Date); };
    const auto currency = [](const char* n) { return field(n, FieldType::Currency); };

    std::vector<TableSchema> t;
    // The fuelling list shows the fields in this order and sorts its column 13 by Schnitt.
    t.push_back({"Tankdaten",
                 {counter, date("Datum"), text("Station"), text("Status", 30), text("Sorte"), Long("Menge"),
                  Long("KM-Stand"), Long("PPtr"), Long("FPtr"), text("Personal", 50), text("Fahrzeug", 10),
                  currency("Preis"), dbl("Verbrauch"), dbl("Schnitt"), Long("KM"), Long("Rabatt"), dbl("Preis/L"),
                  text("#Overflow")},
                 {{"Tankung", {"Datum", "FPtr"}, true}, kNeighbourIndex, kVehicleOrderIndex}});
    t.push_back({"Fuhrpark",
                 {counter, text("Kennzeichen", 10), Long("Code"), integer("Sperre"), integer("Sorte"),
                  text("KostenNr", 80), Long("KM-Stand"), date("Termin1"), date("Termin2"), text("Grund1", 30),
                  text("Grund2", 30), Long("Intervall1"), Long("Intervall2"), text("Grund3", 30), text("Grund4", 30),
                  text("Notiz", 128), Long("KM-ULimit"), Long("KM-OLimit"), dbl("Verbrauch"), dbl("Toleranz"),
                  dbl("MaxMenge"), integer("Gruppe"), Long("Rabatt"), Long("#PPtr")},
                 {kHolderIndex}});
    t.push_back({"Personal",
                 {counter, text("Anrede", 30), text("Vorname", 30), text("Name", 30), Long("Code"), integer("Sperre"),
                  text("KundenNr", 100), text("Strasse", 30), text("PLZ"), text("Ort", 30), text("Telefon1", 30),
                  text("Telefon2", 30), text("Email", 128), date("Termin1"), date("Termin2"), text("Grund1", 30),
                  text("Grund2", 30), date("GebDatum"), integer("Gruppe"), text("Notiz", 128)},
                 {}});
    t.push_back({"Lager",
                 {counter, text("Bezeichnung", 30), Long("Sorte"), Long("Kapazität"), Long("Meldestand"), Long("Menge"),
                  currency("EK-Preis"), currency("VK-Preis"), currency("Wert"), integer("Sperre")},
                 {}});
    t.push_back({"Sorten",
                 {Long("Nr"), text("Bezeichnung", 25), text("ZapfstellenBezeichnung", 25)},
                 {{"Nr", {"Nr"}, false}}});
    t.push_back({"Lieferungen",
                 {counter, text("Firma", 100), text("Kontakt", 50), text("Strasse", 30), text("Ort", 30), text("PLZ"),
                  text("Telefon1", 30), text("Telefon2", 30), text("Email", 128), text("Notiz", 128),
                  currency("Preis"), text("Sorte"), date("Datum"), Long("Menge")},
                 {}});
    t.push_back({"Stationen",
                 {counter, text("Bezeichnung", 25), text("KurzBezeichnung", 8), text("Ort", 25), text("SystemID", 8),
                  text("Schnittstelle"), text("Modem", 50), integer("Aktiv"), Long("LagerA"), Long("LagerB"),
                  Long("LagerC"), Long("LagerD"), text("Schalter")},
                 {}});
    t.push_back({"Status", {text("Status", 12)}, {}});
    t.push_back({"FremdSorten", {text("Sorte")}, {}});
    t.push_back({"Daten", {Long("SysID"), text("OperationMode", 32)}, {}});
    t.push_back({"AdressZuordnung", {text("FeldPersonal"), text("FeldFuhrpark")}, {}});
    t.push_back({"Vorgaben", {text("Typ", 50), text("Name", 50), field("Wert", FieldType::Memo)}, {}});
    return t;
}

bool hasFieldExactly(jet::Database& db, const QString& table, const QString& fieldName)
{
    return db.tableDef(table).hasField(fieldName, Qt::CaseSensitive);
}

void appendIfMissing(jet::Database& db, const QString& table, const jet::FieldDef& f)
{
    if (!hasFieldExactly(db, table, f.name))
        db.AppendField(table, f);
}

void createTableIfMissing(jet::Database& db, const QString& table, const std::vector<jet::FieldDef>& fields)
{
    if (!db.hasTable(table, Qt::CaseSensitive))
        db.CreateTable(table, fields);
}

// The fuelling list shows a date range by number: read through blocks of numbers, its first
// rows come at once however many fuellings the range holds.
void createFuellingBlocks(jet::Database& db)
{
    db.CreateNumberBlockIndex("Tankdaten", "Datum");
}

} // namespace

const std::vector<TableSchema>& DatabaseTables()
{
    static const std::vector<TableSchema> tables = makeTables();
    return tables;
}

void CreateDatabaseTables(jet::Database& db, qint64 installationId)
{
    db.BeginTrans();
    try {
        for (const auto& t : DatabaseTables()) {
            db.CreateTable(t.name, t.fields);
            for (const auto& ix : t.indexes)
                db.CreateIndex(t.name, ix);
        }
        createFuellingBlocks(db);
        db.Execute("INSERT INTO Daten (SysID, OperationMode) VALUES (?, ' ')", {installationId});
        for (const char* status : {"System", "Fremdtankung", "Eigentankung"})
            db.Execute("INSERT INTO Status (Status) VALUES (?)", {QString::fromLatin1(status)});
        db.CommitTrans();
    } catch (...) {
        db.Rollback();
        throw;
    }
}

jet::Database CreateNewDatabase(const QString& path, qint64 installationId)
{
    jet::Database db = jet::Database::create(path);
    CreateDatabaseTables(db, installationId);
    return db;
}

bool UpgradeDatabaseSchema(jet::Database& db)
{
    // Names are compared exactly: a table or field spelled with other capitals counts as
    // missing, and creating it then fails in the engine.
    createTableIfMissing(db, "AdressZuordnung", {text("FeldPersonal"), text("FeldFuhrpark")});
    appendIfMissing(db, "Fuhrpark", field("#PPtr", FieldType::Long));
    appendIfMissing(db, "Stationen", field("Aktiv", FieldType::Integer));
    appendIfMissing(db, "Daten", text("OperationMode", 32));

    const bool fleetHasCardPayment = hasFieldExactly(db, "Fuhrpark", kCardPaymentField);
    const bool fuellingsHaveCardPayment = hasFieldExactly(db, "Tankdaten", kCardPaymentField);

    // the first row of Daten; an empty table is an error of the engine (no current record)
    bool atm = false;
    {
        jet::Recordset daten = db.OpenTable("Daten");
        const QVariant mode = daten.value("OperationMode");
        atm = !mode.isNull() && mode.isValid() && mode.toString() == QLatin1String("ATM");
    }

    const jet::FieldDef cardPayment = field("BK-Bezahlung", FieldType::Integer);
    if (atm) {
        if (!fleetHasCardPayment)
            db.InsertField("Fuhrpark", cardPayment, kFuhrparkCardPaymentPosition);
        if (!fuellingsHaveCardPayment)
            db.InsertField("Tankdaten", cardPayment, kTankdatenCardPaymentPosition);
    } else {
        if (fleetHasCardPayment)
            db.DeleteField("Fuhrpark", kCardPaymentField);
        if (fuellingsHaveCardPayment)
            db.DeleteField("Tankdaten", kCardPaymentField);
    }

    createTableIfMissing(db, "FremdSorten", {text("Sorte")});
    appendIfMissing(db, "Stationen", text("Schalter"));
    const jet::TableDef fuellings = db.tableDef("Tankdaten");
    for (const jet::IndexDef* index : kAddedIndexes)
        if (!fuellings.index(index->name))
            db.CreateIndex("Tankdaten", *index);
    if (!db.tableDef("Fuhrpark").index(kHolderIndex.name))
        db.CreateIndex("Fuhrpark", kHolderIndex);
    createFuellingBlocks(db);
    return true;
}
