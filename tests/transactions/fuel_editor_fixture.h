#pragma once
#include "shell/conversions.h"
#include "shell/schema.h"
#include "shell/shell_state.h"
#include "../shell/shell_test_support.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"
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
class FuelEditorFixture : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        addGrade(1, "Diesel");
        addTank(1, "Tank 1", 1, 100000, {{"VK-Preis", 1.239}});
        addStation(1, "Hof", "HOF", {{"LagerA", 1}, {"LagerB", -1}, {"LagerC", -1}, {"LagerD", -1}});
        addVehicle(1, "HO-AB 1", {{"Verbrauch", 8}, {"Toleranz", 5}});
        addDriver(1, "Meier", "Jan");
    }

    static double at(int day, int hour, int minute = 0, int second = 0)
    {
        return DateSerial(2024, 3, day) + TimeSerial(hour, minute, second);
    }

    // A fuelling of vehicle 1 with Diesel at station Hof; returns its Nr.
    static qint32 addFuelling(double datum, const QVariant& kmStand, qint32 menge, const QString& sorte = "Diesel",
                              qint32 fptr = 1)
    {
        return qint32(TestDatabase::addFuelling({{"Datum", datum}, {"Station", "Hof"}, {"Status", "SystemHOF"},
                                                 {"Sorte", sorte}, {"Menge", menge}, {"KM-Stand", kmStand},
                                                 {"FPtr", fptr}, {"PPtr", 1}, {"Fahrzeug", "HO-AB 1"}}));
    }

    static qint64 stock(qint32 tank = 1)
    {
        return scalar("SELECT Menge FROM Lager WHERE Nr = ?", {tank}).toLongLong();
    }
    static QVariant field(qint32 nr, const QString& name)
    {
        return scalar(QStringLiteral("SELECT \"%1\" FROM Tankdaten WHERE Nr = ?").arg(name), {nr});
    }
    static qint64 rows() { return rowCount("Tankdaten"); }

    // The editor for a new fuelling of vehicle 1 at station Hof with Diesel, date and time
    // already accepted, with the reading option given (-1: none chosen, as a new one opens).
    std::unique_ptr<frmTEdit> newFuelling(const QString& date, const QString& time, const QString& menge,
                                          const QString& reading, int option = 0)
    {
        auto e = std::make_unique<frmTEdit>();
        e->Mode = "N";
        Shell::RowFieldNames = QStringList{QString()};
        Shell::RowFieldValues = QStringList{QString()};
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
        Shell::RowFieldNames = names;
        Shell::RowFieldValues = values;
        auto e = std::make_unique<frmTEdit>();
        e->Mode = "E";
        e->SetTextFields();
        e->LoadNeighbours(true);
        return e;
    }
};
