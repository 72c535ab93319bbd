#pragma once
#include "fetch_fixture.h"
#include "link/fuel_import.h"
#include "shell/conversions.h"
#include "shell/schema.h"
#include "support/TestDatabase.h"

// The two simulated stations of FetchTest with the real import into a fresh database:
// station 1 "Nord" and 2 "Sued" with pump A on tank 1 (Diesel), driver 42, vehicles 17 and 18.
class FetchIntoDatabase : public FetchTest, protected TestDatabase {
protected:
    void SetUp() override
    {
        FetchTest::SetUp();
        Link::StationShortName = savedShortName_;
        Link::ImportFuelData = savedImport_;
        openMainDatabase(dir.path(), 0x1F3);
        writeSystemFile("V 0 0 0 0 0 0 0 0 0 0 3\r\n");
        addGrade(1, QStringLiteral("Diesel"));
        addTank(1, QStringLiteral("Tank 1"), 1, 1000000, {{"Wert", 10000}});
        for (int nr : {1, 2})
            addStation(nr, QStringLiteral("Station %1").arg(nr), nr == 1 ? QStringLiteral("Nord") : QStringLiteral("Sued"),
                       {{"SystemID", stations[nr - 1].terminal().systemId}, {"Aktiv", 1}, {"LagerA", 1}});
        addDriver(42, QStringLiteral("Wagner"), QStringLiteral("Eva"));
        for (int nr : {17, 18})
            addVehicle(nr, QStringLiteral("HH-Q %1").arg(nr), {{"KM-Stand", 1000}, {"Verbrauch", 8}, {"Toleranz", 10}});
        for (auto& s : stations)
            s.terminal().vehicleOdometers = {{QStringLiteral("000111F3"), 0}, {QStringLiteral("000121F3"), 0}};
    }
    void TearDown() override
    {
        closeMainDatabase();
        FetchTest::TearDown();
    }
    QVariant value(const QString& sql, const QVariantList& params = {})
    {
        return Shell::MainDatabase.scalar(sql, params);
    }
    // How often the record is booked: rows of its vehicle at its time.
    int bookedCount(const QString& raw)
    {
        const StationFuelRecord r = StationFuelRecord::Parse(raw, false);
        const QString line = lineOf(raw);
        const QStringList f = line.split(QLatin1Char(' '));
        const double when = DateSerial(f[6].left(4).toInt(), f[6].mid(4, 2).toInt(), f[6].mid(6, 2).toInt())
                            + TimeSerial(f[7].left(2).toInt(), f[7].mid(2, 2).toInt(), f[7].mid(4, 2).toInt());
        QString vehicle = r.VehicleId.left(5);
        return value(QStringLiteral("SELECT COUNT(*) FROM Tankdaten WHERE FPtr = ? AND abs(Datum - ?) < 0.00001"),
                     {HexToLong(vehicle), when})
            .toInt();
    }
};
