#pragma once
#include "shell/conversions.h"
#include "shell/schema.h"
#include "shell/shell_state.h"
#include "../shell/shell_test_support.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "transactions/frmTEdit.h"
#include "transactions/transactions_state.h"

#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// A database with one station "Hof" (short name HOF) whose pump A draws Diesel from tank 1
// (1000 l in stock, sold at 1,239), one vehicle HO-AB 1 (nominal 8 l/100 km, tolerance 5 %)
// and one driver; fuellings of that vehicle and grade are added by the tests.
class FuelEditorFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Shell::MainDatabase = CreateNewDatabase(dir.file("Quorvel.MDB"));
        exec("INSERT INTO Sorten (Nr, Bezeichnung) VALUES (1, 'Diesel')");
        exec("INSERT INTO Lager (Nr, Bezeichnung, Sorte, Menge, \"VK-Preis\") VALUES (1, 'Tank 1', 1, 100000, 1.239)");
        exec("INSERT INTO Stationen (Nr, Bezeichnung, KurzBezeichnung, LagerA, LagerB, LagerC, LagerD) "
             "VALUES (1, 'Hof', 'HOF', 1, -1, -1, -1)");
        exec("INSERT INTO Fuhrpark (Nr, Kennzeichen, Verbrauch, Toleranz) VALUES (1, 'HO-AB 1', 8, 5)");
        exec("INSERT INTO Personal (Nr, Name, Vorname) VALUES (1, 'Meier', 'Jan')");
    }
    void TearDown() override
    {
        Shell::MainDatabase.Close();
        Shell::MainDatabase = jet::Database();
    }

    static void exec(const QString& sql, const QVariantList& params = {})
    {
        Shell::MainDatabase.Execute(sql, params);
    }
    static QVariant scalar(const QString& sql, const QVariantList& params = {})
    {
        return Shell::MainDatabase.scalar(sql, params);
    }

    static double at(int day, int hour, int minute = 0, int second = 0)
    {
        return DateSerial(2024, 3, day) + TimeSerial(hour, minute, second);
    }

    // A fuelling of vehicle 1 with Diesel at station Hof; returns its Nr.
    static qint32 addFuelling(double datum, const QVariant& kmStand, qint32 menge, const QString& sorte = "Diesel",
                              qint32 fptr = 1)
    {
        exec("INSERT INTO Tankdaten (Datum, Station, Status, Sorte, Menge, \"KM-Stand\", FPtr, PPtr, Fahrzeug) "
             "VALUES (?, 'Hof', 'SystemHOF', ?, ?, ?, ?, 1, 'HO-AB 1')",
             {datum, sorte, menge, kmStand, fptr});
        return qint32(Shell::MainDatabase.lastInsertRowid());
    }

    static qint64 stock(qint32 tank = 1)
    {
        return scalar("SELECT Menge FROM Lager WHERE Nr = ?", {tank}).toLongLong();
    }
    static QVariant field(qint32 nr, const QString& name)
    {
        return scalar(QStringLiteral("SELECT \"%1\" FROM Tankdaten WHERE Nr = ?").arg(name), {nr});
    }
    static qint64 rows() { return scalar("SELECT COUNT(*) FROM Tankdaten").toLongLong(); }

    // The editor for a new fuelling of vehicle 1 at station Hof with Diesel, date and time
    // already accepted, with the reading option given (-1: none chosen, as a new one opens).
    std::unique_ptr<frmTEdit> newFuelling(const QString& date, const QString& time, const QString& menge,
                                          const QString& reading, int option = 0)
    {
        auto e = std::make_unique<frmTEdit>();
        e->Mode = "N";
        Transactions::RowFieldNames = QStringList{QString()};
        Transactions::RowFieldValues = QStringList{QString()};
        e->SetTextFields();
        e->txtDatum->setText(date);
        e->txtZeit->setText(time);
        e->ApplyVehicle(1, "HO-AB 1");
        e->ApplyPerson(1, "Meier Jan");
        e->ApplyStatus("Eigentankung");
        e->ApplyStation("Hof", "Diesel", 1.239);
        if (option >= 0)
            e->SelectOdometerOption(option);
        e->txtMenge->setText(menge);
        e->txtKMStand->setText(reading);
        e->LoadNeighbours(false);
        return e;
    }

    // The editor opened on a stored fuelling as the list opens it.
    std::unique_ptr<frmTEdit> editFuelling(qint32 nr)
    {
        jet::Recordset rs = Shell::MainDatabase.OpenRecordset("SELECT * FROM Tankdaten WHERE Nr = ?", {nr});
        QStringList names, values;
        for (int i = 0; i < rs.fieldCount(); ++i) {
            names << rs.fieldName(i);
            const QVariant v = rs.value(i);
            if (v.isNull())
                values << QString();
            else if (names.last() == "Datum")
                values << FormatDateText(jet::toSerial(v.toDateTime())) + " "
                              + FormatTimeText(jet::toSerial(v.toDateTime()), true);
            else
                values << v.toString();
        }
        names << QString();
        values << QString();
        Transactions::RowFieldNames = names;
        Transactions::RowFieldValues = values;
        auto e = std::make_unique<frmTEdit>();
        e->Mode = "E";
        e->SetTextFields();
        e->LoadNeighbours(true);
        return e;
    }

    TempDir dir;
};
