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
    // What a booked fuelling keeps of the station's record: vehicle, driver, quantity,
    // odometer and price per litre (three price decimals), and the station's name unless
    // stationNr is 0. Neither time nor status: a clash moves the one and rewrites the other.
    static QVariantList contentOf(const QString& raw, int stationNr = 0)
    {
        const StationFuelRecord r = StationFuelRecord::Parse(raw, false);
        const auto hexOf = [](const QString& text) { return qlonglong(text.toUInt(nullptr, 16)); };
        QVariantList content{hexOf(r.VehicleId.left(5)), hexOf(r.StaffId.left(5)), hexOf(r.Quantity),
                             qlonglong(qint32(r.Odometer.toUInt(nullptr, 16))), hexOf(r.Price) / 1000.0};
        if (stationNr > 0)
            content << QStringLiteral("Station %1").arg(stationNr);
        return content;
    }
    // How often the record is booked: the fuellings that hold its content, wherever they lie
    // in time (the records of a test differ in their quantities).
    int bookedCount(const QString& raw, int stationNr = 0)
    {
        const QVariantList content = contentOf(raw, stationNr);
        return value(QStringLiteral("SELECT COUNT(*) FROM Tankdaten WHERE FPtr = ? AND PPtr = ? AND Menge = ? AND "
                                    "[KM-Stand] = ? AND [Preis/L] = ?")
                         + (stationNr > 0 ? QStringLiteral(" AND Station = ?") : QString()),
                     content)
            .toInt();
    }
};
