#pragma once
#include "shell/conversions.h"
#include "support/TestDatabase.h"

#include <QStringList>

// A fresh database with addresses, the vehicles assigned to them and their fuellings.
// the INI section the invoice windows keep their settings in
inline const QString Q = QStringLiteral("Quorvel");

class InvoiceTest : public DatabaseTest {
protected:
    using DatabaseTest::DatabaseTest;
    // An address (row of Personal) and one vehicle assigned to it, both numbered `nr`.
    void address(int nr, const QString& name, const Fields& more = {})
    {
        Fields f{{"Nr", nr}, {"Name", name}};
        f.insert(f.end(), more.begin(), more.end());
        insert(QStringLiteral("Personal"), f);
        addVehicle(nr, QStringLiteral("V%1").arg(nr), {{"#PPtr", nr}});
    }
    // A fuelling of the vehicle `vehicle` on `day` (a serial), hours apart so that the
    // unique date and vehicle index never trips.
    qint64 fuelling(int vehicle, double day, Fields fields = {})
    {
        fields.push_back({"FPtr", vehicle});
        fields.push_back({"Datum", day + double(++count_) / 1440.0});
        return addFuelling(fields);
    }
    static double march(int day) { return DateSerial(2024, 3, day); }

    int count_ = 0;
};
