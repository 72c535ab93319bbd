#pragma once
#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "shell/conversions.h"
#include "shell/schema.h"
#include "shell/shell_state.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <gtest/gtest.h>

// A fresh database of the current schema as the program's database, an INI file and a
// station system file of its own (three price decimals), for each test.
class FuelDbTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        writeSystemFile("V 1 2 3 4 5 6 7 8 9 10 3\r\n");
    }

    void setIni(const QString& key, const QString& value)
    {
        IniFile::writeString(QStringLiteral("Quorvel"), key, value, Shell::IniFilePath);
    }

    static double at(int day, int hour, int minute = 0, int second = 0)
    {
        return DateSerial(2011, 7, day) + TimeSerial(hour, minute, second);
    }
    static void addVehicle(int nr, const QString& plate, QVariant nominal, QVariant tolerance, QVariant odometer = 0)
    {
        TestDatabase::addVehicle(nr, plate,
                                 {{"Verbrauch", nominal}, {"Toleranz", tolerance}, {"KM-Stand", odometer}, {"Rabatt", 2}});
    }
    // A stored fuelling; returns its Nr.
    static qint64 addFuelling(double time, int vehicle, const QString& grade, QVariant odometer, int hundredths)
    {
        return TestDatabase::addFuelling(
            {{"Datum", time}, {"FPtr", vehicle}, {"Sorte", grade}, {"KM-Stand", odometer}, {"Menge", hundredths}});
    }
    // Station 1 "Hof" (status "System HOF"): pump A on tank 1 (Diesel), B on tank 2 (a grade
    // name with a quote), C on no tank, D on a tank that does not exist.
    static void addStation()
    {
        addGrade(1, QStringLiteral("Diesel"));
        addGrade(2, QStringLiteral("Super'95"));
        addTank(1, QStringLiteral("T1"), 1, 100000, {{"Wert", 1000}});
        addTank(2, QStringLiteral("T2"), 2, 50000, {{"Wert", 500}});
        TestDatabase::addStation(1, QStringLiteral("Hof"), QStringLiteral("HOF"),
                                 {{"LagerA", 1}, {"LagerB", 2}, {"LagerC", QVariant()}, {"LagerD", 7}});
        addDriver(42, QStringLiteral("Muster"), QStringLiteral("Max"));
    }

    // A line of the fuel-data file as the fetch writes it (installation 1F3, price 3 decimals).
    static QString line(const QString& slot, const QString& status, quint32 quantity, qint32 odometer, int vehicle,
                        const QString& date = QStringLiteral("20110703"), const QString& time = QStringLiteral("142205"),
                        int staff = 42, int priceRaw = 1500)
    {
        const auto hex = [](quint64 v, int width) { return QStringLiteral("%1").arg(v, width, 16, QLatin1Char('0')).toUpper(); };
        return QStringList{slot, status, hex(quantity, 8), hex(quint32(odometer), 8), hex(staff, 5) + "1F3",
                           hex(vehicle, 5) + "1F3", date, time, hex(priceRaw, 4)}
            .join(QLatin1Char(' '));
    }
    QString writeFile(const QStringList& lines, const QString& name = QStringLiteral("Quorvel1.tnk"))
    {
        QFile f(dir.file(name));
        f.open(QIODevice::WriteOnly);
        for (const QString& l : lines)
            f.write(Cp1252::encode(l + QStringLiteral("\r\n")));
        return f.fileName();
    }
    static int fuellings() { return rowCount(QStringLiteral("Tankdaten")); }
};
