#pragma once
#include "platform/JetDatabase.h"

#include <QString>
#include <vector>

// The tables of the program's database, stated once, and the upgrade that brings a
// database of an older version up to date.
//
// Storage of the numeric fields: quantities in hundredths of a litre, km, codes, numbers
// and links are Long; flags, bit sets and the card-payment field Integer; consumption,
// deviation, tolerance, the maximum quantity and Tankdaten's price per litre Double; amounts
// and the prices of tanks and deliveries Currency (four decimals). A Text field without a
// limit of its own takes 255 characters, as text fields always could.

struct TableSchema {
    QString name;
    std::vector<jet::FieldDef> fields;     // in table order
    std::vector<jet::IndexDef> indexes;    // beside the counter's "PrimaryKey"
};

// Every table of a current database in standard mode (without "BK-Bezahlung").
const std::vector<TableSchema>& DatabaseTables();

// Positions of the fields whose place in their table matters.
constexpr int kTankdatenSchnittPosition = 13;
constexpr int kTankdatenCardPaymentPosition = 18;
constexpr int kFuhrparkCardPaymentPosition = 5;
inline const QString kCardPaymentField = QStringLiteral("BK-Bezahlung");

// Makes every table, index and required row in an empty database: one row of Daten
// (the installation identifier and the standard mode " ") and the status texts
// "System", "Fremdtankung" and "Eigentankung".
void CreateDatabaseTables(jet::Database& db, qint64 installationId = 0);

// Creates a new database file at path with CreateDatabaseTables; refuses an existing file
// (jet::Error kDatabaseExists).
jet::Database CreateNewDatabase(const QString& path, qint64 installationId = 0);

// Adds the tables and fields that came later, and adds or removes the card-payment field
// of Fuhrpark and Tankdaten as the operation mode in Daten says. Running it again changes
// nothing. Engine errors are thrown to the caller; the steps done until then stay done.
// Result always true.
bool UpgradeDatabaseSchema(jet::Database& db);
