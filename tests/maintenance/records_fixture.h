#pragma once
#include "maintenance_fixture.h"

#include "link/fuel_fetch.h"
#include "link/fuel_records.h"
#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "support/StationRecords.h"

#include <QFile>

// The maintenance window over two simulated stations, with the files of a fetch by hand in
// the test's folder, driver 42 and vehicles 17 and 18 in the database, and station 1 locked
// for the transfer.
class RecordsTest : public MaintenanceTest {
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        setIni(QStringLiteral("FuelDataFile"), dir.file(QStringLiteral("Quorvel.tnk")));
        setIni(QStringLiteral("LogFileName"), dir.file(QStringLiteral("Quorvel.log")));
        writeSystemFile("V 0 0 0 0 0 0 0 0 0 0 3\r\n");
        addDriver(42, QStringLiteral("Wagner"), QStringLiteral("Eva"));
        for (int nr : {17, 18})
            addVehicle(nr, QStringLiteral("HH-Q %1").arg(nr), {{"KM-Stand", 1000}, {"Verbrauch", 8}, {"Toleranz", 10}});
        sims[0].terminal().locked = true;
    }
    void TearDown() override
    {
        CloseFile(Link::kDataFileNumber);
        CloseFile(Link::kLogFileNumber);
        MaintenanceTest::TearDown();
    }
    static void setIni(const QString& key, const QString& value)
    {
        IniFile::writeString(QStringLiteral("Quorvel"), key, value, Shell::IniFilePath);
    }
    // A standard record of vehicle `vehicle` at minute `minute` of 10.03.2010, 11 o'clock.
    static QString record(int vehicle, int minute, int litresHundredths = 4800)
    {
        return StationRecord(vehicle, minute, litresHundredths, 0, QStringLiteral("A"), Shell::InstallationId);
    }
    static QString hex(quint32 v, int width) { return StationHex(v, width); }
    static QString lineOf(const QString& raw) { return FuelDataLine(StationFuelRecord::Parse(raw, false), false); }
    // The lines of a file written by the program (CR LF each); empty for a missing file.
    static QStringList fileLines(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QString text = Cp1252::decode(f.readAll());
        EXPECT_TRUE(text.isEmpty() || text.endsWith(QStringLiteral("\r\n")));
        QStringList lines = text.split(QStringLiteral("\r\n"));
        lines.removeLast();
        return lines;
    }
    QString stationFile(int nr = 1) const { return dir.file(QStringLiteral("Quorvel_%1.tnk").arg(nr)); }
    QString logFile() const { return dir.file(QStringLiteral("Quorvel.log")); }
    int fuellings() const { return rowCount(QStringLiteral("Tankdaten")); }
};
