/*
 * Writes lines to a fuel-data file, runs ImportTankungen on it and reads the booked fuelling, the
 * tank stock and the odometer back by SQL.
 */
#pragma once
#include "fuel_db_fixture.h"
#include "link/fleet_sync.h"
#include "link/fuel_import.h"

// The import of fuel-data files into a database with station 1 "Hof" and vehicle 17
// (nominal 8 l/100 km, tolerance 10 %, odometer 12000), without fleet synchronisation.
class FuelImport : public FuelDbTest {
protected:
    void SetUp() override
    {
        FuelDbTest::SetUp();
        Link::FleetSyncEnabled = false;
        ClearFleetSyncList();
        addStation();
        addVehicle(17, "HH-AB 1", 8.0, 10.0, 12000);
    }
    bool import(const QStringList& lines, QStringList* log = nullptr)
    {
        // Without a log list the import is handed an empty function.
        const FuelImportLog sink = log ? FuelImportLog([log](const QString& l) { *log << l; }) : FuelImportLog();
        return ImportTankungen(Shell::MainDatabase, writeFile(lines), QStringLiteral("System HOF"), 1, 1, sink);
    }
    static QVariant fuelling(const QString& field, const QString& where = QStringLiteral("1"))
    {
        // The row with the highest Nr answers, so after several bookings the condition has to pick
        // out an older one. The quotes are needed for names with a hyphen such as KM-Stand.
        return scalar(QStringLiteral("SELECT \"%1\" FROM Tankdaten WHERE %2 ORDER BY Nr DESC LIMIT 1").arg(field, where));
    }
    static double datum(const QString& where)
    {
        // Adding 0 asks for the date as a plain day number.
        return scalar(QStringLiteral("SELECT Datum + 0 FROM Tankdaten WHERE %1 ORDER BY Nr DESC LIMIT 1").arg(where)).toDouble();
    }
    static QVariant stock(int tank) { return scalar(QStringLiteral("SELECT Menge FROM Lager WHERE Nr = ?"), {tank}); }
    static QVariant odometerOf(int vehicle)
    {
        return scalar(QStringLiteral("SELECT \"KM-Stand\" FROM Fuhrpark WHERE Nr = ?"), {vehicle});
    }
};
