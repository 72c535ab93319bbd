#pragma once
#include "fetch_fixture.h"
#include "link/fuel_import.h"
#include "shell/conversions.h"
#include "shell/schema.h"

// The two simulated stations of FetchTest with the real import into a fresh database:
// station 1 "Nord" and 2 "Sued" with pump A on tank 1 (Diesel), driver 42, vehicles 17 and 18.
class FetchIntoDatabase : public FetchTest {
protected:
    void SetUp() override
    {
        FetchTest::SetUp();
        Link::StationShortName = savedShortName_;
        Link::ImportFuelData = savedImport_;
        QFile system(dir.file(QStringLiteral("Quorvel.sys")));
        ASSERT_TRUE(system.open(QIODevice::WriteOnly));
        system.write("V 0 0 0 0 0 0 0 0 0 0 3\r\n");
        system.close();
        setIni(QStringLiteral("Quorvel"), QStringLiteral("SystemFile"), system.fileName());
        Shell::DatabasePath = dir.file(QStringLiteral("Quorvel.mdb"));
        Shell::MainDatabase = CreateNewDatabase(Shell::DatabasePath, 0x1F3);
        jet::Database& db = Shell::MainDatabase;
        db.Execute(QStringLiteral("INSERT INTO Sorten (Nr, Bezeichnung) VALUES (1, 'Diesel')"));
        db.Execute(QStringLiteral("INSERT INTO Lager (Nr, Bezeichnung, Sorte, Menge, Wert) "
                                  "VALUES (1, 'Tank 1', 1, 1000000, 10000)"));
        for (int nr : {1, 2})
            db.Execute(QStringLiteral("INSERT INTO Stationen (Nr, Bezeichnung, KurzBezeichnung, SystemID, Aktiv, "
                                      "LagerA) VALUES (?, ?, ?, ?, 1, 1)"),
                       {nr, QStringLiteral("Station %1").arg(nr), nr == 1 ? QStringLiteral("Nord") : QStringLiteral("Sued"),
                        stations[nr - 1].terminal().systemId});
        db.Execute(QStringLiteral("INSERT INTO Personal (Nr, Name, Vorname) VALUES (42, 'Wagner', 'Eva')"));
        for (int nr : {17, 18})
            db.Execute(QStringLiteral("INSERT INTO Fuhrpark (Nr, Kennzeichen, [KM-Stand], Verbrauch, Toleranz) "
                                      "VALUES (?, ?, 1000, 8, 10)"),
                       {nr, QStringLiteral("HH-Q %1").arg(nr)});
        for (auto& s : stations)
            s.terminal().vehicleOdometers = {{QStringLiteral("000111F3"), 0}, {QStringLiteral("000121F3"), 0}};
    }
    void TearDown() override
    {
        Shell::MainDatabase.Close();
        Shell::LinkSetup.DBTDIName.clear();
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
