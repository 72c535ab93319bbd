#pragma once
#include "platform/Cp1252.h"
#include "platform/IniFile.h"
#include "shell/conversions.h"
#include "shell/schema.h"
#include "shell/shell_state.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

// A fresh database of the current schema as the program's database, an INI file and a
// station system file of its own (three price decimals), for each test.
class FuelDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedIni_ = Shell::IniFilePath;
        Shell::IniFilePath = dir.file(QStringLiteral("Quorvel.INI"));
        QFile sys(dir.file(QStringLiteral("Quorvel.sys")));
        ASSERT_TRUE(sys.open(QIODevice::WriteOnly));
        sys.write("V 1 2 3 4 5 6 7 8 9 10 3\r\n");
        sys.close();
        setIni(QStringLiteral("SystemFile"), sys.fileName());
        dbPath = dir.file(QStringLiteral("Quorvel.mdb"));
        Shell::MainDatabase = CreateNewDatabase(dbPath);
        Shell::DatabasePath = dbPath;
        Shell::LinkSetup = {};
        Shell::ActiveOperationMode.clear();
    }
    void TearDown() override
    {
        Shell::MainDatabase.Close();
        Shell::IniFilePath = savedIni_;
        Shell::LinkSetup = {};
        Shell::ActiveOperationMode.clear();
    }

    void setIni(const QString& key, const QString& value)
    {
        IniFile::writeString(QStringLiteral("Quorvel"), key, value, Shell::IniFilePath);
    }
    static void exec(const QString& sql, const QVariantList& params = {}) { Shell::MainDatabase.Execute(sql, params); }
    static QVariant scalar(const QString& sql, const QVariantList& params = {})
    {
        return Shell::MainDatabase.scalar(sql, params);
    }

    static double at(int day, int hour, int minute = 0, int second = 0)
    {
        return DateSerial(2011, 7, day) + TimeSerial(hour, minute, second);
    }
    static void addVehicle(int nr, const QString& plate, QVariant nominal, QVariant tolerance, QVariant odometer = 0)
    {
        exec(QStringLiteral("INSERT INTO Fuhrpark (Nr, Kennzeichen, Verbrauch, Toleranz, \"KM-Stand\", Rabatt) "
                            "VALUES (?, ?, ?, ?, ?, 2)"),
             {nr, plate, nominal, tolerance, odometer});
    }
    // A stored fuelling; returns its Nr.
    static qint64 addFuelling(double time, int vehicle, const QString& grade, QVariant odometer, int hundredths)
    {
        exec(QStringLiteral("INSERT INTO Tankdaten (Datum, FPtr, Sorte, \"KM-Stand\", Menge) VALUES (?, ?, ?, ?, ?)"),
             {time, vehicle, grade, odometer, hundredths});
        return Shell::MainDatabase.lastInsertRowid();
    }
    // Station 1 "Hof" (status "System HOF"): pump A on tank 1 (Diesel), B on tank 2 (a grade
    // name with a quote), C on no tank, D on a tank that does not exist.
    static void addStation()
    {
        exec(QStringLiteral("INSERT INTO Sorten (Nr, Bezeichnung) VALUES (1, 'Diesel'), (2, 'Super''95')"));
        exec(QStringLiteral("INSERT INTO Lager (Nr, Bezeichnung, Sorte, Menge, Wert) VALUES "
                            "(1, 'T1', 1, 100000, 1000), (2, 'T2', 2, 50000, 500)"));
        exec(QStringLiteral("INSERT INTO Stationen (Nr, Bezeichnung, KurzBezeichnung, LagerA, LagerB, LagerC, LagerD) "
                            "VALUES (1, 'Hof', 'HOF', 1, 2, NULL, 7)"));
        exec(QStringLiteral("INSERT INTO Personal (Nr, Name, Vorname) VALUES (42, 'Muster', 'Max')"));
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
    static int fuellings() { return scalar(QStringLiteral("SELECT count(*) FROM Tankdaten")).toInt(); }

    TempDir dir;
    QString dbPath;

private:
    QString savedIni_;
};
