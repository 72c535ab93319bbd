#pragma once
#include "platform/JetDatabase.h"
#include "shell/shell_state.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "../shell/shell_test_support.h"

#include <QDateTime>
#include <gtest/gtest.h>

// A database with the tables the fuelling list reads, as the program's main database, and a
// scratch INI file.
class FuelFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = jet::Database::create(dir.file("Quorvel.MDB"));
        using T = jet::FieldType;
        std::vector<jet::FieldDef> fuel{
            {"Nr", T::Counter},        {"Datum", T::Date},      {"Station", T::Text, 30},
            {"Status", T::Text, 30},   {"Sorte", T::Text, 25},  {"Menge", T::Long},
            {"KM-Stand", T::Long},     {"PPtr", T::Long},       {"FPtr", T::Long},
            {"Personal", T::Text, 50}, {"Fahrzeug", T::Text, 10}, {"Preis", T::Currency},
            {"Verbrauch", T::Double},  {"Schnitt", T::Double},  {"KM", T::Long},
            {"Rabatt", T::Double},     {"Preis/L", T::Double},  {"#Overflow", T::Text, 1}};
        if (atm)
            fuel.push_back({"BK-Bezahlung", T::Integer});
        if (userColumn)
            fuel.push_back({"Kostenstelle", T::Text, 80});
        db.CreateTable("Tankdaten", fuel);
        db.CreateIndex("Tankdaten", {"Tankung", {"Datum", "FPtr"}, true});
        db.CreateTable("Fuhrpark", {{"Nr", T::Counter}, {"Kennzeichen", T::Text, 10}, {"Verbrauch", T::Double},
                                    {"Toleranz", T::Double}});
        db.CreateTable("Personal", {{"Nr", T::Counter}, {"Name", T::Text, 30}, {"Vorname", T::Text, 30},
                                    {"Ort", T::Text, 30}});
        db.CreateTable("Sorten", {{"Nr", T::Long}, {"Bezeichnung", T::Text, 25}});
        db.CreateTable("Lager", {{"Nr", T::Counter}, {"Bezeichnung", T::Text, 30}, {"Sorte", T::Long},
                                 {"Menge", T::Double}, {"Wert", T::Currency}});
        previousDb = Shell::MainDatabase;
        previousMode = Shell::ActiveOperationMode;
        Shell::MainDatabase = db;
        Shell::ActiveOperationMode = atm ? QStringLiteral("ATM") : QString();
    }
    void TearDown() override
    {
        Shell::MainDatabase = previousDb;
        Shell::ActiveOperationMode = previousMode;
    }

    static double at(int day, int month, int year, int hour = 12, int minute = 0)
    {
        return jet::toSerial(QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC));
    }

    // Stores a fuelling and returns its number.
    int fuelling(double date, int vehicle, const QString& grade, int menge, QVariant reading,
                 const QString& status = QStringLiteral("System Nord"))
    {
        db.Execute("INSERT INTO Tankdaten (Datum, Station, Status, Sorte, Menge, [KM-Stand], FPtr, PPtr) "
                   "VALUES (?, 'Nord', ?, ?, ?, ?, ?, 0)",
                   {date, status, grade, menge, reading, vehicle});
        return int(db.lastInsertRowid());
    }

    QVariant field(int nr, const QString& name)
    {
        return db.scalar(QStringLiteral("SELECT \"%1\" FROM Tankdaten WHERE Nr = ?").arg(name), {nr});
    }

    bool atm = false;
    bool userColumn = false;
    TempDir dir;
    ScratchIni ini;
    jet::Database db;
    jet::Database previousDb;
    QString previousMode;
};

inline void PrintTo(const QStringList& list, std::ostream* os) { *os << '[' << list.join("|").toStdString() << ']'; }
